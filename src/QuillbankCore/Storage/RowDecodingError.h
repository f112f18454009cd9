#pragma once

#include <QString>

#include <exception>
#include <string>

// A database row that does not make a value: a required column is NULL or missing, or a column
// holds something that cannot be read as its field.
class RowDecodingError final : public std::exception {
public:
    RowDecodingError(QString column, QString reason);

    const QString& column() const { return m_column; }
    const QString& reason() const { return m_reason; }

    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_column;
    QString m_reason;
    std::string m_what;
};
