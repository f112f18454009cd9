#include "BusyStoreQueue.h"
#include "PanelStore.h"
#include "QtPrinters.h"
#include "RawDatabase.h"

#include "Storage/FilePathCoding.h"
#include "UI/Panel/PanelViewModel.h"
#include "UI/Panel/SearchFolding.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct Entry {
    const char* key;
    ClipboardItemType type;
    std::optional<QString> text;
    std::optional<QByteArray> bytes;
};

// In the order the panel lists them, newest first.
const std::vector<Entry> entries = {
    {"ecoleAccent", ClipboardItemType::text, u"École normale"_s, {}},
    {"ecoleCaps", ClipboardItemType::text, u"ECOLE"_s, {}},
    {"cafeDecomposed", ClipboardItemType::text, u"cafe\u0301 noir"_s, {}},
    {"cafeComposed", ClipboardItemType::text, u"CAF\u00C9"_s, {}},
    {"oneWord", ClipboardItemType::text, u"Straightforward"_s, {}},
    {"fullWidth", ClipboardItemType::text, u"\uFF21\uFF22\uFF23"_s, {}},
    {"rtf", ClipboardItemType::rtf, u"Ünïcödé résumé"_s, QByteArray("{\\rtf1 resume}")},
    {"rtfNoText", ClipboardItemType::rtf, std::nullopt, QByteArray("{\\rtf1 \\pict}")},
    {"file",
     ClipboardItemType::file,
     FilePathCoding::encode({QUrl::fromLocalFile(u"/Users/x/Documents/a.txt"_s),
                             QUrl::fromLocalFile(u"/Users/x/Pictures/b.png"_s)}),
     {}},
    {"image", ClipboardItemType::image, std::nullopt, QByteArray("\x89PNG image bytes")},
    {"pdf", ClipboardItemType::pdf, std::nullopt, QByteArray("%PDF-1.4 bytes")},
};

class PanelModelTest : public testing::Test {
protected:
    PanelStore data;
    PanelViewModel model{data.temp.store, 500};
    // Checks the Qt model contract after every change; a violation ends the test program.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

    // Adds the entries so that they list in the order given.
    void addAll(const std::vector<Entry>& list) {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            m_keys[data.add(it->type, it->text, it->bytes).id] = it->key;
    }

    QStringList listedKeys() const {
        QStringList keys;
        for (const ClipboardItem& item : model.items())
            keys.append(m_keys.at(item.id));
        return keys;
    }

    std::map<QString, QString> m_keys;
};

struct FilterCase {
    QString query;
    QStringList expected;
};

void PrintTo(const FilterCase& c, std::ostream* out) {
    // Composed and decomposed queries look alike: the length tells them apart.
    *out << "query \"" << c.query.toStdString() << "\" (" << c.query.size() << " units)";
}

class FilterTest : public PanelModelTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTest, ListsTheEntriesWhoseTextContainsTheQuery) {
    addAll(entries);
    reloadNow(model);
    model.moveSelection(1);

    model.setQuery(GetParam().query);

    EXPECT_EQ(listedKeys(), GetParam().expected) << "query: " << GetParam().query.toStdString();
    EXPECT_EQ(model.selectedIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, FilterTest,
    testing::Values(
        FilterCase{u""_s,
                   {"ecoleAccent", "ecoleCaps", "cafeDecomposed", "cafeComposed", "oneWord",
                    "fullWidth", "rtf", "rtfNoText", "file", "image", "pdf"}},
        FilterCase{u"ecole"_s, {"ecoleAccent", "ecoleCaps"}},
        // The RTF entry without text shows "Empty text", which begins with an e.
        FilterCase{u"É"_s,
                   {"ecoleAccent", "ecoleCaps", "cafeDecomposed", "cafeComposed", "rtf",
                    "rtfNoText", "file"}},
        FilterCase{u"caf\u00E9"_s, {"cafeDecomposed", "cafeComposed"}},
        FilterCase{u"cafe\u0301"_s, {"cafeDecomposed", "cafeComposed"}},
        FilterCase{u"CAFE"_s, {"cafeDecomposed", "cafeComposed"}},
        FilterCase{u"unicode resume"_s, {"rtf"}},
        // Spaces are searched like letters, at either end too.
        // The file entry's title, as the row shows it, joins its names with ", ".
        FilterCase{u" "_s, {"ecoleAccent", "cafeDecomposed", "rtf", "file"}},
        FilterCase{u" noir"_s, {"cafeDecomposed"}}, FilterCase{u"noir "_s, {}},
        // Any part of any path of a file entry; images and PDFs have no text to match.
        FilterCase{u"documents"_s, {"file"}}, FilterCase{u"png"_s, {"file"}},
        // Width is not folded: full-width letters match only full-width letters.
        FilterCase{u"abc"_s, {}}, FilterCase{u"\uFF41\uFF42\uFF43"_s, {"fullWidth"}},
        FilterCase{u"zzz"_s, {}}));

TEST_F(PanelModelTest, EveryQueryAssignmentRefiltersAndHighlightsTheFirstRow) {
    addAll(entries);
    reloadNow(model);
    model.setQuery(u"e"_s);
    model.moveSelection(1);
    model.moveSelection(1);
    ASSERT_EQ(model.selectedIndex(), 2);

    QSignalSpy items(&model, &PanelViewModel::itemsChanged);
    QSignalSpy selection(&model, &PanelViewModel::selectedIndexChanged);
    QSignalSpy query(&model, &PanelViewModel::queryChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setQuery(u"e"_s);

    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_EQ(items.count(), 1);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(query.count(), 1);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.selectedItem()->id, model.items().first().id);
}

TEST_F(PanelModelTest, SignalsFireWithTheWholeStateInPlace) {
    addAll(entries);
    reloadNow(model);
    model.moveSelection(3);
    // The view reads the list and the highlight when the query's change is announced.
    qsizetype rowsSeen = -1;
    qint64 highlightSeen = -1;
    QObject::connect(&model, &PanelViewModel::itemsChanged,
                     [&] { highlightSeen = model.selectedIndex(); });
    QObject::connect(&model, &PanelViewModel::queryChanged,
                     [&] { rowsSeen = model.items().size(); });

    model.setQuery(u"ecole"_s);

    EXPECT_EQ(rowsSeen, 2);
    EXPECT_EQ(highlightSeen, 0);
}

struct MoveCase {
    int rows;
    qint64 from;
    qint64 step;
    qint64 expected;
};

void PrintTo(const MoveCase& c, std::ostream* out) {
    *out << c.step << " from row " << c.from << " of " << c.rows;
}

class MoveTest : public PanelModelTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, MovesWrapAtBothEnds) {
    const MoveCase move = GetParam();
    for (int i = 0; i < move.rows; ++i)
        data.addText(QString::number(i));
    reloadNow(model);
    for (qint64 i = 0; i < move.from; ++i)
        model.moveSelection(1);
    ASSERT_EQ(model.selectedIndex(), move.from);
    QSignalSpy changed(&model, &PanelViewModel::selectedIndexChanged);

