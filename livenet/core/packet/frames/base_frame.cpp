#include "livenet/core/packet/frames/base_frame.h"

#include <cstring>
#include <new>

#include "livenet/core/packet/frames/control_frame.h"
#include "livenet/core/packet/frames/feedback_frame.h"
#include "livenet/core/packet/frames/session_frame.h"
#include "platform/rtcbase/logging.h"

namespace zkrtn {
namespace {

// A frame of a known type with this system's defaults, null for an unknown type or when the
// allocation fails.
BaseFrame* createFrame(uint32_t type) {
  switch (type) {
    case FRAME_CONTROL: return new (std::nothrow) ControlFrame();
    case FRAME_FEEDBACK: return new (std::nothrow) FeedbackFrame(true, true);
    case FRAME_RTT_REQ: return new (std::nothrow) RttReqFrame();
    case FRAME_RTT_ACK: return new (std::nothrow) RttAckFrame();
    case FRAME_ADDRESS_REQ: return new (std::nothrow) AddressReqFrame();
    case FRAME_ADDRESS_ACK: return new (std::nothrow) AddressAckFrame();
    case FRAME_SESSION_UP: return new (std::nothrow) SessionUpFrame();
    case FRAME_SESSION_DOWN: return new (std::nothrow) SessionDownFrame();
    default: return nullptr;
  }
}

bool isKnownType(uint32_t type) {
  return (type >= FRAME_CONTROL && type <= FRAME_ADDRESS_ACK) || type == FRAME_SESSION_UP ||
         type == FRAME_SESSION_DOWN;
}

}  // namespace

bool BaseFrame::parse(FrameList& frames, uint8_t* body, size_t length) {
  if (!body) return false;
  size_t pos = 0;
  while (length - pos >= 2) {
    const uint16_t header = base::read_u16(body + pos);
    const uint32_t type = header >> 11;
    const size_t frameLength = header & 0x7FF;
    pos += 2;
    if (length - pos < frameLength) {
      frames.clear();
      return false;
    }
    if (!isKnownType(type)) {
      RTC_LOG(LS_WARNING) << "skip unknown frame type: " << type << " len:" << frameLength;
    } else if (std::unique_ptr<BaseFrame> frame(createFrame(type)); frame) {
      if (!frame->frame_parse(body + pos, frameLength)) {
        RTC_LOG(LS_WARNING) << "frame type:" << type << " parse fail";
        frames.clear();
        return false;
      }
      frames.push_back(std::move(frame));
    }
    pos += frameLength;
  }
  if (length - pos == 1) {
    frames.clear();
    return false;
  }
  return true;
}

std::string AddressAckFrame::toString() const {
  std::string text = family == 1 ? "AddressAck[ipv4|" : "AddressAck[ipv6|";
  text += std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
          std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF) + ":" +
          std::to_string(port) + "]";
  return text;
}

int64_t AddressAckFrame::frame_pack(uint8_t* out, size_t capacity) const {
  if (capacity < 7) return -1;
  out[0] = family;
  base::write_u16(out + 1, port);
  base::write_u32(out + 3, address);
  return 7;
}

bool AddressAckFrame::frame_parse(uint8_t* body, size_t length) {
  if (!body || length < 7) return false;
  family = body[0];
  port = base::read_u16(body + 1);
  address = base::read_u32(body + 3);
  return true;
}

std::string RttReqFrame::toString() const {
  std::string text = "RttReq[" + std::to_string(timestamp);
  if (padding) text += "|" + std::to_string(padding);
  return text + "]";
}

int64_t RttReqFrame::frame_pack(uint8_t* out, size_t capacity) const {
  const size_t size = frame_size();
  if (capacity < size || timestamp == 0) return -1;
  base::write_u64(out, timestamp);
  std::memset(out + 8, 0, padding);
  return static_cast<int64_t>(size);
}

bool RttReqFrame::frame_parse(uint8_t* body, size_t length) {
  if (!body || length < 8) return false;
  timestamp = base::read_u64(body);
  padding = length - 8;
  return true;
}

std::string RttAckFrame::toString() const {
  std::string text = "RttAck[" + std::to_string(timestamp);
  if (delay) text += "|" + std::to_string(delay);
  if (padding) text += "|" + std::to_string(padding);
  return text + "]";
}

int64_t RttAckFrame::frame_pack(uint8_t* out, size_t capacity) const {
  const size_t size = frame_size();
  if (capacity < size || timestamp == 0) return -1;
  base::write_u64(out, timestamp);
  base::write_u32(out + 8, delay);
  std::memset(out + 12, 0, padding);
  return static_cast<int64_t>(size);
}

bool RttAckFrame::frame_parse(uint8_t* body, size_t length) {
  if (!body || length < 8) return false;
  timestamp = base::read_u64(body);
  if (length >= 12) {
    delay = base::read_u32(body + 8);
    padding = length - 12;
  } else {
    delay = 0;
    padding = length - 8;
  }
  return true;
}

int64_t ControlFrame::frame_pack(uint8_t* out, size_t capacity) const {
  // The packet checks the room and logs a shortage itself.
  if (control_packet.pack(out, capacity) != 0) return -1;
  return static_cast<int64_t>(frame_size());
}

bool ControlFrame::frame_parse(uint8_t* body, size_t length) {
  return control_packet.parse(body, length) == 0;
}

namespace base {

size_t vint_size(uint64_t value) {
  if (value < (uint64_t{1} << 6)) return 1;
  if (value < (uint64_t{1} << 14)) return 2;
  if (value < (uint64_t{1} << 30)) return 4;
  if (value < kVintLimit) return 8;
  return 0;
}

uint8_t* vint_write(uint8_t* out, uint64_t value) {
  switch (vint_size(value)) {
    case 1:
      out[0] = static_cast<uint8_t>(value);
      return out + 1;
    case 2:
      write_u16(out, static_cast<uint16_t>(value | 0x4000));
      return out + 2;
    case 4:
      write_u32(out, static_cast<uint32_t>(value | 0x80000000u));
      return out + 4;
    default:
      write_u64(out, value | 0xC000000000000000ull);
      return out + 8;
  }
}

int vint_read(const uint8_t* pos, const uint8_t* end, uint64_t* value) {
  if (pos >= end) return -1;
  const int size = 1 << (pos[0] >> 6);
  if (end - pos < size) return -1;
  uint64_t v = pos[0] & 0x3F;
  for (int i = 1; i < size; ++i) v = (v << 8) | pos[i];
  *value = v;
  return size;
}

}  // namespace base
}  // namespace zkrtn
