/*
 * Turns protobuf messages into length-prefixed frames and checks the lengths of received frames
 * before their blocks are read. FrameBuffer reuses one buffer, so a frame lasts only until the
 * next Encode. On receipt DecodeFrameHeader comes first, and the L1 it gives tells
 * DecodeFramePayload where the second block begins. Sizes are summed in 64 bits so that large
 * lengths cannot wrap past a check.
 */
#include "mqzclient/mqz_frame.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "mqzclient/proto/mqz_comm.pb.h"

namespace mqz_client {
namespace {

constexpr uint8_t kMessageBlock = 1;
constexpr uint8_t kPayloadBlock = 2;

// Shifts make the result independent of the machine's byte order: 300 is written as 00 00 01 2C.
void PutBigEndian32(char* out, uint32_t value) {
  out[0] = static_cast<char>(value >> 24);
  out[1] = static_cast<char>(value >> 16);
  out[2] = static_cast<char>(value >> 8);
  out[3] = static_cast<char>(value);
}

uint32_t GetBigEndian32(const char* in) {
  // Read as unsigned, since a negative char would spread its sign bit over the higher bytes.
  const auto* b = reinterpret_cast<const uint8_t*>(in);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // Longer lines are cut to 255 characters.
  char line[256];
  std::snprintf(line, sizeof(line), format, args...);
  return line;
}

}  // namespace

FrameBuffer::FrameBuffer()
    : data_(std::make_unique<char[]>(kInitialCapacity)), capacity_(kInitialCapacity) {}

FrameBuffer::~FrameBuffer() = default;

bool FrameBuffer::Encode(const mqz_comm::MqzMsg& msg, bool with_payload, const char* payload,
                         uint32_t payload_size) {
  size_ = 0;
  if (!msg.IsInitialized()) return false;
  const uint64_t message_size = msg.ByteSizeLong();
  // Each block costs 5 bytes besides its content, 4 of length and 1 of type. A 100-byte message
  // with a 20-byte payload needs 130 bytes, with L1 = 101 and L2 = 21.
  const uint64_t needed = with_payload ? message_size + payload_size + 10 : message_size + 5;
  // The QUIC client takes a 32-bit signed length.
  if (needed > static_cast<uint64_t>(INT32_MAX)) return false;
  // The old bytes are not copied, as the whole frame is written afresh. A need of 20,000 bytes
  // gives a capacity of 122,400.
  if (capacity_ < needed) {
    capacity_ = static_cast<size_t>(needed) + kGrowth;
    data_ = std::make_unique<char[]>(capacity_);
  }
  char* out = data_.get();
  PutBigEndian32(out, static_cast<uint32_t>(message_size + 1));
  out[4] = static_cast<char>(kMessageBlock);
  if (!msg.SerializeToArray(out + 5, static_cast<int>(message_size))) return false;
  size_t at = 5 + static_cast<size_t>(message_size);
  if (with_payload) {
    PutBigEndian32(out + at, payload_size + 1);
    out[at + 4] = static_cast<char>(kPayloadBlock);
    // An empty payload still gets its block, with L2 = 1, and its pointer is then not used.
    if (payload_size > 0) std::memcpy(out + at + 5, payload, payload_size);
    at += 5 + payload_size;
  }
  size_ = at;
  return true;
}

std::string DecodeFrameHeader(const char* data, uint32_t size, mqz_comm::MqzMsg* msg,
                              uint32_t* header_length) {
  if (size < 4) return Format("on transport receipt: packet size %u < 4", size);
  const uint32_t l1 = GetBigEndian32(data);
  // Only a lower bound, because a payload block may follow: L1 = 101 needs at least 105 bytes.
  if (uint64_t{size} < uint64_t{l1} + 4) {
    return Format("on transport receipt: packet size %u < 4 + protoSizePlus1 %u", size, l1);
  }
  // An L1 of 0 would claim a message of -1 bytes. The required fields are checked here rather
  // than by the runtime, which would also write to the process's error output.
  if (l1 == 0 || !msg->ParsePartialFromArray(data + 5, static_cast<int>(l1 - 1)) ||
      !msg->IsInitialized()) {
    return Format("on transport receipt: parse proto packet failed! msg len:%d",
                  static_cast<int>(size));
  }
  *header_length = l1;
  return "";
}

std::string DecodeFramePayload(const char* data, uint32_t size, uint32_t header_length,
                               const char** payload, uint32_t* payload_size) {
  const uint64_t l1 = header_length;
  // The 8 stands for both length fields, so that L2 can be read at offset 4 + L1.
  if (uint64_t{size} < l1 + 8) {
    return Format("on transport receipt: packet size %u < 4 + protoSizePlus1 %u + 4", size,
                  header_length);
  }
  const uint32_t l2 = GetBigEndian32(data + 4 + l1);
  // An exact match refuses trailing bytes as well: with L1 = 101 and L2 = 21 only a size of 130
  // passes.
  if (uint64_t{size} != l1 + 8 + l2) {
    return Format(
        "on transport receipt: packet size %u != 4 + protoSizePlus1 %u + 4 + payloadSizePlus1 %u",
        size, header_length, l2);
  }
  // An L2 of 0 has no room for its own type byte; its payload length would wrap.
  if (l2 == 0) {
    return Format("on transport receipt: payloadSizePlus1 0 in packet of size %u", size);
  }
  *payload = data + 9 + l1;
  *payload_size = l2 - 1;
  return "";
}

}  // namespace mqz_client
