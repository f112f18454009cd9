// The hot-key recorder with synthesized key events, as the X11 platform delivers them (native scan
// code and keysym), over a small US keyboard layout, and as bare Qt key events.
#include "DesktopFontCases.h"
#include "Localization/LocalizationManager.h"
#include "Platform/KeyboardLayout.h"
#include "UI/Settings/HotkeyRecorderView.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

const QString shiftGlyph = QString(QChar(0x21E7));
const QString commandGlyph = QString(QChar(0x2318));
const QString optionGlyph = QString(QChar(0x2325));
const QString controlGlyph = QString(QChar(0x2303));

// The keys of a US keyboard that the cases press: X keycode -> unshifted, shifted keysym.
class UsLayout final : public KeyboardLayout {
public:
    std::optional<quint32> keysym(quint32 scanCode, int shiftLevel) const override {
        const auto found = keys.find(scanCode);
        if (found == keys.end())
            return std::nullopt;
        return shiftLevel == 0 ? found->first : found->second;
    }
    QByteArray keyName(quint32 scanCode) const override {
        return scanCode == 191 ? QByteArray("FK13") : QByteArray("XXXX");
    }

    const QMap<quint32, std::pair<quint32, quint32>> keys = {
        {9, {0xff1b, 0xff1b}}, // Escape
        {10, {'1', '!'}},
        {14, {'5', '%'}},
        {21, {'=', '+'}},
        {23, {0xff09, 0xfe20}}, // Tab, ISO_Left_Tab
        {33, {'p', 'P'}},
        {34, {'[', '{'}},
        {38, {'a', 'A'}},
        {45, {'k', 'K'}},
        {50, {0xffe1, 0xffe1}}, // Shift_L
        {55, {'v', 'V'}},
        {61, {'/', '?'}},
        {65, {' ', ' '}},
        {82, {0xffad, 0xffad}},          // KP_Subtract
        {87, {0xff9c, 0xffb1}},          // KP_End, KP_1
        {191, {0x1008ff81, 0x1008ff81}}, // XF86Tools
    };
};

struct Press {
    const char* name;
    Qt::Key qtKey;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    quint32 keysym;
};

struct Report {
    quint32 keyCode;
    quint32 modifiers;
    QString display;
    friend bool operator==(const Report&, const Report&) = default;
};

void PrintTo(const Report& report, std::ostream* out) {
    *out << report.keyCode << ", 0x" << std::hex << report.modifiers << std::dec << ", "
         << report.display.toStdString();
}

const Qt::KeyboardModifiers meta = Qt::MetaModifier;
const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
const Qt::KeyboardModifiers alt = Qt::AltModifier;
const Qt::KeyboardModifiers control = Qt::ControlModifier;
const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;

struct RecordCase {
    Press press;
    Report report;
    // Only the keyboard layout knows the key (F13 gives a media symbol on common layouts).
    bool needsLayout = false;
};

