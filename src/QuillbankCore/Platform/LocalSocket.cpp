#include "LocalSocket.h"

#include <QDeadlineTimer>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace {

constexpr int socketType = SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC;

bool addressOf(const QByteArray& path, sockaddr_un* address) {
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address->sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

bool waitFor(int descriptor, short events, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        pollfd entry{descriptor, events, 0};
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

LocalSocket::~LocalSocket() { close(); }

LocalSocket::LocalSocket(LocalSocket&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

LocalSocket& LocalSocket::operator=(LocalSocket&& other) noexcept {
    if (this != &other) {
        close();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

void LocalSocket::close() {
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
}

LocalSocket LocalSocket::listenAt(const QByteArray& path, int backlog, int* error) {
    sockaddr_un address;
    LocalSocket socket(::socket(AF_UNIX, socketType, 0));
    // The socket is made in a folder only its owner enters, so the moment between bind() and
    // chmod() shows it to nobody else.
    if (!addressOf(path, &address) || !socket.isValid() ||
        ::bind(socket.m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        *error = errno;
        return {};
    }
    if (::chmod(path.constData(), S_IRWXU) != 0 || ::listen(socket.m_descriptor, backlog) != 0) {
        *error = errno;
        ::unlink(path.constData());
        return {};
    }
    return socket;
}

LocalSocket LocalSocket::connectTo(const QByteArray& path, int timeoutMs) {
    sockaddr_un address;
    if (!addressOf(path, &address))
        return {};
    LocalSocket socket(::socket(AF_UNIX, socketType, 0));
    if (!socket.isValid())
        return {};
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (::connect(socket.m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return socket;
        if (errno == EINTR)
            continue;
        // A listener whose queue is full says so at once; the kernel offers nothing to wait on.
        if (errno == EAGAIN && !deadline.hasExpired()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (errno == EINPROGRESS && waitFor(socket.m_descriptor, POLLOUT, int(deadline.remainingTime()))) {
            int failure = 0;
            socklen_t length = sizeof failure;
            if (::getsockopt(socket.m_descriptor, SOL_SOCKET, SO_ERROR, &failure, &length) == 0 && failure == 0)
                return socket;
        }
        return {};
    }
}

LocalSocket LocalSocket::accept() const {
    for (;;) {
        const int descriptor = ::accept4(m_descriptor, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor >= 0 || errno != EINTR)
            return LocalSocket(descriptor);
    }
}

bool LocalSocket::peerIsThisUser() const {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(m_descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

LocalSocket::Received LocalSocket::receive(QByteArray* into, qsizetype most) const {
    const qsizetype start = into->size();
    into->resize(start + most);
    ssize_t count;
    do
        count = ::recv(m_descriptor, into->data() + start, size_t(most), 0);
    while (count < 0 && errno == EINTR);
    into->resize(start + qMax<qsizetype>(count, 0));
    if (count > 0)
        return Received::data;
    return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Received::nothingYet : Received::ended;
}

bool LocalSocket::waitUntilReadable(int timeoutMs) const { return waitFor(m_descriptor, POLLIN, timeoutMs); }

bool LocalSocket::send(QByteArrayView bytes, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    while (!bytes.isEmpty()) {
        const ssize_t count = ::send(m_descriptor, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
        if (count > 0) {
            bytes = bytes.sliced(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(m_descriptor, POLLOUT, int(deadline.remainingTime())))
                return false;
        } else {
            return false;
        }
    }
    return true;
}
