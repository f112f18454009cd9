#include "RecordingUserDefaults.h"

#include "Preferences/JsonFileUserDefaults.h"
#include "Preferences/SettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString commandShiftV = QStringLiteral("\u2318\u21E7V"); // the default, command first
const QString shiftCommandV = QStringLiteral("\u21E7\u2318V"); // as the recorder writes it

// A store over recording defaults that counts announcements and logs every callback.
struct Harness {
    explicit Harness(QVariantMap stored = {})
        : defaults(std::make_shared<RecordingUserDefaults>(std::move(stored)))
        , store(defaults) {
        QObject::connect(&store, &SettingsStore::objectWillChange, [this] { ++announcements; });
        store.onHistoryLimitChange = [this](qint64 limit) {
            // The callback finds the new value already written.
            EXPECT_EQ(defaults->object("historyLimit").toLongLong(), limit);
            limits.append(limit);
        };
        store.onLaunchAtLoginChange = [this](bool enabled) {
            EXPECT_EQ(defaults->object("launchAtLogin").toBool(), enabled);
            logins.append(enabled);
        };
        store.onLanguageChange = [this](AppLanguage language) {
            EXPECT_EQ(defaults->string("language"), AppLanguages::rawValue(language));
            languages.append(language);
        };
        store.onHotkeyChange = [this](HotkeyCombo combo) {
            EXPECT_EQ(defaults->string("hotkeyDisplay"), store.hotkeyDisplay());
            combos.append(combo);
        };
    }

    std::shared_ptr<RecordingUserDefaults> defaults;
    SettingsStore store;
    int announcements = 0;
    QList<qint64> limits;
    QList<bool> logins;
    QList<AppLanguage> languages;
    QList<HotkeyCombo> combos;
};

using Write = QPair<QString, QVariant>;

} // namespace

TEST(SettingsStore, ReadsStoredValuesWithDefaultsAndLimits) {
    struct Case {
        const char* name;
        QVariantMap stored;
        qint64 limit = 500;
        bool launch = false;
        AppLanguage language = AppLanguage::portuguese;
        quint32 keyCode = 9;
        quint32 modifiers = 768;
        QString display = commandShiftV;
    };
    const Case cases[] = {
        {"nothing stored", {}},
        {"everything stored",
         {{"historyLimit", qint64(1200)},
          {"launchAtLogin", true},
          {"language", "en"},
          {"hotkeyKeyCode", qint64(40)},
          {"hotkeyModifiers", qint64(0x1800)},
          {"hotkeyDisplay", "x"}},
         1200,
         true,
         AppLanguage::english,
         40,
         0x1800,
         "x"},
        {"limit below range", {{"historyLimit", qint64(5)}}, 10},
        {"limit above range", {{"historyLimit", qint64(20000)}}, 10000},
        {"limit as text", {{"historyLimit", "700"}}, 500},
        {"limit as whole double", {{"historyLimit", 700.0}}, 700},
        {"limit as fraction", {{"historyLimit", 700.5}}, 500},
        {"limit as boolean", {{"historyLimit", true}}, 500},
        {"language upper case", {{"language", "EN"}}},
        {"language pt", {{"language", "pt"}}},
        {"language fr", {{"language", "fr"}}},
        {"language pt-BR", {{"language", "pt-BR"}}},
        {"language as number", {{"language", qint64(1)}}},
        {"key code negative", {{"hotkeyKeyCode", qint64(-1)}}},
        {"key code wider than 32 bits", {{"hotkeyKeyCode", qint64(4294967296)}}},
        {"key code as text", {{"hotkeyKeyCode", "40"}}},
        {"control-option-K",
         {{"hotkeyKeyCode", qint64(40)}, {"hotkeyModifiers", qint64(0x1800)}},
         500,
         false,
         AppLanguage::portuguese,
         40,
         0x1800},
        // What could never be the hot key shown is read as missing.
        {"widest key code and no modifier",
         {{"hotkeyKeyCode", qint64(4294967295)}, {"hotkeyModifiers", qint64(0)}}},
        {"key code the table lacks", {{"hotkeyKeyCode", qint64(9999)}}},
        {"the ISO key, which the table lacks", {{"hotkeyKeyCode", qint64(10)}}},
        {"mask with an unknown bit",
         {{"hotkeyKeyCode", qint64(40)}, {"hotkeyModifiers", qint64(0x10300)}},
         500,
         false,
         AppLanguage::portuguese,
         40},
        {"mask with Caps Lock's bit", {{"hotkeyModifiers", qint64(0x1400)}}},
        {"mask as text", {{"hotkeyModifiers", "768"}}},
        {"display not a text", {{"hotkeyDisplay", qint64(3)}}},
        {"display empty text",
         {{"hotkeyDisplay", QString("")}},
         500,
         false,
         AppLanguage::portuguese,
         9,
         768,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.stored);
        EXPECT_EQ(h.store.historyLimit(), c.limit);
        EXPECT_EQ(h.store.launchAtLogin(), c.launch);
        EXPECT_EQ(h.store.language(), c.language);
        EXPECT_EQ(h.store.hotkeyKeyCode(), c.keyCode);
        EXPECT_EQ(h.store.hotkeyModifiers(), c.modifiers);
        EXPECT_EQ(h.store.hotkeyDisplay(), c.display);
        // Reading writes nothing back, not even a clamped or defaulted value.
        EXPECT_TRUE(h.defaults->writes.isEmpty());
        EXPECT_EQ(h.defaults->values(), c.stored);
        EXPECT_EQ(h.announcements, 0);
    }
}

