#include "X11GlobalHotkeyService.h"

#include "Platform/KeyCodeTable.h"
#include "Platform/X11/QtX11Display.h"
#include "Platform/X11/X11ErrorTrap.h"
#include "Platform/X11/X11KeyboardLayout.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QtGui/qpa/qplatformnativeinterface.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <array>
#include <utility>

namespace {

// Caps Lock (LockMask) and Num Lock (Mod2 on every common keymap) change the state of a key
// press; the combination must fire in each of their four states.
constexpr std::array<unsigned int, 4> lockVariants = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// The modifier bits a press is compared on: all but the two locks.
constexpr unsigned int comparedModifiers =
    ShiftMask | ControlMask | Mod1Mask | Mod3Mask | Mod4Mask | Mod5Mask;

} // namespace

X11GlobalHotkeyService::~X11GlobalHotkeyService() {
    QObject::disconnect(m_layoutConnection);
    unregisterHotkey();
    removeHandler();
}

bool X11GlobalHotkeyService::installHandler(std::function<void()> handler) {
    Display* display = qtX11Display();
    if (!display)
        return false;
    // A held key then repeats as presses alone, without a release between them.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    m_handler = std::move(handler);
    if (!m_filterInstalled) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    return true;
}

void X11GlobalHotkeyService::removeHandler() {
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    m_filterInstalled = false;
    m_handler = nullptr;
}

bool X11GlobalHotkeyService::registerHotkey(const HotkeyCombo& combo) {
    unregisterHotkey();
    Display* display = qtX11Display();
    if (!display)
        return false;
    if (!m_layout) {
        m_layout = X11KeyboardLayout::shared();
        if (m_layout)
            m_layoutConnection = QObject::connect(m_layout.get(), &KeyboardLayout::changed,
                                                  [this] { followKeyboard(); });
    }
    return grab(display, combo);
}

bool X11GlobalHotkeyService::grab(_XDisplay* display, const HotkeyCombo& combo) {
    // Without a modifier the grab would take a plain key from every program (typing "v" would
    // open the panel). Only a damaged preferences file holds such a combination.
    if (KeyCodeTable::xModifierMask(combo.carbonModifiers) == 0)
        return false;
    const int keycode = m_layout ? m_layout->xKeycode(combo.keyCode)
                                 : X11KeyboardLayout::xKeycodeForKeyCode(display, combo.keyCode);
    if (keycode == 0)
        return false;

    const Grab grab{keycode, KeyCodeTable::xModifierMask(combo.carbonModifiers)};
    const Window root = DefaultRootWindow(display);
    bool refused = false;
    {
        X11ErrorTrap trap(display);
        for (unsigned int variant : lockVariants)
            XGrabKey(display, grab.keycode, grab.modifiers | variant, root, False, GrabModeAsync,
                     GrabModeAsync);
        // Another client holding any one variant refuses the combination (BadAccess).
        refused = trap.failed();
    }
    m_rootWindow = root;
    if (refused) {
        // Drop the variants that were granted: half a hot key would fire only with some locks.
        ungrab(display, grab);
        return false;
    }
    m_grab = grab;
    m_combo = combo;
    m_keyHeld = false;
    m_lastReleaseTime.reset();
    return true;
}

void X11GlobalHotkeyService::followKeyboard() {
    Display* display = qtX11Display();
    if (!m_grab || !display || !m_layout)
        return;
    if (m_layout->xKeycode(m_combo.keyCode) == m_grab->keycode)
        return;
    // Another keyboard or other key names: the position has a keycode of its own now.
    const HotkeyCombo combo = m_combo;
    unregisterHotkey();
    grab(display, combo);
}

void X11GlobalHotkeyService::unregisterHotkey() {
    if (!m_grab)
        return;
    if (Display* display = qtX11Display())
        ungrab(display, *m_grab);
    m_grab.reset();
}

void X11GlobalHotkeyService::ungrab(_XDisplay* display, const Grab& grab) {
    X11ErrorTrap trap(display);
    for (unsigned int variant : lockVariants)
        XUngrabKey(display, grab.keycode, grab.modifiers | variant, m_rootWindow);
}

bool X11GlobalHotkeyService::nativeEventFilter(const QByteArray& eventType, void* message,
                                               qintptr* /*result*/) {
    if (!m_grab || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Presses and releases have the same layout.
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    if (key->detail != m_grab->keycode)
        return false;
    if (type == XCB_KEY_RELEASE) {
        // The release comes in whatever modifier state, and to a window of ours instead of the
        // root when the handler took the keyboard (a popup); it ends the press either way.
        m_keyHeld = false;
        if (key->event != m_rootWindow)
            return false;
        m_lastReleaseTime = key->time;
        return true;
    }
    if (key->event != m_rootWindow || (key->state & comparedModifiers) != m_grab->modifiers)
        return false;
    // A held key repeats: with detectable auto-repeat as presses alone, without it as a release
    // and a press with the same time. Only the first press of each physical press counts.
    const bool repeat = m_keyHeld || (m_lastReleaseTime && key->time == *m_lastReleaseTime);
    m_keyHeld = true;
    if (repeat)
        return true;
    // Whatever the handler shows or activates is the answer to this key press: the window
    // manager lets it take the focus only when it carries the press's time.
    adoptUserTime(key->time);
    // A copy: the handler may install another one while it runs.
    if (const std::function<void()> handler = m_handler)
        handler();
    return true;
}

void X11GlobalHotkeyService::adoptUserTime(quint32 time) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!native || !screen)
        return;
    // The xcb platform's own setters of the time Qt stamps its requests and windows with.
    using SetTime = void (*)(QScreen*, xcb_timestamp_t);
    for (const char* name : {"setapptime", "setappusertime"}) {
        // Handed out under a generic type; void (*)() is the one a cast may pass through.
        const auto function =
            reinterpret_cast<void (*)()>(native->nativeResourceFunctionForScreen(QByteArray(name)));
        if (function)
            reinterpret_cast<SetTime>(function)(screen, time);
    }
}
