#pragma once

#include "Platform/PlatformServices.h"

// Picks each service's implementation from what the session offers: the clipboard through the
// Wayland data-control protocol where the compositor advertises a manager for it, through X11
// (Xwayland, where a Wayland session has one) everywhere else; the paste shortcut through a
// virtual keyboard and the window in front through the toplevels' app ids where the compositor
// offers them, through X11 otherwise; the other services through X11.
class PlatformServicesFactory final {
public:
    PlatformServicesFactory() = delete;

    // Needs the QGuiApplication.
    static PlatformServices forSession();
};
