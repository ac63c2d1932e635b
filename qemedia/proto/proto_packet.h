#pragma once
// The share packets exchanged with the media server, one packet per transport
// message. A 24-byte big-endian header (length, type, sub-code, version 256,
// conference id, member id, 8 reserved bytes), then by type: a frame (a
// 16-byte little-endian proto::FrameHdr and the encoded update), a directed or
// broadcast command (target tag and id, or 8 zero bytes, then the command
// payload), or nothing (join and heartbeat). Frames longer than 61,440 bytes
// travel in parts that FrameAssembler joins again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qemedia::proto {

using Bytes = std::vector<uint8_t>;

constexpr size_t kPacketHeaderSize = 24;
constexpr size_t kFrameHeaderSize = 16;
constexpr size_t kMaxFramePart = 61440;
constexpr uint16_t kPacketVersion = 256;

enum class PacketType : uint8_t { Frame = 0, Directed = 1, Broadcast = 2, Join = 3, HeartBeat = 4 };
enum class CommandId : uint8_t { Event = 3, Key = 4, Mouse = 5 };
enum class ShareEvent : uint8_t { RequestKeyFrame = 0, QuerySharer = 1, StopSharing = 2 };

constexpr uint8_t kJoinRequest = 'A';
constexpr uint8_t kJoinAccepted = 'B';
constexpr uint8_t kHeartBeatCode = 'D';
constexpr uint8_t kToMembers = 8;  // broadcast sub-code of commands for the other members
constexpr uint32_t kTargetTag = 4;

// The frame header, host order here; little-endian on the wire.
struct FrameHdr {
  uint32_t frameNo = 0;
  uint32_t format = 0;  // key frame, bits per pixel, depth, parts left
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t crc = 0;

  uint8_t keyFrame() const { return format & 0xFF; }
  uint8_t bitsPerPixel() const { return (format >> 8) & 0x3F; }
  uint8_t depth() const { return (format >> 14) & 0x3F; }
  uint8_t partsLeft() const { return format >> 24; }
  bool unknownFormat() const { return (format & 0x00F00000u) != 0; }
  void setKeyFrame(bool key) { format = (format & ~0xFFu) | (key ? 1u : 0u); }
  void setPixels(uint8_t bitsPerPixel, uint8_t depth);
  void setPartsLeft(uint8_t left) { format = (format & 0x00FFFFFFu) | uint32_t(left) << 24; }

  void write(uint8_t* out) const;  // 16 bytes
  static FrameHdr read(const uint8_t* in);
};

struct ParsedPacket {
  uint32_t length = 0;
  uint8_t type = 0;
  uint8_t subCode = 0;
  uint16_t version = 0;
  uint32_t cid = 0;
  uint32_t userId = 0;
  uint32_t reserved[2] = {0, 0};
  // Frame: the delivered frame's header and data. The data points into the
  // parsed packet (a frame in one part) or into the context's reassembly
  // buffer (a merged frame, valid until the next parse).
  FrameHdr frame;
  const uint8_t* data = nullptr;
  uint32_t dataLength = 0;
  // Directed and broadcast.
  uint8_t command = 0;
  uint8_t event = 0;
  bool hasEvent = false;
  uint32_t keyCode = 0;
  bool keyDown = false;
  uint32_t x = 0, y = 0;
  uint8_t buttons = 0;  // button word bits 0-7
  uint8_t byte6 = 0;    // bits 16-23
  uint8_t byte7 = 0;    // bits 24-31
  uint32_t buttonWord() const { return uint32_t(byte7) << 24 | uint32_t(byte6) << 16 | buttons; }
};

// Reassembles frames sent in parts. The buffer keeps its capacity.
class FrameAssembler {
 public:
  // `view` is a whole frame packet. Returns the frame header of a complete
  // frame (view then covers that header and all the frame's data), of an
  // incomplete long frame (partsLeft above 0), or nothing when the part is
  // rejected (logged).
  std::optional<FrameHdr> push(std::span<const uint8_t>& view);
  bool empty() const { return buffer_.empty(); }

 private:
  FrameHdr buffered() const { return FrameHdr::read(buffer_.data()); }
  std::vector<uint8_t> buffer_;
};

class ProtoPacket {
 public:
  void setIds(uint32_t cid, uint32_t userId);
  uint32_t cid() const { return cid_; }
  uint32_t userId() const { return userId_; }

  Bytes packFrame(const FrameHdr& header, const uint8_t* data, size_t length) const;
  Bytes packCommand(const uint8_t* payload, size_t length, uint8_t code, uint32_t targetId) const;
  Bytes packBroadcast(const uint8_t* payload, size_t length, uint8_t code) const;
  Bytes packHello() const;
  Bytes packHeartBeat() const;

  // 0 accepted; -1 not a packet, or a frame part rejected or not yet complete
  // (see FrameAssembler; an incomplete frame gives 0 with partsLeft above 0);
  // 2 a directed or broadcast packet with no understood command.
  int parse(const uint8_t* data, size_t length, ParsedPacket& out);

 private:
  Bytes header(PacketType type, uint8_t subCode, uint32_t lengthField, size_t total) const;

  uint32_t cid_ = 0;
  uint32_t userId_ = 0;
  FrameAssembler assembler_;
};

// Command payloads.
Bytes eventPayload(ShareEvent event);
Bytes keyPayload(uint32_t keyCode, bool down);
Bytes mousePayload(uint16_t x, uint16_t y, uint32_t buttonWord);

}  // namespace qemedia::proto
