#pragma once

#include "Platform/HotkeyCombo.h"

#include <functional>

// The desktop's system-wide hot key: one key combination, given as a virtual key code and a
// modifier mask, whose presses are delivered on the main thread wherever the keyboard focus is.
class GlobalHotkeyService {
public:
    virtual ~GlobalHotkeyService() = default;

    // Installs what every press of the registered combination runs. False when presses cannot
    // be delivered (no X display); the caller may try again later.
    virtual bool installHandler(std::function<void()> handler) = 0;
    virtual void removeHandler() = 0;

    // Makes `combo` the registered hot key. False when the desktop refuses it (another
    // application holds it, or the key does not exist here); then nothing of it stays registered.
    virtual bool registerHotkey(const HotkeyCombo& combo) = 0;
    // Releases the registered hot key, if any.
    virtual void unregisterHotkey() = 0;

protected:
    GlobalHotkeyService() = default;
    GlobalHotkeyService(const GlobalHotkeyService&) = delete;
    GlobalHotkeyService& operator=(const GlobalHotkeyService&) = delete;
};
