#include "WaylandClipboardReader.h"

#include "WaylandClipboardConnection.h"
#include "WaylandClipboardContents.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

WaylandClipboardReader::WaylandClipboardReader(
    std::shared_ptr<WaylandClipboardConnection> connection, Limits limits)
    : m_connection(std::move(connection))
    , m_limits(limits)
    , m_cancelFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WaylandClipboardReader::~WaylandClipboardReader() {
    if (m_cancelFd >= 0)
        close(m_cancelFd);
}

ClipboardReader::Outcome
WaylandClipboardReader::read(const std::function<void(PasteboardContents&)>& read) {
    pollfd cancelled{m_cancelFd, POLLIN, 0};
    if (m_cancelFd < 0 || poll(&cancelled, 1, 0) != 0)
        return Outcome::unavailable;
    const WaylandClipboardConnection::Selection selection = m_connection->selection();
    if (!selection.present)
        return Outcome::unavailable;
    // However late the announcements reach the main thread, a content of ours is never taken for
    // another program's.
    if (selection.ours)
        return Outcome::ownContent;
    WaylandClipboardContents contents(*m_connection, selection, m_limits, answerTimeout,
                                      m_cancelFd);
    read(contents);
    if (contents.outcome() != Outcome::read)
        return contents.outcome();
    // Pieces of two selections are not one content.
    if (m_connection->selection().generation != selection.generation)
        return Outcome::unavailable;
    return Outcome::read;
}

void WaylandClipboardReader::cancel() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_cancelFd, &one, sizeof one);
}
