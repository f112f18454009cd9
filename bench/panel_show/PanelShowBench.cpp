// Hot key to panel: the panel of a real history (500 entries, 50 of them images, in SQLite on a
// temporary folder) toggled by the real global hot key, pressed through XTEST by another X client
// that records when the panel's window is mapped and exposed. The program records when show() is
// called and when the first frame with rows has reached the X server (a round trip after the
// list's first paint), all on one monotonic clock. Afterwards, the resident size with the panel
// shown, and again once every image row has shown its thumbnail.
//
//   scripts/with-x.sh build/bench/panel_show/panel_show_bench [showings, default 20]
//
// Every opening counts, the first one included: the controller is prepared as the program
// prepares it after its start-up, and then only the hot key shows the panel.

#include "EncodedImage.h"
#include "ShowWatcher.h"

#include "Localization/LocalizationManager.h"
#include "Capture/PasteboardClassifier.h"
#include "Hotkey/HotkeyManager.h"
#include "Platform/X11/X11GlobalHotkeyService.h"
#include "Platform/X11/X11Workspace.h"
#include "Storage/BlobStore.h"
#include "Storage/DatabaseManager.h"
#include "Storage/HistoryStore.h"
#include "UI/Panel/FloatingPanel.h"
#include "UI/Panel/HistoryListView.h"
#include "UI/Panel/PanelController.h"
#include "UI/Panel/PanelView.h"
#include "UI/Panel/PanelViewModel.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = ShowWatcher::Clock;

constexpr int entryCount = 500;
constexpr int imageEvery = 10;

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

