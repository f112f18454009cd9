#pragma once

// Drives the real quillbank program from outside, as a user and the desktop would: starts it with
// the XDG folders of the test's X server, copies with xclip, presses keys with xdotool, finds its
// windows by process id, reads its database with sqlite3 and keeps screenshots as artifacts.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

inline constexpr int timeoutMs = 15000;

// A process that runs until the test ends; its output is collected line by line.
class BackgroundProcess final {
public:
    BackgroundProcess(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_output += QString::fromUtf8(m_process.readAllStandardOutput()); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_errors += QString::fromUtf8(m_process.readAllStandardError()); });
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
    }
    ~BackgroundProcess() {
        m_process.kill();
        m_process.waitForFinished();
    }

    bool waitForLine(const QString& line) {
        return QTest::qWaitFor([&] { return m_output.split('\n').contains(line); }, timeoutMs);
    }
    QString output() const { return m_output; }
    QString errors() const { return m_errors; }
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QString m_output;
    QString m_errors;
};

struct ProgramWindow {
    QString id;
    QString name;
    QRect geometry;
};

class ProgramDriver {
public:
    // Runs a command to its end and gives its standard output, trimmed.
    static QString run(const QString& program, const QStringList& arguments,
                       const QByteArray& input = {}) {
        QProcess process;
        process.start(program, arguments);
        if (!input.isEmpty()) process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(timeoutMs);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            qWarning("%s %s: exit %d, %s", qPrintable(program), qPrintable(arguments.join(' ')),
                     process.exitCode(), process.readAllStandardError().constData());
        }
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    static QString dataFolder() {
        return QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("Quillbank");
    }
    static QString databasePath() { return QDir(dataFolder()).filePath("quillbank.sqlite"); }
    static QString configFolder() {
        return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Quillbank");
    }

