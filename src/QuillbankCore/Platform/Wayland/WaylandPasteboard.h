#pragma once

#include "Platform/Pasteboard.h"
#include "WaylandClipboardConnection.h"

#include <QObject>

#include <memory>

// The clipboard through the data-control connection, for the main thread.
//
// The change count rises on the connection's announcement of another program's selection, and
// once, synchronously, for each clearContents() of ours. The writes after a clear add to the
// content that clear began while no other program has taken the clipboard since; the content is
// handed to the compositor once the event loop runs, after those writes, and served by the
// connection for as long as it stays the selection, whatever our windows do meanwhile. The
// compositor's announcement of our own content raises nothing.
class WaylandPasteboard final : public QObject, public Pasteboard {
    Q_OBJECT

public:
    explicit WaylandPasteboard(std::shared_ptr<WaylandClipboardConnection> connection,
                               QObject* parent = nullptr);
    ~WaylandPasteboard() override;

    qint64 changeCount() const override;
    void setChangeHandler(std::function<void()> handler) override;
    void clearContents() override;
    void setString(const QString& text) override;
    void setData(const QByteArray& bytes, const QString& type) override;
    void writeFileURLs(const QList<QUrl>& urls) override;
    void copyToPrimarySelection() override;

private:
    // Another program's selection was announced.
    void otherOwner();
    void add(const QByteArray& type, const QByteArray& bytes);
    // Hands our content to the compositor once the writes in progress are done.
    void schedulePublish();
    void publish();

    std::shared_ptr<WaylandClipboardConnection> m_connection;
    qint64 m_changeCount = 0;
    std::function<void()> m_changeHandler;
    // The content begun by our last clear while the clipboard is still ours.
    std::shared_ptr<WaylandClipboardConnection::Content> m_written;
    bool m_publishScheduled = false;
    bool m_primaryWanted = false;
};
