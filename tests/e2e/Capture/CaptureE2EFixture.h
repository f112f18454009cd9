#pragma once

// The capture and the paste-back wired as the program wires them, on the X server of the test:
// a real store on temporary files, the real clipboard, workspace, keystrokes and trust test.
#include "Capture/ClipStoreQueue.h"
#include "Capture/ClipboardMonitor.h"
#include "Capture/PasteboardClassifier.h"
#include "Paste/PasteService.h"
#include "Platform/X11/QtPasteboard.h"
#include "Platform/X11/X11AccessibilityTrust.h"
#include "Platform/X11/X11Workspace.h"
#include "Platform/X11/XTestPasteKeystrokeSender.h"
#include "Platform/X11/XcbClipboardReader.h"
#include "TempHistoryStore.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

inline constexpr int timeoutMs = 15000;
inline const QString targetIdentifier = "QuillbankPasteTarget";

// A process of ours that prints lines on stdout.
class Client final {
public:
    Client(const QString& program, const QStringList& arguments) {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
    }
    ~Client() {
        m_process.kill();
        m_process.waitForFinished();
    }

    bool waitForLine(const QString& line) {
        return QTest::qWaitFor([&] { return m_output.split('\n').contains(line); }, timeoutMs);
    }
    void write(const QByteArray& bytes) { m_process.write(bytes); }
    bool hasEnded() const { return m_process.state() == QProcess::NotRunning; }
    void kill() {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QString m_output;
};

// Starts another application's window with a text field (the paste target) among `clients`, and
// waits until the workspace sees it in front.
inline Client& startPasteTarget(std::vector<std::unique_ptr<Client>>& clients,
                                X11Workspace& workspace) {
    clients.push_back(std::make_unique<Client>(CAPTURE_E2E_HELPER, QStringList{"target"}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto front = workspace.frontmostApplication();
            return front && front->bundleIdentifier == targetIdentifier;
        },
        timeoutMs));
    return *clients.back();
}

class CaptureE2E : public testing::Test {
protected:
    CaptureE2E() {
        monitor = std::make_unique<ClipboardMonitor>(
            storeQueue, pasteboard, std::make_shared<XcbClipboardReader>(), workspace);
        monitor->start();
        service = std::make_unique<PasteService>(temp.store, storeQueue, monitor.get(), pasteboard,
                                                 workspace,
                                                 std::make_shared<XTestPasteKeystrokeSender>(),
                                                 std::make_shared<X11AccessibilityTrust>());
    }

    // Another client (xclip) takes the clipboard with one target; returns once we have seen it.
    void copy(const QString& target, const QByteArray& bytes) {
        const qint64 before = pasteboard->changeCount();
        startCopy(target, bytes);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pasteboard->changeCount() > before; }, timeoutMs));
    }

    // Starts xclip on the clipboard with one target and returns at once.
    Client& startCopy(const QString& target, const QByteArray& bytes) {
        const QString path = temp.folder.filePath(QString("copy-%1").arg(++m_copies));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // In the foreground, so that it is a process of ours until another owner replaces it.
        m_clients.push_back(std::make_unique<Client>(
            "xclip", QStringList{"-quiet", "-selection", "clipboard", "-t", target, "-i", path}));
        return *m_clients.back();
    }

    // What another client gets when it asks the clipboard for `target`.
    static QByteArray readAsOtherClient(const QString& target) {
        QProcess reader;
        reader.start("xclip", {"-o", "-selection", "clipboard", "-t", target});
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, timeoutMs));
        return reader.readAllStandardOutput();
    }

    std::optional<ClipboardItem> entryWithHash(const QString& hash) {
        for (const ClipboardItem& item : temp.store->recentItems()) {
            if (item.contentHash == hash)
                return item;
        }
        return std::nullopt;
    }

    std::optional<ClipboardItem> waitForEntry(const QString& hash) {
        if (!QTest::qWaitFor([&] { return entryWithHash(hash).has_value(); }, timeoutMs))
            return std::nullopt;
        return entryWithHash(hash);
    }

    Client& startTarget() { return startPasteTarget(m_clients, *workspace); }

    // Puts a window of ours in front, as another application would be.
    void bringOwnWindowToFront(QWidget& window) {
        window.resize(200, 100);
        window.show();
        // Qt asks for the activation once the window is exposed; it must not come later.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, timeoutMs));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, timeoutMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto front = workspace->frontmostApplication();
                return front && front->window == window.winId();
            },
            timeoutMs));
    }

    // Pastes a text entry into the target, which was in front before a window of ours (where the
    // panel would be) came over it; gives the entry.
    ClipboardItem pasteIntoTargetBehindOwnWindow(const QString& text) {
        Client& target = startTarget();
        const RunningApplication previousApp = *workspace->frontmostApplication();
        QWidget panel;
        bringOwnWindowToFront(panel);
        const ClipboardItem item = storedText(text);

        EXPECT_EQ(service->paste(item, previousApp), PasteService::Outcome::pasted);

        EXPECT_TRUE(target.waitForLine("TEXT:" + text));
        EXPECT_EQ(workspace->frontmostApplication(), previousApp);
        return item;
    }

    ClipboardItem storedText(const QString& text) {
        return temp.store->add(NewClip{ClipboardItemType::text, text.toUtf8(), std::nullopt,
                                       std::nullopt,
                                       PasteboardClassifier::sha256Hex(text.toUtf8())},
                               QDateTime::currentDateTimeUtc());
    }

    TempHistoryStore temp;
    std::shared_ptr<ClipStoreQueue> storeQueue = std::make_shared<ClipStoreQueue>(temp.store);
    std::shared_ptr<QtPasteboard> pasteboard = std::make_shared<QtPasteboard>();
    std::shared_ptr<X11Workspace> workspace = std::make_shared<X11Workspace>();
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<PasteService> service;

private:
    int m_copies = 0;
    std::vector<std::unique_ptr<Client>> m_clients;
};
