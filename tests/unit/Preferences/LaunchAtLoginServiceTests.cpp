#include "Preferences/InMemoryUserDefaults.h"
#include "Preferences/LaunchAtLoginService.h"
#include "Preferences/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a desktop tool on the entry; its exit code, and its output on failure.
int runTool(const QString& program, const QStringList& arguments, QString* output = nullptr,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitCode();
}

// Everything a single stderr capture saw, split into lines.
QStringList stderrLines(const std::string& captured) {
    return QString::fromStdString(captured).split(u'\n', Qt::SkipEmptyParts);
}

class LaunchAtLoginServiceTest : public testing::Test {
public:
    QString autostart() const { return m_dir.filePath("config/autostart"); }
    QString entryPath() const { return autostart() + "/quillbank.desktop"; }

protected:
    // A program at `path` that writes its own $0 into the file named by $MARKER.
    void makeProgram(const QString& path) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nprintf '%s' \"$0\" > \"$MARKER\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_dir;
};

} // namespace

// The entry is checked by the desktop's own tools: the validator accepts it, and a launcher that
// reads it starts exactly the program it names, whatever characters the path holds.
TEST_F(LaunchAtLoginServiceTest, EntryStartsTheProgramThroughADesktopLauncher) {
    const QStringList names = {
        "bin/quillbank",
        "My Programs/Quill Bank/quillbank",
        "odd \"quoted\" $HOME `date` back\\slash it's/quillbank",
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString program = m_dir.filePath(name);
        makeProgram(program);

        ASSERT_TRUE(LaunchAtLoginService::setEnabled(true, autostart(), program));

        const QString entry = QString::fromUtf8(readAll(entryPath()));
        EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
        EXPECT_TRUE(entry.contains("\nType=Application\n"));
        EXPECT_TRUE(entry.contains("\nName=Quillbank\n"));
        QString report;
        EXPECT_EQ(runTool("desktop-file-validate", {entryPath()}, &report), 0)
            << report.toStdString();
        EXPECT_TRUE(report.isEmpty()) << report.toStdString();

        const QString marker = m_dir.filePath("started");
        QFile::remove(marker);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MARKER", marker);
        EXPECT_EQ(runTool("gio", {"launch", entryPath()}, &report, environment), 0)
            << report.toStdString();
        // The shell creates the marker before it writes to it: wait for what it writes.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QString::fromUtf8(readAll(marker)) == program; }, 30000))
            << readAll(marker).toStdString();
    }
}

// '%' starts a field code in Exec, so a literal one is written twice; the validator agrees.
TEST_F(LaunchAtLoginServiceTest, PercentSignInThePathIsEscaped) {
    const QString program = m_dir.filePath("100% sure/quillbank");
    ASSERT_TRUE(LaunchAtLoginService::setEnabled(true, autostart(), program));
    const QString entry = QString::fromUtf8(readAll(entryPath()));
    EXPECT_TRUE(entry.contains("100%% sure/quillbank\"\n")) << entry.toStdString();
    QString report;
    EXPECT_EQ(runTool("desktop-file-validate", {entryPath()}, &report), 0) << report.toStdString();
}

TEST_F(LaunchAtLoginServiceTest, EachCallRepeatsItsAction) {
    const QString program = m_dir.filePath("bin/quillbank");
    const QByteArray expected = LaunchAtLoginService::desktopEntry(program);

    testing::internal::CaptureStderr();
    ASSERT_TRUE(LaunchAtLoginService::setEnabled(true, autostart(), program));
    // Someone else changes the entry; switching on again writes it anew.
    QFile(entryPath()).open(QIODevice::WriteOnly);
    ASSERT_TRUE(LaunchAtLoginService::setEnabled(true, autostart(), program));
    EXPECT_EQ(readAll(entryPath()), expected);

    ASSERT_TRUE(LaunchAtLoginService::setEnabled(false, autostart(), program));
    EXPECT_FALSE(QFile::exists(entryPath()));
    // Nothing left to remove is no failure.
    ASSERT_TRUE(LaunchAtLoginService::setEnabled(false, autostart(), program));
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_TRUE(QDir(autostart()).isEmpty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Permissions do not stop the root user, so the failures come from a file where a folder must be
// and a folder where the entry must be.
TEST_F(LaunchAtLoginServiceTest, FailureWritesOneWarningLine) {
    struct Case {
        const char* name;
        bool enabled;
        std::function<void(LaunchAtLoginServiceTest&)> prepare;
    };
    const Case cases[] = {
        {"autostart folder is a file", true,
         [](LaunchAtLoginServiceTest& t) {
             QDir().mkpath(QFileInfo(t.autostart()).absolutePath());
             QFile(t.autostart()).open(QIODevice::WriteOnly);
         }},
        {"entry is a folder, on", true,
         [](LaunchAtLoginServiceTest& t) { QDir().mkpath(t.entryPath() + "/inside"); }},
        {"entry is a folder, off", false,
         [](LaunchAtLoginServiceTest& t) { QDir().mkpath(t.entryPath() + "/inside"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_dir.filePath("config")).removeRecursively();
        c.prepare(*this);

        testing::internal::CaptureStderr();
        EXPECT_FALSE(
            LaunchAtLoginService::setEnabled(c.enabled, autostart(), "/usr/bin/quillbank"));
        const QStringList lines = stderrLines(testing::internal::GetCapturedStderr());
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith("quillbank: could not ")) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(c.enabled ? "autostart" : "quillbank.desktop"));
    }
}

// The running program's own entry lands in $XDG_CONFIG_HOME/autostart; when it cannot be written,
// the preference stays as the user chose it.
TEST_F(LaunchAtLoginServiceTest, PreferenceSwitchesTheRunningProgramsEntry) {
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));

    SettingsStore settings(std::make_shared<InMemoryUserDefaults>());
    settings.onLaunchAtLoginChange = [](bool enabled) {
        LaunchAtLoginService::setEnabled(enabled);
    };

    settings.setLaunchAtLogin(true);
    EXPECT_EQ(readAll(entryPath()),
              LaunchAtLoginService::desktopEntry(QCoreApplication::applicationFilePath()));
    settings.setLaunchAtLogin(false);
    EXPECT_FALSE(QFile::exists(entryPath()));

    ASSERT_TRUE(QDir(autostart()).removeRecursively());
    ASSERT_TRUE(QFile(autostart()).open(QIODevice::WriteOnly));
    testing::internal::CaptureStderr();
    settings.setLaunchAtLogin(true);
    EXPECT_EQ(stderrLines(testing::internal::GetCapturedStderr()).size(), 1);
    EXPECT_TRUE(settings.launchAtLogin());

    qputenv("XDG_CONFIG_HOME", savedConfigHome);
}
