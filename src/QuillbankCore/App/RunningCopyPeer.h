#pragma once

#include "App/CommandLine.h"
#include "Platform/LocalSocket.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>

// One later start talking to the running copy over its socket: it sends a line naming an action
// and is answered "ok". Its bytes are read as the event loop reports them, never waited for; a
// peer that sends a line too long or not an action, hangs up, or takes too long is dropped. The
// object deletes itself once the peer is answered or dropped.
class RunningCopyPeer final : public QObject {
public:
    RunningCopyPeer(LocalSocket socket, std::function<void(RemoteAction)> onAction, QObject* parent);

private:
    void readAvailable();
    void answer();
    void finish();

    // Declared first: the notifier watching its descriptor goes before the descriptor closes.
    LocalSocket m_socket;
    QSocketNotifier m_notifier;
    QTimer m_deadline;
    QByteArray m_received;
    std::function<void(RemoteAction)> m_onAction;
};
