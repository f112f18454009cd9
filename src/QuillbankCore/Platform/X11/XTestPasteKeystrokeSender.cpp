#include "XTestPasteKeystrokeSender.h"

#include "Platform/KeyCodeTable.h"
#include "XlibDisplay.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <set>
#include <vector>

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

void XTestPasteKeystrokeSender::sendPasteKeystroke(PasteKeystroke keystroke) {
    if (!m_display)
        return;
    if (!m_display->hasXTest())
        return;
    Display* display = m_display->get();
    std::vector<KeySym> modifiers;
    KeySym key = NoSymbol;
    switch (keystroke) {
    case PasteKeystroke::controlV:
    case PasteKeystroke::controlShiftV: {
        const std::optional<quint32> vKeysym = KeyCodeTable::keysymForKeyCode(vKeyCode);
        if (!vKeysym)
            return;
        key = *vKeysym;
        modifiers.push_back(XK_Control_L);
        if (keystroke == PasteKeystroke::controlShiftV)
            modifiers.push_back(XK_Shift_L);
        break;
    }
    case PasteKeystroke::shiftInsert:
        key = XK_Insert;
        modifiers.push_back(XK_Shift_L);
        break;
    }
    std::vector<KeyCode> modifierCodes;
    for (KeySym modifier : modifiers) {
        const KeyCode code = XKeysymToKeycode(display, modifier);
        if (code == 0)
            return;
        modifierCodes.push_back(code);
    }
    const KeyCode keyCode = XKeysymToKeycode(display, key);
    if (keyCode == 0)
        return;
    releaseHeldModifiers(display);
    for (KeyCode code : modifierCodes)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, keyCode, True, CurrentTime);
    XTestFakeKeyEvent(display, keyCode, False, CurrentTime);
    for (auto code = modifierCodes.rbegin(); code != modifierCodes.rend(); ++code)
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
    XFlush(display);
}