const RecordCase recordCases[] = {
    {{"command-shift-V", Qt::Key_V, meta | shift, 55, 'V'},
     {9, 0x300, shiftGlyph + commandGlyph + "V"}},
    {{"all four with K", Qt::Key_K, meta | shift | alt | control, 45, 'K'},
     {40, 0x1B00, controlGlyph + optionGlyph + shiftGlyph + commandGlyph + "K"}},
    {{"shift-A alone", Qt::Key_A, shift, 38, 'A'}, {0, 0x200, shiftGlyph + "A"}},
    {{"control-a, shown upper-cased", Qt::Key_A, control, 38, 'a'},
     {0, 0x1000, controlGlyph + "A"}},
    {{"option-command-P", Qt::Key_P, alt | meta, 33, 'p'},
     {35, 0x900, optionGlyph + commandGlyph + "P"}},
    {{"option-space", Qt::Key_Space, alt, 65, ' '}, {49, 0x800, optionGlyph + " "}},
    {{"control-5", Qt::Key_5, control, 14, '5'}, {23, 0x1000, controlGlyph + "5"}},
    {{"control-slash", Qt::Key_Slash, control, 61, '/'}, {44, 0x1000, controlGlyph + "/"}},
    // Caps Lock turns the key's symbol upper-case and plays no other part.
    {{"command-K with Caps Lock", Qt::Key_K, meta, 45, 'K'}, {40, 0x100, commandGlyph + "K"}},
    {{"control-shift-1", Qt::Key_Exclam, control | shift, 10, '!'},
     {18, 0x1200, controlGlyph + shiftGlyph + "!"}},
    {{"command-shift-slash", Qt::Key_Question, meta | shift, 61, '?'},
     {44, 0x300, shiftGlyph + commandGlyph + "?"}},
    {{"control-shift-equal", Qt::Key_Plus, control | shift, 21, '+'},
     {24, 0x1200, controlGlyph + shiftGlyph + "+"}},
    {{"control-shift-bracket", Qt::Key_BraceLeft, control | shift, 34, '{'},
     {33, 0x1200, controlGlyph + shiftGlyph + "{"}},
    {{"control-shift-tab", Qt::Key_Backtab, control | shift, 23, 0xfe20},
     {48, 0x1200, controlGlyph + shiftGlyph + "\t"}},
    {{"control-keypad 1, Num Lock on", Qt::Key_1, control | keypad, 87, 0xffb1},
     {83, 0x1000, controlGlyph + "1"}},
    {{"control-keypad 1, Num Lock off", Qt::Key_End, control | keypad, 87, 0xff9c},
     {83, 0x1000, controlGlyph + "1"}},
    {{"control-keypad minus", Qt::Key_Minus, control | keypad, 82, 0xffad},
     {78, 0x1000, controlGlyph + "-"}},
    {{"control-F13", Qt::Key_Tools, control, 191, 0x1008ff81}, {105, 0x1000, controlGlyph}, true},
};

QKeyEvent keyEvent(const Press& press, bool withNativeCodes) {
    // Caps Lock reaches Qt only as X's LockMask among the native modifiers.
    const quint32 lockMask =
        press.keysym >= 'A' && press.keysym <= 'Z' && !press.modifiers.testFlag(Qt::ShiftModifier)
            ? 0x2
            : 0;
    return QKeyEvent(QEvent::KeyPress, press.qtKey, press.modifiers,
                     withNativeCodes ? press.scanCode : 0, withNativeCodes ? press.keysym : 0,
                     withNativeCodes ? lockMask : 0);
}

class HotkeyRecorder : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        LocalizationManager::shared().setLanguage(AppLanguage::english);
        auto* layout = new QVBoxLayout(&window);
        recorder = new HotkeyRecorderView;
        other = new QLineEdit;
        layout->addWidget(recorder);
        layout->addWidget(other);
        recorder->setKeyboardLayout(withLayout() ? std::make_shared<UsLayout>() : nullptr);
        recorder->setDisplay(QStringLiteral("⌘⇧V"));
        recorder->onRecord = [this](quint32 keyCode, quint32 modifiers, const QString& display) {
            events.append("record");
            reports.append({keyCode, modifiers, display});
        };
        recorder->onRecordingChanged = [this](bool recording) {
            events.append(recording ? "start" : "end");
        };
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    bool withLayout() const { return GetParam(); }

    void startRecording() {
        QTest::mouseClick(recorder, Qt::LeftButton);
        ASSERT_TRUE(recorder->isRecording());
        ASSERT_TRUE(recorder->hasFocus());
    }

    void press(const Press& press) {
        QKeyEvent event = keyEvent(press, withLayout());
        QApplication::sendEvent(recorder, &event);
    }


    // Declared before the window, which may still be recording when it goes.
    QList<Report> reports;
    QStringList events;
    QWidget window;
    HotkeyRecorderView* recorder = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(, HotkeyRecorder, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithNativeKeyCodes" : "QtKeysOnly";
                         });

TEST_P(HotkeyRecorder, ACombinationIsReportedByItsPhysicalKeyAndRecordingEnds) {
    for (const RecordCase& c : recordCases) {
        if (c.needsLayout && !withLayout())
            continue;
        SCOPED_TRACE(c.press.name);
        startRecording();
        events.clear();
        reports.clear();
        press(c.press);
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports[0], c.report);
        // Recording has ended, and was said to, before the report.
        EXPECT_EQ(events, QStringList({"end", "record"}));
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_FALSE(recorder->hasFocus());
    }
}

