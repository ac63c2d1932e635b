/*
 * Builds the outgoing share packets and takes incoming ones apart. The pack functions share
 * header(), which writes the common 24 bytes and zeroes the rest, while parse() reads the same
 * layout back and passes frames to the assembler. The assembler keeps state between calls, so the
 * parts of a long frame must go through the same ProtoPacket in order, and a merged frame's data
 * lives in its buffer only until a later parse.
 */
#include "qemedia/proto/proto_packet.h"

#include <cstring>

#include "qemedia/core/share_log.h"
#include "qemedia/proto/byte_order.h"
#include "qemedia/proto/crc32.h"

namespace qemedia::proto {
namespace {

using namespace qemedia::bytes;

// The 24-byte packet header plus eight bytes for target tag and id. Broadcasts leave those eight
// at zero, so the payload starts at the same offset in both kinds.
constexpr size_t kCommandHeaderSize = 32;

}  // namespace

// Replaces bits 8 to 19 and keeps the key-frame byte and the parts count. 32 bits at depth 24 give
// 0x2000 | 0x60000 = 0x62000; values above 63 lose their high bits.
void FrameHdr::setPixels(uint8_t bits, uint8_t screenDepth) {
  format =
      (format & ~0x000FFF00u) | uint32_t(bits & 0x3F) << 8 | uint32_t(screenDepth & 0x3F) << 14;
}

void FrameHdr::write(uint8_t* out) const {
  putLe32(out, frameNo);
  putLe32(out + 4, format);
  putLe16(out + 8, width);
  putLe16(out + 10, height);
  putLe32(out + 12, crc);
}

// Reads 16 bytes unchecked, so callers must test the length first.
FrameHdr FrameHdr::read(const uint8_t* in) {
  FrameHdr h;
  h.frameNo = le32(in);
  h.format = le32(in + 4);
  h.width = le16(in + 8);
  h.height = le16(in + 10);
  h.crc = le32(in + 12);
  return h;
}

std::optional<FrameHdr> FrameAssembler::push(std::span<const uint8_t>& view) {
  // From here on the view starts at the frame header, even if the part is rejected further down.
  view = view.subspan(std::min(view.size(), kPacketHeaderSize));
  if (view.size() < kFrameHeaderSize) {
    qlog("[e][viewer] invalid frame: too short");
    return std::nullopt;
  }
  const FrameHdr part = FrameHdr::read(view.data());
  if (part.unknownFormat()) {
    qlog("[e][viewer] unknown frame format!");
    return std::nullopt;
  }
  const uint8_t* data = view.data() + kFrameHeaderSize;
  const size_t dataLength = view.size() - kFrameHeaderSize;
  // A checksum of 0 means unchecked. It covers this part's data, not the frame header, and so is
  // tested before joining.
  if (part.crc != 0 && crc32(data, dataLength) != part.crc) {
    qlog("[e][viewer] === CRC error ===");
    return std::nullopt;
  }
  if (!buffer_.empty()) {
    // The buffer starts with a frame header whose parts count is that of the last accepted part.
    const FrameHdr cached = buffered();
    if (cached.frameNo != part.frameNo) {
      if (cached.partsLeft() != 0)
        qlog("[e][viewer] cached frame %u flushed away by %u", cached.frameNo, part.frameNo);
      // A merged frame stays buffered after delivery because the caller reads it there; the next
      // frame number is what clears it.
      buffer_.clear();
    } else if (cached.partsLeft() != part.partsLeft() + 1) {
      // The count must fall by exactly one: after 2 only 1 is accepted, so a repeated 2 or a jump
      // to 0 is refused. The buffer is kept, and the awaited part can still follow.
      qlog("[e][viewer] sub frame lost %u: (%u -> %u)", cached.frameNo, cached.partsLeft(),
           part.partsLeft());
      return std::nullopt;
    }
  }
  if (!buffer_.empty()) {
    // Only the data is appended; the later part's header is dropped, so the joined data stays
    // contiguous.
    buffer_.insert(buffer_.end(), data, data + dataLength);
  } else if (part.partsLeft() == 0) {
    return part;  // a whole frame, delivered where it lies
  } else {
    qlog("[i][viewer] long frame %u (%ux)", part.frameNo, part.partsLeft() + 1u);
    buffer_.assign(view.begin(), view.end());
  }
  FrameHdr head = buffered();
  // Size, checksum and the other format bits remain those of the first part; only the count moves
  // on.
  head.setPartsLeft(part.partsLeft());
  head.write(buffer_.data());
  if (part.partsLeft() == 0) qlog("[i][viewer] frame %u merged", part.frameNo);
  view = std::span<const uint8_t>(buffer_.data(), buffer_.size());
  return head;
}

void ProtoPacket::setIds(uint32_t cid, uint32_t userId) {
  cid_ = cid;
  userId_ = userId;
}

// The whole packet is allocated here, so total must be at least 24. The length field is separate
// because a join request carries 0 in it.
Bytes ProtoPacket::header(PacketType type, uint8_t subCode, uint32_t lengthField,
                          size_t total) const {
  Bytes out(total, 0);
  putBe32(out.data(), lengthField);
  out[4] = static_cast<uint8_t>(type);
  out[5] = subCode;
  putBe16(out.data() + 6, kPacketVersion);
  putBe32(out.data() + 8, cid_);
  putBe32(out.data() + 12, userId_);
  return out;
}

Bytes ProtoPacket::packFrame(const FrameHdr& frame, const uint8_t* data, size_t length) const {
  // The length field counts both headers: 1000 bytes of data give 1040.
  const size_t total = length + kPacketHeaderSize + kFrameHeaderSize;
  Bytes out = header(PacketType::Frame, 0, static_cast<uint32_t>(total), total);
  frame.write(out.data() + kPacketHeaderSize);
  if (data && length) std::memcpy(out.data() + kPacketHeaderSize + kFrameHeaderSize, data, length);
  return out;
}

Bytes ProtoPacket::packCommand(const uint8_t* payload, size_t length, uint8_t code,
                               uint32_t targetId) const {
  const size_t total = length + kCommandHeaderSize;
  Bytes out = header(PacketType::Directed, code, static_cast<uint32_t>(total), total);
  putBe32(out.data() + 24, kTargetTag);
  putBe32(out.data() + 28, targetId);
  if (payload && length) std::memcpy(out.data() + kCommandHeaderSize, payload, length);
  return out;
}

Bytes ProtoPacket::packBroadcast(const uint8_t* payload, size_t length, uint8_t code) const {
  const size_t total = length + kCommandHeaderSize;
  Bytes out = header(PacketType::Broadcast, code, static_cast<uint32_t>(total), total);
  if (payload && length) std::memcpy(out.data() + kCommandHeaderSize, payload, length);
  return out;
}

Bytes ProtoPacket::packHello() const {
  return header(PacketType::Join, kJoinRequest, 0, kPacketHeaderSize);
}

Bytes ProtoPacket::packHeartBeat() const {
  return header(PacketType::HeartBeat, kHeartBeatCode, kPacketHeaderSize, kPacketHeaderSize);
}

// Reads are bounded by the length argument; the packet's own length field is only reported in
// out.length.
int ProtoPacket::parse(const uint8_t* data, size_t length, ParsedPacket& out) {
  if (!data || length < kPacketHeaderSize) return -1;
  out = ParsedPacket{};
  out.length = be32(data);
  out.type = data[4];
  out.subCode = data[5];
  out.version = be16(data + 6);
  out.cid = be32(data + 8);
  out.userId = be32(data + 12);
  out.reserved[0] = be32(data + 16);
  out.reserved[1] = be32(data + 20);
  switch (static_cast<PacketType>(out.type)) {
    case PacketType::Frame: {
      std::span<const uint8_t> view(data, length);
      const auto frame = assembler_.push(view);
      if (!frame) return -1;
      // An incomplete long frame gets here too, with the data joined so far, so the caller must
      // check partsLeft() before decoding.
      out.frame = *frame;
      out.data = view.data() + kFrameHeaderSize;
      out.dataLength = static_cast<uint32_t>(view.size() - kFrameHeaderSize);
      return 0;
    }
    case PacketType::Directed:
    case PacketType::Broadcast: {
      if (length <= kCommandHeaderSize) return 2;
      const uint8_t* payload = data + kCommandHeaderSize;
      const size_t payloadLength = length - kCommandHeaderSize;
      out.command = payload[0];
      // Key and mouse commands are understood only in directed packets.
      if (out.type == uint8_t(PacketType::Broadcast) && out.command != uint8_t(CommandId::Event))
        return 2;
      switch (static_cast<CommandId>(out.command)) {
        case CommandId::Event:
          // A shorter event command is still accepted, but hasEvent stays false and tells the
          // caller that no event was read.
          if (payloadLength >= 10) {
            out.event = payload[1];
            out.hasEvent = true;
          }
          return 0;
        case CommandId::Mouse:
          if (payloadLength < 6) return 2;
          out.buttons = payload[1];
          out.x = be16(payload + 2);
          out.y = be16(payload + 4);
          // Payloads of 6 or 7 bytes leave the upper half of the button word at 0.
          if (payloadLength >= 8) {
            out.byte6 = payload[6];
            out.byte7 = payload[7];
          }
          return 0;
        case CommandId::Key:
          if (payloadLength < 8) return 2;
          out.keyDown = payload[1] != 0;
          out.keyCode = be32(payload + 4);
          return 0;
      }
      return 2;
    }
    default:
      // Other types, known or not, are accepted with just the header fields filled in.
      return 0;
  }
}

Bytes eventPayload(ShareEvent event) {
  // Ten bytes, the least from which parse() reads the event.
  Bytes out(10, 0);
  out[0] = static_cast<uint8_t>(CommandId::Event);
  out[1] = static_cast<uint8_t>(event);
  return out;
}

Bytes keyPayload(uint32_t keyCode, bool down) {
  Bytes out(8, 0);
  out[0] = static_cast<uint8_t>(CommandId::Key);
  out[1] = down ? 1 : 0;
  putBe32(out.data() + 4, keyCode);
  return out;
}

Bytes mousePayload(uint16_t x, uint16_t y, uint32_t buttonWord) {
  Bytes out(8, 0);
  out[0] = static_cast<uint8_t>(CommandId::Mouse);
  // Bits 8 to 15 of the word are not carried: 0x00780001 is sent as 0x01 here, 0x78 in byte 6 and
  // 0 in byte 7.
  out[1] = buttonWord & 0xFF;
  putBe16(out.data() + 2, x);
  putBe16(out.data() + 4, y);
  out[6] = (buttonWord >> 16) & 0xFF;
  out[7] = buttonWord >> 24;
  return out;
}

}  // namespace qemedia::proto
