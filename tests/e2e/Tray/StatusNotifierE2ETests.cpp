// A desktop whose panel is a status-notifier host (no XEmbed tray): the real program registers its
// item with the host's watcher on the session bus, and the host shows the coloured icon.
#include "TrayProbe.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int timeoutMs = 15000;
// The host is a program of another toolkit and language runtime: on a machine whose every core is
// busy, it has been seen to take longer than a quarter of a minute to register.
constexpr int hostStartMs = 60000;

class Background final {
public:
    Background(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
    }
    ~Background() {
        m_process.kill();
        m_process.waitForFinished();
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

QString busCall(const QProcessEnvironment& environment, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start("gdbus", QStringList{"call", "--session"} + arguments);
    process.waitForFinished(timeoutMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// For failure messages: whether the host still runs, and what it said.
std::string hostState(QProcess& host) {
    return (host.state() == QProcess::Running ? std::string("the host runs; ")
                                              : std::string("the host has ended; ")) +
           host.readAllStandardError().toStdString() + host.readAllStandardOutput().toStdString();
}

// Pixels of the icon's blue tile in the strip where the host draws its items.
int bluePixelsInPanel() {
    const QImage strip = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1280, 30).toImage();
    int blue = 0;
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x) {
            const QColor pixel = strip.pixelColor(x, y);
            if (pixel.blue() > 150 && pixel.blue() - pixel.red() > 80)
                ++blue;
        }
    }
    return blue;
}

} // namespace

TEST(StatusNotifierHost, TheHostShowsTheProgramsIcon) {
    // A session bus of the test's own, where the host's watcher is the only one.
    QProcess bus;
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(bus.waitForReadyRead(timeoutMs)) << "no dbus-daemon";
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    environment.insert("QT_QPA_PLATFORM", "xcb");

    // The host has been seen to end at start-up on a failed match of its own; the user would
    // start it again, and so does the test, a few times.
    std::unique_ptr<Background> host;
    std::string endedHosts;
    const auto registered = [&] {
        return busCall(environment, {"-d", "org.kde.StatusNotifierWatcher", "-o", "/StatusNotifierWatcher", "-m",
                                     "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                                     "IsStatusNotifierHostRegistered"})
            .contains("true");
    };
    for (int attempt = 0; attempt < 3 && !(host && host->process().state() == QProcess::Running && registered());
         ++attempt) {
        if (host)
            endedHosts += hostState(host->process()) + "\n";
        host = std::make_unique<Background>(
            "gtk-sni-tray-standalone", QStringList{"-w", "--top", "--color", "#202020"}, environment);
        ASSERT_TRUE(host->process().waitForStarted(timeoutMs)) << "gtk-sni-tray-standalone is not installed";
        // Qt chooses the status-notifier item over the XEmbed tray only when a host has registered
        // with the watcher by the time the program starts, which a slow host may not have done yet.
        (void)QTest::qWaitFor([&] { return host->process().state() != QProcess::Running || registered(); },
                              hostStartMs);
    }
    ASSERT_TRUE(host->process().state() == QProcess::Running && registered())
        << hostState(host->process()) << "\nearlier hosts: " << endedHosts;

    Background program(QUILLBANK_PROGRAM, {}, environment);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return busCall(environment, {"-d", "org.kde.StatusNotifierWatcher", "-o", "/StatusNotifierWatcher",
                                         "-m", "org.freedesktop.DBus.Properties.Get",
                                         "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"})
                .contains("':");
        },
        timeoutMs))
        << "the program registered no item";
    const bool shown = QTest::qWaitFor([] { return bluePixelsInPanel() >= 100; }, timeoutMs);
    QDir().mkpath(QUILLBANK_ARTIFACT_DIR);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, 0, 0, 200, 30)
        .scaled(800, 120)
        .save(QDir(QUILLBANK_ARTIFACT_DIR).filePath("tray-status-notifier.png"));
    EXPECT_TRUE(shown) << "blue pixels in the host's panel: " << bluePixelsInPanel();

    QProcess quit;
    quit.setProcessEnvironment(environment);
    quit.start(QUILLBANK_PROGRAM, {"--quit"});
    ASSERT_TRUE(quit.waitForFinished(timeoutMs));
    EXPECT_EQ(quit.exitCode(), 0);
    EXPECT_TRUE(program.process().waitForFinished(timeoutMs));
    bus.kill();
    bus.waitForFinished();
}
