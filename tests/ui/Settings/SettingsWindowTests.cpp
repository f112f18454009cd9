#include "BundleText.h"

#include "Localization/LocalizationManager.h"
#include "UI/Settings/HistoryLimitStepper.h"
#include "UI/Settings/HotkeyRecorderView.h"
#include "Preferences/InMemoryUserDefaults.h"
#include "Preferences/SettingsStore.h"
#include "UI/Settings/SettingsWindowController.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

QList<QWidget*> settingsWindows() {
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "settingsWindow")
            windows.append(widget);
    }
    return windows;
}

class SettingsWindowTest : public testing::Test {
protected:
    void SetUp() override {
        LocalizationManager::shared().setLanguage(AppLanguage::portuguese);
        m_defaults = std::make_shared<InMemoryUserDefaults>();
        m_settings = std::make_shared<SettingsStore>(m_defaults);
        m_settings->onHistoryLimitChange = [this](qint64 limit) { m_limits.append(limit); };
        m_settings->onLaunchAtLoginChange = [this](bool enabled) { m_logins.append(enabled); };
        m_settings->onLanguageChange = [this](AppLanguage language) {
            m_languages.append(language);
            LocalizationManager::shared().setLanguage(language);
        };
        m_settings->onHotkeyChange = [this](HotkeyCombo combo) { m_combos.append(combo); };
        m_controller = std::make_unique<SettingsWindowController>(m_settings);
        m_controller->onRecordingChanged = [this](bool recording) {
            m_recording.append(recording);
        };
    }

    void TearDown() override {
        m_controller.reset();
        LocalizationManager::shared().setLanguage(AppLanguage::portuguese);
    }

    QWidget* showWindow() {
        m_controller->show();
        const QList<QWidget*> windows = settingsWindows();
        EXPECT_EQ(windows.size(), 1);
        return windows.value(0);
    }

    template <typename Control> Control* control(QWidget* window) {
        auto* found = window->findChild<Control*>();
        EXPECT_NE(found, nullptr);
        return found;
    }

    // Every text of the form, from the outside in, with the language name shown by the picker.
    static QStringList formTexts(QWidget* window) {
        QStringList texts;
        for (const QGroupBox* section : window->findChildren<QGroupBox*>()) {
            texts << section->title();
            for (const QLabel* label : section->findChildren<QLabel*>())
                texts << label->text();
            for (const QCheckBox* box : section->findChildren<QCheckBox*>())
                texts << box->text();
        }
        return texts;
    }

    static QStringList expectedTexts(const QString& language, qint64 limit) {
        auto text = [&](const char* key) { return bundleText(language, key); };
        return {
            text("settings.section.hotkey"),
            text("settings.hotkey.label"),
            text("settings.section.history"),
            text("settings.history.limit").replace("%1", QString::number(limit)),
            text("settings.history.note"),
            text("settings.section.general"),
            text("settings.language"),
            text("settings.launchAtLogin"),
        };
    }

    static void saveScreenshot(QWidget* window, const QString& name) {
        const QString folder = QStringLiteral(QUILLBANK_ARTIFACT_DIR);
        QDir().mkpath(folder);
        window->grab().save(QDir(folder).filePath(name + ".png"));
    }

    std::shared_ptr<InMemoryUserDefaults> m_defaults;
    std::shared_ptr<SettingsStore> m_settings;
    std::unique_ptr<SettingsWindowController> m_controller;
    QList<qint64> m_limits;
    QList<bool> m_logins;
    QList<AppLanguage> m_languages;
    QList<HotkeyCombo> m_combos;
    QList<bool> m_recording;
};

} // namespace

