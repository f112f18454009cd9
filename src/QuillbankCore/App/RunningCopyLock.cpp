#include "RunningCopyLock.h"

#include "App/RunningCopySocket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ":0", ":0.0" and "unix:0" name the same display; the screen does not matter.
QString displayKey(const QString& display) {
    QString key = display;
    const qsizetype colon = key.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = key.indexOf(QLatin1Char('.'), colon + 1);
    if (colon >= 0 && dot > colon)
        key.truncate(dot);
    if (key.startsWith(QLatin1String("unix:")))
        key.remove(0, 4);
    // One plain file name, whatever the variable holds.
    for (QChar& c : key) {
        if (!c.isLetterOrNumber() && c != QLatin1Char(':') && c != QLatin1Char('.') &&
            c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return key;
}

} // namespace

RunningCopyLock::~RunningCopyLock() {
    release();
}

QString RunningCopyLock::lockPath(const QString& display) {
    const QString socket = RunningCopySocket::socketPath();
    if (socket.isEmpty())
        return {};
    return QDir(QFileInfo(socket).path())
        .filePath(QStringLiteral("running-%1.lock").arg(displayKey(display)));
}

RunningCopyLock::Acquire RunningCopyLock::acquire(QString* problem) {
    const QString path = lockPath(qEnvironmentVariable("DISPLAY"));
    if (path.isEmpty()) {
        *problem = QStringLiteral("XDG_RUNTIME_DIR is not set");
        return Acquire::unavailable;
    }
    // The socket's folder, which only this user may enter; a link planted at the file's place
    // is not followed.
    if (!RunningCopySocket::preparePrivateFolder(QFileInfo(path).path(), problem))
        return Acquire::unavailable;
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (descriptor < 0) {
        *problem = QStringLiteral("cannot open %1: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return Acquire::unavailable;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid()) {
        ::close(descriptor);
        *problem = QStringLiteral("%1 is not a file of this user").arg(path);
        return Acquire::unavailable;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EWOULDBLOCK)
            return Acquire::heldElsewhere;
        *problem = QStringLiteral("cannot lock %1: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(error)));
        return Acquire::unavailable;
    }
    release();
    m_descriptor = descriptor;
    return Acquire::acquired;
}

void RunningCopyLock::release() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}
