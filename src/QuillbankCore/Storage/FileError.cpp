#include "FileError.h"

FileError::FileError(QString path, QString reason)
    : m_path(std::move(path))
    , m_reason(std::move(reason))
    , m_what(QStringLiteral("%1: %2").arg(m_path, m_reason).toStdString()) {}
