#include "mediautil/transcoder/tiny_transcoder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "mediautil/transcoder/tests/fixtures.h"
#include "mediautil/transcoder/tests/notifications.h"

namespace mtx {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::Notifications;
using testing::probeValue;
using testing::run;

TEST(TargetRateTest, BandsByPictureSize) {
  const struct {
    int w, h, fps, target;
  } cases[] = {
      {1920, 1080, 30, 3932160}, {1080, 1920, 30, 3932160},  // portrait alike
      {1280, 720, 25, 1638400},                              // band 3, not 4
      {640, 360, 30, 24576 * 30},  {641, 361, 30, 49152 * 30},
      {7680, 4320, 30, 524288 * 30}, {7681, 4320, 30, 20971520},
      {1000, 500, 30, 20971520},   // no band: not times the rate
      {0, 720, 25, -1},            {1280, 0, 25, -1}, {-4, 4, 25, -1},
      // A probed rate so high that the product leaves 32 bits: the largest
      // rate, so that such a file is never taken for one worth compressing.
      {7680, 4320, 5000, 2147483647}, {640, 360, 100000, 2147483647},
  };
  for (const auto& c : cases)
    EXPECT_EQ(guess_best_bitrate(c.w, c.h, c.fps), c.target) << c.w << "x" << c.h;
  // 3932160 × 1.1 ÷ 1024 is 4224 kbit/s.
  EXPECT_TRUE(worth_compressing(3932160, 5000));
  EXPECT_TRUE(worth_compressing(3932160, 4224));
  EXPECT_FALSE(worth_compressing(3932160, 4223));
  EXPECT_FALSE(worth_compressing(3932160, 4000));
  EXPECT_FALSE(worth_compressing(20971520, 22527));
  EXPECT_TRUE(worth_compressing(20971520, 22528));
}

class TinyTranscoderTest : public testing::LoggedTest {
 protected:
  // Runs a task to its end; its notifications.
  std::vector<testing::Notification> compress(const std::string& source, const std::string& dest,
                                              int* target = nullptr) {
    TinyTranscoder task(3, source, dest);
    EXPECT_EQ(task.init(), 0) << source;
    if (target) *target = task.target_bitrate();
    Notifications n;
    task.set_notify(&Notifications::callback, &n);
    EXPECT_EQ(task.start_compress(), 0);
    EXPECT_TRUE(n.waitForEnd()) << source;
    task.stop_compress();
    return n.all();
  }
};

TEST_F(TinyTranscoderTest, InitChoosesTheTargetOrDeclines) {
  TinyTranscoder hd(0, fixture("hd1080.mp4"), out("a.mp4"));
  EXPECT_EQ(hd.init(), 0);
  EXPECT_EQ(hd.target_bitrate(), 3932160);
  TinyTranscoder low(1, fixture("low.mp4"), out("b.mp4"));
  EXPECT_EQ(low.init(), -100);
  EXPECT_EQ(low.target_bitrate(), 0);
  TinyTranscoder mkv(2, fixture("clip.mkv"), out("c.mp4"));
  EXPECT_EQ(mkv.init(), -8);
  TinyTranscoder missing(3, out("none.mp4"), out("d.mp4"));
  EXPECT_EQ(missing.init(), -10);
  EXPECT_NE(log().find("check_file failed, ret: -8"), std::string::npos);
}

TEST_F(TinyTranscoderTest, CompressesToTheTargetAndCopiesTheAudio) {
  // Through the library's interface, as the host drives it.
  const std::string source = fixture("hd1080.mp4"), dest = out("small.mp4");
  const int target = 3932160;
  ASSERT_EQ(mtx_trans_init(dir_.c_str()), 0);
  const int id = mtx_trans_compress_start(source.c_str(), dest.c_str());
  ASSERT_EQ(id, 0);
  Notifications n;
  ASSERT_EQ(mtx_trans_register_compress_notify(id, &Notifications::callback, &n), 0);
  ASSERT_TRUE(n.waitForEnd());
  EXPECT_EQ(mtx_trans_compress_stop(id), 0);
  EXPECT_EQ(mtx_trans_destroy(), 0);
  const auto all = n.all();
  ASSERT_FALSE(all.empty());
  // 0 … 99 while packets are read, then one 100, all on the worker thread.
  int last = 0;
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    EXPECT_EQ(all[i].kind, 1);
    EXPECT_EQ(all[i].info.code, 0);
    EXPECT_GE(all[i].info.progress, last);
    EXPECT_LE(all[i].info.progress, 99);
    last = all[i].info.progress;
    EXPECT_NE(all[i].thread, std::this_thread::get_id());
  }
  EXPECT_EQ(all.front().info.progress, 0);
  // One report for each packet read, audio packets too: 240 video and 376 audio.
  EXPECT_EQ(all.size(), 240u + 376u + 1u);
  // The encoder holds some frames back, so the last report before the flush
  // sits below 99 (about 66 frames of 240 here).
  EXPECT_GT(last, 50);
  const auto& end = all.back().info;
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(end.progress, 100);
  EXPECT_EQ(end.id, 0);
  EXPECT_EQ(end.width, 1920);
  EXPECT_EQ(end.height, 1080);
  EXPECT_EQ(end.bitrate, 3932160);
  EXPECT_EQ(end.duration, 8);

