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

std::optional<QDateTime> fromMilliseconds(double milliseconds) {
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > maxSeconds * 1000)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(milliseconds)), Qt::UTC);
}

} // namespace

QString DatabaseDate::toText(const QDateTime& date) {
    if (!date.isValid())
        throw std::invalid_argument("an invalid date cannot be stored");
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", day.year(),
                  day.month(), day.day(), time.hour(), time.minute(), time.second(), time.msec());
    return QString::fromLatin1(buffer);
}

std::optional<QDateTime> DatabaseDate::fromText(QByteArrayView text) {
    Scanner scan(text);
    int year, month, day;
    if (!scan.digits(4, year) || !scan.accept('-') || !scan.digits(2, month) || !scan.accept('-') ||
        !scan.digits(2, day) || !QDate::isValid(year, month, day))
        return std::nullopt;
    const QDate date(year, month, day);
    if (scan.atEnd())
        return QDateTime(date, QTime(0, 0), Qt::UTC);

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
    return QDateTime(date, QTime(hour, minute, second, milliseconds), Qt::UTC)
        .addSecs(-offsetSeconds);
}

std::optional<QDateTime> DatabaseDate::fromSeconds(double seconds) {
    return fromMilliseconds(seconds * 1000);
}

std::optional<QDateTime> DatabaseDate::fromSeconds(qint64 seconds) {
    if (seconds > qint64(maxSeconds) || seconds < -qint64(maxSeconds))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::UTC);
}