TEST_F(SettingsWindowTest, OneWindowMadeOnFirstShowAndOnlyHiddenByClosing) {
    EXPECT_TRUE(settingsWindows().isEmpty());

    QPointer<QWidget> window = showWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), bundleText("pt-BR", "settings.window.title"));
    EXPECT_EQ(window->accessibleName(), window->windowTitle());
    EXPECT_EQ(window->width(), 440);
    // Not resizable, no minimize or maximize button.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);

    EXPECT_EQ(showWindow(), window.data());
    EXPECT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(showWindow(), window.data());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SettingsWindowTest, ThreeSectionsInOrderWithTheirTexts) {
    QWidget* window = showWindow();
    EXPECT_EQ(formTexts(window), expectedTexts("pt-BR", 500));

    // Each control is known by the text it shows; the stepper and the picker by their titles.
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<const QLabel*>(widget)) {
            EXPECT_EQ(label->accessibleName(), label->text());
        } else if (auto* section = qobject_cast<const QGroupBox*>(widget)) {
            EXPECT_EQ(section->accessibleName(), section->title());
        } else if (auto* box = qobject_cast<const QCheckBox*>(widget)) {
            EXPECT_EQ(box->accessibleName(), box->text());
        }
    }
    EXPECT_EQ(control<HistoryLimitStepper>(window)->accessibleName(),
              bundleText("pt-BR", "settings.history.limit").replace("%1", "500"));
    EXPECT_EQ(control<QComboBox>(window)->accessibleName(),
              bundleText("pt-BR", "settings.language"));

    auto* recorder = control<HotkeyRecorderView>(window);
    EXPECT_EQ(recorder->display(), QStringLiteral("\u2318\u21E7V"));
    EXPECT_EQ(recorder->size(), QSize(130, 26));
    auto* picker = control<QComboBox>(window);
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("Portugu\u00EAs"));
    EXPECT_EQ(picker->itemText(1), "English");
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_FALSE(control<QCheckBox>(window)->isChecked());
    saveScreenshot(window, "settings-pt-BR");
}

// Each move of the stepper assigns the limit at once, one step of 50 at a time, clamped to
// 10...10000; the label follows.
TEST_F(SettingsWindowTest, StepperMovesTheLimitInStepsOfFifty) {
    QWidget* window = showWindow();
    auto* stepper = control<HistoryLimitStepper>(window);
    const QPoint upButton(stepper->width() - 4, stepper->height() / 4);
    const QPoint downButton(stepper->width() - 4, stepper->height() * 3 / 4);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(stepper);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    ASSERT_NE(accessible->valueInterface(), nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::SpinBox);
    EXPECT_EQ(accessible->valueInterface()->minimumStepSize(), QVariant(50));
    auto act = [accessible](const QString& action) {
        EXPECT_TRUE(accessible->actionInterface()->actionNames().contains(action));
        accessible->actionInterface()->doAction(action);
    };

    struct Step {
        const char* name;
        qint64 start;
        std::function<void()> move;
        qint64 limit;
    };
    const Step steps[] = {
        {"up button", 500, [&] { QTest::mouseClick(stepper, Qt::LeftButton, {}, upButton); }, 550},
        {"down button", 500, [&] { QTest::mouseClick(stepper, Qt::LeftButton, {}, downButton); },
         450},
        {"arrow up", 500, [&] { QTest::keyClick(stepper, Qt::Key_Up); }, 550},
        {"arrow down", 500, [&] { QTest::keyClick(stepper, Qt::Key_Down); }, 450},
        {"page up, one step only", 500, [&] { QTest::keyClick(stepper, Qt::Key_PageUp); }, 550},
        {"screen reader's increase", 500, [&] { act(QAccessibleActionInterface::increaseAction()); },
         550},
        {"screen reader's decrease", 500, [&] { act(QAccessibleActionInterface::decreaseAction()); },
         450},
        {"screen reader's decrease from 50", 50,
         [&] { act(QAccessibleActionInterface::decreaseAction()); }, 10},
        {"screen reader's value", 500, [&] { accessible->valueInterface()->setCurrentValue(60); },
         60},
        {"screen reader's value past the top", 500,
         [&] { accessible->valueInterface()->setCurrentValue(25000.0); }, 10000},
        {"down from 50", 50, [&] { QTest::keyClick(stepper, Qt::Key_Down); }, 10},
        {"up from 10", 10, [&] { QTest::keyClick(stepper, Qt::Key_Up); }, 60},
        {"up from 9990", 9990, [&] { QTest::keyClick(stepper, Qt::Key_Up); }, 10000},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        m_settings->setHistoryLimit(step.start);
        EXPECT_EQ(stepper->value(), step.start);
        m_limits.clear();

        step.move();
        EXPECT_EQ(m_settings->historyLimit(), step.limit);
        EXPECT_EQ(m_defaults->object("historyLimit").toLongLong(), step.limit);
        EXPECT_EQ(m_limits, QList<qint64>{step.limit});
        EXPECT_EQ(stepper->value(), step.limit);
        EXPECT_EQ(window->findChildren<QLabel*>().at(1)->text(),
                  bundleText("pt-BR", "settings.history.limit")
                      .replace("%1", QString::number(step.limit)));
    }

    // At the top nothing moves and nothing is assigned.
    m_limits.clear();
    QTest::keyClick(stepper, Qt::Key_Up);
    EXPECT_TRUE(m_limits.isEmpty());
}

