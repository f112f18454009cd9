#include "VirtualKeyboardPasteKeystrokeSender.h"

#include "Platform/KeyCodeTable.h"
#include "WaylandDeskConnection.h"

#include <QTimer>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <vector>

namespace {

// The key at the V position, as the stored key codes name it.
constexpr quint32 vKeyCode = 9;

// Far longer than any desk takes to bring a window to the front, even a busy one.
constexpr int activationLimitMs = 5000;

struct Modifier {
    uint32_t keycode;
    uint32_t mask;
};

} // namespace

VirtualKeyboardPasteKeystrokeSender::VirtualKeyboardPasteKeystrokeSender(
    std::shared_ptr<WaylandDeskConnection> desk)
    : m_desk(std::move(desk)) {
    m_settle.setSingleShot(true);
    m_settle.setTimerType(Qt::PreciseTimer);
    connect(&m_settle, &QTimer::timeout, this, &VirtualKeyboardPasteKeystrokeSender::sendWhenReady);
    m_giveUp.setSingleShot(true);
    m_giveUp.setInterval(activationLimitMs);
    connect(&m_giveUp, &QTimer::timeout, this, [this] { m_waiting.reset(); });
    // Checked once the events at hand are handled, not while they are.
    m_desk->setActivationHandler([this] {
        if (m_waiting)
            QMetaObject::invokeMethod(this, &VirtualKeyboardPasteKeystrokeSender::sendWhenReady,
                                      Qt::QueuedConnection);
    });
}

VirtualKeyboardPasteKeystrokeSender::~VirtualKeyboardPasteKeystrokeSender() {
    m_desk->setActivationHandler(nullptr);
}

void VirtualKeyboardPasteKeystrokeSender::sendPasteKeystroke(PasteKeystroke keystroke) {
    m_waiting = keystroke;
    m_giveUp.start();
    sendWhenReady();
}

void VirtualKeyboardPasteKeystrokeSender::sendWhenReady() {
    if (!m_waiting)
        return;
    // First, as it reads the events at hand, which may bring a new keyboard map.
    if (m_desk->awaitsActivation())
        return;
    if (const qint64 wait = m_desk->msUntilSettled(); wait > 0) {
        m_settle.start(int(wait));
        return;
    }
    const PasteKeystroke keystroke = *m_waiting;
    m_waiting.reset();
    m_giveUp.stop();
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