  EXPECT_EQ(probeValue(dest, "stream=codec_name", "codec_name"), "h264");
  EXPECT_EQ(probeValue(dest, "stream=width", "width"), "1920");
  EXPECT_EQ(probeValue(dest, "stream=height", "height"), "1080");
  EXPECT_EQ(probeValue(dest, "stream=nb_frames", "nb_frames"),
            probeValue(source, "stream=nb_frames", "nb_frames"));
  const double rate = std::stod(probeValue(dest, "stream=bit_rate", "bit_rate"));
  EXPECT_NEAR(rate, target, 0.3 * target);
  // The AAC stream is the source's, byte for byte.
  const auto md5 = [](const std::string& f) {
    return run("ffmpeg -v error -i '" + f + "' -map 0:a -c copy -f md5 -");
  };
  EXPECT_EQ(md5(dest), md5(source));
  EXPECT_FALSE(md5(dest).empty());
  EXPECT_NE(log().find("total_frames = 240"), std::string::npos);
  for (const std::string line :
       {"======>start compress process, filename:" + source,
        std::string("======>start decode flushing..."), std::string("[video]flush encoder data..."),
        std::string("======>compress process cost ")})
    EXPECT_NE(log().find(line), std::string::npos) << line;
  const size_t cost = log().find("======>compress process cost ");
  ASSERT_NE(cost, std::string::npos);
  EXPECT_NE(log().find(" ms, id=0.", cost), std::string::npos);
}

// The earliest and latest presentation times of a stream's packets, seconds.
std::pair<double, double> packetTimes(const std::string& file, const char* stream) {
  std::istringstream lines(run(std::string("ffprobe -v error -select_streams ") + stream +
                               " -show_entries packet=pts_time -of csv=p=0 '" + file + "'"));
  std::pair<double, double> times{1e9, -1e9};
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line == ",") continue;
    const double t = std::stod(line);
    times = {std::min(times.first, t), std::max(times.second, t)};
  }
  return times;
}