    model.moveSelection(move.step);

    EXPECT_EQ(model.selectedIndex(), move.expected);
    EXPECT_EQ(changed.count(), move.rows == 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, MoveTest,
                         testing::Values(MoveCase{3, 2, +1, 0}, MoveCase{3, 0, -1, 2},
                                         MoveCase{3, 1, +1, 2}, MoveCase{3, 1, -1, 0},
                                         MoveCase{1, 0, +1, 0}, MoveCase{1, 0, -1, 0},
                                         MoveCase{0, 0, +1, 0}, MoveCase{0, 0, -1, 0},
                                         // Steps longer than the list still land inside it.
                                         MoveCase{3, 0, -4, 2}, MoveCase{3, 2, +7, 0}));

TEST_F(PanelModelTest, TheHighlightedRowIsRepaintedWhenTheHighlightMoves) {
    addAll(entries);
    reloadNow(model);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.moveSelection(-1);

    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.at(1).at(0).toModelIndex().row(), int(entries.size()) - 1);
    EXPECT_FALSE(model.index(0).data(PanelViewModel::IsSelectedRole).toBool());
    EXPECT_TRUE(model.index(int(entries.size()) - 1).data(PanelViewModel::IsSelectedRole).toBool());
}

TEST_F(PanelModelTest, RowsGiveTheirTitleAndEntry) {
    addAll(entries);
    reloadNow(model);
    model.setQuery(u"documents"_s);

    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex row = model.index(0);
    EXPECT_EQ(row.data(Qt::DisplayRole).toString(), u"a.txt, b.png"_s);
    // Read aloud with what the row shows under the title: its kind and its age.
    EXPECT_TRUE(row.data(Qt::AccessibleTextRole).toString().startsWith(u"a.txt, b.png, "_s))
        << row.data(Qt::AccessibleTextRole).toString().toStdString();
    EXPECT_EQ(row.data(PanelViewModel::ItemRole).value<ClipboardItem>(), model.items().first());
    EXPECT_EQ(model.selectedItem(), model.items().first());
}

TEST_F(PanelModelTest, AnEmptyListHasNoSelectedItem) {
    data.addText(u"only"_s);
    reloadNow(model);
    model.setQuery(u"nothing like it"_s);

    EXPECT_TRUE(model.items().isEmpty());
    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_FALSE(model.selectedItem().has_value());
}

TEST_F(PanelModelTest, ReloadReadsTheNewestEntriesUpToTheLimit) {
    PanelViewModel limited(data.temp.store, 2);
    data.addText(u"first"_s);
    reloadNow(limited);
    ASSERT_EQ(limited.items().size(), 1);
    data.addText(u"second"_s);
    data.addText(u"third"_s);

    reloadNow(limited);

    ASSERT_EQ(limited.items().size(), 2);
    EXPECT_EQ(limited.items().at(0).textContent, u"third"_s);
    EXPECT_EQ(limited.items().at(1).textContent, u"second"_s);
}

