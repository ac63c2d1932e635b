// The engine wrapper against the dev host's stand-in of the RTC plugin,
// joined by an in-memory messenger pair: registration, a call that connects
// once the scripted callee joins, and a hang-up that ends it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "app/meeting/channels/tekl_sdk_wrapper/front_comm_sdk_texture.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_engine.h"
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/velacord_state_change_util.h"
#include "platform/channels/standard_codec.h"
#include "platform/channels/testing/loopback_messenger.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/testing/await_task.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/host/rtc_standin.h"

namespace {

using channels::EncodableList;
using channels::EncodableValue;

// The same number is typed by hand in the message contexts of the first test, so both must change
// together.
constexpr int64_t kHostUid = 10001;
constexpr int64_t kCallee = 10002;
// Also the name of the record folder checked at the end of the first test, and the prefix of its
// expected lines.
constexpr int64_t kCid = 555;

// Keeps call and party changes in one list, so their order relative to each other is tested too.
// The reason is left out of the text.
class CallStates : public ZelkTeklSdkListener {
 public:
  std::vector<std::string> lines;
  void teklSDKCallStateChanged(int64_t cid, ZelkTeklCallStateType state,
                               ZelkTeklCallStateReasonType) override {
    lines.push_back(std::to_string(cid) + " " + toString(state));
  }
  void teklSDKPartyStateChanged(int64_t cid, int64_t uid, ZelkTeklCallStateType state) override {
    lines.push_back("party " + std::to_string(uid) + " " + toString(state));
  }
};

class RtcScenarioTest : public ::testing::Test {
 protected:
  RtcScenarioTest() : use(clock), standin(kHostUid) {
    previous = engine::setUncaughtErrorHandler(
        [this](std::exception_ptr e) { uncaught.push_back(engine::describeError(e)); });
    // The app talks through the first end and the host side listens on the second. This has to
    // come before the handlers are installed and the wrapper is made anew.
    engine::setDefaultMessenger(&loop.first());
    // The host answers its own API with a folder of this test (the record
    // folder asks for one; logs and service look-ups take any answer), and
    // knows no current user yet.
    char pattern[] = "/tmp/rtc_scenario_XXXXXX";
    // mkdtemp writes the final name into its argument, so the pattern is a local array; the string
    // member keeps a copy beyond the constructor.
    folder = mkdtemp(pattern);
    loop.second().setMessageHandler(
        "dev.front.hostapi.Api2Host.toHostMessage",
        [this](const uint8_t* m, size_t n, channels::BinaryReply reply) {
          const EncodableValue message = host_api::codec().decode(m, n);
          // The pointer is checked before use: a message that is not a Front2NAMessage is answered
          // with the folder like the rest.
          const auto* asked = host_api::unwrap<Front2NAMessage>(message.as<EncodableList>().at(0));
          const bool user = asked && asked->event == "event_get_cur_user";
          const auto bytes = channels::StandardMessageCodec().encode(
              EncodableList{user ? EncodableValue() : EncodableValue(folder)});
          reply(bytes.data(), bytes.size());
        });
    for (const char* channel : {devhost::kRtcEngineChannel, devhost::kRezizOdiviChannel}) {
      loop.second().setMessageHandler(
          channel, [this, channel](const uint8_t* m, size_t n, channels::BinaryReply reply) {
            standin.serve(1, channel, m, n, std::move(reply));
          });
    }
    standin.setFrameRate(0);
    standin.attachEngine(1, &loop.second());
    // Returns a copy of the list at the moment it is asked, whatever the conference, so a test
    // changes the membership by adding to `joined`.
    standin.joinedMembers = [this](int64_t) { return joined; };
    ZelkMeetingChannel::instance().installHandlers();
    // These objects are shared by the whole process, so they are reset before each test; the
    // listener goes to the new wrapper, not to the one just dropped.
    FrontCommSdkTexture::instance().reset();
    ZelkTeklSdkWrapper::resetInstance();
    ZelkTeklSdkWrapper::instance().registerListener(states);
  }
  // The order matters: pending work ends first, then the observer is withdrawn while messenger and
  // clock still work, and only then is the messenger taken away. Errors raised on the way still
  // land in `uncaught`, which outlives this body.
  ~RtcScenarioTest() override {
    clock.runUntilIdle();
    engine::detach(ZKRtcEngine::instance().createNativeCallback(nullptr, nullptr));
    clock.runUntilIdle();
    engine::setDefaultMessenger(nullptr);
    engine::setUncaughtErrorHandler(previous);
    std::filesystem::remove_all(folder);
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  channels::testing::LoopbackMessenger loop;
  devhost::RtcStandin standin;
  // The host starts alone, so a call stays in the calling state until a test adds the callee.
  std::vector<int64_t> joined{kHostUid};
  std::shared_ptr<CallStates> states = std::make_shared<CallStates>();
  engine::UncaughtErrorHandler previous;
  std::vector<std::string> uncaught;
  std::string folder;
};

TEST_F(RtcScenarioTest, CallConnectsWhenTheCalleeJoinsAndEndsOnHangUp) {
  auto& wrapper = ZelkTeklSdkWrapper::instance();
  engine::testing::awaitTask(clock, wrapper.init());
  // The host reports the engine created but not yet registered.
  EXPECT_TRUE(wrapper.allowOperation());
  // Register state 3 is the unregistered client; after registerSdk has run to its end it is 1.
  EXPECT_EQ(wrapper.sdkRegisterState, 3);

  VelacordStateChangeUtil::currentUserState() = ZelkUserState::loggedin;
  wrapper.registerSdk();
  clock.runUntilIdle();
  EXPECT_EQ(wrapper.sdkRegisterState, 1);

  ConfInfo info;
  info.msgContext = "{uid: 10001, id: 0, type: 1}";
  info.mediaFlag = 3;
  const auto index = engine::testing::awaitTask(
      clock, wrapper.sdkMakeCall({{std::to_string(kCallee), "", std::nullopt}}, info, kCid, {}));
  // Stops here on an empty result, because the next lines dereference it.
  ASSERT_TRUE(index);
  EXPECT_GE(*index, 0);
  // The hang-up below is given the conference id, so the pair of id and call index must be known
  // once the call was made.
  EXPECT_EQ(wrapper.callindexWithCid(kCid), *index);
  EXPECT_EQ(wrapper.sdkCallState(kCid), ZelkTeklCallStateType::calling);

  // The list grows before the event is sent, so a look at the members caused by the event already
  // finds both uids.
  joined.push_back(kCallee);
  standin.memberJoined(kCid, kCallee);
  clock.runUntilIdle();
  EXPECT_EQ(wrapper.sdkCallState(kCid), ZelkTeklCallStateType::connected);
  EXPECT_EQ(wrapper.currentCallStateCid(), kCid);

  const auto hungUp = engine::testing::awaitTask(clock, wrapper.sdkHangupCall(kCid, "{uid: 10001}"));
  EXPECT_EQ(hungUp, 0);
  // After the hang-up the id has no call index, which reads as -1, and there is no current call.
  EXPECT_EQ(wrapper.callindexWithCid(kCid), -1);
  EXPECT_EQ(wrapper.currentCallStateCid(), std::nullopt);
  // The call's own connected line precedes the party's, and one hang-up gives a single
  // disconnected line.
  EXPECT_EQ(states->lines,
            (std::vector<std::string>{"555 ZelkTeklCallStateType.calling",
                                      "555 ZelkTeklCallStateType.connected",
                                      "party 10002 ZelkTeklCallStateType.connected",
                                      "555 ZelkTeklCallStateType.disconnected"}));
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
  // The scripted host names its temporary folder as the record root, and the call makes a
  // subfolder named after the conference.
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/555"));
}

TEST_F(RtcScenarioTest, AMeetingWithOthersConnectsAtOnceAndCamerasAreListed) {
  auto& wrapper = ZelkTeklSdkWrapper::instance();
  engine::testing::awaitTask(clock, wrapper.init());
  VelacordStateChangeUtil::currentUserState() = ZelkUserState::loggedin;
  wrapper.registerSdk();
  clock.runUntilIdle();
  // The other member is there before the join, so no memberJoined event is needed for the call to
  // connect.
  joined.push_back(kCallee);
  engine::testing::awaitTask(clock, wrapper.sdkJoinConf(kCid, ConfInfo{}));
  clock.runUntilIdle();
  EXPECT_EQ(wrapper.sdkCallState(kCid), ZelkTeklCallStateType::connected);
  const auto cameras = engine::testing::awaitTask(clock, wrapper.getAllCameraList());
  // An assertion rather than an expectation, since the next line reads the second entry.
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_EQ(cameras[1].devUniqueId, "velacord-test-camera-2");
  // The conference ends from the far side here; the wrapper must reach the disconnected state
  // without a hang-up of its own.
  standin.conferenceEnded(kCid);
  clock.runUntilIdle();
  EXPECT_EQ(wrapper.sdkCallState(kCid), ZelkTeklCallStateType::disconnected);
}

// Equal arguments must give equal bytes. Without that, the two differences below would not show
// that the frame number and the texture id matter.
TEST(TestPatternTest, FramesMoveAndDifferPerTexture) {
  const auto a = devhost::testPatternFrame(1, 0, 160, 90);
  const auto b = devhost::testPatternFrame(1, 1, 160, 90);
  const auto c = devhost::testPatternFrame(2, 0, 160, 90);
  ASSERT_EQ(a.size(), 160u * 90 * 4);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(a, devhost::testPatternFrame(1, 0, 160, 90));
}

// Tiles showed the bars twice, one copy above the other: a frame must not
// look cut across by itself, so every row of it is its first row, whatever
// the frame's moment.
TEST(TestPatternTest, EveryRowOfAFrameIsItsFirstRow) {
  struct Case {
    int64_t texture, frame;
    int width, height;
  };
  const Case cases[] = {{1, 0, 160, 90},  {1, 20, 160, 90}, {3, 22, 160, 90},
                        {7, 44, 160, 90}, {2, 5, 64, 360},  {0, 0, 1280, 720}};
  for (const Case& c : cases) {
    const auto bytes = devhost::testPatternFrame(c.texture, c.frame, c.width, c.height);
    const size_t row = static_cast<size_t>(c.width) * 4;
    // Four bytes a pixel: 160 by 90 gives rows of 640 bytes, the last from 56960 to 57600. The
    // size check keeps the row comparison inside the buffer.
    ASSERT_EQ(bytes.size(), row * c.height);
    for (int y = 1; y < c.height; ++y) {
      ASSERT_TRUE(std::equal(bytes.begin(), bytes.begin() + row, bytes.begin() + y * row))
          << "texture " << c.texture << " frame " << c.frame << " row " << y;
    }
  }
}

}  // namespace
