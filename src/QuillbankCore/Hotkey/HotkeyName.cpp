#include "HotkeyName.h"

#include "Platform/KeyCodeTable.h"
#include "Platform/KeyboardLayout.h"

#include <array>
#include <optional>

namespace {

struct ModifierName {
    quint32 mask;
    const char* name;
};

// Super first, as Qt and KDE write Meta, then Ctrl, Alt and Shift: the default reads
// "Super+Shift+V", as README and the first-start line write it.
constexpr std::array<ModifierName, 4> modifierNames = {{
    {KeyCodeTable::commandMask, "Super"},
    {KeyCodeTable::controlMask, "Ctrl"},
    {KeyCodeTable::optionMask, "Alt"},
    {KeyCodeTable::shiftMask, "Shift"},
}};

// The one printable character a keysym stands for, upper-cased; empty for anything else.
QString character(quint32 keysym) {
    const QString text = KeyCodeTable::textForKeysym(keysym);
    const QList<uint> codePoints = text.toUcs4();
    if (codePoints.size() != 1 || !QChar::isPrint(char32_t(codePoints.first())) ||
        QChar::isSpace(char32_t(codePoints.first())))
        return {};
    // One code point for one (ß stays ß rather than becoming SS).
    const char32_t upper = QChar::toUpper(char32_t(codePoints.first()));
    return QString::fromUcs4(&upper, 1);
}

} // namespace

QString HotkeyName::of(const HotkeyCombo& combo, const KeyboardLayout* layout) {
    const QString key = keyName(combo.keyCode, layout);
    if (key.isEmpty())
        return {};
    return modifierPrefix(combo.carbonModifiers) + key;
}

QString HotkeyName::keyName(quint32 keyCode, const KeyboardLayout* layout) {
    const KeyCodeTable::Entry* entry = KeyCodeTable::entryForKeyCode(keyCode);
    if (!entry)
        return {};
    if (entry->name)
        return QString::fromLatin1(entry->name);
    if (layout) {
        const std::optional<quint32> scanCode = layout->nativeScanCode(entry->xkbName);
        const std::optional<quint32> keysym =
            scanCode ? layout->keysym(*scanCode, 0) : std::nullopt;
        if (keysym) {
            const QString shown = character(*keysym);
            if (!shown.isEmpty())
                return shown;
        }
    }
    return character(entry->keysym);
}

QString HotkeyName::modifierPrefix(quint32 carbonModifiers) {
    QString prefix;
    for (const ModifierName& modifier : modifierNames) {
        if (carbonModifiers & modifier.mask)
            prefix += QLatin1String(modifier.name) + QLatin1Char('+');
    }
    return prefix;
}
