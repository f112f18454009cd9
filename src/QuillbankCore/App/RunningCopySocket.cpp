#include "RunningCopySocket.h"

#include "App/RunningCopyPeer.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int connectTimeoutMs = 2000;
constexpr int answerTimeoutMs = 5000;
constexpr int pendingConnections = 8;
constexpr qsizetype longestAnswer = 64;
const QByteArray answer = QByteArrayLiteral("ok\n");

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

RunningCopySocket::RunningCopySocket(std::function<void(RemoteAction)> handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {}

RunningCopySocket::~RunningCopySocket() {
    // The socket file goes with the copy that serves it; one left behind by a crash is replaced by
    // the next copy.
    if (m_server.isValid()) {
        delete m_serverNotifier;
        m_server.close();
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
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
        *problem = QStringLiteral("cannot create %1: %2").arg(folder, errorText(errno));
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
    const QByteArray file = QFile::encodeName(path);
    int error = 0;
    m_server = LocalSocket::listenAt(file, pendingConnections, &error);
    if (!m_server.isValid()) {
        // The name is taken: by a copy that answers, or by the socket of one that ended.
        if (LocalSocket::connectTo(file, connectTimeoutMs).isValid())
            return Listen::heldElsewhere;
        ::unlink(file.constData());
        m_server = LocalSocket::listenAt(file, pendingConnections, &error);
    }
    if (!m_server.isValid()) {
        *problem = QStringLiteral("cannot listen at %1: %2").arg(path, errorText(error));
        return Listen::unavailable;
    }
    struct stat status {};
    m_socketInode = ::lstat(file.constData(), &status) == 0 ? status.st_ino : 0;
    m_serverNotifier = new QSocketNotifier(m_server.descriptor(), QSocketNotifier::Read, this);
    connect(m_serverNotifier, &QSocketNotifier::activated, this, &RunningCopySocket::acceptWaiting);
    watchSocketFile();
    return Listen::listening;
}

void RunningCopySocket::watchSocketFile() {
    // A cleaner of the runtime folder, or a user's rm, would leave later starts nothing to find:
    // the folder and its parent are watched, and a socket that went is made again.
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
                &RunningCopySocket::listenAgainIfRemoved);
    }
    const QString folder = QFileInfo(socketPath()).path();
    for (const QString& path : {folder, QFileInfo(folder).path()}) {
        if (!m_watcher->directories().contains(path))
            m_watcher->addPath(path);
    }
}

void RunningCopySocket::listenAgainIfRemoved() {
    struct stat status {};
    const QByteArray file = QFile::encodeName(socketPath());
    if (::lstat(file.constData(), &status) == 0 && status.st_ino == m_socketInode)
        return;
    delete m_serverNotifier;
    m_serverNotifier = nullptr;
    m_server.close();
    QString problem;
    if (listen(&problem) != Listen::listening)
        std::fprintf(stderr, "quillbank: the socket at %s went and cannot be made again: %s\n",
                     file.constData(), qUtf8Printable(problem));
}

void RunningCopySocket::acceptWaiting() {
    const auto later = [this](RemoteAction action) {
        QTimer::singleShot(0, this, [this, action] {
            if (m_handler)
                m_handler(action);
        });
    };
    for (LocalSocket peer = m_server.accept(); peer.isValid(); peer = m_server.accept()) {
        // Another user on the machine could reach the socket only through a mistake in the
        // folder's permissions; the kernel's word on the peer settles it either way.
        if (peer.peerIsThisUser())
            new RunningCopyPeer(std::move(peer), later, this);
    }
}

RunningCopySocket::Send RunningCopySocket::send(RemoteAction action, QString* problem) {
    const QString path = socketPath();
    if (path.isEmpty())
        return Send::noRunningCopy;
    const LocalSocket socket = LocalSocket::connectTo(QFile::encodeName(path), connectTimeoutMs);
    if (!socket.isValid())
        return Send::noRunningCopy;
    if (!socket.peerIsThisUser()) {
        *problem = QStringLiteral("the socket at %1 belongs to another user").arg(path);
        return Send::failed;
    }
    QByteArray received;
    if (socket.send((CommandLine::actionName(action) + QLatin1Char('\n')).toUtf8(), answerTimeoutMs)) {
        while (!received.contains('\n') && received.size() <= longestAnswer &&
               socket.waitUntilReadable(answerTimeoutMs) &&
               socket.receive(&received, longestAnswer) != LocalSocket::Received::ended) {
        }
    }
    if (received != answer) {
        *problem = QStringLiteral("the running copy did not answer");
        return Send::failed;
    }
    return Send::delivered;
}
