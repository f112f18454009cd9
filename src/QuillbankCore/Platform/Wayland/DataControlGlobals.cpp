#include "DataControlGlobals.h"

#include <algorithm>

void DataControlGlobals::announce(const QByteArray& interface, uint32_t name, uint32_t version) {
    m_globals.append({interface, name, version});
}

void DataControlGlobals::remove(uint32_t name) {
    m_globals.removeIf([name](const Global& global) { return global.name == name; });
}

std::optional<DataControlGlobals::Global>
DataControlGlobals::first(const QByteArray& interface) const {
    for (const Global& global : m_globals) {
        if (global.interface == interface && global.version >= 1)
            return global;
    }
    return std::nullopt;
}

std::optional<DataControlGlobals::Binding> DataControlGlobals::dataControl() const {
    if (const auto ext = first("ext_data_control_manager_v1"))
        return Binding{Protocol::ext, ext->name, std::min(ext->version, extVersion)};
    // Version 1 has no primary selection; the clipboard itself works the same.
    if (const auto wlr = first("zwlr_data_control_manager_v1"))
        return Binding{Protocol::wlr, wlr->name, std::min(wlr->version, wlrVersion)};
    return std::nullopt;
}

std::optional<uint32_t> DataControlGlobals::seatName() const {
    if (const auto seat = first("wl_seat"))
        return seat->name;
    return std::nullopt;
}
