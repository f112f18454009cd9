#pragma once

#include <QString>

#include <exception>
#include <string>

// A file or folder that could not be created or written.
class FileError final : public std::exception {
public:
    FileError(QString path, QString reason);

    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }

    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_path;
    QString m_reason;
    std::string m_what;
};
