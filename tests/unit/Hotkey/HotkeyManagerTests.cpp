#include "Hotkey/HotkeyManager.h"
#include "Platform/GlobalHotkeyService.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

const HotkeyCombo commandShiftV{9, 0x300};
const HotkeyCombo controlOptionK{40, 0x1800};
const HotkeyCombo commandF12{111, 0x100};

QString name(const HotkeyCombo& combo) {
    if (combo == commandShiftV)
        return "V";
    if (combo == controlOptionK)
        return "K";
    return "F12";
}

// Stands in for the desktop: logs every call, refuses the combinations it is told to.
struct FakeDesktop {
    QStringList calls;
    QList<HotkeyCombo> refused;
    bool handlerInstallFails = false;
    std::function<void()> handler;
    std::optional<HotkeyCombo> registered;

    void press() {
        if (handler)
            handler();
    }
};

class FakeHotkeyService final : public GlobalHotkeyService {
public:
    explicit FakeHotkeyService(std::shared_ptr<FakeDesktop> desktop)
        : m_desktop(std::move(desktop)) {}

    bool installHandler(std::function<void()> handler) override {
        if (m_desktop->handlerInstallFails) {
            m_desktop->calls.append("install failed");
            return false;
        }
        m_desktop->calls.append("install");
        m_desktop->handler = std::move(handler);
        return true;
    }
    void removeHandler() override {
        m_desktop->calls.append("remove");
        m_desktop->handler = nullptr;
    }
    bool registerHotkey(const HotkeyCombo& combo) override {
        EXPECT_FALSE(m_desktop->registered) << "two hot keys at once";
        if (m_desktop->refused.contains(combo)) {
            m_desktop->calls.append("refused " + name(combo));
            return false;
        }
        m_desktop->calls.append("register " + name(combo));
        m_desktop->registered = combo;
        return true;
    }
    void unregisterHotkey() override {
        m_desktop->calls.append("unregister");
        m_desktop->registered.reset();
    }

private:
    std::shared_ptr<FakeDesktop> m_desktop;
};

struct Harness {
    Harness()
        : desktop(std::make_shared<FakeDesktop>())
        , manager(std::make_unique<HotkeyManager>(std::make_unique<FakeHotkeyService>(desktop))) {
        manager->onTrigger = [this] { ++triggers; };
    }
    // The calls made since the last look.
    QStringList takeCalls() { return std::exchange(desktop->calls, {}); }

    std::shared_ptr<FakeDesktop> desktop;
    std::unique_ptr<HotkeyManager> manager;
    int triggers = 0;
};

} // namespace

TEST(HotkeyManager, HandlerIsInstalledOnceAndANewCombinationReplacesTheOld) {
    Harness h;
    h.manager->registerHotkey(commandShiftV);
    EXPECT_EQ(h.takeCalls(), QStringList({"install", "register V"}));
    EXPECT_EQ(h.manager->currentCombo(), commandShiftV);

    h.manager->registerHotkey(controlOptionK);
    EXPECT_EQ(h.takeCalls(), QStringList({"unregister", "register K"}));
    EXPECT_EQ(h.manager->currentCombo(), controlOptionK);

    // The same combination again is dropped and registered anew.
    h.manager->registerHotkey(controlOptionK);
    EXPECT_EQ(h.takeCalls(), QStringList({"unregister", "register K"}));

    h.desktop->press();
    EXPECT_EQ(h.triggers, 1);
}

TEST(HotkeyManager, RefusedCombinationFallsBackToTheLastThatWorked) {
    Harness h;
    h.manager->registerHotkey(commandShiftV);
    h.takeCalls();
    h.desktop->refused = {controlOptionK};
    h.manager->registerHotkey(controlOptionK);
    EXPECT_EQ(h.takeCalls(), QStringList({"unregister", "refused K", "register V"}));
    EXPECT_EQ(h.manager->currentCombo(), commandShiftV);
    EXPECT_EQ(h.desktop->registered, commandShiftV);
}

