// Frames of the message bus. Every message travels as one QUIC request of its own:
//   [L1: message length + 1, 32-bit big-endian][1][serialised mqz_comm::MqzMsg]
// and, for publications and resources, a payload block after it:
//   [L2: payload length + 1, 32-bit big-endian][2][payload]
// The frame has no resynchronisation: the transport delivers each one whole.
#ifndef MQZCLIENT_MQZ_FRAME_H_
#define MQZCLIENT_MQZ_FRAME_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mqz_comm {
class MqzMsg;
}

namespace mqz_client {

// A topic's frame buffer: 10,240 bytes at first, grown to the need plus 102,400 bytes when a
// frame does not fit, never shrunk.
class FrameBuffer {
 public:
  static constexpr size_t kInitialCapacity = 10240;
  static constexpr size_t kGrowth = 102400;

  FrameBuffer();
  ~FrameBuffer();
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  // Frames `msg`, followed by a payload block when `with_payload`. False, with the buffer's
  // frame emptied, when the message lacks a required field or the frame would not fit the
  // transport's 31-bit length.
  bool Encode(const mqz_comm::MqzMsg& msg, bool with_payload, const char* payload,
              uint32_t payload_size);

  const char* data() const { return data_.get(); }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<char[]> data_;
  size_t capacity_;
  size_t size_ = 0;
};

// The header block of a received frame of `size` bytes: parses the message (required fields
// checked) and gives its block length L1. Returns "" when sound, else the line that says why
// the packet is dropped.
std::string DecodeFrameHeader(const char* data, uint32_t size, mqz_comm::MqzMsg* msg,
                              uint32_t* header_length);

// The payload block that must follow a header block of length `header_length` and end the
// frame exactly. Returns "" and points `payload` into `data`, else the line that says why the
// packet is dropped.
std::string DecodeFramePayload(const char* data, uint32_t size, uint32_t header_length,
                               const char** payload, uint32_t* payload_size);

}  // namespace mqz_client

#endif  // MQZCLIENT_MQZ_FRAME_H_
