#pragma once

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class HistoryLimitStepper;

// What a screen reader sees of the history-limit stepper: a spin button named by its label, with
// the limit as its value. Its increase and decrease are the stepper's own steps of 50, and the
// step it reports is 50, so that a reader that steps by itself steps the same way. (Qt's own
// spin-box interface reports no step, and its bridge then steps by a tenth of the range, which
// took 500 to 10 and trimmed the history.) Its number is not offered as editable text: the
// stepper's number cannot be typed, from the keyboard or from the bus.
class HistoryLimitStepperAccessible final : public QAccessibleWidget,
                                            public QAccessibleValueInterface {
public:
    explicit HistoryLimitStepperAccessible(HistoryLimitStepper* stepper);

    // Makes Qt build this interface for every stepper; once per process.
    static void install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;

    // The field inside is part of the spin button, not a control of its own.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    HistoryLimitStepper* stepper() const;
};
