#include "RelativeTimeFormatter.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

struct RelativeTimeFormatter::Icu {
    std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;
};

namespace {

struct Amount {
    double value;
    URelativeDateTimeUnit unit;
};

// Whole calendar months from `from` to `to` (from <= to), counting a month only once its day and
// time of day have been reached.
qint64 wholeMonths(const QDateTime& from, const QDateTime& to) {
    qint64 months = qint64(to.date().year() - from.date().year()) * 12 + to.date().month() -
                    from.date().month();
    if (months > 0 && from.addMonths(int(months)) > to)
        --months;
    return months;
}

Amount largestUnit(const QDateTime& date, const QDateTime& now) {
    const bool past = date <= now;
    const QDateTime& from = past ? date : now;
    const QDateTime& to = past ? now : date;
    const qint64 seconds = from.secsTo(to);
    const qint64 months = wholeMonths(from, to);

    Amount amount{0, UDAT_REL_UNIT_SECOND};
    if (months >= 12)
        amount = {double(months / 12), UDAT_REL_UNIT_YEAR};
    else if (months >= 1)
        amount = {double(months), UDAT_REL_UNIT_MONTH};
    else if (seconds >= 7 * 86400)
        amount = {double(seconds / (7 * 86400)), UDAT_REL_UNIT_WEEK};
    else if (seconds >= 86400)
        amount = {double(seconds / 86400), UDAT_REL_UNIT_DAY};
    else if (seconds >= 3600)
        amount = {double(seconds / 3600), UDAT_REL_UNIT_HOUR};
    else if (seconds >= 60)
        amount = {double(seconds / 60), UDAT_REL_UNIT_MINUTE};
    else
        amount = {double(seconds), UDAT_REL_UNIT_SECOND};
    // ICU reads the direction from the sign, also of zero: negating 0 gives -0, which reads
    // "0 sec. ago" rather than "in 0 sec.".
    if (past)
        amount.value = -amount.value;
    return amount;
}

} // namespace

RelativeTimeFormatter::RelativeTimeFormatter(const QString& localeIdentifier)
    : m_localeIdentifier(localeIdentifier)
    , m_icu(std::make_unique<Icu>()) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(localeIdentifier.toStdString(), status);
    if (U_FAILURE(status))
        return;
    auto formatter = std::make_unique<icu::RelativeDateTimeFormatter>(
        locale, nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_SUCCESS(status))
        m_icu->formatter = std::move(formatter);
}

RelativeTimeFormatter::~RelativeTimeFormatter() = default;

QString RelativeTimeFormatter::format(const QDateTime& date, const QDateTime& now) const {
    if (!m_icu->formatter || !date.isValid() || !now.isValid())
        return QString();
    const Amount amount = largestUnit(date, now);
    icu::UnicodeString text;
    UErrorCode status = U_ZERO_ERROR;
    m_icu->formatter->formatNumeric(amount.value, amount.unit, text, status);
    if (U_FAILURE(status))
        return QString();
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
