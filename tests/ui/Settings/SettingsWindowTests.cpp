#include "BundleText.h"

#include "Localization/LocalizationManager.h"
#include "UI/Settings/HistoryLimitStepper.h"
#include "UI/Settings/HotkeyRecorderView.h"
#include "Preferences/InMemoryUserDefaults.h"
#include "Preferences/SettingsStore.h"
#include "UI/Settings/SettingsWindowController.h"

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
    // The stored glyphs are shown as the desktop writes the combination.
    EXPECT_EQ(recorder->display(), QStringLiteral("Super+Shift+V"));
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
    auto wheel = [stepper](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF centre = QRectF(stepper->rect()).center();
        QWheelEvent event(centre, stepper->mapToGlobal(centre), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(stepper, &event);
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
        {"wheel up", 500, [&] { wheel(120, Qt::NoModifier); }, 550},
        {"wheel down with Ctrl, one step only", 500, [&] { wheel(-120, Qt::ControlModifier); },
         450},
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
    EXPECT_EQ(recorder->display(), QStringLiteral("Ctrl+Shift+K"));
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
    // Ctrl+F5 with the text an earlier recorder stored for it: the glyph alone.
    m_settings->updateHotkey(96, 0x1000, QStringLiteral("\u2303"));

    EXPECT_EQ(control<HistoryLimitStepper>(window)->value(), 1234);
    EXPECT_TRUE(control<QCheckBox>(window)->isChecked());
    EXPECT_EQ(control<HotkeyRecorderView>(window)->display(), QStringLiteral("Ctrl+F5"));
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
