#pragma once

#include "Platform/PasteKeystrokeSender.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

class WaylandDeskConnection;

// The paste shortcut through the desk's virtual keyboard, with the user's keyboard map: the
// modifiers down (Control, Shift), the key that gives "v" (or Insert) down and up, the modifiers
// up. It reaches whatever window has the keyboard, native or through Xwayland.
//
// The shortcut waits, without blocking, for the keyboard map to have settled, and for a window
// that was asked to come to the front to be there: while the panel still has the keyboard, the
// shortcut would reach the panel. A window that never comes to the front (it went away meanwhile)
// gets nothing after a while: the entry stays on the clipboard. Without a key for one of the keys,
// nothing is sent.
class VirtualKeyboardPasteKeystrokeSender final : public QObject, public PasteKeystrokeSender {
public:
    explicit VirtualKeyboardPasteKeystrokeSender(std::shared_ptr<WaylandDeskConnection> desk);
    ~VirtualKeyboardPasteKeystrokeSender() override;

    void sendPasteKeystroke(PasteKeystroke keystroke) override;

private:
    // Sends the waiting shortcut if its window is ready for it.
    void sendWhenReady();
    void send(PasteKeystroke keystroke);

    std::shared_ptr<WaylandDeskConnection> m_desk;
    std::optional<PasteKeystroke> m_waiting;
    QTimer m_settle;
    QTimer m_giveUp;
};
