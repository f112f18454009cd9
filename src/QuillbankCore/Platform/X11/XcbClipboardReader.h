#pragma once

#include "Platform/ClipboardReader.h"

#include <chrono>
#include <cstdint>
#include <memory>

class XcbSelectionRequester;

// Reads the CLIPBOARD selection over an X connection of its own: the owner's TARGETS, then each
// representation asked for, large ones in INCR pieces. An owner that does not answer a request
// within answerTimeout ends the read, and so does one that passes the limits. Content owned by a
// window of this process's Qt connection is our own write and is not read. Meant for one worker
// thread; built on the main thread.
class XcbClipboardReader final : public ClipboardReader {
public:
    static constexpr std::chrono::milliseconds answerTimeout{1000};

    // Without an X display every read is unavailable.
    explicit XcbClipboardReader(Limits limits = {});
    ~XcbClipboardReader() override;

    Outcome read(const std::function<void(PasteboardContents&)>& read) override;
    void cancel() override;
    Limits limits() const override { return m_limits; }

private:
    bool isOurs(uint32_t window) const;

    Limits m_limits;
    std::unique_ptr<XcbSelectionRequester> m_requester;
    // The resource IDs of the windows that Qt's connection creates; 0 without that connection.
    uint32_t m_ownBase = 0;
    uint32_t m_ownMask = 0;
};
