#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class KeyboardLayout;
class QKeyEvent;

// The control that records the global hot key. A click with the primary button starts recording,
// and so do Space and Return while it has the focus, as on any button; the next key pressed
// together with at least one of command (Super), option (Alt), control and shift is reported
// through onRecord as a virtual key code, a modifier mask and the text to show, and recording
// ends. Escape, with any modifiers, and losing the focus end it without a report. While idle it
// shows display() (or a prompt when that is empty); while recording, a waiting text. With the
// focus it wears a ring, so that Tab is seen to reach it.
//
// One widget paints, takes the click and the keys and handles the focus; to a screen reader it is
// a push button whose name is always the text it draws.
class HotkeyRecorderView final : public QWidget {
    Q_OBJECT

public:
    explicit HotkeyRecorderView(QWidget* parent = nullptr);

    // The text shown while idle. A text given while recording is kept and shown once recording
    // has ended; the waiting text stays until then.
    void setDisplay(const QString& display);
    QString display() const { return m_display; }
    bool isRecording() const { return m_recording; }

    // Starts recording as Space and Return do (a screen reader's press too): the recorder takes
    // the focus and keeps it once recording has ended, so that a keyboard user stays in place.
    // A recording started by a click gives the focus up when it ends.
    void startRecording();

    // A recorded combination: virtual key code, modifier mask, display text.
    std::function<void(quint32 keyCode, quint32 modifiers, const QString& display)> onRecord;
    // Called when recording starts and when it ends (also by hiding the control). For a recorded
    // key it runs (with false) before onRecord, so that whoever released the global hot key
    // while recording has it back before the new combination is registered.
    std::function<void(bool recording)> onRecordingChanged;

    // The mask of the four modifiers: command 0x100, shift 0x200, option 0x800, control 0x1000.
    static quint32 carbonModifiers(Qt::KeyboardModifiers modifiers);
    // Their glyphs in the fixed order control, option, shift, command.
    static QString modifierGlyphs(Qt::KeyboardModifiers modifiers);

    // Where the physical key of a press is looked up; the desktop's layout by default.
    void setKeyboardLayout(std::shared_ptr<const KeyboardLayout> layout);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static bool isStartKey(const QKeyEvent& event);
    void handleRecordingKey(QKeyEvent* event);
    QString keyText(const QKeyEvent& event, quint32 keyCode) const;
    void setRecording(bool recording);
    void giveUpFocusAfterRecording();
    QString shownText() const;
    void refresh();

    std::shared_ptr<const KeyboardLayout> m_layout;
    QString m_display;
    bool m_recording = false;
    bool m_keepsFocus = false;
};
