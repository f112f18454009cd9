#pragma once

#include "Platform/ClipboardReader.h"
#include "Platform/PasteboardContents.h"
#include "WaylandClipboardConnection.h"

#include <QHash>

#include <chrono>
#include <optional>

// One selection of the clipboard as its owner offers it through the data-control connection: each
// representation by the MIME types that programs use for it, read from the owner's pipe on the
// calling thread. Once the owner leaves a read unanswered, the selection goes away or the limits
// are passed, every read gives nothing at once.
class WaylandClipboardContents final : public PasteboardContents {
public:
    WaylandClipboardContents(WaylandClipboardConnection& connection,
                             WaylandClipboardConnection::Selection selection,
                             ClipboardReader::Limits limits, std::chrono::milliseconds timeout,
                             int cancelFd);

    QList<QUrl> fileURLs() override;
    std::optional<QByteArray> string() override;
    std::optional<QByteArray> data(const QString& type) override;

    // Why what was read is not the whole content; read when nothing failed.
    ClipboardReader::Outcome outcome() const { return m_outcome; }

private:
    // The first of the types that the owner offers; none when it offers none of them.
    std::optional<QByteArray> fetch(const QList<QByteArray>& types);
    std::optional<QByteArray> readAll(int fd);

    WaylandClipboardConnection& m_connection;
    WaylandClipboardConnection::Selection m_selection;
    std::chrono::milliseconds m_timeout;
    qint64 m_bytesLeft;
    std::chrono::steady_clock::time_point m_deadline;
    int m_cancelFd;
    ClipboardReader::Outcome m_outcome = ClipboardReader::Outcome::read;
};
