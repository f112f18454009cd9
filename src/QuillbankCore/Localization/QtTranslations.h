#pragma once

#include "Localization/AppLanguage.h"

#include <QObject>
#include <QString>
#include <QTranslator>

#include <memory>

class LocalizationManager;

// Qt's own texts (the context menus of text fields, the buttons of standard dialogs) in the
// interface language: Qt's translation catalogue for that language is installed, and replaced
// each time the language changes. English needs none: it is the language of Qt's source texts.
class QtTranslations final : public QObject {
    Q_OBJECT

public:
    // `folder` holds Qt's catalogues (qtbase_<language>.qm); by default the one Qt was built for.
    explicit QtTranslations(LocalizationManager& localization, const QString& folder = defaultFolder(),
                            QObject* parent = nullptr);
    // Follows the shared lookup's language.
    QtTranslations();
    ~QtTranslations() override;

    static QString defaultFolder();

    // Whether a catalogue of Qt's is installed now.
    bool isInstalled() const { return m_translator != nullptr; }

private:
    void apply(AppLanguage language);

    QString m_folder;
    // Only while a catalogue is installed.
    std::unique_ptr<QTranslator> m_translator;
};
