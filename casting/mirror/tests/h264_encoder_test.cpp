/*
 * Checks the path from a captured picture to encoded H.264 units, and the size arithmetic on both
 * sides of it. Frames go into a real encoder, which makes its session when the first one arrives
 * and reports parameter sets and units to a recording delegate. The session is kept while the
 * aspect stays close and made again when it departs, which restarts the frame count and sends new
 * parameter sets. The last tests work out the capture scale and the hardware output size without
 * encoding anything.
 */
#include "casting/mirror/h264_encoder.h"

#include <gtest/gtest.h>

#include "casting/mirror/screen_recorder.h"
#include "casting/session/miv_log.h"

namespace casting {
namespace {

// Keeps the callbacks in order of arrival, because the tests require the parameter sets to come
// before the first key unit. The sets are overwritten each time, while units pile up.
struct Units : H264EncoderDelegate {
  void gotSpsPps(const std::vector<uint8_t>& s, const std::vector<uint8_t>& p,
                 MVSize size) override {
    events.push_back("sps");
    sps = s, pps = p, recSize = size;
  }
  void gotEncodedData(const std::vector<uint8_t>& data, bool key) override {
    events.push_back(key ? "key" : "unit");
    units.push_back(data);
  }
  std::vector<std::string> events;
  std::vector<uint8_t> sps, pps;
  MVSize recSize;
  std::vector<std::vector<uint8_t>> units;
};

TEST(H264EncoderTest, OutputSizeFollowsTheAspect) {
  // The picture is fitted into 1920 × 1080, enlarged if need be, and fractions are cut. 1440 × 900
  // is narrower than 16:9, so the height is 1080 and the width 1080 × 1.6 = 1728. 3440 × 1440 is
  // wider, so the width is 1920 and the height 803.7, cut to 803.
  const struct {
    int w, h;
    MVSize size;
  } cases[] = {{1440, 900, {1728, 1080}}, {2560, 1080, {1920, 810}}, {1920, 1080, {1920, 1080}},
               {1280, 720, {1920, 1080}}, {3440, 1440, {1920, 803}}, {1080, 1920, {607, 1080}},
               {1024, 768, {1440, 1080}}};
  for (const auto& c : cases)
    EXPECT_EQ(H264Encoder::outputSizeFor(c.w, c.h), c.size) << c.w << "x" << c.h;
}

TEST(H264EncoderTest, BitRateIsOutStreamShiftedBy26In32Bits) {
  EXPECT_EQ(H264Encoder::averageBitRate(3), 201326592);
  EXPECT_EQ(H264Encoder::averageBitRate(1), 67108864);
  // 31 is the largest value that stays positive; 32 × 2^26 is already 2^31, one more than a signed
  // 32-bit number holds.
  EXPECT_EQ(H264Encoder::averageBitRate(31), 2080374784);
  // 32 bits wrap: 40 × 2^26 = 2684354560 reads as -1610612736, 64 × 2^26 as 0.
  EXPECT_EQ(H264Encoder::averageBitRate(40), -1610612736);
  EXPECT_EQ(H264Encoder::averageBitRate(64), 0);
  EXPECT_EQ(H264Encoder::averageBitRate(0), 0);
}

TEST(H264EncoderTest, WithoutAnAverageBitRateTheEncoderStillEncodes) {
  // These give rates of 0 and -1610612736, neither of them usable as an average, and the session
  // must still be made.
  for (int32_t outStream : {0, 40}) {
    H264Encoder encoder;
    Units got;
    encoder.delegate = &got;
    encoder.outStream = outStream;
    encoder.encodeFrameImageBuffer(MVPixelBuffer::filled(320, 180, 10, 200, 30));
    ASSERT_TRUE(encoder.hasSession()) << outStream;
    ASSERT_GE(got.events.size(), 2u) << outStream;
    EXPECT_EQ(got.events[0], "sps");
    EXPECT_EQ(got.events[1], "key");
  }
}

TEST(H264EncoderTest, TheWalkHandsOverEachUnitAndStopsAtAnOverrun) {
  // Each unit is a four-byte big-endian length and its payload. The lengths 2, 1 and 3 give sizes
  // 6, 5 and 7, as the prefix is handed over with the payload.
  const std::vector<uint8_t> three{0, 0, 0, 2, 0x65, 1, 0, 0, 0, 1, 0x65, 0, 0, 0, 3, 0x65, 2, 3};
  std::vector<size_t> sizes;
  EXPECT_EQ(H264Encoder::walkNalUnits(three.data(), three.size(),
                                      [&](const uint8_t*, size_t n) { sizes.push_back(n); }),
            3u);
  EXPECT_EQ(sizes, (std::vector<size_t>{6, 5, 7}));
  // A length of zero gives no unit.
  const std::vector<uint8_t> four{0, 0, 0, 0};
  EXPECT_EQ(H264Encoder::walkNalUnits(four.data(), 4, [](const uint8_t*, size_t) {}), 0u);
  // The second length claims far more than the one byte that is left, so the walk ends with the
  // first unit counted.
  const std::vector<uint8_t> overrun{0, 0, 0, 2, 0x65, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x65};
  EXPECT_EQ(
      H264Encoder::walkNalUnits(overrun.data(), overrun.size(), [](const uint8_t*, size_t) {}), 1u);
}

TEST(H264EncoderTest, FramesBecomeParameterSetsAndUnitsAndTheSessionFollowsTheAspect) {
  H264Encoder encoder;
  Units got;
  encoder.delegate = &got;
  EXPECT_EQ(encoder.keyInterval, 300);
  // No session was prepared: the first frame makes it and takes the output size from its own
  // aspect.
  encoder.encodeFrameImageBuffer(MVPixelBuffer::filled(320, 180, 10, 200, 30));
  ASSERT_TRUE(encoder.hasSession());
  EXPECT_EQ(encoder.outputSize, (MVSize{1920, 1080}));
  ASSERT_GE(got.events.size(), 2u);
  EXPECT_EQ(got.events[0], "sps");
  EXPECT_EQ(got.events[1], "key");
  EXPECT_EQ(got.recSize, (MVSize{1920, 1080}));
  // Parameter sets begin with a start code, while the units below carry a length in the same four
  // bytes.
  EXPECT_EQ((std::vector<uint8_t>(got.sps.begin(), got.sps.begin() + 4)),
            (std::vector<uint8_t>{0, 0, 0, 1}));
  // The low five bits of the byte after the start code are the unit type: 7 is a sequence and 8 a
  // picture parameter set.
  EXPECT_EQ(got.sps[4] & 0x1F, 7);
  EXPECT_EQ(got.pps[4] & 0x1F, 8);
  EXPECT_EQ(got.sps[5], 100);  // high profile
  for (const auto& unit : got.units) {
    const size_t length = (unit[0] << 24) | (unit[1] << 16) | (unit[2] << 8) | unit[3];
    EXPECT_EQ(length + 4, unit.size());
  }
  // A 1366 by 768 picture keeps the 16:9 session; 1440 by 900 does not.
  for (int i = 1; i < 10; ++i)
    encoder.encodeFrameImageBuffer(
        MVPixelBuffer::filled(1366, 768, 0, 0, static_cast<uint8_t>(i * 20)));
  // One frame before the loop and nine in it. 1366 / 768 = 1.779 against 1.778 is close enough to
  // keep the session, so the count runs on.
  EXPECT_EQ(encoder.frameCount, 10);
  EXPECT_EQ(encoder.width, 1920);
  // Cleared so that the first event afterwards shows whether the new session sent its parameter
  // sets again.
  got.events.clear();
  encoder.encodeFrameImageBuffer(MVPixelBuffer::filled(1440, 900, 1, 2, 3));
  EXPECT_EQ(encoder.outputSize, (MVSize{1728, 1080}));
  // 1440 / 900 = 1.6 departs by 0.178, so a new session was made and its count began with this
  // frame.
  EXPECT_EQ(encoder.frameCount, 1);
  ASSERT_FALSE(got.events.empty());
  EXPECT_EQ(got.events[0], "sps");
  EXPECT_EQ(got.recSize, (MVSize{1728, 1080}));
  encoder.end();
  EXPECT_FALSE(encoder.hasSession());
}

// A picture is judged by its rows alone, whatever its side.
TEST(PixelBufferTest, WidePicturesAreValidWhenTheirRowsAreThere) {
  MVPixelBuffer wide = MVPixelBuffer::filled(16400, 2, 1, 2, 3);
  EXPECT_TRUE(wide.valid());
  wide.bgra.pop_back();
  EXPECT_FALSE(wide.valid());
  MVYuvBuffer tall = MVYuvBuffer::filled(3, 16401, 16, 128, 128);
  EXPECT_TRUE(tall.valid());
  // One byte missing from a single chroma plane is enough to make the picture invalid.
  tall.v.resize(tall.v.size() - 1);
  EXPECT_FALSE(tall.valid());
  MVPixelBuffer narrowRows = MVPixelBuffer::filled(8, 8, 0, 0, 0);
  // A row of 8 pixels takes 32 bytes, so a stride of 31 would make rows overlap.
  narrowRows.stride = 8 * 4 - 1;
  EXPECT_FALSE(narrowRows.valid());
}

// An aspect that departs by 0.1 as a float, just over the double 0.1, makes
// the session again: 338 × 180 against 16:9.
TEST(H264EncoderTest, AnAspectOfATenthAsAFloatMakesTheSessionAgain) {
  H264Encoder encoder;
  Units got;
  encoder.delegate = &got;
  // Gives the frame a 16:9 session to be compared with; otherwise it would make the first session
  // and test nothing.
  encoder.prepareEncodeWithWidth(1920, 1080);
  encoder.encodeFrameImageBuffer(MVPixelBuffer::filled(338, 180, 10, 20, 30));
  // 1920 × 180 / 338 = 1022.5, cut to 1022.
  EXPECT_EQ(encoder.outputSize, (MVSize{1920, 1022}));
  EXPECT_EQ(encoder.frameCount, 1);
}

// A session that cannot be made logs its creation and its preparation, as
// the set-up goes on; the next frame tries again.
TEST(H264EncoderTest, AFailedSessionLogsItsCreationAndPreparation) {
  std::vector<std::string> lines;
  MIVLog::redirectMIVLogToTarget(
      [&](const std::string& line, unsigned) { lines.push_back(line); });
  H264Encoder encoder;
  encoder.prepareEncodeWithWidth(20000, 2);
  // The target holds a reference to lines, so it is removed before lines goes out of scope.
  MIVLog::redirectMIVLogToTarget(nullptr);
  EXPECT_FALSE(encoder.hasSession());
  const char* const expected[] = {"硬件编码器开启失败！status", "期望帧率 fps ---- 30",
                                  "video -- before encode -- 编码器开启失败 line"};
  // Moves on only when the awaited text is found, so the three must appear in this order, with
  // other lines allowed between them.
  size_t at = 0;
  for (const auto& line : lines)
    if (at < std::size(expected) && line.find(expected[at]) != std::string::npos) ++at;
  EXPECT_EQ(at, std::size(expected));
}

TEST(H264EncoderTest, ABrokenBufferIsSkipped) {
  H264Encoder encoder;
  Units got;
  encoder.delegate = &got;
  MVPixelBuffer bad = MVPixelBuffer::filled(64, 64, 0, 0, 0);
  // 64 × 64 pixels need at least 16384 bytes. The frame is dropped before a session is made, so
  // the delegate hears nothing.
  bad.bgra.resize(100);
  encoder.encodeFrameImageBuffer(bad);
  EXPECT_FALSE(encoder.hasSession());
  EXPECT_TRUE(got.events.empty());
}

}  // namespace
}  // namespace casting

