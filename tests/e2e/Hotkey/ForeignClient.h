#pragma once

#include "Platform/HotkeyCombo.h"

struct _XDisplay;

// Another X client on the test's display, with a connection of its own: it holds key grabs the
// way another application's hot keys would, and reads the keyboard's lock state.
class ForeignClient final {
public:
    // X modifier bits of the lock keys, for grabbing single variants of a combination.
    static constexpr unsigned int capsLock = 1u << 1; // LockMask
    static constexpr unsigned int numLock = 1u << 4;  // Mod2Mask

    ForeignClient();
    ~ForeignClient();
    ForeignClient(const ForeignClient&) = delete;
    ForeignClient& operator=(const ForeignClient&) = delete;

    // Grabs the combination with exactly the given lock bits; false when the server refuses.
    bool grab(const HotkeyCombo& combo, unsigned int lockBits);
    // Grabs the combination in all four lock states; true only when none was refused.
    bool grabInEveryLockState(const HotkeyCombo& combo);
    void releaseAll();

    bool numLockIsOn();

    // Maps a top-level window of this client, as another application's window.
    unsigned long openWindow();
    // The server's current time.
    unsigned long serverTime();
    // The window's _NET_WM_USER_TIME: when the user last acted in it, as its application says.
    unsigned long userTime(unsigned long window);
    // The window manager's active window (_NET_ACTIVE_WINDOW), 0 when none.
    unsigned long activeWindow();

private:
    _XDisplay* m_display;
};
