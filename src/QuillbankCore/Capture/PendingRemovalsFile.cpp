#include "PendingRemovalsFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far more than any number of removals a user asks for while the history is held.
constexpr qint64 maxFileBytes = qint64(4) << 20;
const QByteArray everything = QByteArrayLiteral("*");

bool isEntryId(const QByteArray& line) {
    static const QRegularExpression uuid(QStringLiteral(
        "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return uuid.match(QString::fromLatin1(line)).hasMatch();
}

void say(const QString& line) {
    std::fprintf(stderr, "quillbank: %s\n", qUtf8Printable(line));
}

} // namespace

PendingRemovalsFile::PendingRemovalsFile(QString path)
    : m_path(std::move(path)) {}

QList<PendingRemovalsFile::Removal> PendingRemovalsFile::read() const {
    const QByteArray encoded = QFile::encodeName(m_path);
    // Never through a link, and never blocked by whatever sits at the name (a FIFO).
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return {};
    QString problem;
    QByteArray content;
    struct stat info {};
    if (fd < 0)
        problem = QString::fromLocal8Bit(std::strerror(errno));
    else if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        problem = QStringLiteral("not a regular file");
    else if (info.st_size > maxFileBytes)
        problem = QStringLiteral("larger than %1 MiB").arg(maxFileBytes >> 20);
    else {
        QFile file;
        if (file.open(fd, QIODevice::ReadOnly))
            content = file.read(maxFileBytes + 1);
        if (file.error() != QFileDevice::NoError)
            problem = file.errorString();
    }
    if (fd >= 0)
        ::close(fd);

    QList<Removal> removals;
    if (problem.isEmpty()) {
        for (const QByteArray& line : content.split('\n')) {
            if (line.isEmpty())
                continue;
            if (line == everything)
                removals.append(Removal{std::nullopt});
            else if (isEntryId(line))
                removals.append(Removal{QString::fromLatin1(line)});
            else {
                problem = QStringLiteral("it holds a line that names no entry");
                break;
            }
        }
    }
    if (problem.isEmpty()) {
        // An empty list asks for nothing; it would only wait there for the next removal.
        if (removals.isEmpty())
            QFile::remove(m_path);
        return removals;
    }

    const QString brokenPath = m_path + QStringLiteral(".broken");
    QFile::remove(brokenPath);
    const bool setAside = QFile::rename(m_path, brokenPath);
    say(QStringLiteral("the removals left undone at the last run cannot be read from %1 (%2); %3")
            .arg(m_path, problem,
                 setAside ? QStringLiteral("it was moved to %1").arg(brokenPath)
                          : QStringLiteral("it is left as it is")));
    return {};
}

bool PendingRemovalsFile::write(const QList<Removal>& removals) const {
    if (removals.isEmpty()) {
        if (QFile::remove(m_path) || !QFile::exists(m_path))
            return true;
        say(QStringLiteral("cannot remove %1, the list of removals already done").arg(m_path));
        return false;
    }
    QByteArray content;
    for (const Removal& removal : removals)
        content += (removal.id ? removal.id->toLatin1() : everything) + '\n';
    QSaveFile file(m_path);
    // The mode is set on the temporary file before the ids are written to it.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(content) == content.size() && file.commit();
    if (!written)
        say(QStringLiteral("cannot keep the removals that wait for the history in %1: %2")
                .arg(m_path, file.errorString()));
    return written;
}
