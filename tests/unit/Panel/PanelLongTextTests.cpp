// What the panel holds of the history: long texts by their start only, found all the same; a
// database that another process holds; the rows' second line; and what the filter finds beyond
// the text.
#include "EncodedImage.h"
#include "PanelStore.h"
#include "QtPrinters.h"
#include "RawDatabase.h"

#include "Localization/LocalizationManager.h"
#include "Storage/FilePathCoding.h"
#include "UI/Panel/PanelHistoryReader.h"
#include "UI/Panel/PanelViewModel.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 held = PanelHistoryReader::completeTextBytes;

class PanelLongTextTest : public testing::Test {
protected:
    PanelLongTextTest() { LocalizationManager::shared().setLanguage(AppLanguage::english); }
    ~PanelLongTextTest() override {
        LocalizationManager::shared().setLanguage(AppLanguage::english);
    }

    // Sets the query and waits until the long texts have been searched through.
    void search(const QString& query) {
        model.setQuery(query);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isSearching(); }, 10000));
    }

    QStringList listedTitles() const {
        QStringList titles;
        for (int row = 0; row < model.rowCount(); ++row)
            titles.append(model.index(row).data().toString());
        return titles;
    }

    PanelStore data;
    PanelViewModel model{data.temp.store, 500};
};

// With its log, the history lets readers past any other process. Where SQLite could not enter the
// log (another process held the file at the start, a file system without shared memory), the
// rollback journal serves, and a process that holds the file keeps the panel's reads out.
class PanelHeldDatabaseTest : public testing::Test {
protected:
    static bool reopenWithRollbackJournal(TempHistoryStore& temp) {
        temp.store.reset();
        auto manager = std::make_unique<DatabaseManager>(temp.folder.filePath("quillbank.sqlite"));
        manager->dbQueue().inDatabase([](DatabaseConnection& connection) {
            connection.execute(QStringLiteral("PRAGMA journal_mode = DELETE"));
        });
        temp.store = std::make_shared<HistoryStore>(
            std::move(manager), std::make_unique<BlobStore>(temp.folder.filePath("blobs")));
        return true;
    }

    PanelStore data;
    bool reopened = reopenWithRollbackJournal(data.temp);
    PanelViewModel model{data.temp.store, 500};
};

TEST_F(PanelLongTextTest, ALongTextIsHeldByItsStartAndFoundAnywhere) {
    // One line far longer than the panel holds, a word at its very end, and an accented word
    // across the place where the held start ends.
    QString text = u"Quarterly report "_s + QString(held, u'x') + u" Café "_s;
    text += QString(3 * PanelHistoryReader::chunkBytes, u'y') + u" needle"_s;
    data.addText(u"short café note"_s);
    const ClipboardItem stored = data.addText(text);
    reloadNow(model);

    ASSERT_EQ(model.items().size(), 2);
    EXPECT_FALSE(model.items().first().textContent) << "the whole text is not held";
    EXPECT_TRUE(model.index(0).data().toString().startsWith(u"Quarterly report xxx"_s));
    EXPECT_LE(model.index(0).data().toString().size(), held);

    const struct {
        QString query;
        QStringList expected;
    } cases[] = {
        {u"NEEDLE"_s, {u"Quarterly"_s}},
        {u"x cafe"_s, {u"Quarterly"_s}},
        {u"cafe"_s, {u"Quarterly"_s, u"short"_s}},
        {u"quarterly"_s, {u"Quarterly"_s}},
        {u"needles"_s, {}},
    };
    for (const auto& c : cases) {
        search(c.query);
        QStringList firstWords;
        for (const QString& title : listedTitles())
            firstWords.append(title.section(u' ', 0, 0));
        EXPECT_EQ(firstWords, c.expected) << c.query.toStdString();
    }

    // The chosen entry goes to the paste whole.
    search(u"needle"_s);
    ASSERT_EQ(model.items().size(), 1);
    EXPECT_EQ(model.completeItem(*model.selectedItem()), stored);
}

