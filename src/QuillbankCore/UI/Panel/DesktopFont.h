#pragma once

#include <QFont>

// Text sizes on the desktop's font. The interface's text sizes were drawn against a body text of
// 13 points; each keeps its proportion to the font it is given (a control's own font, which
// follows the desktop's), in whatever unit that font is set: a 15-point field over a 10-point
// desktop font becomes 11.5 points, and the body text stays the desktop's size.
class DesktopFont final {
public:
    DesktopFont() = delete;

    // The body size the interface's sizes are drawn against.
    static constexpr qreal designBodySize = 13;

    // `base` at the size that `designSize` bears to the body size.
    static QFont scaled(const QFont& base, qreal designSize);
};
