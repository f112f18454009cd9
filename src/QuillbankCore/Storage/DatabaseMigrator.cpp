#include "DatabaseMigrator.h"

#include "DatabaseConnection.h"
#include "DatabaseError.h"
#include "DatabaseQueue.h"
#include "DatabaseRow.h"

#include <sqlite3.h>

#include <exception>

const QString DatabaseMigrator::tableName = QStringLiteral("quillbank_migrations");

void DatabaseMigrator::registerMigration(const QString& identifier, Body body) {
    m_migrations.append({identifier, std::move(body)});
}

void DatabaseMigrator::migrate(DatabaseQueue& queue) const {
    queue.inDatabase([this](DatabaseConnection& connection) {
        connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 "
                                          "(identifier TEXT NOT NULL PRIMARY KEY)")
                               .arg(tableName));
        const QStringList applied = appliedIdentifiers(connection);
        for (const Migration& migration : m_migrations) {
            if (!applied.contains(migration.identifier))
                apply(connection, migration);
        }
    });
}

QStringList DatabaseMigrator::appliedIdentifiers(DatabaseConnection& connection) {
    QStringList identifiers;
    connection.query(QStringLiteral("SELECT identifier FROM %1").arg(tableName), {},
                     [&](const DatabaseRow& row) { identifiers.append(row.text("identifier")); });
    return identifiers;
}

void DatabaseMigrator::apply(DatabaseConnection& connection, const Migration& migration) {
    // A schema change may pass through states that foreign keys would refuse; the keys are checked
    // once, before the commit.
    bool foreignKeysOn = false;
    connection.query(QStringLiteral("PRAGMA foreign_keys"), {}, [&](const DatabaseRow& row) {
        foreignKeysOn = row.int64("foreign_keys") != 0;
    });
    if (foreignKeysOn)
        connection.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));

    std::exception_ptr failure;
    try {
        runAndRecord(connection, migration);
    } catch (...) {
        failure = std::current_exception();
        if (connection.isInTransaction()) {
            try {
                connection.execute(QStringLiteral("ROLLBACK TRANSACTION"));
            } catch (...) {
            }
        }
    }
    if (foreignKeysOn)
        connection.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    if (failure)
        std::rethrow_exception(failure);
}

void DatabaseMigrator::runAndRecord(DatabaseConnection& connection, const Migration& migration) {
    connection.execute(QStringLiteral("BEGIN IMMEDIATE TRANSACTION"));
    migration.body(connection);
    connection.execute(QStringLiteral("INSERT INTO %1 (identifier) VALUES (?)").arg(tableName),
                       {migration.identifier});
    checkForeignKeys(connection);
    connection.execute(QStringLiteral("COMMIT TRANSACTION"));
}

void DatabaseMigrator::checkForeignKeys(DatabaseConnection& connection) {
    QString violation;
    connection.query(QStringLiteral("PRAGMA foreign_key_check"), {}, [&](const DatabaseRow& row) {
        if (violation.isEmpty()) {
            violation =
                QStringLiteral("FOREIGN KEY constraint violation - from %1(rowid %2) to %3")
                    .arg(row.text("table"), row.optionalText("rowid").value_or(QStringLiteral("?")),
                         row.text("parent"));
        }
    });
    if (!violation.isEmpty())
        throw DatabaseError(SQLITE_CONSTRAINT_FOREIGNKEY, violation);
}
