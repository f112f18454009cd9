#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// An application with a window on screen: the window that stands for it and the identifier of the
// application (on X11 the class part of the window's WM_CLASS).
struct RunningApplication {
    quint64 window = 0;
    std::optional<QString> bundleIdentifier;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};
