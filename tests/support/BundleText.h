#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// A text of the shipped string table of `language` ("pt-BR", "en"), read straight from the
// source tree, so that a test checks what the program shows against the table, not against the
// program's own lookup.
inline QString bundleText(const QString& language, const QString& key) {
    QFile file(QStringLiteral(QUILLBANK_SOURCE_DIR "/resources/Quillbank_QuillbankCore.bundle/") +
               language + QStringLiteral(".lproj/Localizable.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(key).toString();
}
