#pragma once

#include "App/CommandLine.h"
#include "Platform/LocalSocket.h"

#include <QObject>
#include <QString>

#include <functional>

#include <sys/types.h>

class QFileSystemWatcher;
class QSocketNotifier;

// Where no session bus answers, copies of the program find each other through a local socket in
// a folder of the user's own under $XDG_RUNTIME_DIR. A request is one line naming the action; the
// answer is "ok". Only a peer of the same user is heard.
class RunningCopySocket final : public QObject {
    Q_OBJECT

public:
    enum class Listen { listening, heldElsewhere, unavailable };
    enum class Send { delivered, noRunningCopy, failed };

    explicit RunningCopySocket(std::function<void(RemoteAction)> handler, QObject* parent = nullptr);
    ~RunningCopySocket() override;

    // $XDG_RUNTIME_DIR/quillbank/instance, or empty when XDG_RUNTIME_DIR is not set.
    static QString socketPath();

    // Serves at socketPath(); a socket left behind by a copy that ended is replaced. Once
    // listening, a socket file that is removed is made again.
    Listen listen(QString* problem);

    // Asks the copy serving at socketPath() for `action`; waits a few seconds at most.
    static Send send(RemoteAction action, QString* problem);

    // Creates `folder` for this user alone, or checks that it is one; false with `problem` when
    // it is not and cannot be made so.
    static bool preparePrivateFolder(const QString& folder, QString* problem);

private:
    void acceptWaiting();
    void watchSocketFile();
    void listenAgainIfRemoved();

    std::function<void(RemoteAction)> m_handler;
    LocalSocket m_server;
    QSocketNotifier* m_serverNotifier = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    // The socket file this copy made, told apart from one put at its place afterwards.
    ino_t m_socketInode = 0;
};
