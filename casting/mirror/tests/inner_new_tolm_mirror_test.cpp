// The mirror stream sender over a real link to the scripted box, with a
// recorder that encodes generated frames with the real encoder.
#include "casting/mirror/inner_new_tolm_mirror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "casting/link/tests/link_fixture.h"
#include "casting/mirror/h264_encoder.h"
#include "casting/mirror/output_switcher.h"
#include "casting/mirror/tests/mirror_events.h"
#include "casting/session/cast_network_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/notification_center.h"
#include "casting/session/usage_reporter.h"
#include "platform/defaults/user_defaults.h"

namespace casting {
namespace {

using std::chrono_literals::operator""ms;

// Encodes the frames the test pushes, dropping them as the interval says.
class GeneratedRecorder : public NXScreenRecorder, private H264EncoderDelegate {
 public:
  // Each start makes a fresh encoder that reports back to this object. The count of pushed frames
  // runs on, so a restart doesn't reset which frame is dropped next.
  void startRecordOutputSize(MVSize size, int64_t screenId) override {
    started.push_back(size);
    recScreenId = screenId;
    encoder_ = std::make_unique<H264Encoder>();
    encoder_->delegate = this;
    encoder_->outStream = 1;
    recording_ = true;
  }
  void stop() override {
    recording_ = false;
    encoder_.reset();
  }
  bool isRecording() const override { return recording_; }
  // Returns whether the frame was encoded.
  bool pushFrame(uint8_t shade) {
    if (!recording_) return false;
    // The count goes up before the check, so the first frame is number 1, and a dropped frame
    // counts too. With an interval of 2, dropsFrame keeps five of ten frames.
    if (dropsFrame(++count_, abandonSingleFrameInterval)) return false;
    encoder_->encodeFrameImageBuffer(MVPixelBuffer::filled(320, 180, shade, 64, 200));
    return true;
  }
  // Sound skips the encoder: the bytes are handed on as an already encoded AAC frame, unless there
  // is no delegate or disableAudio is set.
  void pushAudio(std::vector<uint8_t> frame) {
    if (delegate && !disableAudio) delegate->gotAudioAACEncodedData(frame);
  }
  std::vector<MVSize> started;
  std::vector<std::vector<uint8_t>> keyUnits;  // as encoded, before encryption

 private:
  void gotSpsPps(const std::vector<uint8_t>& s, const std::vector<uint8_t>& p, MVSize r) override {
    if (delegate) delegate->gotSpsPps(s, p, r);
  }
  void gotEncodedData(const std::vector<uint8_t>& d, bool key) override {
    if (key) keyUnits.push_back(d);
    if (delegate) delegate->gotEncodedData(d, key);
  }
  std::unique_ptr<H264Encoder> encoder_;
  bool recording_ = false;
  int64_t count_ = 0;
};

// An id is the place of a name in outputs plus one, so 0 is free to mean no device: "Relay Audio"
// sits at index 2 and has id 3. A test plays the user's choice by writing current, which tells the
// sender nothing.
class Outputs : public OutputDeviceBackend {
 public:
  std::vector<uint32_t> deviceIDs() override { return {1, 2, 3}; }
  std::optional<bool> hasOutputStreams(uint32_t) override { return true; }
  std::optional<std::string> deviceName(uint32_t id) override { return outputs.at(id - 1); }
  uint32_t defaultOutputDevice() override {
    for (size_t i = 0; i < outputs.size(); ++i)
      if (outputs[i] == current) return static_cast<uint32_t>(i + 1);
    return 0;
  }
  bool setDefaultOutputDevice(uint32_t id) override {
    current = outputs.at(id - 1);
    return true;
  }
  std::vector<std::string> captureDeviceNames() override { return captures; }
  std::string current = "Built-in Output";
  // The UI Sounds device stands ahead of the plain one, so code taking the first match would pick
  // the wrong name and fail the tests that expect "Relay Audio".
  std::vector<std::string> outputs{"Built-in Output", "Relay Audio (UI Sounds)", "Relay Audio"};
  std::vector<std::string> captures{"Relay Audio", "Relay Audio (UI Sounds)", "Webcam Mic"};
};

using testing::MirrorEvents;

class MirrorSenderTest : public testing::ReportingLinkFixture {
 protected:
  void SetUp() override {
    ReportingLinkFixture::SetUp();
    AOCOutputSwitcher::setBackend(&outputs_);
    // Both names are static state of the sender class and outlive a test, so each test starts with
    // them empty.
    MVInnerNewTolmMirror::originalOutputDeviceName().clear();
    MVInnerNewTolmMirror::mvChangeOutputDeviceName().clear();
    auto recorder = std::make_unique<GeneratedRecorder>();
    // The sender owns the recorder; this plain pointer is valid only until mirror_ is reset.
    recorder_ = recorder.get();
    mirror_ = std::make_unique<MVInnerNewTolmMirror>(&link_, std::move(recorder));
    mirror_->delegate = &events_;
  }
  void TearDown() override {
    // The sender goes while the link and the sound backend it works with still exist, and the
    // backend pointer is cleared before outputs_ is destroyed.
    mirror_.reset();
    AOCOutputSwitcher::setBackend(nullptr);
    ReportingLinkFixture::TearDown();
  }
  // Brings the sender to the point where the capture has just begun: the link, then the cast and
  // its video socket, then the 200 ms wait before the recorder is started. No frame has been
  // pushed, so the sender doesn't count as mirroring yet.
  void streamUp() {
    link_.connectWithInnerTolmDeviceModel(device());
    ASSERT_TRUE(pump([&] { return events_.linked == 1; }));
    mirror_->startMirror();
    ASSERT_TRUE(pump([&] { return mirror_->tolmCastConnection().tolmVideoSocket().isConnect(); }));
    settle();
    queue_.advance(200ms);
    ASSERT_EQ(recorder_->started.size(), 1u);
  }

