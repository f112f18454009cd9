#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class HistoryLimitStepper;
class HotkeyRecorderView;
class LocalizationManager;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class SettingsStore;

// The settings form: the hot key, the history limit, launch at login and the interface language,
// in three sections. Every control writes straight into the preferences; there is no save step.
// The form redraws from the preferences after each change, and in the new language as soon as
// the language changes.
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int formWidth = 440;

    SettingsView(std::shared_ptr<SettingsStore> settings, LocalizationManager& loc,
                 QWidget* parent = nullptr);
    ~SettingsView() override;

    // Called when the hot-key recorder starts and stops recording.
    std::function<void(bool recording)> onRecordingChanged;

private:
    void redraw();

    std::shared_ptr<SettingsStore> m_settings;
    LocalizationManager& m_loc;

    QGroupBox* m_hotkeySection = nullptr;
    QLabel* m_hotkeyLabel = nullptr;
    HotkeyRecorderView* m_recorder = nullptr;

    QGroupBox* m_historySection = nullptr;
    QLabel* m_limitLabel = nullptr;
    HistoryLimitStepper* m_limitStepper = nullptr;
    QLabel* m_limitNote = nullptr;

    QGroupBox* m_generalSection = nullptr;
    QCheckBox* m_launchAtLogin = nullptr;
    QLabel* m_languageLabel = nullptr;
    QComboBox* m_languagePicker = nullptr;
};
