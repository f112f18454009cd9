#include "HistoryLimitStepperAccessible.h"

#include "UI/Settings/AccessibleFactory.h"
#include "UI/Settings/HistoryLimitStepper.h"

#include <cmath>

HistoryLimitStepperAccessible::HistoryLimitStepperAccessible(HistoryLimitStepper* stepper)
    : QAccessibleWidget(stepper, QAccessible::SpinBox) {}

void HistoryLimitStepperAccessible::install() {
    installAccessibleFactory<HistoryLimitStepper, HistoryLimitStepperAccessible>();
}

HistoryLimitStepper* HistoryLimitStepperAccessible::stepper() const {
    return static_cast<HistoryLimitStepper*>(widget());
}

void* HistoryLimitStepperAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString HistoryLimitStepperAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Value)
        return stepper()->text();
    return QAccessibleWidget::text(type);
}

int HistoryLimitStepperAccessible::childCount() const {
    return 0;
}

QAccessibleInterface* HistoryLimitStepperAccessible::child(int /*index*/) const {
    return nullptr;
}

int HistoryLimitStepperAccessible::indexOfChild(const QAccessibleInterface* /*child*/) const {
    return -1;
}

QVariant HistoryLimitStepperAccessible::currentValue() const {
    return stepper()->value();
}

void HistoryLimitStepperAccessible::setCurrentValue(const QVariant& value) {
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    if (!isNumber || std::isnan(number))
        return;
    // Outside the range the stepper's own bounds apply, as at its ends.
    const double bounded = qBound(double(stepper()->minimum()), number,
                                  double(stepper()->maximum()));
    stepper()->setValue(qRound(bounded));
}

QVariant HistoryLimitStepperAccessible::maximumValue() const {
    return stepper()->maximum();
}

QVariant HistoryLimitStepperAccessible::minimumValue() const {
    return stepper()->minimum();
}

QVariant HistoryLimitStepperAccessible::minimumStepSize() const {
    return stepper()->singleStep();
}

QStringList HistoryLimitStepperAccessible::actionNames() const {
    return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
}

void HistoryLimitStepperAccessible::doAction(const QString& actionName) {
    if (!stepper()->isEnabled())
        return;
    if (actionName == increaseAction())
        stepper()->stepUp();
    else if (actionName == decreaseAction())
        stepper()->stepDown();
    else
        QAccessibleWidget::doAction(actionName);
}
