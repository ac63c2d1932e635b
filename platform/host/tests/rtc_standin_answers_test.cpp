// What the RTC stand-in answers to content and board starts as a test
// scripts it: 0 starts (a board's start event follows), other codes and no
// answer start nothing; and its test pattern, which waits for the engine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "platform/channels/method_channel.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/host/rtc_standin.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;

class Recorder : public channels::BinaryMessenger {
 public:
  void send(const std::string& channel, const uint8_t* message, size_t size,
            channels::BinaryReply reply) const override {
    // Status updates travel as plain messages, not method calls.
    if (channel == kRtcEngineChannel || channel == kRezizOdiviChannel) {
      calls.push_back(channels::StandardMethodCodec().decodeMethodCall(message, size));
      methods.push_back(channel + " " + calls.back().method);
    }
    if (channel == kTextureFrameChannel) {
      ++frames;
      // A busy engine answers its frames later.
      if (holdFrames) return heldFrames.push_back(std::move(reply));
    }
    if (reply) reply(nullptr, 0);
  }
  void setMessageHandler(const std::string&, channels::BinaryMessageHandler) override {}
  mutable std::vector<std::string> methods;
  mutable std::vector<channels::MethodCall> calls;
  mutable int frames = 0;
  bool holdFrames = false;
  mutable std::vector<channels::BinaryReply> heldFrames;
};

class RtcStandinAnswersTest : public ::testing::Test {
 protected:
  RtcStandinAnswersTest() : use(clock), standin(10001) {
    standin.setFrameRate(0);
    standin.attachEngine(1, &toEngine);
    answer("createNativeCallback");  // the engine takes callbacks
  }
  ~RtcStandinAnswersTest() override { standin.detachEngine(1); }

