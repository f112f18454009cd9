#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>

class PasteboardContents;

// Reads what another program has put on the clipboard. Such a read waits on that program, which
// may answer slowly or never, so it is made on a worker thread, never on the main thread.
class ClipboardReader {
public:
    enum class Outcome {
        // The content was handed over whole.
        read,
        // The content is our own write: there was nothing to read.
        ownContent,
        // Nothing usable: the clipboard has no owner, the owner did not answer in time, or the
        // content changed while it was being read. Whatever was handed over is to be dropped.
        unavailable,
        // The owner kept sending past the bytes or the time that one content may take; the read
        // was ended there and whatever was handed over is to be dropped.
        tooLarge,
        tooSlow,
    };

    // What one content may cost at most, far above any real copy: an owner that never ends its
    // transfer would otherwise fill the memory.
    struct Limits {
        qint64 maxBytes = qint64(1) << 30;
        std::chrono::milliseconds maxDuration{60000};
    };

    virtual ~ClipboardReader() = default;

    // Hands the content now on the clipboard to `read`, which runs on the calling thread before
    // this returns. Each request to the owner waits a bounded time; once one goes unanswered,
    // the remaining reads give nothing at once, so that a whole content costs at most one such
    // wait. The whole read stays within limits(). Called from one thread at a time.
    virtual Outcome read(const std::function<void(PasteboardContents&)>& read) = 0;

    // Ends a read in progress at once and makes every later one unavailable. For the shutdown: an
    // owner that keeps sending pieces would keep a read going for as long as it likes. Any thread.
    virtual void cancel() = 0;

    virtual Limits limits() const { return {}; }
};
