#pragma once

// The store's own queue taken by another thread until release(), as the store work of a copy that
// waits for a database held by another process takes it: the panel's reads wait behind it. The
// thread holds the queue in the middle of reading the text of the entry it is given.

#include "Storage/HistoryStore.h"

#include <QSemaphore>

#include <thread>

class BusyStoreQueue final {
public:
    BusyStoreQueue(HistoryStore& store, const QString& textEntryId)
        : m_thread([this, &store, textEntryId] {
            store.readText(textEntryId, 1, [this](QByteArrayView) {
                m_taken.release();
                m_released.acquire();
                return false;
            });
        }) {
        m_taken.acquire();
    }
    ~BusyStoreQueue() {
        release();
        m_thread.join();
    }
    BusyStoreQueue(const BusyStoreQueue&) = delete;
    BusyStoreQueue& operator=(const BusyStoreQueue&) = delete;

    void release() {
        if (!std::exchange(m_releasedOnce, true))
            m_released.release();
    }

private:
    QSemaphore m_taken;
    QSemaphore m_released;
    bool m_releasedOnce = false;
    // Last: started once the rest is there.
    std::thread m_thread;
};
