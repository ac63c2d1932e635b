/*
 * Creates, writes and reads the frames that carry session payload. init checks the fields of a
 * frame to send, frame_size adds up the encoded lengths, and frame_pack relies on that sum before
 * it writes anything. frame_parse walks the same field order and gives whatever is left to the
 * payload, which has no length field of its own. In both directions the payload is a borrowed
 * pointer, so its buffer must outlive the frame's use of it.
 */
#include "livenet/core/packet/frames/session_frame.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace zkrtn {

std::unique_ptr<SessionFrame> SessionFrame::init(FrameType type, uint64_t offset,
                                                 uint64_t session_id, const uint8_t* payload,
                                                 uint16_t payload_length,
                                                 const std::set<uint64_t>* dst, bool flag,
                                                 FramePriority priority, uint64_t src) {
  if (type != FRAME_SESSION_UP && type != FRAME_SESSION_DOWN) return nullptr;
  if (!payload || payload_length == 0) return nullptr;
  if (offset >= base::kVintLimit || priority > FRAME_PRIORITY_3) return nullptr;
  // kNoSrc is itself above the limit, so it has to be exempted here.
  if (src != kNoSrc && src >= base::kVintLimit) return nullptr;
  if (dst) {
    if (dst->size() > kMaxDst) return nullptr;
    // The set is ordered: its last value is the largest.
    if (!dst->empty() && *dst->rbegin() >= base::kVintLimit) return nullptr;
  }
  std::unique_ptr<SessionFrame> frame(new (std::nothrow) SessionFrame(type));
  if (!frame) return nullptr;
  frame->offset = offset;
  frame->session_id = session_id;
  frame->payload = payload;
  frame->payload_length = payload_length;
  if (dst) frame->dst = *dst;
  frame->flag = flag;
  frame->priority = priority;
  frame->src = src;
  return frame;
}

std::string SessionFrame::toString() const {
  std::string text = "Session[" + std::to_string(session_id) +
                     "|context:" + std::to_string(session_id >> 32) +
                     "|payload:" + std::to_string(payload_length) +
                     "|offset:" + std::to_string(offset) +
                     "|priority:" + std::to_string(static_cast<int>(priority));
  if (has_src()) text += "|src:" + std::to_string(src);
  if (!dst.empty()) {
    text += "|dst:";
    bool first = true;
    for (uint64_t id : dst) {
      if (!first) text += ",";
      first = false;
      text += std::to_string(id);
    }
  }
  return text + "]";
}

size_t SessionFrame::frame_size() const {
  // The flag byte, the offset and the 8-byte session id come before the ids and payload. Offset
  // 100 takes two bytes, so with 50 payload bytes and no ids the size is 1 + 2 + 8 + 50 = 61.
  size_t size = 1 + base::vint_size(offset) + 8 + payload_length;
  for (uint64_t id : dst) size += base::vint_size(id);
  if (has_src()) size += base::vint_size(src);
  return size;
}

int64_t SessionFrame::frame_pack(uint8_t* out, size_t capacity) const {
  const size_t size = frame_size();
  // Fields that do not encode (a frame filled by hand) are refused like a lack of room.
  if (capacity < size || dst.size() > kMaxDst || base::vint_size(offset) == 0 ||
      (has_src() && base::vint_size(src) == 0) ||
      (!dst.empty() && base::vint_size(*dst.rbegin()) == 0) || (payload_length && !payload)) {
    return -1;
  }
  // The first byte holds the flag in 0x40, the destination count in the three bits above 0x04, the
  // source bit 0x04 and the priority in the low two. A flagged frame with two destinations, no
  // source and priority 2 starts with 0x52.
  uint8_t* p = out;
  *p++ = static_cast<uint8_t>((flag ? 0x40 : 0) | (dst.size() << 3) | (has_src() ? 0x04 : 0) |
                              (priority & 0x03));
  p = base::vint_write(p, offset);
  base::write_u64(p, session_id);
  p += 8;
  for (uint64_t id : dst) p = base::vint_write(p, id);
  if (has_src()) p = base::vint_write(p, src);
  if (payload_length) std::memcpy(p, payload, payload_length);
  return static_cast<int64_t>(size);
}

// Ten bytes are the least a frame can have: flag byte, one-byte offset and session id. After a
// false return some fields may already be overwritten.
bool SessionFrame::frame_parse(uint8_t* body, size_t length) {
  // The payload length is 16-bit; a frame header never describes more than 2047 bytes.
  if (!body || length < 10 || length > UINT16_MAX) return false;
  const uint8_t* end = body + length;
  const uint8_t first = body[0];
  flag = (first & 0x40) != 0;
  priority = static_cast<FramePriority>(first & 0x03);
  const uint8_t* p = body + 1;
  int used = base::vint_read(p, end, &offset);
  if (used < 0 || end - (p + used) < 8) return false;
  p += used;
  session_id = base::read_u64(p);
  p += 8;
  dst.clear();
  for (int i = 0, count = (first >> 3) & 0x07; i < count; ++i) {
    uint64_t id;
    used = base::vint_read(p, end, &id);
    if (used < 0) return false;
    // Repeated ids collapse in the set, so dst can end up smaller than the count in the first
    // byte; p moves on regardless.
    dst.insert(id);
    p += used;
  }
  src = kNoSrc;
  if (first & 0x04) {
    // A value read here is below 2^62 and so cannot be mistaken for kNoSrc.
    used = base::vint_read(p, end, &src);
    if (used < 0) return false;
    p += used;
  }
  payload = p;
  // May be 0: an empty payload is accepted on receipt, though init refuses to create one.
  payload_length = static_cast<uint16_t>(end - p);
  return true;
}

}  // namespace zkrtn