  Outputs outputs_;
  MirrorEvents events_;
  MVInnerNewTolmConnection link_{nullptr, &events_};
  GeneratedRecorder* recorder_ = nullptr;
  std::unique_ptr<MVInnerNewTolmMirror> mirror_;
};

// The error arrives within startMirror() itself, without the queue being run, and the box gets no
// message.
TEST_F(MirrorSenderTest, ANotConnectedLinkIsError7100) {
  mirror_->startMirror();
  ASSERT_EQ(events_.errors.size(), 1u);
  EXPECT_EQ(events_.errors[0],
            (LinkError{"MVTolmMirrorErrorDomain", -7100, "tolm connection is not connected!"}));
  EXPECT_EQ(box_.messages().size(), 0u);
}

TEST_F(MirrorSenderTest, CapturedFramesReachTheBoxAndTheSoundFollowsTheVirtualDevice) {
  std::vector<std::string> lines;
  MIVLog::redirectMIVLogToTarget([&](const std::string& line, unsigned) { lines.push_back(line); });
  streamUp();
  EXPECT_EQ(recorder_->started[0], (MVSize{1920, 1080}));  // the box's display
  EXPECT_EQ(outputs_.current, "Relay Audio");
  EXPECT_EQ(MVInnerNewTolmMirror::originalOutputDeviceName(), "Built-in Output");
  ASSERT_TRUE(recorder_->pushFrame(10));
  ASSERT_TRUE(recorder_->pushFrame(90));
  // A running capture isn't enough: the sender counts as mirroring once encoded frames come, and
  // two frames still give one notice.
  EXPECT_TRUE(mirror_->isMirrored());
  EXPECT_EQ(events_.mirroring, 1);
  MIVLog::redirectMIVLogToTarget(nullptr);
  // One line must hold all three texts. Each set is logged with its start code, and 67 and 68 are
  // the H.264 unit headers of a sequence and a picture parameter set (0x67 & 0x1F = 7, 0x68 & 0x1F
  // = 8).
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("video sps pps data sending recSize.w:") != std::string::npos &&
           line.find(" sps:<00000001 67") != std::string::npos &&
           line.find(" pps:<00000001 68") != std::string::npos;
  }));
  recorder_->pushAudio({1, 2, 3});
  // Three video frames are the parameter sets and the two pictures. Sound travels over another
  // socket and may arrive before or after them, so both are waited for.
  ASSERT_TRUE(pump([&] {
    return box_.media().videoFrames().size() >= 3 && box_.media().audioPackets().size() == 1;
  }));
  const auto& frames = box_.media().videoFrames();
  // The parameter sets go out ahead of the pictures, as a decoder can't read a picture without
  // them. Their header gives a width of 1920, not the 320 of the generated pictures.
  EXPECT_EQ(frames[0].header.type, MirrorFrame::kCodecData);
  EXPECT_EQ(frames[0].header.width, 1920.0f);
  ASSERT_TRUE(box_.media().parameterSets());
  // The key frame arrives as the encoder made it, its CBC chain undone.
  ASSERT_FALSE(recorder_->keyUnits.empty());
  bool found = false;
  for (const auto& f : frames) found |= f.keyFrame && f.payload == recorder_->keyUnits[0];
  EXPECT_TRUE(found);
  EXPECT_EQ(box_.media().audioPackets()[0].sequence, 1);
  // Each packet adds 480 to a clock that starts at 480, so the first one carries 960.
  EXPECT_EQ(box_.media().audioPackets()[0].timeStamp, 960u);

  // The user picks another output: the sound stops at the next tick.
  queue_.advance(1000ms);
  // A tick with the virtual device still selected leaves the sound on, so the stop at the next
  // tick comes from the changed output and not just from the passing of time.
  EXPECT_FALSE(mirror_->notSendAudio());
  outputs_.current = "Built-in Output";
  queue_.advance(1000ms);
  EXPECT_TRUE(mirror_->notSendAudio());
  recorder_->pushAudio({4});
  settle();
  EXPECT_EQ(box_.media().audioPackets().size(), 1u);

  mirror_->stop();
  ASSERT_TRUE(pump([&] { return events_.ended == 1; }));
  EXPECT_FALSE(mirror_->isMirrored());
  EXPECT_EQ(outputs_.current, "Built-in Output");
  EXPECT_FALSE(recorder_->isRecording());
}

