// The global hot key on a real X server: real key grabs, keys pressed with xdotool, and another
// X client competing for the same combinations.
#include "ForeignClient.h"

#include "Hotkey/HotkeyManager.h"
#include "Platform/X11/X11GlobalHotkeyService.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const HotkeyCombo superShiftV{9, 0x300};
const HotkeyCombo controlAltK{40, 0x1800};

void pressKeys(const QStringList& keys) {
    ASSERT_EQ(QProcess::execute("xdotool", QStringList{"key"} + keys), 0);
}

// Runs the event loop until `done` holds; false if it never does within a generous time.
bool waitUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 20000);
}

// Lets presses that are still on their way arrive, so that an extra trigger would be counted.
void settle() {
    QTest::qWait(500);
}

// The X11 service with a hook after each release, where another client can take the key.
class ServiceWithReleaseHook final : public GlobalHotkeyService {
public:
    bool installHandler(std::function<void()> handler) override {
        return m_service.installHandler(std::move(handler));
    }
    void removeHandler() override { m_service.removeHandler(); }
    bool registerHotkey(const HotkeyCombo& combo) override {
        return m_service.registerHotkey(combo);
    }
    void unregisterHotkey() override {
        m_service.unregisterHotkey();
        if (afterRelease)
            afterRelease();
    }

    std::function<void()> afterRelease;

private:
    X11GlobalHotkeyService m_service;
};

// Another application's window takes the focus, as when the user works there.
void workIn(ForeignClient& other, unsigned long& window) {
    window = other.openWindow();
    ASSERT_TRUE(waitUntil([&] { return other.activeWindow() == window; }));
    settle();
}

// A click into the window and, at once, the hot key.
void clickThenPressHotkey(unsigned long window) {
    ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", "--window", QString::number(window), "50",
                                            "50", "click", "1", "key", "super+shift+v"}),
              0);
}

class HotkeyE2E : public testing::Test {
protected:
    void SetUp() override {
        auto service = std::make_unique<ServiceWithReleaseHook>();
        hook = service.get();
        manager = std::make_unique<HotkeyManager>(std::move(service));
        manager->onTrigger = [this] { ++triggers; };
    }

    ServiceWithReleaseHook* hook = nullptr;
    std::unique_ptr<HotkeyManager> manager;
    int triggers = 0;
};

} // namespace

TEST_F(HotkeyE2E, PressingTheHotKeyRunsTheCallbackOnceAlsoWithNumLockOn) {
    manager->registerHotkey(superShiftV);
    ASSERT_EQ(manager->currentCombo(), superShiftV);

    pressKeys({"super+shift+v"});
    ASSERT_TRUE(waitUntil([&] { return triggers >= 1; }));
    settle();
    EXPECT_EQ(triggers, 1);

    ForeignClient other;
    ASSERT_FALSE(other.numLockIsOn());
    pressKeys({"Num_Lock"});
    ASSERT_TRUE(waitUntil([&] { return other.numLockIsOn(); }));
    // The plain key and the key with Shift alone are not the hot key; X delivers in order, so a
    // wrong trigger would be counted before the real one.
    pressKeys({"v", "shift+v", "super+shift+v"});
    ASSERT_TRUE(waitUntil([&] { return triggers >= 2; }));
    settle();
    EXPECT_EQ(triggers, 2);
}

TEST_F(HotkeyE2E, ASecondCombinationReplacesTheFirst) {
    manager->registerHotkey(superShiftV);
    manager->registerHotkey(controlAltK);
    ASSERT_EQ(manager->currentCombo(), controlAltK);

    pressKeys({"super+shift+v", "ctrl+alt+k"});
    ASSERT_TRUE(waitUntil([&] { return triggers >= 1; }));
    settle();
    EXPECT_EQ(triggers, 1);

    // Nothing of the first combination is held any more.
    ForeignClient other;
    EXPECT_TRUE(other.grabInEveryLockState(superShiftV));
}

TEST_F(HotkeyE2E, CombinationHeldByAnotherClientFailsAndThePreviousStays) {
    manager->registerHotkey(superShiftV);
    ForeignClient holder;
    ASSERT_TRUE(holder.grabInEveryLockState(controlAltK));

    manager->registerHotkey(controlAltK);
    EXPECT_EQ(manager->currentCombo(), superShiftV);
    pressKeys({"ctrl+alt+k", "super+shift+v"});
    ASSERT_TRUE(waitUntil([&] { return triggers >= 1; }));
    settle();
    EXPECT_EQ(triggers, 1);

    // Another client holding only the Num Lock variant refuses the combination too, and the
    // variants that were granted are given back.
    holder.releaseAll();
    ASSERT_TRUE(holder.grab(controlAltK, ForeignClient::numLock));
    manager->registerHotkey(controlAltK);
    EXPECT_EQ(manager->currentCombo(), superShiftV);
    ForeignClient third;
    EXPECT_TRUE(third.grab(controlAltK, 0));
    EXPECT_TRUE(third.grab(controlAltK, ForeignClient::capsLock));

    pressKeys({"super+shift+v"});
    ASSERT_TRUE(waitUntil([&] { return triggers >= 2; }));
}

