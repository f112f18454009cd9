#include "Localization/LocalizationManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString bundleName = QStringLiteral("Quillbank_QuillbankCore.bundle");
const QString shippedBundle =
    QStringLiteral(QUILLBANK_SOURCE_DIR "/resources/Quillbank_QuillbankCore.bundle");
const QString ptOnlyBundle =
    QStringLiteral(QUILLBANK_TEST_DATA_DIR "/localization/pt-only/Quillbank_QuillbankCore.bundle");

const QStringList allKeys = {
    "onboarding.title",
    "onboarding.message",
    "onboarding.openSettings",
    "onboarding.later",
    "menu.openPanel",
    "menu.settings",
    "menu.buyMeACoffee",
    "menu.quit",
    "menu.clearHistory",
    "clear.confirm.message",
    "clear.confirm.message.one",
    "clear.confirm.remove",
    "clear.confirm.cancel",
    "panel.list.name",
    "panel.search.placeholder",
    "panel.empty",
    "type.text",
    "type.rtf",
    "item.lines",
    "item.files",
    "time.now",
    "type.image",
    "type.file",
    "type.pdf",
    "item.empty",
    "recorder.recording",
    "recorder.set",
    "settings.section.hotkey",
    "settings.section.history",
    "settings.section.general",
    "settings.hotkey.label",
    "settings.history.limit",
    "settings.history.note",
    "settings.launchAtLogin",
    "settings.language",
    "settings.window.title",
    "firstStart.title",
    "firstStart.message",
    "firstStart.messageWithoutHotkey",
    "hotkey.renamed.title",
    "hotkey.renamed.message",
    "paste.damaged",
};

QJsonObject shippedTable(const QString& folder) {
    QFile file(shippedBundle + "/" + folder + "/Localizable.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A bundle whose language folders each answer the key "which" with their own name.
QString makeBundle(const QTemporaryDir& dir, const QStringList& folders) {
    const QString bundle = dir.filePath(bundleName);
    QDir().mkpath(bundle);
    for (const QString& folder : folders) {
        QDir().mkpath(bundle + "/" + folder + ".lproj");
        QFile file(bundle + "/" + folder + ".lproj/Localizable.json");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"which", folder}}).toJson());
    }
    return bundle;
}

} // namespace

TEST(LocalizationManager, ShippedTablesHaveEveryKeyInBothLanguages) {
    const QJsonObject portuguese = shippedTable("pt-BR.lproj");
    const QJsonObject english = shippedTable("en.lproj");
    EXPECT_EQ(QStringList(portuguese.keys()), QStringList(english.keys()));
    EXPECT_EQ(portuguese.size(), allKeys.size());

    LocalizationManager manager(shippedBundle, {});
    for (AppLanguage language : AppLanguages::allCases) {
        SCOPED_TRACE(qPrintable(AppLanguages::rawValue(language)));
        manager.setLanguage(language);
        for (const QString& key : allKeys) {
            EXPECT_NE(manager.string(key), key) << qPrintable(key);
            EXPECT_FALSE(manager.string(key).trimmed().isEmpty()) << qPrintable(key);
        }
        const QString limit = manager.string("settings.history.limit");
        EXPECT_EQ(limit.count("%1"), 1);
        const QString filled = manager.string("settings.history.limit", 2500);
        EXPECT_TRUE(filled.contains("2500")) << qPrintable(filled);
        EXPECT_FALSE(filled.contains("%1"));
    }
    manager.setLanguage(AppLanguage::portuguese);
    const QString portugueseQuit = manager.string("menu.quit");
    manager.setLanguage(AppLanguage::english);
    EXPECT_NE(manager.string("menu.quit"), portugueseQuit);
}

