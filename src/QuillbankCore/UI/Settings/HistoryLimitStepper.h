#pragma once

#include <QSpinBox>

// The history limit's stepper: 10 to 10000 in steps of 50, moved only by its buttons, by its keys
// while it has the focus, and by a screen reader's increase and decrease. Every value it takes is
// assigned at once and trims the history, so nothing may move it by accident: its number cannot
// be typed (the "1" typed on the way to "1000" would become a value), and the wheel, which turns
// it whenever the pointer merely passes over it, does nothing here.
class HistoryLimitStepper final : public QSpinBox {
    Q_OBJECT

public:
    static constexpr int step = 50;

    explicit HistoryLimitStepper(QWidget* parent = nullptr);

    // One step of 50 per call, whatever the count: Page Up asks for ten.
    void stepBy(int steps) override;

protected:
    void wheelEvent(QWheelEvent* event) override;
};
