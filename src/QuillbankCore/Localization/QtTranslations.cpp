#include "QtTranslations.h"

#include "Localization/LocalizationManager.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

QtTranslations::QtTranslations(LocalizationManager& localization, const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder) {
    connect(&localization, &LocalizationManager::languageChanged, this, &QtTranslations::apply);
    apply(localization.language());
}

QtTranslations::QtTranslations()
    : QtTranslations(LocalizationManager::shared()) {}

QtTranslations::~QtTranslations() {
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}

QString QtTranslations::defaultFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void QtTranslations::apply(AppLanguage language) {
    if (m_installed) {
        QCoreApplication::removeTranslator(&m_translator);
        m_installed = false;
    }
    if (language == AppLanguage::english)
        return;
    const QLocale locale(AppLanguages::rawValue(language));
    // Without the catalogue (Qt's translations not installed) Qt's texts stay in English.
    if (m_translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), m_folder))
        m_installed = QCoreApplication::installTranslator(&m_translator);
}
