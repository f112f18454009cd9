#pragma once

// Desktop fonts of several sizes, set in points and in pixels, for the tests of text sizes that
// follow the desktop's font.
#include <QFont>

#include <functional>
#include <vector>

struct DesktopFontCase {
    const char* name;
    // Gives a font this case's size.
    std::function<void(QFont&)> resize;
    // A font's size in this case's unit.
    std::function<qreal(const QFont&)> sizeOf;
    qreal base;
};

inline std::vector<DesktopFontCase> desktopFontCases() {
    const auto points = [](const QFont& f) { return f.pointSizeF(); };
    const auto pixels = [](const QFont& f) { return qreal(f.pixelSize()); };
    return {
        {"a 10-point desktop font", [](QFont& f) { f.setPointSizeF(10); }, points, 10},
        {"a 20-point desktop font", [](QFont& f) { f.setPointSizeF(20); }, points, 20},
        {"a 26-pixel desktop font", [](QFont& f) { f.setPixelSize(26); }, pixels, 26},
    };
}
