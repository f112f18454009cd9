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
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

QString QtTranslations::defaultFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void QtTranslations::apply(AppLanguage language) {
    // The catalogue of the language left goes, not only out of Qt's lookup: an English session
    // keeps none of it in memory.
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    if (language == AppLanguage::english)
        return;
    const QLocale locale(AppLanguages::rawValue(language));
    auto translator = std::make_unique<QTranslator>();
    // Without the catalogue (Qt's translations not installed) Qt's texts stay in English.
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), m_folder) &&
        QCoreApplication::installTranslator(translator.get()))
        m_translator = std::move(translator);
}
