#pragma once

#include "Platform/KeyboardLayout.h"

#include <QAbstractNativeEventFilter>

struct _XDisplay;
struct _XkbDesc;

// The keyboard layout of the X server that Qt is connected to, read through XKB on Qt's own
// connection. The layout follows the server: when the keymap, the key names or the active group
// change (setxkbmap, a layout switch, another keyboard), it reads them again and says so.
class X11KeyboardLayout final : public KeyboardLayout, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit X11KeyboardLayout(_XDisplay* display);
    ~X11KeyboardLayout() override;

    // The one layout of Qt's display; none without an X display.
    static std::shared_ptr<X11KeyboardLayout> shared();

    std::optional<quint32> keysym(quint32 nativeScanCode, int shiftLevel) const override;
    QByteArray keyName(quint32 nativeScanCode) const override;
    std::optional<quint32> nativeScanCode(const QByteArray& keyName) const override;

    // The X keycode of the key with a virtual key code: the key at its position, else (a
    // keyboard without key names) the key that gives its symbol; 0 when there is neither.
    int xKeycode(quint32 keyCode) const;
    // The same on another connection, read afresh.
    static int xKeycodeForKeyCode(_XDisplay* display, quint32 keyCode);

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void reload();
    int currentGroup() const;

    _XDisplay* m_display;
    // The key names and their aliases, as last read.
    _XkbDesc* m_names = nullptr;
    // Where XKB's events start on this connection; negative without XKB.
    int m_xkbEventBase = -1;
    int m_group = 0;
    bool m_filterInstalled = false;
};