TEST(SettingsStore, ARefusedHotKeyIsReportedWithItsRealCause) {
    struct Case {
        const char* name;
        QVariantMap stored;
        QString problem;
    };
    const Case cases[] = {
        {"nothing stored", {}, ""},
        {"a good combination", {{"hotkeyKeyCode", qint64(96)}, {"hotkeyModifiers", qint64(0x1000)}},
         ""},
        {"a key code as text is merely unreadable", {{"hotkeyKeyCode", "40"}}, ""},
        {"key code 9999", {{"hotkeyKeyCode", qint64(9999)}}, "the key code 9999 names no key"},
        {"unknown bits",
         {{"hotkeyModifiers", qint64(0x10300)}},
         "the modifier mask 0x10300 holds bits that are none of Ctrl, Alt, Shift and Super"},
        {"no modifier",
         {{"hotkeyModifiers", qint64(0)}},
         "the modifier mask holds none of Ctrl, Alt, Shift and Super"},
        {"both",
         {{"hotkeyKeyCode", qint64(9999)}, {"hotkeyModifiers", qint64(0x400)}},
         "the key code 9999 names no key; the modifier mask 0x400 holds bits that are none of "
         "Ctrl, Alt, Shift and Super"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.stored);
        EXPECT_EQ(h.store.hotkeyProblem(), c.problem);
    }

    // Recording a hot key answers the problem.
    Harness h({{"hotkeyKeyCode", qint64(9999)}});
    h.store.updateHotkey(40, 0x1800, QStringLiteral("\u2303\u2325K"));
    EXPECT_TRUE(h.store.hotkeyProblem().isEmpty());
}

TEST(SettingsStore, ALongDisplayTextIsReadCutAndTheFileKeepsIt) {
    const QString huge = QString(50000, QChar(0x2318)) + QString::fromUtf8("😀").repeated(25000);
    Harness h({{"hotkeyDisplay", huge}});
    EXPECT_EQ(h.store.hotkeyDisplay(), huge.left(SettingsStore::maxHotkeyDisplayLength));
    EXPECT_EQ(h.defaults->string("hotkeyDisplay"), huge);
    EXPECT_TRUE(h.defaults->writes.isEmpty());

    // A cut never leaves half of a character made of two UTF-16 units.
    const QString emoji = QStringLiteral("V") + QString::fromUtf8("😀").repeated(100);
    Harness e({{"hotkeyDisplay", emoji}});
    EXPECT_EQ(e.store.hotkeyDisplay(), emoji.left(SettingsStore::maxHotkeyDisplayLength - 1));
}

TEST(SettingsStore, HistoryLimitIsClampedThenWrittenAndReportedOnce) {
    struct Case {
        qint64 assigned;
        qint64 stored;
        int announcements;
    };
    for (const Case& c : {Case{3, 10, 2}, Case{20000, 10000, 2}, Case{-5, 10, 2}, Case{10, 10, 1},
                          Case{10000, 10000, 1}, Case{750, 750, 1}}) {
        SCOPED_TRACE(c.assigned);
        Harness h;
        h.store.setHistoryLimit(c.assigned);
        EXPECT_EQ(h.store.historyLimit(), c.stored);
        EXPECT_EQ(h.defaults->writes, QList<Write>({{"historyLimit", QVariant(c.stored)}}));
        EXPECT_EQ(h.defaults->writes[0].second.typeId(), QMetaType::LongLong);
        EXPECT_EQ(h.limits, QList<qint64>{c.stored});
        EXPECT_EQ(h.announcements, c.announcements);
    }
}

