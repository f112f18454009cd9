#pragma once

#include <QSpinBox>

// The history limit's stepper: 10 to 10000 in steps of 50, moved only by its buttons, the arrow
// keys and the wheel. Its number cannot be typed: every value it takes is assigned at once and
// trims the history, so the "1" typed on the way to "1000" must never become a value.
class HistoryLimitStepper final : public QSpinBox {
    Q_OBJECT

public:
    static constexpr int step = 50;

    explicit HistoryLimitStepper(QWidget* parent = nullptr);

    // One step of 50 per call, whatever the count: Page Up and Ctrl with the wheel ask for ten.
    void stepBy(int steps) override;
};
