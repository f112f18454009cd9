#include "RunningCopyBusObject.h"

#include <QTimer>

RunningCopyBusObject::RunningCopyBusObject(std::function<void(RemoteAction)> handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {}

QString RunningCopyBusObject::methodName(RemoteAction action) {
    switch (action) {
    case RemoteAction::show:
        return QStringLiteral("Show");
    case RemoteAction::settings:
        return QStringLiteral("Settings");
    case RemoteAction::quit:
        return QStringLiteral("Quit");
    }
    return {};
}

void RunningCopyBusObject::Show() { later(RemoteAction::show); }

void RunningCopyBusObject::Settings() { later(RemoteAction::settings); }

void RunningCopyBusObject::Quit() { later(RemoteAction::quit); }

void RunningCopyBusObject::later(RemoteAction action) {
    QTimer::singleShot(0, this, [this, action] {
        if (m_handler)
            m_handler(action);
    });
}
