#include "Localization/LocalizationManager.h"
#include "Localization/QtTranslations.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString shippedBundle =
    QStringLiteral(QUILLBANK_SOURCE_DIR "/resources/Quillbank_QuillbankCore.bundle");

// The entries of the context menu Qt builds for a text field, without their shortcuts.
QStringList contextMenuOf(QLineEdit& field) {
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList titles;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            titles.append(action->text().section(QLatin1Char('\t'), 0, 0));
    }
    return titles;
}

// Whether a catalogue of Qt's is mapped into this process (QTranslator maps the file it loads).
bool catalogueInMemory() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/qtbase_");
}

} // namespace

// Qt's own entries (Undo ... Select All) in the search field's and the stepper's menus follow
// every change of the interface language, both ways; English keeps no catalogue in memory.
TEST(QtTranslations, TextFieldMenusFollowTheInterfaceLanguage) {
    LocalizationManager localization(shippedBundle, {});
    QtTranslations translations(localization);
    QLineEdit searchField;
    QSpinBox stepper;
    QLineEdit& stepperField = *stepper.findChild<QLineEdit*>();

    struct Step {
        AppLanguage language;
        QString undo;
        QString selectAll;
    };
    const Step steps[] = {
        {AppLanguage::portuguese, "&Desfazer", "Selecionar tudo"},
        {AppLanguage::english, "&Undo", "Select All"},
        {AppLanguage::portuguese, "&Desfazer", "Selecionar tudo"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(qPrintable(AppLanguages::rawValue(step.language)));
        localization.setLanguage(step.language);
        EXPECT_EQ(translations.isInstalled(), step.language != AppLanguage::english);
        EXPECT_EQ(catalogueInMemory(), step.language != AppLanguage::english);
        for (QLineEdit* field : {&searchField, &stepperField}) {
            const QStringList titles = contextMenuOf(*field);
            EXPECT_TRUE(titles.contains(step.undo)) << qPrintable(titles.join(" | "));
            EXPECT_TRUE(titles.contains(step.selectAll)) << qPrintable(titles.join(" | "));
        }
    }
}

// Without Qt's catalogues the menus stay in English instead of failing.
TEST(QtTranslations, MissingCataloguesLeaveQtsEnglish) {
    LocalizationManager localization(shippedBundle, {});
    localization.setLanguage(AppLanguage::portuguese);
    const QTemporaryDir empty;
    QtTranslations translations(localization, empty.path());
    EXPECT_FALSE(translations.isInstalled());
    QLineEdit field;
    EXPECT_TRUE(contextMenuOf(field).contains("&Undo"));
}
