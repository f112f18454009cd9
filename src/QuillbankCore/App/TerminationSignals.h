#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM (a session's logout), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal
// closed) into a signal of the event loop, so that the program ends the way its Quit entry ends
// it instead of being cut off with copies under way. The handler only writes the signal's number
// to a pipe, the one thing a signal handler may safely do here; the event loop reads it.
// One instance per process.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    // Gives the signals their default action back.
    ~TerminationSignals() override;

    // Whether the handlers are installed; when they are not, the signals end the process at once.
    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
};
