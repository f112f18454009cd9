#pragma once

#include "UserDefaults.h"

#include <QVariantMap>

// Preferences held in memory only; what the unit tests run the preferences model over. Tests
// derive from it to watch the writes.
class InMemoryUserDefaults : public UserDefaults {
public:
    InMemoryUserDefaults() = default;
    explicit InMemoryUserDefaults(QVariantMap values);

    QVariant object(const QString& key) const override;
    void setObject(const QString& key, const QVariant& value) override;

    // Everything stored, by key.
    const QVariantMap& values() const { return m_values; }

private:
    QVariantMap m_values;
};
