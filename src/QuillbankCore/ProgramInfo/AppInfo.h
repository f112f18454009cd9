#pragma once

#include <QString>
#include <QUrl>

// The two application-wide locations that are not preferences.
class AppInfo final {
public:
    AppInfo() = delete;

    // The per-user folder that holds the history: the XDG data home (normally ~/.local/share)
    // followed by "Quillbank", as an absolute path. Computed anew on every call; it never creates,
    // checks or removes anything.
    static QString supportDirectory();

    // The project's support page. The same value on every call.
    static QUrl supportURL();
};
