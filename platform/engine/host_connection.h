#pragma once
// The engine's connection to its host: the socket named by `--host`, and the
// messenger over it that the app logic's channels use.
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <stdexcept>

#include "platform/engine/socket_messenger.h"

namespace engine {

class HostConnectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Exit status of an engine whose host went away.
inline constexpr int kHostLostExitCode = 3;

class HostConnection : public QObject {
  Q_OBJECT

 public:
  // Connects to the host's socket, waiting at most `timeoutMs`, and sends
  // `token` (the one the host gave this engine) as the first message; the
  // host drops a connection without the right one. Throws
  // HostConnectionError when the host is not there.
  static std::unique_ptr<HostConnection> open(const QString& socketPath, const std::string& token,
                                              int timeoutMs = 5000);

  SocketMessenger& messenger() { return *messenger_; }
  bool isConnected() const { return messenger_->isOpen(); }
  // Ends the application with kHostLostExitCode once the host is gone: an
  // engine without its host has nobody to show its window or hear it.
  void exitApplicationWhenLost();

 signals:
  void lost(const QString& reason);

 private:
  explicit HostConnection(SocketMessenger* messenger);
  SocketMessenger* messenger_;
};

}  // namespace engine
