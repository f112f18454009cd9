#include "RowDecodingError.h"

RowDecodingError::RowDecodingError(QString column, QString reason)
    : m_column(std::move(column))
    , m_reason(std::move(reason))
    , m_what(QStringLiteral("column \"%1\": %2").arg(m_column, m_reason).toStdString()) {}
