#pragma once

#include "RunningApplication.h"

#include <QString>
#include <QUrl>

#include <optional>

// The desktop around the program: which application is in front, bringing one back to the front,
// and opening links. Used on the main thread only.
class Workspace {
public:
    // Both parts of a window's WM_CLASS: the instance name (often changed by a command-line
    // option) and the class name of the program.
    struct WindowClass {
        QString instance;
        QString className;
    };

    virtual ~Workspace() = default;

    // The application whose window is in front and receives typed keys, or none.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // The class of the window, read now; none when it has none or is gone.
    virtual std::optional<WindowClass> windowClass(quint64 window) = 0;
    // Asks the application to come to the front; returns at once.
    virtual void activate(const RunningApplication& application) = 0;
    // Hands the URL to its default handler.
    virtual void openURL(const QUrl& url) = 0;
};