TEST_F(PanelLongTextTest, AMatchFoundLateKeepsTheHighlightOnItsEntry) {
    data.addText(u"needle "_s + QString(2 * held, u'a'));
    data.addText(QString(2 * held, u'b') + u" needle"_s);
    data.addText(u"needle in a short text"_s);
    reloadNow(model);

    model.setQuery(u"needle"_s);
    // The short text and the long one that starts with the word are found at once; the long one
    // that ends with it, which lists between them, only once it has been read through.
    ASSERT_EQ(model.items().size(), 2);
    model.moveSelection(1);
    const QString highlighted = model.selectedItem()->id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.items().size() == 3; }, 10000));

    EXPECT_EQ(model.selectedItem()->id, highlighted);
    EXPECT_EQ(model.selectedIndex(), 2);
}

TEST_F(PanelHeldDatabaseTest, ADatabaseHeldByAnotherProcessLeavesTheLastListUntilItAnswers) {
    data.addText(u"first"_s);
    reloadNow(model);
    ASSERT_EQ(model.items().size(), 1);
    data.addText(u"second"_s);
    RawDatabase other(data.temp.folder.filePath("quillbank.sqlite"));
    other.exec(u"BEGIN EXCLUSIVE"_s);

    QSignalSpy read(&model, &PanelViewModel::historyRead);
    model.reload();

    EXPECT_TRUE(read.isEmpty());
    ASSERT_EQ(model.items().size(), 1);
    EXPECT_EQ(model.items().first().textContent, u"first"_s);
    other.exec(u"COMMIT"_s);
    ASSERT_TRUE(read.wait(10000));
    EXPECT_EQ(model.items().size(), 2);
}

TEST_F(PanelHeldDatabaseTest, BeforeAnyReadAnEmptyListIsNotAnEmptyHistory) {
    data.addText(u"kept"_s);
    RawDatabase other(data.temp.folder.filePath("quillbank.sqlite"));
    other.exec(u"BEGIN EXCLUSIVE"_s);

    model.reload();

    EXPECT_TRUE(model.items().isEmpty());
    EXPECT_FALSE(model.hasReadHistory());
    other.exec(u"COMMIT"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.hasReadHistory(); }, 10000));
    EXPECT_EQ(model.items().size(), 1);
}

TEST_F(PanelLongTextTest, TheSecondLineTellsEntriesOfOneKindApart) {
    const QString nineLines = u"one\ntwo\r\nthree\rfour\n\nsix\nseven\neight\nnine\n\n  "_s;
    const QString longLines = QString(u"line\n"_s).repeated(int(held)); // past the held start
    const QString threeFiles = FilePathCoding::encode(
        {QUrl::fromLocalFile(u"/a/x.txt"_s), QUrl::fromLocalFile(u"/a/y.txt"_s),
         QUrl::fromLocalFile(u"/b/z"_s)});
    const QString oneFile = FilePathCoding::encode({QUrl::fromLocalFile(u"/a/only.txt"_s)});
    data.add(ClipboardItemType::text, u"\n  one line  \n"_s);
    data.add(ClipboardItemType::text, nineLines);
    data.add(ClipboardItemType::rtf, nineLines, QByteArray("{\\rtf1 x}"));
    data.add(ClipboardItemType::text, longLines);
    data.add(ClipboardItemType::file, threeFiles);
    data.add(ClipboardItemType::file, oneFile);
    data.add(ClipboardItemType::image, std::nullopt, filledImage({1280, 800}, Qt::green));
    data.add(ClipboardItemType::pdf, std::nullopt, QByteArray("%PDF-1.4"));
    reloadNow(model);
    // The image's size and the long text's count come after the list.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !model.index(1).data(PanelViewModel::DetailRole).toString().isEmpty() &&
                   !model.index(4).data(PanelViewModel::DetailRole).toString().isEmpty();
        },
        10000));

    const QStringList english = {u""_s,         u"1280×800"_s, u""_s, u"3 files"_s,
                                 u"16,384 lines"_s, u"9 lines"_s, u"9 lines"_s, u""_s};
    const QStringList portuguese = {u""_s,          u"1280×800"_s, u""_s, u"3 arquivos"_s,
                                    u"16.384 linhas"_s, u"9 linhas"_s, u"9 linhas"_s, u""_s};
    const auto expectDetails = [&](const QStringList& expected, const char* when) {
        ASSERT_EQ(model.rowCount(), expected.size()) << when;
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.index(row).data(PanelViewModel::DetailRole).toString(),
                      expected.at(row))
                << when << ", row " << row;
    };
    expectDetails(english, "first read");
    // The next showing reads the unchanged history again: what was learned after the first
    // read stays with the entries.
    reloadNow(model);
    expectDetails(english, "read again");
    LocalizationManager::shared().setLanguage(AppLanguage::portuguese);
    expectDetails(portuguese, "in Portuguese");
}