TEST(SettingsStore, AssigningTheValueHeldWritesAndReportsAgain) {
    Harness h;
    h.store.setHistoryLimit(500);
    h.store.setHistoryLimit(500);
    h.store.setLanguage(AppLanguage::portuguese);
    h.store.setLanguage(AppLanguage::portuguese);
    EXPECT_EQ(h.defaults->writes.size(), 4);
    EXPECT_EQ(h.limits, QList<qint64>({500, 500}));
    EXPECT_EQ(h.languages, QList<AppLanguage>({AppLanguage::portuguese, AppLanguage::portuguese}));
    EXPECT_EQ(h.announcements, 4);
}

TEST(SettingsStore, LaunchAtLoginAndLanguageAreWrittenWithTheirTypes) {
    Harness h;
    h.store.setLaunchAtLogin(true);
    h.store.setLanguage(AppLanguage::english);
    EXPECT_TRUE(h.store.launchAtLogin());
    EXPECT_EQ(h.store.language(), AppLanguage::english);
    EXPECT_EQ(h.defaults->writes, QList<Write>({{"launchAtLogin", true}, {"language", "en"}}));
    EXPECT_EQ(h.defaults->writes[0].second.typeId(), QMetaType::Bool);
    EXPECT_EQ(h.defaults->writes[1].second.typeId(), QMetaType::QString);
    EXPECT_EQ(h.logins, QList<bool>{true});
    EXPECT_EQ(h.languages, QList<AppLanguage>{AppLanguage::english});
    EXPECT_EQ(h.announcements, 2);

    // Without callbacks the values are still written.
    auto defaults = std::make_shared<RecordingUserDefaults>();
    SettingsStore bare(defaults);
    bare.setLaunchAtLogin(false);
    bare.setLanguage(AppLanguage::portuguese);
    bare.setHistoryLimit(1);
    EXPECT_EQ(defaults->writes, QList<Write>({{"launchAtLogin", false},
                                              {"language", "pt-BR"},
                                              {"historyLimit", QVariant(qint64(10))}}));
}

TEST(SettingsStore, UpdateHotkeyWritesAllThreeAndReportsEveryTime) {
    Harness h;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        h.store.updateHotkey(9, 0x300, shiftCommandV);
        EXPECT_EQ(h.store.hotkeyKeyCode(), 9u);
        EXPECT_EQ(h.store.hotkeyModifiers(), 0x300u);
        EXPECT_EQ(h.store.hotkeyDisplay(), shiftCommandV);
        EXPECT_EQ(h.defaults->writes.mid((round - 1) * 3),
                  QList<Write>({{"hotkeyKeyCode", QVariant(qint64(9))},
                                {"hotkeyModifiers", QVariant(qint64(768))},
                                {"hotkeyDisplay", shiftCommandV}}));
        EXPECT_EQ(h.combos.size(), round);
        EXPECT_EQ(h.combos.last(), (HotkeyCombo{9, 0x300}));
        EXPECT_EQ(h.announcements, round);
    }

    // Nothing is validated: no modifiers and an empty text are taken as given.
    h.store.updateHotkey(4294967295u, 0, QString(""));
    EXPECT_EQ(h.combos.last(), (HotkeyCombo{4294967295u, 0}));
    EXPECT_EQ(h.defaults->object("hotkeyKeyCode").toLongLong(), 4294967295);
    EXPECT_EQ(h.defaults->string("hotkeyDisplay"), "");
}

