#pragma once

#include <QRect>
#include <QSize>

// Where the panel goes on a screen and how large it is there. The size the user gave it is held
// within the screen's available area, so that a size kept from a larger monitor, or written by
// hand, never puts the search field out of reach; the panel is centred horizontally with its
// centre lifted above the area's centre, and pushed back inside the area where the lift would
// take it out.
class PanelGeometry final {
public:
    PanelGeometry() = delete;

    // The panel's frame on `available` for the size `wanted`: no larger than the area, no smaller
    // than `minimum`. An area smaller than `minimum` gets the panel at its minimum with its
    // top-left corner at the area's, where the search field is.
    static QRect within(const QRect& available, const QSize& wanted, const QSize& minimum,
                        int lift);
};
