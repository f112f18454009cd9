#pragma once

#include "Platform/FloatingWindowHints.h"

// EWMH hints for a floating window on X11, set on Qt's own connection so that they are ordered
// with Qt's requests for the same window: _NET_WM_DESKTOP "all desktops" and the sticky, skip-task-
// bar and skip-pager states, before every map. Does nothing where the application does not run on
// X11.
class X11FloatingWindowHints final : public FloatingWindowHints {
public:
    X11FloatingWindowHints() = default;

    void prepare(QWindow* window) override;
};