    static void writePreferences(const QByteArray& json) {
        QDir().mkpath(configFolder());
        QFile file(QDir(configFolder()).filePath("preferences.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    // One value a line, columns separated by '|'.
    static QStringList query(const QString& sql) {
        const QString out = run("sqlite3", {"-readonly", "-cmd", ".timeout 5000", databasePath(), sql});
        return out.isEmpty() ? QStringList{} : out.split('\n');
    }
    static int entryCount() {
        const QStringList rows = query("SELECT count(*) FROM clipboardItem");
        return rows.isEmpty() ? -1 : rows.first().toInt();
    }
    static bool waitForEntryCount(int count) {
        return QTest::qWaitFor([&] { return entryCount() == count; }, timeoutMs);
    }

    static QProcessEnvironment programEnvironment() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        return environment;
    }

    void start(const QStringList& arguments = {},
               const QProcessEnvironment& environment = programEnvironment()) {
        m_program = std::make_unique<BackgroundProcess>(QUILLBANK_PROGRAM, arguments, environment);
        ASSERT_TRUE(m_program->process().waitForStarted(timeoutMs));
    }

    // Starts the program and waits until its tray icon is embedded and its history is open.
    void launch() {
        start();
        ASSERT_TRUE(waitForWindow(isTrayIcon)) << "no tray icon";
        ASSERT_TRUE(QTest::qWaitFor([] { return entryCount() >= 0; }, timeoutMs)) << "no database";
    }

    // Another start of the program, run to its end.
    struct Finished {
        int exitCode = -1;
        QString output;
        QString errors;
    };
    static Finished runProgram(const QStringList& arguments,
                               const QProcessEnvironment& environment = programEnvironment()) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QUILLBANK_PROGRAM, arguments);
        const bool ended = process.waitForFinished(timeoutMs);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        return {ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    BackgroundProcess& program() { return *m_program; }

    // The program's windows that are mapped now.
    std::vector<ProgramWindow> visibleWindows() const {
        std::vector<ProgramWindow> windows;
        const QString ids = run("xdotool", {"search", "--onlyvisible", "--pid",
                                            QString::number(m_program->pid())});
        for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
            ProgramWindow window{id, run("xdotool", {"getwindowname", id}), {}};
            // "X=..\nY=..\nWIDTH=..\nHEIGHT=.." for the window's absolute place.
            const QStringList shell =
                run("xdotool", {"getwindowgeometry", "--shell", id}).split('\n');
            QHash<QString, int> values;
            for (const QString& line : shell) {
                const auto parts = line.split('=');
                if (parts.size() == 2) values.insert(parts[0], parts[1].toInt());
            }
            window.geometry = QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
            windows.push_back(window);
        }
        return windows;
    }

    // The first mapped window of the program that satisfies `match`.
    template <typename Match>
    std::optional<ProgramWindow> window(Match match) const {
        for (const ProgramWindow& window : visibleWindows()) {
            if (match(window)) return window;
        }
        return std::nullopt;
    }
    template <typename Match>
    std::optional<ProgramWindow> waitForWindow(Match match) const {
        std::optional<ProgramWindow> found;
        (void)QTest::qWaitFor([&] { return (found = window(match)).has_value(); }, timeoutMs);
        return found;
    }
    template <typename Match>
    bool waitForNoWindow(Match match) const {
        return QTest::qWaitFor([&] { return !window(match).has_value(); }, timeoutMs);
    }

    static QString activeWindowName() { return run("xdotool", {"getactivewindow", "getwindowname"}); }

    // For failure messages: what the program shows now.
    std::string describeWindows() const {
        QString text;
        for (const ProgramWindow& window : visibleWindows()) {
            text += QString("%1 \"%2\" %3x%4+%5+%6\n")
                        .arg(window.id, window.name)
                        .arg(window.geometry.width())
                        .arg(window.geometry.height())
                        .arg(window.geometry.x())
                        .arg(window.geometry.y());
        }
        return (text + "active: " + activeWindowName() + "\n").toStdString();
    }

    // For failure messages where the program may be stuck: its windows, what it printed and where
    // each of its threads stands.
    std::string describeProgram() {
        std::string text = describeWindows() + "stderr: " + m_program->errors().toStdString() + "\n";
        if (!QStandardPaths::findExecutable("gdb").isEmpty() && m_program->isRunning()) {
            QProcess gdb;
            gdb.start("gdb", {"-p", QString::number(m_program->pid()), "-batch", "-nx", "-ex",
                              "thread apply all bt 12"});
            gdb.waitForFinished(timeoutMs);
            text += QString::fromUtf8(gdb.readAllStandardOutput()).toStdString();
        }
        return text;
    }

    // The tray icon: the small window that the tray host embeds.
    static bool isTrayIcon(const ProgramWindow& window) {
        return window.geometry.width() <= 64 && window.geometry.height() <= 64;
    }
    // The panel: the large window without a title of its own.
    static bool isPanel(const ProgramWindow& window) {
        return window.geometry.width() >= 480 && window.geometry.height() >= 360;
    }

    static void key(const QString& keys) { run("xdotool", {"key", "--clearmodifiers", keys}); }
    static void type(const QString& text) { run("xdotool", {"type", "--delay", "30", text}); }
    static void click(const QString& windowId, int x, int y, int button = 1) {
        run("xdotool", {"mousemove", "--window", windowId, QString::number(x), QString::number(y),
                        "click", QString::number(button)});
    }

    // Another client takes the clipboard with one target and keeps it until it is replaced.
    void copy(const QString& target, const QByteArray& bytes) {
        const QString path = m_files.filePath(QString("copy-%1").arg(m_clients.size()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        m_clients.push_back(std::make_unique<BackgroundProcess>(
            "xclip", QStringList{"-quiet", "-selection", "clipboard", "-t", target, "-i", path}));
        // xclip owns the selection once it reads back what it offers.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return run("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"})
                    .split('\n')
                    .contains(target);
            },
            timeoutMs));
    }
    void copyText(const QString& text) { copy("UTF8_STRING", text.toUtf8()); }
    static QString clipboardText() { return run("xclip", {"-selection", "clipboard", "-o"}); }

    // A window of another program with a focused text field; it reports its text on stdout.
    BackgroundProcess& startTarget() {
        m_clients.push_back(std::make_unique<BackgroundProcess>(CAPTURE_E2E_HELPER, QStringList{"target"}));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return run("xdotool", {"getactivewindow", "getwindowname"}) == "Paste target"; },
            timeoutMs));
        return *m_clients.back();
    }

    // The whole screen, or one window of it.
    static void screenshot(const QString& name, const QString& window = "root") {
        QDir().mkpath(E2E_ARTIFACT_DIR);
        run("import", {"-window", window, QDir(E2E_ARTIFACT_DIR).filePath(name + ".png")});
    }

    QTemporaryDir m_files;

private:
    std::unique_ptr<BackgroundProcess> m_program;
    std::vector<std::unique_ptr<BackgroundProcess>> m_clients;
};
