#include "qemedia/core/rfb_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <random>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define QEMEDIA_COUNTS_ALLOCATIONS 1
#endif
#endif

#include "qemedia/tests/log_capture.h"
#include "qemedia/tests/rfb_test_decoder.h"

namespace qemedia {
namespace {

using Bytes = std::vector<uint8_t>;

// Blue, green, red, unused: soft gradients with a few sharp bars, as a desktop has.
Bytes pattern(uint16_t w, uint16_t h) {
  Bytes p(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p[(size_t(y) * w + x) * 4];
      px[0] = static_cast<uint8_t>(x * 255 / w);
      px[1] = static_cast<uint8_t>(y * 255 / h);
      px[2] = (x / 16) % 2 ? 220 : 30;
      px[3] = 0;
    }
  return p;
}

double meanDifference(const Bytes& a, const Bytes& b, int* worst) {
  double sum = 0;
  *worst = 0;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (i % 4 == 3) continue;
    const int d = std::abs(int(a[i]) - int(b[i]));
    sum += d;
    *worst = std::max(*worst, d);
    ++n;
  }
  return sum / double(n);
}

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

TEST(ChangedTilesTest, OnePixelMarksOneTile) {
  const uint16_t w = 100, h = 90;
  Bytes before(size_t(w) * h * 4, 0), now = before;
  now[(40 * w + 60) * 4] = 1;
  const auto tiles = changedTiles(now.data(), before.data(), w, h);
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].x, 32);
  EXPECT_EQ(tiles[0].y, 40);
  EXPECT_EQ(tiles[0].width, 32);
  EXPECT_EQ(tiles[0].height, 32);
  // At the right and bottom edges the tile is clipped.
  now[(80 * w + 99) * 4 + 2] = 9;
  const auto edge = changedTiles(now.data(), before.data(), w, h);
  ASSERT_EQ(edge.size(), 2u);
  EXPECT_EQ(edge[1].x, 96);
  EXPECT_EQ(edge[1].y, 80);
  EXPECT_EQ(edge[1].width, 4);
  EXPECT_EQ(edge[1].height, 10);
  EXPECT_TRUE(changedTiles(before.data(), before.data(), w, h).empty());
}

TEST(RfbEncoderTest, AKeyFrameDecodesToTheScreen) {
  RfbEncoder encoder;
  const uint16_t w = 320, h = 200;
  ASSERT_EQ(encoder.setScreen(w, h, 24), 0);
  const Bytes screen = pattern(w, h);
  VideoFrame out;
  ASSERT_EQ(encoder.encode({screen.data(), uint32_t(screen.size())}, true, out), 0);
  ASSERT_GT(out.size, 4u);
  EXPECT_EQ(out.data[0], 0);  // FramebufferUpdate
  Bytes picture(screen.size(), 0);
  ASSERT_TRUE(testing::decodeOnto(out.data, out.size, w, h, picture));
  int worst = 0;
  EXPECT_LT(meanDifference(picture, screen, &worst), 2.0);
  EXPECT_LT(worst, 48);
  EXPECT_EQ(Bytes(screen.begin(), screen.end()), pattern(w, h));  // the grab is left as it was
  for (size_t i = 0, shown = 0; i < picture.size() && shown < 10; ++i)
    if (i % 4 != 3 && std::abs(int(picture[i]) - int(screen[i])) >= 48) {
      ++shown;
      ADD_FAILURE() << "pixel " << (i / 4) % w << "," << (i / 4) / w << " byte " << i % 4 << ": "
                    << int(picture[i]) << " for " << int(screen[i]);
    }

  // The same screen again, not a key frame: nothing changed, still one update, of no
  // rectangles, which leaves the viewer's picture as it was.
  VideoFrame again;
  ASSERT_EQ(encoder.encode({screen.data(), uint32_t(screen.size())}, false, again), 0);
  EXPECT_EQ(Bytes(again.data, again.data + again.size), (Bytes{0, 0, 0, 0}));
  const Bytes shown = picture;
  ASSERT_TRUE(testing::decodeOnto(again.data, again.size, w, h, picture));
  EXPECT_EQ(picture, shown);
}

TEST(RfbEncoderTest, OneChangedPixelSendsOneTileThatDecodesAlone) {
  RfbEncoder encoder;
  const uint16_t w = 640, h = 480;
  ASSERT_EQ(encoder.setScreen(w, h, 24), 0);
  Bytes screen = pattern(w, h);
  VideoFrame out;
  ASSERT_EQ(encoder.encode({screen.data(), uint32_t(screen.size())}, true, out), 0);
  Bytes picture(screen.size(), 0);
  ASSERT_TRUE(testing::decodeOnto(out.data, out.size, w, h, picture));

  uint8_t* px = &screen[(40 * w + 100) * 4];
  px[0] ^= 0xFF;
  px[1] ^= 0xFF;
  ASSERT_EQ(encoder.encode({screen.data(), uint32_t(screen.size())}, false, out), 0);
  ASSERT_GE(out.size, 16u);
  EXPECT_EQ(be16(out.data + 2), 1u);  // one rectangle
  EXPECT_EQ(be16(out.data + 4), 96u);
  EXPECT_EQ(be16(out.data + 6), 40u);
  EXPECT_EQ(be16(out.data + 8), 32u);
  EXPECT_EQ(be16(out.data + 10), 32u);
  EXPECT_EQ(out.data[15], 7);  // Tight
  // A new decoder: the frame needs no compression history of the first.
  ASSERT_TRUE(testing::decodeOnto(out.data, out.size, w, h, picture));
  int worst = 0;
  EXPECT_LT(meanDifference(picture, screen, &worst), 2.0);
  const uint8_t* got = &picture[(40 * w + 100) * 4];
  EXPECT_NEAR(got[0], px[0], 40);
  EXPECT_NEAR(got[1], px[1], 40);
}

