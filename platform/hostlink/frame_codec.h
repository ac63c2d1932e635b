#pragma once
// Frames on the socket between an engine and the host. A frame is a 32-bit
// little-endian body length followed by the body: kind (1 byte), reply id
// (64-bit), channel name length (16-bit), the channel name, then the payload.
// Plain C++ so that the fuzzer and both ends share one parser.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace hostlink {

enum class FrameKind : uint8_t {
  message = 1,  // a message on a channel; reply id 0 when no answer is wanted
  reply = 2,    // the answer to the message that carried the same reply id
};

inline constexpr size_t kFrameLengthSize = 4;
inline constexpr size_t kFrameFixedBody = 1 + 8 + 2;
// Channel payloads stay far below this (the app alarms at a million characters);
// a peer announcing more is broken or hostile.
inline constexpr size_t kMaxFrameBody = 32u * 1024 * 1024;
inline constexpr size_t kMaxChannelName = 256;

struct Frame {
  FrameKind kind = FrameKind::message;
  uint64_t replyId = 0;
  std::string channel;  // empty for replies
  std::vector<uint8_t> payload;
  bool operator==(const Frame&) const = default;
};

// A frame that cannot be written or read: oversized, bad kind, bad lengths.
class FrameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Encodes one frame; throws FrameError when it breaks the limits above.
std::vector<uint8_t> encodeFrame(const Frame& frame);

// Splits a byte stream into frames. Bytes are appended as they arrive; every
// length is checked before anything is buffered for it, so a peer cannot make
// the decoder hold more than one frame's worth. After an error the decoder
// stays failed: the stream has lost its framing and the connection must close.
class FrameDecoder {
 public:
  enum class Status { frame, needMore, error };

  void append(const uint8_t* data, size_t size);
  // Takes the next complete frame out of the buffer.
  Status next(Frame& out);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  size_t buffered() const { return buffer_.size() - start_; }

 private:
  Status fail(std::string message);
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
  std::string error_;
};

}  // namespace hostlink
