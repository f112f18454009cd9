#include "XTestPasteKeystrokeSender.h"

#include "Platform/KeyCodeTable.h"
#include "XlibDisplay.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <set>

namespace {

// The key at the V position, as the stored key codes name it.
constexpr quint32 vKeyCode = 9;

bool isDown(const char keymap[32], KeyCode key) {
    return keymap[key / 8] & (1 << (key % 8));
}

// Releases every key that is held down and bound to a modifier.
void releaseHeldModifiers(Display* display) {
    char keymap[32] = {};
    XQueryKeymap(display, keymap);
    XModifierKeymap* modifiers = XGetModifierMapping(display);
    if (!modifiers)
        return;
    std::set<KeyCode> held;
    for (int index = 0; index < 8 * modifiers->max_keypermod; ++index) {
        const KeyCode key = modifiers->modifiermap[index];
        if (key != 0 && isDown(keymap, key))
            held.insert(key);
    }
    XFreeModifiermap(modifiers);
    for (KeyCode key : held)
        XTestFakeKeyEvent(display, key, False, CurrentTime);
}

} // namespace

XTestPasteKeystrokeSender::XTestPasteKeystrokeSender()
    : m_display(XlibDisplay::open()) {}

XTestPasteKeystrokeSender::~XTestPasteKeystrokeSender() = default;

void XTestPasteKeystrokeSender::sendPasteKeystroke() {
    if (!m_display)
        return;
    if (!m_display->hasXTest())
        return;
    Display* display = m_display->get();
    const std::optional<quint32> vKeysym = KeyCodeTable::keysymForKeyCode(vKeyCode);
    if (!vKeysym)
        return;
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode v = XKeysymToKeycode(display, *vKeysym);
    if (control == 0 || v == 0)
        return;
    releaseHeldModifiers(display);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, v, True, CurrentTime);
    XTestFakeKeyEvent(display, v, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XFlush(display);
}
