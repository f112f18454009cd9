#pragma once

#include <QString>

// The X session the program needs, checked before Qt connects (Qt ends the process when it cannot).
class X11Session final {
public:
    X11Session() = delete;

    // Empty when an X server answers at $DISPLAY; otherwise why not, in one sentence.
    static QString unavailableReason();
};
