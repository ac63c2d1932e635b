#include "qemedia/core/proto_channel.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "platform/dispatch/queue.h"
#include "qemedia/core/share_log.h"
#include "qemedia/proto/crc32.h"

namespace qemedia {
namespace {

constexpr std::string_view kSource = "qemedia/Core/src/desktop/ProtoChannel";
constexpr uint32_t kCrcSampleInPercent = 10;
constexpr uint32_t kMaxFrameParts = 256;

}  // namespace

ProtoChannel::ProtoChannel(ProtoHost* host) : host_(host), random_(std::random_device{}()) {}

ProtoChannel::~ProtoChannel() {
  close();
  host_ = nullptr;
}

int ProtoChannel::createSession(uint32_t conferenceId, uint64_t serverAddress, uint32_t userId) {
  bytesSent_ = 0;
  packet_.setIds(conferenceId, userId);
  in_addr address{};
  address.s_addr = static_cast<uint32_t>(serverAddress >> 32);
  char host[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, host, sizeof host);
  const uint16_t port = ntohs(static_cast<uint16_t>(serverAddress & 0xFFFF));
  if (!connection_) {
    qlog("[i]create session - %s:%u", host, port);
    ++generation_;
    connection_ = net::ServerSession::create(host, port);
    connection_->setCallback(this);
    connection_->start();
  }
  return 0;
}

void ProtoChannel::close() {
  if (connection_) {
    ++generation_;
    connection_->setCallback(nullptr);
    connection_->stop();
    connection_.reset();
  }
  established_ = false;
}

int ProtoChannel::setFrameInfo(uint16_t width, uint16_t height, uint8_t bitsPerPixel,
                               uint8_t depth) {
  frameHeader_.width = width;
  frameHeader_.height = height;
  frameHeader_.setPixels(bitsPerPixel, depth);
  return 0;
}

int ProtoChannel::sendFrame(const uint8_t* data, uint32_t length, bool keyFrame) {
  // Every call takes a number, even one with nothing to send (a frame that failed to
  // encode): the viewer sees the gap and asks for a key frame.
  frameHeader_.setKeyFrame(keyFrame);
  frameHeader_.frameNo = ++frameCounter_;
  const uint32_t parts =
      static_cast<uint32_t>((uint64_t(length) + proto::kMaxFramePart - 1) / proto::kMaxFramePart);
  // The parts still to come travel in one byte: a frame of more parts would
  // count down from a wrapped number and reach the viewer cut and misjoined.
  if (parts > kMaxFrameParts) return qlogBoolError(kSource, 5), kBadArgument;
  if (parts >= 2) qlog("[i][sharer]frame %u = %dx", frameHeader_.frameNo, static_cast<int>(parts));
  int result = 0;
  uint32_t offset = 0;
  for (uint32_t i = 0; i < parts; ++i) {
    frameHeader_.setPartsLeft(static_cast<uint8_t>(parts - 1 - i));
    const uint32_t partLength =
        std::min<uint32_t>(length - offset, static_cast<uint32_t>(proto::kMaxFramePart));
    const bool sampled = random_() % 100 < kCrcSampleInPercent;
    const uint8_t* part = data ? data + offset : nullptr;
    frameHeader_.crc = sampled ? proto::crc32(part, partLength) : 0;
    result = sendFramePart(&frameHeader_, part, partLength);
    bytesSent_ += partLength + proto::kFrameHeaderSize;
    offset += partLength;
  }
  if (keyFrame)
    qlog("[i][sharer]sending key frame: %u", frameHeader_.frameNo);
  else if (frameHeader_.frameNo % 100 == 0)
    qlog("[i][sharer]sending frame %u...", frameHeader_.frameNo);
  return result;
}

int ProtoChannel::notifyStopSharing() {
  qlog("[i]notifyStopSharing...");
  const auto body = proto::eventPayload(proto::ShareEvent::StopSharing);
  return broadcastCMD(body.data(), static_cast<uint32_t>(body.size()), proto::kToMembers);
}

int ProtoChannel::sendKey(uint32_t keysym, uint8_t down, uint32_t sharerId) {
  const auto body = proto::keyPayload(keysym, down != 0);
  return sendCommand(body.data(), static_cast<uint32_t>(body.size()), 0, sharerId);
}

int ProtoChannel::sendMouse(uint16_t x, uint16_t y, uint32_t value, uint32_t sharerId) {
  const auto body = proto::mousePayload(x, y, value);
  return sendCommand(body.data(), static_cast<uint32_t>(body.size()), 0, sharerId);
}

int ProtoChannel::requestKeyFrame(uint32_t sharerId) {
  qlog("[i]requesting key frame from %u...", sharerId);
  const auto body = proto::eventPayload(proto::ShareEvent::RequestKeyFrame);
  if (sharerId != 0)
    return sendCommand(body.data(), static_cast<uint32_t>(body.size()), 0, sharerId);
  return broadcastCMD(body.data(), static_cast<uint32_t>(body.size()), proto::kToMembers);
}

int ProtoChannel::querySharer() {
  qlog("[i]querySharer...");
  const auto body = proto::eventPayload(proto::ShareEvent::QuerySharer);
  return broadcastCMD(body.data(), static_cast<uint32_t>(body.size()), 0);
}

int ProtoChannel::hand(std::vector<uint8_t> packet) {
  return connection_->send(std::move(packet)) ? kSent : kRefused;
}

int ProtoChannel::sendCommand(const uint8_t* body, uint32_t length, uint8_t subCode,
                              uint32_t target) {
  if (length == 0) return qlogBoolError(kSource, 11), kBadArgument;
  if (!body) return qlogNullptrError(kSource, 12), kBadArgument;
  if (!connection_) return qlogNullptrError(kSource, 13), kBadArgument;
  if (!established_) return kNotJoined;
  return hand(packet_.packCommand(body, length, subCode, target));
}

int ProtoChannel::broadcastCMD(const uint8_t* body, uint32_t length, uint8_t subCode) {
  if (length == 0) return qlogBoolError(kSource, 21), kBadArgument;
  if (!body) return qlogNullptrError(kSource, 22), kBadArgument;
  if (!connection_) return qlogNullptrError(kSource, 23), kBadArgument;
  if (!established_) return kNotJoined;
  qlog("[i]broadcastCMD: cmd id = %u", subCode);
  const int result = hand(packet_.packBroadcast(body, length, subCode));
  qlog("[i]broadcastCMD finished %d", result == kSent ? 1 : 0);
  return result;
}

int ProtoChannel::sendFramePart(const proto::FrameHdr* header, const uint8_t* data,
                                uint32_t length) {
  if (!data) return qlogNullptrError(kSource, 1), kBadArgument;
  if (length == 0) return qlogBoolError(kSource, 2), kBadArgument;
  if (!header) return qlogNullptrError(kSource, 3), kBadArgument;
  if (!connection_) return qlogNullptrError(kSource, 4), kBadArgument;
  if (!established_) return kNotJoined;
  return hand(packet_.packFrame(*header, data, length));
}

template <typename Fn>
void ProtoChannel::toMainQueue(Fn handle) {
  std::weak_ptr<ProtoChannel> weak = weak_from_this();
  const uint64_t generation = generation_;
  dispatch::mainQueue().async([weak, generation, handle = std::move(handle)]() mutable {
    auto self = weak.lock();
    // A closed connection's late events are dropped: its end was reported once.
    if (!self || self->generation_ != generation) return;
    handle(*self);
  });
}

void ProtoChannel::onAsyncNotify(const uint8_t* data, uint32_t length) {
  std::vector<uint8_t> copy(data, data + length);
  toMainQueue([copy = std::move(copy)](ProtoChannel& self) {
    self.handleNotify(copy.data(), copy.size());
  });
}

void ProtoChannel::onAsyncError(uint32_t code) {
  toMainQueue([code](ProtoChannel& self) { self.handleError(code); });
}

void ProtoChannel::onAsyncNetworkEvent(uint32_t event, uint32_t code) {
  toMainQueue([event, code](ProtoChannel& self) { self.handleNetworkEvent(event, code); });
}

void ProtoChannel::sendHeartBeat() {
  if (!established_ || !connection_) return;
  connection_->send(packet_.packHeartBeat());
  qlog("[i]sending heart beat...");
}

void ProtoChannel::fail(uint32_t code) {
  if (host_) host_->onSessionEvent(false, code);
  close();
}

void ProtoChannel::handleNetworkEvent(uint32_t event, uint32_t code) {
  qlog("[i]onAsyncNetworkEvent: %u, %u", event, code);
  if (event == 1) {
    if (!connection_ || !connection_->send(packet_.packHello())) fail(code);
  } else if (event >= 2 && event <= 4) {
    fail(code);
  }
}

void ProtoChannel::handleError(uint32_t code) {
  if (code == net::kEstablished) return;
  qlog("[e]onAsyncError: %u", code);
  fail(code);
}

void ProtoChannel::handleNotify(const uint8_t* data, size_t length) {
  proto::ParsedPacket p;
  if (packet_.parse(data, length, p) != 0) return;
  if (p.cid == 0 || p.version >= 0x0102) {
    qlog("[e]onAsyncNotify: bad packet (cid=%u, ver=%u)", p.cid, p.version);
    return;
  }
  if (!host_) return;
  switch (static_cast<proto::PacketType>(p.type)) {
    case proto::PacketType::Frame:
      if (p.frame.partsLeft() == 0) host_->onFrame(p.userId, p.frame, p.data, p.dataLength);
      break;
    case proto::PacketType::Directed:
      switch (static_cast<proto::CommandId>(p.command)) {
        case proto::CommandId::Event:
          host_->onRequestKeyFrame(p.userId, p.event);
          break;
        case proto::CommandId::Key:
          host_->injectKey(p.keyCode, p.keyDown ? 1 : 0);
          break;
        case proto::CommandId::Mouse:
          host_->injectMouse(p.x, p.y, p.buttonWord());
          break;
      }
      break;
    case proto::PacketType::Broadcast:
      qlog("[i]onRecvBroadcast: cmd_id = %u evt = %u", p.command, p.event);
      if (p.subCode == proto::kToMembers) host_->onRequestKeyFrame(p.userId, p.event);
      break;
    case proto::PacketType::Join:
      if (p.subCode == proto::kJoinAccepted) {
        established_ = true;
        host_->onSessionEvent(true, 0);
      } else {
        fail(1);
      }
      break;
    default:
      qlog("[e]onAsyncNotify: unknown cmd type (%u)", p.type);
      break;
  }
}

}  // namespace qemedia
