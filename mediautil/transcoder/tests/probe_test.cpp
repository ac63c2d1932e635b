/*
 * Calls the probing, thumbnail, rotation and text functions directly and holds their results
 * against independent answers: ffprobe and ffmpeg output, a plain reference loop, or literal
 * bytes. Both fixtures give each case a scratch folder with a log in it. Several failures share
 * one return code, so the cases also search the log for the message. Reading the log shuts the
 * logging library down, but the file logger stays held, so later calls still log and loops may
 * read it again and again. Frames made here belong to the test, which frees them.
 */
#include "mediautil/transcoder/probe.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "mediautil/transcoder/tests/fixtures.h"

namespace mtx {
namespace {

using testing::fixture;
using testing::probeValue;
using testing::readText;
namespace fs = std::filesystem;

class ProbeTest : public testing::LoggedTest {};

TEST_F(ProbeTest, ReportsWhatFfprobeSees) {
  for (const char* name : {"hd1080.mp4", "hd720.mov", "ntsc.mp4"}) {
    const std::string file = fixture(name);
    file_meta_info info{};
    ASSERT_EQ(check_file(file.c_str(), &info), 0) << name;
    EXPECT_EQ(info.width, std::stoi(probeValue(file, "stream=width", "width"))) << name;
    EXPECT_EQ(info.height, std::stoi(probeValue(file, "stream=height", "height"))) << name;
    // The record carries the video stream's own rate in whole kbit/s, the remainder dropped.
    EXPECT_EQ(info.bitrate, std::stoll(probeValue(file, "stream=bit_rate", "bit_rate")) / 1000)
        << name;
    const std::string rate = probeValue(file, "stream=avg_frame_rate", "avg_frame_rate");
    // ffprobe prints the rate as a fraction, such as 30000/1001. Both parts are divided as
    // doubles, giving 29.97, and the cast below cuts that to 29 as check_file does.
    const double fps = std::stod(rate.substr(0, rate.find('/'))) /
                       std::stod(rate.substr(rate.find('/') + 1));
    EXPECT_EQ(info.fps, static_cast<int>(fps)) << name;
    // Durations are rounded up to whole seconds: 10.2 s counts as 11.
    EXPECT_EQ(info.duration,
              static_cast<int>(std::ceil(std::stod(probeValue(file, "stream=duration", "duration")))))
        << name;
  }
  // 29.97 fps for 10.2 s; the log has the real rate and the whole file's bit rate.
  file_meta_info info{};
  const std::string ntsc = fixture("ntsc.mp4");
  ASSERT_EQ(check_file(ntsc.c_str(), &info), 0);
  EXPECT_EQ(info.fps, 29);
  EXPECT_EQ(info.duration, 11);
  const std::string text = log();
  EXPECT_NE(text.find("  Frame Rate: 29.97 fps"), std::string::npos) << text;
  EXPECT_NE(text.find("  Duration: 11 seconds"), std::string::npos) << text;
  // The empty selector leaves out ffprobe's stream choice, since this rate belongs to the
  // container. It counts audio and overhead too, so it differs from the rate in the record.
  const long long fileRate = std::stoll(probeValue(ntsc, "format=bit_rate", "bit_rate", ""));
  EXPECT_NE(text.find("  Bitrate: " + std::to_string(fileRate / 1000) + " kbps"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Video Stream 0: "), std::string::npos);
}

TEST_F(ProbeTest, RefusalsLeaveTheRecordAlone) {
  const std::string junk = (dir_ / "junk.mp4").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // file is probed.
  std::ofstream(junk) << "not a video at all";
  const struct {
    std::string path;
    int result;
    const char* line;
  } cases[] = {
      {fixture("clip.mkv"), -8,
       "Only MP4/MOV is supported,             but the current file type is matroska,webm."},
      {fixture("audio.mp4"), -10, "No video stream found."},
      {(dir_ / "missing.mp4").string(), -10, "Could not open input file"},
      {junk, -10, "ffmpeg ret: Invalid data found when processing input"},
      {"", -1, nullptr},
  };
  for (const auto& c : cases) {
    file_meta_info info{7, 7, 7, 7, 7};
    EXPECT_EQ(check_file(c.path.c_str(), &info), c.result) << c.path;
    // Five sevens make 35: no field may be written when the file is refused, not even those known
    // before the refusal.
    EXPECT_EQ(info.width + info.height + info.bitrate + info.fps + info.duration, 35) << c.path;
    // The empty path has no message to look for, only its code.
    if (c.line) EXPECT_NE(log().find(c.line), std::string::npos) << c.line;
  }
  EXPECT_EQ(check_file(fixture("hd720.mov").c_str(), nullptr), -1);
}

class ThumbnailTest : public testing::LoggedTest {
 protected:
  std::string jpeg(const char* name) const { return (dir_ / name).string(); }
  std::string size(const std::string& file) const {
    // Gives text such as 1280x720. probeValue returns one key at a time, so each half takes its
    // own ffprobe run.
    return probeValue(file, "stream=codec_name,width,height", "width") + "x" +
           probeValue(file, "stream=width,height", "height");
  }
};

TEST_F(ThumbnailTest, FirstPictureUprightAsJpeg) {
  const struct {
    const char* video;
    const char* size;
  } cases[] = {
      {"hd1080.mp4", "1920x1080"},
      {"portrait.mp4", "1080x1920"},  // 1920 × 1080 coded, shown turned
      {"clip.mkv", "320x240"},        // any container FFmpeg reads
      {"tenbit.mp4", "320x240"},
      {"yuv422r.mp4", "320x240"},    // turned, but 4:2:2 cannot be: left as it is
      {"twoframes.mp4", "320x240"},  // the decoder holds both frames until the end
  };
  for (const auto& c : cases) {
    const std::string out = jpeg((std::string(c.video) + ".jpg").c_str());
    ASSERT_EQ(get_video_thumb_pic(fixture(c.video).c_str(), out.c_str()), 0) << c.video;
    EXPECT_EQ(probeValue(out, "stream=codec_name", "codec_name"), "mjpeg");
    EXPECT_EQ(size(out), c.size) << c.video;
  }
  // This comes from yuv422r.mp4: a refused rotation is logged, but the thumbnail is still written
  // and the call returns 0.
  EXPECT_NE(log().find("Cannot rotate frame: unsupported pixel format."), std::string::npos);
  // Colours as FFmpeg shows the source: the JPEG is full range, the video is not.
  const auto rgb = [](const std::string& file) {
    // Cuts a 16 × 16 patch at x 100, y 500 and scales it to one pixel, so the output is three
    // bytes: red, green and blue. The same command reads the JPEG and the video, which leaves the
    // thumbnail's own conversion as the difference.
    return testing::run("ffmpeg -loglevel error -i '" + file +
                        "' -frames:v 1 -vf crop=16:16:100:500,scale=1:1 -f rawvideo -pix_fmt rgb24 -");
  };
  const std::string ours = rgb(jpeg("hd1080.mp4.jpg")), theirs = rgb(fixture("hd1080.mp4"));
  ASSERT_EQ(ours.size(), 3u);
  ASSERT_EQ(theirs.size(), 3u);
  // The margin of 6 allows for JPEG loss. The casts matter because plain char may be signed, and
  // 200 would then read as -56.
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(static_cast<unsigned char>(ours[i]), static_cast<unsigned char>(theirs[i]), 6) << i;
  // An earlier file is replaced.
  const std::string out = jpeg("again.jpg");
  std::ofstream(out) << "old";
  ASSERT_EQ(get_video_thumb_pic(fixture("hd720.mov").c_str(), out.c_str()), 0);
  EXPECT_EQ(size(out), "1280x720");
  // The file at the path is the one written: through a link, its target.
  const std::string link = jpeg("link.jpg");
  // The link points at the 1280 × 720 picture made just above. Writing through it must change that
  // file's size and leave the link in place; a writer that renamed a new file over the path would
  // lose the link.
  fs::create_symlink(out, link);
  ASSERT_EQ(get_video_thumb_pic(fixture("hd1080.mp4").c_str(), link.c_str()), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(size(out), "1920x1080");
}

// tiny.mp4 with every byte of its one frame zeroed: the video stream is
// there, but nothing in it decodes.
std::string undecodable(const fs::path& dir) {
  std::string bytes = readText(fixture("tiny.mp4"));
  const size_t mdat = bytes.find("mdat");
  EXPECT_NE(mdat, std::string::npos);
  // An MP4 box starts with its size in four big-endian bytes, followed by its four-letter type, so
  // the size sits just before the letters. The casts to uint8_t keep bytes from 0x80 up from being
  // extended with sign bits.
  const uint32_t size = (uint8_t(bytes[mdat - 4]) << 24) | (uint8_t(bytes[mdat - 3]) << 16) |
                        (uint8_t(bytes[mdat - 2]) << 8) | uint8_t(bytes[mdat - 1]);
  // The size counts the 8 header bytes as well. A box of 108 bytes has 100 of payload, starting
  // right after the letters. Nothing is inserted or removed, so the sample offsets in the index
  // still hold.
  std::fill_n(bytes.begin() + static_cast<ptrdiff_t>(mdat + 4), size - 8, '\0');
  const std::string path = (dir / "undecodable.mp4").string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST_F(ThumbnailTest, FailuresWriteNothing) {
  const std::string junk = (dir_ / "junk.mov").string();
  std::ofstream(junk) << "garbage";
  const struct {
    std::string video, out;
    const char* line;
  } cases[] = {
      {fixture("audio.mp4"), jpeg("a.jpg"), "Could not find a video stream in the input file."},
      {junk, jpeg("b.jpg"), "Could not open input file."},
      {(dir_ / "missing.mp4").string(), jpeg("c.jpg"), "Could not open input file."},
      // The JPEG cannot be written: reported, not taken for success.
      {fixture("hd720.mov"), (dir_ / "no-such-dir" / "d.jpg").string(),
       "Could not write the JPEG file"},
      // No thumbnail is no success.
      {undecodable(dir_), jpeg("e.jpg"), "No frame could be decoded."},
  };
  for (const auto& c : cases) {
    // Every case here returns -6, so the log line is what shows which step gave up.
    EXPECT_EQ(get_video_thumb_pic(c.video.c_str(), c.out.c_str()), -6) << c.video;
    EXPECT_FALSE(fs::exists(c.out)) << c.out;
    EXPECT_NE(log().find(c.line), std::string::npos) << c.line;
  }
}

// A frame of the format whose samples count up from seed, over padded lines.
AVFrame* countingFrame(AVPixelFormat format, int w, int h, int seed) {
  // The caller owns the frame and releases it with av_frame_free.
  AVFrame* f = av_frame_alloc();
  f->format = format;
  f->width = w;
  f->height = h;
  // Lines are aligned to 64 bytes, so a line of 6 samples is followed by padding. Code that took
  // the width for the line size would read the wrong samples.
  EXPECT_EQ(av_frame_get_buffer(f, 64), 0);
  // Plain 4:2:0 takes 12 bits a pixel, one byte a sample. The ten-bit formats pad each sample to
  // 16 bits, which makes 24 a pixel and two bytes a sample.
  const int sample = av_get_padded_bits_per_pixel(av_pix_fmt_desc_get(format)) > 12 ? 2 : 1;
  // The count runs on through the planes, so a swapped plane shows as well as a misplaced sample.
  // A 6 × 4 frame from seed 3 holds 3 to 26 in the first plane, 27 to 32 in the second and 33 to
  // 38 in the third.
  int v = seed;
  for (int p = 0; p < 3; ++p) {
    // Chroma is half as large each way, rounded down: 7 × 5 gives 3 × 2. The reference loop uses
    // the same sizes.
    const int pw = p ? w / 2 : w, ph = p ? h / 2 : h;
    for (int i = 0; i < ph; ++i)
      for (int j = 0; j < pw; ++j, ++v) {
        uint8_t* at = f->data[p] + i * f->linesize[p] + j * sample;
        at[0] = static_cast<uint8_t>(v);
        // The low byte goes first whatever the format's byte order, which is enough because the
        // rotation test compares bytes, not values.
        if (sample == 2) at[1] = static_cast<uint8_t>(v >> 8);
      }
  }
  return f;
}

TEST_F(ProbeTest, RotationMatchesAReferenceLoop) {
  for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P10LE,
                                     AV_PIX_FMT_YUV420P10BE}) {
    const int sample = format == AV_PIX_FMT_YUV420P ? 1 : 2;
    // One even and one odd size, neither square, so that mixed-up width and height cannot pass.
    for (const auto [w, h] : {std::pair{6, 4}, std::pair{7, 5}}) {
      AVFrame* src = countingFrame(format, w, h, 3);
      // The angles come in pairs that mean the same turn, such as 90 and -270.
      for (const int angle : {90, -270, 180, -180, 270, -90}) {
        AVFrame* dst = rotate_frame_i420(src, angle);
        ASSERT_NE(dst, nullptr) << angle;
        // Quarter turns exchange width and height, half turns do not. The remainder may be
        // negative, as -270 % 180 is -90, hence the test against zero.
        const bool swap = angle % 180 != 0;
        EXPECT_EQ(dst->width, swap ? h : w);
        EXPECT_EQ(dst->height, swap ? w : h);
        EXPECT_EQ(dst->format, format);
        for (int p = 0; p < 3; ++p) {
          const int sw = p ? w / 2 : w, sh = p ? h / 2 : h;
          // Reference: for every destination sample, the source sample that
          // lands there, counter-clockwise by the angle.
          const int dw = swap ? sh : sw, dh = swap ? sw : sh;
          for (int r = 0; r < dh; ++r)
            for (int c = 0; c < dw; ++c) {
              int i, j;
              // In C++ the remainder keeps the sign of the dividend. Adding 360 and reducing again
              // maps -90 to 270 and -270 to 90.
              const int turn = ((angle % 360) + 360) % 360;
              // Here i is the source row and j the source column. Turning a 6 × 4 plane by 90 puts
              // row 0, column 5 at the new top left: the right edge becomes the top.
              if (turn == 90) i = c, j = sw - 1 - r;
              else if (turn == 180) i = sh - 1 - r, j = sw - 1 - c;
              else i = sh - 1 - c, j = r;
              // Whole samples are compared, so a rotation that split or swapped the two bytes of a
              // ten-bit sample fails here.
              ASSERT_EQ(std::memcmp(dst->data[p] + r * dst->linesize[p] + c * sample,
                                    src->data[p] + i * src->linesize[p] + j * sample, sample),
                        0)
                  << "angle " << angle << " plane " << p << " at " << r << "," << c << " size "
                  << w << "x" << h << " format " << format;
            }
        }
        av_frame_free(&dst);
      }
      // Full turns are refused as well: 0 and 360 give no frame, so a caller cannot count on
      // getting a copy.
      for (const int angle : {45, 0, 360, 91}) EXPECT_EQ(rotate_frame_i420(src, angle), nullptr);
      av_frame_free(&src);
    }
  }
  EXPECT_EQ(rotate_frame_i420(nullptr, 90), nullptr);
  EXPECT_NE(log().find("[rotate_frame_i420] Not support angle: 45"), std::string::npos);
}

TEST_F(ProbeTest, AngleOfTheDisplayMatrix) {
  AVFrame* f = av_frame_alloc();
  EXPECT_EQ(get_frame_angle(f), 0);
  // Room for the 3 × 3 matrix. The data belongs to the frame and goes with it, and each round
  // below overwrites it in place.
  AVFrameSideData* sd = av_frame_new_side_data(f, AV_FRAME_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t));
  ASSERT_NE(sd, nullptr);
  // The matrix is set by a clockwise angle; the frame's angle is counter-clockwise.
  const struct { double clockwise; int angle; } cases[] = {
      {90.0, -90}, {-90.0, 90}, {45.0, -45}, {-45.7, 45}, {30.2, -30}, {0.0, 0}};
  for (const auto& c : cases) {
    av_display_rotation_set(reinterpret_cast<int32_t*>(sd->data), c.clockwise);
    // The fraction is cut towards zero: -45.7 clockwise gives 45, where rounding would give 46.
    EXPECT_EQ(get_frame_angle(f), c.angle) << c.clockwise;
  }
  av_display_rotation_set(reinterpret_cast<int32_t*>(sd->data), 180.0);
  // A half turn is the same either way round, so the sign is left open.
  EXPECT_EQ(std::abs(get_frame_angle(f)), 180);
  // FFmpeg reports NaN as the rotation of an all-zero matrix, and that must come out as 0.
  std::memset(sd->data, 0, sd->size);  // degenerate: no angle
  EXPECT_EQ(get_frame_angle(f), 0);
  av_frame_free(&f);
  EXPECT_EQ(get_frame_angle(nullptr), 0);
}

TEST_F(ProbeTest, RawPlanesAndWideText) {
  AVFrame* f = countingFrame(AV_PIX_FMT_YUV420P, 6, 4, 1);
  const std::string out = (dir_ / "frame.yuv").string();
  save_i420_to_file(f, out.c_str());
  // The dump holds whole lines with their padding: line size times 4 rows, then 2 rows for each
  // chroma plane. The expected bytes are copied from the frame's own buffer, so this has to happen
  // before it is freed.
  std::string expected(reinterpret_cast<const char*>(f->data[0]), f->linesize[0] * 4);
  expected.append(reinterpret_cast<const char*>(f->data[1]), f->linesize[1] * 2);
  expected.append(reinterpret_cast<const char*>(f->data[2]), f->linesize[2] * 2);
  EXPECT_EQ(readText(out), expected);
  av_frame_free(&f);
  save_i420_to_file(nullptr, (dir_ / "none.yuv").string().c_str());
  EXPECT_FALSE(fs::exists(dir_ / "none.yuv"));

  EXPECT_EQ(ConvertToUTF8(L""), "");
  // One character for each UTF-8 length, from one byte to four.
  EXPECT_EQ(ConvertToUTF8(L"a\u00e9\u4e2d\U0001F600"), "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
  // 0x110000 is one past the last Unicode code point, 0x10FFFF.
  EXPECT_THROW(ConvertToUTF8(std::wstring(1, static_cast<wchar_t>(0x110000))), std::runtime_error);
}

}  // namespace
}  // namespace mtx
