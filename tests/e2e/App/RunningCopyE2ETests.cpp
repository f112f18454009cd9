// One running copy per session: a later start, with or without an action on its command line,
// reaches the running copy over the session bus (or the socket where there is no bus) and ends.
#include "BundleText.h"
#include "ProgramDriver.h"

#include <algorithm>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace {

const QString runningLine = "Quillbank is running: press ";

struct Channel {
    const char* name;
    // Where the session bus is: the one the X session gives, or one that cannot be reached.
    bool withBus;
};

void PrintTo(const Channel& channel, std::ostream* stream) { *stream << channel.name; }

// How a start reaches the session bus.
enum class Bus { session, unreachable, autolaunched };

QProcessEnvironment environmentWith(Bus bus) {
    QProcessEnvironment environment = ProgramDriver::programEnvironment();
    if (bus == Bus::unreachable)
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    // Without the variable, D-Bus starts a bus of its own for the X display.
    if (bus == Bus::autolaunched)
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
    return environment;
}

QProcessEnvironment environmentFor(const Channel& channel) {
    return environmentWith(channel.withBus ? Bus::session : Bus::unreachable);
}

bool isSettingsWindow(const ProgramWindow& window) {
    return window.name == bundleText("pt-BR", "settings.window.title");
}

// The tray's message balloon: wider than the icon, far lower than the panel.
bool isBalloon(const ProgramWindow& window) {
    return window.geometry.width() > 64 && window.geometry.height() < 200;
}

QString socketPath() {
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + "/quillbank/instance";
}

class RunningCopyE2E : public testing::TestWithParam<Channel>, protected ProgramDriver {
protected:
    bool waitForStartLine() {
        return QTest::qWaitFor([&] { return program().output().contains(runningLine); }, timeoutMs);
    }
};

} // namespace

// A plain second start shows the running copy's panel; --settings opens its settings and --quit
// ends it; each later start ends at once with 0, and no second copy stays.
TEST_P(RunningCopyE2E, LaterStartsHandTheirActionToTheRunningCopy) {
    const QProcessEnvironment environment = environmentFor(GetParam());
    start({}, environment);
    ASSERT_TRUE(waitForStartLine()) << program().errors().toStdString();

    const Finished second = runProgram({}, environment);
    EXPECT_EQ(second.exitCode, 0) << second.errors.toStdString();
    EXPECT_FALSE(second.output.contains(runningLine));
    EXPECT_TRUE(waitForWindow(isPanel)) << describeWindows();

    const Finished settings = runProgram({"--settings"}, environment);
    EXPECT_EQ(settings.exitCode, 0) << settings.errors.toStdString();
    EXPECT_TRUE(waitForWindow(isSettingsWindow)) << describeWindows();

    // The socket is there beside the bus too, for a start that sees another bus or none; only
    // this user reaches it.
    struct stat folder {}, file {};
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(socketPath()).path()).constData(), &folder), 0);
    ASSERT_EQ(::lstat(QFile::encodeName(socketPath()).constData(), &file), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(S_ISSOCK(file.st_mode));
    EXPECT_EQ(file.st_mode & 0077, 0u);

    const Finished quit = runProgram({"--quit"}, environment);
    EXPECT_EQ(quit.exitCode, 0) << quit.errors.toStdString();
    ASSERT_TRUE(program().process().waitForFinished(timeoutMs));
    EXPECT_EQ(program().process().exitCode(), 0);

    const Finished again = runProgram({"--quit"}, environment);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.errors.contains("Quillbank is not running")) << again.errors.toStdString();
}

// Without a running copy, --show starts one with its panel open; a later --show closes it.
TEST_P(RunningCopyE2E, ShowStartsACopyWithItsPanelWhenNoneRuns) {
    const QProcessEnvironment environment = environmentFor(GetParam());
    start({"--show"}, environment);
    ASSERT_TRUE(waitForStartLine()) << program().errors().toStdString();
    EXPECT_TRUE(waitForWindow(isPanel)) << describeWindows();

    const Finished toggle = runProgram({"--show"}, environment);
    EXPECT_EQ(toggle.exitCode, 0) << toggle.errors.toStdString();
    EXPECT_TRUE(waitForNoWindow(isPanel)) << describeWindows();
    EXPECT_TRUE(program().isRunning());
}

INSTANTIATE_TEST_SUITE_P(Channels, RunningCopyE2E,
                         testing::Values(Channel{"bus", true}, Channel{"socket", false}),
                         [](const testing::TestParamInfo<Channel>& info) {
                             return std::string(info.param.name);
                         });

