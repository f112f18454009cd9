// The store's reads for the panel, on a real database: previews that hold a long text by its
// start, cut on a character boundary, and a text read back piece by piece.
#include "PanelStore.h"
#include "QtPrinters.h"

#include <QByteArray>

#include <gtest/gtest.h>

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

} // namespace
