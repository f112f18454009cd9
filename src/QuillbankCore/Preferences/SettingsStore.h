#pragma once

#include "Platform/HotkeyCombo.h"
#include "Localization/AppLanguage.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class UserDefaults;

// The user's preferences: the history limit, launch at login, the interface language and the
// global hot key, kept in the user defaults and written at once on every change. Each change is
// announced by objectWillChange() before it is stored, and reported afterwards through its
// callback, then objectDidChange() tells observers that the new values can be read.
class SettingsStore final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 minimumHistoryLimit = 10;
    static constexpr qint64 maximumHistoryLimit = 10000;
    static constexpr qint64 defaultHistoryLimit = 500;

    // Reads the stored preferences; writes nothing.
    explicit SettingsStore(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);

    qint64 historyLimit() const { return m_historyLimit; }
    // Out-of-range values are clamped to 10...10000 before they are written and reported.
    void setHistoryLimit(qint64 limit);

    bool launchAtLogin() const { return m_launchAtLogin; }
    void setLaunchAtLogin(bool enabled);

    AppLanguage language() const { return m_language; }
    void setLanguage(AppLanguage language);

    // The display text as recorded; one read from the file is cut to maxHotkeyDisplayLength
    // characters, as the file may hold any length.
    QString hotkeyDisplay() const { return m_hotkeyDisplay; }
    quint32 hotkeyKeyCode() const { return m_hotkeyKeyCode; }
    quint32 hotkeyModifiers() const { return m_hotkeyModifiers; }
    // Why a stored key code or modifier mask was refused and the default taken in its place
    // ("the key code 9999 names no key"); empty when none was. A key code the table lacks, a mask
    // with bits other than the four modifiers or with none of them, could never be the hot key
    // shown: it is read as if it were missing. Recording a hot key clears it.
    QString hotkeyProblem() const { return m_hotkeyProblem; }

    static constexpr qsizetype maxHotkeyDisplayLength = 64;

    // Stores a recorded hot key as given (nothing is validated) and reports it, also when it is
    // the combination already held.
    void updateHotkey(quint32 keyCode, quint32 modifiers, const QString& display);

    // The size the user last gave the history panel, none until then or when what is stored is
    // not two whole numbers of a sane size. Nothing shows it, so its change is announced to no
    // one; it is only written.
    std::optional<QSize> panelSize() const { return m_panelSize; }
    void setPanelSize(const QSize& size);

    // Run after each change has been written, with the new value.
    std::function<void(qint64)> onHistoryLimitChange;
    std::function<void(bool)> onLaunchAtLoginChange;
    std::function<void(AppLanguage)> onLanguageChange;
    std::function<void(HotkeyCombo)> onHotkeyChange;

signals:
    // Emitted before every assignment of a preference, also of the value already held.
    void objectWillChange();
    // Emitted once each assignment has stored, written and reported its value, so a view
    // connected directly reads the new one. An out-of-range history limit is clamped first and
    // announced once, with the clamped value.
    void objectDidChange();

private:
    std::optional<qint64> storedInteger(const QString& key) const;
    std::optional<quint32> storedUInt32(const QString& key) const;

    std::shared_ptr<UserDefaults> m_defaults;
    qint64 m_historyLimit = defaultHistoryLimit;
    bool m_launchAtLogin = false;
    AppLanguage m_language = AppLanguage::portuguese;
    QString m_hotkeyDisplay;
    QString m_hotkeyProblem;
    quint32 m_hotkeyKeyCode = HotkeyCombo().keyCode;
    quint32 m_hotkeyModifiers = HotkeyCombo().carbonModifiers;
    std::optional<QSize> m_panelSize;
};
