// Runs inside a headless sway session with Xwayland (scripts/with-sway.sh): WAYLAND_DISPLAY and
// DISPLAY are the session's, and nothing else of the machine's desktop is in reach.
#include "Capture/ClipStoreQueue.h"
#include "Capture/ClipboardMonitor.h"
#include "Capture/PasteboardClassifier.h"
#include "Paste/PasteService.h"
#include "Platform/Session/PlatformServicesFactory.h"
#include "Platform/Wayland/WaylandPasteboard.h"
#include "Storage/FilePathCoding.h"
#include "EncodedImage.h"
#include "TempHistoryStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int timeoutMs = 20000;

// A program of the test's, ended with the test.
class Program final {
public:
    Program(const QString& program, const QStringList& arguments,
            const QString& inputFile = QString()) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!inputFile.isEmpty())
            m_process.setStandardInputFile(inputFile);
        m_process.start(program, arguments);
    }
    ~Program() {
        m_process.kill();
        m_process.waitForFinished();
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

// What a program prints once it has ended.
QByteArray outputOf(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs))
        << qPrintable(program);
    return process.readAllStandardOutput();
}

// The app id (Wayland) or class (Xwayland) of the window that has the keyboard, as sway tells.
QString focusedWindow(const QJsonObject& node) {
    if (node.value("focused").toBool())
        return node.value("app_id").isString()
                   ? node.value("app_id").toString()
                   : node.value("window_properties").toObject().value("class").toString();
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(children).toArray()) {
            const QString found = focusedWindow(child.toObject());
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

QString focusedWindow() {
    return focusedWindow(QJsonDocument::fromJson(outputOf("swaymsg", {"-t", "get_tree"})).object());
}

struct NativeCopy {
    const char* what;
    QByteArray mimeType;
    QByteArray bytes;
    ClipboardItemType type;
    std::optional<QString> text;
    // The bytes hashed: the text's, or the content's own.
    QByteArray hashed;
};

} // namespace

class WaylandCaptureE2E : public testing::Test {
protected:
    WaylandCaptureE2E() {
        monitor = std::make_unique<ClipboardMonitor>(storeQueue, services.pasteboard,
                                                     services.clipboardReader, services.workspace);
        monitor->start();
        service = std::make_unique<PasteService>(temp.store, storeQueue, monitor.get(),
                                                 services.pasteboard, services.workspace,
                                                 services.pasteKeystrokeSender,
                                                 services.accessibilityTrust);
    }

    // foot, the native terminal, starts and has the keyboard.
    void startFoot() {
        m_programs.push_back(std::make_unique<Program>("foot", QStringList{"sleep", "600"}));
        ASSERT_TRUE(QTest::qWaitFor([] { return focusedWindow() == "foot"; }, timeoutMs))
            << "foot never had the keyboard";
    }

    // wl-copy offers `bytes` as `mimeType` and serves them until another copy replaces them;
    // returns once our pasteboard has heard of it.
    void wlCopy(const QByteArray& mimeType, const QByteArray& bytes) {
        const QString path = temp.folder.filePath(QString("copy-%1").arg(++m_copies));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const qint64 before = services.pasteboard->changeCount();
        m_programs.push_back(std::make_unique<Program>(
            "wl-copy", QStringList{"--foreground", "--type", QString::fromUtf8(mimeType)}, path));
        ASSERT_TRUE(QTest::qWaitFor([&] { return services.pasteboard->changeCount() > before; },
                                    timeoutMs))
            << "the copy was never announced";
    }

    std::optional<ClipboardItem> entryWithHash(const QString& hash) {
        for (const ClipboardItem& item : temp.store->recentItems()) {
            if (item.contentHash == hash)
                return item;
        }
        return std::nullopt;
    }

    std::optional<ClipboardItem> waitForEntry(const QByteArray& hashed) {
        const QString hash = PasteboardClassifier::sha256Hex(hashed);
        if (!QTest::qWaitFor([&] { return entryWithHash(hash).has_value(); }, timeoutMs))
            return std::nullopt;
        return entryWithHash(hash);
    }

    PlatformServices services = PlatformServicesFactory::forSession();
    TempHistoryStore temp;
    std::shared_ptr<ClipStoreQueue> storeQueue = std::make_shared<ClipStoreQueue>(temp.store);
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<PasteService> service;

private:
    int m_copies = 0;
    std::vector<std::unique_ptr<Program>> m_programs;
};

