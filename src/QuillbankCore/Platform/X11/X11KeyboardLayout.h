#pragma once

#include "Platform/KeyboardLayout.h"

struct _XDisplay;

// The keyboard layout of the X server that Qt is connected to, read through XKB on Qt's own
// connection.
class X11KeyboardLayout final : public KeyboardLayout {
public:
    explicit X11KeyboardLayout(_XDisplay* display);

    std::optional<quint32> keysym(quint32 nativeScanCode, int shiftLevel) const override;

private:
    _XDisplay* m_display;
};
