#pragma once

#include "Platform/Workspace.h"

#include <memory>

class WaylandDeskConnection;

// The workspace of a Wayland desk that tells its toplevels (foreign toplevel management). An X11
// window in front (through Xwayland) is the X11 workspace's, as on an X11 desktop; when no X11
// window has the keyboard, the application in front is the activated toplevel, known by its app
// id, which is also both parts of its window class. Links open as on X11.
class WaylandWorkspace final : public Workspace {
public:
    WaylandWorkspace(std::shared_ptr<WaylandDeskConnection> desk, std::shared_ptr<Workspace> x11);
    ~WaylandWorkspace() override;

    // Whether a window number stands for a toplevel of the desk rather than an X11 window (X11
    // window numbers never reach this bit).
    static bool isToplevel(quint64 window);

    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<WindowClass> windowClass(quint64 window) override;
    void activate(const RunningApplication& application) override;
    void openURL(const QUrl& url) override;

private:
    std::shared_ptr<WaylandDeskConnection> m_desk;
    std::shared_ptr<Workspace> m_x11;
};
