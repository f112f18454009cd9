#include "HotkeyRecorderAccessible.h"

#include "UI/Settings/HotkeyRecorderView.h"

namespace {

QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(HotkeyRecorderView::staticMetaObject.className())) {
        if (auto* recorder = qobject_cast<HotkeyRecorderView*>(object))
            return new HotkeyRecorderAccessible(recorder);
    }
    return nullptr;
}

} // namespace

HotkeyRecorderAccessible::HotkeyRecorderAccessible(HotkeyRecorderView* recorder)
    : QAccessibleWidget(recorder, QAccessible::Button) {}

void HotkeyRecorderAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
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
