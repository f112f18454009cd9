#include "X11KeyboardLayout.h"

#include "Platform/X11/QtX11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

std::shared_ptr<const KeyboardLayout> KeyboardLayout::system() {
    if (Display* display = qtX11Display())
        return std::make_shared<X11KeyboardLayout>(display);
    return nullptr;
}

X11KeyboardLayout::X11KeyboardLayout(_XDisplay* display)
    : m_display(display) {}

std::optional<quint32> X11KeyboardLayout::keysym(quint32 nativeScanCode, int shiftLevel) const {
    // X keycodes are 8 to 255; anything else came from somewhere other than this server.
    if (nativeScanCode < 8 || nativeScanCode > 255)
        return std::nullopt;
    XkbStateRec state;
    const unsigned int group = XkbGetState(m_display, XkbUseCoreKbd, &state) == Success
                                   ? state.group
                                   : 0;
    KeySym sym = XkbKeycodeToKeysym(m_display, KeyCode(nativeScanCode), group, shiftLevel);
    if (sym == NoSymbol && group != 0)
        sym = XkbKeycodeToKeysym(m_display, KeyCode(nativeScanCode), 0, shiftLevel);
    if (sym == NoSymbol)
        return std::nullopt;
    return quint32(sym);
}
