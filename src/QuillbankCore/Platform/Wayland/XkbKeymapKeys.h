#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>

struct xkb_keymap;

// Where the keys of a keyboard map are: which key gives a symbol and which modifier bit a
// modifier sets. A virtual keyboard types with the user's own map, so that the key sent for "v"
// is the one that gives "v" on it (on Dvorak, not the key at the V position).
class XkbKeymapKeys final {
public:
    // The map from its text (the xkb text format a compositor sends); none when it does not
    // compile.
    static std::optional<XkbKeymapKeys> fromText(const QByteArray& text);
    // The text of the map the keyboard files make for a layout and variant; empty ones take the
    // environment's defaults (XKB_DEFAULT_LAYOUT and the like), then the system's. Null-terminated,
    // as a compositor sends it; empty when none can be made.
    static QByteArray textFor(const char* layout = nullptr, const char* variant = nullptr);

    // The map written out again: two texts of the same map, written differently, give the same.
    QByteArray text() const;

    // The evdev code of the first key that gives `keysym` on the first layout without a
    // modifier; none when no key does.
    std::optional<uint32_t> keyFor(uint32_t keysym) const;
    // The bit of the named modifier ("Control", "Shift") in the modifier masks; 0 when the map
    // has no such modifier.
    uint32_t modifierMask(const char* name) const;

private:
    explicit XkbKeymapKeys(std::shared_ptr<xkb_keymap> keymap);

    std::shared_ptr<xkb_keymap> m_keymap;
};
