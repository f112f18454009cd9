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

TEST(FilePathCoding, PathsThatAreNotUtf8ComeBackByteForByte) {
    // As the clipboard offers them: a Latin-1 name, an invalid byte next to UTF-8 and a space,
    // a stray continuation byte.
    const QList<QByteArray> offered = {"file:///tmp/caf%E9.txt", "file:///tmp/%C3%A9t%E9%20x",
                                       "file:///srv/%80/a"};
    QList<QUrl> urls;
    for (const QByteArray& uri : offered)
        urls << QUrl::fromEncoded(uri);
    urls << QUrl::fromLocalFile("/tmp/plain é");

    const QString text = FilePathCoding::encode(urls);
    const QList<QUrl> decoded = FilePathCoding::decode(text);

    ASSERT_EQ(decoded.size(), urls.size());
    for (qsizetype i = 0; i < offered.size(); ++i)
        EXPECT_EQ(decoded[i].toEncoded(), offered[i]);
    // A UTF-8 path keeps the stored form it always had.
    EXPECT_TRUE(text.endsWith(QChar(u'\0') + QString("/tmp/plain é")));
    EXPECT_EQ(decoded.last(), urls.last());
}
