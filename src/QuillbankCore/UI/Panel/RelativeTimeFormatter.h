#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

// "5 min. ago" / "há 5 min.": the abbreviated, numeric phrase for the time between a date and now,
// in the largest unit that counts at least one (seconds up to years). Built on ICU.
class RelativeTimeFormatter final {
public:
    // `localeIdentifier` is a BCP 47 tag such as "pt-BR" or "en".
    explicit RelativeTimeFormatter(const QString& localeIdentifier);
    ~RelativeTimeFormatter();

    RelativeTimeFormatter(const RelativeTimeFormatter&) = delete;
    RelativeTimeFormatter& operator=(const RelativeTimeFormatter&) = delete;

    QString localeIdentifier() const { return m_localeIdentifier; }

    // Empty when ICU has no data for the locale.
    QString format(const QDateTime& date, const QDateTime& now) const;

private:
    struct Icu;
    QString m_localeIdentifier;
    std::unique_ptr<Icu> m_icu;
};
