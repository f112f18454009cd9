#pragma once

struct _XDisplay;

// Qt's Xlib display, which shares Qt's xcb connection; none when the application is not on X11.
_XDisplay* qtX11Display();