// The destination's name chooses the container; the copied AAC keeps its
// bytes and its times in containers of another tag table and time base.
TEST_F(TinyTranscoderTest, AacIsCopiedIntoOtherContainers) {
  const std::string source = fixture("small_aac.mp4");
  // The AAC frames without the ADTS headers that a transport stream carries.
  const auto md5 = [](const std::string& f) {
    return run("ffmpeg -v error -i '" + f + "' -map 0:a -c copy -bsf:a aac_adtstoasc -f md5 -");
  };
  const auto audio = packetTimes(source, "a:0"), video = packetTimes(source, "v:0");
  for (const char* name : {"copy.mkv", "copy.ts", "copy.mov"}) {
    const std::string dest = out(name);
    const auto all = compress(source, dest);
    ASSERT_FALSE(all.empty()) << name;
    EXPECT_EQ(all.back().info.code, 0) << name;
    EXPECT_EQ(all.back().info.progress, 100) << name;
    EXPECT_EQ(probeValue(dest, "stream=codec_name", "codec_name", "a:0"), "aac") << name;
    EXPECT_EQ(md5(dest), md5(source)) << name;
    // As long as the source's, and as far from the first picture (within the
    // millisecond a container may round to).
    const auto a = packetTimes(dest, "a:0"), v = packetTimes(dest, "v:0");
    EXPECT_NEAR(a.second - a.first, audio.second - audio.first, 0.002) << name;
    EXPECT_NEAR(a.first - v.first, audio.first - video.first, 0.002) << name;
  }
}

// Decoded frames reach the encoder as they are, their picture types with
// them: the copy has its key frames where the source has them.
TEST_F(TinyTranscoderTest, KeyFramesStayWhereTheSourceHasThem) {
  const auto keyFrames = [](const std::string& file) {
    return run("ffprobe -v error -select_streams v:0 -show_entries frame=key_frame -of csv=p=0 '" +
               file + "' | grep -n '^1' | cut -d: -f1 | tr '\\n' ' '");
  };
  const std::string source = fixture("gop30.mp4"), dest = out("gop.mp4");
  const auto all = compress(source, dest);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().info.progress, 100);
  const std::string keys = keyFrames(source);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), ' '), 4) << keys;  // 100 frames, one in 30
  EXPECT_EQ(keyFrames(dest), keys);
}

// 100000 frames a second: the target and the encoder's buffer stop at the
// largest rate, and the copy is made.
TEST_F(TinyTranscoderTest, AnAbsurdFrameRateIsCompressedAtTheLargestRate) {
  const std::string dest = out("fast-out.mp4");
  int target = 0;
  const auto all = compress(fixture("fast.mp4"), dest, &target);
  EXPECT_EQ(target, 2147483647);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().info.code, 0);
  EXPECT_EQ(all.back().info.progress, 100);
  EXPECT_EQ(all.back().info.bitrate, 2147483647);
  EXPECT_EQ(probeValue(dest, "stream=nb_frames", "nb_frames"), "5");
}

// 100000 frames a second in a container that counts milliseconds: after the
// first, each picture's time falls on the one before and is not written.
TEST_F(TinyTranscoderTest, APacketNotLaterThanTheLastWrittenIsDropped) {
  const std::string dest = out("fast-out.mkv");
  const auto all = compress(fixture("fast.mp4"), dest);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().info.code, 0);
  EXPECT_EQ(all.back().info.progress, 100);
  EXPECT_NE(log().find("[video]packet.pts <= last_dts, packet.dts:"), std::string::npos);
  EXPECT_EQ(run("ffprobe -v error -count_packets -select_streams v:0 -show_entries "
                "stream=nb_read_packets -of csv=p=0 '" +
                dest + "'"),
            "1\n");
}

TEST_F(TinyTranscoderTest, WithoutAFrameCountProgressIsEstimated) {
  const std::string dest = out("frag.mp4");
  const auto all = compress(fixture("fragmented.mp4"), dest);
  ASSERT_GE(all.size(), 2u);
  int highest = 0;
  for (size_t i = 0; i + 1 < all.size(); ++i) highest = std::max(highest, all[i].info.progress);
  EXPECT_GT(highest, 20);  // 150 frames against an estimate of 7 s × 25
  EXPECT_LE(highest, 99);
  EXPECT_EQ(all.back().info.progress, 100);
  EXPECT_EQ(probeValue(dest, "stream=codec_name", "codec_name"), "h264");
}

