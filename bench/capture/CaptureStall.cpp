// How long the main thread stops while the capture deals with a hard clipboard owner, measured as
// the longest gap between two turns of its event loop. Runs on an X display (use
// scripts/with-x.sh) with the capture wired as the program wires it, in two cases:
//   silent owner   a client takes the clipboard and never answers; the panel's catch-up capture
//                  runs while the read waits for it
//   100 MB copy    xclip offers 100 MB as image/png, handed over in INCR pieces
// Prints one line per case.
#include "Capture/ClipboardMonitor.h"
#include "Capture/PasteboardClassifier.h"
#include "Platform/X11/QtPasteboard.h"
#include "Platform/X11/X11Workspace.h"
#include "Platform/X11/XcbClipboardReader.h"
#include "Storage/BlobStore.h"
#include "Storage/DatabaseManager.h"
#include "Storage/HistoryStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The longest time between two turns of the main event loop while it runs.
class LoopGapMeter final {
public:
    LoopGapMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceLastTurn.nsecsElapsed());
            m_sinceLastTurn.restart();
        });
    }
    void start() {
        m_longest = 0;
        m_sinceLastTurn.start();
        m_timer.start();
    }
    double stopMs() {
        m_timer.stop();
        m_longest = std::max(m_longest, m_sinceLastTurn.nsecsElapsed());
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLastTurn;
    qint64 m_longest = 0;
};

// Another client that takes the clipboard and never answers a request for it.
class SilentOwner final {
public:
    SilentOwner() {
        m_connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const char name[] = "CLIPBOARD";
        xcb_intern_atom_reply_t* clipboard = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_set_selection_owner(m_connection, window, clipboard->atom, XCB_CURRENT_TIME);
        std::free(clipboard);
        xcb_flush(m_connection);
    }
    ~SilentOwner() { xcb_disconnect(m_connection); }

private:
    xcb_connection_t* m_connection;
};

// Runs the event loop for `ms`.
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds or `ms` have passed; whether it holds.
template <typename Predicate> bool spinUntil(Predicate done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        spin(5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const auto store =
        std::make_shared<HistoryStore>(std::make_unique<DatabaseManager>(folder.filePath("db")),
                                       std::make_unique<BlobStore>(folder.filePath("blobs")));
    const auto pasteboard = std::make_shared<QtPasteboard>();
    ClipboardMonitor monitor(store, pasteboard, std::make_shared<XcbClipboardReader>(),
                             std::make_shared<X11Workspace>());
    monitor.start();
    LoopGapMeter meter;

    {
        meter.start();
        const qint64 before = pasteboard->changeCount();
        SilentOwner owner;
        spinUntil([&] { return pasteboard->changeCount() > before; }, 5000);
        // The panel opens just after the copy, while the read waits for the owner.
        spin(350);
        QElapsedTimer catchUp;
        catchUp.start();
        monitor.captureNow();
        const double catchUpMs = double(catchUp.nsecsElapsed()) / 1e6;
        // Past the bounded wait, and the next change is read as usual.
        spin(1500);
        std::printf("silent owner: longest main-thread gap %.1f ms (catch-up capture %.1f ms)\n",
                    meter.stopMs(), catchUpMs);
    }

    {
        const qsizetype size = qsizetype(100) << 20;
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        const QString hash = PasteboardClassifier::sha256Hex(bytes);
        const QString path = folder.filePath("copy");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
            return 1;
        file.close();
        bytes.clear();

        meter.start();
        QElapsedTimer sinceCopy;
        sinceCopy.start();
        QProcess xclip;
        xclip.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", path});
        // Watched in the blob folder: a store read here would wait for the add in progress,
        // which the program's main thread never does.
        const QDir blobs(folder.filePath("blobs"));
        spinUntil(
            [&] {
                const QFileInfoList files = blobs.entryInfoList(QDir::Files);
                return std::any_of(files.begin(), files.end(), [&](const QFileInfo& info) {
                    return info.size() == size && !info.fileName().contains('.');
                });
            },
            60000);
        const double storedMs = double(sinceCopy.nsecsElapsed()) / 1e6;
        spin(300);
        const QList<ClipboardItem> items = store->recentItems(1);
        const bool stored = !items.isEmpty() && items[0].contentHash == hash;
        std::printf("100 MB copy: longest main-thread gap %.1f ms (%s after %.0f ms)\n",
                    meter.stopMs(), stored ? "stored" : "NOT stored", storedMs);
        xclip.kill();
        xclip.waitForFinished();
        if (!stored)
            return 1;
    }
    return 0;
}
