/*
 * Keeps one instance per user over a QLocalServer socket at runtimeFolder/name. A new start calls
 * activateRunning, which connects, writes the show line and waits for the running instance to hang
 * up. The running instance emits activationRequested when a connection's data contains that line,
 * then disconnects it.
 */
#include "single_instance.h"

#include <QLocalSocket>

namespace tarvo {

namespace {
constexpr int kTimeoutMs = 1000;
const QByteArray kShow = QByteArrayLiteral("show\n");
} // namespace

SingleInstance::SingleInstance(const QString &name, const QString &runtimeFolder, QObject *parent)
    : QObject(parent),
      name_(runtimeFolder.isEmpty() ? QString() : runtimeFolder + QLatin1Char('/') + name) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Only the data of the first readyRead is checked; the socket is disconnected
                // either way and deleted once disconnected.
                if (socket->readAll().contains(kShow)) emit activationRequested();
                socket->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::activateRunning() {
    if (name_.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(name_);
    // A connection that times out counts as no running instance.
    if (!socket.waitForConnected(kTimeoutMs)) return false;
    socket.write(kShow);
    socket.waitForBytesWritten(kTimeoutMs);
    socket.waitForDisconnected(kTimeoutMs);
    return true;
}

bool SingleInstance::listen() {
    if (name_.isEmpty()) return false;
    // UserAccessOption lets only the same user connect to the socket.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(name_)) return true;
    // Nobody answered on the name, so what is left of it is a crashed instance's socket.
    QLocalServer::removeServer(name_);
    return server_.listen(name_);
}

} // namespace tarvo
