#include "WaylandWorkspace.h"

#include "WaylandDeskConnection.h"

namespace {

constexpr quint64 toplevelBit = quint64(1) << 63;

} // namespace

WaylandWorkspace::WaylandWorkspace(std::shared_ptr<WaylandDeskConnection> desk,
                                   std::shared_ptr<Workspace> x11)
    : m_desk(std::move(desk))
    , m_x11(std::move(x11)) {}

WaylandWorkspace::~WaylandWorkspace() = default;

bool WaylandWorkspace::isToplevel(quint64 window) {
    return window & toplevelBit;
}

std::optional<RunningApplication> WaylandWorkspace::frontmostApplication() {
    // Xwayland names no active window while a native one has the keyboard.
    if (std::optional<RunningApplication> x11 = m_x11->frontmostApplication())
        return x11;
    const std::optional<WaylandDeskConnection::Toplevel> toplevel = m_desk->activatedToplevel();
    if (!toplevel)
        return std::nullopt;
    return RunningApplication{toplevel->id | toplevelBit, toplevel->appId};
}

std::optional<Workspace::WindowClass> WaylandWorkspace::windowClass(quint64 window) {
    if (!isToplevel(window))
        return m_x11->windowClass(window);
    const std::optional<QString> appId = m_desk->appIdOf(window & ~toplevelBit);
    if (!appId)
        return std::nullopt;
    return WindowClass{*appId, *appId};
}

void WaylandWorkspace::activate(const RunningApplication& application) {
    if (isToplevel(application.window))
        m_desk->activate(application.window & ~toplevelBit);
    else
        m_x11->activate(application);
}

void WaylandWorkspace::openURL(const QUrl& url) {
    m_x11->openURL(url);
}
