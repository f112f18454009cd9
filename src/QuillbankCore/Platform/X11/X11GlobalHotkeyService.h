#pragma once

#include "Platform/GlobalHotkeyService.h"

#include <QAbstractNativeEventFilter>
#include <QMetaObject>

#include <memory>
#include <optional>

struct _XDisplay;
class X11KeyboardLayout;

// The global hot key on X11: a passive key grab on the root window, made on the application's own
// X connection so that the presses arrive among Qt's events, where a native event filter takes
// them on the main thread. The combination is grabbed with Caps Lock and Num Lock in every state,
// so the hot key works whatever the lock keys are. A held key fires once, when it goes down.
// The key is the one at the combination's position; when the keyboard changes so that another
// keycode sits there, the grab moves to it.
class X11GlobalHotkeyService final : public GlobalHotkeyService,
                                     private QAbstractNativeEventFilter {
public:
    X11GlobalHotkeyService() = default;
    ~X11GlobalHotkeyService() override;

    bool installHandler(std::function<void()> handler) override;
    void removeHandler() override;
    bool registerHotkey(const HotkeyCombo& combo) override;
    void unregisterHotkey() override;

private:
    struct Grab {
        int keycode;
        unsigned int modifiers;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool grab(_XDisplay* display, const HotkeyCombo& combo);
    void ungrab(_XDisplay* display, const Grab& grab);
    void followKeyboard();
    static void adoptUserTime(quint32 time);

    std::function<void()> m_handler;
    bool m_filterInstalled = false;
    std::optional<Grab> m_grab;
    // The combination of m_grab.
    HotkeyCombo m_combo;
    std::shared_ptr<X11KeyboardLayout> m_layout;
    QMetaObject::Connection m_layoutConnection;
    unsigned long m_rootWindow = 0;
    // Down since its last counted press; repeats until the release are not presses.
    bool m_keyHeld = false;
    std::optional<quint32> m_lastReleaseTime;
};
