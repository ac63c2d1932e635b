#include "app/casting/link/wireless_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QTcpSocket>
#include <cerrno>
#include <new>
#include <stdexcept>

#include "app/casting/link/wireless_encrypt.h"
#include "app/casting/logic/wireless_event.h"
#include "app/services/convert_utils.h"
#include "app/services/dynamics_manager.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/future.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr char kTag[] = "QZWirelessSocket";
constexpr char kPortConfig[] = ":tvbox_setting/uibc_tcp_server/port";

int64_t& portValue() {
  static int64_t port = WirelessSocket::kDefaultPort;
  return port;
}
std::string& lastAddressValue() {
  static std::string* address = new std::string();
  return *address;
}
// Bumped by every close, so that a connect still under way when the link
// was closed does not come back to life.
uint64_t& generation() {
  static uint64_t value = 0;
  return value;
}
int& userTimeoutMs() {
  static int value = 0;
  return value;
}

// The operating system's error behind a socket's failure: the pending one, or
// the errno the failed call left.
int osErrorOf(QTcpSocket& socket, int callErrno) {
  int pending = 0;
  socklen_t size = sizeof pending;
  const qintptr fd = socket.socketDescriptor();
  if (fd >= 0 && getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_ERROR, &pending, &size) == 0 && pending != 0)
    return pending;
  if (socket.error() == QAbstractSocket::SocketTimeoutError) return ETIMEDOUT;
  return callErrno;
}

}  // namespace

std::string toString(WSocketStatus status) {
  switch (status) {
    case WSocketStatus::WSocketStatusNone: return "WSocketStatus.WSocketStatusNone";
    case WSocketStatus::WSocketStatusConnecting: return "WSocketStatus.WSocketStatusConnecting";
    case WSocketStatus::WSocketStatusConnected: return "WSocketStatus.WSocketStatusConnected";
    case WSocketStatus::WSocketStatusDisconnect: return "WSocketStatus.WSocketStatusDisconnect";
    case WSocketStatus::WSocketStatusError: return "WSocketStatus.WSocketStatusError";
  }
  return "WSocketStatus.?";
}

WirelessSocket& WirelessSocket::instance() {
  static WirelessSocket* socket = new WirelessSocket();
  return *socket;
}

int64_t WirelessSocket::port() { return portValue(); }
const std::string& WirelessSocket::lastAddress() { return lastAddressValue(); }
void WirelessSocket::setUserTimeoutMs(int ms) { userTimeoutMs() = ms; }

QCoro::Task<void> WirelessSocket::initConfig(std::optional<std::string> imidText) {
  if (imidText) {
    const std::optional<int64_t> id = tryParseInt(*imidText);
    if (!id) throw std::invalid_argument("the user id \"" + *imidText + "\" is no integer");
    imid = *id;
  }
  // Neither is waited for: a host that cannot give one reaches the engine's
  // report, and the link keeps the port or the empty version it had.
  engine::detach([]() -> QCoro::Task<void> {
    const int64_t configured = co_await dynamics_manager::getIntConfig(kPortConfig);
    if (configured != 0) {
      portValue() = configured;
      LogUtil::info(kTag, "get port: " + std::to_string(configured));
    }
  }());
  engine::detach([](WirelessSocket* link) -> QCoro::Task<void> {
    link->appVersion = co_await WirelessNativeInfo::getClientInfo();
  }(this));
  co_return;
}

