#include "RunningCopyPeer.h"

namespace {

constexpr int answerTimeoutMs = 5000;
// A request is one short line; anything longer is not one of ours.
constexpr qsizetype longestRequest = 64;
constexpr QByteArrayView answerLine = "ok\n";

} // namespace

RunningCopyPeer::RunningCopyPeer(LocalSocket socket, std::function<void(RemoteAction)> onAction, QObject* parent)
    : QObject(parent)
    , m_socket(std::move(socket))
    , m_notifier(m_socket.descriptor(), QSocketNotifier::Read)
    , m_onAction(std::move(onAction)) {
    connect(&m_notifier, &QSocketNotifier::activated, this, &RunningCopyPeer::readAvailable);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &RunningCopyPeer::finish);
    m_deadline.start(answerTimeoutMs);
}

void RunningCopyPeer::readAvailable() {
    // One read of a bounded size per notice; a peer that keeps sending is dropped once its line
    // has grown past any request, so what is kept for it stays small.
    switch (m_socket.receive(&m_received, longestRequest + 1)) {
    case LocalSocket::Received::nothingYet:
        return;
    case LocalSocket::Received::ended:
        finish();
        return;
    case LocalSocket::Received::data:
        break;
    }
    if (m_received.contains('\n')) {
        answer();
        finish();
    } else if (m_received.size() > longestRequest) {
        finish();
    }
}

void RunningCopyPeer::answer() {
    const qsizetype end = m_received.indexOf('\n');
    if (end >= longestRequest)
        return;
    RemoteAction action;
    if (!CommandLine::actionFromName(QString::fromUtf8(m_received.first(end).trimmed()), &action))
        return;
    // A fresh socket's buffer always has room for the answer: this never waits.
    m_socket.send(answerLine, 0);
    if (m_onAction)
        m_onAction(action);
}

void RunningCopyPeer::finish() {
    m_notifier.setEnabled(false);
    m_deadline.stop();
    m_socket.close();
    deleteLater();
}
