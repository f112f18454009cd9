#include "DatabaseDate.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

// Far beyond any date the program stores, and well inside what QDateTime and qint64 hold.
constexpr double maxSeconds = 1e14;

class Scanner {
public:
    explicit Scanner(QByteArrayView text)
        : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }
    bool peek(char c) const { return !atEnd() && m_text[m_pos] == c; }
    bool peekDigit() const { return !atEnd() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9'; }

    bool accept(char c) {
        if (!peek(c))
            return false;
        ++m_pos;
        return true;
    }

    // Exactly `count` digits.
    bool digits(int count, int& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (!peekDigit())
                return false;
            value = value * 10 + (m_text[m_pos++] - '0');
        }
        return true;
    }

    // One to three digits of fractional seconds as milliseconds; further digits are skipped.
    bool fraction(int& milliseconds) {
        if (!peekDigit())
            return false;
        milliseconds = 0;
        int scale = 100;
        while (peekDigit()) {
            const int digit = m_text[m_pos++] - '0';
            if (scale > 0) {
                milliseconds += digit * scale;
                scale /= 10;
            }
        }
        return true;
    }

private:
    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day) {
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + qint64(dayOfEra) - 719468;
}

qint64 utcMilliseconds(int year, int month, int day, qint64 secondsOfDay, int milliseconds) {
    const qint64 seconds =
        daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + secondsOfDay;
    return seconds * 1000 + milliseconds;
}

std::optional<QDateTime> toDate(std::optional<qint64> milliseconds) {
    if (!milliseconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC);
}

// `Count` decimal digits; clears `ok` when one of them is not a digit.
template <int Count> int decimal(const char* text, bool& ok) {
    int value = 0;
    for (int i = 0; i < Count; ++i) {
        const unsigned digit = unsigned(text[i] - '0');
        ok &= digit <= 9;
        value = value * 10 + int(digit);
    }
    return value;
}

// The form the program writes, "yyyy-MM-dd HH:mm:ss.SSS", read without the general scanner: the
// trim reads the dates of every row.
std::optional<qint64> storedForm(QByteArrayView text) {
    const char* c = text.data();
    if (text.size() != 23 || c[4] != '-' || c[7] != '-' || c[10] != ' ' || c[13] != ':' ||
        c[16] != ':' || c[19] != '.')
        return std::nullopt;
    bool ok = true;
    const int year = decimal<4>(c, ok), month = decimal<2>(c + 5, ok), day = decimal<2>(c + 8, ok);
    const int hour = decimal<2>(c + 11, ok), minute = decimal<2>(c + 14, ok);
    const int second = decimal<2>(c + 17, ok), milliseconds = decimal<3>(c + 20, ok);
    if (!ok || !QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return utcMilliseconds(year, month, day, hour * 3600 + minute * 60 + second, milliseconds);
}

} // namespace

QString DatabaseDate::toText(const QDateTime& date) {
    if (!date.isValid())
        throw std::invalid_argument("an invalid date cannot be stored");
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    // The text form has room for four digits of year.
    if (day.year() < 1 || day.year() > 9999)
        throw std::invalid_argument("a date outside the years 1 to 9999 cannot be stored");
    const QTime time = utc.time();
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", day.year(),
                  day.month(), day.day(), time.hour(), time.minute(), time.second(), time.msec());
    return QString::fromLatin1(buffer);
}

std::optional<qint64> DatabaseDate::millisecondsFromText(QByteArrayView text) {
    if (const std::optional<qint64> stored = storedForm(text))
        return stored;
    Scanner scan(text);
    int year, month, day;
    if (!scan.digits(4, year) || !scan.accept('-') || !scan.digits(2, month) || !scan.accept('-') ||
        !scan.digits(2, day) || !QDate::isValid(year, month, day))
        return std::nullopt;
    if (scan.atEnd())
        return utcMilliseconds(year, month, day, 0, 0);

    if (!scan.accept(' ') && !scan.accept('T'))
        return std::nullopt;
    int hour, minute, second = 0, milliseconds = 0;
    if (!scan.digits(2, hour) || !scan.accept(':') || !scan.digits(2, minute))
        return std::nullopt;
    if (scan.accept(':')) {
        if (!scan.digits(2, second))
            return std::nullopt;
        if (scan.accept('.') && !scan.fraction(milliseconds))
            return std::nullopt;
    }
    if (!QTime::isValid(hour, minute, second, milliseconds))
        return std::nullopt;

    int offsetSeconds = 0;
    if (!scan.accept('Z') && (scan.peek('+') || scan.peek('-'))) {
        const int sign = scan.accept('+') ? 1 : (scan.accept('-'), -1);
        int offsetHours, offsetMinutes;
        if (!scan.digits(2, offsetHours) || !scan.accept(':') || !scan.digits(2, offsetMinutes) ||
            offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
    }
    if (!scan.atEnd())
        return std::nullopt;
    // The text gives the local time at the offset; UTC lies the offset before it.
    return utcMilliseconds(year, month, day, hour * 3600 + minute * 60 + second - offsetSeconds,
                           milliseconds);
}

std::optional<qint64> DatabaseDate::millisecondsFromSeconds(double seconds) {
    const double milliseconds = seconds * 1000;
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > maxSeconds * 1000)
        return std::nullopt;
    return qint64(std::llround(milliseconds));
}

std::optional<qint64> DatabaseDate::millisecondsFromSeconds(qint64 seconds) {
    if (seconds > qint64(maxSeconds) || seconds < -qint64(maxSeconds))
        return std::nullopt;
    return seconds * 1000;
}

std::optional<QDateTime> DatabaseDate::fromText(QByteArrayView text) {
    return toDate(millisecondsFromText(text));
}

std::optional<QDateTime> DatabaseDate::fromSeconds(double seconds) {
    return toDate(millisecondsFromSeconds(seconds));
}

std::optional<QDateTime> DatabaseDate::fromSeconds(qint64 seconds) {
    return toDate(millisecondsFromSeconds(seconds));
}