TEST_P(HotkeyRecorder, AKeyWithoutModifierIsSwallowedAndRecordingGoesOn) {
    startRecording();
    events.clear();
    for (const Press& p :
         {Press{"V", Qt::Key_V, {}, 55, 'v'}, Press{"keypad 1", Qt::Key_1, keypad, 87, 0xffb1},
          Press{"shift alone", Qt::Key_Shift, shift, 50, 0xffe1},
          Press{"tab", Qt::Key_Tab, {}, 23, 0xff09}}) {
        SCOPED_TRACE(p.name);
        QKeyEvent event = keyEvent(p, withLayout());
        QApplication::sendEvent(recorder, &event);
        EXPECT_TRUE(event.isAccepted());
        EXPECT_TRUE(recorder->isRecording());
        EXPECT_TRUE(recorder->hasFocus());
    }
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(events.isEmpty());
    // The key goes nowhere else either.
    EXPECT_TRUE(other->text().isEmpty());
}

TEST_P(HotkeyRecorder, EscapeWithAnyModifiersEndsWithoutAReport) {
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), meta, control | shift}) {
        startRecording();
        events.clear();
        press({"escape", Qt::Key_Escape, modifiers, 9, 0xff1b});
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_EQ(events, QStringList({"end"}));
    }
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(recorder->accessibleName(), QStringLiteral("⌘⇧V"));
}

TEST_P(HotkeyRecorder, LosingTheFocusEndsWithoutAReport) {
    startRecording();
    events.clear();
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(events, QStringList({"end"}));

    // Hiding the settings window ends it as well.
    startRecording();
    events.clear();
    window.hide();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(events, QStringList({"end"}));
    EXPECT_TRUE(reports.isEmpty());
}

// A press of the button starts recording: a click with the primary button, or Space, Return or
// Enter while it has the focus. Reaching it with Tab, other buttons and other keys start nothing,
// and keys it does not take go on to the window.
TEST_P(HotkeyRecorder, OnlyAPressOfTheButtonStartsRecording) {
    auto endRecording = [&] {
        if (recorder->isRecording())
            press({"escape", Qt::Key_Escape, {}, 9, 0xff1b});
    };
    for (const auto& [button, starts] : {std::pair{Qt::LeftButton, true},
                                         std::pair{Qt::RightButton, false},
                                         std::pair{Qt::MiddleButton, false}}) {
        SCOPED_TRACE(button);
        events.clear();
        QTest::mouseClick(recorder, button);
        EXPECT_EQ(recorder->isRecording(), starts);
        EXPECT_EQ(events, starts ? QStringList{"start"} : QStringList{});
        endRecording();
    }

    // With the focus, reached by Tab; the keys it does not take go on to the window.
    const std::pair<Press, bool> keys[] = {
        {{"space", Qt::Key_Space, {}, 65, ' '}, true},
        {{"return", Qt::Key_Return, {}, 36, 0xff0d}, true},
        {{"keypad enter", Qt::Key_Enter, keypad, 104, 0xff8d}, true},
        {{"control-space", Qt::Key_Space, control, 65, ' '}, false},
        {{"command-shift-V", Qt::Key_V, meta | shift, 55, 'V'}, false},
        {{"escape", Qt::Key_Escape, {}, 9, 0xff1b}, false},
        {{"down", Qt::Key_Down, {}, 116, 0xff54}, false},
    };
    for (const auto& [key, starts] : keys) {
        SCOPED_TRACE(key.name);
        other->setFocus(Qt::MouseFocusReason);
        recorder->setFocus(Qt::TabFocusReason);
        EXPECT_FALSE(recorder->isRecording());
        events.clear();
        QKeyEvent event = keyEvent(key, withLayout());
        QApplication::sendEvent(recorder, &event);
        EXPECT_EQ(event.isAccepted(), starts);
        EXPECT_EQ(recorder->isRecording(), starts);
        EXPECT_EQ(events, starts ? QStringList{"start"} : QStringList{});
        endRecording();
    }
    EXPECT_TRUE(reports.isEmpty());

    // While recording, another click keeps it recording.
    startRecording();
    events.clear();
    QTest::mouseClick(recorder, Qt::LeftButton);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_TRUE(events.isEmpty());
}

