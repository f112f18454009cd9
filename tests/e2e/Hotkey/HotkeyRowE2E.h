#pragma once

// The settings' hot-key row on a real X server, wired as the settings form wires it: the hot key
// is let go while the recorder records, and a recording is stored, which registers it. Keys come
// through XTest from `keyboard`; `reports` holds what the recorder recorded, `triggers` counts
// the presses of the registered hot key.

#include "Hotkey/HotkeyManager.h"
#include "Platform/X11/X11GlobalHotkeyService.h"
#include "Preferences/InMemoryUserDefaults.h"
#include "Preferences/SettingsStore.h"
#include "SyntheticKeyboard.h"
#include "UI/Settings/HotkeyRecorderView.h"

#include <QList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

class HotkeyRowE2E : public testing::Test {
protected:
    void SetUp() override {
        store.onHotkeyChange = [this](HotkeyCombo combo) { manager.registerHotkey(combo); };
        manager.onTrigger = [this] { ++triggers; };

        auto* layout = new QVBoxLayout(&window);
        recorder = new HotkeyRecorderView;
        layout->addWidget(recorder);
        showStoredHotkey();
        recorder->onRecordingChanged = [this](bool recording) { manager.setSuspended(recording); };
        recorder->onRecord = [this](quint32 keyCode, quint32 modifiers, const QString& display) {
            reports.append({keyCode, modifiers});
            store.updateHotkey(keyCode, modifiers, display);
            showStoredHotkey();
        };
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        manager.registerHotkey({store.hotkeyKeyCode(), store.hotkeyModifiers()});
        ASSERT_EQ(manager.currentCombo(), HotkeyCombo());
    }

    // Puts the stored hot key on the recorder, at the start and after each recording: as its
    // stored text, or as its combination named for the current keyboard layout.
    virtual void showStoredHotkey() = 0;

    void startRecording() {
        QTest::mouseClick(recorder, Qt::LeftButton);
        ASSERT_TRUE(recorder->isRecording());
    }

    SyntheticKeyboard keyboard;
    SettingsStore store{std::make_shared<InMemoryUserDefaults>()};
    HotkeyManager manager{std::make_unique<X11GlobalHotkeyService>()};
    QList<HotkeyCombo> reports;
    int triggers = 0;
    QWidget window;
    HotkeyRecorderView* recorder = nullptr;
};