TEST_F(TinyTranscoderTest, OtherSampleLayoutsAreConvertedForTheEncoder) {
  for (const char* source : {"tenbit.mp4", "yuv422.mp4"}) {
    const std::string dest = out(std::string("8bit-") + source);
    const auto all = compress(fixture(source), dest);
    ASSERT_FALSE(all.empty()) << source;
    EXPECT_EQ(all.back().info.progress, 100) << source;
    EXPECT_EQ(probeValue(dest, "stream=pix_fmt", "pix_fmt"), "yuv420p") << source;
    EXPECT_EQ(probeValue(dest, "stream=nb_frames", "nb_frames"),
              probeValue(fixture(source), "stream=nb_frames", "nb_frames"));
  }
}

// A ten-bit stream that shrinks from 1280×720 to 64×48 half-way: each frame is
// converted at its own size, so the last pictures of the copy are the red of
// the small ones, enlarged.
TEST_F(TinyTranscoderTest, AFrameIsConvertedAtItsOwnSize) {
  const std::string dest = out("shrunk.mp4");
  const auto all = compress(fixture("shrinking.mp4"), dest);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().info.progress, 100);
  EXPECT_EQ(probeValue(dest, "stream=width", "width"), "1280");
  // The middle pixel of every frame, as red, green and blue bytes.
  const std::string rgb = run("ffmpeg -v error -i '" + dest +
                              "' -vf crop=2:2:iw/2:ih/2,scale=1:1,format=rgb24 -f rawvideo -");
  const size_t frames = rgb.size() / 3;
  ASSERT_GE(frames, 18u);  // of 20, less those whose time falls on the one before
  for (size_t frame = frames - 6; frame < frames; ++frame) {
    const auto c = [&](size_t i) { return int{static_cast<unsigned char>(rgb[frame * 3 + i])}; };
    EXPECT_GT(c(0), 200) << frame;
    EXPECT_LT(c(1), 60) << frame;
    EXPECT_LT(c(2), 60) << frame;
  }
}

// What a task that ended early left at its destination: nothing, or a
// container header with no video and no trailer (an MP4 without its index).
enum class Left { nothing, headerOnly };

bool holdsHeaderOnly(const std::string& file) {
  const std::string bytes = testing::readText(file);
  return bytes.size() >= 8 && bytes.compare(4, 4, "ftyp") == 0 &&
         bytes.find("moov") == std::string::npos && bytes.size() < 64 * 1024;
}

TEST_F(TinyTranscoderTest, FailuresReachTheHostOnce) {
  const struct {
    const char* source;
    std::string dest;
    const char* encoder;
    int code;
    const char* line;
    Left left;
  } cases[] = {
      {"mp3.mp4", out("mp3-out.mp4"), nullptr, -9, "Unsupported audio codec 86017", Left::nothing},
      {"hevc.mp4", out("hevc-out.mp4"), nullptr, -8, "Unsupported video codec 173", Left::nothing},
      {"hd720.mov", out("out.unknownext"), nullptr, -6, "Could not create output context",
       Left::nothing},
      {"hd720.mov", out("noenc.mp4"), "no_such_encoder", -6, "Codec not found", Left::nothing},
      {"hd720.mov", out("no-such-dir/x.mp4"), nullptr, -6, "Could not open output file",
       Left::nothing},
      // The header is written before the first frame shows the rotation.
      {"portrait.mp4", out("portrait-out.mp4"), nullptr, -11,
       "[video]Rotated video is not supported.", Left::headerOnly},
  };
  for (const auto& c : cases) {
    if (c.encoder) setenv("MTX_TRANS_VIDEO_ENCODER", c.encoder, 1);
    std::vector<testing::Notification> all = compress(fixture(c.source), c.dest);
    unsetenv("MTX_TRANS_VIDEO_ENCODER");
    ASSERT_FALSE(all.empty()) << c.source;
    EXPECT_EQ(all.back().info.code, c.code) << c.source;
    EXPECT_EQ(all.back().info.progress, -1) << c.source;
    for (size_t i = 0; i + 1 < all.size(); ++i) EXPECT_EQ(all[i].info.code, 0);
    if (c.left == Left::nothing)
      EXPECT_FALSE(fs::exists(c.dest)) << c.dest;
    else
      EXPECT_TRUE(holdsHeaderOnly(c.dest)) << c.dest;
    EXPECT_NE(log().find(c.line), std::string::npos) << c.line;
  }
}