TEST(SettingsStore, ObserversHearOnceTheNewValueIsStoredWrittenAndReported) {
    struct Seen {
        qint64 limit;
        bool launch;
        AppLanguage language;
        QString display;
        qsizetype writes;
        qsizetype callbacks;
    };
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> assign;
        qint64 limit = 500;
        bool launch = false;
        AppLanguage language = AppLanguage::portuguese;
        QString display = commandShiftV;
        qsizetype writes = 1;
    };
    const Case cases[] = {
        {"history limit", [](SettingsStore& s) { s.setHistoryLimit(750); }, 750},
        {"history limit clamped", [](SettingsStore& s) { s.setHistoryLimit(3); }, 10},
        {"launch at login", [](SettingsStore& s) { s.setLaunchAtLogin(true); }, 500, true},
        {"language", [](SettingsStore& s) { s.setLanguage(AppLanguage::english); }, 500, false,
         AppLanguage::english},
        {"hot key", [](SettingsStore& s) { s.updateHotkey(40, 0x1800, shiftCommandV); }, 500, false,
         AppLanguage::portuguese, shiftCommandV, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        QList<Seen> seen;
        QObject::connect(&h.store, &SettingsStore::objectDidChange, [&] {
            seen.append({h.store.historyLimit(), h.store.launchAtLogin(), h.store.language(),
                         h.store.hotkeyDisplay(), h.defaults->writes.size(),
                         h.limits.size() + h.logins.size() + h.languages.size() + h.combos.size()});
        });
        c.assign(h.store);
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].limit, c.limit);
        EXPECT_EQ(seen[0].launch, c.launch);
        EXPECT_EQ(seen[0].language, c.language);
        EXPECT_EQ(seen[0].display, c.display);
        EXPECT_EQ(seen[0].writes, c.writes);
        EXPECT_EQ(seen[0].callbacks, 1);
    }
}

TEST(SettingsStore, ChangesSurviveARestartThroughThePreferencesFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    {
        SettingsStore store(std::make_shared<JsonFileUserDefaults>(path));
        store.setHistoryLimit(20000);
        store.setLaunchAtLogin(true);
        store.setLanguage(AppLanguage::english);
        store.updateHotkey(40, 0x1800, QStringLiteral("\u2303\u2325K"));
    }
    SettingsStore reread(std::make_shared<JsonFileUserDefaults>(path));
    EXPECT_EQ(reread.historyLimit(), 10000);
    EXPECT_TRUE(reread.launchAtLogin());
    EXPECT_EQ(reread.language(), AppLanguage::english);
    EXPECT_EQ(reread.hotkeyKeyCode(), 40u);
    EXPECT_EQ(reread.hotkeyModifiers(), 0x1800u);
    EXPECT_EQ(reread.hotkeyDisplay(), QStringLiteral("\u2303\u2325K"));
}

TEST(SettingsStore, BrokenPreferencesFileReadsAsDefaultsAndIsKeptAtTheFirstChange) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    ASSERT_TRUE(QFile::copy(QUILLBANK_TEST_DATA_DIR "/preferences/truncated.json", path));
    {
        SettingsStore store(std::make_shared<JsonFileUserDefaults>(path));
        EXPECT_EQ(store.historyLimit(), 500);
        EXPECT_EQ(store.language(), AppLanguage::portuguese);
        EXPECT_FALSE(QFile::exists(path + ".broken"));
        store.setLaunchAtLogin(true);
    }
    EXPECT_TRUE(QFile::exists(path + ".broken"));
    SettingsStore reread(std::make_shared<JsonFileUserDefaults>(path));
    EXPECT_TRUE(reread.launchAtLogin());
    EXPECT_EQ(reread.historyLimit(), 500);
}

TEST(AppLanguage, RawValuesNamesAndOrder) {
    ASSERT_EQ(AppLanguages::allCases.size(), 2u);
    EXPECT_EQ(AppLanguages::allCases[0], AppLanguage::portuguese);
    EXPECT_EQ(AppLanguages::rawValue(AppLanguage::portuguese), "pt-BR");
    EXPECT_EQ(AppLanguages::rawValue(AppLanguage::english), "en");
    EXPECT_EQ(AppLanguages::displayName(AppLanguage::portuguese), QStringLiteral("Português"));
    EXPECT_EQ(AppLanguages::displayName(AppLanguage::english), "English");
    EXPECT_EQ(AppLanguages::fromRawValue("pt-BR"), AppLanguage::portuguese);
    EXPECT_EQ(AppLanguages::fromRawValue("en"), AppLanguage::english);
    for (const char* other : {"EN", "pt-br", "pt", " en", ""})
        EXPECT_FALSE(AppLanguages::fromRawValue(other)) << other;
}