// Started from the keyboard, the recorder keeps the focus when recording ends, so that a keyboard
// user stays in place; started by a click, it gives the focus up.
TEST_P(HotkeyRecorder, OnlyAKeyboardStartKeepsTheFocusAfterRecording) {
    const Press recorded{"control-K", Qt::Key_K, control, 45, 'k'};
    const Press escape{"escape", Qt::Key_Escape, {}, 9, 0xff1b};
    const struct {
        const char* name;
        std::function<void()> start;
        Press end;
        bool keepsFocus;
    } cases[] = {
        {"click, recorded", [&] { startRecording(); }, recorded, false},
        {"click, escape", [&] { startRecording(); }, escape, false},
        {"space, recorded", [&] { press({"space", Qt::Key_Space, {}, 65, ' '}); }, recorded, true},
        {"return, escape", [&] { press({"return", Qt::Key_Return, {}, 36, 0xff0d}); }, escape,
         true},
        {"screen reader's press, recorded", [&] { recorder->startRecording(); }, recorded, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->setFocus(Qt::TabFocusReason);
        c.start();
        ASSERT_TRUE(recorder->isRecording());
        press(c.end);
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_EQ(recorder->hasFocus(), c.keepsFocus);
    }
    EXPECT_EQ(reports.size(), 3);
}

// To a screen reader the recorder is a push button named by the text it draws, whose press
// starts recording.
TEST_P(HotkeyRecorder, AScreenReaderSeesAPushButtonNamedByItsText) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(recorder);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("⌘⇧V"));
    EXPECT_TRUE(accessible->state().focusable);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));

    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_TRUE(accessible->state().focused);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Press a shortcut…"));
    press({"command-shift-V", Qt::Key_V, meta | shift, 55, 'V'});
    ASSERT_EQ(reports.size(), 1);
    recorder->setDisplay(reports[0].display);
    EXPECT_EQ(accessible->text(QAccessible::Name), shiftGlyph + commandGlyph + "V");
}

TEST_P(HotkeyRecorder, TheShownTextFollowsTheStateAndTheDisplayGivenMeanwhile) {
    EXPECT_EQ(recorder->accessibleName(), QStringLiteral("⌘⇧V"));
    startRecording();
    EXPECT_EQ(recorder->accessibleName(), QStringLiteral("Press a shortcut…"));
    // A display given while recording waits until recording ends.
    recorder->setDisplay(QStringLiteral("⌃K"));
    EXPECT_EQ(recorder->display(), QStringLiteral("⌃K"));
    EXPECT_EQ(recorder->accessibleName(), QStringLiteral("Press a shortcut…"));
    press({"escape", Qt::Key_Escape, {}, 9, 0xff1b});
    EXPECT_EQ(recorder->accessibleName(), QStringLiteral("⌃K"));

    recorder->setDisplay(QString());
    EXPECT_EQ(recorder->accessibleName(), QStringLiteral("Set Shortcut"));
    // The texts follow the interface language.
    LocalizationManager::shared().setLanguage(AppLanguage::portuguese);
    EXPECT_EQ(recorder->accessibleName(), QStringLiteral("Definir atalho"));
    LocalizationManager::shared().setLanguage(AppLanguage::english);

    // The display that the report brings back is shown at once.
    recorder->onRecord = [this](quint32, quint32, const QString& display) {
        recorder->setDisplay(display);
    };
    startRecording();
    press({"command-shift-V", Qt::Key_V, meta | shift, 55, 'V'});
    EXPECT_EQ(recorder->accessibleName(), shiftGlyph + commandGlyph + "V");
}

