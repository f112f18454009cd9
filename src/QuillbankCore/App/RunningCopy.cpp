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
    // The lock settles it first, whichever bus (or none) each start sees.
    QString lockProblem;
    const RunningCopyLock::Acquire lock = m_lock.acquire(&lockProblem);
    if (lock == RunningCopyLock::Acquire::heldElsewhere)
        return Claim::heldElsewhere;
    const auto handler = [this](RemoteAction action) { dispatch(action); };
    bool onBus = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto* object = new RunningCopyBusObject(handler, this);
        if (!bus.registerObject(path(), object, QDBusConnection::ExportScriptableSlots)) {
            delete object;
            *problem = QStringLiteral("cannot publish the running copy on the session bus");
        } else {
            // The bus gives the name to one process only, which settles two copies started at
            // once where the lock cannot be had.
            const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
                bus.interface()->registerService(service(), QDBusConnectionInterface::DontQueueService,
                                                 QDBusConnectionInterface::DontAllowReplacement);
            if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
                m_busObject = object;
                onBus = true;
            } else {
                bus.unregisterObject(path());
                delete object;
                if (reply.isValid()) {
                    m_lock.release();
                    return Claim::heldElsewhere;
                }
                *problem = QStringLiteral("cannot own %1 on the session bus: %2")
                               .arg(service(), reply.error().message());
            }
        }
    }
    // The socket too, also beside the bus: a later start may see another bus, or none.
    QString socketProblem;
    m_socket = new RunningCopySocket(handler, this);
    const RunningCopySocket::Listen listen = m_socket->listen(&socketProblem);
    if (listen != RunningCopySocket::Listen::listening) {
        delete m_socket;
        m_socket = nullptr;
    }
    if (listen == RunningCopySocket::Listen::heldElsewhere && !onBus) {
        m_lock.release();
        return Claim::heldElsewhere;
    }
    if (onBus || listen == RunningCopySocket::Listen::listening)
        return Claim::claimed;
    if (problem->isEmpty())
        *problem = socketProblem;
    if (lock == RunningCopyLock::Acquire::unavailable)
        *problem += QStringLiteral("; %1").arg(lockProblem);
    return Claim::unguarded;
}

void RunningCopy::dispatch(RemoteAction action) {
    if (onAction)
        onAction(action);
}
