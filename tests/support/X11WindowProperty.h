#pragma once

// Reading another program's window properties from outside, as the end-to-end tests and the
// benchmarks that watch the program do.

#include <X11/Xlib.h>

// The one 32-bit value of `window`'s `property` of `type` (a window, a time, a process id); 0
// when it has none of that form.
inline unsigned long singlePropertyValue(Display* display, Window window, Atom property,
                                         Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format,
                           &count, &remaining, &data) == Success &&
        data && count == 1 && format == 32)
        value = *reinterpret_cast<const unsigned long*>(data);
    if (data)
        XFree(data);
    return value;
}
