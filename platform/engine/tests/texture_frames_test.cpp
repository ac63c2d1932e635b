/*
 * Checks how texture frames from the host are decoded, stored by id and announced. The store is
 * one instance for the whole process, so the tests that use it clear it before and after. Once
 * serve has installed a handler on a messenger, an encoded frame that arrives there replaces the
 * one with the same id and the listeners are told the id. A message that cannot be decoded changes
 * nothing.
 */
#include "platform/engine/texture_frames.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/channels/standard_codec.h"
#include "platform/channels/testing/allocation_limit.h"
#include "platform/channels/testing/loopback_messenger.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

// The byte count is given apart from width and height so that a test can make them disagree. Byte
// i holds i modulo 256.
EncodableValue frame(int64_t id, int64_t w, int64_t h, size_t bytes) {
  std::vector<uint8_t> data(bytes);
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(i);
  return EncodableMap{{"textureId", id}, {"width", w}, {"height", h}, {"bgra", data}};
}

TEST(TextureFramesTest, DecodesOnlyWellFormedFrames) {
  // Two pixels by one at four bytes each make exactly 8.
  const auto ok = engine::decodeTextureFrame(frame(7, 2, 1, 8));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->textureId, 7);
  EXPECT_EQ(ok->image.size(), QSize(2, 1));
  // BGRA bytes 0,1,2,3: blue 0, green 1, red 2, alpha 3.
  EXPECT_EQ(ok->image.pixel(0, 0), qRgba(2, 1, 0, 3));
  // In turn: one byte short, no width, negative sides whose product still gives 8 bytes, a side
  // one over the limit with a matching length, an id of the wrong type, and a value that is no
  // map. The third and fourth pass a check of the length alone.
  const std::vector<EncodableValue> bad = {
      frame(7, 2, 1, 7),
      frame(7, 0, 1, 0),
      frame(7, -2, -1, 8),
      frame(7, engine::kMaxTextureSide + 1, 1, 4 * (engine::kMaxTextureSide + 1)),
      EncodableMap{{"textureId", "7"}, {"width", int64_t{1}}, {"height", int64_t{1}},
                   {"bgra", std::vector<uint8_t>(4)}},
      EncodableValue("frame"),
  };
  for (const auto& b : bad) EXPECT_FALSE(engine::decodeTextureFrame(b));
}

TEST(TextureFramesTest, ANewFrameReplacesTheOldAndListenersHear) {
  channels::testing::LoopbackMessenger loop;
  auto& frames = engine::TextureFrames::instance();
  frames.clear();
  frames.serve(loop.first());
  std::vector<int64_t> heard;
  auto listener = frames.listen([&](int64_t id) { heard.push_back(id); });
  const channels::StandardMessageCodec codec;
  for (auto message : {frame(3, 1, 1, 4), frame(3, 2, 2, 16)}) {
    const auto bytes = codec.encode(message);
    loop.second().send(engine::kTextureFrameChannel, bytes.data(), bytes.size());
  }
  // Must be dropped quietly: heard keeps two entries and frame 3 its last size.
  const auto junk = std::vector<uint8_t>{13, 200};
  loop.second().send(engine::kTextureFrameChannel, junk.data(), junk.size());
  EXPECT_EQ(heard, (std::vector<int64_t>{3, 3}));
  EXPECT_EQ(frames.frame(3).size(), QSize(2, 2));
  EXPECT_TRUE(frames.frame(4).isNull());
  frames.clear();
}

// Keeps the handlers the engine side installs, to call them with bytes of the test's choosing.
struct HandlerCapture : channels::BinaryMessenger {
  void send(const std::string&, const uint8_t*, size_t, channels::BinaryReply) const override {}
  void setMessageHandler(const std::string& channel,
                         channels::BinaryMessageHandler handler) override {
    // Setting a channel again replaces its handler.
    handlers[channel] = std::move(handler);
  }
  std::map<std::string, channels::BinaryMessageHandler> handlers;
};

// A frame whose decode runs out of memory is dropped like one that does not decode: the host
// gets its reply and the frame before stays.
TEST(TextureFramesTest, AFrameWhoseDecodeRunsOutOfMemoryIsDropped) {
  HandlerCapture capture;
  auto& frames = engine::TextureFrames::instance();
  frames.clear();
  frames.serve(capture);
  const auto& handler = capture.handlers.at(engine::kTextureFrameChannel);
  const channels::StandardMessageCodec codec;
  const auto small = codec.encode(frame(3, 1, 1, 4));
  // A message may come without a reply function, so the handler must cope with null.
  handler(small.data(), small.size(), nullptr);
  ASSERT_EQ(frames.frame(3).size(), QSize(1, 1));

  // Encoded before the limit applies, so only the decoding can run short. The pixels take 4 * 512
  // * 512 = 1048576 bytes, far above the 65536 allowed below.
  const auto large = codec.encode(frame(3, 512, 512, 4 * 512 * 512));
  bool replied = false;
  {
    channels::testing::ScopedAllocationLimit limit(64 << 10);
    EXPECT_NO_THROW(handler(large.data(), large.size(),
                            [&replied](const uint8_t*, size_t) { replied = true; }));
    // Proves that the limit was really hit; without a refused allocation the test would say
    // nothing.
    EXPECT_GE(limit.refused(), 1u);
  }
  EXPECT_TRUE(replied);
  // Both frames use id 3, so a stored large frame would show here as 512 by 512.
  EXPECT_EQ(frames.frame(3).size(), QSize(1, 1));
  frames.clear();
}

}  // namespace
