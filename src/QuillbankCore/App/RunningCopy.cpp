#include "RunningCopy.h"

#include "App/RunningCopyBusObject.h"
#include "App/RunningCopySocket.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

namespace {

constexpr int callTimeoutMs = 5000;

QString service() { return QString::fromLatin1(RunningCopyBusObject::serviceName); }
QString path() { return QString::fromLatin1(RunningCopyBusObject::objectPath); }

} // namespace

RunningCopy::RunningCopy(QObject* parent)
    : QObject(parent) {}

RunningCopy::~RunningCopy() {
    if (m_busObject) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(path());
        bus.unregisterService(service());
    }
}

RunningCopy::Delivery RunningCopy::deliver(RemoteAction action, QString* problem) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            service(), path(), QString::fromLatin1(RunningCopyBusObject::interfaceName),
            RunningCopyBusObject::methodName(action));
        const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return Delivery::delivered;
        // Nobody owns the name: a copy started without a bus may still listen on the socket.
        if (QDBusError(reply).type() != QDBusError::ServiceUnknown) {
            *problem = QStringLiteral("the running copy did not answer on the session bus: %1")
                           .arg(reply.errorMessage());
            return Delivery::failed;
        }
    }
    switch (RunningCopySocket::send(action, problem)) {
    case RunningCopySocket::Send::delivered:
        return Delivery::delivered;
    case RunningCopySocket::Send::failed:
        return Delivery::failed;
    case RunningCopySocket::Send::noRunningCopy:
        break;
    }
    return Delivery::noRunningCopy;
}

RunningCopy::Claim RunningCopy::claim(QString* problem) {
    const auto handler = [this](RemoteAction action) { dispatch(action); };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto* object = new RunningCopyBusObject(handler, this);
        if (!bus.registerObject(path(), object, QDBusConnection::ExportScriptableSlots)) {
            delete object;
            *problem = QStringLiteral("cannot publish the running copy on the session bus");
            return Claim::unguarded;
        }
        // The bus gives the name to one process only, which settles two copies started at once.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            bus.interface()->registerService(service(), QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            m_busObject = object;
            return Claim::claimed;
        }
        bus.unregisterObject(path());
        delete object;
        if (reply.isValid())
            return Claim::heldElsewhere;
        *problem = QStringLiteral("cannot own %1 on the session bus: %2")
                       .arg(service(), reply.error().message());
        return Claim::unguarded;
    }
    m_socket = new RunningCopySocket(handler, this);
    switch (m_socket->listen(problem)) {
    case RunningCopySocket::Listen::listening:
        return Claim::claimed;
    case RunningCopySocket::Listen::heldElsewhere:
        return Claim::heldElsewhere;
    case RunningCopySocket::Listen::unavailable:
        break;
    }
    return Claim::unguarded;
}

void RunningCopy::dispatch(RemoteAction action) {
    if (onAction)
        onAction(action);
}
