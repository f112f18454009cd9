#include "X11KeyboardLayout.h"

#include "Platform/KeyCodeTable.h"
#include "Platform/X11/QtX11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

// The keyboard's key names, freed with the object.
class KeyNames final {
public:
    explicit KeyNames(Display* display)
        : m_keyboard(XkbAllocKeyboard()) {
        if (m_keyboard && XkbGetNames(display, XkbKeyNamesMask, m_keyboard) != Success) {
            XkbFreeKeyboard(m_keyboard, 0, True);
            m_keyboard = nullptr;
        }
    }
    ~KeyNames() {
        if (m_keyboard)
            XkbFreeKeyboard(m_keyboard, 0, True);
    }
    KeyNames(const KeyNames&) = delete;
    KeyNames& operator=(const KeyNames&) = delete;

    QByteArray name(int keycode) const {
        if (!m_keyboard || !m_keyboard->names || !m_keyboard->names->keys ||
            keycode < m_keyboard->min_key_code || keycode > m_keyboard->max_key_code)
            return {};
        const char* name = m_keyboard->names->keys[keycode].name;
        // Up to four characters, not terminated when all four are used.
        return QByteArray(name, int(qstrnlen(name, XkbKeyNameLength)));
    }

    int keycode(const QByteArray& name) const {
        if (!m_keyboard || name.isEmpty())
            return 0;
        for (int keycode = m_keyboard->min_key_code; keycode <= m_keyboard->max_key_code;
             ++keycode) {
            if (this->name(keycode) == name)
                return keycode;
        }
        return 0;
    }

private:
    XkbDescPtr m_keyboard;
};

} // namespace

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
    const unsigned int group =
        XkbGetState(m_display, XkbUseCoreKbd, &state) == Success ? state.group : 0;
    KeySym sym = XkbKeycodeToKeysym(m_display, KeyCode(nativeScanCode), group, shiftLevel);
    if (sym == NoSymbol && group != 0)
        sym = XkbKeycodeToKeysym(m_display, KeyCode(nativeScanCode), 0, shiftLevel);
    if (sym == NoSymbol)
        return std::nullopt;
    return quint32(sym);
}

QByteArray X11KeyboardLayout::keyName(quint32 nativeScanCode) const {
    if (nativeScanCode < 8 || nativeScanCode > 255)
        return {};
    return KeyNames(m_display).name(int(nativeScanCode));
}

int X11KeyboardLayout::xKeycodeForKeyCode(_XDisplay* display, quint32 keyCode) {
    const std::optional<quint32> keysym = KeyCodeTable::keysymForKeyCode(keyCode);
    if (!keysym)
        return 0;
    if (const int keycode = XKeysymToKeycode(display, *keysym))
        return keycode;
    return KeyNames(display).keycode(KeyCodeTable::xkbKeyNameForKeyCode(keyCode));
}