  EncodableValue answer(const std::string& method,
                       EncodableMap args = {{"callIndex", int64_t{0}}, {"rezizodiviId", "b1"}}) {
    const channels::StandardMethodCodec codec;
    const auto bytes = codec.encodeMethodCall({method, EncodableValue(std::move(args))});
    std::optional<EncodableValue> result;
    standin.serve(1, kRtcEngineChannel, bytes.data(), bytes.size(),
                  [&](const uint8_t* data, size_t size) {
                    result = codec.decodeEnvelope(data, size).result;
                  });
    EXPECT_TRUE(result.has_value()) << method;
    return result.value_or(EncodableValue("no reply"));
  }
  size_t events(const std::string& name) {
    clock.runUntilIdle();
    size_t n = 0;
    for (const auto& m : toEngine.methods) n += m == std::string(kRtcEngineChannel) + " " + name;
    return n;
  }
  size_t boardEvents() { return events("onRezizodiviEventCb"); }
  // The arguments of the last callback of that name.
  EncodableMap lastArgs(const std::string& name) {
    clock.runUntilIdle();
    for (auto it = toEngine.calls.rbegin(); it != toEngine.calls.rend(); ++it)
      if (it->method == name) return it->arguments.as<EncodableMap>();
    ADD_FAILURE() << "no " << name;
    return {};
  }
  static const EncodableValue& arg(const EncodableMap& m, const char* key) {
    static const EncodableValue none;
    const EncodableValue* v = m.find(EncodableValue(key));
    return v ? *v : none;
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  Recorder toEngine;
  RtcStandin standin;
};

TEST_F(RtcStandinAnswersTest, StartsAnswerAsScripted) {
  EXPECT_EQ(answer("videoStartContent"), EncodableValue(int64_t{0}));
  EXPECT_TRUE(standin.contentRunning(1));
  EXPECT_EQ(answer("startRezizodivi"), EncodableValue(int64_t{0}));
  EXPECT_EQ(boardEvents(), 1u);

  answer("videoStopContent");
  for (const std::optional<int64_t> scripted :
       {std::optional<int64_t>(-1), std::optional<int64_t>(-1001), std::optional<int64_t>()}) {
    standin.setStartContentResult(scripted);
    standin.setStartBoardResult(scripted);
    const EncodableValue expected = scripted ? EncodableValue(*scripted) : EncodableValue();
    EXPECT_EQ(answer("videoStartContent"), expected);
    EXPECT_FALSE(standin.contentRunning(1));
    EXPECT_EQ(answer("startRezizodivi"), expected);
    EXPECT_EQ(boardEvents(), 1u) << "a refused board sends no start event";
  }
}

// The board information as the board library reads it: ids and numbers as
// decimal texts, and "startService" only for the user's own board.
TEST_F(RtcStandinAnswersTest, BoardInformationCarriesTheFieldsAndKindsTheLibraryReads) {
  struct Case {
    const char* what;
    const char* board;
    int64_t sponsor;  // 0: the user starts it
    bool startService;
  };
  const Case cases[] = {
      {"the user's own board", "own", 0, true},
      {"a colleague's board", "880001@10002@1", 10002, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.sponsor) {
      answer("querySdkState", {{"callIndex", int64_t{0}}, {"queryType", int64_t{1}},
                               {"rezizodiviId", c.board}});
      EXPECT_EQ(arg(lastArgs("onQueryStateCb"), "isExist"), EncodableValue(false))
          << "unknown before it starts";
      standin.boardStarted(880001, c.board, c.sponsor);
      answer("querySdkState", {{"callIndex", int64_t{0}}, {"queryType", int64_t{1}},
                               {"rezizodiviId", c.board}});
      EXPECT_EQ(arg(lastArgs("onQueryStateCb"), "isExist"), EncodableValue(true));
    } else {
      answer("startRezizodivi", {{"callIndex", int64_t{0}}, {"rezizodiviId", c.board}});
    }
    const EncodableMap event = lastArgs(c.sponsor ? "onQueryStateCb" : "onRezizodiviEventCb");
    const auto info = nlohmann::json::parse(arg(event, "ccInfo").as<std::string>());
    EXPECT_EQ(info["rezizodiviId"], c.board);
    for (const char* key : {"sponsorUserName", "localUserName", "roomId", "confId", "confUserId",
                            "devType"})
      EXPECT_TRUE(info[key].is_string()) << key;
    EXPECT_EQ(info["localUserName"], "10001");
    EXPECT_EQ(info["sponsorUserName"], std::to_string(c.sponsor ? c.sponsor : 10001));
    EXPECT_EQ(info["startService"], c.startService);
    if (c.sponsor) EXPECT_EQ(info["roomId"], "880001");
  }
  // A stopped board is not found again.
  standin.boardStopped("880001@10002@1");
  answer("querySdkState", {{"callIndex", int64_t{0}}, {"queryType", int64_t{1}},
                           {"rezizodiviId", "880001@10002@1"}});
  EXPECT_EQ(arg(lastArgs("onQueryStateCb"), "isExist"), EncodableValue(false));
}

TEST_F(RtcStandinAnswersTest, TheTestPatternWaitsForTheEngineToTakeItsLastFrame) {
  const channels::StandardMethodCodec codec;
  const auto unmute = codec.encodeMethodCall(
      {"videoSetUnmute", EncodableValue(EncodableMap{{"textureId", int64_t{5}}})});
  standin.serve(1, kRtcEngineChannel, unmute.data(), unmute.size(), nullptr);
  toEngine.holdFrames = true;
  standin.setFrameRate(10);
  clock.advance(1000);
  // Ten ticks, one frame: the engine has not taken it.
  EXPECT_EQ(toEngine.frames, 1);
  for (auto& reply : std::exchange(toEngine.heldFrames, {})) reply(nullptr, 0);
  clock.advance(100);
  EXPECT_EQ(toEngine.frames, 2);
  // An engine that takes each frame gets one a tick.
  toEngine.holdFrames = false;
  for (auto& reply : std::exchange(toEngine.heldFrames, {})) reply(nullptr, 0);
  clock.advance(1000);
  EXPECT_EQ(toEngine.frames, 12);
  standin.setFrameRate(0);
}

// Captions reach a call when its engine subscribed to them, or while the
// meeting is recorded: the recording's recognition reaches every member.
TEST_F(RtcStandinAnswersTest, CaptionsReachSubscribedOrRecordedCalls) {
  constexpr int64_t kMeeting = 880001;
  answer("regist");
  const EncodableValue index = answer("joinConf", {{"roomId", kMeeting}});
  ASSERT_EQ(index, EncodableValue(int64_t{0}));
  const size_t before = events("onAsrResultMsg");
  standin.asrResult(kMeeting, 10002, 1, "not subscribed", true);
  EXPECT_EQ(events("onAsrResultMsg"), before);
  standin.asrResult(kMeeting, 10002, 2, "recorded", true, "FIN_TEXT", true);
  EXPECT_EQ(events("onAsrResultMsg"), before + 1);
  standin.asrResult(kMeeting + 1, 10002, 3, "another meeting", true, "FIN_TEXT", true);
  EXPECT_EQ(events("onAsrResultMsg"), before + 1);

  EXPECT_EQ(answer("asrSubscribe", {{"callIndex", int64_t{0}}, {"enableAsrSubscribe", true}}),
            EncodableValue(int64_t{0}));
  standin.asrResult(kMeeting, 10002, 4, "subscribed", true);
  EXPECT_EQ(events("onAsrResultMsg"), before + 2);
  answer("asrSubscribe", {{"callIndex", int64_t{0}}, {"enableAsrSubscribe", false}});
  standin.asrResult(kMeeting, 10002, 5, "unsubscribed", true);
  EXPECT_EQ(events("onAsrResultMsg"), before + 2);
}

// The user speaking while the engine's microphone is muted: the engine says
// so to that engine ("onAudioLocalSpeakInMute") each time its detection
// hears the user, and says nothing of it while the microphone is open or
// another member speaks.
TEST_F(RtcStandinAnswersTest, TheUserSpeakingWhileMutedIsReportedToTheMutedEngine) {
  constexpr int64_t kMeeting = 880001;
  answer("regist");
  ASSERT_EQ(answer("joinConf", {{"roomId", kMeeting}}), EncodableValue(int64_t{0}));
  struct Step {
    const char* what;
    std::optional<int64_t> muteFlag;  // "audioSetMute" first, when given
    int64_t speaker;
    size_t reports;  // "onAudioLocalSpeakInMute" heard by then
  };
  const Step steps[] = {
      {"the user speaks, the microphone open", std::nullopt, 10001, 0},
      {"muted, the user speaks", 1, 10001, 1},
      {"muted, a colleague speaks", std::nullopt, 10002, 1},
      {"muted, the user speaks again", std::nullopt, 10001, 2},
      {"unmuted, the user speaks", 0, 10001, 2},
  };
  // Counted without running the clock on: the detection repeats while anyone speaks.
  auto heard = [this] {
    clock.flush();
    size_t n = 0;
    for (const auto& m : toEngine.methods)
      n += m == std::string(kRtcEngineChannel) + " onAudioLocalSpeakInMute";
    return n;
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.muteFlag)
      EXPECT_EQ(answer("audioSetMute", {{"muteFlag", *step.muteFlag}}), EncodableValue(int64_t{0}));
    standin.activeSpeakers(kMeeting, {step.speaker});
    EXPECT_EQ(heard(), step.reports);
    standin.activeSpeakers(kMeeting, {});
  }
  // The detection goes on reporting while the muted user speaks.
  answer("audioSetMute", {{"muteFlag", int64_t{1}}});
  standin.activeSpeakers(kMeeting, {10001});
  clock.advance(RtcStandin::kSpeakerReportMs);
  EXPECT_EQ(heard(), 4u);
  standin.activeSpeakers(kMeeting, {});
  // Another meeting's speaking is not this call's.
  standin.activeSpeakers(kMeeting + 1, {10001});
  EXPECT_EQ(heard(), 4u);
  standin.activeSpeakers(kMeeting + 1, {});
}

}  // namespace
}  // namespace devhost
