#include "HotkeyRecorderView.h"

#include "Hotkey/HotkeyName.h"
#include "Localization/LocalizationManager.h"
#include "Platform/KeyCodeTable.h"
#include "Platform/KeyboardLayout.h"
#include "UI/Panel/DesktopFont.h"
#include "UI/Settings/HotkeyRecorderAccessible.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr quint32 escapeKeyCode = 53;
constexpr int recorderWidth = 130;
constexpr int recorderHeight = 26;
constexpr qreal cornerRadius = 6;
// Against a 13-point body text (see DesktopFont).
constexpr qreal fontSize = 12;

// Keys that only modify others: pressed alone they are no combination yet.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

} // namespace

HotkeyRecorderView::HotkeyRecorderView(QWidget* parent)
    : QWidget(parent) {
    setKeyboardLayout(KeyboardLayout::system());
    HotkeyRecorderAccessible::install();
    // Reachable with Tab like any control; reaching it starts nothing.
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(recorderWidth, recorderHeight);
    setFont(DesktopFont::scaled(font(), fontSize));
    // The waiting text and the prompt are in the interface language.
    connect(&LocalizationManager::shared(), &LocalizationManager::languageChanged, this,
            [this] { refresh(); });
    refresh();
}

void HotkeyRecorderView::setDisplay(const QString& display) {
    m_combination.reset();
    m_display = display;
    refresh();
}

void HotkeyRecorderView::setCombination(const HotkeyCombo& combo) {
    m_combination = combo;
    nameCombination();
}

void HotkeyRecorderView::nameCombination() {
    if (!m_combination)
        return;
    m_display = HotkeyName::of(*m_combination, m_layout.get());
    refresh();
}

void HotkeyRecorderView::setKeyboardLayout(std::shared_ptr<const KeyboardLayout> layout) {
    disconnect(m_layoutConnection);
    m_layout = std::move(layout);
    if (m_layout)
        m_layoutConnection =
            connect(m_layout.get(), &KeyboardLayout::changed, this, [this] { nameCombination(); });
    nameCombination();
}

quint32 HotkeyRecorderView::carbonModifiers(Qt::KeyboardModifiers modifiers) {
    return KeyCodeTable::carbonModifiers(modifiers);
}

QString HotkeyRecorderView::modifierGlyphs(Qt::KeyboardModifiers modifiers) {
    QString glyphs;
    if (modifiers & Qt::ControlModifier)
        glyphs += QChar(0x2303);
    if (modifiers & Qt::AltModifier)
        glyphs += QChar(0x2325);
    if (modifiers & Qt::ShiftModifier)
        glyphs += QChar(0x21E7);
    if (modifiers & Qt::MetaModifier)
        glyphs += QChar(0x2318);
    return glyphs;
}

QSize HotkeyRecorderView::sizeHint() const {
    return {recorderWidth, recorderHeight};
}

bool HotkeyRecorderView::event(QEvent* event) {
    if (m_recording) {
        // While recording every key is the recorder's: no shortcut of the window takes it first,
        // and Tab does not move the focus away.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            handleRecordingKey(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return QWidget::event(event);
}

bool HotkeyRecorderView::isStartKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    return event.key() == Qt::Key_Space || event.key() == Qt::Key_Return ||
           event.key() == Qt::Key_Enter;
}

void HotkeyRecorderView::startRecording() {
    setFocus(Qt::OtherFocusReason);
    m_keepsFocus = true;
    setRecording(true);
}

void HotkeyRecorderView::mousePressEvent(QMouseEvent* event) {
    // A secondary or middle click is no press of this button.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
    if (!m_recording) {
        m_keepsFocus = false;
        setRecording(true);
    }
}

void HotkeyRecorderView::keyPressEvent(QKeyEvent* event) {
    if (isStartKey(*event)) {
        event->accept();
        startRecording();
        return;
    }
    // Any other key is the window's (Tab to the next control, Escape to close).
    QWidget::keyPressEvent(event);
}

void HotkeyRecorderView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    setRecording(false);
}

void HotkeyRecorderView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    setRecording(false);
}

