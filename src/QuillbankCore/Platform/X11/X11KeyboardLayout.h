#pragma once

#include "Platform/KeyboardLayout.h"

struct _XDisplay;

// The keyboard layout of the X server that Qt is connected to, read through XKB on Qt's own
// connection.
class X11KeyboardLayout final : public KeyboardLayout {
public:
    explicit X11KeyboardLayout(_XDisplay* display);

    std::optional<quint32> keysym(quint32 nativeScanCode, int shiftLevel) const override;
    QByteArray keyName(quint32 nativeScanCode) const override;

    // The X keycode of the key with a virtual key code: the key that gives its symbol, else the
    // key with its name (F13 to F20); 0 when the keyboard has neither.
    static int xKeycodeForKeyCode(_XDisplay* display, quint32 keyCode);

private:
    _XDisplay* m_display;
};
