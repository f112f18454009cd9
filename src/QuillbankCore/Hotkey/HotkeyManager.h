#pragma once

#include "Hotkey/HotkeyCombo.h"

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
    void registerHotkey(const HotkeyCombo& combo);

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
};
