#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// The longest time between two turns of the main event loop while it runs.
class LoopGapMeter final {
public:
    LoopGapMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceLastTurn.nsecsElapsed());
            m_sinceLastTurn.restart();
        });
    }
    void start() {
        m_longest = 0;
        m_sinceLastTurn.start();
        m_timer.start();
    }
    double stopMs() {
        m_timer.stop();
        m_longest = std::max(m_longest, m_sinceLastTurn.nsecsElapsed());
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLastTurn;
    qint64 m_longest = 0;
};
