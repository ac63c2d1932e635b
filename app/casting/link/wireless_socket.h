#pragma once
// The control link to the main receiver box: one TCP connection on which the
// box asks for remote input and sends its input events, the user's answer
// goes back, and a heartbeat keeps it open. One instance for the engine.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/casting/link/link_frame.h"
#include "platform/engine/scheduler.h"

class QTcpSocket;

enum class WSocketStatus { WSocketStatusNone, WSocketStatusConnecting, WSocketStatusConnected, WSocketStatusDisconnect,
                           WSocketStatusError };
enum class WSUIBCStatus { WSUIBCStatusNone, WSUIBCStatusAsk, WSUIBCStatusAgree, WSUIBCStatusRefuse, WSUIBCStatusStart,
                          WSUIBCStatusStop };
enum class WSNetworkStatus { WSNetworkStatusConnected, WSNetworkStatusDisconnected };

// A box's message without a member its action needs; the message is not
// handled and the error goes to the engine's report.
class LinkMessageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "WSocketStatus.WSocketStatusConnected" and the like, for logs.
std::string toString(WSocketStatus status);

class WirelessSocket {
 public:
  // Used when the configuration names no port.
  static constexpr int64_t kDefaultPort = 7720;
  static constexpr int64_t kHeartbeatMs = 30000;
  // Reconnects since the last successful connect: at most this many + 1.
  static constexpr int64_t kMaxRetryCount = 5;

  // The single instance.
  static WirelessSocket& instance();

  // The user's id from `imidText` (std::invalid_argument when it is no
  // integer), then starts reading the port and the client version, without
  // waiting for them.
  QCoro::Task<void> initConfig(std::optional<std::string> imidText);
  QCoro::Task<bool> connect(std::string host);
  void sendHello();
  void sendAgree();
  void sendRefuse();
  // The host's network report: {"net_status": 1} reconnects.
  void appNetStatusChanged(const nlohmann::ordered_json& map);
  void destory();

  bool enabled = false;
  std::string method = "uibc";
  int64_t imid = 0;
  std::string appVersion;
  int64_t authorized = 0;

  WSocketStatus socketStatus() const { return _socketStatus; }
  WSUIBCStatus uibcStatus() const { return _uibcStatus; }
  WSNetworkStatus networkStatus() const { return _networkStatus; }
  int64_t retryCount() const { return _retryCount; }
  static int64_t port();
  static const std::string& lastAddress();

  // Reading and handling of the box's bytes, as the connection delivers them.
  void _onRecvBytes(std::string_view chunk);
  // A link error; `osCode` is the operating system's error number, 0 when none.
  void _onError(const std::string& error, int osCode);
  void _onDisconnect();
  void _tryConnect();

  // Tests: a fresh link, its socket closed; and the OS's patience with an
  // unanswered connection (0: the system's own).
  static void resetForTest();
  static void setUserTimeoutMs(int ms);

 private:
  WirelessSocket() = default;
  void _sendMessage(nlohmann::ordered_json inner, int64_t timestamp);
  void _handle(const nlohmann::ordered_json& message);
  void _startHeartbeatTimer();
  void _cancelHeartbeatTimer();
  void _reset();
  void _closeSocket();
  // Lets the connection go, leaving the heartbeat as it is.
  void _dropSocket();

  QTcpSocket* _socket = nullptr;
  engine::TimerId _heartbeatTimer = 0;
  int64_t _retryCount = 0;
  WSocketStatus _socketStatus = WSocketStatus::WSocketStatusNone;
  WSUIBCStatus _uibcStatus = WSUIBCStatus::WSUIBCStatusNone;
  // The user agreed to the box's last ask (and has not refused since).
  bool _inputGranted = false;
  WSNetworkStatus _networkStatus = WSNetworkStatus::WSNetworkStatusConnected;
  cast_link::LineSplitter _lines;
};