TEST(RfbEncoderTest, RefusesWithoutAScreenOrWithAGrabOfAnotherSize) {
  testing::LogCapture log;
  RfbEncoder encoder;
  Bytes screen = pattern(64, 32);
  VideoFrame out;
  EXPECT_EQ(encoder.encode({screen.data(), uint32_t(screen.size())}, true, out), 22);
  EXPECT_EQ(log.count("[i]nullptr error: %s(%u)"), 1u);
  ASSERT_EQ(encoder.setScreen(64, 32, 24), 0);
  EXPECT_EQ(encoder.encode({screen.data(), uint32_t(screen.size() - 4)}, true, out), 22);
  EXPECT_EQ(out.size, 0u);
  EXPECT_EQ(log.count("[i]bool error: %s(%u)"), 1u);
  // A grab larger than the screen would overrun the last-frame copy: the check reports its condition.
  Bytes larger(screen.size() + 4, 0);
  EXPECT_EQ(encoder.encode({larger.data(), uint32_t(larger.size())}, true, out), 22);
  EXPECT_EQ(out.size, 0u);
  const auto lines = log.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       shareLogLine("[e][sharer]assertion failed: %s", "_lastFrame.size() >= cbBuffer")),
            1);
  EXPECT_EQ(encoder.encode({screen.data(), uint32_t(screen.size())}, true, out), 0);
  encoder.release();
  EXPECT_EQ(encoder.encode({screen.data(), uint32_t(screen.size())}, true, out), 22);
}

TEST(RfbEncoderTest, AnUpdateTooLargeIsNotGivenOutAndTheNextCoversTheScreen) {
  testing::LogCapture log;
  RfbEncoder encoder;
  const uint16_t w = 1920, h = 1080;
  ASSERT_EQ(encoder.setScreen(w, h, 24), 0);
  Bytes noise(size_t(w) * h * 4);
  std::mt19937 rng(7);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  VideoFrame out;
  ASSERT_EQ(encoder.encode({noise.data(), uint32_t(noise.size())}, true, out), 7);
  EXPECT_EQ(out.size, 0u);
  EXPECT_EQ(log.count("[e][sharer]frame too large: %u"), 1u);
  // Unchanged, not a key frame, still the whole screen: the viewer never got it.
  const Bytes calm = pattern(w, h);
  ASSERT_EQ(encoder.encode({calm.data(), uint32_t(calm.size())}, false, out), 0);
  Bytes picture(calm.size(), 0);
  ASSERT_TRUE(testing::decodeOnto(out.data, out.size, w, h, picture));
  int worst = 0;
  EXPECT_LT(meanDifference(picture, calm, &worst), 2.0);
}

// Each viewer that saw a photographic area made a JPEG decoder; a decoder made and ended
// again and again must not keep one per run.
TEST(RfbDecoderTest, AnEndedDecoderKeepsNoJpegState) {
#ifndef QEMEDIA_COUNTS_ALLOCATIONS
  GTEST_SKIP() << "the allocation count comes from AddressSanitizer";
#else
  RfbEncoder encoder;
  const uint16_t w = 320, h = 200;
  ASSERT_EQ(encoder.setScreen(w, h, 24), 0);
  const Bytes screen = pattern(w, h);
  VideoFrame out;
  ASSERT_EQ(encoder.encode({screen.data(), uint32_t(screen.size())}, true, out), 0);
  const Bytes frame(out.data, out.data + out.size);
  int shown = 0;
  const auto viewerRun = [&] {
    RfbDecoder decoder;
    ASSERT_EQ(decoder.configure(32, 24, w, h), 0);
    ASSERT_EQ(decoder.decode({frame.data(), uint32_t(frame.size())},
                             [&](const VideoFrame&) { ++shown; }),
              0);
  };
  viewerRun();  // first uses of the libraries
  const size_t before = __sanitizer_get_current_allocated_bytes();
  for (int i = 0; i < 8; ++i) viewerRun();
  const size_t after = __sanitizer_get_current_allocated_bytes();
  EXPECT_EQ(shown, 9);
  EXPECT_LT(after, before + 1024)
      << "grew by " << static_cast<long long>(after) - static_cast<long long>(before) << " bytes";
#endif
}

// A frame the client gives up on early leaves most of it unwritten: the writer meets a socket
// whose reader has gone. That must end the frame, not the process (SIGPIPE at its default).
TEST(RfbDecoderDeathTest, AFrameTheClientStopsReadingDoesNotRaiseSigpipe) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGPIPE, SIG_DFL);
        RfbDecoder decoder;
        if (decoder.configure(32, 24, 16, 16) != 0) std::_Exit(2);
        // An unknown message type first, then far more than a socket buffer holds.
        Bytes frame(kMaxEncodedFrame - 1, 0x7F);
        for (int run = 0; run < 5; ++run) {
          if (decoder.decode({frame.data(), uint32_t(frame.size())}, nullptr) != 0) std::_Exit(3);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qemedia
