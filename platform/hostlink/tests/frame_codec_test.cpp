/*
 * Checks the frame format in both directions: encoding and decoding valid frames, and refusing
 * invalid ones on either side. Decoder tests append bytes and then call next, which answers with a
 * frame, a wish for more bytes, or an error that is final for that decoder. Malformed input is
 * built by the helpers below rather than by the encoder, which throws on frames that break the
 * limits.
 */
#include "platform/hostlink/frame_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hostlink {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low n bytes of v, lowest byte first: put(out, 0x0102, 2) adds 02 and then 01. n may
// be at most 8, as a larger shift of a 64-bit value is undefined.
void put(Bytes& out, uint64_t v, size_t n) {
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Builds a frame by hand so that every header field can be made inconsistent.
Bytes rawFrame(uint32_t bodyLength, uint8_t kind, uint64_t replyId, uint16_t channelLength,
               const std::string& channel, const Bytes& payload) {
  Bytes out;
  put(out, bodyLength, 4);
  out.push_back(kind);
  put(out, replyId, 8);
  put(out, channelLength, 2);
  out.insert(out.end(), channel.begin(), channel.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Computes both lengths from the actual contents, leaving kind and replyId as the possible faults
// besides the channel's own content. Kind, reply id and channel length take 1 + 8 + 2 = 11 bytes,
// so channel "ch" with three payload bytes announces a body of 16 and fills 20 bytes with the
// length field.
Bytes wellFormed(const std::string& channel, const Bytes& payload, uint8_t kind = 1,
                 uint64_t replyId = 7) {
  return rawFrame(static_cast<uint32_t>(kFrameFixedBody + channel.size() + payload.size()), kind,
                  replyId, static_cast<uint16_t>(channel.size()), channel, payload);
}

// n must not exceed b.size(); nothing here checks it.
Bytes prefix(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + n); }

TEST(FrameCodecTest, RoundTripsFrames) {
  const std::vector<Frame> frames = {
      {FrameKind::message, 0, "a", {}},
      {FrameKind::message, 1, "dev.front.hostapi.Api2Host.toHostMessage", {1, 2, 3}},
      {FrameKind::reply, 0xffffffffffffffffull, "", {0}},
      {FrameKind::reply, 42, "", {}},
      {FrameKind::message, 9, std::string(kMaxChannelName, 'c'), Bytes(70000, 0xab)},
  };
  // All frames in one stream, fed one byte at a time and then all at once.
  Bytes stream;
  for (const auto& f : frames) {
    Bytes e = encodeFrame(f);
    stream.insert(stream.end(), e.begin(), e.end());
  }
  // Chunks of 1 and 5 bytes split headers and payloads at many places, while the last size
  // delivers several frames in a single append. The result must be the same for all three.
  for (size_t chunk : {size_t{1}, size_t{5}, stream.size()}) {
    FrameDecoder decoder;
    std::vector<Frame> got;
    for (size_t i = 0; i < stream.size(); i += chunk) {
      decoder.append(stream.data() + i, std::min(chunk, stream.size() - i));
      Frame f;
      FrameDecoder::Status s;
      while ((s = decoder.next(f)) == FrameDecoder::Status::frame) got.push_back(f);
      // Once the complete frames are drained, the decoder must ask for more; an error here would
      // mean that a split frame was taken for a malformed one.
      ASSERT_EQ(s, FrameDecoder::Status::needMore) << decoder.error();
    }
    EXPECT_EQ(got, frames) << "chunk " << chunk;
    EXPECT_EQ(decoder.buffered(), 0u);
  }
}

TEST(FrameCodecTest, RejectsMalformedInput) {
  struct Case {
    const char* name;
    Bytes bytes;
    FrameDecoder::Status expected;
  };
  // Incomplete input is no error, because the rest may still come: the truncated payload is 19 of
  // 20 bytes. Errors are contradictions that more bytes cannot mend. In "channel longer than body"
  // the body leaves 2 bytes for a channel announced as 3, and although the third byte is present
  // in the stream, it lies outside the frame.
  const Case cases[] = {
      {"empty", {}, FrameDecoder::Status::needMore},
      {"partial length", {5, 0}, FrameDecoder::Status::needMore},
      {"truncated header", prefix(wellFormed("ch", {1}), 9), FrameDecoder::Status::needMore},
      {"truncated payload", prefix(wellFormed("ch", {1, 2, 3}), 19),
       FrameDecoder::Status::needMore},
      {"oversized", rawFrame(kMaxFrameBody + 1, 1, 1, 2, "ch", {}), FrameDecoder::Status::error},
      {"max length announced", rawFrame(0xffffffffu, 1, 1, 2, "ch", {}),
       FrameDecoder::Status::error},
      {"body shorter than fixed part", rawFrame(10, 1, 1, 0, "", {}), FrameDecoder::Status::error},
      {"zero body", {0, 0, 0, 0}, FrameDecoder::Status::error},
      {"kind 0", wellFormed("ch", {}, 0), FrameDecoder::Status::error},
      {"kind 3", wellFormed("ch", {}, 3), FrameDecoder::Status::error},
      {"channel longer than body", rawFrame(kFrameFixedBody + 2, 1, 1, 3, "abc", {}),
       FrameDecoder::Status::error},
      {"channel over limit",
       rawFrame(kFrameFixedBody + kMaxChannelName + 1, 1, 1, kMaxChannelName + 1,
                std::string(kMaxChannelName + 1, 'x'), {}),
       FrameDecoder::Status::error},
      {"message without channel", wellFormed("", {1}), FrameDecoder::Status::error},
      {"reply with channel", wellFormed("ch", {1}, 2), FrameDecoder::Status::error},
      {"reply without id", wellFormed("", {1}, 2, 0), FrameDecoder::Status::error},
      {"control character in channel", wellFormed(std::string("a\nb"), {}),
       FrameDecoder::Status::error},
      {"nul in channel", wellFormed(std::string("a\0b", 3), {}), FrameDecoder::Status::error},
  };
  for (const auto& c : cases) {
    FrameDecoder decoder;
    // In the empty case this passes a size of 0 with a pointer that may be null.
    decoder.append(c.bytes.data(), c.bytes.size());
    Frame f;
    EXPECT_EQ(decoder.next(f), c.expected) << c.name;
    EXPECT_EQ(decoder.failed(), c.expected == FrameDecoder::Status::error) << c.name;
    if (decoder.failed()) {
      EXPECT_FALSE(decoder.error().empty()) << c.name;
      // A failed stream stays failed, whatever arrives next.
      Bytes good = wellFormed("ch", {});
      decoder.append(good.data(), good.size());
      EXPECT_EQ(decoder.next(f), FrameDecoder::Status::error) << c.name;
      // Bytes that arrive after the failure are dropped, so a broken stream cannot make the buffer
      // grow.
      EXPECT_EQ(decoder.buffered(), 0u) << c.name;
    }
  }
}

TEST(FrameCodecTest, ErrorAfterGoodFramesKeepsThem) {
  Bytes stream = wellFormed("one", {1});
  // Kind 9 is invalid while the lengths are right, so the error comes from the second frame alone
  // and must not swallow the first one, which arrived in the same append.
  Bytes bad = wellFormed("two", {2}, 9);
  stream.insert(stream.end(), bad.begin(), bad.end());
  FrameDecoder decoder;
  decoder.append(stream.data(), stream.size());
  Frame f;
  ASSERT_EQ(decoder.next(f), FrameDecoder::Status::frame);
  EXPECT_EQ(f.channel, "one");
  EXPECT_EQ(decoder.next(f), FrameDecoder::Status::error);
}

TEST(FrameCodecTest, OversizedHeaderFailsBeforeBuffering) {
  // The announced length alone decides; the decoder does not wait for 32 MiB.
  Bytes head = rawFrame(kMaxFrameBody + 1, 1, 1, 2, "ch", {});
  FrameDecoder decoder;
  // Just the 4 length bytes go in, so neither the kind nor the channel can be what causes the
  // error.
  decoder.append(head.data(), 4);
  Frame f;
  EXPECT_EQ(decoder.next(f), FrameDecoder::Status::error);
}

TEST(FrameCodecTest, EncodeRefusesFramesBreakingLimits) {
  // One broken rule per entry. The third has a payload that fits the limit by itself, but the 11
  // fixed bytes and the 2 of the channel push the body 13 bytes past it.
  const Frame bad[] = {
      {FrameKind::message, 1, "", {}},
      {FrameKind::message, 1, std::string(kMaxChannelName + 1, 'x'), {}},
      {FrameKind::message, 1, "ch", Bytes(kMaxFrameBody, 0)},
      {FrameKind::reply, 0, "", {}},
      {FrameKind::reply, 1, "ch", {}},
      {static_cast<FrameKind>(7), 1, "ch", {}},
      {FrameKind::message, 1, "a\tb", {}},
  };
  for (const auto& f : bad) EXPECT_THROW(encodeFrame(f), FrameError) << f.channel.size();
  // The limit is inclusive: fixed part, one channel byte and this payload add up to exactly
  // kMaxFrameBody, and the length field comes on top of that.
  const Frame largest{FrameKind::message, 1, "c", Bytes(kMaxFrameBody - kFrameFixedBody - 1, 0)};
  EXPECT_EQ(encodeFrame(largest).size(), kFrameLengthSize + kMaxFrameBody);
}

}  // namespace
}  // namespace hostlink
