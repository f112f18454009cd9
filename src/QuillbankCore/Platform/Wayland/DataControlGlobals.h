#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

// The globals that a Wayland compositor advertises, as far as the clipboard needs them: which
// data-control manager to bind, at which version, and the seat whose selection it watches.
// Filled from the registry's announcements; knows nothing of the connection.
class DataControlGlobals final {
public:
    enum class Protocol {
        // ext_data_control_manager_v1: the newer desktops are moving to it.
        ext,
        // zwlr_data_control_manager_v1: sway, Hyprland, river, KWin.
        wlr,
    };

    struct Binding {
        Protocol protocol;
        uint32_t name;
        uint32_t version;

        friend bool operator==(const Binding&, const Binding&) = default;
    };

    // The newest version of each protocol that this program speaks.
    static constexpr uint32_t extVersion = 1;
    static constexpr uint32_t wlrVersion = 2;

    // One announcement of wl_registry.global.
    void announce(const QByteArray& interface, uint32_t name, uint32_t version);
    // A wl_registry.global_remove.
    void remove(uint32_t name);

    // The manager to bind, the ext one where both are offered; none where neither is (GNOME).
    std::optional<Binding> dataControl() const;
    // The name of the first seat announced; its selection is the clipboard.
    std::optional<uint32_t> seatName() const;

private:
    struct Global {
        QByteArray interface;
        uint32_t name;
        uint32_t version;
    };
    std::optional<Global> first(const QByteArray& interface) const;

    QList<Global> m_globals;
};
