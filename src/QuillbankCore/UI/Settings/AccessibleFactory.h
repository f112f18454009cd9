#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QObject>
#include <QString>

// Makes Qt build an `Interface` (constructed from the widget) for every `Widget` it is asked
// about; installed once per process, however often it is called.
template <typename Widget, typename Interface>
void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(
            [](const QString& className, QObject* object) -> QAccessibleInterface* {
                if (className == QLatin1String(Widget::staticMetaObject.className())) {
                    if (auto* widget = qobject_cast<Widget*>(object))
                        return new Interface(widget);
                }
                return nullptr;
            });
        return true;
    }();
    Q_UNUSED(installed);
}