TEST_F(HotkeyE2E, ACombinationWithoutModifiersIsRefusedAndThePlainKeyStaysFree) {
    manager->registerHotkey(superShiftV);
    // What a damaged preferences file can hold: no modifier, or only bits that are none of the four.
    for (const HotkeyCombo& combo : {HotkeyCombo{9, 0}, HotkeyCombo{9, 0x10000}}) {
        manager->registerHotkey(combo);
        EXPECT_EQ(manager->currentCombo(), superShiftV);
    }
    ForeignClient other;
    EXPECT_TRUE(other.grab(HotkeyCombo{9, 0}, 0));
    pressKeys({"super+shift+v"});
    EXPECT_TRUE(waitUntil([&] { return triggers == 1; }));
}

TEST_F(HotkeyE2E, WhenTheFallbackIsTakenTooNoKeyStaysGrabbed) {
    manager->registerHotkey(superShiftV);
    ForeignClient holder;
    ASSERT_TRUE(holder.grabInEveryLockState(controlAltK));
    // The other client takes the first combination the moment it is released.
    hook->afterRelease = [&] { EXPECT_TRUE(holder.grabInEveryLockState(superShiftV)); };

    manager->registerHotkey(controlAltK);
    hook->afterRelease = nullptr;
    EXPECT_EQ(manager->currentCombo(), superShiftV);

    holder.releaseAll();
    ForeignClient other;
    EXPECT_TRUE(other.grabInEveryLockState(superShiftV));
    EXPECT_TRUE(other.grabInEveryLockState(controlAltK));
}

TEST_F(HotkeyE2E, RefusedAtStartThenAWorkingCombinationFires) {
    ForeignClient holder;
    ASSERT_TRUE(holder.grabInEveryLockState(superShiftV));
    manager->registerHotkey(superShiftV);
    EXPECT_FALSE(manager->currentCombo());

    manager->registerHotkey(controlAltK);
    EXPECT_EQ(manager->currentCombo(), controlAltK);
    pressKeys({"ctrl+alt+k"});
    ASSERT_TRUE(waitUntil([&] { return triggers >= 1; }));
    settle();
    EXPECT_EQ(triggers, 1);
}

TEST_F(HotkeyE2E, AHeldHotKeyFiresOncePerPress) {
    manager->registerHotkey(superShiftV);
    ASSERT_EQ(manager->currentCombo(), superShiftV);

    // Held for a second and a half, the server repeats the key many times over.
    ASSERT_EQ(QProcess::execute("xdotool", {"keydown", "super+shift+v", "sleep", "1.5", "keyup",
                                            "super+shift+v"}),
              0);
    ASSERT_TRUE(waitUntil([&] { return triggers >= 1; }));
    settle();
    EXPECT_EQ(triggers, 1);

    // The next press counts again, held or not.
    pressKeys({"super+shift+v"});
    ASSERT_TRUE(waitUntil([&] { return triggers >= 2; }));
    ASSERT_EQ(QProcess::execute(
                  "xdotool", {"keydown", "super+shift+v", "sleep", "1", "keyup", "super+shift+v"}),
              0);
    ASSERT_TRUE(waitUntil([&] { return triggers >= 3; }));
    settle();
    EXPECT_EQ(triggers, 3);
}

TEST_F(HotkeyE2E, AWindowShownByThePressTakesTheFocusFromAnotherApplication) {
    // The panel was used once and put away.
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel.resize(320, 240);
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    panel.hide();

    // Then the user works in another application.
    ForeignClient other;
    unsigned long otherWindow = 0;
    ASSERT_NO_FATAL_FAILURE(workIn(other, otherWindow));

    // Clicks there and at once presses the hot key, whose handler brings the panel up again.
    // The window manager keeps the focus where the user just was unless the panel's request is
    // as recent as the hot key's press.
    manager->onTrigger = [&] {
        ++triggers;
        panel.show();
        panel.activateWindow();
    };
    manager->registerHotkey(superShiftV);
    const unsigned long beforePress = other.serverTime();
    ASSERT_NO_FATAL_FAILURE(clickThenPressHotkey(otherWindow));
    ASSERT_TRUE(waitUntil([&] { return triggers == 1; }));

    EXPECT_TRUE(QTest::qWaitFor([&] { return other.activeWindow() == panel.winId(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &panel; }, 3000));
    // The panel tells the window manager that the user acted in it with the press.
    EXPECT_GT(other.userTime(panel.winId()), beforePress);
}

TEST_F(HotkeyE2E, AWindowLeftOpenIsActivatedAgainByThePress) {
    QWidget window;
    window.setGeometry(700, 100, 320, 240);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    ForeignClient other;
    unsigned long otherWindow = 0;
    ASSERT_NO_FATAL_FAILURE(workIn(other, otherWindow));

    manager->onTrigger = [&] {
        ++triggers;
        window.activateWindow();
    };
    manager->registerHotkey(superShiftV);
    ASSERT_NO_FATAL_FAILURE(clickThenPressHotkey(otherWindow));
    ASSERT_TRUE(waitUntil([&] { return triggers == 1; }));
    EXPECT_TRUE(waitUntil([&] { return other.activeWindow() == window.winId(); }));
}