TEST(HotkeyManager, WhenTheFallbackIsRefusedTooNoHotKeyRemains) {
    Harness h;
    h.manager->registerHotkey(commandShiftV);
    h.takeCalls();
    h.desktop->refused = {controlOptionK, commandShiftV};
    h.manager->registerHotkey(controlOptionK);
    EXPECT_EQ(h.takeCalls(), QStringList({"unregister", "refused K", "refused V"}));
    EXPECT_FALSE(h.desktop->registered);
    EXPECT_EQ(h.manager->currentCombo(), commandShiftV);

    // Refusing the current combination itself does not retry it.
    h.manager->registerHotkey(commandShiftV);
    EXPECT_EQ(h.takeCalls(), QStringList({"refused V"}));

    // Later the remembered combination is the fallback again.
    h.desktop->refused = {controlOptionK};
    h.manager->registerHotkey(controlOptionK);
    EXPECT_EQ(h.takeCalls(), QStringList({"refused K", "register V"}));
}

TEST(HotkeyManager, RefusalAtStartLeavesNoHotKeyUntilOneWorks) {
    Harness h;
    h.desktop->refused = {commandShiftV};
    h.manager->registerHotkey(commandShiftV);
    EXPECT_EQ(h.takeCalls(), QStringList({"install", "refused V"}));
    EXPECT_FALSE(h.manager->currentCombo());

    h.manager->registerHotkey(commandF12);
    EXPECT_EQ(h.takeCalls(), QStringList({"register F12"}));
    EXPECT_EQ(h.manager->currentCombo(), commandF12);
}

TEST(HotkeyManager, FailedHandlerInstallationIsRetriedAtTheNextRegistration) {
    Harness h;
    h.desktop->handlerInstallFails = true;
    h.manager->registerHotkey(commandShiftV);
    EXPECT_EQ(h.takeCalls(), QStringList({"install failed", "register V"}));
    h.desktop->handlerInstallFails = false;
    h.manager->registerHotkey(commandShiftV);
    EXPECT_EQ(h.takeCalls(), QStringList({"unregister", "install", "register V"}));
    h.desktop->press();
    EXPECT_EQ(h.triggers, 1);
}

TEST(HotkeyManager, PressWithoutTriggerDoesNothingAndReleaseUndoesBoth) {
    Harness h;
    h.manager->onTrigger = nullptr;
    h.manager->registerHotkey(commandShiftV);
    h.desktop->press();
    EXPECT_EQ(h.triggers, 0);
    h.takeCalls();

    h.manager.reset();
    EXPECT_EQ(h.takeCalls(), QStringList({"unregister", "remove"}));
}

TEST(HotkeyManager, SuspendingReleasesTheKeyAndResumingRegistersItAgain) {
    Harness h;
    h.manager->registerHotkey(commandShiftV);
    h.takeCalls();

    h.manager->setSuspended(true);
    EXPECT_EQ(h.takeCalls(), QStringList({"unregister"}));
    EXPECT_TRUE(h.manager->isSuspended());
    EXPECT_EQ(h.manager->currentCombo(), commandShiftV);
    // Suspending twice releases nothing more.
    h.manager->setSuspended(true);
    EXPECT_EQ(h.takeCalls(), QStringList());

    h.manager->setSuspended(false);
    EXPECT_EQ(h.takeCalls(), QStringList({"register V"}));
    h.desktop->press();
    EXPECT_EQ(h.triggers, 1);
    h.manager->setSuspended(false);
    EXPECT_EQ(h.takeCalls(), QStringList());
}

TEST(HotkeyManager, ACombinationRegisteredWhileSuspendedIsTheOneRegisteredAfterwards) {
    Harness h;
    h.manager->registerHotkey(commandShiftV);
    h.manager->setSuspended(true);
    h.takeCalls();

    h.manager->registerHotkey(controlOptionK);
    EXPECT_EQ(h.takeCalls(), QStringList());
    EXPECT_FALSE(h.desktop->registered);

    h.manager->setSuspended(false);
    EXPECT_EQ(h.takeCalls(), QStringList({"register K"}));
    EXPECT_EQ(h.manager->currentCombo(), controlOptionK);

    // A refused one falls back to the last that worked, as outside a suspension.
    h.manager->setSuspended(true);
    h.desktop->refused = {commandF12};
    h.manager->registerHotkey(commandF12);
    h.takeCalls();
    h.manager->setSuspended(false);
    EXPECT_EQ(h.takeCalls(), QStringList({"refused F12", "register K"}));
    EXPECT_EQ(h.desktop->registered, controlOptionK);
}

TEST(HotkeyManager, SuspendingWithoutAHotKeyRegistersNothingAfterwards) {
    Harness h;
    h.manager->setSuspended(true);
    h.manager->setSuspended(false);
    EXPECT_EQ(h.takeCalls(), QStringList());
    EXPECT_FALSE(h.manager->currentCombo());
}
