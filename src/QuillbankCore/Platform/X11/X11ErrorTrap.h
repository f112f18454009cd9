#pragma once

struct _XDisplay;

// Catches the X errors that the requests made on one display during its lifetime cause, instead
// of letting the default handler end the program. Installed for one call only:
//
//     X11ErrorTrap trap(display);
//     XGrabKey(display, ...);
//     if (trap.failed()) ...
//
// Construction flushes the errors of earlier requests (XSync) so that they are not counted;
// failed() waits for the server to answer every request made so far. The previous handler is
// restored at destruction, after a last XSync. Traps may nest; errors on displays that no trap
// watches go to the handler that was installed before the outermost trap.
class X11ErrorTrap final {
public:
    explicit X11ErrorTrap(_XDisplay* display);
    ~X11ErrorTrap();

    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Whether any request made since construction failed.
    bool failed();
    // The X error code of the first failure (BadAccess is 10), or 0.
    int errorCode();

    // Records an error for the innermost trap that watches `display`; false when none does.
    static bool record(_XDisplay* display, int errorCode);

private:
    _XDisplay* m_display;
    X11ErrorTrap* m_outer;
    // The Xlib handler installed before this trap (an XErrorHandler, kept opaque here).
    void (*m_previousHandler)();
    int m_errorCode = 0;
};
