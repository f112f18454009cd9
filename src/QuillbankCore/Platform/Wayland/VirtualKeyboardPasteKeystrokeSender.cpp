#include "VirtualKeyboardPasteKeystrokeSender.h"

#include "Platform/KeyCodeTable.h"
#include "WaylandDeskConnection.h"

#include <QTimer>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <vector>

namespace {

// The key at the V position, as the stored key codes name it.
constexpr quint32 vKeyCode = 9;

struct Modifier {
    uint32_t keycode;
    uint32_t mask;
};

} // namespace

VirtualKeyboardPasteKeystrokeSender::VirtualKeyboardPasteKeystrokeSender(
    std::shared_ptr<WaylandDeskConnection> desk)
    : m_desk(std::move(desk)) {}

VirtualKeyboardPasteKeystrokeSender::~VirtualKeyboardPasteKeystrokeSender() = default;

void VirtualKeyboardPasteKeystrokeSender::sendPasteKeystroke(PasteKeystroke keystroke) {
    if (const qint64 wait = m_desk->msUntilSettled(); wait > 0) {
        QTimer::singleShot(wait, Qt::PreciseTimer, this, [this, keystroke] { send(keystroke); });
        return;
    }
    send(keystroke);
}

void VirtualKeyboardPasteKeystrokeSender::send(PasteKeystroke keystroke) {
    const std::optional<XkbKeymapKeys>& keys = m_desk->keys();
    if (!keys)
        return;
    std::vector<uint32_t> modifierKeysyms;
    uint32_t keysym = XKB_KEY_NoSymbol;
    switch (keystroke) {
    case PasteKeystroke::controlV:
    case PasteKeystroke::controlShiftV: {
        const std::optional<quint32> vKeysym = KeyCodeTable::keysymForKeyCode(vKeyCode);
        if (!vKeysym)
            return;
        keysym = *vKeysym;
        modifierKeysyms.push_back(XKB_KEY_Control_L);
        if (keystroke == PasteKeystroke::controlShiftV)
            modifierKeysyms.push_back(XKB_KEY_Shift_L);
        break;
    }
    case PasteKeystroke::shiftInsert:
        keysym = XKB_KEY_Insert;
        modifierKeysyms.push_back(XKB_KEY_Shift_L);
        break;
    }
    std::vector<Modifier> modifiers;
    for (uint32_t modifierKeysym : modifierKeysyms) {
        const std::optional<uint32_t> keycode = keys->keyFor(modifierKeysym);
        const uint32_t mask =
            keys->modifierMask(modifierKeysym == XKB_KEY_Shift_L ? "Shift" : "Control");
        if (!keycode || mask == 0)
            return;
        modifiers.push_back({*keycode, mask});
    }
    const std::optional<uint32_t> keycode = keys->keyFor(keysym);
    if (!keycode)
        return;
    uint32_t held = 0;
    for (const Modifier& modifier : modifiers) {
        held |= modifier.mask;
        m_desk->sendKey(modifier.keycode, true, held);
    }
    m_desk->sendKey(*keycode, true, held);
    m_desk->sendKey(*keycode, false, held);
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
        held &= ~modifier->mask;
        m_desk->sendKey(modifier->keycode, false, held);
    }
    m_desk->flush();
}
