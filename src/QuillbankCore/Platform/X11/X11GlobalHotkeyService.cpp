#include "X11GlobalHotkeyService.h"

#include "Platform/KeyCodeTable.h"
#include "Platform/X11/QtX11Display.h"
#include "Platform/X11/X11ErrorTrap.h"

#include <QCoreApplication>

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
    unregisterHotkey();
    removeHandler();
}

bool X11GlobalHotkeyService::installHandler(std::function<void()> handler) {
    if (!qtX11Display())
        return false;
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
    const std::optional<quint32> keysym = KeyCodeTable::keysymForKeyCode(combo.keyCode);
    if (!display || !keysym)
        return false;
    const int keycode = XKeysymToKeycode(display, *keysym);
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
    return true;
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
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    if (press->detail != m_grab->keycode || press->event != m_rootWindow ||
        (press->state & comparedModifiers) != m_grab->modifiers)
        return false;
    // A copy: the handler may install another one while it runs.
    if (const std::function<void()> handler = m_handler)
        handler();
    return true;
}
