// The panel's frame on a screen: the size the user gave it held within the screen's available
// area, placed centred and lifted, and never with its search field out of the area.
#include "UI/Panel/PanelGeometry.h"

#include <gtest/gtest.h>

namespace {

struct GeometryCase {
    const char* name;
    QRect available;
    QSize wanted;
    QRect expected;
};

void PrintTo(const GeometryCase& c, std::ostream* os) {
    *os << c.name;
}

// The panel's content needs this much; the lift is the panel's own.
const QSize minimum(482, 362);
constexpr int lift = 40;

class PanelGeometryWithin : public testing::TestWithParam<GeometryCase> {};

TEST_P(PanelGeometryWithin, HoldsTheSizeToTheAreaAndThePanelInsideIt) {
    const GeometryCase& c = GetParam();
    const QRect frame = PanelGeometry::within(c.available, c.wanted, minimum, lift);
    EXPECT_EQ(frame, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    PanelGeometry, PanelGeometryWithin,
    testing::Values(
        // y = 437.5 - 220 - 40 = 177.5, rounded.
        GeometryCase{"FitsAsGiven", QRect(0, 0, 1440, 875), QSize(520, 440),
                     QRect(460, 178, 520, 440)},
        GeometryCase{"TheLargestStoredSize", QRect(0, 0, 1280, 800), QSize(16384, 16384),
                     QRect(0, 0, 1280, 800)},
        GeometryCase{"SavedOnALargerMonitor", QRect(0, 0, 1280, 800), QSize(2000, 1500),
                     QRect(0, 0, 1280, 800)},
        GeometryCase{"TooWideOnly", QRect(0, 0, 1280, 800), QSize(2000, 440),
                     QRect(0, 140, 1280, 440)},
        // Lifted, its top would be 35 above the area: the search field stays inside.
        GeometryCase{"TallEnoughForTheLiftToTakeItOut", QRect(0, 0, 1280, 800), QSize(520, 790),
                     QRect(380, 0, 520, 790)},
        GeometryCase{"ASecondScreenBelowAPanelBar", QRect(1920, 32, 1280, 992),
                     QSize(16384, 16384), QRect(1920, 32, 1280, 992)},
        GeometryCase{"SmallerThanTheContentAllows", QRect(0, 0, 1440, 875), QSize(10, 10),
                     QRect(479, 217, 482, 362)},
        // Nothing fits: the panel keeps its minimum, from the area's top-left corner.
        GeometryCase{"AnAreaSmallerThanTheMinimum", QRect(100, 50, 400, 300), QSize(520, 440),
                     QRect(100, 50, 482, 362)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
