#pragma once

#include "Platform/Workspace.h"

#include <memory>

class XlibDisplay;

// The workspace of an X11 desktop. The application in front is the root window's
// _NET_ACTIVE_WINDOW (the keyboard focus where no window manager keeps it); its identifier is the
// class part of its WM_CLASS. Activation asks the window manager (EWMH), or sets the focus itself
// where none runs. Without an X display there is no application in front and activation does
// nothing.
class X11Workspace final : public Workspace {
public:
    X11Workspace();
    ~X11Workspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<WindowClass> windowClass(quint64 window) override;
    void activate(const RunningApplication& application) override;
    void openURL(const QUrl& url) override;

private:
    std::unique_ptr<XlibDisplay> m_display;
};
