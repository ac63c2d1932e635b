#include "casting/mirror/raop_socket_client.h"

#include <cstdlib>

#include "casting/mirror/mirror_video_socket.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/message_reassembly.h"
#include "casting/session/ns_data_factory.h"
#include "platform/defaults/user_defaults.h"

namespace casting {
namespace {

constexpr long kRequestTag = 1;
constexpr const char* kRemote = "DACP-ID: 815107E2E65432A8\r\nActive-Remote: 6203958427\r\n";
constexpr const char* kAudioTransport =
    "RTP/AVP/UDP;unicast;mode=screen;timing_port=49944;x-events;control_port=56986;redundant=2";
constexpr const char* kRtpInfo = "Session: 1\r\nRTP-Info: seq=25009;rtptime=1148010660\r\n";

// The "ProductVersion" of the system's version file, as the kit reads it.
std::string systemVersion() { return NXCastFoundationTool::getSystemVersion().value_or(""); }

struct Split {
  std::string head, body;
};

// A reply's head and body; null without the empty line.
std::optional<Split> split(const std::vector<uint8_t>& reply) {
  const std::string text(reply.begin(), reply.end());
  const size_t at = text.find("\r\n\r\n");
  if (at == std::string::npos) return std::nullopt;
  return Split{text.substr(0, at), text.substr(at + 4)};
}

std::optional<defaults::Value> propertyList(const std::string& body) {
  return defaults::parsePropertyList(reinterpret_cast<const uint8_t*>(body.data()), body.size());
}

// The integer a text begins with (blanks, a sign, digits; "6010-6011" is
// 6010), 0 without one; the delegate gets the box's number as it stands.
int64_t integerValue(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

}  // namespace

RaopSocketClient::RaopSocketClient(dispatch::Queue* queue)
    : queue_(queue ? *queue : dispatch::mainQueue()) {}

RaopSocketClient::~RaopSocketClient() {
  *self_ = nullptr;
  stopKeepAlive();
  if (asyncScoket_) asyncScoket_->setDelegate(nullptr);
}

bool RaopSocketClient::isConnect() const { return asyncScoket_ && asyncScoket_->isConnected(); }

void RaopSocketClient::connectToServerWithIp(const std::string& ip, int64_t port) {
  if (asyncScoket_) {
    asyncScoket_->setDelegate(nullptr);
    asyncScoket_->disconnect();
    asyncScoket_.reset();
  }
  asyncScoket_ =
      std::make_unique<net::TcpSocket>(static_cast<net::TcpSocketDelegate*>(this), queue_);
  disconnectTheCurrentNetwork();
  asyncScoket_->connect(ip, static_cast<uint16_t>(port), dispatch::Millis(10000));
  ipAddress = ip;
}

void RaopSocketClient::disconnectTheCurrentNetwork() {
  if (isConnect()) asyncScoket_->disconnect();
  stopKeepAlive();
}

void RaopSocketClient::sendData(std::vector<uint8_t> data, int64_t tag) {
  if (isConnect())
    asyncScoket_->writeData(std::move(data), dispatch::Millis(10000), static_cast<long>(tag));
}

void RaopSocketClient::send(const std::string& command, const std::string& text) {
  sendCommand_ = command;
  sendData(std::vector<uint8_t>(text.begin(), text.end()), kRequestTag);
}

std::string RaopSocketClient::userAgentLine() const {
  return "User-Agent: " + MirrorSenderIdentity::current().userAgent + "\r\n";
}

void RaopSocketClient::getStream() {
  send("stream",
       "GET /stream RTSP/1.0\r\n"
       "X-Apple-Device-ID: 0xbe7d26c2db92\r\n"
       "X-Apple-Device-Name: dsafds\r\n"
       "X-Apple-ProtocolVersion: 0\r\n"
       "X-Apple-Client-Name: " +
           (clientName.empty() ? std::string("MAC") : clientName) +
           "\r\n"
           "Content-Length: 0\r\n"
           "X-Apple-Device-Mac: " +
           deviceMac + "\r\nDeviceType: macOS-" + systemVersion() + "\r\nTransmissionType: " +
           (isOpenUdpSend ? "UDP" : "TCP") + "\r\nNuvox: ovanta\r\n\r\n");
}

void RaopSocketClient::getInfo() {
  send("info",
       "GET /info RTSP/1.0\r\n"
       "X-Apple-ProtocolVersion: 0\r\n"
       "DACP-ID: B2261T84U644LX3\r\n"
       "Active-Remote: 7264913580\r\n"
       "User-Agent: AirPlay/310.17\r\n\r\n");
}

void RaopSocketClient::options() {
  ++heartBeatCount_;
  send("OPTIONS", "OPTIONS * RTSP/1.0\r\nCSeq: 0\r\nX-Apple-Device-ID: 0x" + deviceMac + "\r\n" +
                      kRemote + "Content-Length: 0\r\n" + userAgentLine() + "\r\n");
}

std::string RaopSocketClient::sdp(const std::string& ip) {
  return "v=0\r\n"
         "o=AirTunes 41 0 IN IP4 " +
         ip +
         "\r\n"
         "s=AirTunes\r\n"
         "c=IN IP4 " +
         ip +
         "\r\n"
         "t=0 0\r\n"
         "m=audio 0 RTP/AVP 96\r\n"
         "a=rtpmap:96 mpeg4-generic/44100/2\r\n"
         "a=fmtp:96 mode=AAC-eld; constantDuration=480\r\n"
         "a=min-latency:3750\r\n"
         "a=max-latency:3750\r\n";
}

void RaopSocketClient::announce() {
  const std::string body = sdp(ipAddress);
  send("ANNOUNCE", "ANNOUNCE rtsp://" + ipAddress +
                       "/11634020164747084845 RTSP/1.0\r\n"
                       "X-Apple-Device-ID: 0xbe7d26c2db92\r\n"
                       "CSeq: 0\r\n" +
                       kRemote +
                       "Content-Type: application/sdp\r\n"
                       "Content-Length: " +
                       std::to_string(body.size()) + "\r\n" + userAgentLine() + "\r\n" + body);
}

// The SETUP and RECORD requests share one form: a stream URL, its
// Transport, then the sender's fields, with an optional extra line.
std::string RaopSocketClient::streamRequest(const std::string& method, const std::string& path,
                                            const std::string& transport,
                                            const std::string& extra) const {
  return method + " rtsp://" + ipAddress + path + " RTSP/1.0\r\nTransport: " + transport +
         "\r\nCSeq: 0\r\nX-Apple-Device-ID: 0x" + deviceMac + "\r\n" + kRemote +
         "Content-Length: 0\r\n" + extra + userAgentLine() + "\r\n";
}

void RaopSocketClient::setupAudio() {
  send("SETUPAUDIO", streamRequest("SETUP", "/41/audio", kAudioTransport,
                                   "Audio-Tpye: sample_rate=" + sampleRate + ";channels=" +
                                       channels + ";sample_fmt=" + sampleFmt + "\r\n"));
}

void RaopSocketClient::setupVideo() {
  send("SETUPVIDEO", streamRequest("SETUP", "/41/video", "RTP/AVP/TCP;unicast;mode=record", {}));
}

void RaopSocketClient::record() {
  send("RECORD", streamRequest("RECORD", "/41/audio", kAudioTransport, {}));
}

void RaopSocketClient::setParameter() {
  const std::string body = "volume: " + std::to_string(defVolume) + "\r\n";
  send("SET_PARAMETER",
       "SET_PARAMETER rtsp://" + ipAddress + "/41 RTSP/1.0\r\nCSeq: 0\r\nX-Apple-Device-ID: 0x" +
           deviceMac + "\r\n" + kRtpInfo +
           "Client-Instance: " + MirrorSenderIdentity::current().clientInstance + "\r\n" + kRemote +
           "Content-Type: text/parameters\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n" + userAgentLine() + "\r\n" + body);
}

void RaopSocketClient::flush() {
  send("FLUSH", "FLUSH rtsp://" + ipAddress + "//11634020164747084845 RTSP/1.0\r\nCSeq: 0\r\n" +
                    kRtpInfo +
                    "Client-Instance: " + MirrorSenderIdentity::current().clientInstance + "\r\n" +
                    kRemote + "Content-Length: 0\r\n" + userAgentLine() + "\r\n");
}

void RaopSocketClient::tearDown() {
  // The teardown names the box as the other requests do.
  send("TEARDOWN", "TEARDOWN rtsp://" + ipAddress +
                       "/41 RTSP/1.0\r\nCSeq: 0\r\nX-Apple-Device-ID: 0x" + deviceMac + "\r\n" +
                       kRemote + "Content-Length: 0\r\n" + userAgentLine() + "\r\n");
}

void RaopSocketClient::socketDidConnect(net::TcpSocket& s, const std::string& host, uint16_t port) {
  if (!s.isConnected()) return;
  s.readData(net::TcpSocket::kNoTimeout, 3);
  getStream();
  if (delegate) delegate->connectSucceedToHost(host, port);
}

void RaopSocketClient::socketDidRead(net::TcpSocket& s, net::Bytes data, long) {
  s.readData(net::TcpSocket::kNoTimeout, 0);
  takeApartForPacketFromData(data);
  heartBeatCount_ = 0;
}

void RaopSocketClient::socketDidDisconnect(net::TcpSocket&, std::error_code) {
  if (delegate) delegate->disconnect();
}

void RaopSocketClient::takeApartForPacketFromData(const std::vector<uint8_t>& data) {
  for (const auto& reply : MessageReassembly::cut(receivedPacketQueue_, data, {"RTSP/", "GET /"}))
    if (!reply.empty()) parseOnePacket(reply);
}

void RaopSocketClient::parseOnePacket(const std::vector<uint8_t>& reply) {
  const std::string text(reply.begin(), reply.end());
  if (text.find("RTSP/1.0 453") != std::string::npos) {
    if (delegate) delegate->responseCastingOccupy(false);
    return;
  }
  if (text.find("RTSP/1.0 310") != std::string::npos) {
    if (isOccupyCast) {
      responseStream(reply);
      getInfo();
    } else if (delegate) {
      delegate->responseCastingOccupy(true);
    }
    return;
  }
  const std::string command = sendCommand_;
  if (command == "stream") {
    responseStream(reply);
    getInfo();
  } else if (command == "info") {
    responseInfo(reply);
    announce();
  } else if (command == "ANNOUNCE") {
    setupAudio();
  } else if (command == "SETUPAUDIO") {
    responseSetupAudio(reply);
    setupVideo();
  } else if (command == "SETUPVIDEO") {
    record();
  } else if (command == "RECORD") {
    setParameter();
  } else if (command == "SET_PARAMETER") {
    stopKeepAlive();
    options();
    optionsTimer_ = queue_.every(kKeepAlive, [self = self_] {
      if (RaopSocketClient* c = *self) c->keepAlive();
    });
  }
}

void RaopSocketClient::keepAlive() {
  if (isConnect())
    options();
  else
    stopKeepAlive();
  if (heartBeatCount_ >= kMissedKeepAlives) {
    stopKeepAlive();
    if (delegate) delegate->disconnect();
  }
}

void RaopSocketClient::stopKeepAlive() {
  if (optionsTimer_) queue_.cancel(optionsTimer_);
  optionsTimer_ = 0;
}

void RaopSocketClient::responseStream(const std::vector<uint8_t>& reply) {
  const auto parts = split(reply);
  if (!parts) return;
  const auto type = MVNSDataFactory::getHttpHeadValueFromStr(parts->head, "Content-Type:");
  if (!type || *type != "application/x-apple-binary-plist") return;
  const auto value = propertyList(parts->body);
  if (value && value->isDict() && delegate) delegate->responseStreamInfoDic(*value);
}

void RaopSocketClient::responseInfo(const std::vector<uint8_t>& reply) {
  const auto parts = split(reply);
  if (!parts) return;
  const auto value = propertyList(parts->body);
  const defaults::Value* displays = value ? value->find("displays") : nullptr;
  const defaults::Value* first = displays && displays->array() && !displays->array()->empty()
                                     ? &displays->array()->front()
                                     : nullptr;
  auto& store = defaults::UserDefaults::standard();
  const std::pair<const char*, const char*> keys[] = {{"width", "recorderWidth"},
                                                      {"height", "recorderHeight"}};
  for (const auto& [key, name] : keys) {
    const defaults::Value* v = first ? first->find(key) : nullptr;
    if (v)
      store.set(name, *v);
    else
      store.remove(name);
  }
}

std::optional<defaults::Value> RaopSocketClient::audioPorts(const std::vector<uint8_t>& reply) {
  const auto parts = split(reply);
  if (!parts) return std::nullopt;
  const auto transport = MVNSDataFactory::getHttpHeadValueFromStr(parts->head, "Transport:");
  if (!transport) return std::nullopt;
  int64_t server = 0, timing = 0, control = 0;
  size_t from = 0;
  while (from <= transport->size()) {
    const size_t end = std::min(transport->find(';', from), transport->size());
    const std::string part = transport->substr(from, end - from);
    const size_t eq = part.find('=');
    if (eq != std::string::npos) {
      const int64_t v = integerValue(part.substr(eq + 1));
      if (part.rfind("server_port", 0) == 0) server = v;
      if (part.rfind("timing_port", 0) == 0) timing = v;
      if (part.rfind("control_port", 0) == 0) control = v;
    }
    from = end + 1;
  }
  if (!server && !timing && !control) return std::nullopt;
  auto dic = defaults::Value::dict();
  dic.set("serverPort", server);
  dic.set("timingPort", timing);
  dic.set("controlPort", control);
  return dic;
}

void RaopSocketClient::responseSetupAudio(const std::vector<uint8_t>& reply) {
  const auto ports = audioPorts(reply);
  if (ports && delegate) delegate->responseAudioInfoDic(*ports);
}

}  // namespace casting
