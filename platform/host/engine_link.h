#pragma once
// One engine as the host sees it: its private listening socket, the process
// (when the host started it), and the messenger over its connection. The
// link is the engine's host-side messenger: handlers set on it serve only
// this engine and come before the registry's. A connection counts as the
// engine only once its first message is the engine's one-time token
// (platform/hostlink/engine_token.h); any other is dropped and the link
// keeps waiting.
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/channels/binary_messenger.h"
#include "platform/host/channel_registry.h"
#include "platform/host/engine_id.h"

class QLocalServer;
class QProcess;

namespace engine {
class SocketMessenger;
}

namespace devhost {

struct EngineInfo {
  EngineId id = 0;
  std::string page;
  std::string lang;
  std::string socketPath;
};

class EngineLink : public QObject, public channels::BinaryMessenger {
  Q_OBJECT

 public:
  // Listens on info.socketPath; throws std::runtime_error when it cannot.
  EngineLink(EngineInfo info, const ChannelRegistry& registry, QObject* parent = nullptr);
  ~EngineLink() override;

  // Starts the engine process with the entry arguments, adding `environment`
  // to the host's own.
  void start(const QString& program,
             const std::vector<std::pair<std::string, std::string>>& environment = {});
  const EngineInfo& info() const { return info_; }
  // The token the engine must send first; handed to the process `start`
  // launches, and to an engine a test connects itself.
  const std::string& token() const { return token_; }
  bool isConnected() const;
  bool isGone() const { return gone_; }
  qint64 processId() const;
  // Why the engine's process failed (killed by a signal, a non-zero status,
  // no start) when it ended without the host asking; empty otherwise.
  const QString& failure() const { return failure_; }

  // Host to engine; the empty reply when the engine is not (or no longer) there.
  void send(const std::string& channel, const uint8_t* message, size_t size,
            channels::BinaryReply reply = nullptr) const override;
  void setMessageHandler(const std::string& channel,
                         channels::BinaryMessageHandler handler) override;

  // Ends the engine: closes the connection once what the engine has sent
  // until now is served (on the next turn of the event loop, at most
  // half a second), and stops the process.
  void shutdown(const QString& reason);
  // Deletes the link once its process has ended (at once when there is none).
  void releaseWhenStopped();

 signals:
  void connected();
  // Once, when the connection closes or the process ends, whichever is first.
  void gone(const QString& reason);

 private:
  void onNewConnection();
  // The first message of a connection not yet admitted.
  void admit(engine::SocketMessenger* candidate, const std::string& channel,
             const uint8_t* message, size_t size);
  void onConnectionClosed(const QString& reason);
  void onProcessFinished(int code, int status);
  void serve(const std::string& channel, const uint8_t* message, size_t size,
             channels::BinaryReply reply);

  EngineInfo info_;
  const std::string token_;
  const ChannelRegistry& registry_;
  QLocalServer* server_;
  QProcess* process_ = nullptr;
  engine::SocketMessenger* link_ = nullptr;
  std::map<std::string, channels::BinaryMessageHandler> handlers_;
  bool gone_ = false;
  QString failure_;
  // Why the connection closed, while the process's end is awaited.
  QString closeReason_;
};

}  // namespace devhost
