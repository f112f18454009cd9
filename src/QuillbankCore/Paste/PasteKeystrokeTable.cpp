#include "PasteKeystrokeTable.h"

#include <QLatin1StringView>

namespace {

struct Terminal {
    QLatin1StringView name;
    PasteKeystroke keystroke;
};

// Terminals bind Ctrl+Shift+V to a paste of the clipboard, except those of the X Toolkit's age,
// which paste only the primary selection, on Shift+Insert (Ctrl+Shift+V reaches their shell as a
// Ctrl+V).
constexpr Terminal terminals[] = {
    {QLatin1StringView("xterm"), PasteKeystroke::shiftInsert},
    {QLatin1StringView("uxterm"), PasteKeystroke::shiftInsert},
    {QLatin1StringView("urxvt"), PasteKeystroke::shiftInsert},
    {QLatin1StringView("rxvt"), PasteKeystroke::shiftInsert},
    {QLatin1StringView("rxvt-unicode"), PasteKeystroke::shiftInsert},
    {QLatin1StringView("aterm"), PasteKeystroke::shiftInsert},
    {QLatin1StringView("eterm"), PasteKeystroke::shiftInsert},
    // Built on VTE.
    {QLatin1StringView("gnome-terminal"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("gnome-terminal-server"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("xfce4-terminal"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("lxterminal"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("tilix"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("terminator"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("mate-terminal"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("sakura"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("guake"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("tilda"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("roxterm"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("kgx"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("org.gnome.console"), PasteKeystroke::controlShiftV},
    // Others.
    {QLatin1StringView("konsole"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("yakuake"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("kitty"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("alacritty"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("st"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("st-256color"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("stterm"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("org.wezfurlong.wezterm"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("wezterm"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("foot"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("footclient"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("qterminal"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("terminology"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("cool-retro-term"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("deepin-terminal"), PasteKeystroke::controlShiftV},
    {QLatin1StringView("termite"), PasteKeystroke::controlShiftV},
};

std::optional<PasteKeystroke> terminalKeystroke(const QString& name) {
    for (const Terminal& terminal : terminals) {
        if (name.compare(terminal.name, Qt::CaseInsensitive) == 0)
            return terminal.keystroke;
    }
    return std::nullopt;
}

} // namespace

PasteKeystroke
PasteKeystrokeTable::forWindow(const std::optional<Workspace::WindowClass>& windowClass) {
    if (!windowClass)
        return PasteKeystroke::controlV;
    if (const auto keystroke = terminalKeystroke(windowClass->className))
        return *keystroke;
    if (const auto keystroke = terminalKeystroke(windowClass->instance))
        return *keystroke;
    return PasteKeystroke::controlV;
}
