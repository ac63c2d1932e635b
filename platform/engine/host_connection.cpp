/*
 * Opens the local socket to the host, wraps it in a messenger and sends the token before any
 * caller can reach that messenger. After that, a closed messenger surfaces as the lost signal,
 * which can be made to end the application.
 */
#include "platform/engine/host_connection.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QLoggingCategory>

#include "platform/hostlink/engine_token.h"

// Defined in socket_messenger.cpp, so both files log under one category.
Q_DECLARE_LOGGING_CATEGORY(lcSocketMessenger)

namespace engine {

HostConnection::HostConnection(SocketMessenger* messenger) : messenger_(messenger) {
  // The connection owns the messenger, which in turn owns the socket.
  messenger_->setParent(this);
  connect(messenger_, &SocketMessenger::closed, this, &HostConnection::lost);
}

std::unique_ptr<HostConnection> HostConnection::open(const QString& socketPath,
                                                     const std::string& token, int timeoutMs) {
  auto* socket = new QLocalSocket;
  socket->connectToServer(socketPath);
  if (!socket->waitForConnected(timeoutMs)) {
    // Copied out first, because the text has to outlive the socket deleted on the next line.
    std::string why = socket->errorString().toStdString();
    delete socket;
    throw HostConnectionError("cannot reach the host at '" + socketPath.toStdString() +
                              "': " + why);
  }
  auto* messenger = new SocketMessenger(socket);
  // Before anything else: the host reads nothing else until it has it.
  messenger->send(hostlink::kEngineTokenChannel, reinterpret_cast<const uint8_t*>(token.data()),
                  token.size());
  return std::unique_ptr<HostConnection>(new HostConnection(messenger));
}

void HostConnection::exitApplicationWhenLost() {
  connect(this, &HostConnection::lost, this, [](const QString& reason) {
    qCWarning(lcSocketMessenger) << "host connection lost:" << reason;
    QCoreApplication::exit(kHostLostExitCode);
  });
}

}  // namespace engine