TEST_F(MirrorSenderTest, AStreamThatEndsBeforeTheCaptureStartsCapturesNothing) {
  // Stopped within the 200 ms between the streams and the capture (the
  // session's teardown when the user stops or the box goes away).
  link_.connectWithInnerTolmDeviceModel(device());
  ASSERT_TRUE(pump([&] { return events_.linked == 1; }));
  mirror_->startMirror();
  ASSERT_TRUE(pump([&] { return mirror_->tolmCastConnection().tolmVideoSocket().isConnect(); }));
  settle();
  queue_.advance(100ms);
  mirror_->stop();
  settle();
  // Runs far past the 200 ms mark: a pending start that survived stop() would begin the recording
  // here.
  queue_.advance(1000ms);
  EXPECT_TRUE(recorder_->started.empty());
  EXPECT_FALSE(recorder_->isRecording());
  EXPECT_EQ(outputs_.current, "Built-in Output");
}

TEST_F(MirrorSenderTest, QuittingWhileTheStreamRunsGivesTheSoundBackToTheEarlierOutput) {
  auto& center = NotificationCenter::defaultCenter();
  streamUp();
  EXPECT_EQ(outputs_.current, "Relay Audio");
  center.post(kApplicationWillTerminateNotification);  // not running yet: nothing
  EXPECT_EQ(outputs_.current, "Relay Audio");
  ASSERT_TRUE(recorder_->pushFrame(10));
  ASSERT_TRUE(mirror_->isMirrored());
  center.post("NSApplicationWillTerminateNotification");
  EXPECT_EQ(outputs_.current, "Built-in Output");
  // A sender that is gone follows the notification no more.
  mirror_.reset();
  // Sets up the state in which a listening sender would act: a virtual device selected and an
  // earlier output remembered. The output staying put therefore shows that the sender has stopped
  // observing.
  outputs_.current = "Relay Audio";
  MVInnerNewTolmMirror::originalOutputDeviceName() = "Built-in Output";
  center.post(kApplicationWillTerminateNotification);
  EXPECT_EQ(outputs_.current, "Relay Audio");
}