// A destination that takes no bytes: the first write that reaches the disk
// fails, the header's in an MP4, a packet's in a transport stream.
TEST_F(TinyTranscoderTest, AFailedWriteEndsTheTask) {
  const struct {
    const char* name;
    const char* line;
  } cases[] = {
      {"full.mp4", "Error occurred when opening output file"},
      {"full.ts", "[video]Error writing packet to output file"},
  };
  for (const auto& c : cases) {
    const std::string dest = out(c.name);
    fs::create_symlink("/dev/full", dest);
    const auto all = compress(fixture("hd1080.mp4"), dest);
    ASSERT_FALSE(all.empty()) << c.name;
    EXPECT_EQ(all.back().info.code, -6) << c.name;
    EXPECT_EQ(all.back().info.progress, -1) << c.name;
    EXPECT_NE(log().find(c.line), std::string::npos) << c.name;
  }
}

TEST_F(TinyTranscoderTest, AFailureAfterTheHeaderLeavesTheDestinationAsWritten) {
  // An earlier file there is replaced, and what the task wrote stays.
  const std::string dest = out("kept.mp4");
  std::ofstream(dest) << "earlier";
  const auto all = compress(fixture("portrait.mp4"), dest);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().info.code, -11);
  EXPECT_TRUE(holdsHeaderOnly(dest));
}

TEST_F(TinyTranscoderTest, AStopEndsTheWorkerWithoutAWord) {
  const std::string dest = out("stopped.mp4");
  TinyTranscoder task(9, fixture("hd1080.mp4"), dest);
  ASSERT_EQ(task.init(), 0);
  Notifications n;
  task.set_notify(&Notifications::callback, &n);
  ASSERT_EQ(task.start_compress(), 0);
  ASSERT_TRUE(n.waitForCount(5));
  EXPECT_EQ(task.stop_compress(), 0);  // returns once the worker has ended
  const auto all = n.all();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().info.code, 0);
  EXPECT_LT(all.back().info.progress, 100);
  EXPECT_EQ(task.stop_compress(), 0);  // a second stop returns at once
  EXPECT_EQ(n.all().size(), all.size());
  // What was written stays, without the trailer (an MP4 without its index).
  const std::string bytes = testing::readText(dest);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes.compare(4, 4, "ftyp"), 0);
  EXPECT_EQ(bytes.find("moov"), std::string::npos);
  EXPECT_NE(log().find("transcode manual stopped."), std::string::npos);
}

// Each packet read is reported before the stop flag is looked at: a task
// whose flag is set before it starts reports its first packet and ends.
TEST_F(TinyTranscoderTest, APacketReadAfterTheStopIsReportedLast) {
  const std::string dest = out("late.mp4");
  Notifications n;
  {
    TinyTranscoder task(6, fixture("hd720.mov"), dest);
    ASSERT_EQ(task.init(), 0);
    task.set_notify(&Notifications::callback, &n);
    EXPECT_EQ(task.stop_compress(), 0);  // no worker yet: only the flag
    ASSERT_EQ(task.start_compress(), 0);
  }  // the task waits for its worker as it goes
  const auto all = n.all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].info.code, 0);
  EXPECT_EQ(all[0].info.progress, 0);
  EXPECT_EQ(all[0].info.id, 6);
  EXPECT_TRUE(holdsHeaderOnly(dest));
  EXPECT_NE(log().find("transcode manual stopped."), std::string::npos);
}

TEST_F(TinyTranscoderTest, WithoutACallbackProgressIsOnlyLogged) {
  const std::string dest = out("quiet.mp4");
  {
    TinyTranscoder task(4, fixture("tiny.mp4"), dest);
    ASSERT_EQ(task.init(), 0);
    ASSERT_EQ(task.start_compress(), 0);
  }  // the task waits for its worker as it goes
  EXPECT_NE(log().find("=====>compress start, id:4, filename:"), std::string::npos);
}

}  // namespace
}  // namespace mtx