// Typing would assign every number on the way ("1" before "1000") and trim the history to it.
TEST_F(SettingsWindowTest, LimitCannotBeTypedIn) {
    QWidget* window = showWindow();
    auto* stepper = control<HistoryLimitStepper>(window);
    auto* field = stepper->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);

    stepper->setFocus();
    QTest::keyClick(stepper, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(stepper, "1000");
    QTest::keyClick(stepper, Qt::Key_Backspace);
    QTest::keyClick(stepper, Qt::Key_Return);
    stepper->clearFocus();

    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(field->text(), "500");
    EXPECT_EQ(m_settings->historyLimit(), 500);
    EXPECT_TRUE(m_limits.isEmpty());
    EXPECT_FALSE(m_defaults->object("historyLimit").isValid());

    // Nor through what a screen reader is offered: a number written there would be taken at the
    // next step.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(stepper);
    ASSERT_NE(accessible, nullptr);
    QList<QAccessibleInterface*> nodes{accessible};
    for (int index = 0; index < accessible->childCount(); ++index)
        nodes.append(accessible->child(index));
    for (QAccessibleInterface* node : nodes) {
        if (QAccessibleEditableTextInterface* editable = node->editableTextInterface()) {
            editable->replaceText(0, 3, QStringLiteral("1"));
            editable->insertText(0, QStringLiteral("1"));
        }
    }
    QTest::keyClick(stepper, Qt::Key_Up);
    EXPECT_EQ(m_limits, QList<qint64>{550});
}

// The wheel turns a stepper whenever the pointer passes over it; here each turn would trim the
// history, so it does nothing, over the buttons, over the number, with Ctrl or with the focus.
TEST_F(SettingsWindowTest, TheWheelNeverMovesTheLimit) {
    QWidget* window = showWindow();
    auto* stepper = control<HistoryLimitStepper>(window);
    auto* field = stepper->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    const struct {
        const char* name;
        QWidget* target;
        int delta;
        Qt::KeyboardModifiers modifiers;
        bool focused;
    } turns[] = {
        {"down over the stepper", stepper, -120, Qt::NoModifier, false},
        {"up over the stepper", stepper, 120, Qt::NoModifier, false},
        {"down with Ctrl", stepper, -120, Qt::ControlModifier, false},
        {"down over its number", field, -120, Qt::NoModifier, false},
        {"down while it has the focus", stepper, -120, Qt::NoModifier, true},
    };
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.name);
        if (turn.focused)
            stepper->setFocus(Qt::TabFocusReason);
        const QPointF centre = QRectF(turn.target->rect()).center();
        for (int notch = 0; notch < 10; ++notch) {
            QWheelEvent event(centre, turn.target->mapToGlobal(centre), QPoint(),
                              QPoint(0, turn.delta), Qt::NoButton, turn.modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(turn.target, &event);
        }
        EXPECT_EQ(stepper->value(), 500);
    }
    EXPECT_EQ(m_settings->historyLimit(), 500);
    EXPECT_TRUE(m_limits.isEmpty());
}

