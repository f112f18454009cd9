#pragma once

#include "App/CommandLine.h"
#include "App/RunningCopyLock.h"

#include <QObject>
#include <QString>

#include <functional>

class RunningCopyBusObject;
class RunningCopySocket;

// One running copy per user and display. The running copy holds a lock for its display, owns a
// well-known name on the session bus and listens on a socket under $XDG_RUNTIME_DIR; a later start
// hands its action to it on either and ends, and one that finds the lock held never runs beside it.
class RunningCopy final : public QObject {
    Q_OBJECT

public:
    enum class Delivery { delivered, noRunningCopy, failed };
    enum class Claim { claimed, heldElsewhere, unguarded };

    explicit RunningCopy(QObject* parent = nullptr);
    ~RunningCopy() override;

    // Asks the running copy, if there is one, for `action`. Blocks for a few seconds at most: it
    // runs before this process has anything to show.
    static Delivery deliver(RemoteAction action, QString* problem);

    // Makes this process the running copy. heldElsewhere when another copy got there first (it
    // holds the lock, the bus name or the socket); unguarded when neither the bus nor the socket
    // can be had (`problem` says why), and this copy runs without being found by later ones.
    Claim claim(QString* problem);

    // Called from the event loop for each action a later start asks for.
    std::function<void(RemoteAction)> onAction;

private:
    void dispatch(RemoteAction action);

    RunningCopyBusObject* m_busObject = nullptr;
    RunningCopySocket* m_socket = nullptr;
    RunningCopyLock m_lock;
};
