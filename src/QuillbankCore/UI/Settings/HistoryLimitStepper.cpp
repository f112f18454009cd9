#include "HistoryLimitStepper.h"

#include "Preferences/SettingsStore.h"

#include <QLineEdit>

HistoryLimitStepper::HistoryLimitStepper(QWidget* parent)
    : QSpinBox(parent) {
    setRange(int(SettingsStore::minimumHistoryLimit), int(SettingsStore::maximumHistoryLimit));
    setSingleStep(step);
    lineEdit()->setReadOnly(true);
    setKeyboardTracking(false);
}

void HistoryLimitStepper::stepBy(int steps) {
    if (steps != 0)
        QSpinBox::stepBy(steps > 0 ? 1 : -1);
}
