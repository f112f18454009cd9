#pragma once

#include "App/CommandLine.h"
#include "Platform/LocalSocket.h"

#include <QObject>
#include <QString>

#include <functional>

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

    // Serves at socketPath(); a socket left behind by a copy that ended is replaced.
    Listen listen(QString* problem);

    // Asks the copy serving at socketPath() for `action`; waits a few seconds at most.
    static Send send(RemoteAction action, QString* problem);

private:
    void acceptWaiting();
    static bool preparePrivateFolder(const QString& folder, QString* problem);

    std::function<void(RemoteAction)> m_handler;
    LocalSocket m_server;
    QSocketNotifier* m_serverNotifier = nullptr;
};
