#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <optional>

// The desktop's keyboard layout: which symbol each physical key gives. Hot keys are recorded by
// the physical key, so that Shift+1 is the key of "1", whatever "!" the layout puts on it.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    // The X keysym that the key with the native scan code gives in the current group, at shift
    // level 0 (unshifted) or 1 (shifted); none for a key the layout does not have.
    virtual std::optional<quint32> keysym(quint32 nativeScanCode, int shiftLevel) const = 0;
    // The layout's name of the physical key ("FK13" for F13), empty when it has none. Keys that
    // the layout gives no symbol of the table (F13 to F20 give media symbols or none on common
    // layouts) are known by it.
    virtual QByteArray keyName(quint32 nativeScanCode) const = 0;

    // The layout of the desktop the application runs on; none where the platform has no
    // keyboard layout to ask (no X display).
    static std::shared_ptr<const KeyboardLayout> system();

protected:
    KeyboardLayout() = default;
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;
};
