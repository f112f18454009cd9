#pragma once

#include <memory>

class QWindow;

// What the desktop is told about a floating utility window beyond what the toolkit's window flags
// say. Main thread only.
class FloatingWindowHints {
public:
    virtual ~FloatingWindowHints() = default;

    // Before each time the window is shown: it appears on every virtual desktop and stays out of
    // the task bar and the pager. Does nothing to a visible window.
    virtual void prepare(QWindow* window) = 0;

    // The implementation for the desktop the program runs on; one that does nothing elsewhere.
    static std::unique_ptr<FloatingWindowHints> makeDefault();

protected:
    FloatingWindowHints() = default;
    FloatingWindowHints(const FloatingWindowHints&) = delete;
    FloatingWindowHints& operator=(const FloatingWindowHints&) = delete;
};