TEST(LocalizationManager, MissingTextShowsTheKeyWithNothingFilledIn) {
    LocalizationManager manager(ptOnlyBundle, {});
    manager.setLanguage(AppLanguage::portuguese);
    EXPECT_EQ(manager.string("menu.quit"), "Sair (pasta pt)");
    EXPECT_EQ(manager.string("panel.empty"), "panel.empty");
    EXPECT_EQ(manager.string("settings.history.limit", 30), "Guardar até 30 itens (pasta pt)");

    LocalizationManager none(ptOnlyBundle, {"de-DE"});
    none.setLanguage(AppLanguage::english);
    EXPECT_EQ(none.string("menu.quit"), "menu.quit");
    EXPECT_EQ(none.string("settings.history.limit", 30), "settings.history.limit");
}

TEST(LocalizationManager, ACountOfOneTakesTheSingularFormInBothLanguages) {
    struct Case {
        AppLanguage language;
        qint64 count;
        QString expected;
    };
    const Case cases[] = {
        {AppLanguage::english, 1, "Remove 1 entry?"},
        {AppLanguage::english, 2, "Remove all 2 entries?"},
        {AppLanguage::english, 0, "Remove all 0 entries?"},
        {AppLanguage::english, 11, "Remove all 11 entries?"},
        {AppLanguage::portuguese, 1, QString::fromUtf8("Remover 1 entrada?")},
        {AppLanguage::portuguese, 2, "Remover todas as 2 entradas?"},
        {AppLanguage::portuguese, 500, "Remover todas as 500 entradas?"},
    };
    LocalizationManager manager(shippedBundle, {});
    for (const Case& c : cases) {
        manager.setLanguage(c.language);
        EXPECT_EQ(manager.string("clear.confirm.message", c.count), c.expected)
            << qPrintable(AppLanguages::rawValue(c.language)) << " " << c.count;
    }

    // A table without the singular form keeps answering with the key's own text.
    LocalizationManager older(ptOnlyBundle, {});
    older.setLanguage(AppLanguage::portuguese);
    EXPECT_EQ(older.string("settings.history.limit", 1), QString::fromUtf8("Guardar até 1 itens (pasta pt)"));
    EXPECT_EQ(older.string("clear.confirm.message", 1), "clear.confirm.message");
}

TEST(LocalizationManager, LanguageFolderIsChosenByCodeThenLowerCaseThenTwoLetters) {
    struct Case {
        QStringList folders;
        AppLanguage language;
        const char* answers; // the folder whose table answers, or the key itself
    };
    const Case cases[] = {
        {{"pt-BR", "pt-br", "pt", "en"}, AppLanguage::portuguese, "pt-BR"},
        {{"pt-br", "pt", "en"}, AppLanguage::portuguese, "pt-br"},
        {{"pt", "en"}, AppLanguage::portuguese, "pt"},
        {{"pt-BR", "en"}, AppLanguage::english, "en"},
        // No folder for the language: the bundle itself answers, in its development language,
        // or with the keys when it has no folder for that either.
        {{"en"}, AppLanguage::portuguese, "en"},
        {{"PT", "pt_BR", "EN"}, AppLanguage::portuguese, "which"},
        {{}, AppLanguage::english, "which"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.folders.join(',') + " " + AppLanguages::rawValue(c.language)));
        QTemporaryDir dir;
        LocalizationManager manager(makeBundle(dir, c.folders), {"fr-FR"});
        manager.setLanguage(c.language);
        EXPECT_EQ(manager.language(), c.language);
        EXPECT_EQ(manager.string("which"), c.answers);
    }
}

TEST(LocalizationManager, MissingFolderFallsBackToTheBundleNotThePreviousLanguage) {
    QTemporaryDir dir;
    LocalizationManager manager(makeBundle(dir, {"en", "fr"}), {"fr-CA", "fr"});
    manager.setLanguage(AppLanguage::english);
    EXPECT_EQ(manager.string("which"), "en");
    manager.setLanguage(AppLanguage::portuguese);
    EXPECT_EQ(manager.string("which"), "fr");
}

