#include "Platform/Wayland/DataControlGlobals.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

namespace {

using Protocol = DataControlGlobals::Protocol;
using Binding = DataControlGlobals::Binding;
using Announcement = std::tuple<const char*, uint32_t, uint32_t>; // interface, name, version

struct Case {
    const char* desktop;
    std::vector<Announcement> globals;
    std::vector<uint32_t> removed;
    std::optional<Binding> dataControl;
    std::optional<uint32_t> seat;
};

// What the compositors measured here announce, and what the clipboard binds there.
const std::vector<Case> cases = {
    {"sway: wlr version 2",
     {{"wl_compositor", 1, 5}, {"zwlr_data_control_manager_v1", 24, 2}, {"wl_seat", 36, 7}},
     {},
     Binding{Protocol::wlr, 24, 2},
     36},
    {"a newer wlr than we speak is bound at ours",
     {{"zwlr_data_control_manager_v1", 4, 7}, {"wl_seat", 5, 9}},
     {},
     Binding{Protocol::wlr, 4, 2},
     5},
    {"wlr version 1: the clipboard without the primary selection",
     {{"zwlr_data_control_manager_v1", 4, 1}, {"wl_seat", 5, 1}},
     {},
     Binding{Protocol::wlr, 4, 1},
     5},
    {"ext is preferred, whichever comes first",
     {{"zwlr_data_control_manager_v1", 3, 2}, {"ext_data_control_manager_v1", 8, 1}, {"wl_seat", 9, 8}},
     {},
     Binding{Protocol::ext, 8, 1},
     9},
    {"GNOME: no data control", {{"wl_seat", 2, 8}, {"wl_data_device_manager", 3, 3}}, {},
     std::nullopt, 2},
    {"no seat", {{"zwlr_data_control_manager_v1", 4, 2}}, {}, Binding{Protocol::wlr, 4, 2},
     std::nullopt},
    {"a manager that went away is not bound",
     {{"ext_data_control_manager_v1", 8, 1}, {"zwlr_data_control_manager_v1", 3, 2}, {"wl_seat", 9, 8}},
     {8},
     Binding{Protocol::wlr, 3, 2},
     9},
    {"the first of two seats",
     {{"wl_seat", 11, 7}, {"wl_seat", 12, 7}, {"ext_data_control_manager_v1", 8, 1}},
     {},
     Binding{Protocol::ext, 8, 1},
     11},
};

} // namespace

TEST(DataControlGlobalsTests, bindsWhatTheCompositorOffers) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        DataControlGlobals globals;
        for (const auto& [interface, name, version] : c.globals)
            globals.announce(interface, name, version);
        for (uint32_t name : c.removed)
            globals.remove(name);
        EXPECT_EQ(globals.dataControl(), c.dataControl);
        EXPECT_EQ(globals.seatName(), c.seat);
    }
}
