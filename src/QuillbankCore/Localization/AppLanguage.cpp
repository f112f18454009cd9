#include "AppLanguage.h"

namespace AppLanguages {

QString rawValue(AppLanguage language) {
    switch (language) {
    case AppLanguage::portuguese:
        return QStringLiteral("pt-BR");
    case AppLanguage::english:
        return QStringLiteral("en");
    }
    return QString();
}

std::optional<AppLanguage> fromRawValue(const QString& raw) {
    for (AppLanguage language : allCases) {
        if (rawValue(language) == raw)
            return language;
    }
    return std::nullopt;
}

QString displayName(AppLanguage language) {
    switch (language) {
    case AppLanguage::portuguese:
        return QStringLiteral("Português");
    case AppLanguage::english:
        return QStringLiteral("English");
    }
    return QString();
}

} // namespace AppLanguages
