#pragma once

#include "Preferences/InMemoryUserDefaults.h"

#include <QList>
#include <QPair>

// In-memory preferences that keep a log of every write, in order, with the written value's type.
class RecordingUserDefaults final : public InMemoryUserDefaults {
public:
    using InMemoryUserDefaults::InMemoryUserDefaults;

    void setObject(const QString& key, const QVariant& value) override {
        writes.append({key, value});
        InMemoryUserDefaults::setObject(key, value);
    }

    QList<QPair<QString, QVariant>> writes;
};
