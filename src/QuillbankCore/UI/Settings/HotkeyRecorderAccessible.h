#pragma once

#include <QAccessibleWidget>

class HotkeyRecorderView;

// What a screen reader sees of the hot-key recorder: a push button named by the text it draws
// (the hot key, the waiting text or the prompt), whose press starts recording as Space does.
// Without it the recorder is a nameless filler that nothing can press.
class HotkeyRecorderAccessible final : public QAccessibleWidget {
public:
    explicit HotkeyRecorderAccessible(HotkeyRecorderView* recorder);

    // Makes Qt build this interface for every recorder; once per process.
    static void install();

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
};
