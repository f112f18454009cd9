// How the panel reads on the desktop it runs on: the highlighted row against the others and its
// text on it, measured in the painted pixels under light and dark palettes (screenshots of each
// are kept as artifacts), and text sizes that follow the desktop's font.
#include "DesktopFontCases.h"
#include "PanelUiFixture.h"

#include "UI/Panel/ItemRowView.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QtMath>

#include <algorithm>

namespace {

// The contrast ratio of two colours as accessibility guidelines measure it.
qreal contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](qreal v) {
            return v <= 0.04045 ? v / 12.92 : qPow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QPalette paletteOf(const QColor& window, const QColor& windowText, const QColor& base,
                   const QColor& text, const QColor& highlight, const QColor& highlightedText) {
    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, windowText);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, highlightedText);
    return palette;
}

struct PaletteCase {
    const char* name;
    std::function<QPalette()> palette;
};

void PrintTo(const PaletteCase& c, std::ostream* os) {
    *os << c.name;
}

// Puts the application's palette and font back as they were.
class PanelLookTest : public PanelUiTest {
protected:
    PanelLookTest()
        : m_palette(QApplication::palette())
        , m_font(QApplication::font()) {}
    ~PanelLookTest() override {
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }

    // The panel as painted, in its own coordinates.
    QImage painted() const { return controller.panel()->grab().toImage(); }
    // A point of the row's background, clear of its texts and its rounded corners.
    QPoint backgroundOf(int row) const {
        const QRect rect = list()->visualRect(model()->index(row));
        return list()->viewport()->mapTo(controller.panel(),
                                         QPoint(rect.right() - 16, rect.center().y()));
    }
    // The row's text area in the panel's coordinates: right of the icon, left of the far end.
    QRect textAreaOf(int row) const {
        QRect rect = list()->visualRect(model()->index(row));
        rect.setLeft(rect.left() + ItemRowView::horizontalPadding + ItemRowView::leadingSize +
                     ItemRowView::leadingSpacing);
        rect.setRight(rect.right() - 24);
        return QRect(list()->viewport()->mapTo(controller.panel(), rect.topLeft()), rect.size());
    }

    static void keepScreenshot(const QImage& image, const QString& name) {
        const QString folder = QStringLiteral(QUILLBANK_ARTIFACT_DIR);
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(name + ".png"));
    }

private:
    QPalette m_palette;
    QFont m_font;
};

class PanelLook : public PanelLookTest, public testing::WithParamInterface<PaletteCase> {};

TEST_P(PanelLook, TheHighlightedRowStandsOutAndItsTextReads) {
    QApplication::setPalette(GetParam().palette());
    // Large enough that the strokes of the letters are painted in their full colour.
    QFont font = QApplication::font();
    font.setPixelSize(24);
    QApplication::setFont(font);
    for (int i = 2; i >= 0; --i)
        store.addText(QStringLiteral("entry %1").arg(i));
    ASSERT_NO_FATAL_FAILURE(showPanel());
    ASSERT_EQ(model()->selectedIndex(), 0);

    const QImage image = painted();
    keepScreenshot(image, QStringLiteral("panel-palette-%1").arg(GetParam().name));
    const QColor highlighted = image.pixelColor(backgroundOf(0));
    const QColor other = image.pixelColor(backgroundOf(1));
    EXPECT_GE(contrastRatio(highlighted, other), 3.0)
        << qPrintable(highlighted.name()) << " on " << qPrintable(other.name());

    // The clearest pixel of the highlighted row's texts, against the highlight.
    qreal clearest = 1;
    const QRect area = textAreaOf(0);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            clearest = qMax(clearest, contrastRatio(image.pixelColor(x, y), highlighted));
    }
    EXPECT_GE(clearest, 4.5) << "on " << qPrintable(highlighted.name());
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, PanelLook,
    testing::Values(
        PaletteCase{"light", [] { return QApplication::style()->standardPalette(); }},
        // A dark desktop whose highlight is a dark blue: 22 % of it on the window's colour was
        // rgb(31,46,55) on rgb(34,32,32).
        PaletteCase{"dark",
                    [] {
                        return paletteOf(QColor(34, 32, 32), QColor(220, 220, 220),
                                         QColor(42, 40, 40), QColor(220, 220, 220),
                                         QColor(20, 96, 137), Qt::white);
                    }},
        // A dark desktop whose highlight is a light blue, with white text on it.
        PaletteCase{"dark-light-highlight",
                    [] {
                        return paletteOf(QColor(49, 54, 59), QColor(239, 240, 241),
                                         QColor(35, 38, 41), QColor(239, 240, 241),
                                         QColor(61, 174, 233), QColor(252, 252, 252));
                    }},
        // A light desktop whose highlight is pale.
        PaletteCase{"light-pale-highlight",
                    [] {
                        return paletteOf(QColor(246, 245, 244), Qt::black, Qt::white, Qt::black,
                                         QColor(200, 220, 240), Qt::black);
                    }}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(PanelLookTest, TextSizesFollowTheDesktopFont) {
    store.addText("entry");
    for (const DesktopFontCase& c : desktopFontCases()) {
        SCOPED_TRACE(c.name);
        QFont font = QApplication::font();
        c.resize(font);
        QApplication::setFont(font);
        controller.hide();
        ASSERT_NO_FATAL_FAILURE(showPanel());
        // The search field is 15 over 13, the row's title the body text, its second line 10 over
        // 13.
        EXPECT_NEAR(c.sizeOf(searchField()->font()), c.base * 15 / 13, 0.51);
        EXPECT_NEAR(c.sizeOf(list()->font()), c.base, 0.01);
        EXPECT_NEAR(c.sizeOf(ItemRowView::captionFont(list()->font())), c.base * 10 / 13, 0.51);
    }
}

} // namespace
