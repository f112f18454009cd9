#pragma once

#include <QString>

// One running copy per user and display, whichever way each start reaches the others: a lock on a
// file in the user's private runtime folder, one file per display, held for the process's life.
// Unlike a bus name or a socket, it cannot be missed by a start that sees another session bus
// (or none), and the kernel lets it go when the process ends, however it ends.
class RunningCopyLock final {
public:
    enum class Acquire { acquired, heldElsewhere, unavailable };

    RunningCopyLock() = default;
    ~RunningCopyLock();
    RunningCopyLock(const RunningCopyLock&) = delete;
    RunningCopyLock& operator=(const RunningCopyLock&) = delete;

    // running-<display>.lock beside the socket, or empty without XDG_RUNTIME_DIR.
    static QString lockPath(const QString& display);

    // Takes the lock for the display in $DISPLAY without waiting. unavailable (with `problem`)
    // when no such file can be had.
    Acquire acquire(QString* problem);
    void release();

private:
    int m_descriptor = -1;
};
