#include "HistoryLimitStepper.h"

#include "Preferences/SettingsStore.h"
#include "UI/Settings/HistoryLimitStepperAccessible.h"

#include <QLineEdit>
#include <QWheelEvent>

HistoryLimitStepper::HistoryLimitStepper(QWidget* parent)
    : QSpinBox(parent) {
    HistoryLimitStepperAccessible::install();
    setRange(int(SettingsStore::minimumHistoryLimit), int(SettingsStore::maximumHistoryLimit));
    setSingleStep(step);
    lineEdit()->setReadOnly(true);
    setKeyboardTracking(false);
    // Tab or a click gives it the keys, never the wheel passing over it.
    setFocusPolicy(Qt::StrongFocus);
}

void HistoryLimitStepper::stepBy(int steps) {
    if (steps != 0)
        QSpinBox::stepBy(steps > 0 ? 1 : -1);
}

void HistoryLimitStepper::wheelEvent(QWheelEvent* event) {
    event->ignore();
}
