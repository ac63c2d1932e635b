// Meeting state between real App engines that the dev host starts: the main
// meeting engine answers another window's request for the conference, pushes
// the whole conference before it opens the chat, tells the settings window of
// a watermark switched on, and keeps the prepare window that asked for a
// meeting informed until the host closes it. Everything crosses the host.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/dev_host_engines.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/main_meeting_engine.h"
#include "platform/host/scenario_values.h"
#include "platform/host/output_volume_events.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::waitUntil;
using Json = nlohmann::ordered_json;

// What crossed the host, in the order the host heard it.
struct Heard {
  EngineId engine = 0;
  std::string kind;  // "relay", "command" or "message"
  std::string name;
  std::vector<int64_t> codes;  // a relay's target types
  Json params;
};

std::vector<std::string> keysOf(const Json& map) {
  std::vector<std::string> keys;
  if (map.is_object())
    for (const auto& [key, value] : map.items()) keys.push_back(key);
  return keys;
}

class EngineSyncHostTest : public testing::DevHostEnginesTest {
 protected:
  // With the multi-window service: the main engine sizes its window before
  // it shows its page.
  EngineSyncHostTest() : DevHostEnginesTest({.meetingWindowCommands = true, .multiWindow = true}) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DevHostEnginesTest::SetUp());
    api_->setEventHandler("conf_open_chat", [this](EngineId engine, const Front2NAMessage& m,
                                                   HostApiService::Completion done) {
      heard_.push_back({engine, "message", "conf_open_chat", {},
                        Json::parse(m.params.value_or("null"), nullptr, false)});
      done({}, std::nullopt);
    });
    windows_->addRelayObserver([this](EngineId engine, const std::string& method,
                                      const std::vector<int64_t>& codes,
                                      const EncodableValue& params) {
      heard_.push_back({engine, "relay", method, codes, jsonOf(params)});
    });
    windows_->addMeetingCommandObserver(
        [this](EngineId engine, const std::string& command, const EncodableValue& params) {
          heard_.push_back({engine, "command", command, {}, jsonOf(params)});
        });
  }

  // The main meeting engine starts a meeting as the prepare window asks it.
  EngineId startMeeting(EncodableMap extra = {}) {
    startConference("Sync", {}, std::move(extra));
    EXPECT_TRUE(waitUntil([&] { return inMeeting_ > 0; }, 30000))
        << "the meeting never started" << goneEngines();
    return main_->running();
  }
  // Opens a window and waits until its engine has registered its meeting type.
  EngineId open(const std::string& page) {
    const EngineId id = host_->openWindow(page, "en");
    EXPECT_TRUE(waitUntil([&] { return windows_->engineTypes().count(id) || gone_.count(id); },
                          20000))
        << page << " did not register" << goneEngines();
    return id;
  }
  // A host message round trip: what the engine sent before answering it has
  // reached the host by then, on the same connection.
  void roundTrip(EngineId id) { toFront(id, "get_build_info"); }
  std::vector<Heard> heardFrom(EngineId engine, const std::string& name) const {
    std::vector<Heard> out;
    for (const Heard& h : heard_)
      if (h.engine == engine && h.name == name) out.push_back(h);
    return out;
  }
  void deliver(EngineId engine, const std::string& command, EncodableValue params = {}) {
    windows_->deliverMeetingCommand(engine, command, params);
  }

  std::vector<Heard> heard_;
};

