#pragma once

#include "UserDefaults.h"

#include <QJsonObject>

// The preferences of the user: one JSON object in a file, by default
// <XDG config home>/Quillbank/preferences.json. JSON keeps numbers, texts and booleans apart.
//
// The file is read once, at construction, and only when it is a regular file (a symbolic link to
// one counts) of at most maximumFileSize bytes; it is never opened in a way that can block. A
// missing file, one that is refused, one that cannot be parsed and one that holds anything but an
// object all read as empty, and the file is left alone until a preference changes. Every write
// replaces the whole file atomically. Before the first write replaces a file that could not be
// read, it is kept beside it as "preferences.json.broken": an unparsable file as a copy of its
// bytes, a refused one (a device, a FIFO, a link to either, a huge file) moved there unopened.
class JsonFileUserDefaults final : public UserDefaults {
public:
    static constexpr qint64 maximumFileSize = 1024 * 1024;

    explicit JsonFileUserDefaults(const QString& path = defaultPath());

    // <XDG config home>/Quillbank/preferences.json
    static QString defaultPath();

    QString path() const { return m_path; }

    QVariant object(const QString& key) const override;
    void setObject(const QString& key, const QVariant& value) override;

private:
    void load();
    bool preserveBrokenFile();
    void save();

    QString m_path;
    QJsonObject m_values;
    // The file on disk holds something we could not read; it must not be overwritten unseen.
    bool m_fileIsBroken = false;
    // ...and it is not one we may open and copy.
    bool m_fileIsRefused = false;
};