TEST(HotkeyRecorderStatics, ModifiersGiveTheirMaskAndGlyphsInTheFixedOrder) {
    EXPECT_EQ(HotkeyRecorderView::carbonModifiers(meta | shift), 0x300u);
    EXPECT_EQ(HotkeyRecorderView::carbonModifiers(meta | shift | alt | control), 0x1B00u);
    EXPECT_EQ(HotkeyRecorderView::carbonModifiers(keypad | Qt::GroupSwitchModifier), 0u);
    EXPECT_EQ(HotkeyRecorderView::modifierGlyphs(meta | shift | alt | control),
              controlGlyph + optionGlyph + shiftGlyph + commandGlyph);
    EXPECT_EQ(HotkeyRecorderView::modifierGlyphs(meta | alt), optionGlyph + commandGlyph);
    EXPECT_EQ(HotkeyRecorderView::modifierGlyphs(keypad), QString());
}

// Premultiplied pixels lose a little of the colour of translucent paint.
bool near(const QColor& actual, const QColor& expected) {
    return qAbs(actual.red() - expected.red()) <= 4 &&
           qAbs(actual.green() - expected.green()) <= 4 &&
           qAbs(actual.blue() - expected.blue()) <= 4;
}

// Idle, a separator-coloured frame; with the focus, an accent frame and a ring just outside it;
// recording, the accent frame over a light accent fill.
TEST(HotkeyRecorderPainting, TheFrameShowsTheStateAndTheFocus) {
    LocalizationManager::shared().setLanguage(AppLanguage::english);
    QWidget window;
    auto* recorder = new HotkeyRecorderView(&window);
    auto* other = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(recorder);
    layout->addWidget(other);
    QPalette colors = recorder->palette();
    const QColor accent(10, 100, 214);
    const QColor separator(192, 192, 192);
    colors.setColor(QPalette::Highlight, accent);
    colors.setColor(QPalette::Mid, separator);
    recorder->setPalette(colors);
    recorder->setDisplay(QStringLiteral("⌘⇧V"));
    EXPECT_EQ(recorder->size(), QSize(130, 26));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus(Qt::TabFocusReason);

    const auto render = [&] {
        QImage image(recorder->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        recorder->render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    // The middle of the top and bottom edges, the ring's place just outside the top edge, and a
    // spot inside left of the text.
    const QPoint top(65, 1);
    const QPoint bottom(65, 24);
    const QPoint ring(65, 0);
    const QPoint inside(4, 13);

    const QImage idle = render();
    EXPECT_EQ(idle.pixelColor(top), separator);
    EXPECT_EQ(idle.pixelColor(bottom), separator);
    EXPECT_EQ(idle.pixelColor(inside).alpha(), 0);
    // Nothing is drawn outside the inset frame.
    EXPECT_EQ(idle.pixelColor(ring).alpha(), 0);

    recorder->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(recorder->hasFocus());
    const QImage focused = render();
    for (const QPoint& edge : {top, bottom, ring})
        EXPECT_EQ(focused.pixelColor(edge), accent) << edge.x() << "," << edge.y();
    EXPECT_EQ(focused.pixelColor(inside).alpha(), 0);

    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());
    const QImage recording = render();
    EXPECT_EQ(recording.pixelColor(top), accent);
    EXPECT_EQ(recording.pixelColor(bottom), accent);
    const QColor fill = recording.pixelColor(inside);
    EXPECT_NEAR(fill.alphaF(), 0.15, 0.01);
    EXPECT_TRUE(near(fill, accent)) << fill.name().toStdString();
}

TEST(HotkeyRecorderPainting, ItsTextSizeFollowsTheDesktopFont) {
    const QFont desktop = QApplication::font();
    for (const DesktopFontCase& c : desktopFontCases()) {
        SCOPED_TRACE(c.name);
        QFont font = desktop;
        c.resize(font);
        QApplication::setFont(font);
        HotkeyRecorderView recorder;
        // 12 over a 13-point body text, as beside the form's other texts.
        EXPECT_NEAR(c.sizeOf(recorder.font()), c.base * 12 / 13, 0.51);
    }
    QApplication::setFont(desktop);
}
