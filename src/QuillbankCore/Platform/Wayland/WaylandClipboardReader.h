#pragma once

#include "Platform/ClipboardReader.h"

#include <chrono>
#include <memory>

class WaylandClipboardConnection;

// Reads the clipboard's selection through the data-control connection: each representation asked
// for comes through a pipe from its owner, read on the calling thread. An owner that sends
// nothing for answerTimeout ends the read, and so does one that passes the limits. A selection
// that we offered ourselves is not read. Meant for one worker thread.
class WaylandClipboardReader final : public ClipboardReader {
public:
    static constexpr std::chrono::milliseconds answerTimeout{1000};

    explicit WaylandClipboardReader(std::shared_ptr<WaylandClipboardConnection> connection,
                                    Limits limits = {});
    ~WaylandClipboardReader() override;

    Outcome read(const std::function<void(PasteboardContents&)>& read) override;
    void cancel() override;
    Limits limits() const override { return m_limits; }

private:
    std::shared_ptr<WaylandClipboardConnection> m_connection;
    Limits m_limits;
    // Readable once cancel() was called.
    int m_cancelFd;
};