QByteArray screenshotPng(int number) {
    QImage image(1280, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1280, 800);
    gradient.setColorAt(0, QColor::fromHsv(number * 37 % 360, 120, 230));
    gradient.setColorAt(1, QColor::fromHsv(number * 53 % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    for (int line = 0; line < 30; ++line)
        painter.drawText(40, 40 + line * 24,
                         QStringLiteral("Screenshot %1, line %2 of something worth keeping")
                             .arg(number)
                             .arg(line));
    painter.end();
    return encodedImage(image);
}

QString textOfSize(int number) {
    QString text = QStringLiteral("Note %1: ").arg(number);
    // Most copies are short; one in fifty is a long document.
    const int target = number % 50 == 7 ? 64 * 1024 : 40 + (number * 97) % 900;
    while (text.size() < target)
        text += QStringLiteral("the quick brown fox jumps over the lazy dog ");
    return text.left(target);
}

void fill(HistoryStore& store) {
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-3);
    for (int i = 0; i < entryCount; ++i) {
        const bool image = i % imageEvery == 0;
        NewClip clip;
        clip.sourceApp = QStringLiteral("org.example.editor");
        if (image) {
            clip.type = ClipboardItemType::image;
            clip.blobData = screenshotPng(i);
            clip.contentHash = PasteboardClassifier::sha256Hex(*clip.blobData);
        } else {
            clip.type = ClipboardItemType::text;
            clip.textContent = textOfSize(i).toUtf8();
            clip.contentHash = PasteboardClassifier::sha256Hex(*clip.textContent);
        }
        store.add(clip, start.addSecs(i * 60));
    }
}

qint64 residentKiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

Display* qtDisplay() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// Notices the list's first paint with rows in one showing, and reports once that frame has
// reached the X server.
class FrameProbe final : public QObject {
public:
    std::function<void(Clock::time_point)> onFrame;

    void watch(PanelController& controller) {
        m_reported = false;
        if (PanelView* view = controller.panelView()) {
            m_model = controller.viewModel();
            view->listView()->viewport()->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_reported && m_model->rowCount() > 0) {
            m_reported = true;
            // After the paint has been flushed to the server: the next turn of the event loop,
            // then a round trip.
            QTimer::singleShot(0, this, [this] {
                XSync(qtDisplay(), False);
                if (onFrame)
                    onFrame(Clock::now());
            });
        }
        return false;
    }

private:
    PanelViewModel* m_model = nullptr;
    bool m_reported = false;
};

void runUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(2);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figures {
    double median;
    double minimum;
    double maximum;
};

Figures figures(std::vector<double> values) {
    if (values.empty())
        return {0, 0, 0};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

void report(const char* what, const std::vector<double>& values) {
    const Figures f = figures(values);
    std::printf("%-42s median %6.2f ms   min %6.2f   max %6.2f   (n = %zu)\n", what, f.median,
                f.minimum, f.maximum, values.size());
}

} // namespace

std::shared_ptr<HistoryStore> openStore(const QString& folder) {
    return std::make_shared<HistoryStore>(
        std::make_unique<DatabaseManager>(folder + "/quillbank.sqlite"),
        std::make_unique<BlobStore>(folder + "/blobs"));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();
    // The history is made by a process of its own, so that what making it costs does not stay
    // in the resident size measured here.
    if (arguments.value(1) == "--fill") {
        fill(*openStore(arguments.value(2)));
        return 0;
    }
    const int showings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    if (!qtDisplay()) {
        std::fprintf(stderr, "panel_show_bench needs an X display (QT_QPA_PLATFORM=xcb)\n");
        return 2;
    }
    LocalizationManager::shared().setLanguage(AppLanguage::english);

    QTemporaryDir folder;
    if (QProcess::execute(QApplication::applicationFilePath(), {"--fill", folder.path()}) != 0) {
        std::fprintf(stderr, "could not make the history\n");
        return 2;
    }
    auto store = openStore(folder.path());
    const qint64 residentBefore = residentKiB();

    PanelController controller(store, std::make_shared<X11Workspace>());
    FrameProbe probe;

    // As the program does once it has started: the window and the first content built ahead, with
    // the event loop left to settle before the first press.
    controller.prepare();
    pause(600);

    ShowWatcher watcher;
    if (!watcher.connected())
        return 2;
    std::vector<Clock::time_point> showCalls;
    std::vector<Clock::time_point> showReturns;
    std::vector<Clock::time_point> frames;
    probe.onFrame = [&](Clock::time_point at) {
        frames.push_back(at);
        watcher.framePainted();
    };
    HotkeyManager hotkeys(std::make_unique<X11GlobalHotkeyService>());
    hotkeys.onTrigger = [&] {
        const Clock::time_point now = Clock::now();
        const bool showing = !controller.panel()->isVisible();
        if (showing)
            showCalls.push_back(now);
        controller.toggle();
        if (showing) {
            showReturns.push_back(Clock::now());
            probe.watch(controller);
        }
    };
    hotkeys.registerHotkey(HotkeyCombo{9, 0x300});
    if (!hotkeys.currentCombo()) {
        std::fprintf(stderr, "the hot key Super+Shift+V could not be registered\n");
        return 2;
    }

    watcher.start(controller.panel()->winId(), showings);
    runUntil([&] { return watcher.finished(); }, 600000);

    std::vector<double> keyToMap, keyToExpose, keyToFrame, showToFrame;
    // Where a showing's time to the map goes: the hot key's way to the program, show() itself,
    // and the window manager's part once the map request has left.
    std::vector<double> keyToShow, inShow, returnToMap;
    const auto& seen = watcher.showings();
    for (size_t i = 0; i < seen.size() && i < showCalls.size(); ++i) {
        keyToMap.push_back(milliseconds(seen[i].mapped - seen[i].keyPressed));
        keyToExpose.push_back(milliseconds(seen[i].exposed - seen[i].keyPressed));
        keyToFrame.push_back(milliseconds(seen[i].framePainted - seen[i].keyPressed));
        showToFrame.push_back(
            milliseconds(std::max(seen[i].framePainted, seen[i].mapped) - showCalls[i]));
        keyToShow.push_back(milliseconds(showCalls[i] - seen[i].keyPressed));
        inShow.push_back(milliseconds(showReturns[i] - showCalls[i]));
        returnToMap.push_back(milliseconds(seen[i].mapped - showReturns[i]));
    }

    std::printf("history: %d entries, %d of them images (1280 x 800 PNG)\n", entryCount,
                entryCount / imageEvery);
    if (!keyToMap.empty()) {
        std::printf("%-42s %6.2f ms\n", "first opening: hot key -> MapNotify", keyToMap.front());
        std::printf("%-42s %6.2f ms\n", "first opening: hot key -> first frame", keyToFrame.front());
        std::printf("%-42s %6.2f ms\n", "first opening: show() -> first frame", showToFrame.front());
        std::printf("%-42s %6.2f ms, show() %.2f ms, returned -> MapNotify %.2f ms\n",
                    "first opening: hot key -> show() called", keyToShow.front(), inShow.front(),
                    returnToMap.front());
    }
    report("show() -> mapped and first frame with rows", showToFrame);
    report("hot key -> show() called", keyToShow);
    report("show() call", inShow);
    report("show() returned -> MapNotify", returnToMap);
    report("hot key -> MapNotify", keyToMap);
    report("hot key -> Expose", keyToExpose);
    report("hot key -> first frame with rows", keyToFrame);

    // Memory: the panel shown, then after every image row has been on screen.
    controller.show();
    pause(1500);
    const qint64 residentShown = residentKiB();
    HistoryListView* list = controller.panelView()->listView();
    QScrollBar* bar = list->verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += list->viewport()->height() / 2) {
        bar->setValue(value);
        pause(30);
    }
    bar->setValue(bar->maximum());
    pause(1500);
    const qint64 residentAllThumbnails = residentKiB();
    std::printf("resident size: %.1f MB before the first show, %.1f MB with the panel shown, "
                "%.1f MB once all %d thumbnails are made\n",
                residentBefore / 1024.0, residentShown / 1024.0, residentAllThumbnails / 1024.0,
                entryCount / imageEvery);
    controller.hide();
    return 0;
}
