#include "casting/mirror/software_h264_encoder.h"

#include <gtest/gtest.h>

#include <climits>

#include "casting/mirror/tests/stub_recorder.h"

namespace casting {
namespace {

struct Recorder : testing::StubRecorder, NXScreenRecorderDelegate {
  Recorder() { delegate = this; }
  void updateInputScaleFactor(int64_t w, int64_t h) override {
    rescaled.push_back({double(w), double(h)});
  }
  void gotSpsPps(const std::vector<uint8_t>& s, const std::vector<uint8_t>& p,
                 MVSize size) override {
    events.push_back("sps");
    sps = s, pps = p, recSize = size;
  }
  void gotEncodedData(const std::vector<uint8_t>& d, bool key) override {
    events.push_back(key ? "key" : "p");
    pictures.push_back(d);
  }
  void gotVideoEncodedUDPAllData(const std::vector<uint8_t>& d, size_t n) override {
    EXPECT_EQ(d.size(), n);
    records.push_back(d);
  }
  std::vector<std::string> events;
  std::vector<uint8_t> sps, pps;
  MVSize recSize;
  std::vector<std::vector<uint8_t>> pictures, records;
  std::vector<MVSize> rescaled;
};

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

TEST(SoftwareH264EncoderTest, RateSettingsOfOutStream) {
  EXPECT_EQ(NXScreenRecorderX264::bitRateKbps(3), 3145);
  EXPECT_EQ(NXScreenRecorderX264::vbvKbps(3), 3774);
  // A limit past an int is the largest int of its sign.
  EXPECT_EQ(NXScreenRecorderX264::vbvKbps(INT32_MAX), INT32_MAX);
  EXPECT_EQ(NXScreenRecorderX264::vbvKbps(INT32_MIN), INT32_MIN);
}

TEST(SoftwareH264EncoderTest, AnyFrameRateIsHandedToTheEncoder) {
  // 0 leaves the rate and the key interval to x264; 100000000 × 30 wraps in 32 bits.
  for (int32_t fps : {0, 100000000}) {
    Recorder r;
    r.recFps = fps;
    NXScreenRecorderX264 x264(r);
    ASSERT_EQ(x264.initVideoX264Width(320, 180), 0) << fps;
    const auto frame = MVYuvBuffer::filled(320, 180, 120, 90, 200);
    x264.videoEncodeCVImageBuffer(&frame);
    ASSERT_GE(r.events.size(), 2u) << fps;
    EXPECT_EQ(r.events[0], "sps");
    EXPECT_EQ(r.events[1], "key");
  }
}

TEST(SoftwareH264EncoderTest, AnIdrPictureGivesParameterSetsThenALengthPrefixedKeyFrame) {
  Recorder r;
  NXScreenRecorderX264 x264(r);
  ASSERT_EQ(x264.initVideoX264Width(320, 180), 0);
  const auto frame = MVYuvBuffer::filled(320, 180, 120, 90, 200);
  x264.videoEncodeCVImageBuffer(&frame);
  x264.videoEncodeCVImageBuffer(&frame);
  ASSERT_EQ(r.events, (std::vector<std::string>{"sps", "key", "p"}));
  EXPECT_EQ((std::vector<uint8_t>(r.sps.begin(), r.sps.begin() + 5)),
            (std::vector<uint8_t>{0, 0, 0, 1, 0x67}));
  EXPECT_EQ(r.pps[4], 0x68);
  EXPECT_EQ(r.recSize, (MVSize{320, 180}));
  // Each slice with its length in front, no start code, no SEI.
  for (const auto& picture : r.pictures) {
    size_t at = 0;
    while (at < picture.size()) {
      const uint32_t n = be32(picture, at);
      ASSERT_LE(at + 4 + n, picture.size());
      const uint8_t header = picture[at + 4];
      EXPECT_TRUE(header == 0x65 || header == 0x41) << int(header);
      at += 4 + n;
    }
    EXPECT_EQ(at, picture.size());
  }
  EXPECT_EQ(r.pictures[0][4], 0x65);
}

TEST(SoftwareH264EncoderTest, SizeChangesReopenAndOversizeFramesAreDroppedWithThirtyMore) {
  Recorder r;
  r.maxOutputSize = {1920, 1080};
  NXScreenRecorderX264 x264(r);
  ASSERT_EQ(x264.initVideoX264Width(1280, 720), 0);
  const struct {
    int w, h, encW, encH;
  } sizes[] = {{1281, 720, 1280, 720}, {1284, 720, 1284, 720}, {1283, 721, 1282, 720}};
  for (const auto& c : sizes) {
    ASSERT_EQ(x264.initVideoX264Width(1280, 720), 0);  // each from a 1280 by 720 encoder
    const auto f = MVYuvBuffer::filled(c.w, c.h, 16, 128, 128);
    x264.videoEncodeCVImageBuffer(&f);
    EXPECT_EQ(x264.width(), c.encW) << c.w << "x" << c.h;
    EXPECT_EQ(x264.height(), c.encH);
  }
  const auto tiny = MVYuvBuffer::filled(1, 1, 0, 0, 0);
  x264.videoEncodeCVImageBuffer(&tiny);
  EXPECT_EQ(x264.width(), 1282);
  const size_t before = r.pictures.size();
  const auto wide = MVYuvBuffer::filled(1921, 1080, 0, 0, 0);
  x264.videoEncodeCVImageBuffer(&wide);
  EXPECT_EQ(r.discardFrame, 30);
  ASSERT_EQ(r.rescaled.size(), 1u);
  EXPECT_EQ(r.rescaled[0], (MVSize{1921, 1080}));
  const auto ok = MVYuvBuffer::filled(1282, 720, 0, 0, 0);
  for (int i = 0; i < 30; ++i) x264.videoEncodeCVImageBuffer(&ok);
  EXPECT_EQ(r.pictures.size(), before);
  x264.videoEncodeCVImageBuffer(&ok);
  EXPECT_EQ(r.pictures.size(), before + 1);
}

TEST(SoftwareH264EncoderTest, TheDatagramFormNumbersItsRecords) {
  Recorder r;
  r.isOpenUdp = true;
  NXScreenRecorderX264 x264(r);
  ASSERT_EQ(x264.initVideoX264Width(160, 90), 0);
  const auto f = MVYuvBuffer::filled(160, 90, 50, 60, 70);
  x264.videoEncodeCVImageBuffer(&f);
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_TRUE(r.events.empty());
  const auto& sets = r.records[0];
  EXPECT_EQ(be32(sets, 0), 1u);
  EXPECT_EQ(be32(sets, 4), sets.size() - 8);
  EXPECT_EQ((std::vector<uint8_t>(sets.begin() + 8, sets.begin() + 13)),
            (std::vector<uint8_t>{0, 0, 0, 1, 0x67}));
  const auto& picture = r.records[1];
  EXPECT_EQ(be32(picture, 0), 2u);
  EXPECT_EQ(be32(picture, 4), picture.size() - 8);
  EXPECT_EQ((std::vector<uint8_t>(picture.begin() + 8, picture.begin() + 13)),
            (std::vector<uint8_t>{0, 0, 0, 1, 0x65}));
  EXPECT_EQ(r.h264DataCount, 2u);
  // Not recording: the frame goes nowhere.
  r.recording = false;
  x264.videoEncodeCVImageBuffer(&f);
  EXPECT_EQ(r.records.size(), 2u);
}

}  // namespace
}  // namespace casting
