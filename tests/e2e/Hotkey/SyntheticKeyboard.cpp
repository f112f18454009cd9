#include "SyntheticKeyboard.h"

#include "Platform/KeyCodeTable.h"
#include "Platform/X11/X11KeyboardLayout.h"

#include <QList>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <array>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::array<std::pair<quint32, KeySym>, 4> modifierKeys = {{
    {KeyCodeTable::controlMask, XK_Control_L},
    {KeyCodeTable::optionMask, XK_Alt_L},
    {KeyCodeTable::shiftMask, XK_Shift_L},
    {KeyCodeTable::commandMask, XK_Super_L},
}};

} // namespace

SyntheticKeyboard::SyntheticKeyboard()
    : m_display(XOpenDisplay(nullptr)) {
    if (!m_display)
        throw std::runtime_error("no X display");
}

SyntheticKeyboard::~SyntheticKeyboard() {
    XCloseDisplay(m_display);
}

int SyntheticKeyboard::keycode(quint32 keyCode) const {
    return X11KeyboardLayout::xKeycodeForKeyCode(m_display, keyCode);
}

void SyntheticKeyboard::press(int keycode, quint32 mask) {
    QList<KeyCode> held;
    for (const auto& [bit, keysym] : modifierKeys) {
        if (mask & bit)
            held.append(XKeysymToKeycode(m_display, keysym));
    }
    for (KeyCode modifier : held)
        XTestFakeKeyEvent(m_display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(m_display, unsigned(keycode), True, CurrentTime);
    XTestFakeKeyEvent(m_display, unsigned(keycode), False, CurrentTime);
    for (KeyCode modifier : held)
        XTestFakeKeyEvent(m_display, modifier, False, CurrentTime);
    XSync(m_display, False);
}
