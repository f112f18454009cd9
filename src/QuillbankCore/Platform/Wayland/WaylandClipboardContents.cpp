#include "WaylandClipboardContents.h"

#include "Platform/ClipboardFileList.h"
#include "Platform/ClipboardText.h"
#include "Platform/PasteboardType.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

// The names under which programs offer UTF-8 text, most specific first; then the Latin-1 one.
const QList<QByteArray> utf8TextTypes = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
                                         "TEXT"};
const QByteArray latin1TextType = "STRING";

} // namespace

WaylandClipboardContents::WaylandClipboardContents(WaylandClipboardConnection& connection,
                                                   WaylandClipboardConnection::Selection selection,
                                                   ClipboardReader::Limits limits,
                                                   std::chrono::milliseconds timeout, int cancelFd)
    : m_connection(connection)
    , m_selection(std::move(selection))
    , m_timeout(timeout)
    , m_bytesLeft(limits.maxBytes)
    , m_deadline(std::chrono::steady_clock::now() + limits.maxDuration)
    , m_cancelFd(cancelFd) {}

std::optional<QByteArray> WaylandClipboardContents::fetch(const QList<QByteArray>& types) {
    for (const QByteArray& type : types) {
        if (m_outcome != ClipboardReader::Outcome::read)
            return std::nullopt;
        if (!m_selection.types.contains(type))
            continue;
        const int fd = m_connection.receive(m_selection.generation, type);
        if (fd < 0) {
            m_outcome = ClipboardReader::Outcome::unavailable;
            return std::nullopt;
        }
        std::optional<QByteArray> bytes = readAll(fd);
        close(fd);
        return bytes;
    }
    return std::nullopt;
}

std::optional<QByteArray> WaylandClipboardContents::readAll(int fd) {
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= m_deadline) {
            m_outcome = ClipboardReader::Outcome::tooSlow;
            return std::nullopt;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - now);
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_cancelFd, POLLIN, 0}};
        const int polled = poll(fds, 2, int(std::min(left, m_timeout).count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled < 0 || fds[1].revents) {
            m_outcome = ClipboardReader::Outcome::unavailable;
            return std::nullopt;
        }
        if (polled == 0) {
            // Silent for the whole wait: the owner does not answer, or took too long in all.
            m_outcome = left <= m_timeout ? ClipboardReader::Outcome::tooSlow
                                          : ClipboardReader::Outcome::unavailable;
            return std::nullopt;
        }
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0) {
            m_outcome = ClipboardReader::Outcome::unavailable;
            return std::nullopt;
        }
        if (n == 0)
            return bytes;
        m_bytesLeft -= n;
        if (m_bytesLeft < 0) {
            m_outcome = ClipboardReader::Outcome::tooLarge;
            return std::nullopt;
        }
        bytes.append(buffer, n);
    }
}

QList<QUrl> WaylandClipboardContents::fileURLs() {
    if (const auto list = fetch({PasteboardType::fileURLs.toUtf8()}))
        return ClipboardFileList::fromUriList(*list);
    // Some file managers offer only their own form.
    if (const auto copied = fetch({PasteboardType::gnomeCopiedFiles.toUtf8()}))
        return ClipboardFileList::fromCopiedFiles(*copied);
    return {};
}

std::optional<QByteArray> WaylandClipboardContents::string() {
    if (auto text = fetch(utf8TextTypes))
        return ClipboardText::fromUtf8(std::move(*text));
    if (const auto text = fetch({latin1TextType}))
        return ClipboardText::fromLatin1(*text);
    return std::nullopt;
}

std::optional<QByteArray> WaylandClipboardContents::data(const QString& type) {
    return fetch(PasteboardType::namesOf(type));
}
