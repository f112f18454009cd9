#pragma once

#include "Platform/PasteKeystrokeSender.h"

#include <QObject>

#include <memory>

class WaylandDeskConnection;

// The paste shortcut through the desk's virtual keyboard, with the user's keyboard map: the
// modifiers down (Control, Shift), the key that gives "v" (or Insert) down and up, the modifiers
// up. It reaches whatever window has the keyboard, native or through Xwayland. A shortcut asked
// for before the map has settled is sent once it has; without a key for one of the keys, nothing
// is sent.
class VirtualKeyboardPasteKeystrokeSender final : public QObject, public PasteKeystrokeSender {
public:
    explicit VirtualKeyboardPasteKeystrokeSender(std::shared_ptr<WaylandDeskConnection> desk);
    ~VirtualKeyboardPasteKeystrokeSender() override;

    void sendPasteKeystroke(PasteKeystroke keystroke) override;

private:
    void send(PasteKeystroke keystroke);

    std::shared_ptr<WaylandDeskConnection> m_desk;
};
