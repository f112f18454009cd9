#pragma once

#include <QByteArray>
#include <QString>

// Starts the program when the user logs in, through the desktop's XDG autostart folder: the entry
// "quillbank.desktop" in $XDG_CONFIG_HOME/autostart runs the executable that is running now.
// Nothing is remembered and the entry is never read back: each call writes or removes it again.
class LaunchAtLoginService final {
public:
    LaunchAtLoginService() = delete;

    // Writes the entry (true) or removes it (false) for the running executable. A failure leaves
    // the preference as the user chose it and prints one warning line on stderr.
    static void setEnabled(bool enabled);

    // The same in `autostartFolder` for `executablePath`; returns whether it succeeded.
    static bool setEnabled(bool enabled, const QString& autostartFolder,
                           const QString& executablePath);

    // $XDG_CONFIG_HOME/autostart (normally ~/.config/autostart).
    static QString autostartFolder();
    static QString entryFileName();

    // The Desktop Entry file that starts `executablePath`.
    static QByteArray desktopEntry(const QString& executablePath);
    // `path` as the one argument of an Exec key: quoted, with the escapes that the Desktop Entry
    // rules require inside quotes and in string values, and '%' doubled.
    static QString execArgument(const QString& path);
};
