#include "X11KeyboardLayout.h"

#include "Platform/KeyCodeTable.h"
#include "Platform/X11/QtX11Display.h"

#include <QCoreApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {

// X keycodes are 8 to 255; anything else came from somewhere other than an X server.
bool isXKeycode(quint32 code) {
    return code >= 8 && code <= 255;
}

XkbDescPtr readNames(Display* display) {
    XkbDescPtr names = XkbAllocKeyboard();
    if (names && XkbGetNames(display, XkbKeyNamesMask | XkbKeyAliasesMask, names) != Success) {
        XkbFreeKeyboard(names, 0, True);
        return nullptr;
    }
    return names;
}

// Up to four characters, not terminated when all four are used.
QByteArray nameText(const char* name) {
    return QByteArray(name, int(qstrnlen(name, XkbKeyNameLength)));
}

QByteArray nameOf(XkbDescPtr names, int keycode) {
    if (!names || !names->names || !names->names->keys || keycode < names->min_key_code ||
        keycode > names->max_key_code)
        return {};
    return nameText(names->names->keys[keycode].name);
}

// Keyboards give some positions another name and the usual one as an alias (<AC12> for <BKSL>).
int keycodeOf(XkbDescPtr names, const QByteArray& name) {
    if (!names || name.isEmpty())
        return 0;
    QByteArray wanted = name;
    if (names->names && names->names->key_aliases) {
        for (int i = 0; i < names->names->num_key_aliases; ++i) {
            const XkbKeyAliasRec& alias = names->names->key_aliases[i];
            if (nameText(alias.alias) == name)
                wanted = nameText(alias.real);
        }
    }
    for (int keycode = names->min_key_code; keycode <= names->max_key_code; ++keycode) {
        if (nameOf(names, keycode) == wanted)
            return keycode;
    }
    return 0;
}

// Through the key's symbol, for keyboards that name no keys.
int keycodeBySymbol(Display* display, quint32 keyCode) {
    const std::optional<quint32> keysym = KeyCodeTable::keysymForKeyCode(keyCode);
    return keysym ? XKeysymToKeycode(display, *keysym) : 0;
}

// XKB's events share one event code and tell their kind in the byte after it.
constexpr uint8_t newKeyboardNotify = XkbNewKeyboardNotify;
constexpr uint8_t mapNotify = XkbMapNotify;
constexpr uint8_t stateNotify = XkbStateNotify;
constexpr uint8_t namesNotify = XkbNamesNotify;
// In a state notice, the effective group follows type, kind, sequence, time, device and four
// modifier bytes.
constexpr int stateNotifyGroupOffset = 13;

} // namespace

std::shared_ptr<const KeyboardLayout> KeyboardLayout::system() {
    return X11KeyboardLayout::shared();
}

std::shared_ptr<X11KeyboardLayout> X11KeyboardLayout::shared() {
    // Held by those who use it; a display of a later application gets a layout of its own.
    static std::weak_ptr<X11KeyboardLayout> current;
    Display* display = qtX11Display();
    if (!display)
        return nullptr;
    std::shared_ptr<X11KeyboardLayout> layout = current.lock();
    if (!layout || layout->m_display != display) {
        layout = std::make_shared<X11KeyboardLayout>(display);
        current = layout;
    }
    return layout;
}

X11KeyboardLayout::X11KeyboardLayout(_XDisplay* display)
    : m_display(display)
    , m_names(readNames(display)) {
    int opcode = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (XkbQueryExtension(display, &opcode, &m_xkbEventBase, &errorBase, &major, &minor)) {
        // Added to what Qt selects on the same connection, never taking any of it away.
        const unsigned int keymapEvents =
            XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbNamesNotifyMask;
        XkbSelectEvents(display, XkbUseCoreKbd, keymapEvents, keymapEvents);
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask,
                              XkbGroupStateMask);
        m_group = currentGroup();
    } else {
        m_xkbEventBase = -1;
    }
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
}

X11KeyboardLayout::~X11KeyboardLayout() {
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (m_names)
        XkbFreeKeyboard(m_names, 0, True);
}

int X11KeyboardLayout::currentGroup() const {
    XkbStateRec state;
    return XkbGetState(m_display, XkbUseCoreKbd, &state) == Success ? state.group : 0;
}

std::optional<quint32> X11KeyboardLayout::keysym(quint32 nativeScanCode, int shiftLevel) const {
    if (!isXKeycode(nativeScanCode))
        return std::nullopt;
    const int group = currentGroup();
    KeySym sym = XkbKeycodeToKeysym(m_display, KeyCode(nativeScanCode), group, shiftLevel);
    if (sym == NoSymbol && group != 0)
        sym = XkbKeycodeToKeysym(m_display, KeyCode(nativeScanCode), 0, shiftLevel);
    if (sym == NoSymbol)
        return std::nullopt;
    return quint32(sym);
}

QByteArray X11KeyboardLayout::keyName(quint32 nativeScanCode) const {
    if (!isXKeycode(nativeScanCode))
        return {};
    return nameOf(m_names, int(nativeScanCode));
}

std::optional<quint32> X11KeyboardLayout::nativeScanCode(const QByteArray& keyName) const {
    if (const int keycode = keycodeOf(m_names, keyName))
        return quint32(keycode);
    return std::nullopt;
}

int X11KeyboardLayout::xKeycode(quint32 keyCode) const {
    const QByteArray name = KeyCodeTable::xkbKeyNameForKeyCode(keyCode);
    if (name.isEmpty())
        return 0;
    if (m_names)
        return keycodeOf(m_names, name);
    return keycodeBySymbol(m_display, keyCode);
}

int X11KeyboardLayout::xKeycodeForKeyCode(_XDisplay* display, quint32 keyCode) {
    const QByteArray name = KeyCodeTable::xkbKeyNameForKeyCode(keyCode);
    if (name.isEmpty())
        return 0;
    XkbDescPtr names = readNames(display);
    if (!names)
        return keycodeBySymbol(display, keyCode);
    const int keycode = keycodeOf(names, name);
    XkbFreeKeyboard(names, 0, True);
    return keycode;
}

void X11KeyboardLayout::reload() {
    // Xlib keeps a copy of the keymap that it refreshes only from events it reads itself, and
    // on Qt's connection it reads none: without this, every keysym lookup in the program (also
    // the paste's) would go on using the keymap of the start.
    XkbEvent refresh{};
    refresh.any.type = m_xkbEventBase;
    refresh.any.xkb_type = XkbNewKeyboardNotify;
    refresh.any.display = m_display;
    refresh.any.device = XkbUseCoreKbd;
    XkbRefreshKeyboardMapping(&refresh.map);

    if (XkbDescPtr names = readNames(m_display)) {
        if (m_names)
            XkbFreeKeyboard(m_names, 0, True);
        m_names = names;
    }
    m_group = currentGroup();
}

bool X11KeyboardLayout::nativeEventFilter(const QByteArray& eventType, void* message,
                                          qintptr* /*result*/) {
    if (m_xkbEventBase < 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != m_xkbEventBase)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(message);
    switch (bytes[1]) {
    case newKeyboardNotify:
    case mapNotify:
    case namesNotify:
        reload();
        emit changed();
        break;
    case stateNotify:
        if (bytes[stateNotifyGroupOffset] != m_group) {
            m_group = bytes[stateNotifyGroupOffset];
            emit changed();
        }
        break;
    default:
        break;
    }
    // Qt follows the keymap from the same events.
    return false;
}
