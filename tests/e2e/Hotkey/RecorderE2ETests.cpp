// The hot-key recorder on a real X server: real keys synthesized through XTest are recorded,
// stored in the preferences, registered as the global hot key and pressed again.
#include "HotkeyRowE2E.h"

#include "Platform/KeyCodeTable.h"

#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

bool waitUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 10000);
}

class RecorderE2E : public HotkeyRowE2E {
protected:
    // The stored text, as it was written when recorded.
    void showStoredHotkey() override { recorder->setDisplay(store.hotkeyDisplay()); }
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