TEST(LocalizationManager, BeforeAnyLanguageIsSetTheBundleFollowsTheDesktopLanguage) {
    struct Case {
        QStringList systemLanguages;
        const char* folder;
    };
    for (const Case& c : {Case{{"pt-BR", "pt"}, "pt-BR.lproj"}, Case{{"en-US", "en"}, "en.lproj"},
                          Case{{"de-DE", "pt-BR"}, "pt-BR.lproj"}, Case{{"de-DE"}, "en.lproj"},
                          Case{{"C"}, "en.lproj"}, Case{{}, "en.lproj"}}) {
        SCOPED_TRACE(qPrintable(c.systemLanguages.join(',')));
        LocalizationManager manager(shippedBundle, c.systemLanguages);
        EXPECT_EQ(manager.language(), AppLanguage::portuguese);
        EXPECT_EQ(manager.string("menu.quit"),
                  shippedTable(c.folder).value("menu.quit").toString());
    }
}

TEST(LocalizationManager, EverySetLanguageAnnouncesWithTheNewTextsInPlace) {
    LocalizationManager manager(shippedBundle, {"pt-BR"});
    QStringList seen;
    QObject::connect(&manager, &LocalizationManager::languageChanged, [&](AppLanguage language) {
        EXPECT_EQ(manager.language(), language);
        seen.append(manager.string("menu.quit"));
    });
    manager.setLanguage(AppLanguage::english);
    manager.setLanguage(AppLanguage::english);
    const QString englishQuit = shippedTable("en.lproj").value("menu.quit").toString();
    EXPECT_EQ(seen, QStringList({englishQuit, englishQuit}));
}

TEST(LocalizationManager, SharedInstanceFallsBackToTheBuildTreeBundle) {
    // The test program's folder has no bundle, so the build tree's copy is taken.
    EXPECT_EQ(LocalizationManager::applicationBundlePath(),
              QCoreApplication::applicationDirPath() + "/" + bundleName);
    EXPECT_TRUE(LocalizationManager::buildTreeBundlePath().endsWith("/" + bundleName));
    EXPECT_EQ(LocalizationManager::shared().resourceBundlePath(),
              LocalizationManager::buildTreeBundlePath());
    EXPECT_EQ(&LocalizationManager::shared(), &LocalizationManager::shared());
}

namespace {

struct ProbeResult {
    int exitCode;
    QString out;
    QString err;
};

ProbeResult runProbe(const QString& program, const QStringList& arguments = {}) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

TEST(LocalizationManager, BundleBesideTheExecutableComesFirst) {
    QTemporaryDir dir;
    const QString probe = dir.filePath("probe");
    ASSERT_TRUE(QFile::copy(RESOURCE_BUNDLE_PROBE, probe));

    ProbeResult alone = runProbe(probe);
    EXPECT_EQ(alone.exitCode, 0) << qPrintable(alone.err);
    EXPECT_TRUE(alone.out.startsWith(LocalizationManager::buildTreeBundlePath() + "\n"))
        << qPrintable(alone.out);

    const QString beside = makeBundle(dir, {"en"});
    QFile::remove(beside + "/en.lproj/Localizable.json");
    QFile::copy(ptOnlyBundle + "/pt.lproj/Localizable.json", beside + "/en.lproj/Localizable.json");
    ProbeResult withBundle = runProbe(probe);
    EXPECT_EQ(withBundle.exitCode, 0) << qPrintable(withBundle.err);
    EXPECT_EQ(withBundle.out, beside + "\nSair (pasta pt)\n");
}

TEST(LocalizationManager, MissingBundleStopsTheProgramNamingBothPaths) {
    QTemporaryDir dir;
    const QString first = dir.filePath("app/" + bundleName);
    const QString second = dir.filePath("build/" + bundleName);
    ProbeResult missing = runProbe(RESOURCE_BUNDLE_PROBE, {"locate", first, second});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_EQ(missing.err,
              "could not load resource bundle: from " + first + " or " + second + "\n");
    EXPECT_EQ(missing.out, "");

    QDir().mkpath(second);
    ProbeResult found = runProbe(RESOURCE_BUNDLE_PROBE, {"locate", first, second});
    EXPECT_EQ(found.exitCode, 0);
    EXPECT_EQ(found.out, second + "\n");
}
