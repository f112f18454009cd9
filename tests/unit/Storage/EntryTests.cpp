#include "Storage/ClipboardItem.h"
#include "Storage/FilePathCoding.h"

#include <gtest/gtest.h>

TEST(ClipboardItemType, RawValuesRoundTripAndNothingElseMatches) {
    const QStringList raws = {"text", "rtf", "image", "file", "pdf"};
    ASSERT_EQ(ClipboardItemTypes::all.size(), 5u);
    for (size_t i = 0; i < ClipboardItemTypes::all.size(); ++i) {
        EXPECT_EQ(ClipboardItemTypes::rawValue(ClipboardItemTypes::all[i]), raws[int(i)]);
        EXPECT_EQ(ClipboardItemTypes::fromRawValue(raws[int(i)]), ClipboardItemTypes::all[i]);
    }
    for (const char* other : {"TEXT", " text", "text ", "Pdf", "png", ""})
        EXPECT_FALSE(ClipboardItemTypes::fromRawValue(QString::fromUtf8(other))) << other;
}

TEST(ClipboardItem, EqualityComparesEveryFieldIncludingDates) {
    ClipboardItem a;
    a.id = "A";
    a.contentHash = "h";
    a.createdAt = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
    ClipboardItem b = a;
    EXPECT_EQ(a, b);
    b.createdAt = b.createdAt.addMSecs(1);
    EXPECT_NE(a, b);
    b = a;
    b.lastUsedAt = a.createdAt;
    EXPECT_NE(a, b);
}

TEST(FilePathCoding, EncodeJoinsPathsWithNul) {
    EXPECT_EQ(FilePathCoding::encode({}), QString());
    EXPECT_EQ(FilePathCoding::encode({QUrl::fromLocalFile("/a")}), QString("/a"));
    EXPECT_EQ(FilePathCoding::encode({QUrl::fromLocalFile("/a"), QUrl::fromLocalFile("/b")}),
              QString("/a") + QChar(u'\0') + QString("/b"));
}

TEST(FilePathCoding, DecodeDropsEmptyPiecesAndRoundTrips) {
    const QChar nul(u'\0');
    const QString messy = QString(nul) + "/a" + nul + nul + "/b" + nul;
    const QList<QUrl> decoded = FilePathCoding::decode(messy);
    ASSERT_EQ(decoded.size(), 2);
    EXPECT_EQ(decoded[0].toLocalFile(), "/a");
    EXPECT_EQ(decoded[1].toLocalFile(), "/b");
    EXPECT_TRUE(FilePathCoding::decode(QString()).isEmpty());
    EXPECT_TRUE(FilePathCoding::decode(QString(nul)).isEmpty());

    const QList<QUrl> urls = {QUrl::fromLocalFile("/tmp/with space/é.txt"),
                              QUrl::fromLocalFile("/tmp/#hash?.pdf")};
    EXPECT_EQ(FilePathCoding::decode(FilePathCoding::encode(urls)), urls);
}