TEST_F(SettingsWindowTest, SwitchAndRecorderWriteStraightIntoTheStore) {
    QWidget* window = showWindow();
    auto* launch = control<QCheckBox>(window);
    QTest::mouseClick(launch, Qt::LeftButton);
    EXPECT_TRUE(m_settings->launchAtLogin());
    EXPECT_EQ(m_defaults->object("launchAtLogin"), QVariant(true));
    QTest::mouseClick(launch, Qt::LeftButton);
    EXPECT_FALSE(m_settings->launchAtLogin());
    EXPECT_EQ(m_logins, (QList<bool>{true, false}));

    auto* recorder = control<HotkeyRecorderView>(window);
    QTest::mouseClick(recorder, Qt::LeftButton);
    EXPECT_EQ(m_recording, QList<bool>{true});
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    // Control K: key code 40, control and shift.
    EXPECT_EQ(m_combos, (QList<HotkeyCombo>{{40, 0x1200}}));
    EXPECT_EQ(m_settings->hotkeyDisplay(), QStringLiteral("\u2303\u21E7K"));
    EXPECT_EQ(m_defaults->object("hotkeyKeyCode").toLongLong(), 40);
    EXPECT_EQ(recorder->display(), m_settings->hotkeyDisplay());
    EXPECT_EQ(m_recording, (QList<bool>{true, false}));

    // Escape ends a recording without a report.
    QTest::mouseClick(recorder, Qt::LeftButton);
    QTest::keyClick(recorder, Qt::Key_Escape, Qt::MetaModifier);
    EXPECT_EQ(m_combos.size(), 1);
    EXPECT_EQ(m_recording, (QList<bool>{true, false, true, false}));
}

// Changes made elsewhere (at start-up, by the recorder's report) are shown without being assigned
// again.
TEST_F(SettingsWindowTest, FormShowsTheStoreWithoutAssigningBack) {
    QWidget* window = showWindow();
    m_settings->setHistoryLimit(1234);
    m_settings->setLaunchAtLogin(true);
    m_settings->updateHotkey(9, 0x300, QStringLiteral("\u21E7\u2318V"));

    EXPECT_EQ(control<HistoryLimitStepper>(window)->value(), 1234);
    EXPECT_TRUE(control<QCheckBox>(window)->isChecked());
    EXPECT_EQ(control<HotkeyRecorderView>(window)->display(), QStringLiteral("\u21E7\u2318V"));
    EXPECT_EQ(m_limits, QList<qint64>{1234});
    EXPECT_EQ(m_logins, QList<bool>{true});
    EXPECT_EQ(m_combos.size(), 1);
}

// The form speaks the new language at once; the title keeps the old one until the next show().
TEST_F(SettingsWindowTest, LanguageSwitchRedrawsTheFormAndLeavesTheTitle) {
    QWidget* window = showWindow();
    auto* picker = control<QComboBox>(window);
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Down);

    EXPECT_EQ(m_settings->language(), AppLanguage::english);
    EXPECT_EQ(m_defaults->object("language"), QVariant("en"));
    EXPECT_EQ(m_languages, QList<AppLanguage>{AppLanguage::english});
    EXPECT_EQ(picker->currentIndex(), 1);
    EXPECT_EQ(formTexts(window), expectedTexts("en", 500));
    EXPECT_EQ(control<HistoryLimitStepper>(window)->accessibleName(),
              bundleText("en", "settings.history.limit").replace("%1", "500"));
    EXPECT_EQ(window->windowTitle(), bundleText("pt-BR", "settings.window.title"));
    saveScreenshot(window, "settings-en");

    m_controller->show();
    EXPECT_EQ(window->windowTitle(), bundleText("en", "settings.window.title"));
    EXPECT_EQ(window->accessibleName(), window->windowTitle());
}

// The hot key released for a recording comes back when the window closes mid-recording, and when
// the controller goes with it.
TEST_F(SettingsWindowTest, RecordingEndsWithTheWindow) {
    QWidget* window = showWindow();
    auto* recorder = control<HotkeyRecorderView>(window);
    QTest::mouseClick(recorder, Qt::LeftButton);
    window->close();
    EXPECT_EQ(m_recording, (QList<bool>{true, false}));

    m_controller->show();
    QTest::mouseClick(recorder, Qt::LeftButton);
    QList<bool> reported;
    m_controller->onRecordingChanged = [&reported](bool recording) { reported.append(recording); };
    m_controller.reset();
    EXPECT_EQ(reported, QList<bool>{false});
    EXPECT_TRUE(m_combos.isEmpty());
}

// Keys typed into the window go where the real keyboard sends them: the focused widget of the
// active window, through the window's shortcuts.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

