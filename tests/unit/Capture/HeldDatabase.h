#pragma once

#include <QString>

#include <sqlite3.h>

// Another process's hold on a database file, as `sqlite3 file 'BEGIN EXCLUSIVE; ...'` keeps it:
// nobody else writes it until this goes away.
class HeldDatabase final {
public:
    explicit HeldDatabase(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_connection, SQLITE_OPEN_READWRITE,
                            nullptr) == SQLITE_OK)
            m_held = sqlite3_exec(m_connection, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) ==
                     SQLITE_OK;
    }
    ~HeldDatabase() {
        if (m_held)
            sqlite3_exec(m_connection, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_connection);
    }
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;

    bool isHeld() const { return m_held; }

private:
    sqlite3* m_connection = nullptr;
    bool m_held = false;
};