TEST_F(WaylandCaptureE2E, nativeCopiesAreRecordedWhileFootHasTheKeyboard) {
    // sway offers data control: the clipboard is not left to Xwayland.
    ASSERT_NE(dynamic_cast<WaylandPasteboard*>(services.pasteboard.get()), nullptr);
    startFoot();
    const QByteArray png = filledImage({24, 16}, Qt::darkCyan);
    const QList<QUrl> files = {QUrl::fromLocalFile("/etc/hostname"),
                               QUrl::fromLocalFile("/etc/os release ✓")};
    const QString fileText = FilePathCoding::encode(files);
    const std::vector<NativeCopy> copies = {
        {"UTF-8 text", "text/plain;charset=utf-8", "native café ✓\n", ClipboardItemType::text,
         QString("native café ✓\n"), "native café ✓\n"},
        {"a PNG image", "image/png", png, ClipboardItemType::image, std::nullopt, png},
        {"a file list", "text/uri-list",
         "file:///etc/hostname\r\nfile:///etc/os%20release%20%E2%9C%93\r\n", ClipboardItemType::file,
         fileText, fileText.toUtf8()},
    };
    for (const NativeCopy& copy : copies) {
        SCOPED_TRACE(copy.what);
        wlCopy(copy.mimeType, copy.bytes);
        const std::optional<ClipboardItem> entry = waitForEntry(copy.hashed);
        ASSERT_TRUE(entry) << "not recorded";
        EXPECT_EQ(entry->type, copy.type);
        EXPECT_EQ(entry->textContent, copy.text);
        if (copy.type == ClipboardItemType::image) {
            EXPECT_EQ(temp.store->blobData(*entry), copy.bytes);
        }
        EXPECT_EQ(focusedWindow(), "foot");
    }
}

TEST_F(WaylandCaptureE2E, thePasteBackIsServedWithoutAWindowAndNotRecordedAgain) {
    startFoot();
    wlCopy("text/plain;charset=utf-8", "pasted again");
    const std::optional<ClipboardItem> pasted = waitForEntry("pasted again");
    ASSERT_TRUE(pasted);
    wlCopy("text/plain;charset=utf-8", "copied after it");
    ASSERT_TRUE(waitForEntry("copied after it"));

    service->paste(*pasted, std::nullopt);

    // Another program reads it from us, though no window of ours exists.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return outputOf("wl-paste", {"--no-newline"}) == "pasted again"; }, timeoutMs))
        << "the entry never reached the clipboard";
    // A later copy is recorded; had our own write been recorded too, before it, the pasted entry
    // would have moved above the one copied after it.
    wlCopy("text/plain;charset=utf-8", "a copy to follow");
    ASSERT_TRUE(waitForEntry("a copy to follow"));
    QStringList order;
    for (const ClipboardItem& item : temp.store->recentItems())
        order << item.textContent.value_or(QString());
    EXPECT_EQ(order.join(" | "), "a copy to follow | copied after it | pasted again");
}

TEST_F(WaylandCaptureE2E, copiesInXwaylandWindowsAreRecorded) {
    QWidget window;
    window.setWindowTitle("An X11 window");
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, timeoutMs));
    const QString path = temp.folder.filePath("x11-copy");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("copied through Xwayland");
    file.close();
    Program xclip("xclip", {"-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i", path});

    const std::optional<ClipboardItem> entry = waitForEntry("copied through Xwayland");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type, ClipboardItemType::text);
}

TEST(WaylandProgramE2E, theProgramRecordsNativeCopies) {
    Program quillbank(QUILLBANK_PROGRAM, {});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return quillbank.process().canReadLine(); }, timeoutMs));
    ASSERT_TRUE(quillbank.process().readLine().startsWith("Quillbank is running"));
    Program wlCopy("wl-copy", {"--foreground", "copied while the program runs"});

    const QString database =
        QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("Quillbank/quillbank.sqlite");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return outputOf("sqlite3", {"-readonly", "-cmd", ".timeout 5000", database,
                                        "SELECT textContent FROM clipboardItem"})
                       .trimmed() == "copied while the program runs";
        },
        timeoutMs));
}