// On every opening no control has the keys, so a stray arrow changes nothing; the stepper takes
// its keys only once the user has put the focus there, with a click or with Tab.
TEST_F(SettingsWindowTest, EveryOpeningLeavesTheKeysWithTheWindow) {
    QWidget* window = showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* stepper = control<HistoryLimitStepper>(window);
    QTest::mouseClick(stepper->findChild<QLineEdit*>(), Qt::LeftButton);
    ASSERT_TRUE(stepper->hasFocus());
    press(Qt::Key_Up);
    EXPECT_EQ(m_settings->historyLimit(), 550);

    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        window->close();
        m_limits.clear();
        m_controller->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_EQ(QApplication::focusWidget(), window);
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_End})
            press(key);
        EXPECT_TRUE(m_limits.isEmpty());

        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        ASSERT_TRUE(stepper->hasFocus());
        press(Qt::Key_Down);
        EXPECT_EQ(m_limits, QList<qint64>{500});
        press(Qt::Key_Up);
        EXPECT_EQ(m_settings->historyLimit(), 550);
    }

    // Opening it again while it is open takes the keys back from the stepper too.
    m_controller->show();
    EXPECT_FALSE(stepper->hasFocus());
}

// Tab and Shift+Tab go round every control, and each shows that it has the focus.
TEST_F(SettingsWindowTest, TabReachesEveryControlWithAVisibleFocus) {
    QWidget* window = showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QList<QWidget*> chain{control<HotkeyRecorderView>(window),
                                control<HistoryLimitStepper>(window), control<QCheckBox>(window),
                                control<QComboBox>(window)};
    QList<QImage> unfocused;
    for (QWidget* widget : chain)
        unfocused.append(widget->grab().toImage());

    for (int round = 0; round < 2; ++round) {
        for (qsizetype index = 0; index < chain.size(); ++index) {
            SCOPED_TRACE(chain[index]->metaObject()->className());
            press(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), chain[index]->focusProxy()
                                                       ? chain[index]->focusProxy()
                                                       : chain[index]);
            EXPECT_TRUE(chain[index]->hasFocus());
            EXPECT_NE(chain[index]->grab().toImage(), unfocused[index]);
        }
    }
    for (qsizetype index = chain.size() - 2; index >= 0; --index) {
        press(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_TRUE(chain[index]->hasFocus()) << chain[index]->metaObject()->className();
    }
    // Reaching the recorder starts nothing.
    EXPECT_FALSE(control<HotkeyRecorderView>(window)->isRecording());
    EXPECT_TRUE(m_limits.isEmpty());
    EXPECT_TRUE(m_recording.isEmpty());
    saveScreenshot(window, "settings-focus-on-recorder");
}

// Escape and Ctrl+W close the window wherever the focus is; while the recorder records, Escape
// only ends the recording.
TEST_F(SettingsWindowTest, EscapeAndCtrlWCloseTheWindowExceptWhileRecording) {
    QWidget* window = showWindow();
    const struct {
        const char* name;
        QWidget* focus;
    } places[] = {
        {"the window", nullptr},
        {"the recorder", control<HotkeyRecorderView>(window)},
        {"the stepper", control<HistoryLimitStepper>(window)},
        {"the switch", control<QCheckBox>(window)},
        {"the picker", control<QComboBox>(window)},
    };
    for (const auto& place : places) {
        for (const QKeyCombination combination :
             {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::CTRL | Qt::Key_W)}) {
            SCOPED_TRACE(std::string(place.name) + " " +
                         QKeySequence(combination).toString().toStdString());
            m_controller->show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            if (place.focus)
                place.focus->setFocus(Qt::TabFocusReason);
            press(combination.key(), combination.keyboardModifiers());
            EXPECT_FALSE(window->isVisible());
        }
    }
    EXPECT_TRUE(m_limits.isEmpty());
    EXPECT_EQ(m_settings->language(), AppLanguage::portuguese);

    m_controller->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* recorder = control<HotkeyRecorderView>(window);
    press(Qt::Key_Tab);
    press(Qt::Key_Space);
    ASSERT_TRUE(recorder->isRecording());
    press(Qt::Key_Escape);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(recorder->hasFocus());
    EXPECT_TRUE(m_combos.isEmpty());
    press(Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SettingsWindowTest, ShowingBringsAMinimisedWindowBack) {
    QWidget* window = showWindow();
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());

    m_controller->show();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}
