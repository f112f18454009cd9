#include "JsonFileUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

JsonFileUserDefaults::JsonFileUserDefaults(const QString& path)
    : m_path(path) {
    load();
}

QString JsonFileUserDefaults::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillbank/preferences.json");
}

void JsonFileUserDefaults::load() {
    const QByteArray nativePath = QFile::encodeName(m_path);
    // Looked at before it is opened: opening a device can have effects of its own.
    struct stat before = {};
    if (::stat(nativePath.constData(), &before) != 0) {
        m_fileIsBroken = errno != ENOENT;
        return;
    }
    m_fileIsBroken = true;
    if (!S_ISREG(before.st_mode) || before.st_size > maximumFileSize) {
        m_fileIsRefused = true;
        return;
    }
    // Non-blocking, in case a FIFO has taken the file's place since: its open would wait for a
    // writer. The descriptor is checked again, since the path may have changed in between.
    const int descriptor =
        ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return;
    }
    struct stat opened = {};
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_size > maximumFileSize) {
        m_fileIsRefused = true;
        return;
    }
    // One byte more than allowed tells a file that has grown past the limit since.
    const QByteArray bytes = file.read(maximumFileSize + 1);
    if (bytes.size() > maximumFileSize) {
        m_fileIsRefused = true;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    m_values = document.object();
    m_fileIsBroken = false;
}

QVariant JsonFileUserDefaults::object(const QString& key) const {
    const QJsonValue value = m_values.value(key);
    if (value.isUndefined() || value.isNull())
        return QVariant();
    return value.toVariant();
}

void JsonFileUserDefaults::setObject(const QString& key, const QVariant& value) {
    m_values.insert(key, QJsonValue::fromVariant(value));
    save();
}

bool JsonFileUserDefaults::preserveBrokenFile() {
    const QString keptPath = m_path + QStringLiteral(".broken");
    if (m_fileIsRefused) {
        // Moved, not read: a rename neither follows a link nor opens a device or a FIFO, and it
        // keeps the entry as it is. Gone already is as good as moved.
        return std::rename(QFile::encodeName(m_path).constData(),
                           QFile::encodeName(keptPath).constData()) == 0 ||
               errno == ENOENT;
    }
    if (!QFileInfo::exists(m_path))
        return true;
    QFile::remove(keptPath);
    return QFile::copy(m_path, keptPath);
}

void JsonFileUserDefaults::save() {
    // The value stays in effect for this session even when it cannot be written; the user is
    // not interrupted over a preferences file.
    if (m_fileIsBroken) {
        if (!preserveBrokenFile())
            return;
        m_fileIsBroken = false;
        m_fileIsRefused = false;
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(m_values).toJson(QJsonDocument::Indented));
    file.commit();
}