TEST_F(PanelModelTest, AFailedReadKeepsTheListReadBefore) {
    addAll(entries);
    reloadNow(model);
    const QList<ClipboardItem> before = model.items();
    ASSERT_FALSE(before.isEmpty());
    RawDatabase(data.temp.folder.filePath("quillbank.sqlite"))
        .exec(u"UPDATE clipboardItem SET type = 'bogus' WHERE rowid = 1"_s);

    QSignalSpy failed(&model, &PanelViewModel::readFailed);
    reloadNow(model);

    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(model.items(), before);
    EXPECT_TRUE(model.hasReadHistory());
}

// A copy made just before the showing may come only with a list that arrives late: while the user
// has neither moved the highlight nor typed, that list is highlighted on its first row.
TEST_F(PanelModelTest, ALateListIsHighlightedOnItsFirstRowUntilTheUserMovesOrTypes) {
    struct Case {
        const char* what;
        std::function<void()> act;
        QString highlighted;
    };
    const std::vector<Case> cases = {
        {"nothing done", [] {}, u"fresh 0"_s},
        {"Down", [&] { model.moveSelection(1); }, u"older 1"_s},
        {"a row chosen", [&] { model.setSelectedIndex(1); }, u"older 2"_s},
        // Only the entries of this round match.
        {"a query typed", [&] { model.setQuery(u"3"_s); }, u"newer 3"_s},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // The showing: the query cleared, the list read at once, newest first.
        const QString older = data.addText(u"older %1"_s.arg(i)).id;
        data.addText(u"newer %1"_s.arg(i));
        model.setQuery(QString());
        model.followFirstRow();
        reloadNow(model);
        ASSERT_EQ(model.selectedItem()->textContent, u"newer %1"_s.arg(i));

        data.addText(u"fresh %1"_s.arg(i));
        QSignalSpy read(&model, &PanelViewModel::historyRead);
        {
            BusyStoreQueue busy(*data.temp.store, older);
            model.reload();
            ASSERT_TRUE(model.isReading());
            c.act();
        }
        ASSERT_TRUE(read.wait(10000));

        EXPECT_EQ(model.items().first().textContent, u"fresh %1"_s.arg(i));
        EXPECT_EQ(model.selectedItem()->textContent, c.highlighted);
    }
}

TEST_F(PanelModelTest, WithoutAStoreReloadKeepsTheList) {
    PanelViewModel storeless(nullptr, 500);
    storeless.setQuery(u"x"_s);

    storeless.reload();

    EXPECT_TRUE(storeless.items().isEmpty());
    EXPECT_EQ(storeless.query(), u"x"_s);
}

// The texts are folded once per reload; the result must be what folding them at every keystroke
// gives, also after the history has changed between two showings.
TEST_F(PanelModelTest, FilterMatchesFoldingEveryTextAfresh) {
    const QStringList queries = {u"e"_s,  u"É"_s,      u"ss"_s,       u"\u0130"_s, u"i"_s,
                                 u"ǅ"_s,  u"dž"_s,     u"ﬁ"_s,        u"fi"_s,     u"σ"_s,
                                 u"Σ"_s,  u"ς"_s,      u"ANGSTROM"_s, u"Å"_s,      u"\u212B"_s,
                                 u"한"_s, u"\u1112"_s, u"𝐀"_s,        u" "_s,      u"Ω"_s};
    const QStringList texts = {u"Straße"_s,        u"İstanbul"_s,       u"ǄEMAL"_s,
                               u"ﬁnance"_s,        u"ΟΔΥΣΣΕΥΣ"_s,       u"ὀδυσσεύς"_s,
                               u"\u212Bngstrom"_s, u"A\u030Angstrom"_s, u"한국어"_s,
                               u"𝐀𝐁 math"_s,       u"\u2126hm"_s,       u"plain ascii"_s};
    auto check = [&] {
        for (const QString& query : queries) {
            model.setQuery(query);
            const QString folded = SearchFolding::fold(query);
            QList<ClipboardItem> expected;
            for (const ClipboardItem& item : data.temp.store->recentItems(500)) {
                if (item.textContent && SearchFolding::fold(*item.textContent).contains(folded))
                    expected.append(item);
            }
            EXPECT_EQ(model.items(), expected) << "query: " << query.toStdString();
        }
    };
    for (const QString& text : texts.first(6))
        data.addText(text);
    reloadNow(model);
    check();

    for (const QString& text : texts.sliced(6))
        data.addText(text);
    data.addText(texts.first()); // copied again: moves to the top
    reloadNow(model);
    check();
}

} // namespace

// A Clear History that waits for a held database: no list shows what it is about to remove, and
// should it fail, the entries come back.
TEST_F(PanelModelTest, WhileAllIsWithheldNoListShowsAnEntry) {
    addAll(entries);
    reloadNow(model);
    ASSERT_FALSE(model.items().isEmpty());

    model.setWithholdingAll(true);
    EXPECT_TRUE(model.items().isEmpty());
    EXPECT_EQ(model.selectedItem(), std::nullopt);
    reloadNow(model);
    EXPECT_TRUE(model.items().isEmpty());

    model.setWithholdingAll(false);
    reloadNow(model);
    EXPECT_EQ(model.items().size(), qsizetype(entries.size()));
}