// One running copy per user and display, whichever bus each start sees and even after its socket
// was removed: a later plain start shows the running copy's panel and ends, and --quit from the
// first start's side ends the one copy.
TEST(OneRunningCopyE2E, ALaterStartFindsTheRunningCopyWhateverItsWay) {
    struct Case {
        const char* name;
        Bus first;
        Bus later;
        bool removeSocket;
    };
    const Case cases[] = {
        {"without a bus, then with one", Bus::unreachable, Bus::session, false},
        {"with a bus, then without one", Bus::session, Bus::unreachable, false},
        {"with a bus, then with an autolaunched one", Bus::session, Bus::autolaunched, false},
        {"with an autolaunched bus, then with the session's", Bus::autolaunched, Bus::session, false},
        {"without a bus, its socket removed", Bus::unreachable, Bus::unreachable, true},
        {"with a bus, its socket removed, then without one", Bus::session, Bus::unreachable, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramDriver driver;
        const QProcessEnvironment first = environmentWith(c.first);
        driver.start({}, first);
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.program().output().contains(runningLine); },
                                    timeoutMs))
            << driver.program().errors().toStdString();
        if (c.removeSocket) {
            ASSERT_TRUE(QFile::remove(socketPath()));
        }

        const ProgramDriver::Finished later = ProgramDriver::runProgram({}, environmentWith(c.later));
        EXPECT_EQ(later.exitCode, 0) << later.errors.toStdString();
        EXPECT_FALSE(later.output.contains(runningLine)) << later.output.toStdString();
        EXPECT_TRUE(driver.waitForWindow(ProgramDriver::isPanel)) << driver.describeWindows();

        EXPECT_EQ(ProgramDriver::runProgram({"--quit"}, first).exitCode, 0);
        EXPECT_TRUE(driver.program().process().waitForFinished(timeoutMs));
    }
}

// Command lines that end at once, and starts refused in one line where the program cannot run.
TEST(CommandLineE2E, EachCommandLineEndsWithItsAnswer) {
    struct Case {
        const char* name;
        QStringList arguments;
        QStringList unset;
        int exitCode;
        QString output;
        QString errors;
    };
    const Case cases[] = {
        {"help", {"--help"}, {}, 0, "Usage: quillbank [--show | --settings | --quit", ""},
        {"version", {"--version"}, {}, 0, "Quillbank 0.1.0", ""},
        {"unknown option", {"--frobnicate"}, {}, 2, "", "unknown option --frobnicate"},
        {"two actions", {"--show", "--quit"}, {}, 2, "", "only one of"},
        {"no X display", {}, {"DISPLAY"}, 1, "", "Quillbank needs an X11 session: DISPLAY is not set."},
        {"no home", {}, {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}, 1, "",
         "cannot start: HOME is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = ProgramDriver::programEnvironment();
        for (const QString& name : c.unset)
            environment.remove(name);
        const ProgramDriver::Finished finished = ProgramDriver::runProgram(c.arguments, environment);
        EXPECT_EQ(finished.exitCode, c.exitCode) << finished.errors.toStdString();
        EXPECT_TRUE(finished.output.contains(c.output)) << finished.output.toStdString();
        EXPECT_TRUE(finished.errors.contains(c.errors)) << finished.errors.toStdString();
        // One line, never Qt's abort with its advice to reinstall.
        if (c.exitCode == 1) {
            EXPECT_EQ(finished.errors.count('\n'), 1) << finished.errors.toStdString();
        }
    }
    // Nothing was written where the history would have gone.
    EXPECT_FALSE(QFileInfo::exists("/.local/share/Quillbank"));
}

// The very first start says how to open the history in the tray's balloon and remembers that it
// did; later starts say it on the terminal only.
TEST(FirstStartE2E, TheBalloonComesOnTheFirstStartOnly) {
    {
        ProgramDriver driver;
        driver.start();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return driver.program().output().contains(runningLine); }, timeoutMs));
        const auto icon = driver.waitForWindow(ProgramDriver::isTrayIcon);
        ASSERT_TRUE(icon);
        const auto balloon = driver.waitForWindow(isBalloon);
        ASSERT_TRUE(balloon) << driver.describeWindows();
        ProgramDriver::screenshot("first-start-balloon");
        // The balloon points at the docked icon, not at the corner where the icon's window began.
        const QPoint iconCentre = icon->geometry.center();
        const int dx = std::max({balloon->geometry.left() - iconCentre.x(), 0,
                                 iconCentre.x() - balloon->geometry.right()});
        const int dy = std::max({balloon->geometry.top() - iconCentre.y(), 0,
                                 iconCentre.y() - balloon->geometry.bottom()});
        EXPECT_LE(std::max(dx, dy), 64) << driver.describeWindows();
        EXPECT_TRUE(QTest::qWaitFor(
            [] {
                QFile file(ProgramDriver::configFolder() + "/preferences.json");
                return file.open(QIODevice::ReadOnly) &&
                       QJsonDocument::fromJson(file.readAll()).object().value("firstStartMessageShown").toBool();
            },
            timeoutMs));
        EXPECT_EQ(ProgramDriver::runProgram({"--quit"}).exitCode, 0);
        ASSERT_TRUE(driver.program().process().waitForFinished(timeoutMs));
    }
    ProgramDriver driver;
    driver.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.program().output().contains(runningLine); }, timeoutMs));
    ASSERT_TRUE(driver.waitForWindow(ProgramDriver::isTrayIcon));
    // A round trip through the running copy's event loop, well past its start-up.
    ASSERT_EQ(ProgramDriver::runProgram({"--settings"}).exitCode, 0);
    ASSERT_TRUE(driver.waitForWindow(isSettingsWindow));
    EXPECT_FALSE(driver.window(isBalloon).has_value()) << driver.describeWindows();
}
