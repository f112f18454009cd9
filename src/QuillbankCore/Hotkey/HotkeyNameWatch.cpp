#include "HotkeyNameWatch.h"

#include "Hotkey/HotkeyName.h"
#include "Platform/KeyboardLayout.h"

#include <utility>

HotkeyNameWatch::HotkeyNameWatch(std::shared_ptr<const KeyboardLayout> layout,
                                 std::function<std::optional<HotkeyCombo>()> currentCombo,
                                 QObject* parent)
    : QObject(parent)
    , m_layout(std::move(layout))
    , m_currentCombo(std::move(currentCombo)) {
    rememberName();
    if (m_layout)
        connect(m_layout.get(), &KeyboardLayout::changed, this, &HotkeyNameWatch::layoutChanged);
}

void HotkeyNameWatch::rememberName() {
    m_name = currentName();
}

QString HotkeyNameWatch::currentName() const {
    const std::optional<HotkeyCombo> combo = m_currentCombo ? m_currentCombo() : std::nullopt;
    return combo ? HotkeyName::of(*combo, m_layout.get()) : QString();
}

void HotkeyNameWatch::layoutChanged() {
    // One change of layout comes as several notices (the keymap, the key names, the group); the
    // first one that shows the new name tells it.
    const QString name = currentName();
    if (name == m_name)
        return;
    m_name = name;
    if (!name.isEmpty())
        emit nameChanged(name);
}
