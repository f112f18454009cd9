#include "XcbClipboardReader.h"

#include "XcbClipboardContents.h"
#include "XcbSelectionRequester.h"

#include <QGuiApplication>

XcbClipboardReader::XcbClipboardReader(Limits limits)
    : m_limits(limits)
    , m_requester(XcbSelectionRequester::connect()) {
    // Our own writes go through Qt, so the clipboard is ours when a window of Qt's connection
    // owns it: every window that a client creates carries that client's resource ID base.
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) {
        const xcb_setup_t* setup = xcb_get_setup(x11->connection());
        m_ownBase = setup->resource_id_base;
        m_ownMask = setup->resource_id_mask;
    }
}

XcbClipboardReader::~XcbClipboardReader() = default;

bool XcbClipboardReader::isOurs(uint32_t window) const {
    return m_ownMask && (window & ~m_ownMask) == m_ownBase;
}

ClipboardReader::Outcome
XcbClipboardReader::read(const std::function<void(PasteboardContents&)>& read) {
    if (!m_requester)
        return Outcome::unavailable;
    const xcb_window_t owner = m_requester->currentOwner();
    if (owner == XCB_NONE)
        return Outcome::unavailable;
    // However late the server's notices reach the main thread, a content of ours is never
    // taken for another program's.
    if (isOurs(owner))
        return Outcome::ownContent;
    m_requester->setBudget(m_limits.maxBytes,
                           std::chrono::steady_clock::now() + m_limits.maxDuration);
    XcbClipboardContents contents(*m_requester, answerTimeout);
    read(contents);
    if (contents.failed()) {
        switch (contents.failure()) {
        case XcbSelectionRequester::Conversion::Status::tooLarge:
            return Outcome::tooLarge;
        case XcbSelectionRequester::Conversion::Status::tooSlow:
            return Outcome::tooSlow;
        default:
            return Outcome::unavailable;
        }
    }
    // Pieces of two owners' contents are not one content.
    if (m_requester->currentOwner() != owner)
        return Outcome::unavailable;
    return Outcome::read;
}

void XcbClipboardReader::cancel() {
    if (m_requester)
        m_requester->interrupt();
}
