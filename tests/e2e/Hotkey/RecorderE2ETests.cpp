// The hot-key recorder on a real X server: real keys synthesized through XTest are recorded,
// stored in the preferences, registered as the global hot key and pressed again.
#include "Hotkey/HotkeyManager.h"
#include "Platform/KeyCodeTable.h"
#include "Platform/X11/X11GlobalHotkeyService.h"
#include "SyntheticKeyboard.h"
#include "UI/Settings/HotkeyRecorderView.h"
#include "Preferences/InMemoryUserDefaults.h"
#include "Preferences/SettingsStore.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace {

bool waitUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 10000);
}

class RecorderE2E : public testing::Test {
protected:
    void SetUp() override {
        store.onHotkeyChange = [this](HotkeyCombo combo) { manager.registerHotkey(combo); };
        manager.onTrigger = [this] { ++triggers; };

        auto* layout = new QVBoxLayout(&window);
        recorder = new HotkeyRecorderView;
        layout->addWidget(recorder);
        recorder->setDisplay(store.hotkeyDisplay());
        // The settings form's wiring: the hot key is let go while the recorder records, and a
        // recording is stored, which registers it.
        recorder->onRecordingChanged = [this](bool recording) { manager.setSuspended(recording); };
        recorder->onRecord = [this](quint32 keyCode, quint32 modifiers, const QString& display) {
            reports.append({keyCode, modifiers});
            store.updateHotkey(keyCode, modifiers, display);
            recorder->setDisplay(store.hotkeyDisplay());
        };
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        manager.registerHotkey({store.hotkeyKeyCode(), store.hotkeyModifiers()});
        ASSERT_EQ(manager.currentCombo(), HotkeyCombo());
    }

    void startRecording() {
        QTest::mouseClick(recorder, Qt::LeftButton);
        ASSERT_TRUE(recorder->isRecording());
    }

    SyntheticKeyboard keyboard;
    SettingsStore store{std::make_shared<InMemoryUserDefaults>()};
    HotkeyManager manager{std::make_unique<X11GlobalHotkeyService>()};
    QList<HotkeyCombo> reports;
    int triggers = 0;
    QWidget window;
    HotkeyRecorderView* recorder = nullptr;
};

} // namespace

TEST_F(RecorderE2E, WhileRecordingTheHotKeyReachesTheRecorderInsteadOfFiring) {
    const int v = keyboard.keycode(9);
    startRecording();
    keyboard.press(v, 0x300);
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 1; }));
    EXPECT_EQ(reports[0], HotkeyCombo(9, 0x300));
    EXPECT_EQ(triggers, 0);
    EXPECT_EQ(recorder->display(), QStringLiteral("⇧⌘V"));

    // Afterwards it is the hot key again.
    keyboard.press(v, 0x300);
    EXPECT_TRUE(waitUntil([&] { return triggers == 1; }));

    // Cancelled recordings give it back too.
    startRecording();
    keyboard.press(keyboard.keycode(53), 0);
    ASSERT_TRUE(waitUntil([&] { return !recorder->isRecording(); }));
    keyboard.press(v, 0x300);
    EXPECT_TRUE(waitUntil([&] { return triggers == 2; }));
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(RecorderE2E, EveryKeyOfTheTableRoundTripsFromRecordingToThePressedHotKey) {
    // Combinations that the window manager keeps for itself are avoided.
    const std::array<quint32, 5> masks = {0x1100, 0x1300, 0x900, 0x1200, 0x200};
    std::size_t round = 0;
    for (const KeyCodeTable::Entry& entry : KeyCodeTable::entries()) {
        // Escape ends a recording; it can never be recorded.
        if (entry.keyCode == 53)
            continue;
        SCOPED_TRACE(entry.keyCode);
        const quint32 mask = masks[round++ % masks.size()];
        const int keycode = keyboard.keycode(entry.keyCode);
        ASSERT_NE(keycode, 0) << "no key on this keyboard";

        startRecording();
        const qsizetype reported = reports.size();
        keyboard.press(keycode, mask);
        ASSERT_TRUE(waitUntil([&] { return reports.size() > reported; }));
        EXPECT_EQ(reports.last(), HotkeyCombo(entry.keyCode, mask));
        EXPECT_EQ(store.hotkeyKeyCode(), entry.keyCode);
        EXPECT_EQ(store.hotkeyModifiers(), mask);
        ASSERT_EQ(manager.currentCombo(), HotkeyCombo(entry.keyCode, mask));

        const int fired = triggers;
        keyboard.press(keycode, mask);
        EXPECT_TRUE(waitUntil([&] { return triggers == fired + 1; }));
    }
    // Every key but Escape was recorded and fired.
    EXPECT_EQ(reports.size(), qsizetype(KeyCodeTable::entries().size() - 1));
    EXPECT_EQ(triggers, reports.size());
}