void HotkeyRecorderView::handleRecordingKey(QKeyEvent* event) {
    event->accept();
    if (isModifierKey(event->key()))
        return;
    std::optional<quint32> physical;
    QByteArray keyName;
    if (m_layout) {
        physical = m_layout->keysym(event->nativeScanCode(), 0);
        keyName = m_layout->keyName(event->nativeScanCode());
    }
    const std::optional<quint32> keyCode =
        KeyCodeTable::keyCodeForKeyEvent(*event, physical, keyName);
    if (keyCode == escapeKeyCode) {
        setRecording(false);
        giveUpFocusAfterRecording();
        return;
    }
    const quint32 mask = carbonModifiers(event->modifiers());
    // A key the table does not know could not be registered; like a key without a modifier it
    // is no combination, and recording goes on.
    if (mask == 0 || !keyCode)
        return;

    const QString display =
        modifierGlyphs(event->modifiers()) + keyText(*event, *keyCode).toUpper();
    // Recording ends before the report, so that the hot key suspended for it is back before the
    // new one is registered, and the display that the report brings back is shown at once.
    setRecording(false);
    if (onRecord)
        onRecord(*keyCode, mask, display);
    giveUpFocusAfterRecording();
}

void HotkeyRecorderView::giveUpFocusAfterRecording() {
    if (!m_keepsFocus)
        clearFocus();
}

QString HotkeyRecorderView::keyText(const QKeyEvent& event, quint32 keyCode) const {
    const KeyCodeTable::Entry* entry = KeyCodeTable::entryForKeyCode(keyCode);
    // A keypad key shows its own symbol, whatever Num Lock makes of it.
    if (entry && entry->keypad)
        return KeyCodeTable::textForKeysym(entry->keysym);
    const int shiftLevel = event.modifiers().testFlag(Qt::ShiftModifier) ? 1 : 0;
    if (m_layout) {
        if (const std::optional<quint32> keysym =
                m_layout->keysym(event.nativeScanCode(), shiftLevel))
            return KeyCodeTable::textForKeysym(*keysym);
    }
    // Without a layout to ask, Qt's key is the symbol with Shift applied where it is printable.
    const int key = event.key();
    if ((key >= 0x20 && key <= 0x7e) || (key >= 0xa0 && key <= 0xff))
        return QString(QChar(char16_t(key)));
    return entry ? KeyCodeTable::textForKeysym(entry->keysym) : QString();
}

void HotkeyRecorderView::setRecording(bool recording) {
    if (m_recording == recording)
        return;
    m_recording = recording;
    refresh();
    if (onRecordingChanged)
        onRecordingChanged(recording);
}

QString HotkeyRecorderView::shownText() const {
    if (m_recording)
        return LocalizationManager::shared().string(QStringLiteral("recorder.recording"));
    if (!m_display.isEmpty())
        return m_display;
    return LocalizationManager::shared().string(QStringLiteral("recorder.set"));
}

void HotkeyRecorderView::refresh() {
    setAccessibleName(shownText());
    update();
}

void HotkeyRecorderView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QColor accent = colors.color(QPalette::Active, QPalette::Highlight);

    // Inset by 1, with the 1-pixel line laid on the pixels just inside that edge so that it is
    // drawn crisp rather than smeared over two rows.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), cornerRadius, cornerRadius);
    if (m_recording) {
        QColor fill = accent;
        fill.setAlphaF(0.15f);
        painter.fillPath(path, fill);
    }
    const bool focused = hasFocus();
    painter.setPen(QPen(m_recording || focused ? accent : colors.color(QPalette::Mid), 1));
    painter.drawPath(path);
    // The focus ring: a second accent line just outside the frame, in the inset left free.
    if (focused) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius + 1,
                            cornerRadius + 1);
        painter.drawPath(ring);
    }

    // One line, centred; a text wider than the control reaches past both sides.
    const QString text = shownText();
    painter.setPen(m_recording ? accent : colors.color(QPalette::WindowText));
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(text);
    const qreal x = (width() - textWidth) * 0.5;
    const qreal y = (height() - metrics.height()) * 0.5 + metrics.ascent();
    painter.drawText(QPointF(x, y), text);
}