TEST_F(PanelLongTextTest, TheSecondLineJoinsKindDetailAndAgeWithNowUnderAMinute) {
    // The store's fixture dates its entries in 2024; a fresh copy is made now.
    data.temp.store->add(
        NewClip{ClipboardItemType::text, "a\nb"_ba, std::nullopt, std::nullopt, u"fresh"_s},
        QDateTime::currentDateTimeUtc());
    reloadNow(model);

    EXPECT_EQ(model.index(0).data(PanelViewModel::SubtitleRole).toString(),
              u"Text · 2 lines · now"_s);
    EXPECT_EQ(model.index(0).data(PanelViewModel::AgeRole).toString(), u"now"_s);
    EXPECT_EQ(model.index(0).data(PanelViewModel::TypeLabelRole).toString(), u"Text"_s);
    LocalizationManager::shared().setLanguage(AppLanguage::portuguese);
    EXPECT_EQ(model.index(0).data(PanelViewModel::AgeRole).toString(), u"agora"_s);
}

TEST_F(PanelLongTextTest, TheFilterFindsWhatTheRowShows) {
    data.add(ClipboardItemType::image, std::nullopt, filledImage({10, 10}, Qt::green));
    data.add(ClipboardItemType::pdf, std::nullopt, QByteArray("%PDF-1.4"));
    data.add(ClipboardItemType::file,
             FilePathCoding::encode({QUrl::fromLocalFile(u"/home/u/notes.txt"_s),
                                     QUrl::fromLocalFile(u"/home/u/sun"_s)}));
    data.add(ClipboardItemType::text, u"   "_s);
    data.add(ClipboardItemType::text, u"the image of a dog"_s);
    reloadNow(model);

    const struct {
        AppLanguage language;
        QString query;
        QStringList expected;
    } cases[] = {
        {AppLanguage::english, u"image"_s, {u"the image of a dog"_s, u"Image"_s}},
        {AppLanguage::english, u"IMAG"_s, {u"the image of a dog"_s, u"Image"_s}},
        {AppLanguage::portuguese, u"imagem"_s, {u"Imagem"_s}},
        {AppLanguage::english, u"pdf"_s, {u"PDF"_s}},
        {AppLanguage::english, u"notes.txt, sun"_s, {u"notes.txt, sun"_s}},
        {AppLanguage::english, u"empty"_s, {u"Empty text"_s}},
        // A letter inside a kind's name does not list every entry of that kind.
        {AppLanguage::english, u"m"_s, {u"the image of a dog"_s, u"notes.txt, sun"_s}},
        {AppLanguage::portuguese, u"texto"_s, {u"the image of a dog"_s, u"Texto vazio"_s}},
    };
    for (const auto& c : cases) {
        LocalizationManager::shared().setLanguage(c.language);
        model.setQuery(c.query);
        EXPECT_EQ(listedTitles(), c.expected) << c.query.toStdString();
    }
}

} // namespace
