#include "JsonFileUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSaveFile>
#include <QStandardPaths>

JsonFileUserDefaults::JsonFileUserDefaults(const QString& path)
    : m_path(path) {
    load();
}

QString JsonFileUserDefaults::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillbank/preferences.json");
}

void JsonFileUserDefaults::load() {
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_fileIsBroken = true;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        m_fileIsBroken = true;
        return;
    }
    m_values = document.object();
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
    const QString copyPath = m_path + QStringLiteral(".broken");
    QFile::remove(copyPath);
    return QFile::copy(m_path, copyPath);
}

void JsonFileUserDefaults::save() {
    // The value stays in effect for this session even when it cannot be written; the user is
    // not interrupted over a preferences file.
    if (m_fileIsBroken) {
        if (QFileInfo::exists(m_path) && !preserveBrokenFile())
            return;
        m_fileIsBroken = false;
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(m_values).toJson(QJsonDocument::Indented));
    file.commit();
}
