#include "RecordNotFoundError.h"

RecordNotFoundError::RecordNotFoundError(QString table, QString key)
    : m_table(std::move(table))
    , m_key(std::move(key))
    , m_what(QStringLiteral("no row of \"%1\" has the key %2").arg(m_table, m_key).toStdString()) {}
