#pragma once

// What the tray tests see from outside the program: the X window tree, the mouse and keyboard
// through xdotool, and screenshots of the whole screen.

#include <QDir>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TrayProbe {

inline QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Whether a window of the program named `program` (its WM_CLASS) sits inside the panel of the
// tray host whose WM_CLASS class is `host`, as a docked icon does.
inline bool isDockedInTray(const QString& program, const QString& host = QStringLiteral("trayer")) {
    const QStringList lines = run("xwininfo", {"-root", "-tree"}).split(u'\n');
    // The window lines of the current path from the root, by indentation.
    QList<QPair<qsizetype, QString>> path;
    const QString ours = QStringLiteral("(\"%1\" ").arg(program);
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith("0x"))
            continue;
        const qsizetype indent = line.size() - line.trimmed().size();
        while (!path.isEmpty() && path.constLast().first >= indent)
            path.removeLast();
        if (trimmed.contains(ours)) {
            for (const auto& ancestor : path) {
                if (ancestor.second.contains(QStringLiteral("\"%1\")").arg(host)))
                    return true;
            }
        }
        path.append({indent, trimmed});
    }
    return false;
}

inline void click(const QPoint& point, int button) {
    run("xdotool", {"mousemove", QString::number(point.x()), QString::number(point.y()), "click",
                    QString::number(button)});
}

inline void key(const QString& name) {
    run("xdotool", {"key", name});
}

// Saves the whole screen as <build>/artifacts/<name>.png.
inline void screenshot(const QString& name) {
    const QString folder = QStringLiteral(QUILLBANK_ARTIFACT_DIR);
    QDir().mkpath(folder);
    run("import", {"-window", "root", QDir(folder).filePath(name + ".png")});
}

} // namespace TrayProbe
