// How long the main thread stops while the capture deals with a hard clipboard owner, measured as
// the longest gap between two turns of its event loop. Runs on an X display (use
// scripts/with-x.sh) with the capture wired as the program wires it, in two cases:
//   silent owner   a client takes the clipboard and never answers; the panel's catch-up capture
//                  runs while the read waits for it
//   100 MB copy    xclip offers 100 MB as image/png, handed over in INCR pieces, then 100 MB of
//                  text as UTF8_STRING
//   database held  another connection holds the database (BEGIN EXCLUSIVE) for 5 s while five
//                  copies are made and the panel's catch-up capture runs after each
// Prints one line per case.
#include "Capture/ClipboardMonitor.h"
#include "Capture/PasteboardClassifier.h"
#include "Platform/X11/QtPasteboard.h"
#include "Platform/X11/X11Workspace.h"
#include "Platform/X11/XcbClipboardReader.h"
#include "Storage/BlobStore.h"
#include "Storage/DatabaseManager.h"
#include "Storage/HistoryStore.h"
#include "LoopGapMeter.h"
#include "XcbSelectionOwner.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

// Another client that takes the clipboard and never answers a request for it.
class SilentOwner final {
public:
    SilentOwner() {
        m_connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_atom_t clipboard = xcbAtom(m_connection, "CLIPBOARD");
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_set_selection_owner(m_connection, window, clipboard, XCB_CURRENT_TIME);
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

// Runs the event loop until `done`, asked every 5 ms on a thread of its own, holds or `ms` have
// passed; whether it holds. The probe (a database opened and read) is the benchmark's work, not
// the program's: on the main thread it would be measured as the program's stall.
bool spinUntilProbed(const std::function<bool()>& done, int ms) {
    std::atomic<bool> held = false;
    std::atomic<bool> stop = false;
    std::thread probe([&] {
        while (!stop) {
            if (done()) {
                held = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    spinUntil([&] { return held.load(); }, ms);
    stop = true;
    probe.join();
    return held;
}

// Whether the history holds an entry with `hash`, asked on a connection of its own that never
// waits: the store's own would wait for the add in progress.
bool committed(const QString& database, const QString& hash) {
    sqlite3* db = nullptr;
    bool found = false;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT 1 FROM clipboardItem WHERE contentHash = ?", -1,
                           &statement, nullptr);
        const QByteArray utf8 = hash.toUtf8();
        sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        found = sqlite3_step(statement) == SQLITE_ROW;
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return found;
}

// Copies `bytes` with xclip as `target` and measures the main thread until the entry is
// committed.
bool measureLargeCopy(const char* name, const QByteArray& bytes, const QString& hash,
                      const char* target, const QTemporaryDir& folder, LoopGapMeter& meter) {
    const QString path = folder.filePath("copy");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    QElapsedTimer sinceCopy;
    sinceCopy.start();
    QProcess xclip;
    xclip.start("xclip", {"-quiet", "-selection", "clipboard", "-t", target, "-i", path});
    // Measured from here: the fork above, of a process that holds the 100 MB, is the benchmark's
    // work. Nothing of the capture has run yet, as the notice of the copy comes through the
    // event loop.
    meter.start();
    const bool stored =
        spinUntilProbed([&] { return committed(folder.filePath("db"), hash); }, 120000);
    const double storedMs = double(sinceCopy.nsecsElapsed()) / 1e6;
    spin(300);
    std::printf("%s: longest main-thread gap %.1f ms (%s after %.0f ms)\n", name, meter.stopMs(),
                stored ? "stored" : "NOT stored", storedMs);
    xclip.kill();
    xclip.waitForFinished();
    return stored;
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
        bytes.replace(0, 4, QByteArray("\x89PNG", 4));
        if (!measureLargeCopy("100 MB PNG", bytes, PasteboardClassifier::sha256Hex(bytes),
                              "image/png", folder, meter))
            return 1;
        // Text of lines as a log has them.
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = i % 80 == 79 ? '\n' : char('a' + (quint32(bytes[i]) % 26));
        if (!measureLargeCopy("100 MB text", bytes, PasteboardClassifier::sha256Hex(bytes),
                              "UTF8_STRING", folder, meter))
            return 1;
    }

    {
        meter.start();
        sqlite3* holder = nullptr;
        sqlite3_open_v2(folder.filePath("db").toUtf8().constData(), &holder, SQLITE_OPEN_READWRITE,
                        nullptr);
        sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        QElapsedTimer held;
        held.start();
        QStringList hashes;
        double longestCatchUpMs = 0;
        for (int i = 0; i < 5; ++i) {
            const QByteArray text = "copied while the database is held " + QByteArray::number(i);
            hashes << PasteboardClassifier::sha256Hex(text);
            const qint64 before = pasteboard->changeCount();
            QProcess echo;
            echo.start("xclip", {"-selection", "clipboard", "-i"});
            echo.write(text);
            echo.closeWriteChannel();
            spinUntil([&] { return pasteboard->changeCount() > before; }, 5000);
            spin(200);
            QElapsedTimer catchUp;
            catchUp.start();
            monitor.captureNow();
            longestCatchUpMs = std::max(longestCatchUpMs, double(catchUp.nsecsElapsed()) / 1e6);
            echo.waitForFinished();
        }
        spinUntil([&] { return held.elapsed() > 5000; }, 10000);
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        const bool stored = spinUntilProbed(
            [&] {
                return std::all_of(hashes.begin(), hashes.end(), [&](const QString& hash) {
                    return committed(folder.filePath("db"), hash);
                });
            },
            30000);
        std::printf("database held 5 s: longest main-thread gap %.1f ms, longest catch-up capture "
                    "%.1f ms, %s\n",
                    meter.stopMs(), longestCatchUpMs,
                    stored ? "all 5 copies stored" : "copies LOST");
    }
    return 0;
}
