#include "HotkeyRecorderAccessible.h"

#include "UI/Settings/AccessibleFactory.h"
#include "UI/Settings/HotkeyRecorderView.h"

HotkeyRecorderAccessible::HotkeyRecorderAccessible(HotkeyRecorderView* recorder)
    : QAccessibleWidget(recorder, QAccessible::Button) {}

void HotkeyRecorderAccessible::install() {
    installAccessibleFactory<HotkeyRecorderView, HotkeyRecorderAccessible>();
}

QStringList HotkeyRecorderAccessible::actionNames() const {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void HotkeyRecorderAccessible::doAction(const QString& actionName) {
    auto* recorder = static_cast<HotkeyRecorderView*>(widget());
    if (actionName == pressAction()) {
        if (recorder->isEnabled())
            recorder->startRecording();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}
