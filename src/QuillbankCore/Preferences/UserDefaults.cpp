#include "UserDefaults.h"

bool UserDefaults::boolean(const QString& key) const {
    const QVariant value = object(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("true") || text == QLatin1String("yes") ||
               text == QLatin1String("1");
    }
    default:
        return false;
    }
}

QString UserDefaults::string(const QString& key) const {
    const QVariant value = object(key);
    if (value.typeId() != QMetaType::QString)
        return QString();
    // A stored empty text is a text, not an absent value.
    const QString text = value.toString();
    return text.isNull() ? QStringLiteral("") : text;
}

void UserDefaults::setInteger(const QString& key, qint64 value) {
    setObject(key, QVariant::fromValue(value));
}

void UserDefaults::setBoolean(const QString& key, bool value) {
    setObject(key, QVariant(value));
}
