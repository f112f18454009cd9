#pragma once

#include <QByteArray>
#include <QString>

#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <variant>

// One positional argument of an SQL statement: NULL, a signed 64-bit integer, a text, or a text
// given as its UTF-8 bytes. The bytes are bound as they are, without a copy: a copied text may be
// hundreds of megabytes.
using DatabaseValue = std::variant<std::nullptr_t, qint64, QString, QByteArray>;

// An absent text binds as NULL.
inline DatabaseValue databaseValue(const std::optional<QString>& text) {
    if (text)
        return *text;
    return nullptr;
}

inline DatabaseValue databaseValue(const std::optional<QByteArray>& utf8Text) {
    if (utf8Text)
        return *utf8Text;
    return nullptr;
}
