/*
 * Turns frames into bytes and takes them back out of a stream that may be cut anywhere. Both
 * directions share the header and name checks, so the decoder accepts what encodeFrame() writes.
 * Unread bytes begin at start_, and one append() can complete several frames, so callers repeat
 * next() until it returns something other than a frame.
 */
#include "platform/hostlink/frame_codec.h"

#include <cstring>

namespace hostlink {
namespace {

// Shifting makes the result independent of the machine's byte order: 300 in two bytes becomes
// 0x2c, 0x01. `bytes` must not exceed 8, the width of the value.
void putLE(std::vector<uint8_t>& out, uint64_t v, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t getLE(const uint8_t* p, size_t bytes) {
  uint64_t v = 0;
  for (size_t i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

// Returns an empty text when the header fields are consistent.
std::string checkHeader(uint8_t kind, uint64_t replyId, size_t channelLength, size_t bodyLength) {
  if (kind != static_cast<uint8_t>(FrameKind::message) &&
      kind != static_cast<uint8_t>(FrameKind::reply))
    return "unknown frame kind " + std::to_string(kind);
  if (channelLength > kMaxChannelName)
    return "channel name of " + std::to_string(channelLength) + " bytes exceeds the limit";
  // The fixed part takes 11 bytes, so a body of 20 has room for a name of at most 9. next() relies
  // on this: a longer name would put the payload's start behind its end.
  if (kFrameFixedBody + channelLength > bodyLength)
    return "channel name runs past the end of the frame";
  if (kind == static_cast<uint8_t>(FrameKind::message) && channelLength == 0)
    return "message without a channel name";
  if (kind == static_cast<uint8_t>(FrameKind::reply) && (channelLength != 0 || replyId == 0))
    return "reply frame must carry a reply id and no channel name";
  return {};
}

// Bytes from 0x80 up pass, so UTF-8 names are accepted.
std::string checkChannelName(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] < 0x20 || p[i] == 0x7f) return "control character in channel name";
  return {};
}

}  // namespace

std::vector<uint8_t> encodeFrame(const Frame& frame) {
  const size_t body = kFrameFixedBody + frame.channel.size() + frame.payload.size();
  if (body > kMaxFrameBody)
    throw FrameError("frame of " + std::to_string(body) + " bytes exceeds the limit");
  std::string problem =
      checkHeader(static_cast<uint8_t>(frame.kind), frame.replyId, frame.channel.size(), body);
  if (problem.empty())
    problem = checkChannelName(reinterpret_cast<const uint8_t*>(frame.channel.data()),
                               frame.channel.size());
  if (!problem.empty()) throw FrameError(problem);
  std::vector<uint8_t> out;
  out.reserve(kFrameLengthSize + body);
  // The limits checked above make the narrow fields sufficient: a body of at most 32 MiB fits 4
  // bytes and a name of at most 256 fits 2.
  putLE(out, body, 4);
  out.push_back(static_cast<uint8_t>(frame.kind));
  putLE(out, frame.replyId, 8);
  putLE(out, frame.channel.size(), 2);
  out.insert(out.end(), frame.channel.begin(), frame.channel.end());
  out.insert(out.end(), frame.payload.begin(), frame.payload.end());
  return out;
}

void FrameDecoder::append(const uint8_t* data, size_t size) {
  if (failed() || size == 0) return;
  // Drop consumed bytes before growing, so the buffer stays one frame long.
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 4096 && start_ * 2 > buffer_.size()) {
    // Waiting until over half is consumed keeps the move smaller than what it frees: with start_
    // at 5000, a buffer of 9000 moves 4000 bytes, while one of 12000 is left alone.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

// `message` must not be empty, since failed() recognises the failed state by a non-empty error_.
FrameDecoder::Status FrameDecoder::fail(std::string message) {
  error_ = std::move(message);
  buffer_.clear();
  buffer_.shrink_to_fit();
  start_ = 0;
  return Status::error;
}

FrameDecoder::Status FrameDecoder::next(Frame& out) {
  if (failed()) return Status::error;
  const size_t available = buffered();
  if (available < kFrameLengthSize) return Status::needMore;
  const uint8_t* p = buffer_.data() + start_;
  const size_t body = static_cast<size_t>(getLE(p, 4));
  if (body > kMaxFrameBody)
    return fail("frame of " + std::to_string(body) + " bytes exceeds the limit");
  if (body < kFrameFixedBody)
    return fail("frame of " + std::to_string(body) + " bytes is too short");
  // The fixed part is enough to judge the header before waiting for the rest.
  if (available < kFrameLengthSize + kFrameFixedBody) return Status::needMore;
  const uint8_t* b = p + kFrameLengthSize;
  const uint8_t kind = b[0];
  const uint64_t replyId = getLE(b + 1, 8);
  const size_t channelLength = static_cast<size_t>(getLE(b + 9, 2));
  std::string problem = checkHeader(kind, replyId, channelLength, body);
  if (!problem.empty()) return fail(std::move(problem));
  // Neither `out` nor start_ has changed yet, so the next call simply parses the same header again
  // with more bytes behind it.
  if (available < kFrameLengthSize + body) return Status::needMore;
  const uint8_t* channel = b + kFrameFixedBody;
  problem = checkChannelName(channel, channelLength);
  if (!problem.empty()) return fail(std::move(problem));
  out.kind = static_cast<FrameKind>(kind);
  out.replyId = replyId;
  out.channel.assign(reinterpret_cast<const char*>(channel), channelLength);
  out.payload.assign(channel + channelLength, b + body);
  // A 3-byte name and a 5-byte payload give a body of 19, so start_ moves on by 23. `out` holds
  // copies and stays valid when the buffer changes.
  start_ += kFrameLengthSize + body;
  return Status::frame;
}

}  // namespace hostlink
