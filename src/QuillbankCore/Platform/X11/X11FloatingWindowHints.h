#pragma once

#include "Platform/FloatingWindowHints.h"

#include <QObject>

// EWMH hints for a floating window on X11, sent on Qt's own connection so that they are ordered
// with Qt's requests for the same window: _NET_WM_DESKTOP "all desktops" and the sticky, skip-task-
// bar and skip-pager states before every map; after a show, a _NET_ACTIVE_WINDOW request in a
// pager's name once the window is mapped, which window managers that prevent focus stealing
// honour. Does nothing where the application does not run on X11.
class X11FloatingWindowHints final : public QObject, public FloatingWindowHints {
    Q_OBJECT

public:
    X11FloatingWindowHints();
    ~X11FloatingWindowHints() override;

    void prepare(QWindow* window) override;
    void activate(QWindow* window) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestActivation(QWindow* window);
};