namespace casting {
namespace {

// The height decides the factor; the software path also fits the width.
TEST(CaptureScaleTest, TheHeightDecidesAndTheSoftwarePathFitsTheWidthToo) {
  // Points times p and q give pixels, and the factor is kept to three decimals. 1080 / 1600 =
  // 0.675 takes 2560 to 1728. 1920 / 3440 becomes 0.558, and 3440 × 0.558 = 1919.5 is cut to 1919,
  // which is why that width falls short of 1920.
  const struct {
    MVSize points;
    double p, q;
    bool fitWidth;
    float factor;
    MVSize size;
  } cases[] = {
      {{1280, 800}, 2, 2, false, 0.675f, {1728, 1080}},  // 2560 × 1600 pixels
      {{1280, 800}, 2, 2, true, 0.675f, {1728, 1080}},
      {{1440, 900}, 1, 1, false, 1.0f, {1440, 900}},  // fits
      {{1920, 1080}, 1, 1, true, 1.0f, {1920, 1080}},  // exactly the stream
      // 21:9, only the width too large: the height alone gives the factor.
      {{3440, 1440}, 1, 1, false, 0.75f, {2580, 1080}},
      {{2560, 1080}, 1, 1, false, 1.0f, {2560, 1080}},
      {{3440, 1440}, 1, 1, true, 0.558f, {1919, 803}},
      {{2560, 1080}, 1, 1, true, 0.75f, {1920, 810}},
      {{1728, 1117}, 2, 2, false, 0.483f, {1669, 1079}},  // a tall laptop screen
  };
  for (const auto& c : cases) {
    const auto scale =
        NXScreenRecorder::captureScale(c.points, c.p, c.q, {1920, 1080}, c.fitWidth);
    EXPECT_FLOAT_EQ(scale.factor, c.factor) << c.points.width << " " << c.fitWidth;
    EXPECT_EQ(scale.recorderScreenSize, c.size) << c.points.width << " " << c.fitWidth;
  }
}

TEST(CaptureScaleTest, TheHardwareOutputKeepsTheEvenCaptureAspect) {
  // The expected sides are even: 1919 × 803 widened to 1920 has about 803 rows and comes out as
  // 802. A capture smaller than the stream is enlarged, as 1440 × 900 is to 1728 × 1080.
  const std::pair<MVSize, MVSize> cases[] = {{{1728, 1080}, {1728, 1080}},
                                             {{1919, 803}, {1920, 802}},
                                             {{1440, 900}, {1728, 1080}},
                                             {{1920, 1080}, {1920, 1080}}};
  for (const auto& [capture, out] : cases)
    EXPECT_EQ(NXScreenRecorder::hardwareOutputSize(capture, {1920, 1080}), out) << capture.width;
}

}  // namespace
}  // namespace casting
