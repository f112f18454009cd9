#pragma once

#include <QByteArray>
#include <QObject>
#include <QtGlobal>

#include <memory>
#include <optional>

// The desktop's keyboard layout: which symbol each physical key gives. Hot keys are recorded by
// the physical key, so that Shift+1 is the key of "1", whatever "!" the layout puts on it, and
// Ctrl+ç is the key of ";" on a Brazilian keyboard.
class KeyboardLayout : public QObject {
    Q_OBJECT

public:
    ~KeyboardLayout() override = default;

    // The X keysym that the key with the native scan code gives in the current group, at shift
    // level 0 (unshifted) or 1 (shifted); none for a key the layout does not have.
    virtual std::optional<quint32> keysym(quint32 nativeScanCode, int shiftLevel) const = 0;
    // The layout's name of the key's position ("AB04" for the key of V on a US keyboard), empty
    // when it has none.
    virtual QByteArray keyName(quint32 nativeScanCode) const = 0;
    // The native scan code of the key at a named position; none when this keyboard lacks it or
    // cannot tell (a layout that knows no names).
    virtual std::optional<quint32> nativeScanCode(const QByteArray& keyName) const {
        Q_UNUSED(keyName);
        return std::nullopt;
    }

    // The layout of the desktop the application runs on, one object for the whole program; none
    // where the platform has no keyboard layout to ask (no X display).
    static std::shared_ptr<const KeyboardLayout> system();

signals:
    // The keymap, the key names or the active group changed (another layout chosen, a layout
    // switch, another keyboard): what was read from the layout is to be read again.
    void changed();

protected:
    KeyboardLayout() = default;
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;
};