TEST_F(MirrorSenderTest, TheCaptureIsThrottledByTheVideoWriteQueue) {
  // Pairs of queued writes and the resulting interval. More waiting writes give a smaller interval
  // and so more dropped frames: 3 waiting writes give 2, which drops half the frames, and from 5
  // on the interval is 1, which keeps none. Zero or a negative count drops none.
  const std::pair<int64_t, int32_t> table[] = {{-1, 0}, {0, 0}, {1, 5}, {2, 3},
                                               {3, 2},  {4, 2}, {5, 1}, {40, 1}};
  for (auto [queued, interval] : table)
    EXPECT_EQ(MVInnerNewTolmMirror::abandonIntervalFor(queued), interval) << queued;
  // With an interval of 2 every second capture is dropped; 0 drops none.
  int kept = 0;
  for (int64_t n = 1; n <= 10; ++n) kept += !NXScreenRecorder::dropsFrame(n, 2);
  EXPECT_EQ(kept, 5);
  EXPECT_FALSE(NXScreenRecorder::dropsFrame(7, 0));
  EXPECT_TRUE(NXScreenRecorder::dropsFrame(7, 1));

  std::vector<int64_t> posted;
  const auto token = NotificationCenter::defaultCenter().addObserver(
      "VUVezidoCastVideoCacheFrameNumberNotification",
      [&](const std::string&, const defaults::Value& object) {
        posted.push_back(object.intValue());
      });
  streamUp();
  // Set by hand to a value that an empty queue wouldn't give, so that the return to 0 can be seen.
  recorder_->abandonSingleFrameInterval = 3;
  queue_.advance(200ms);  // an empty queue lifts the throttle
  EXPECT_EQ(recorder_->abandonSingleFrameInterval.load(), 0);
  // Once a second the count of queued writes goes out as a notification.
  queue_.advance(1000ms);
  settle();
  // The observer holds a reference to posted, so it has to be removed before the test returns.
  NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(posted, (std::vector<int64_t>{0}));
}

TEST_F(MirrorSenderTest, AudioModelOneSwitchesNothingAndSendsNoSound) {
  mirror_->infoDic.set("audioModel", 1);
  streamUp();
  EXPECT_EQ(outputs_.current, "Built-in Output");
  // Sound is held back at both ends: the recorder doesn't hand it on, and the sender wouldn't send
  // it.
  EXPECT_TRUE(recorder_->disableAudio);
  queue_.advance(1000ms);
  EXPECT_TRUE(mirror_->notSendAudio());
}

TEST_F(MirrorSenderTest, ClearModelCapsTheSizeAndOneWindowFollowsAnother) {
  defaults::UserDefaults::standard().set("ROZOdirirAruzClearModel", 1);
  defaults::UserDefaults::standard().set(
      "ROZOdirirAruzCastModel",
      defaults::Value(defaults::Value::Dict{{"frame", 24}, {"stream", 2}}));
  ::testing::internal::CaptureStderr();
  streamUp();
  // The cast model's frame rate goes through the recorder's setter.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("AutoBitRate _recFps 24\n"),
            std::string::npos);
  // The box's display is 1920 by 1080, as the plain start in an earlier test shows; with the clear
  // model set to 1 the recording is held to 1280 by 720.
  EXPECT_EQ(recorder_->started[0], (MVSize{1280, 720}));
  EXPECT_EQ(recorder_->recFps, 24);
  EXPECT_EQ(recorder_->outStream, 2);
  mirror_->setMirrorScreenId(5);  // 0 to a window: restart
  EXPECT_EQ(recorder_->started.size(), 2u);
  mirror_->setMirrorScreenId(9);  // window to window: follows
  EXPECT_EQ(recorder_->started.size(), 2u);
  EXPECT_EQ(recorder_->recScreenId.load(), 9);
}

TEST_F(MirrorSenderTest, TheCastTakesThePassthroughIdOrMakesOneFromItsSession) {
  link_.connectWithInnerTolmDeviceModel(device());
  ASSERT_TRUE(pump([&] { return events_.linked == 1; }));
  auto isDigest = [](const std::string& s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  };
  auto& passthId = link_.passthConnection().passthPositiveSocket().uuId;
  // A given id is used as it is. An empty one and an absent one are treated alike: the sender then
  // makes an id that differs from its session id.
  for (const std::optional<std::string>& id : {std::optional<std::string>("box-given-id"),
                                               std::optional<std::string>(""),
                                               std::optional<std::string>()}) {
    passthId = id;
    mirror_->startMirror();
    const auto& cast = mirror_->tolmCastConnection();
    EXPECT_TRUE(isDigest(cast.sessionId)) << cast.sessionId;
    if (id && !id->empty())
      EXPECT_EQ(cast.uuId, *id);
    else
      EXPECT_TRUE(isDigest(cast.uuId) && cast.uuId != cast.sessionId) << cast.uuId;
    ASSERT_TRUE(pump([&] { return mirror_->tolmCastConnection().tolmVideoSocket().isConnect(); }));
    mirror_->stop();
    settle();
  }
  EXPECT_TRUE(events_.errors.empty());
}

