#include "casting/session/get_tv_device_ports.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "casting/session/message_reassembly.h"
#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"
#include "platform/defaults/user_defaults.h"

namespace casting {
namespace {

constexpr std::string_view kHttp = "HTTP/1.1";
constexpr std::string_view kRtsp = "RTSP/1.0";
constexpr std::string_view kEnd = "\r\n\r\n";

}  // namespace

NXGetTVDevicePorts::NXGetTVDevicePorts() = default;

NXGetTVDevicePorts& NXGetTVDevicePorts::sharedGetTVDevicePorts() {
  static NXGetTVDevicePorts* shared = new NXGetTVDevicePorts();
  return *shared;
}

net::TcpSocket& NXGetTVDevicePorts::socket() {
  if (!raopSocket_)
    raopSocket_ = std::make_unique<net::TcpSocket>(static_cast<net::TcpSocketDelegate*>(this),
                                                   dispatch::mainQueue());
  return *raopSocket_;
}

void NXGetTVDevicePorts::getTVDevicePortsWithIP(const std::string& ip, int64_t port,
                                                bool speakerAudio, int64_t receivePort,
                                                double timeout, Callback callback) {
  auto& s = sharedGetTVDevicePorts();
  if (s.callback_ && s.timeoutTimer_) return callback(std::nullopt, 4);
  s.speakerAudio = speakerAudio;
  s.receivePort = receivePort;
  s.start(0, ip, port, timeout, std::move(callback));
}

void NXGetTVDevicePorts::getTVDeviceMacWithIP(const std::string& ip, int64_t port, double timeout,
                                              Callback callback) {
  sharedGetTVDevicePorts().start(1, ip, port, timeout, std::move(callback));
}

void NXGetTVDevicePorts::closeCastWithNoticeTVWithIP(const std::string& ip, int64_t port,
                                                     double timeout, Callback callback) {
  sharedGetTVDevicePorts().start(2, ip, port, timeout, std::move(callback));
}

void NXGetTVDevicePorts::tolmCastWithIP(const std::string& ip, int64_t port,
                                        const defaults::Value& info, double timeout,
                                        Callback callback) {
  auto& s = sharedGetTVDevicePorts();
  if (s.callback_ && s.timeoutTimer_) return callback(std::nullopt, 4);
  s.dataDic = info;
  s.start(3, ip, port, timeout, std::move(callback));
}

void NXGetTVDevicePorts::start(int32_t type, const std::string& ip, int64_t port, double timeout,
                               Callback callback) {
  if (callback_ && timeoutTimer_) return callback(std::nullopt, 4);
  // Each request has a connection of its own; the one before ends unheard.
  if (raopSocket_) {
    raopSocket_->setDelegate(nullptr);
    if (raopSocket_->isConnected()) raopSocket_->disconnect();
    raopSocket_.reset();
  }
  // What an ended connection left unparsed (a reply cut off by a close or
  // the time-out) can be no part of the reply on the new one.
  receivedPacketQueue_.clear();
  net::TcpSocket& s = socket();
  callback_ = std::move(callback);
  requestType = type;
  invalidateTimer();
  const auto ms = dispatch::Millis(static_cast<int64_t>(std::max(0.0, timeout) * 1000));
  timeoutTimer_ = dispatch::mainQueue().after(ms, [this] {
    timeoutTimer_ = 0;
    if (callback_) finish(std::nullopt, -1);
    if (raopSocket_ && raopSocket_->isConnected()) raopSocket_->disconnect();
  });
  // The port is taken as its low 16 bits; 0 among them connects nowhere.
  if (!s.connect(ip, static_cast<uint16_t>(port), ms)) {
    // The timer stays and later finds no callback.
    auto done = std::move(callback_);
    callback_ = nullptr;
    done(std::nullopt, 0);
    if (s.isConnected()) s.disconnect();
  }
}

void NXGetTVDevicePorts::invalidateTimer() {
  // Timer ids are unique across queues.
  if (timeoutTimer_) dispatch::mainQueue().cancel(timeoutTimer_);
  timeoutTimer_ = 0;
}

void NXGetTVDevicePorts::finish(const std::optional<defaults::Value>& info, int64_t result) {
  if (!callback_) return;
  auto done = std::move(callback_);
  callback_ = nullptr;
  invalidateTimer();
  if (raopSocket_ && raopSocket_->isConnected()) raopSocket_->disconnect();
  done(info, result);
}

std::string NXGetTVDevicePorts::requestText() const {
  const std::string client =
      defaults::UserDefaults::standard().string(kClientNameKey).value_or(kDefaultClientName);
  auto common = [&](bool stream) {
    std::string out = "X-ToLm-Device-ID: 0xd8b3c6681f33\r\nX-ToLm-ProtocolVersion: 0\r\n";
    if (stream) {
      out += formatText("Event-Port: %lld\r\n", static_cast<long long>(receivePort));
      out += std::string("X-ToLm-SpeakerAudio: ") + (speakerAudio ? "1" : "0") + "\r\n";
    }
    out += "X-ToLm-Client-Name: " + client + "\r\n";
    out += "X-ToLm-Client-Version: 2.5.8\r\nX-Tolm-Transport: tcp\r\nContent-Length: 0\r\n";
    out += "Nuvox: zenvira\r\n\r\n";
    return out;
  };
  switch (requestType) {
    case 0:
      return "GET /stream RTSP/1.0\r\n" + common(true);
    case 1:
      return "GET /mac_address RTSP/1.0\r\n" + common(false);
    case 2:
      return "POST /close_cast RTSP/1.0\r\n" + common(false);
    default: {
      const std::string body =
          dataDic.isNull() ? std::string() : defaults::toXmlPropertyList(dataDic).value_or("");
      return "POST /tolm-cast HTTP/1.1\r\nX-ToLm-ProtocolVersion: 0\r\nX-Tolm-Transport: tcp\r\n"
             "Content-Type: application/plist+xml\r\n" +
             formatText("Content-Length: %zu\r\n\r\n", body.size()) + body;
    }
  }
}

void NXGetTVDevicePorts::socketDidConnect(net::TcpSocket& s, const std::string& host,
                                          uint16_t port) {
  if (!s.isConnected()) return;
  MIV_INFO(formatText("RiravaDoru 成功连接到IP:%s端口号:%d", host.c_str(), port));
  s.readData(net::TcpSocket::kNoTimeout, 0);
  const std::string text = requestText();
  MIV_INFO(text);
  s.writeData(net::Bytes(text.begin(), text.end()), net::TcpSocket::kNoTimeout, 0);
}

void NXGetTVDevicePorts::socketDidRead(net::TcpSocket& s, net::Bytes data, long) {
  s.readData(net::TcpSocket::kNoTimeout, 0);
  for (const auto& reply : takeApartForPacketFromData(receivedPacketQueue_, data)) {
    const auto [result, info] = parseOnePacket(reply);
    if (callback_)
      finish(info, result);
    else if (raopSocket_ && raopSocket_->isConnected())
      raopSocket_->disconnect();
  }
}

void NXGetTVDevicePorts::socketDidDisconnect(net::TcpSocket&, std::error_code) {
  MIV_INFO("RiravaDoru GetTvInfoSock断开了*******");
  invalidateTimer();
  if (callback_) finish(std::nullopt, 0);
}

std::vector<std::vector<uint8_t>> NXGetTVDevicePorts::takeApartForPacketFromData(
    std::vector<uint8_t>& buffer, const std::vector<uint8_t>& data) {
  // Each round logs what is buffered, as text (a binary body shows as null).
  auto logBuffered = [](const std::vector<uint8_t>& buffered) {
    const bool text = isValidUtf8(buffered.data(), buffered.size());
    MIVLog::logLevel(2, __FILE__, __LINE__, "takeApartForPacketFromData",
                     formatText("RiravaDoru Method: %s, Line: %d 收到的内容 ",
                                "takeApartForPacketFromData", __LINE__) +
                         (text ? std::string(buffered.begin(), buffered.end())
                               : std::string("(null)")));
  };
  return MessageReassembly::cut(buffer, data, {kHttp, kRtsp}, 10, logBuffered);
}

std::pair<int64_t, std::optional<defaults::Value>> NXGetTVDevicePorts::parseOnePacket(
    const std::vector<uint8_t>& reply) {
  const std::string text(reply.begin(), reply.end());
  const size_t split = text.find(kEnd);
  if (split == std::string::npos || text.find(kEnd, split + kEnd.size()) != std::string::npos)
    return {3, std::nullopt};
  const std::string head = text.substr(0, split);
  const std::string body = text.substr(split + kEnd.size());
  if (head.rfind("HTTP/1.1 200 OK", 0) == 0) return {1, std::nullopt};
  if (head.rfind("RTSP/1.0 200 OK", 0) == 0) {
    if (body.empty()) return {3, std::nullopt};
    auto value =
        defaults::parsePropertyList(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    if (!value || !value->isDict()) return {3, std::nullopt};
    return {1, std::move(value)};
  }
  if (head.rfind("RTSP/1.0 401 Bad Request", 0) == 0) return {5, std::nullopt};
  return {3, std::nullopt};
}

}  // namespace casting
