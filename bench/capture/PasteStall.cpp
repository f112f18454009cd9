// How long the main thread stops when an entry is pasted while another process holds the history
// database (BEGIN EXCLUSIVE on a connection of its own, for longer than the store's busy wait),
// and how late the paste keystroke goes out. Runs on an X display (use scripts/with-x.sh): the
// entry is written to the real clipboard; the keystroke is only recorded, not sent.
// Prints one line per case:
//   mark of use on the main thread   the store's markUsed() called where the paste runs, as the
//                                    paste once recorded the use
//   paste                            PasteService::paste() as the program calls it
#include "Capture/ClipStoreQueue.h"
#include "Capture/PasteboardClassifier.h"
#include "LoopGapMeter.h"
#include "Paste/PasteService.h"
#include "Platform/AccessibilityTrust.h"
#include "Platform/X11/QtPasteboard.h"
#include "Platform/X11/X11Workspace.h"
#include "Storage/BlobStore.h"
#include "Storage/DatabaseManager.h"
#include "Storage/HistoryStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

class RecordingKeystrokeSender final : public PasteKeystrokeSender {
public:
    std::optional<qint64> sentAtNs;
    QElapsedTimer clock;
    void sendPasteKeystroke(PasteKeystroke) override { sentAtNs = clock.nsecsElapsed(); }
};

class Trusted final : public AccessibilityTrust {
public:
    bool isTrusted() override { return true; }
};

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Another process's hold on the database for the life of the object.
class Holder final {
public:
    explicit Holder(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    }
    ~Holder() {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString database = folder.filePath("quillbank.sqlite");
    const auto store =
        std::make_shared<HistoryStore>(std::make_unique<DatabaseManager>(database),
                                       std::make_unique<BlobStore>(folder.filePath("blobs")));
    const auto queue = std::make_shared<ClipStoreQueue>(store);
    const auto keystrokes = std::make_shared<RecordingKeystrokeSender>();
    PasteService service(store, queue, nullptr, std::make_shared<QtPasteboard>(),
                         std::make_shared<X11Workspace>(), keystrokes, std::make_shared<Trusted>());
    const QByteArray text = "pasted while the database is held";
    const ClipboardItem item = store->add(
        NewClip{ClipboardItemType::text, text, std::nullopt, std::nullopt,
                PasteboardClassifier::sha256Hex(text)},
        QDateTime::currentDateTimeUtc());
    LoopGapMeter meter;

    const auto measure = [&](const char* name, const std::function<void()>& paste) {
        keystrokes->sentAtNs.reset();
        Holder held(database);
        meter.start();
        keystrokes->clock.start();
        paste();
        const double callMs = double(keystrokes->clock.nsecsElapsed()) / 1e6;
        spin(300);
        const double gapMs = meter.stopMs();
        std::printf("%s: longest main-thread gap %.1f ms, call %.1f ms, keystroke %s\n", name,
                    gapMs, callMs,
                    keystrokes->sentAtNs
                        ? qPrintable(QStringLiteral("after %1 ms")
                                         .arg(double(*keystrokes->sentAtNs) / 1e6, 0, 'f', 1))
                        : "not sent");
    };

    measure("mark of use on the main thread", [&] {
        try {
            store->markUsed(item.id, QDateTime::currentDateTimeUtc());
        } catch (...) {
        }
        service.sendPasteKeystroke(PasteKeystroke::controlV);
    });
    measure("paste", [&] { service.paste(item, std::nullopt); });
    queue->waitUntilIdle(std::chrono::seconds(10));
    const bool recorded = store->item(item.id).value().lastUsedAt.has_value();
    std::printf("use recorded once the database answered: %s\n", recorded ? "yes" : "NO");
    return recorded ? 0 : 1;
}
