#pragma once

#include <QString>
#include <QtGlobal>
#include <QStringList>

#include <vector>

class DatabaseConnection;

// Removes the history rows beyond a limit: those whose last copy or last use lies furthest back,
// rows of equal recency in the order of their rowids. Runs inside the caller's write transaction.
class HistoryTrim final {
public:
    HistoryTrim() = delete;

    struct Removed {
        qint64 rows = 0;
        // The blob file names the removed rows had.
        std::vector<QString> files;
    };

    // The indexes that let the database find the rows to remove without reading every row.
    static QStringList createIndexStatements();

    // Deletes every row beyond `limit` (below zero counts as zero); the blob files of those rows
    // are for the caller to remove once the transaction has committed. Throws the first error;
    // the caller's transaction then holds no deletion of it.
    static Removed removeBeyond(DatabaseConnection& connection, qint64 limit);

private:
    static Removed removeOldestByIndex(DatabaseConnection& connection, qint64 rows);
    static Removed removeOldestByReading(DatabaseConnection& connection, qint64 count,
                                         qint64 rows);
    static bool hasDatesInAnotherForm(DatabaseConnection& connection);
};
