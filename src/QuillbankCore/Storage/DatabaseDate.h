#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

// The stored form of dates: the UTC text "yyyy-MM-dd HH:mm:ss.SSS", which sorts in time order.
// Reading is lenient so that dates written by other tools still read back.
class DatabaseDate final {
public:
    DatabaseDate() = delete;

    // Throws std::invalid_argument for an invalid date or one outside the years 1 to 9999: a stored
    // text that reads back as no date would make every later read of the history fail.
    static QString toText(const QDateTime& date);

    // "yyyy-MM-dd", optionally followed by a blank or "T", "HH:mm", optionally ":ss" and ".S" to
    // ".SSS" (further digits ignored), and optionally "Z" or "+HH:mm"/"-HH:mm". Without a zone the
    // time is UTC. Anything else gives none.
    static std::optional<QDateTime> fromText(QByteArrayView text);

    // Seconds since 1970-01-01 00:00:00 UTC, as SQLite stores numbers.
    static std::optional<QDateTime> fromSeconds(double seconds);
    static std::optional<QDateTime> fromSeconds(qint64 seconds);

    // The same readings as milliseconds since 1970-01-01 00:00:00 UTC, for callers that read
    // many dates and only compare them.
    static std::optional<qint64> millisecondsFromText(QByteArrayView text);
    static std::optional<qint64> millisecondsFromSeconds(double seconds);
    static std::optional<qint64> millisecondsFromSeconds(qint64 seconds);
};
