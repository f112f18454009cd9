#pragma once

#include "Platform/HotkeyCombo.h"

#include <functional>
#include <memory>
#include <optional>

class GlobalHotkeyService;

// The one global hot key that toggles the history panel. Registering a combination replaces the
// registered one; when the desktop refuses it, the last combination that worked is registered
// again, so a bad recording never leaves the user without the hot key they had.
class HotkeyManager final {
public:
    explicit HotkeyManager(std::unique_ptr<GlobalHotkeyService> service);
    // Releases the hot key, then the press handler.
    ~HotkeyManager();

    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    // Makes `combo` the hot key; reports nothing. On refusal falls back to currentCombo() once.
    // While suspended the combination is only kept, and registered when the suspension ends.
    void registerHotkey(const HotkeyCombo& combo);

    // While suspended the hot key is released, so that its keys reach the focused window (the
    // settings' recorder records them); ending the suspension registers the combination again.
    void setSuspended(bool suspended);
    bool isSuspended() const { return m_suspended; }

    // The last combination whose registration succeeded; a refusal never changes it.
    std::optional<HotkeyCombo> currentCombo() const { return m_currentCombo; }

    // Run on the main thread for every press of the hot key.
    std::function<void()> onTrigger;

private:
    void installHandlerIfNeeded();
    void handleHotKeyEvent();

    std::unique_ptr<GlobalHotkeyService> m_service;
    bool m_hotKeyRegistered = false;
    bool m_handlerInstalled = false;
    std::optional<HotkeyCombo> m_currentCombo;
    bool m_suspended = false;
    // A combination registered while suspended.
    std::optional<HotkeyCombo> m_pendingCombo;
};
