#include "casting/link/cast_connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "casting/link/tests/link_fixture.h"
#include "casting/mirror/key_frames_encry_tool.h"
#include "casting/mirror/mirror_frame.h"
#include "casting/session/cast_network_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/usage_reporter.h"

namespace casting {
namespace {

using testing::LinkFixture;
using std::chrono_literals::operator""ms;

struct CastEvents : MVTolmCastConnectionDelegate {
  void tolmCastConnectionOnError(MVTolmCastConnection&, const LinkError& e) override {
    errors.push_back(e);
    if (reports) reportsAtError.push_back(reports->size());
  }
  void tolmCastConnectionDidConnectToDevice(
      MVTolmCastConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override {
    ++connected;
  }
  void tolmCastConnectionDisConnectToDevice(
      MVTolmCastConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override {
    ++disconnected;
  }
  std::vector<LinkError> errors;
  int connected = 0, disconnected = 0;
  // The connect reports already sent when each error arrived.
  const std::vector<std::string>* reports = nullptr;
  std::vector<size_t> reportsAtError;
};

class CastConnectionTest : public testing::ReportingLinkFixture {
 protected:
  void SetUp() override {
    ReportingLinkFixture::SetUp();
    cast_.sessionId = "SESSION-1";
    cast_.uuId = "UUID-1";
  }
  void streamUp() {
    cast_.connectWithInnerTolmDeviceModel(device());
    ASSERT_TRUE(pump([&] { return events_.connected == 1 || !events_.errors.empty(); }));
    ASSERT_TRUE(events_.errors.empty()) << events_.errors[0].errorInfo;
    ASSERT_TRUE(pump([&] { return cast_.tolmAudioSocket().isConnect(); }));
  }
  size_t setups(const char* method) {
    size_t n = 0;
    for (const auto& m : box_.messages()) n += m.method == method;
    return n;
  }

  CastEvents events_;
  MVTolmCastConnection cast_{nullptr, &events_};
};

TEST_F(CastConnectionTest, StreamsAreSetUpAndAKeyFrameReachesTheBoxPlain) {
  streamUp();
  EXPECT_EQ(box_.count("/tolm-player-info"), 1u);
  EXPECT_EQ(box_.count("/tolm-setup"), 1u);
  EXPECT_EQ(setups("SETUP"), 2u);
  EXPECT_TRUE(cast_.isConnected());
  EXPECT_EQ(cast_.playerInfo().find("displays")->array()->front().find("width")->intValue(), 1920);
  const auto session = cast_.iDataAesSession();
  ASSERT_TRUE(session);

  // Codec data, then two key frames and a plain frame.
  MirrorBytes sps{0, 0, 0, 1, 0x67, 0x64, 0, 0x1F, 0xAC}, pps{0, 0, 0, 1, 0x68, 0xEE};
  auto codec = MirrorFrame::codecDataFrame(sps, pps, 1280, 720, MirrorFrame::now());
  cast_.tolmVideoSocket().sendData(*codec, static_cast<int64_t>(codec->size()));
  std::vector<MirrorBytes> plain;
  for (size_t size : {100u, 37u}) {
    MirrorBytes frame(size, 0x5A);
    frame[0] = 0, frame[1] = 0, frame[2] = 0, frame[3] = static_cast<uint8_t>(size - 4);
    frame[4] = 0x65;  // an IDR slice
    plain.push_back(frame);
    ASSERT_TRUE(MVKeyFramesEncryTool::keyFramesEncry(frame, session));
    EXPECT_NE(frame, plain.back());
    auto wire = MirrorFrame::videoFrame(frame, MirrorFrame::now());
    cast_.tolmVideoSocket().sendData(wire, static_cast<int64_t>(wire.size()));
  }
  MirrorBytes inter{0, 0, 0, 2, 0x41, 0x9A};
  auto wire = MirrorFrame::videoFrame(inter, MirrorFrame::now());
  cast_.tolmVideoSocket().sendData(wire, static_cast<int64_t>(wire.size()));
  ASSERT_TRUE(pump([&] { return box_.media().videoFrames().size() == 4; }));
  const auto& got = box_.media().videoFrames();
  ASSERT_TRUE(box_.media().parameterSets());
  EXPECT_EQ(box_.media().parameterSets()->sps, MirrorBytes(sps.begin() + 4, sps.end()));
  EXPECT_EQ(got[0].header.width, 1280.0f);
  EXPECT_TRUE(got[1].keyFrame);
  EXPECT_EQ(got[1].payload, plain[0]);
  EXPECT_EQ(got[2].payload, plain[1]);
  EXPECT_FALSE(got[3].keyFrame);
  EXPECT_EQ(got[3].payload, inter);

  MirrorAudioPacketizer rtp;
  const uint8_t aac[4] = {1, 2, 3, 4};
  cast_.tolmAudioSocket().sendData(rtp.packet(aac, 4), 16);
  ASSERT_TRUE(pump([&] { return box_.media().audioPackets().size() == 1; }));
  EXPECT_EQ(box_.media().audioPackets()[0].sequence, 1);
  EXPECT_EQ(box_.media().audioPackets()[0].payload, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(CastConnectionTest, SetupRepliesAreLoggedWithTheirBodies) {
  std::vector<std::string> lines;
  MIVLog::redirectMIVLogToTarget([&](const std::string& line, unsigned) { lines.push_back(line); });
  streamUp();
  MIVLog::redirectMIVLogToTarget(nullptr);
  for (const char* reply : {"setupVideoReply:{\"streams\":[{", "setupAudioReply:{\"streams\":[{"})
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(reply) != std::string::npos &&
             line.find("\"data-port\":") != std::string::npos;
    })) << reply;
}

TEST_F(CastConnectionTest, DisconnectTearsBothStreamsDownThenClosesEverything) {
  streamUp();
  cast_.disConnect();
  ASSERT_TRUE(pump([&] { return !cast_.isConnected() && !cast_.tolmVideoSocket().isConnect(); }));
  EXPECT_EQ(setups("TEARDOWN"), 2u);
  EXPECT_FALSE(cast_.tolmAudioSocket().isConnect());
  EXPECT_FALSE(cast_.iDataAesSession());
  ASSERT_TRUE(pump([&] { return events_.disconnected == 1; }));
}

TEST_F(CastConnectionTest, DiscardingAStreamingConnectionTearsTheVideoDownFirst) {
  auto cast = std::make_unique<MVTolmCastConnection>(nullptr, &events_);
  cast->sessionId = "SESSION-2";
  cast->uuId = "UUID-2";
  cast->connectWithInnerTolmDeviceModel(device());
  ASSERT_TRUE(pump([&] { return cast->tolmAudioSocket().isConnect(); }));
  const std::string sid = cast->tolmPositiveSocket().sid;
  cast.reset();
  ASSERT_TRUE(pump([&] { return setups("TEARDOWN") == 1; }));
  const auto& teardown = box_.messages().back();
  EXPECT_EQ(teardown.path, "rtsp://127.0.0.1/" + sid);
  EXPECT_TRUE(teardown.sealed);
  auto body = defaults::parsePropertyList(teardown.body);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->find("streams")->array()->at(0).find("type")->intValue(), 97);
  // Nothing is left to answer it or to send the audio one: every socket closes.
  ASSERT_TRUE(pump([&] { return box_.openConnections() == 0; }));
  settle();
  EXPECT_EQ(setups("TEARDOWN"), 1u);
  EXPECT_EQ(events_.disconnected, 0);
}

TEST_F(CastConnectionTest, ABoxThatNeverAnswersTheTeardownKeepsEverythingOpen) {
  streamUp();
  box_.stayQuietOn("TEARDOWN");
  cast_.disConnect();
  ASSERT_TRUE(pump([&] { return setups("TEARDOWN") == 1; }));
  queue_.advance(60000ms);
  settle();
  EXPECT_EQ(setups("TEARDOWN"), 1u);
  EXPECT_TRUE(cast_.isConnected());
  EXPECT_TRUE(cast_.tolmVideoSocket().isConnect());
  EXPECT_TRUE(cast_.tolmAudioSocket().isConnect());
  EXPECT_TRUE(cast_.iDataAesSession());
  // Only the owner's strongDisConnect (or a new connect) closes them.
  cast_.strongDisConnect();
  EXPECT_FALSE(cast_.iDataAesSession());
  ASSERT_TRUE(pump([&] {
    return !cast_.isConnected() && !cast_.tolmVideoSocket().isConnect() &&
           !cast_.tolmAudioSocket().isConnect();
  }));
}

TEST_F(CastConnectionTest, ASetupReplyWithoutTheVideoStreamOpensNothing) {
  defaults::Value stream = defaults::Value::dict();
  stream.set("type", 96);
  stream.set("data-port", 7000);
  defaults::Value body = defaults::Value::dict();
  body.set("streams", defaults::Value(defaults::Value::Array{stream}));
  box_.setReplyBody("SETUP", "application/x-apple-binary-plist",
                    *defaults::toBinaryPropertyList(body));
  cast_.connectWithInnerTolmDeviceModel(device());
  ASSERT_TRUE(pump([&] { return setups("SETUP") == 1; }));
  settle();
  EXPECT_EQ(setups("SETUP"), 1u);
  EXPECT_FALSE(cast_.tolmVideoSocket().isConnect());
  EXPECT_EQ(events_.connected, 0);
  EXPECT_TRUE(events_.errors.empty());
}

TEST_F(CastConnectionTest, DeviceRecordsWithoutAnAppServiceAreRefusedOrIgnored) {
  cast_.connectWithInnerTolmDeviceModel(nullptr);
  auto bare = std::make_shared<MVInnerTolmDeviceModel>();
  cast_.connectWithInnerTolmDeviceModel(bare);
  ASSERT_EQ(events_.errors.size(), 2u);
  EXPECT_EQ(events_.errors[0], connectionError(-2100, "deviceModel is nil!"));
  EXPECT_EQ(events_.errors[1], connectionError(-2100, "tolm service is nil!"));
  const std::pair<const char*, bool> versions[] = {{"2.9", true}, {"3.0", false}, {"abc", true}};
  events_.reports = &reports_;
  for (auto [version, refused] : versions) {
    events_.errors.clear();
    events_.reportsAtError.clear();
    reports_.clear();
    auto sdk = std::make_shared<MVInnerTolmDeviceModel>();
    sdk->ipAddress = "127.0.0.1";
    sdk->sdkModel = std::make_shared<MVInnerTolmServiceModel>();
    sdk->sdkModel->version = version;
    cast_.connectWithInnerTolmDeviceModel(sdk);
    settle();
    EXPECT_EQ(events_.errors.size(), refused ? 1u : 0u) << version;
    EXPECT_EQ(reports_.size(), refused ? 1u : 0u) << version;
    if (refused) {
      EXPECT_EQ(events_.errors[0].code, -2101);
      EXPECT_EQ(events_.reportsAtError, std::vector<size_t>{0}) << "the error comes first";
      EXPECT_NE(reports_[0].find("/conn?"), std::string::npos);
    }
    EXPECT_EQ(box_.messages().size(), 0u);
  }
}

TEST_F(CastConnectionTest, APairingAgainReplacesTheMediaSession) {
  streamUp();
  const auto first = cast_.iDataAesSession();
  cast_.strongDisConnect();
  EXPECT_FALSE(cast_.iDataAesSession());
  // The encoder still holding the first session can finish with it.
  MirrorBytes frame(64, 1);
  EXPECT_TRUE(MVKeyFramesEncryTool::keyFramesEncry(frame, first));
  events_.connected = 0;
  streamUp();
  EXPECT_NE(cast_.iDataAesSession(), first);
}

TEST_F(CastConnectionTest, TheEncoderMayTakeTheMediaSessionWhileTheLinkDrops) {
  streamUp();
  std::atomic<bool> done{false};
  std::atomic<int> taken{0};
  // The encoder's queue takes the session for every frame while the main
  // queue drops and rebuilds the link.
  std::thread encoder([&] {
    MirrorBytes frame(64, 1);
    while (!done) {
      if (auto session = cast_.iDataAesSession()) {
        MVKeyFramesEncryTool::keyFramesEncry(frame, session);
        ++taken;
      }
    }
  });
  for (int round = 0; round < 100; ++round) {
    cast_.strongDisConnect();
    events_.connected = 0;
    streamUp();
  }
  done = true;
  encoder.join();
  EXPECT_GT(taken.load(), 0);
  EXPECT_TRUE(cast_.iDataAesSession());
}

}  // namespace
}  // namespace casting
