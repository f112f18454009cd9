#pragma once

#include "Platform/HotkeyCombo.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class KeyboardLayout;

// Tells when another keyboard layout gives the hot key another name. The hot key is held by the
// key's position, so a layout change can turn Ctrl+Ç into Ctrl+S: the same key, but now the
// shortcut for Save in every other program. Each new name is told once; a layout change that
// leaves the name as it was tells nothing. Main thread only.
class HotkeyNameWatch final : public QObject {
    Q_OBJECT

public:
    // `currentCombo` gives the hot key in force, none while there is none.
    HotkeyNameWatch(std::shared_ptr<const KeyboardLayout> layout,
                    std::function<std::optional<HotkeyCombo>()> currentCombo,
                    QObject* parent = nullptr);

    // Takes the hot key's name under the layout in use now as the one the user knows: after the
    // start and after each new recording, which the user made on this layout.
    void rememberName();

signals:
    // The layout changed and the hot key is now written `name`.
    void nameChanged(const QString& name);

private:
    QString currentName() const;
    void layoutChanged();

    std::shared_ptr<const KeyboardLayout> m_layout;
    std::function<std::optional<HotkeyCombo>()> m_currentCombo;
    QString m_name;
};
