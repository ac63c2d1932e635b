#pragma once
// Frames of the UDP transport. In a packet each frame is a 2-byte big-endian header (type in
// the high 5 bits, body length in the low 11) followed by its body; there is no padding and
// no count. The small frames live here: empty, address and round-trip frames. Control, session
// and feedback frames have headers of their own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zkrtn {

enum FrameType : uint32_t {
  FRAME_CONTROL = 1,
  FRAME_FEEDBACK = 2,
  FRAME_RTT_REQ = 3,
  FRAME_RTT_ACK = 4,
  FRAME_ADDRESS_REQ = 5,
  FRAME_ADDRESS_ACK = 6,
  FRAME_SESSION_UP = 29,
  FRAME_SESSION_DOWN = 30,
};

// The largest body a frame header can describe.
inline constexpr size_t kMaxFrameBody = 2047;

class BaseFrame;
using FrameList = std::vector<std::unique_ptr<BaseFrame>>;

class BaseFrame {
 public:
  explicit BaseFrame(FrameType type) : type(type) {}
  virtual ~BaseFrame() = default;
  BaseFrame(const BaseFrame&) = delete;
  BaseFrame& operator=(const BaseFrame&) = delete;

  virtual std::string toString() const = 0;
  // The body size in bytes; frame_pack writes exactly this many.
  virtual size_t frame_size() const = 0;
  // Writes the body into `out` (`capacity` bytes there); the byte count, or -1.
  virtual int64_t frame_pack(uint8_t* out, size_t capacity) const = 0;
  // Fills the frame from a body inside the receiving packet's buffer, which frames such as
  // session frames keep pointing into.
  virtual bool frame_parse(uint8_t* body, size_t length) = 0;

  // Parses the frames of a packet body into `frames`. False, with `frames` empty, for a null
  // body, a frame running past the end, a single stray byte at the end, or a body that its
  // frame class refuses; unknown frame types are skipped.
  static bool parse(FrameList& frames, uint8_t* body, size_t length);

  const FrameType type;
};

// A frame without body.
class NoneFrame : public BaseFrame {
 public:
  using BaseFrame::BaseFrame;
  size_t frame_size() const override { return 0; }
  int64_t frame_pack(uint8_t*, size_t) const override { return 0; }
  bool frame_parse(uint8_t*, size_t) override { return true; }
};

// Asks the relay under which address and port it sees this node.
class AddressReqFrame : public NoneFrame {
 public:
  AddressReqFrame() : NoneFrame(FRAME_ADDRESS_REQ) {}
  std::string toString() const override { return "AddressReq[]"; }
};

// The relay's answer: family (1 IPv4), port, IPv4 address. No room for IPv6.
class AddressAckFrame : public BaseFrame {
 public:
  AddressAckFrame() : BaseFrame(FRAME_ADDRESS_ACK) {}
  std::string toString() const override;
  size_t frame_size() const override { return 7; }
  int64_t frame_pack(uint8_t* out, size_t capacity) const override;
  bool frame_parse(uint8_t* body, size_t length) override;

  uint8_t family = 1;
  uint16_t port = 0;
  uint32_t address = 0;  // host order
};

// A ping: the sender's millisecond clock (never 0 when packed), then `padding` zero bytes.
class RttReqFrame : public BaseFrame {
 public:
  RttReqFrame() : BaseFrame(FRAME_RTT_REQ) {}
  std::string toString() const override;
  size_t frame_size() const override { return 8 + padding; }
  int64_t frame_pack(uint8_t* out, size_t capacity) const override;
  bool frame_parse(uint8_t* body, size_t length) override;

  uint64_t timestamp = 0;
  size_t padding = 0;
};

// A ping's answer: the echoed timestamp and how long the responder held it. On receipt the
// delay is optional (8 to 11 bytes: none).
class RttAckFrame : public BaseFrame {
 public:
  RttAckFrame() : BaseFrame(FRAME_RTT_ACK) {}
  std::string toString() const override;
  size_t frame_size() const override { return 12 + padding; }
  int64_t frame_pack(uint8_t* out, size_t capacity) const override;
  bool frame_parse(uint8_t* body, size_t length) override;

  uint64_t timestamp = 0;
  uint32_t delay = 0;  // ms
  size_t padding = 0;
};

namespace base {

// Big-endian readers and writers; callers check the room.
inline uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t read_u32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline uint64_t read_u64(const uint8_t* p) {
  return (uint64_t{read_u32(p)} << 32) | read_u32(p + 4);
}
inline void write_u16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void write_u32(uint8_t* p, uint32_t v) {
  write_u16(p, static_cast<uint16_t>(v >> 16));
  write_u16(p + 2, static_cast<uint16_t>(v));
}
inline void write_u64(uint8_t* p, uint64_t v) {
  write_u32(p, static_cast<uint32_t>(v >> 32));
  write_u32(p + 4, static_cast<uint32_t>(v));
}

// Variable-length integers (two length bits, then the value, most significant first): 1, 2,
// 4 or 8 bytes for values below 2^6, 2^14, 2^30, 2^62.
inline constexpr uint64_t kVintLimit = uint64_t{1} << 62;
// Bytes of the shortest form; 0 for values of 2^62 and above.
size_t vint_size(uint64_t value);
// Writes the shortest form (the value must be below 2^62) and returns the position after it.
uint8_t* vint_write(uint8_t* out, uint64_t value);
// Reads one value at `pos`: the byte count, or -1 (and `value` untouched) when `pos` is at or
// past `end` or the value runs past it.
int vint_read(const uint8_t* pos, const uint8_t* end, uint64_t* value);

}  // namespace base
}  // namespace zkrtn
