#include "casting/mirror/mirror_video_socket.h"

#include "casting/session/message_reassembly.h"
#include "casting/session/ns_data_factory.h"

namespace casting {
namespace {

constexpr long kReadTag = 0;
constexpr long kRequestTag = 1;
constexpr const char* kPlistType = "text/x-apple-plist+xml";

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

MirrorSenderIdentity& MirrorSenderIdentity::current() {
  static MirrorSenderIdentity identity;
  return identity;
}

MirrorVideoSocket::MirrorVideoSocket(dispatch::Queue* queue)
    : queue_(queue ? *queue : dispatch::mainQueue()) {}

MirrorVideoSocket::~MirrorVideoSocket() {
  *self_ = nullptr;
  if (asyncScoket_) asyncScoket_->setDelegate(nullptr);
}

bool MirrorVideoSocket::isConnect() const { return asyncScoket_ && asyncScoket_->isConnected(); }

void MirrorVideoSocket::connectToServerWithIp(const std::string& ip, int64_t port) {
  if (isConnect()) {
    asyncScoket_->setDelegate(nullptr);
    asyncScoket_->disconnect();
    asyncScoket_.reset();
  }
  asyncScoket_ =
      std::make_unique<net::TcpSocket>(static_cast<net::TcpSocketDelegate*>(this), queue_);
  asyncScoket_->connect(ip, static_cast<uint16_t>(port), net::TcpSocket::kNoTimeout);
}

void MirrorVideoSocket::disconnectTheCurrentNetwork() {
  if (isConnect()) asyncScoket_->disconnect();
}

void MirrorVideoSocket::sendData(std::vector<uint8_t> data, int64_t tag) {
  // Encoders write from their own threads; the socket is touched on its queue only.
  queue_.async([self = self_, data = std::move(data), tag]() mutable {
    MirrorVideoSocket* s = *self;
    if (!s || !s->isConnect()) return;
    s->asyncScoket_->writeData(std::move(data), net::TcpSocket::kNoTimeout, static_cast<long>(tag));
  });
}

void MirrorVideoSocket::send(const std::string& command, const std::string& text) {
  sendCommand_ = command;
  sendData(std::vector<uint8_t>(text.begin(), text.end()), kRequestTag);
}

void MirrorVideoSocket::getStreamXml() {
  const auto& id = MirrorSenderIdentity::current();
  send("stream.xml",
       "GET /stream.xml HTTP/1.1\r\n"
       "X-Apple-Device-ID: 0xbe7d26c2db92\r\n"
       "X-Apple-Device-Name: dsafds\r\n"
       "X-Apple-ProtocolVersion: 0\r\n"
       "X-Apple-Client-Name: " +
           id.clientName +
           "\r\n"
           "Content-Length: 0\r\n"
           "User-Agent: " +
           id.userAgent + "\r\n" + id.brand + "pc: " + id.product +
           "pc/1.0\r\n"
           "Nuvox: ovanta\r\n\r\n");
}

void MirrorVideoSocket::postStream() {
  send("stream",
       "POST /stream HTTP/1.1\r\n"
       "X-Apple-Device-ID: 0xbe7d26c2db92\r\n"
       "Content-Length: 0\r\n"
       "Content-Type: application/octet-stream\r\n"
       "User-Agent: " +
           MirrorSenderIdentity::current().userAgent +
           "\r\n"
           "Nuvox: ovanta\r\n\r\n");
}

void MirrorVideoSocket::socketDidConnect(net::TcpSocket& s, const std::string&, uint16_t) {
  if (!s.isConnected()) return;
  s.readData(net::TcpSocket::kNoTimeout, kReadTag);
  getStreamXml();
}

void MirrorVideoSocket::socketDidRead(net::TcpSocket& s, net::Bytes data, long) {
  s.readData(net::TcpSocket::kNoTimeout, kReadTag);
  takeApartForPacketFromData(data);
}

void MirrorVideoSocket::socketDidDisconnect(net::TcpSocket&, std::error_code) {
  if (delegate) delegate->disconnect();
}

void MirrorVideoSocket::takeApartForPacketFromData(const std::vector<uint8_t>& data) {
  for (const auto& reply : MessageReassembly::cut(receivedPacketQueue_, data, {"HTTP/1", "GET /"}))
    if (!reply.empty()) parseOnePacket(reply);
}

void MirrorVideoSocket::parseOnePacket(const std::vector<uint8_t>& reply) {
  if (sendCommand_ == "stream.xml") responseStreamXml(reply);
  // The stream request's reply is not examined: any status goes on.
}

std::optional<defaults::Value> MirrorVideoSocket::streamDescription(
    const std::vector<uint8_t>& reply) {
  const std::string text(reply.begin(), reply.end());
  const size_t split = text.find("\r\n\r\n");
  if (split == std::string::npos) return std::nullopt;
  const auto type =
      MVNSDataFactory::getHttpHeadValueFromStr(text.substr(0, split), "Content-Type:");
  if (!type || *type != kPlistType) return std::nullopt;
  std::string body = text.substr(split + 4);
  // Boxes write a real number as an integer element.
  replaceAll(body, "<integer>1.0</integer>", "<real>1.0</real>");
  // A binary list is no XML.
  if (body.rfind("bplist", 0) == 0) return std::nullopt;
  auto value =
      defaults::parsePropertyList(reinterpret_cast<const uint8_t*>(body.data()), body.size());
  if (!value || !value->isDict()) return std::nullopt;
  return value;
}

void MirrorVideoSocket::responseStreamXml(const std::vector<uint8_t>& reply) {
  const auto dic = streamDescription(reply);
  postStream();
  if (delegate) delegate->canSendVideoDataMirrorVideoSocket(*this, dic);
}

MirrorAudioSocket::MirrorAudioSocket(dispatch::Queue* queue)
    : queue_(queue ? *queue : dispatch::mainQueue()) {}

MirrorAudioSocket::~MirrorAudioSocket() {
  *self_ = nullptr;
  disconnectTheCurrentNetwork();
}

bool MirrorAudioSocket::isConnect() const { return asyncScoket_ && asyncScoket_->isConnected(); }

void MirrorAudioSocket::connectToServerWithIp(const std::string& ip, int64_t p) {
  if (isConnect()) {
    asyncScoket_->close();
    asyncScoket_.reset();
  }
  ipAddress = ip;
  port = p;
  asyncScoket_ =
      std::make_unique<net::UdpSocket>(static_cast<net::UdpSocketDelegate*>(this), queue_);
  // Any local port, on the family of the box's address.
  const char* any = ip.find(':') != std::string::npos ? "::" : "0.0.0.0";
  if (asyncScoket_->bind(any, 0) && asyncScoket_->beginReceiving())
    asyncScoket_->connect(ip, static_cast<uint16_t>(p));
}

void MirrorAudioSocket::disconnectTheCurrentNetwork() {
  if (!asyncScoket_) return;
  asyncScoket_->close();
  asyncScoket_.reset();
}

void MirrorAudioSocket::sendData(std::vector<uint8_t> data, int64_t tag) {
  queue_.async([self = self_, data = std::move(data), tag]() mutable {
    MirrorAudioSocket* s = *self;
    if (!s) return;
    if (s->isConnect()) {
      s->asyncScoket_->send(std::move(data), dispatch::Millis(0), static_cast<long>(tag));
    } else if (!s->ipAddress.empty() && s->port != 0 && s->asyncScoket_) {
      const auto port = static_cast<uint16_t>(s->port);
      s->asyncScoket_->send(std::move(data), s->ipAddress, port, dispatch::Millis(0),
                            static_cast<long>(tag));
      s->asyncScoket_->connect(s->ipAddress, port);
    }
  });
}

}  // namespace casting