TEST_F(EngineSyncHostTest, AWindowsRequestForTheConferenceIsAnsweredByTheMainEngineAlone) {
  const EngineId main = startMeeting();
  ASSERT_NE(main, 0);
  const EngineId bar = open("/DeskTopBar");
  // The bar's own start-up exchange first.
  ASSERT_TRUE(waitUntil([&] { return !heardFrom(main, "update_conference_info").empty(); }, 20000))
      << goneEngines();
  roundTrip(main);
  roundTrip(bar);
  heard_.clear();

  deliver(main, "request_conference_info",
          EncodableValue(EncodableMap{{"stateTypeList", EncodableList{0, 3}}, {"engineType", 1}}));
  ASSERT_TRUE(waitUntil([&] { return !heardFrom(main, "update_conference_info").empty(); }));
  Heard push = heardFrom(main, "update_conference_info").front();
  EXPECT_EQ(push.kind, "relay");
  EXPECT_EQ(push.codes, (std::vector<int64_t>{1}));
  EXPECT_EQ(keysOf(push.params), (std::vector<std::string>{"conf_info", "shareData"}));
  EXPECT_GT(push.params["conf_info"].value("cid", int64_t{0}), 0) << push.params.dump();

  // Without parameters: nothing asked, to the main engine's own type.
  heard_.clear();
  deliver(main, "request_conference_info");
  ASSERT_TRUE(waitUntil([&] { return !heardFrom(main, "update_conference_info").empty(); }));
  push = heardFrom(main, "update_conference_info").front();
  EXPECT_EQ(push.codes, (std::vector<int64_t>{0}));
  EXPECT_EQ(push.params, Json::object());

  // The bar holds a copy, not the conference: it pushes nothing.
  heard_.clear();
  deliver(bar, "request_conference_info",
          EncodableValue(EncodableMap{{"stateTypeList", EncodableList{4}}, {"engineType", 1}}));
  roundTrip(bar);
  EXPECT_TRUE(heardFrom(bar, "update_conference_info").empty());
  EXPECT_EQ(gone_.count(bar), 0u) << goneEngines();
}

TEST_F(EngineSyncHostTest, TheMainEnginePushesTheWholeConferenceBeforeItOpensTheChat) {
  const EngineId main = startMeeting();
  ASSERT_NE(main, 0);
  roundTrip(main);
  heard_.clear();
  deliver(main, "open_chat");
  ASSERT_TRUE(waitUntil([&] { return !heardFrom(main, "conf_open_chat").empty(); }, 10000));
  // The conference goes out in the same turn as the chat request, right before it.
  std::vector<Heard> fromMain;
  for (const Heard& h : heard_)
    if (h.engine == main) fromMain.push_back(h);
  size_t chat = 0;
  while (chat < fromMain.size() && fromMain[chat].name != "conf_open_chat") ++chat;
  ASSERT_TRUE(chat > 0 && chat < fromMain.size());
  EXPECT_EQ(fromMain[chat].kind, "message");
  const Heard push = fromMain[chat - 1];
  EXPECT_EQ(push.kind + " " + push.name, "command update_conference_info");
  EXPECT_EQ(keysOf(push.params),
            (std::vector<std::string>{"conf_info", "engineJsonInfo", "members"}));
  // The host's start named no window: the main engine answers as itself.
  const Json& identity = push.params["engineJsonInfo"];
  EXPECT_EQ(identity.value("engineType", int64_t{-1}), 0) << identity.dump();
  EXPECT_EQ(identity.value("engineId", "").rfind("ConfFrontEngineType.voipMain_", 0), 0u)
      << identity.dump();
  // The user is in the members pushed.
  EXPECT_FALSE(push.params["members"].empty()) << push.params.dump();
}

TEST_F(EngineSyncHostTest, AWatermarkSwitchedOnReachesTheSettingsWindow) {
  const EngineId main = startMeeting();
  ASSERT_NE(main, 0);
  const EngineId settings = open("/ConfSettingPage");
  ASSERT_EQ(windows_->engineTypes().at(settings), 5);
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const Heard& h : heardFrom(main, "update_conference_info"))
          if (h.codes == std::vector<int64_t>{5}) return true;
        return false;
      },
      20000))
      << "the settings window got no conference" << goneEngines();
  roundTrip(main);
  heard_.clear();
  // The settings window's switch, through the main engine to the service and back.
  deliver(main, "set_share_water_mark", EncodableValue(EncodableMap{{"on", true}}));
  const auto toSettings = [&]() -> std::optional<Heard> {
    for (const Heard& h : heardFrom(main, "update_conference_info"))
      if (h.kind == "relay" && h.codes == std::vector<int64_t>{5}) return h;
    return std::nullopt;
  };
  ASSERT_TRUE(waitUntil([&] { return toSettings().has_value(); }, 20000))
      << "no push to the settings window" << goneEngines();
  const Heard push = *toSettings();
  EXPECT_EQ(keysOf(push.params), (std::vector<std::string>{"conf_info"}));
  EXPECT_EQ(push.params["conf_info"].value("isOpenWatermark", false), true) << push.params.dump();
}

