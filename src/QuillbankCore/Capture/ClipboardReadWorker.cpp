#include "ClipboardReadWorker.h"

#include "PasteboardClassifier.h"
#include "Platform/ClipboardReader.h"

#include <QThread>

#include <cstdio>

namespace {

// One line each, so that a copy that goes missing has a cause to be found by.
void reportOverLimit(ClipboardReader::Outcome outcome, const ClipboardReader::Limits& limits) {
    if (outcome == ClipboardReader::Outcome::tooLarge)
        std::fprintf(stderr,
                     "quillbank: a copy was not recorded: its owner sent more than %lld MiB\n",
                     static_cast<long long>(limits.maxBytes >> 20));
    else if (outcome == ClipboardReader::Outcome::tooSlow)
        std::fprintf(stderr,
                     "quillbank: a copy was not recorded: its owner was still sending it after "
                     "%lld s\n",
                     static_cast<long long>(limits.maxDuration.count() / 1000));
}

} // namespace

ClipboardReadWorker::ClipboardReadWorker(std::shared_ptr<ClipboardReader> reader, QObject* parent)
    : QObject(parent)
    , m_reader(std::move(reader))
    , m_thread(QThread::create([this] { run(); })) {
    m_thread->setObjectName("Clipboard reads");
    m_thread->start();
}

ClipboardReadWorker::~ClipboardReadWorker() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_requestedOrStopping.notify_all();
    m_reader->cancel();
    m_thread->wait();
}

quint64 ClipboardReadWorker::requestRead(SourceApp sourceApp) {
    quint64 number = 0;
    {
        const std::lock_guard lock(m_mutex);
        m_request = std::move(sourceApp);
        number = ++m_requested;
    }
    m_requestedOrStopping.notify_all();
    return number;
}

bool ClipboardReadWorker::waitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, timeout, [this] { return !m_request && !m_reading; });
}

ClipboardReadWorker::Ended ClipboardReadWorker::takeEnded() {
    const std::lock_guard lock(m_mutex);
    return {std::exchange(m_clips, {}), m_readThrough};
}

void ClipboardReadWorker::discardUnfinished() {
    const std::lock_guard lock(m_mutex);
    m_clips.clear();
    // The reads asked for so far still run, so that their requests count as read, but their
    // clips are dropped.
    m_discardThrough = m_requested;
}

std::optional<NewClip> ClipboardReadWorker::readClip(const SourceApp& sourceApp) {
    PasteboardSnapshot snapshot;
    const ClipboardReader::Outcome outcome =
        m_reader->read([&snapshot](PasteboardContents& contents) {
            snapshot = PasteboardClassifier::snapshot(contents);
        });
    if (outcome != ClipboardReader::Outcome::read) {
        reportOverLimit(outcome, m_reader->limits());
        return std::nullopt;
    }
    return PasteboardClassifier().classify(snapshot, sourceApp.get());
}

void ClipboardReadWorker::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_requestedOrStopping.wait(lock, [this] { return m_request || m_stopping; });
        if (m_stopping)
            return;
        const SourceApp sourceApp = *std::exchange(m_request, std::nullopt);
        // Every request made so far reads what this read finds.
        const quint64 number = m_requested;
        m_reading = true;
        lock.unlock();

        std::optional<NewClip> clip = readClip(sourceApp);

        lock.lock();
        m_reading = false;
        if (clip && number > m_discardThrough)
            m_clips.append(*std::move(clip));
        m_readThrough = number;
        m_idle.notify_all();
        lock.unlock();
        emit readEnded();
        lock.lock();
    }
}
