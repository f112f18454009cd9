#include "RunningCopySocket.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int connectTimeoutMs = 2000;
constexpr int answerTimeoutMs = 5000;
// A request is one short line; anything longer is not one of ours.
constexpr qint64 longestRequest = 64;
const QByteArray answer = QByteArrayLiteral("ok\n");

// Another user on the machine could reach the socket only through a mistake in the folder's
// permissions; the kernel's word on the peer settles it either way.
bool peerIsThisUser(const QLocalSocket& socket) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

RunningCopySocket::RunningCopySocket(std::function<void(RemoteAction)> handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {}

RunningCopySocket::~RunningCopySocket() {
    if (m_server)
        m_server->close();
}

QString RunningCopySocket::socketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    return QDir(runtime).filePath(QStringLiteral("quillbank/instance"));
}

bool RunningCopySocket::preparePrivateFolder(const QString& folder, QString* problem) {
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *problem = QStringLiteral("cannot create %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::getuid()) {
        *problem = QStringLiteral("%1 is not a folder of this user").arg(folder);
        return false;
    }
    if ((status.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0) {
        *problem = QStringLiteral("cannot make %1 private").arg(folder);
        return false;
    }
    return true;
}

RunningCopySocket::Listen RunningCopySocket::listen(QString* problem) {
    const QString path = socketPath();
    if (path.isEmpty()) {
        *problem = QStringLiteral("XDG_RUNTIME_DIR is not set");
        return Listen::unavailable;
    }
    if (!preparePrivateFolder(QFileInfo(path).path(), problem))
        return Listen::unavailable;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(8);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection())
            accept(peer);
    });
    if (m_server->listen(path))
        return Listen::listening;
    // The name is taken: by a copy that answers, or by the socket of one that ended.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(connectTimeoutMs))
        return Listen::heldElsewhere;
    QLocalServer::removeServer(path);
    if (m_server->listen(path))
        return Listen::listening;
    *problem = QStringLiteral("cannot listen at %1: %2").arg(path, m_server->errorString());
    return Listen::unavailable;
}

void RunningCopySocket::accept(QLocalSocket* peer) {
    peer->setParent(this);
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    if (!peerIsThisUser(*peer)) {
        peer->abort();
        peer->deleteLater();
        return;
    }
    // A peer that never finishes its line is dropped, never waited for.
    QTimer::singleShot(answerTimeoutMs, peer, [peer] { peer->abort(); });
    connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
        if (!peer->canReadLine()) {
            if (peer->bytesAvailable() > longestRequest)
                peer->abort();
            return;
        }
        const QString name = QString::fromUtf8(peer->readLine(longestRequest).trimmed());
        RemoteAction action;
        if (!CommandLine::actionFromName(name, &action)) {
            peer->abort();
            return;
        }
        peer->write(answer);
        peer->disconnectFromServer();
        QTimer::singleShot(0, this, [this, action] {
            if (m_handler)
                m_handler(action);
        });
    });
}

RunningCopySocket::Send RunningCopySocket::send(RemoteAction action, QString* problem) {
    const QString path = socketPath();
    if (path.isEmpty())
        return Send::noRunningCopy;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(connectTimeoutMs))
        return Send::noRunningCopy;
    if (!peerIsThisUser(socket)) {
        *problem = QStringLiteral("the socket at %1 belongs to another user").arg(path);
        return Send::failed;
    }
    socket.write((CommandLine::actionName(action) + QLatin1Char('\n')).toUtf8());
    QByteArray received;
    while (!received.contains('\n') && socket.waitForReadyRead(answerTimeoutMs))
        received += socket.readAll();
    if (received != answer) {
        *problem = QStringLiteral("the running copy did not answer");
        return Send::failed;
    }
    return Send::delivered;
}
