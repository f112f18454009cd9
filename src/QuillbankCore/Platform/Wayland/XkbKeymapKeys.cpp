#include "XkbKeymapKeys.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>

namespace {

// Keycodes of the xkb maps are the evdev codes moved up by 8.
constexpr uint32_t evdevOffset = 8;

std::shared_ptr<xkb_context> newContext() {
    return std::shared_ptr<xkb_context>(xkb_context_new(XKB_CONTEXT_NO_FLAGS), xkb_context_unref);
}

} // namespace

XkbKeymapKeys::XkbKeymapKeys(std::shared_ptr<xkb_keymap> keymap)
    : m_keymap(std::move(keymap)) {}

std::optional<XkbKeymapKeys> XkbKeymapKeys::fromText(const QByteArray& text) {
    const std::shared_ptr<xkb_context> context = newContext();
    if (!context)
        return std::nullopt;
    // The text may carry its terminating zero, or not.
    const QByteArray terminated = text.endsWith('\0') ? text.chopped(1) : text;
    xkb_keymap* keymap = xkb_keymap_new_from_string(context.get(), terminated.constData(),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return std::nullopt;
    return XkbKeymapKeys(std::shared_ptr<xkb_keymap>(keymap, xkb_keymap_unref));
}

QByteArray XkbKeymapKeys::textFor(const char* layout, const char* variant) {
    const std::shared_ptr<xkb_context> context = newContext();
    if (!context)
        return {};
    xkb_rule_names names{};
    names.layout = layout;
    names.variant = variant;
    xkb_keymap* keymap =
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return {};
    return XkbKeymapKeys(std::shared_ptr<xkb_keymap>(keymap, xkb_keymap_unref)).text();
}

QByteArray XkbKeymapKeys::text() const {
    char* text = xkb_keymap_get_as_string(m_keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text)
        return {};
    QByteArray result(text, qsizetype(strlen(text)) + 1);
    free(text);
    return result;
}

std::optional<uint32_t> XkbKeymapKeys::keyFor(uint32_t keysym) const {
    const xkb_keycode_t first = xkb_keymap_min_keycode(m_keymap.get());
    const xkb_keycode_t last = xkb_keymap_max_keycode(m_keymap.get());
    for (xkb_keycode_t key = first; key <= last && key != 0; ++key) {
        const xkb_keysym_t* symbols = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(m_keymap.get(), key, 0, 0, &symbols);
        if (count == 1 && symbols[0] == keysym && key >= evdevOffset)
            return key - evdevOffset;
    }
    return std::nullopt;
}

uint32_t XkbKeymapKeys::modifierMask(const char* name) const {
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(m_keymap.get(), name);
    if (index == XKB_MOD_INVALID || index >= 32)
        return 0;
    return uint32_t(1) << index;
}
