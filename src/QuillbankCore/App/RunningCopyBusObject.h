#pragma once

#include "App/CommandLine.h"

#include <QObject>

#include <functional>

// The running copy's object on the session bus. Each call is answered at once and the action runs
// from the event loop afterwards, so a caller never waits on what the action does.
class RunningCopyBusObject final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.quillbank.Quillbank")

public:
    static constexpr const char* serviceName = "app.quillbank.Quillbank";
    static constexpr const char* objectPath = "/app/quillbank/Quillbank";
    static constexpr const char* interfaceName = "app.quillbank.Quillbank";

    explicit RunningCopyBusObject(std::function<void(RemoteAction)> handler,
                                  QObject* parent = nullptr);

    // The method that asks for `action`.
    static QString methodName(RemoteAction action);

public slots:
    Q_SCRIPTABLE void Show();
    Q_SCRIPTABLE void Settings();
    Q_SCRIPTABLE void Quit();

private:
    void later(RemoteAction action);

    std::function<void(RemoteAction)> m_handler;
};
