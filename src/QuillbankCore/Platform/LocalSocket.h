#pragma once

#include <QByteArray>
#include <QByteArrayView>

// One end of a Unix-domain stream socket named by a path, or a socket listening there. Every
// descriptor is non-blocking: what may wait says how long it waits at most, and the rest never
// waits. Writes never raise SIGPIPE when the peer is gone.
class LocalSocket final {
public:
    enum class Received { data, nothingYet, ended };

    LocalSocket() = default;
    ~LocalSocket();
    LocalSocket(LocalSocket&& other) noexcept;
    LocalSocket& operator=(LocalSocket&& other) noexcept;
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;

    // Listens at `path`, reachable by its owner only. Invalid when the path is taken
    // or cannot be bound; `error` is then the errno.
    static LocalSocket listenAt(const QByteArray& path, int backlog, int* error);
    // Connects to whoever listens at `path`, retrying while its queue is full for `timeoutMs` at
    // most. Invalid when nobody answers.
    static LocalSocket connectTo(const QByteArray& path, int timeoutMs);

    bool isValid() const { return m_descriptor >= 0; }
    int descriptor() const { return m_descriptor; }
    void close();

    // The next connection waiting on a listening socket, or an invalid one when none waits.
    LocalSocket accept() const;
    // The kernel's word on the process at the other end.
    bool peerIsThisUser() const;

    // Appends what has arrived, `most` bytes at most; an error counts as the end.
    Received receive(QByteArray* into, qsizetype most) const;
    bool waitUntilReadable(int timeoutMs) const;
    // Writes all of `bytes`, waiting for room for `timeoutMs` at most.
    bool send(QByteArrayView bytes, int timeoutMs) const;

private:
    explicit LocalSocket(int descriptor)
        : m_descriptor(descriptor) {}

    int m_descriptor = -1;
};
