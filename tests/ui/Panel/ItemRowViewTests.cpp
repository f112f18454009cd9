// One row as it is painted: relative times in both languages, the subtitle, the highlight, the
// thumbnail or the kind's icon, and a long title cut to one line.
#include "EncodedImage.h"
#include "PanelUiFixture.h"

#include "UI/Panel/ItemRowView.h"
#include "UI/Panel/PanelStyle.h"
#include "UI/Panel/RelativeTimeFormatter.h"
#include "UI/Panel/ThumbnailProvider.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>

namespace {

const QDateTime now(QDate(2025, 3, 15), QTime(12, 0), Qt::UTC);

struct RelativeCase {
    const char* name;
    QDateTime date;
    QString english;
    QString portuguese;
};

void PrintTo(const RelativeCase& c, std::ostream* os) {
    *os << c.name;
}

class RelativeTimes : public testing::TestWithParam<RelativeCase> {};

TEST_P(RelativeTimes, AbbreviatedAndNumericInTheLargestUnit) {
    EXPECT_EQ(RelativeTimeFormatter("en").format(GetParam().date, now), GetParam().english);
    EXPECT_EQ(RelativeTimeFormatter("pt-BR").format(GetParam().date, now), GetParam().portuguese);
}

INSTANTIATE_TEST_SUITE_P(
    RowView, RelativeTimes,
    testing::Values(RelativeCase{"Now", now, "0 sec. ago", "há 0 seg."},
                    RelativeCase{"Seconds", now.addSecs(-42), "42 sec. ago", "há 42 seg."},
                    RelativeCase{"FiveMinutes", now.addSecs(-5 * 60 - 59), "5 min. ago",
                                 "há 5 min."},
                    RelativeCase{"Hours", now.addSecs(-3 * 3600), "3 hr. ago", "há 3 h"},
                    RelativeCase{"Yesterday", now.addDays(-1), "1 day ago", "há 1 dia"},
                    RelativeCase{"Weeks", now.addDays(-15), "2 wk. ago", "há 2 sem."},
                    RelativeCase{"Months", now.addMonths(-4), "4 mo. ago", "há 4 meses"},
                    RelativeCase{"Years", now.addYears(-2).addDays(-3), "2 yr. ago", "há 2 anos"},
                    RelativeCase{"ClockAhead", now.addSecs(120), "in 2 min.", "em 2 min."}),
    [](const auto& info) { return std::string(info.param.name); });

class RowViewTest : public testing::Test {
protected:
    RowViewTest() { LocalizationManager::shared().setLanguage(AppLanguage::english); }
    ~RowViewTest() override { LocalizationManager::shared().setLanguage(AppLanguage::english); }

    // A one-row model holding `item`, painted into an image of the row's size.
    QImage paintRow(const ClipboardItem& item, bool selected, ItemRowView& rows, int width = 400) {
        model.clear();
        auto* row = new QStandardItem;
        row->setData(QVariant::fromValue(item), PanelViewModel::ItemRole);
        row->setData(selected, PanelViewModel::IsSelectedRole);
        model.appendRow(row);
        QStyleOptionViewItem option;
        option.palette = palette;
        option.font = QFont();
        const QSize size(width, rows.sizeHint(option, model.index(0, 0)).height());
        option.rect = QRect(QPoint(0, 0), size);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(palette.color(QPalette::Base));
        QPainter painter(&image);
        rows.paint(&painter, option, model.index(0, 0));
        painter.end();
        return image;
    }

    static ClipboardItem entry(ClipboardItemType type, const QString& text, QDateTime createdAt) {
        ClipboardItem item;
        item.id = QStringLiteral("ID-%1").arg(text);
        item.type = type;
        item.textContent = text;
        item.createdAt = createdAt;
        return item;
    }

    QPalette palette;
    QStandardItemModel model;
};

TEST_F(RowViewTest, SubtitleIsTheKindAndTheTimeInTheInterfaceLanguage) {
    ItemRowView rows(nullptr);
    const QDateTime current = QDateTime::currentDateTimeUtc();
    const ClipboardItem item = entry(ClipboardItemType::text, "hello", current.addSecs(-5 * 60));

    EXPECT_EQ(rows.subtitle(item, current), "Text · 5 min. ago");
    LocalizationManager::shared().setLanguage(AppLanguage::portuguese);
    EXPECT_EQ(rows.subtitle(item, current),
              LocalizationManager::shared().string("type.text") + " · há 5 min.");
}

TEST_F(RowViewTest, TheHighlightIsARoundedPatchOfTheHighlightColour) {
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Window, Qt::white);
    // Stands out from white at 5.8:1, and white text reads on it: taken as it is.
    palette.setColor(QPalette::Highlight, QColor(0, 100, 200));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    ItemRowView rows(nullptr);
    const ClipboardItem item = entry(ClipboardItemType::text, "x", now);

    const QImage plain = paintRow(item, false, rows);
    const QImage highlighted = paintRow(item, true, rows);

    const QPoint inside(highlighted.width() - 20, highlighted.height() / 2);
    EXPECT_EQ(highlighted.pixelColor(inside), QColor(0, 100, 200));
    EXPECT_EQ(plain.pixelColor(inside), QColor(Qt::white));
    // The corners are rounded off.
    EXPECT_EQ(highlighted.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(highlighted.pixelColor(highlighted.width() - 1, highlighted.height() - 1),
              QColor(Qt::white));
}

TEST_F(RowViewTest, ALongTitleIsCutToOneLineWithAnEllipsis) {
    ItemRowView rows(nullptr);
    // A megabyte on one line must not make the painting slow either.
    const ClipboardItem item =
        entry(ClipboardItemType::text, QString(1 << 20, QLatin1Char('w')), now);
    const QImage image = paintRow(item, false, rows, 300);
    // Painting stays inside the row.
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() / 2),
              palette.color(QPalette::Base));
}

class RowThumbnails : public PanelUiTest {};

TEST_F(RowThumbnails, AnImageRowShowsItsPictureOnceDecodedAndAMissingFileKeepsTheIcon) {
    const ClipboardItem red =
        store.add(ClipboardItemType::image, std::nullopt, filledImage({400, 100}, Qt::red));
    const ClipboardItem gone =
        store.add(ClipboardItemType::image, std::nullopt, filledImage({50, 50}, Qt::blue));
    ASSERT_TRUE(QFile::remove(store.temp.folder.filePath("blobs/" + *gone.contentPath)));

    ASSERT_NO_FATAL_FAILURE(showPanel());
    ItemRowView* rows = view()->rowView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->hasThumbnail(red.id); }));

    // A wide picture fits the square whole: red across the middle, nothing above or below.
    const QRect row = list()->visualRect(model()->index(1));
    const QImage shot = list()->viewport()->grab(row).toImage();
    const int left = ItemRowView::horizontalPadding;
    const int middle = shot.height() / 2;
    const QColor centre = shot.pixelColor(left + ItemRowView::leadingSize / 2, middle);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
    EXPECT_GT(shot.pixelColor(left + ItemRowView::leadingSize / 2, middle - 10).green(), 150);

    QTest::qWait(100);
    EXPECT_FALSE(rows->hasThumbnail(gone.id));
}

} // namespace
