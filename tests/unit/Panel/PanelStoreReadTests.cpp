// The store's reads for the panel, on a real database: previews that hold a long text by its
// start, cut on a character boundary, a text read back piece by piece, and a read skipped while
// the history has not changed.
#include "PanelStore.h"
#include "QtPrinters.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

TEST(PanelStoreRead, PreviewsHoldShortTextsWholeAndLongOnesByTheirStart) {
    PanelStore data;
    const ClipboardItem image =
        data.add(ClipboardItemType::image, std::nullopt, QByteArray("\x89PNG bytes"));
    // "é" is two bytes: the start of 5 bytes would end inside the second one.
    const ClipboardItem accented = data.addText(u"aaéééé"_s);
    const ClipboardItem exact = data.addText(u"12345"_s);
    const ClipboardItem rtf =
        data.add(ClipboardItemType::rtf, u"rich"_s, QByteArray("{\\rtf1 rich}"));

    const QList<ClipboardItemPreview> previews = data.temp.store->recentPreviews(10, 5);

    ASSERT_EQ(previews.size(), 4);
    EXPECT_EQ(previews.at(0), (ClipboardItemPreview{rtf, true, {}, 4}));
    EXPECT_EQ(previews.at(1), (ClipboardItemPreview{exact, true, {}, 5}));
    ClipboardItem partial;
    partial.id = accented.id;
    partial.type = ClipboardItemType::text;
    partial.createdAt = accented.createdAt;
    EXPECT_EQ(previews.at(2), (ClipboardItemPreview{partial, false, u"aaé"_s, 10}));
    EXPECT_EQ(previews.at(3), (ClipboardItemPreview{image, true, {}, 0}));

    EXPECT_EQ(data.temp.store->recentPreviews(2, 5).size(), 2);
    EXPECT_EQ(data.temp.store->item(accented.id), accented);
    EXPECT_FALSE(data.temp.store->item(u"no such id"_s));
}

TEST(PanelStoreRead, ATextComesBackPieceByPieceUntilTheReaderStops) {
    PanelStore data;
    const QString text = u"añb€c😀"_s.repeated(1000);
    const ClipboardItem item = data.addText(text);
    const ClipboardItem image =
        data.add(ClipboardItemType::image, std::nullopt, QByteArray("\x89PNG bytes"));

    QByteArray whole;
    int pieces = 0;
    EXPECT_TRUE(data.temp.store->readText(item.id, 7, [&](QByteArrayView piece) {
        EXPECT_LE(piece.size(), 7);
        whole += piece;
        ++pieces;
        return true;
    }));
    EXPECT_EQ(QString::fromUtf8(whole), text);

    int stoppedAfter = 0;
    data.temp.store->readText(item.id, 7, [&](QByteArrayView) { return ++stoppedAfter < 3; });
    EXPECT_EQ(stoppedAfter, 3);

    const auto never = [](QByteArrayView) {
        ADD_FAILURE() << "no text to hand over";
        return true;
    };
    EXPECT_FALSE(data.temp.store->readText(image.id, 7, never));
    EXPECT_FALSE(data.temp.store->readText(u"no such id"_s, 7, never));
}

struct ChangeCase {
    const char* what;
    std::function<void(PanelStore&, const ClipboardItem& first)> change;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.what;
}

class PanelStoreChange : public testing::TestWithParam<ChangeCase> {};

TEST_P(PanelStoreChange, AnUnchangedHistoryIsNotReadAgainAndEveryChangeIsSeen) {
    PanelStore data;
    const ClipboardItem first = data.addText(u"first"_s);
    data.addText(u"second"_s);
    HistoryStore& store = *data.temp.store;

    HistoryStore::Version version;
    const auto read = store.recentPreviewsIfChanged(10, 100, version);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, store.recentPreviews(10, 100));
    // Reads that change nothing, and a version of nothing, leave it as it was.
    store.recentItems();
    store.count();
    EXPECT_FALSE(store.recentPreviewsIfChanged(10, 100, version));
    HistoryStore::Version none;
    EXPECT_FALSE(none.matches(version));

    GetParam().change(data, first);

    const auto again = store.recentPreviewsIfChanged(10, 100, version);
    ASSERT_TRUE(again) << GetParam().what;
    EXPECT_EQ(*again, store.recentPreviews(10, 100)) << GetParam().what;
    EXPECT_FALSE(store.recentPreviewsIfChanged(10, 100, version)) << GetParam().what;
}

void writeFromAnotherConnection(PanelStore& data, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(data.temp.folder.filePath("quillbank.sqlite").toUtf8().constData(), &db),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PanelStoreChange,
    testing::Values(
        ChangeCase{"an entry added", [](PanelStore& d, const ClipboardItem&) { d.addText(u"third"_s); }},
        ChangeCase{"an entry copied again",
                   [](PanelStore& d, const ClipboardItem&) { d.addText(u"first"_s); }},
        ChangeCase{"an entry used",
                   [](PanelStore& d, const ClipboardItem& first) {
                       d.temp.store->markUsed(first.id, QDateTime::currentDateTimeUtc());
                   }},
        ChangeCase{"an entry removed",
                   [](PanelStore& d, const ClipboardItem& first) { d.temp.store->remove(first.id); }},
        ChangeCase{"the history trimmed",
                   [](PanelStore& d, const ClipboardItem&) { d.temp.store->enforceLimit(1); }},
        ChangeCase{"the history cleared",
                   [](PanelStore& d, const ClipboardItem&) { d.temp.store->removeAll(); }},
        ChangeCase{"another program's write", [](PanelStore& d, const ClipboardItem&) {
                       writeFromAnotherConnection(
                           d, "UPDATE clipboardItem SET createdAt = '2030-01-01 00:00:00.000' "
                              "WHERE rowid = (SELECT min(rowid) FROM clipboardItem)");
                   }}));

} // namespace
