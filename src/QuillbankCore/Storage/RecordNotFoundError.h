#pragma once

#include <QString>

#include <exception>
#include <string>

// An update that was meant to change one row found none with its key.
class RecordNotFoundError final : public std::exception {
public:
    RecordNotFoundError(QString table, QString key);

    const QString& table() const { return m_table; }
    const QString& key() const { return m_key; }

    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_table;
    QString m_key;
    std::string m_what;
};
