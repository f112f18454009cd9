#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

// The interface language. Its raw value is also its stored form and its identifier in lists.
enum class AppLanguage { portuguese, english };

namespace AppLanguages {

// Every language, in the order the language picker lists them.
inline constexpr std::array<AppLanguage, 2> allCases = {AppLanguage::portuguese,
                                                        AppLanguage::english};

// "pt-BR" or "en".
QString rawValue(AppLanguage language);

// The language whose raw value is exactly `raw` (case-sensitive, no trimming), or none.
std::optional<AppLanguage> fromRawValue(const QString& raw);

// The language's own name for the picker; the same whatever the interface language.
QString displayName(AppLanguage language);

} // namespace AppLanguages

inline size_t qHash(AppLanguage language, size_t seed = 0) noexcept {
    return qHash(AppLanguages::rawValue(language), seed);
}
