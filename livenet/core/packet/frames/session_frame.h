#pragma once
// Session data: flags, the data unit's running offset in its context, the session id (context
// in the high 32 bits), up to 7 destination ids, an optional source id, and the payload. The
// frame does not own its payload: when sending it points at the creator's bytes until packed,
// when received into the packet's buffer.
#include <cstdint>
#include <memory>
#include <set>

#include "livenet/core/packet/frames/base_frame.h"

namespace zkrtn {

enum FramePriority : uint8_t {
  FRAME_PRIORITY_0 = 0,
  FRAME_PRIORITY_1 = 1,
  FRAME_PRIORITY_2 = 2,
  FRAME_PRIORITY_3 = 3,
};

class SessionFrame : public BaseFrame {
 public:
  static constexpr uint64_t kNoSrc = ~uint64_t{0};
  static constexpr size_t kMaxDst = 7;

  explicit SessionFrame(FrameType type) : BaseFrame(type) {}

  // A frame to send, or null when the type is not session up or down, the payload is missing
  // or empty, there are more than 7 destinations, the priority is above 3, or the offset, a
  // destination or a present source is 2^62 or more (they would not encode).
  static std::unique_ptr<SessionFrame> init(FrameType type, uint64_t offset, uint64_t session_id,
                                            const uint8_t* payload, uint16_t payload_length,
                                            const std::set<uint64_t>* dst = nullptr,
                                            bool flag = false,
                                            FramePriority priority = FRAME_PRIORITY_2,
                                            uint64_t src = kNoSrc);

  std::string toString() const override;
  size_t frame_size() const override;
  int64_t frame_pack(uint8_t* out, size_t capacity) const override;
  bool frame_parse(uint8_t* body, size_t length) override;

  bool has_src() const { return src != kNoSrc; }

  bool flag = false;
  FramePriority priority = FRAME_PRIORITY_2;
  uint64_t offset = 0;
  uint64_t session_id = ~uint64_t{0};
  std::set<uint64_t> dst;
  uint64_t src = kNoSrc;
  const uint8_t* payload = nullptr;
  uint16_t payload_length = 0;
};

class SessionUpFrame : public SessionFrame {
 public:
  SessionUpFrame() : SessionFrame(FRAME_SESSION_UP) {}
};

class SessionDownFrame : public SessionFrame {
 public:
  SessionDownFrame() : SessionFrame(FRAME_SESSION_DOWN) {}
};

}  // namespace zkrtn
