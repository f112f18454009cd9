#pragma once

// A second, plain SQLite connection to a test's database file: sets up what the program never
// writes itself (foreign tables, bad rows, triggers) and reads the file back as it is on disk.

#include "QtPrinters.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

class RawDatabase final {
public:
    explicit RawDatabase(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path.toStdString();
    }
    ~RawDatabase() { sqlite3_close_v2(m_db); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void exec(const QString& sql) {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK)
            ADD_FAILURE() << sql.toStdString() << ": " << (message ? message : "?");
        sqlite3_free(message);
    }

    // Each row's columns joined by "|", NULL as "NULL".
    QStringList rows(const QString& sql) {
        QStringList result;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) !=
            SQLITE_OK) {
            ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(m_db);
            return result;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                columns.append(text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            result.append(columns.join(u'|'));
        }
        sqlite3_finalize(statement);
        return result;
    }

    QString value(const QString& sql) {
        const QStringList all = rows(sql);
        return all.isEmpty() ? QString() : all.first();
    }

    QStringList schema() {
        return rows(
            QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name"));
    }

private:
    sqlite3* m_db = nullptr;
};