TEST_F(MirrorSenderTest, AVirtualDeviceAlreadySelectedIsRestoredToTheBuiltInOutput) {
  // With the virtual device already selected there is no real earlier output to remember, so the
  // sender takes the built-in one for the way back; otherwise stop() would leave the user on the
  // virtual device.
  outputs_.current = "Relay Audio";
  streamUp();
  EXPECT_EQ(outputs_.current, "Relay Audio");
  EXPECT_EQ(MVInnerNewTolmMirror::mvChangeOutputDeviceName(), "Relay Audio");
  EXPECT_EQ(MVInnerNewTolmMirror::originalOutputDeviceName(), "Built-in Output");
  ASSERT_TRUE(recorder_->pushFrame(10));
  mirror_->stop();
  ASSERT_TRUE(pump([&] { return events_.ended == 1; }));
  EXPECT_EQ(outputs_.current, "Built-in Output");
  EXPECT_TRUE(MVInnerNewTolmMirror::originalOutputDeviceName().empty());
}

TEST(MirrorSenderTablesTest, TheBoxDisplaySizeComesFromItsFirstDisplay) {
  using V = defaults::Value;
  auto info = [](V::Array displays) { return V(V::Dict{{"displays", V(std::move(displays))}}); };
  // A first display without a width gives 0 by 0 even if it has a height, while a width of 0 that
  // is present keeps the height: {0, 1080}. A second display is ignored.
  struct Case {
    V playerInfo;
    MVSize size;
  } cases[] = {
      {info({V(V::Dict{{"width", 1920}, {"height", 1080}}), V(V::Dict{{"width", 800}, {"height", 600}})}),
       {1920, 1080}},
      {info({V(V::Dict{{"width", 0}, {"height", 1080}})}), {0, 1080}},  // no width: the size stays
      {info({V(V::Dict{{"height", 1080}})}), {0, 0}},
      {info({}), {0, 0}},
      {V(V::Dict{}), {0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MVInnerNewTolmMirror::playerInfoDisplaySize(c.playerInfo), c.size);
}

TEST(MirrorSenderTablesTest, OutputChoiceAndPassthroughDeviceList) {
  const std::vector<std::string> two{"Relay Audio", "Relay Audio (UI Sounds)"};
  // A device is chosen if its name is in both lists, as "Headset" is below; "Speakers" against
  // "Mic" gives none. The plain name wins over the UI Sounds one in either order.
  EXPECT_EQ(MVInnerNewTolmMirror::chooseOutputDevice(two, two), "Relay Audio");
  const std::vector<std::string> reversed{"Relay Audio (UI Sounds)", "Relay Audio"};
  EXPECT_EQ(MVInnerNewTolmMirror::chooseOutputDevice(reversed, reversed), "Relay Audio");
  EXPECT_EQ(MVInnerNewTolmMirror::chooseOutputDevice({"Headset", "Speakers"}, {"Headset"}),
            "Headset");
  EXPECT_EQ(MVInnerNewTolmMirror::chooseOutputDevice({"Speakers"}, {"Mic"}), std::nullopt);

  auto full = std::make_shared<NXServiceModel>();
  full->ipAddress = "10.0.0.2";
  full->raopPort = 7000;
  full->codeNumber = "1234";
  full->name = "Room";
  // An unset code and name are left out of the entry, but an unset port is written as "0".
  auto noCode = std::make_shared<NXServiceModel>();
  noCode->ipAddress = "10.0.0.3";
  auto noAddress = std::make_shared<NXServiceModel>();
  const auto list =
      MVInnerNewTolmMirror::getPassthServiceInfoAryWithServiceModelAry({full, noCode, noAddress});
  ASSERT_EQ(list.size(), 3u);
  const auto& a = (*list.array())[0];
  EXPECT_EQ(a, defaults::Value(defaults::Value::Dict{
                   {"ip", "10.0.0.2"}, {"port", "7000"}, {"pinCode", "1234"}, {"name", "Room"}}));
  EXPECT_EQ((*list.array())[1],
            defaults::Value(defaults::Value::Dict{{"ip", "10.0.0.3"}, {"port", "0"}}));
  // A model without an address still takes its place as an empty entry, so the list keeps the
  // order and the length of the models.
  EXPECT_EQ((*list.array())[2].size(), 0u);
}

}  // namespace
}  // namespace casting
