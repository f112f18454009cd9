#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QWidget;
class SettingsStore;

// Owns the one settings window. The window is made on the first show() and kept from then on;
// closing it only hides it. Its title is looked up at each show(), so after a change of language
// the form speaks the new language at once and the title at the next showing.
class SettingsWindowController final : public QObject {
    Q_OBJECT

public:
    explicit SettingsWindowController(std::shared_ptr<SettingsStore> settings,
                                      QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // Shows the window centred, in front and active, making it first when there is none.
    void show();

    // Called when the hot-key recorder starts and stops recording, so that the global hot key can
    // be released meanwhile and the keys being recorded reach the recorder.
    std::function<void(bool recording)> onRecordingChanged;

private:
    std::shared_ptr<SettingsStore> m_settings;
    std::unique_ptr<QWidget> m_window;
};
