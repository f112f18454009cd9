#include "InMemoryUserDefaults.h"

#include <utility>

InMemoryUserDefaults::InMemoryUserDefaults(QVariantMap values)
    : m_values(std::move(values)) {}

QVariant InMemoryUserDefaults::object(const QString& key) const {
    return m_values.value(key);
}

void InMemoryUserDefaults::setObject(const QString& key, const QVariant& value) {
    m_values.insert(key, value);
}
