#include "QtPrinters.h"

#include "Storage/DatabaseConnection.h"
#include "Storage/DatabaseDate.h"
#include "Storage/DatabaseRow.h"
#include "Storage/RowDecodingError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

TEST(DatabaseDate, ReadsTheLenientTextForms) {
    struct Case {
        const char* text;
        std::optional<QDateTime> expected;
    };
    const Case cases[] = {
        {"2024-01-02 03:04:05.678", utc(2024, 1, 2, 3, 4, 5, 678)},
        {"2024-01-02T03:04:05Z", utc(2024, 1, 2, 3, 4, 5)},
        {"2024-01-02", utc(2024, 1, 2)},
        {"2024-01-02 03:04", utc(2024, 1, 2, 3, 4)},
        {"2024-01-02 03:04+02:00", utc(2024, 1, 2, 1, 4)},
        {"2024-01-02 23:30:00-01:30", utc(2024, 1, 3, 1, 0)},
        {"2024-01-02 03:04:05.6789", utc(2024, 1, 2, 3, 4, 5, 678)},
        {"2024-01-02 03:04:05.6", utc(2024, 1, 2, 3, 4, 5, 600)},
        {"2024-01-02 03:04:05.06Z", utc(2024, 1, 2, 3, 4, 5, 60)},
        {"03:04:05", std::nullopt},
        {"", std::nullopt},
        {"2024-01-02 ", std::nullopt},
        {"2024-01-02Z", std::nullopt},
        {"2024-01-02 03", std::nullopt},
        {"2024-01-02 03:04:05.", std::nullopt},
        {"2024-01-02 03:04:05 ", std::nullopt},
        {"2024-01-02 03:04:05+0200", std::nullopt},
        {"2024-13-02", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"2024-01-02 24:00", std::nullopt},
        {"24-01-02", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DatabaseDate::fromText(QByteArrayView(c.text)), c.expected) << c.text;
}

TEST(DatabaseDate, WritesUtcTextToTheMillisecond) {
    EXPECT_EQ(DatabaseDate::toText(utc(2024, 1, 2, 3, 4, 5, 678)), "2024-01-02 03:04:05.678");
    EXPECT_EQ(DatabaseDate::toText(utc(987, 1, 2)), "0987-01-02 00:00:00.000");
    // A date given at another offset is written as its UTC time.
    const QDateTime east(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::OffsetFromUTC, 2 * 3600);
    EXPECT_EQ(DatabaseDate::toText(east), "2024-01-02 01:04:05.006");

    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(DatabaseDate::fromText(DatabaseDate::toText(now).toLatin1()), now);
    EXPECT_THROW(DatabaseDate::toText(QDateTime()), std::invalid_argument);
    EXPECT_THROW(DatabaseDate::toText(utc(10000, 1, 1)), std::invalid_argument);
}

// What a date column gives for each kind of stored value.
TEST(DatabaseDate, ReadsColumnsOfEveryStorageClass) {
    QTemporaryDir dir;
    DatabaseConnection connection(dir.filePath("dates.sqlite"));
    connection.query(
        QStringLiteral("SELECT 0 AS zero, 86400.25 AS real, '2024-01-02 03:04:05.678' AS text, "
                       "NULL AS absent, X'32303234' AS blob, 'soon' AS word"),
        {}, [](const DatabaseRow& row) {
            EXPECT_EQ(row.date("zero"), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
            EXPECT_EQ(row.date("real"), utc(1970, 1, 2, 0, 0, 0, 250));
            EXPECT_EQ(row.date("text"), utc(2024, 1, 2, 3, 4, 5, 678));
            EXPECT_EQ(row.optionalDate("absent"), std::nullopt);
            EXPECT_THROW(row.date("absent"), RowDecodingError);
            EXPECT_THROW(row.optionalDate("blob"), RowDecodingError);
            EXPECT_THROW(row.optionalDate("word"), RowDecodingError);
            EXPECT_THROW(row.date("missing"), RowDecodingError);
        });
}
