#include "QtPrinters.h"

#include "Localization/LocalizationManager.h"
#include "Storage/FilePathCoding.h"
#include "UI/Panel/ClipboardItemDisplay.h"

#include <QTextLayout>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class DisplayTextTest : public testing::Test {
protected:
    void SetUp() override { LocalizationManager::shared().setLanguage(AppLanguage::english); }
    void TearDown() override { LocalizationManager::shared().setLanguage(AppLanguage::english); }

    static ClipboardItem entry(ClipboardItemType type, std::optional<QString> text) {
        ClipboardItem item;
        item.type = type;
        item.textContent = std::move(text);
        return item;
    }
};

QString files(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return FilePathCoding::encode(urls);
}

struct TitleCase {
    const char* what;
    ClipboardItemType type;
    std::optional<QString> text;
    QString title;
};

void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << c.what;
}

class TitleTest : public DisplayTextTest, public testing::WithParamInterface<TitleCase> {};

TEST_P(TitleTest, GivesTheTitle) {
    const TitleCase& c = GetParam();
    EXPECT_EQ(ClipboardItemDisplay::displayTitle(entry(c.type, c.text)), c.title) << c.what;
}

// Every character that is trimmed from the ends of a title.
const QString blanks = u"\t\n\u000B\u000C\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004"
                       u"\u2005\u2006\u2007\u2008\u2009\u200A\u200B\u2028\u2029\u202F\u205F"
                       u"\u3000"_s;

INSTANTIATE_TEST_SUITE_P(
    Entries, TitleTest,
    testing::Values(
        TitleCase{"leading blanks go, spaces before the line break stay", ClipboardItemType::text,
                  u"  \n  Hello world  \nsecond line"_s, u"Hello world  "_s},
        TitleCase{"the first line feed ends the title", ClipboardItemType::text, u"one\n\ntwo"_s,
                  u"one"_s},
        TitleCase{"CR LF does not end it", ClipboardItemType::text, u"abc\r\ndef"_s,
                  u"abc\r\ndef"_s},
        TitleCase{"nor does a lone CR", ClipboardItemType::text, u"abc\rdef"_s, u"abc\rdef"_s},
        TitleCase{"nor do the other line separators", ClipboardItemType::text,
                  u"a\u0085b\u2028c\u2029d"_s, u"a\u0085b\u2028c\u2029d"_s},
        TitleCase{"a lone LF after a CR LF does", ClipboardItemType::text, u"a\r\nb\nc"_s,
                  u"a\r\nb"_s},
        TitleCase{"every blank is trimmed at both ends", ClipboardItemType::text,
                  blanks + u"x y"_s + blanks, u"x y"_s},
        TitleCase{"blanks outside the set stay", ClipboardItemType::text, u"\uFEFFx\u180E"_s,
                  u"\uFEFFx\u180E"_s},
        TitleCase{"RTF entries show their text", ClipboardItemType::rtf, u"\n Rich\nmore"_s,
                  u"Rich"_s},
        TitleCase{"no text", ClipboardItemType::text, std::nullopt, u"Empty text"_s},
        TitleCase{"empty text", ClipboardItemType::text, u""_s, u"Empty text"_s},
        TitleCase{"blanks only", ClipboardItemType::rtf, blanks, u"Empty text"_s},
        TitleCase{"RTF without text", ClipboardItemType::rtf, std::nullopt, u"Empty text"_s},
        TitleCase{"image", ClipboardItemType::image, std::nullopt, u"Image"_s},
        TitleCase{"PDF", ClipboardItemType::pdf, std::nullopt, u"PDF"_s},
        TitleCase{"file names joined", ClipboardItemType::file,
                  files({u"/Users/a/report.txt"_s, u"/Users/a/Folder"_s}), u"report.txt, Folder"_s},
        TitleCase{"one file", ClipboardItemType::file, files({u"/home/a/notes.md"_s}),
                  u"notes.md"_s},
        TitleCase{"equal names are kept, a trailing separator ignored", ClipboardItemType::file,
                  u"/a/x.txt\u0000/b/x.txt\u0000/c/Folder/"_s, u"x.txt, x.txt, Folder"_s},
        TitleCase{"names with spaces and percent signs", ClipboardItemType::file,
                  u"/tmp/50% off.pdf"_s, u"50% off.pdf"_s},
        TitleCase{"no file text", ClipboardItemType::file, std::nullopt, u"File"_s},
        TitleCase{"empty file text", ClipboardItemType::file, u""_s, u"File"_s},
        TitleCase{"only separators", ClipboardItemType::file, u"\u0000\u0000"_s, u"File"_s}));

TEST_F(DisplayTextTest, TypeLabelsNameEachKind) {
    EXPECT_EQ(ClipboardItemDisplay::typeLabel(ClipboardItemType::text), u"Text"_s);
    EXPECT_EQ(ClipboardItemDisplay::typeLabel(ClipboardItemType::rtf), u"Rich Text"_s);
    EXPECT_EQ(ClipboardItemDisplay::typeLabel(ClipboardItemType::image), u"Image"_s);
    EXPECT_EQ(ClipboardItemDisplay::typeLabel(ClipboardItemType::file), u"File"_s);
    EXPECT_EQ(ClipboardItemDisplay::typeLabel(ClipboardItemType::pdf), u"PDF"_s);
}

TEST_F(DisplayTextTest, TextsFollowTheInterfaceLanguage) {
    const ClipboardItem image = entry(ClipboardItemType::image, std::nullopt);
    const ClipboardItem empty = entry(ClipboardItemType::text, u" "_s);
    ASSERT_EQ(ClipboardItemDisplay::displayTitle(image), u"Image"_s);

    LocalizationManager::shared().setLanguage(AppLanguage::portuguese);

    EXPECT_EQ(ClipboardItemDisplay::displayTitle(image), u"Imagem"_s);
    EXPECT_EQ(ClipboardItemDisplay::typeLabel(image), u"Imagem"_s);
    EXPECT_EQ(ClipboardItemDisplay::displayTitle(empty), u"Texto vazio"_s);
    EXPECT_EQ(ClipboardItemDisplay::typeLabel(ClipboardItemType::file), u"Arquivo"_s);
}

} // namespace

namespace {

// The visual order of a drawn title: the x position of each of its characters, laid out left to
// right as the row lays it out.
QList<qreal> visualPositions(const QString& shown) {
    QTextLayout layout(shown);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QList<qreal> positions;
    for (int i = 0; i < shown.size(); ++i)
        positions.append(line.cursorToX(i));
    return positions;
}

TEST(ClipboardItemDisplay, DirectionalControlsInATitleShowAndReorderNothing) {
    const struct {
        QString title;
        QString shown;
    } cases[] = {
        {u"\u202Eevil.txt"_s, u"\u2068\uFFFDevil.txt\u2069"_s},
        {u"a\u202Bb\u202Cc\u2066d\u2069e\u202Df"_s, u"\u2068a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\u2069"_s},
        {u"שלום"_s, u"\u2068שלום\u2069"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipboardItemDisplay::isolated(c.title), c.shown) << c.title.toStdString();

    // "evil.txt" after a right-to-left override still reads left to right.
    const QString shown = ClipboardItemDisplay::isolated(u"\u202Eevil.txt"_s);
    const QList<qreal> x = visualPositions(shown + u" · Text"_s);
    for (int i = 2; i + 1 < 2 + 8; ++i)
        EXPECT_LT(x.at(i), x.at(i + 1)) << i;
}

} // namespace
