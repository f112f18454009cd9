#pragma once

#include "Platform/AccessibilityTrust.h"
#include "Platform/ClipboardReader.h"
#include "Platform/PasteKeystrokeSender.h"
#include "Platform/Pasteboard.h"
#include "Platform/PasteboardContents.h"
#include "Platform/Workspace.h"

#include <QMap>
#include <QStringList>

#include <condition_variable>
#include <mutex>

// A clipboard in memory that logs every read and write in order. Its content changes only
// through change() (another application's copy) and through our own writes. Safe to read from
// the monitor's read worker while the test changes it.
class FakePasteboard final : public Pasteboard, public PasteboardContents {
public:
    struct Content {
        QList<QUrl> fileURLs{};
        std::optional<QString> string{};
        QMap<QString, QByteArray> data{};
    };

    // Another application puts `content` on the clipboard.
    void change(Content content) {
        {
            const std::lock_guard lock(m_mutex);
            m_content = std::move(content);
            m_ours = false;
            ++m_changeCount;
        }
        notify();
    }
    // A notice of an earlier change that arrives late: the count rises, the content stays.
    void lateNotice() {
        {
            const std::lock_guard lock(m_mutex);
            ++m_changeCount;
        }
        notify();
    }
    Content content() const {
        const std::lock_guard lock(m_mutex);
        return m_content;
    }
    // Whether our own write is on the clipboard.
    bool isOurs() const {
        const std::lock_guard lock(m_mutex);
        return m_ours;
    }
    QStringList reads() const {
        const std::lock_guard lock(m_mutex);
        return m_reads;
    }
    void clearReads() {
        const std::lock_guard lock(m_mutex);
        m_reads.clear();
    }

    QStringList writes;

    qint64 changeCount() const override {
        const std::lock_guard lock(m_mutex);
        return m_changeCount;
    }
    // Called as the X server's notice would be: on the main thread, also inside our own write.
    void setChangeHandler(std::function<void()> handler) override {
        m_changeHandler = std::move(handler);
    }
    QList<QUrl> fileURLs() override {
        const std::lock_guard lock(m_mutex);
        m_reads << "fileURLs";
        return m_content.fileURLs;
    }
    std::optional<QByteArray> string() override {
        const std::lock_guard lock(m_mutex);
        m_reads << "string";
        if (!m_content.string)
            return std::nullopt;
        return m_content.string->toUtf8();
    }
    std::optional<QByteArray> data(const QString& type) override {
        const std::lock_guard lock(m_mutex);
        m_reads << type;
        if (!m_content.data.contains(type))
            return std::nullopt;
        return m_content.data.value(type);
    }
    void clearContents() override {
        {
            const std::lock_guard lock(m_mutex);
            writes << "clear";
            m_content = {};
            m_ours = true;
            ++m_changeCount;
        }
        notify();
    }
    void setString(const QString& text) override {
        const std::lock_guard lock(m_mutex);
        writes << "string";
        m_content.string = text;
    }
    void setData(const QByteArray& bytes, const QString& type) override {
        const std::lock_guard lock(m_mutex);
        writes << type;
        m_content.data.insert(type, bytes);
    }
    void writeFileURLs(const QList<QUrl>& urls) override {
        const std::lock_guard lock(m_mutex);
        writes << "fileURLs";
        m_content.fileURLs = urls;
    }
    void copyToPrimarySelection() override {
        const std::lock_guard lock(m_mutex);
        writes << "primary";
        if (m_ours)
            m_primary = m_content;
    }
    std::optional<Content> primary() const {
        const std::lock_guard lock(m_mutex);
        return m_primary;
    }

private:
    void notify() {
        if (m_changeHandler)
            m_changeHandler();
    }

    std::function<void()> m_changeHandler;
    mutable std::mutex m_mutex;
    Content m_content;
    std::optional<Content> m_primary;
    bool m_ours = false;
    qint64 m_changeCount = 41;
    QStringList m_reads;
};

// Reads the fake clipboard as the X11 reader reads the real one: on the monitor's worker thread,
// finding our own writes ours. A closed gate holds each read at its start, as an owner that does
// not answer (yet).
class FakeClipboardReader final : public ClipboardReader {
public:
    explicit FakeClipboardReader(std::shared_ptr<FakePasteboard> pasteboard)
        : m_pasteboard(std::move(pasteboard)) {}
    ~FakeClipboardReader() override { openGate(false); }

    void closeGate() {
        const std::lock_guard lock(m_mutex);
        m_gateClosed = true;
    }
    // The held read goes on when the owner `answers`, else it ends as unanswered.
    void openGate(bool answers) {
        {
            const std::lock_guard lock(m_mutex);
            m_gateClosed = false;
            m_answers = answers;
        }
        m_changed.notify_all();
    }
    bool isHolding() const {
        const std::lock_guard lock(m_mutex);
        return m_holding;
    }
    int readsBegun() const {
        const std::lock_guard lock(m_mutex);
        return m_readsBegun;
    }
    // Whether a held read was ended by cancel() rather than by its owner or its wait.
    bool heldReadCancelled() const {
        const std::lock_guard lock(m_mutex);
        return m_heldReadCancelled;
    }

    // The next read ends as `outcome` without reading, as an owner past the limits makes it.
    void failNextRead(Outcome outcome) {
        const std::lock_guard lock(m_mutex);
        m_nextFailure = outcome;
    }

    void cancel() override {
        {
            const std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_changed.notify_all();
    }

    Outcome read(const std::function<void(PasteboardContents&)>& read) override {
        std::unique_lock lock(m_mutex);
        ++m_readsBegun;
        if (m_cancelled)
            return Outcome::unavailable;
        if (const std::optional<Outcome> failure = std::exchange(m_nextFailure, std::nullopt))
            return *failure;
        if (m_gateClosed) {
            m_holding = true;
            // Bounded, as the real reader's wait is: a failed test does not hang.
            m_changed.wait_for(lock, std::chrono::seconds(10),
                               [this] { return !m_gateClosed || m_cancelled; });
            m_holding = false;
            m_heldReadCancelled = m_cancelled;
            if (m_gateClosed || !m_answers || m_cancelled)
                return Outcome::unavailable;
        }
        lock.unlock();
        if (m_pasteboard->isOurs())
            return Outcome::ownContent;
        read(*m_pasteboard);
        return Outcome::read;
    }

private:
    std::shared_ptr<FakePasteboard> m_pasteboard;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_gateClosed = false;
    bool m_answers = true;
    bool m_holding = false;
    bool m_cancelled = false;
    bool m_heldReadCancelled = false;
    int m_readsBegun = 0;
    std::optional<Outcome> m_nextFailure;
};

class FakeWorkspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmost;
    QList<RunningApplication> activated;
    QList<QUrl> opened;
    // By window.
    QMap<quint64, WindowClass> classes;

    std::optional<RunningApplication> frontmostApplication() override { return frontmost; }
    std::optional<WindowClass> windowClass(quint64 window) override {
        if (!classes.contains(window))
            return std::nullopt;
        return classes.value(window);
    }
    void activate(const RunningApplication& application) override { activated << application; }
    void openURL(const QUrl& url) override { opened << url; }
};

class FakeKeystrokeSender final : public PasteKeystrokeSender {
public:
    int sent = 0;
    QList<PasteKeystroke> keystrokes;
    void sendPasteKeystroke(PasteKeystroke keystroke) override {
        ++sent;
        keystrokes << keystroke;
    }
};

class FakeTrust final : public AccessibilityTrust {
public:
    bool trusted = true;
    bool isTrusted() override { return trusted; }
};
