#pragma once

#include <QList>
#include <QString>

#include <functional>

class DatabaseConnection;
class DatabaseQueue;

// Ordered, named schema changes. Each one that the database has not recorded yet runs in a
// transaction of its own together with its record, so that a failure leaves neither behind.
class DatabaseMigrator final {
public:
    using Body = std::function<void(DatabaseConnection&)>;

    // The bookkeeping table: one row per applied migration.
    static const QString tableName;

    // Migrations run in registration order.
    void registerMigration(const QString& identifier, Body body);

    // Runs every registered migration not recorded yet; throws the first error. Recorded
    // identifiers that are not registered here are left alone.
    void migrate(DatabaseQueue& queue) const;

private:
    struct Migration {
        QString identifier;
        Body body;
    };

    static QStringList appliedIdentifiers(DatabaseConnection& connection);
    static void apply(DatabaseConnection& connection, const Migration& migration);
    static void runAndRecord(DatabaseConnection& connection, const Migration& migration);
    static void checkForeignKeys(DatabaseConnection& connection);

    QList<Migration> m_migrations;
};