QCoro::Task<bool> WirelessSocket::connect(std::string host) {
  if (!enabled) co_return false;
  if (host.empty()) {
    LogUtil::error(kTag, "ip is empty");
    co_return false;
  }
  _socketStatus = WSocketStatus::WSocketStatusConnecting;
  const uint64_t started = generation();
  auto* socket = new QTcpSocket();
  engine::Completer<bool> opened;
  QObject::connect(socket, &QTcpSocket::connected, socket, [opened] { opened.complete(true); });
  QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [opened, socket](QAbstractSocket::SocketError) {
    opened.completeError(std::runtime_error(socket->errorString().toStdString()));
  });
  socket->connectToHost(QString::fromStdString(host), static_cast<quint16>(portValue()));
  std::string failure;
  try {
    co_await opened.future();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  QObject::disconnect(socket, nullptr, nullptr, nullptr);
  if (started != generation()) {
    // Closed while connecting: the link stays closed.
    socket->abort();
    socket->deleteLater();
    co_return false;
  }
  if (!failure.empty()) {
    LogUtil::error(kTag, "connect exception: " + failure);
    _socketStatus = WSocketStatus::WSocketStatusError;
    socket->deleteLater();
    co_return false;
  }
  if (userTimeoutMs() > 0) {
    const unsigned int ms = static_cast<unsigned int>(userTimeoutMs());
    setsockopt(static_cast<int>(socket->socketDescriptor()), IPPROTO_TCP, TCP_USER_TIMEOUT, &ms, sizeof ms);
  }
  // The new connection takes the old one's place, and its heartbeat.
  _dropSocket();
  _socket = socket;
  _lines = cast_link::LineSplitter();
  lastAddressValue() = host;
  LogUtil::info(kTag, "connect to server:" + socket->peerAddress().toString().toStdString() + ":" +
                          std::to_string(socket->peerPort()));
  _socketStatus = WSocketStatus::WSocketStatusConnected;
  _retryCount = 0;
  _startHeartbeatTimer();
  QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
    const QByteArray bytes = socket->readAll();
    _onRecvBytes(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  });
  QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { _onDisconnect(); });
  QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [this, socket](QAbstractSocket::SocketError e) {
    const int callErrno = errno;
    // The box closing its end is the end of the stream, not an error.
    if (e == QAbstractSocket::RemoteHostClosedError) return;
    _onError(socket->errorString().toStdString(), osErrorOf(*socket, callErrno));
  });
  co_return true;
}

void WirelessSocket::_sendMessage(Json inner, int64_t timestamp) {
  LogUtil::info(kTag, "sendMessage: " + bounded_json::dump(inner) +
                          ", socketStatus: " + toString(_socketStatus));
  if (_socketStatus != WSocketStatus::WSocketStatusConnected || !_socket) return;
  const std::string frame =
      cast_link::encodeFrame(timestamp, WirelessEncrypt::encryptAES(bounded_json::dump(inner)));
  _socket->write(frame.data(), static_cast<qint64>(frame.size()));
}

void WirelessSocket::sendHello() {
  const int64_t now = engine::now();
  _sendMessage({{"method", method},
                {"action", "hello"},
                {"imid", imid},
                {"app_version", appVersion},
                {"timestamp", now},
                {"authorized", authorized}},
               now);
}

void WirelessSocket::sendAgree() {
  _uibcStatus = WSUIBCStatus::WSUIBCStatusAgree;
  _inputGranted = true;
  const int64_t now = engine::now();
  _sendMessage({{"method", method}, {"action", "agree_uibc"}, {"imid", imid}, {"timestamp", now}}, now);
}

void WirelessSocket::sendRefuse() {
  _uibcStatus = WSUIBCStatus::WSUIBCStatusRefuse;
  _inputGranted = false;
  const int64_t now = engine::now();
  _sendMessage({{"method", method}, {"action", "refuse_uibc"}, {"imid", imid}, {"timestamp", now}}, now);
}

void WirelessSocket::_startHeartbeatTimer() {
  _cancelHeartbeatTimer();
  _heartbeatTimer = engine::Scheduler::current().repeating(kHeartbeatMs, [this] {
    const int64_t now = engine::now();
    _sendMessage({{"method", method}, {"action", "heartbeat"}, {"timestamp", now}}, now);
  });
}

void WirelessSocket::_cancelHeartbeatTimer() {
  if (_heartbeatTimer != 0) engine::Scheduler::current().cancel(_heartbeatTimer);
  _heartbeatTimer = 0;
}

void WirelessSocket::_onRecvBytes(std::string_view chunk) {
  std::vector<std::string> lines;
  try {
    lines = _lines.push(chunk);
    std::string dropped;
    if (std::optional<std::string> frame = _lines.takeWhole(&dropped)) {
      if (!dropped.empty()) lines.push_back(std::move(dropped));
      lines.push_back(std::move(*frame));
    }
  } catch (const std::bad_alloc&) {
    // No room for the box's line: it is forgotten, and the failure reported.
    _lines = cast_link::LineSplitter();
    engine::reportUncaught(std::current_exception());
    return;
  }
  for (const std::string& line : lines) {
    cast_link::Decoded decoded = cast_link::decodeFrame(line, WirelessEncrypt::decryptAES);
    if (!decoded.message) {
      LogUtil::error(kTag, decoded.error);
      continue;
    }
    _handle(*decoded.message);
  }
}

