#pragma once

#include "Localization/AppLanguage.h"

#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The interface language and the lookup of every text that depends on it. The texts live in the
// resource bundle "Quillbank_QuillbankCore.bundle": one folder per language, "<code>.lproj",
// each holding a string table "Localizable.json" (a JSON object of key to text).
//
// Until a language is set, and whenever the chosen language has no folder, the bundle itself
// answers: in the first of the desktop's languages that it has a folder for, else in English.
//
// Callers look a text up each time they show it, so the next showing after a language change is
// in the new language.
class LocalizationManager final : public QObject {
    Q_OBJECT

public:
    // The one instance, created on first use over the resource bundle found by
    // locateResourceBundle(); a missing bundle stops the program there.
    static LocalizationManager& shared();

    // An instance over the bundle folder at `resourceBundlePath`; `systemLanguages` are the
    // desktop's preferred languages as BCP 47 tags, most preferred first.
    explicit LocalizationManager(
        const QString& resourceBundlePath,
        const QStringList& systemLanguages = QLocale::system().uiLanguages(),
        QObject* parent = nullptr);

    AppLanguage language() const { return m_language; }
    // Switches the texts to `language`, also when it is the current one, then emits
    // languageChanged().
    void setLanguage(AppLanguage language);

    // The text of `key` in the current table, or the key itself when the table has none.
    QString string(const QString& key) const;
    // The text of a format key with its one argument filled in for "%1"; a text without "%1"
    // (such as the key itself) is returned as it stands. Where the argument is a count, a table
    // may give the text for one under "<key>.one"; every other count, and a table without that
    // form, takes the key's own text.
    QString string(const QString& key, qint64 argument) const;

    QString resourceBundlePath() const { return m_resourceBundlePath; }

    // The folder of the running executable plus the bundle's name.
    static QString applicationBundlePath();
    // The build tree's copy of the bundle, an absolute path compiled in.
    static QString buildTreeBundlePath();
    // The first of the two paths that is a folder. When neither is, prints
    // "could not load resource bundle: from <first> or <second>" and ends the program.
    static QString locateResourceBundle(const QString& first = applicationBundlePath(),
                                        const QString& second = buildTreeBundlePath());

signals:
    // Emitted by every setLanguage(), once the new texts are in place.
    void languageChanged(AppLanguage language);

private:
    using StringTable = QHash<QString, QString>;

    std::optional<QString> localizedBundle(const QString& languageCode) const;
    static StringTable loadTable(const QString& lprojPath);

    QString m_resourceBundlePath;
    AppLanguage m_language = AppLanguage::portuguese;
    // What the bundle itself answers.
    StringTable m_bundleTable;
    StringTable m_table;
};
