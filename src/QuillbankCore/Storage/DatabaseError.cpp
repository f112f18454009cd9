#include "DatabaseError.h"

DatabaseError::DatabaseError(int extendedResultCode, QString message, QString sql,
                             QList<DatabaseValue> arguments)
    : m_extendedResultCode(extendedResultCode)
    , m_message(std::move(message))
    , m_sql(std::move(sql))
    , m_arguments(std::move(arguments)) {
    QString text = QStringLiteral("SQLite error %1: %2").arg(m_extendedResultCode).arg(m_message);
    if (!m_sql.isEmpty())
        text += QStringLiteral(" - while executing `%1`").arg(m_sql);
    m_what = text.toStdString();
}
