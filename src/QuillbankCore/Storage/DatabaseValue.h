#pragma once

#include <QString>

#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <variant>

// One positional argument of an SQL statement: NULL, a signed 64-bit integer or a text.
using DatabaseValue = std::variant<std::nullptr_t, qint64, QString>;

// An absent text binds as NULL.
inline DatabaseValue databaseValue(const std::optional<QString>& text) {
    if (text)
        return *text;
    return nullptr;
}