void WirelessSocket::_handle(const Json& message) {
  LogUtil::info(kTag, "onRecvMessage: " + bounded_json::dump(message));
  if (ConvertUtils::memberAsT<std::string>(message, "method").value_or("") != "uibc") return;
  const std::string action = ConvertUtils::memberAsT<std::string>(message, "action").value_or("");
  if (action == "ask_uibc") {
    _uibcStatus = WSUIBCStatus::WSUIBCStatusAsk;
    _inputGranted = false;
    // The ask window needs the asker's name: without one the ask fails, and
    // the failure goes to the engine's report.
    const auto name = message.find("name");
    if (name == message.end() || !name->is_string()) {
      engine::reportUncaught(std::make_exception_ptr(LinkMessageError("ask_uibc: \"name\" is no text")));
      return;
    }
    engine::detach(WirelessNativeInfo::showAskUIBCWindow(name->get<std::string>()));
  } else if (action == "start_uibc") {
    _uibcStatus = WSUIBCStatus::WSUIBCStatusStart;
  } else if (action == "stop_uibc") {
    _uibcStatus = WSUIBCStatus::WSUIBCStatusStop;
  } else if (action == "generic_event") {
    // The box's input reaches the computer only once the user has agreed
    // to its ask: the box's own reports grant nothing.
    if (!_inputGranted) {
      LogUtil::waring(kTag, "generic_event dropped: remote input not granted");
      return;
    }
    WirelessNativeInfo::sendUIBCGenericEvent(message);
  }
}

void WirelessSocket::_onError(const std::string& error, int osCode) {
  LogUtil::error(kTag, "onError: " + error + " (" + std::to_string(osCode) + ")");
  _socketStatus = WSocketStatus::WSocketStatusError;
  // The failed connection says nothing more (the system's close after its
  // error is no end of stream), but it stays the link's until a close or a
  // new connection replaces it; till then the heartbeat keeps falling due
  // and is dropped.
  if (_socket) QObject::disconnect(_socket, nullptr, nullptr, nullptr);
  if (osCode != ETIMEDOUT) return;
  authorized = _uibcStatus == WSUIBCStatus::WSUIBCStatusStart ? 1 : 0;
  _tryConnect();
}

void WirelessSocket::_onDisconnect() {
  LogUtil::info(kTag, "onDisconnect");
  _socketStatus = WSocketStatus::WSocketStatusDisconnect;
  _closeSocket();
}

void WirelessSocket::_tryConnect() {
  if (!enabled) {
    LogUtil::info(kTag, "投屏已断开，不再重试");
    return;
  }
  if (_socketStatus == WSocketStatus::WSocketStatusConnecting || _socketStatus == WSocketStatus::WSocketStatusConnected ||
      _networkStatus == WSNetworkStatus::WSNetworkStatusDisconnected || lastAddressValue().empty() ||
      _retryCount > kMaxRetryCount)
    return;
  ++_retryCount;
  LogUtil::info(kTag, "断开重连第" + std::to_string(_retryCount) + "次，ip:" + lastAddressValue());
  engine::detach([](std::string address) -> QCoro::Task<void> {
    WirelessSocket& link = WirelessSocket::instance();
    if (co_await link.connect(std::move(address))) link.sendHello();
  }(lastAddressValue()));
}

void WirelessSocket::appNetStatusChanged(const Json& map) {
  LogUtil::info(kTag, "appNetStatusChanged: " + bounded_json::dump(map));
  const bool connected = ConvertUtils::memberAsT<int64_t>(map, "net_status") == 1;
  _networkStatus = connected ? WSNetworkStatus::WSNetworkStatusConnected : WSNetworkStatus::WSNetworkStatusDisconnected;
  if (connected) _tryConnect();
}

void WirelessSocket::_closeSocket() {
  _cancelHeartbeatTimer();
  _dropSocket();
}

void WirelessSocket::_dropSocket() {
  if (!_socket) return;
  QTcpSocket* socket = _socket;
  _socket = nullptr;
  QObject::disconnect(socket, nullptr, nullptr, nullptr);
  socket->abort();
  socket->deleteLater();
}

void WirelessSocket::destory() {
  LogUtil::info(kTag, "destory");
  ++generation();
  const bool open = _socket != nullptr;
  _closeSocket();
  if (open) _onDisconnect();
  _reset();
}

void WirelessSocket::_reset() {
  _retryCount = 0;
  lastAddressValue().clear();
  authorized = 0;
  _uibcStatus = WSUIBCStatus::WSUIBCStatusNone;
  _inputGranted = false;
}

void WirelessSocket::resetForTest() {
  WirelessSocket& link = instance();
  ++generation();
  link._closeSocket();
  link = WirelessSocket();
  portValue() = kDefaultPort;
  lastAddressValue().clear();
  userTimeoutMs() = 0;
}