TEST_F(EngineSyncHostTest, ThePrepareWindowThatAskedIsToldAndClosedThroughItsOwnEngine) {
  const EngineId prepare = open("ConfPreparePage");
  ASSERT_EQ(windows_->engineTypes().at(prepare), 4);
  const Json asking = {{"engineType", 4}, {"engineId", "ConfFrontEngineType.enterPrepare_1"}};
  const EngineId main = startMeeting(
      {{"engineJsonInfo", EncodableMap{{"engineType", 4},
                                       {"engineId", "ConfFrontEngineType.enterPrepare_1"}}}});
  ASSERT_NE(main, 0);
  ASSERT_TRUE(waitUntil([&] { return gone_.count(prepare) > 0; }, 20000))
      << "the prepare window stayed" << goneEngines();
  EXPECT_EQ(gone_[prepare], "prepare_engine_close_page");

  const auto statuses = heardFrom(main, "notify_conf_request_status");
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front().kind, "relay");
  EXPECT_EQ(statuses.front().codes, (std::vector<int64_t>{4}));
  EXPECT_EQ(keysOf(statuses.front().params),
            (std::vector<std::string>{"conf_info", "engineJsonInfo", "errorTips", "isRequesting"}));
  EXPECT_EQ(statuses.front().params["engineJsonInfo"], asking);
  EXPECT_EQ(statuses.front().params["errorTips"], "");
  // The service's create-or-join loading notice: the request is no longer pending.
  EXPECT_EQ(statuses.front().params["isRequesting"], false);

  // The main engine relays the close to the prepare engine, which hands it
  // to the host itself.
  const auto relayed = heardFrom(main, "prepare_engine_close_page");
  ASSERT_EQ(relayed.size(), 1u);
  EXPECT_EQ(relayed[0].codes, (std::vector<int64_t>{4}));
  EXPECT_EQ(keysOf(relayed[0].params), (std::vector<std::string>{"conf_info", "engineJsonInfo"}));
  const auto own = heardFrom(prepare, "prepare_engine_close_page");
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].kind, "command");
  EXPECT_EQ(own[0].params, relayed[0].params);
  // The incoming-call window is asked too, though none is open.
  const auto called = heardFrom(main, "called_engine_close_page");
  ASSERT_EQ(called.size(), 1u);
  EXPECT_EQ(called[0].codes, (std::vector<int64_t>{7}));
}


// The prepare window's speaker toggle and volume slider under the host's
// computer volume: each volume the window sets comes back as the system's
// report, which the window shows, so the toggle then mutes what the slider
// turned up.
TEST_F(EngineSyncHostTest, ThePrepareWindowShowsTheVolumeTheHostReportsBack) {
  const EngineId prepare = open("ConfPreparePage");
  WindowInput input(*host_);
  auto tap = [&](const std::string& view) {
    std::optional<bool> done;
    ASSERT_TRUE(waitUntil(
        [&] {
          if (!done) input.send(prepare, "shown " + view, [&](bool shown) { done = shown; });
          if (done && !*done) done.reset();
          return done.has_value();
        },
        20000))
        << view << " never showed" << goneEngines();
    std::optional<bool> tapped;
    input.tap(prepare, view, [&](bool ok) { tapped = ok; });
    ASSERT_TRUE(waitUntil([&] { return tapped.has_value(); })) << view;
    EXPECT_TRUE(*tapped) << view;
    roundTrip(prepare);
  };
  ASSERT_NO_FATAL_FAILURE(tap("ConfPrepareButton5"));
  ASSERT_TRUE(waitUntil([&] { return outputVolume_->muted() && outputVolume_->volume() == 0; }))
      << "the speaker toggle did not mute";
  // The slider shows the muted 0; a tap in its middle turns it up to 50.
  ASSERT_NO_FATAL_FAILURE(tap("ConfPrepareVolume"));
  ASSERT_TRUE(waitUntil([&] { return !outputVolume_->muted() && outputVolume_->volume() == 0.5; }))
      << "the slider did not set the volume";
  ASSERT_NO_FATAL_FAILURE(tap("ConfPrepareButton5"));
  EXPECT_TRUE(waitUntil([&] { return outputVolume_->muted(); }))
      << "the window did not hear that the speaker is on again";
}

}  // namespace
}  // namespace devhost
