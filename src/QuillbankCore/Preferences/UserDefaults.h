#pragma once

#include <QString>
#include <QVariant>

// A persistent per-user key-value store for preferences. Values keep their type: an integer
// (qint64), a floating-point number (double), a boolean and a text stay distinct, because the
// preferences model accepts some values only when they are numbers.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // The stored value, or an invalid QVariant when the key is absent.
    virtual QVariant object(const QString& key) const = 0;
    // Stores `value` under `key`, replacing what was there.
    virtual void setObject(const QString& key, const QVariant& value) = 0;

    // The boolean read: a boolean as it stands, a number when it is not zero, a text when it is
    // "true", "yes" or "1" (any case); everything else, and an absent key, reads as false.
    bool boolean(const QString& key) const;
    // The text read: a stored text, or a null QString for an absent key or a value of another
    // type.
    QString string(const QString& key) const;

    void setInteger(const QString& key, qint64 value);
    void setBoolean(const QString& key, bool value);

protected:
    UserDefaults() = default;
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;
};
