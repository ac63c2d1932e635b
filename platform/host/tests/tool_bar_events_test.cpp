/*
 * Sends the host the events an engine's tool bar and windows raise and checks both the answers and
 * what the host keeps of them. Each test starts with a new DevHost on a temporary folder and a
 * HostApiService, and builds on that service the handlers it needs before sending the first event.
 * Events go in through toHostMessage, mostly by way of ask, which waits for the answer; the tests
 * then read the lists kept by the ToolBarEvents and WindowEvents objects. Settings from the
 * environment are set only around a handler's construction. The last test drives a scenario world
 * instead.
 */
#include "platform/host/tool_bar_events.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <tuple>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/member_search_events.h"
#include "platform/host/tool_bar_scenarios.h"
#include "platform/host/window_events.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

// The order of the members matters: they are destroyed from last to first, so the service goes
// before the host it was built on, and the host before its data folder.
class DevHostToolBarEventsTest : public ::testing::Test {
 protected:
  DevHostToolBarEventsTest() {
    // Comes first, so that the Qt application is there before the host and the service are built.
    qtApp();
    HostSettings settings;
    // The folder is new for each test, so nothing the host stores carries over to the next one.
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
  }

  // Sends one event as the given engine and returns the value it was answered with. Only the value
  // is kept: an error code in the answer is not looked at here, so a test that cares about errors
  // needs a callback of its own.
  EncodableValue ask(const std::string& event, std::optional<std::string> params = std::nullopt,
                     EngineId engine = 1) {
    // Shared with the callback, so an answer that arrives after the wait has given up still writes
    // to live memory.
    auto out = std::make_shared<std::optional<EncodableValue>>();
    api_->toHostMessage(engine, Front2NAMessage{"front_msg_type_normal", event, params},
                        [out](EncodableValue r, std::optional<HostApiError>) { *out = r; });
    // A missing answer fails the test with the event's name but does not stop it; ask then returns
    // a null value, the same as a null answer.
    EXPECT_TRUE(waitUntil([&] { return out->has_value(); })) << event;
    return out->value_or(EncodableValue());
  }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
};

TEST_F(DevHostToolBarEventsTest, DialogAnswersComeFromTheScriptIncludingAClose) {
  // Of the five entries, -2 and 9 are out of range and dropped, which leaves 0, 1 and -1, the last
  // being a close. The fourth ask finds the script used up and gets 0.
  qputenv("VELACORD_DIALOG_ANSWERS", "0,1,-1,-2,9");
  installMemberSearchEvents(*api_);
  // Cleared before the first ask, so the answers must have been taken in during the install. It
  // also keeps the script out of later tests in this process.
  qunsetenv("VELACORD_DIALOG_ANSWERS");
  std::vector<EncodableValue> answers;
  for (int i = 0; i < 4; ++i)
    answers.push_back(ask("event_show_native_dialog", R"({"title":"t"})"));
  // Out-of-range entries are dropped; once used up the first button answers.
  EXPECT_EQ(answers,
            (std::vector<EncodableValue>{EncodableValue(int64_t{0}), EncodableValue(int64_t{1}),
                                         EncodableValue(int64_t{-1}), EncodableValue(int64_t{0})}));
}

TEST_F(DevHostToolBarEventsTest, ShareScreenMessageIsScripted) {
  for (bool blocked : {false, true}) {
    // Built and destroyed within each turn, so the two objects never share the service.
    ToolBarEvents events(*api_, blocked);
    EXPECT_EQ(ask("isShareScreenMsg"), EncodableValue(blocked));
  }
  qputenv("VELACORD_SHARE_SCREEN_MSG", "1");
  // Without the second argument the value comes from the environment. The variable is gone again
  // before the ask, so it has to be read in the constructor.
  ToolBarEvents fromEnvironment(*api_);
  qunsetenv("VELACORD_SHARE_SCREEN_MSG");
  EXPECT_EQ(ask("isShareScreenMsg"), EncodableValue(true));
}

TEST_F(DevHostToolBarEventsTest, LayoutSwitchesAreKeptBounded) {
  ToolBarEvents events(*api_, false);
  ask("conf_layout_switch", R"({"rightPanelSel":1})", 3);
  ask("conf_layout_switch", R"({"showAIGCPanel":true})", 4);
  // One byte over the limit: the event is answered, since ask waits for that, but leaves no entry,
  // hence the size of 2 below.
  ask("conf_layout_switch", std::string(ToolBarEvents::kMaxParamsBytes + 1, 'x'), 4);
  ASSERT_EQ(events.layoutSwitches().size(), 2u);
  EXPECT_EQ(events.layoutSwitches()[0],
            (std::pair<EngineId, std::string>{3, R"({"rightPanelSel":1})"}));
  EXPECT_EQ(events.layoutSwitches()[1].second, R"({"showAIGCPanel":true})");
  // With the two from above, kMaxKept + 7 events fit the size limit, so seven have to go.
  for (size_t i = 0; i < ToolBarEvents::kMaxKept + 5; ++i)
    ask("conf_layout_switch", "{\"style\":" + std::to_string(i % 5) + "}");
  EXPECT_EQ(events.layoutSwitches().size(), ToolBarEvents::kMaxKept);
  // The loop's last turn has i = kMaxKept + 4; finding its text at the end shows that the newest
  // event is kept when the list is full.
  EXPECT_EQ(events.layoutSwitches().back().second,
            "{\"style\":" + std::to_string((ToolBarEvents::kMaxKept + 4) % 5) + "}");
}

// What a real host would act on is kept for scenarios to check: the shared
// conference details, tooltips, hit-test regions and drags, each answered.
TEST_F(DevHostToolBarEventsTest, SharesTooltipsHitTestsAndDragsAreKeptInOrder) {
  // Both handlers live on the same service, and each keeps only its own events: the share goes to
  // this one, tooltips, hit tests and drags to the other.
  ToolBarEvents events(*api_, false);
  WindowEvents windows(*host_, *api_);
  const std::string tip = R"({"tips":"Mute","rect":{"x":10,"y":40,"width":30,"height":20}})";
  const std::string region = R"({"tag":"subtitle","add":true,"rect":{"x":0,"y":4,"w":510,"h":30}})";
  const std::string detail = R"({"subject":"Quarterly planning","cid":"5001"})";
  for (const auto& [event, params, engine] :
       std::vector<std::tuple<std::string, std::optional<std::string>, EngineId>>{
           {"show_tooltip", tip, 2},
           {"float_widget_hit_test", region, 2},
           {"share_conf_to_chat", detail, 3},
           {"start_drag_window", std::nullopt, 2},
           {"hide_tooltip", std::nullopt, 2},
           // Too long: answered, noted, not kept.
           {"show_tooltip", std::string(WindowEvents::kMaxParamsBytes + 1, 'x'), 2},
           {"share_conf_to_chat", std::string(ToolBarEvents::kMaxParamsBytes + 1, 'x'), 3}}) {
    // Each of the seven is answered with null, the two that are too long included.
    EXPECT_EQ(ask(event, params, engine), EncodableValue()) << event;
  }
  // Entries stand in order of arrival, and an event sent without parameters is kept with an empty
  // text.
  EXPECT_EQ(windows.windowRequests(), (std::vector<KeptEvent>{{2, "show_tooltip", tip},
                                                              {2, "float_widget_hit_test", region},
                                                              {2, "start_drag_window", ""},
                                                              {2, "hide_tooltip", ""}}));
  EXPECT_EQ(events.sharedToChat(), (std::vector<KeptEvent>{{3, "share_conf_to_chat", detail}}));
  // Builds a removal for a tag that was never added, such as "t2" for 2. It is kept as a request
  // all the same, so it can fill the list without using up regions.
  auto remove = [](size_t i) {
    return R"({"tag":"t)" + std::to_string(i) + R"(","add":false,"rect":{}})";
  };
  for (size_t i = 0; i < WindowEvents::kMaxKept + 3; ++i) ask("float_widget_hit_test", remove(i));
  // Four entries were there and kMaxKept + 3 are added, so the list is full and the last one sent,
  // number kMaxKept + 2, must be at its end.
  ASSERT_EQ(windows.windowRequests().size(), WindowEvents::kMaxKept);
  EXPECT_EQ(windows.windowRequests().back().params, remove(WindowEvents::kMaxKept + 2));
}

// The regions of floating content each engine registers: set, replaced and
// removed by tag; the newest one holding a point takes the pointer; a
// malformed message changes nothing and is answered with an error.
TEST_F(DevHostToolBarEventsTest, HitTestRegionsFollowTheirTagsAndBadOnesAreRefused) {
  WindowEvents windows(*host_, *api_);
  // Unlike ask, this returns the error code, or nullopt when there was none. It does not wait: the
  // answer has to come before toHostMessage returns.
  auto send = [this](const std::string& params, EngineId engine = 2) {
    auto error = std::make_shared<std::optional<std::string>>();
    auto answered = std::make_shared<bool>(false);
    api_->toHostMessage(engine, Front2NAMessage{"front_msg_type_normal", "float_widget_hit_test",
                                                params},
                        [error, answered](EncodableValue, std::optional<HostApiError> e) {
                          if (e) *error = e->code;
                          *answered = true;
                        });
    EXPECT_TRUE(*answered) << params;
    return *error;
  };
  using Region = WindowEvents::FloatRegion;
  EXPECT_EQ(send(R"({"tag":"subtitle","add":true,"rect":{"x":645,"y":4,"w":220,"h":30}})"),
            std::nullopt);
  EXPECT_EQ(send(R"({"tag":"setupTimer","add":true,"rect":{"x":0,"y":0,"w":1280,"h":800}})"),
            std::nullopt);
  EXPECT_EQ(windows.floatRegions(2),
            (std::vector<Region>{{"subtitle", 645, 4, 220, 30}, {"setupTimer", 0, 0, 1280, 800}}));
  // The point lies in both regions, as subtitle spans 645 to 865 across and 4 to 34 down;
  // setupTimer was added later and wins.
  EXPECT_EQ(windows.floatWidgetAt(2, 700, 10), "setupTimer");
  // The subtitle box grows and moves: its region is replaced, and is now the newest.
  EXPECT_EQ(send(R"({"tag":"subtitle","add":true,"rect":{"x":500,"y":4,"w":510,"h":245}})"),
            std::nullopt);
  EXPECT_EQ(windows.floatWidgetAt(2, 700, 10), "subtitle");
  // The far corner of the new box: 500 + 510 = 1010 and 4 + 245 = 249.
  EXPECT_EQ(windows.floatWidgetAt(2, 1010, 249), "subtitle");  // edges included
  // A removal needs only the tag, so an empty rect is accepted here though it would be refused
  // with an add.
  EXPECT_EQ(send(R"({"tag":"setupTimer","add":false,"rect":{}})"), std::nullopt);
  // With setupTimer gone only subtitle is left, and it starts at 500, 4.
  EXPECT_EQ(windows.floatWidgetAt(2, 100, 100), std::nullopt);
  EXPECT_EQ(windows.floatRegions(3), std::vector<Region>{}) << "each engine has its own";

  // Each entry breaks one rule: the text must be a JSON object, the tag present, not empty and
  // within its limit, add a boolean, and the rect complete, with numbers and no negative width.
  const std::vector<std::string> malformed = {
      "not json",
      R"(["subtitle"])",
      R"({"add":true,"rect":{"x":0,"y":0,"w":1,"h":1}})",
      R"({"tag":"","add":true,"rect":{"x":0,"y":0,"w":1,"h":1}})",
      R"({"tag":")" + std::string(WindowEvents::kMaxTagBytes + 1, 't') +
          R"(","add":true,"rect":{"x":0,"y":0,"w":1,"h":1}})",
      R"({"tag":"subtitle","add":"yes","rect":{"x":0,"y":0,"w":1,"h":1}})",
      R"({"tag":"subtitle","add":true})",
      R"({"tag":"subtitle","add":true,"rect":{"x":0,"y":0,"w":1}})",
      R"({"tag":"subtitle","add":true,"rect":{"x":"0","y":0,"w":1,"h":1}})",
      R"({"tag":"subtitle","add":true,"rect":{"x":0,"y":0,"w":-1,"h":1}})",
  };
  // Counted before the bad messages, to show that a refused one is not kept as a request either.
  const size_t kept = windows.windowRequests().size();
  for (const std::string& bad : malformed) EXPECT_EQ(send(bad), "bad_args") << bad;
  EXPECT_EQ(windows.floatRegions(2), (std::vector<Region>{{"subtitle", 500, 4, 510, 245}}));
  EXPECT_EQ(windows.windowRequests().size(), kept);

  // Bounded per engine.
  for (size_t i = 1; i < WindowEvents::kMaxFloatRegions; ++i)
    EXPECT_EQ(send(R"({"tag":"r)" + std::to_string(i) +
                   R"(","add":true,"rect":{"x":0,"y":0,"w":1,"h":1}})"),
              std::nullopt);
  // The subtitle region already takes one place and the loop, starting at 1, fills the rest, so
  // this new tag is the first that does not fit.
  EXPECT_EQ(send(R"({"tag":"one more","add":true,"rect":{"x":0,"y":0,"w":1,"h":1}})"),
            "too_many_regions");
  EXPECT_EQ(windows.floatRegions(2).size(), WindowEvents::kMaxFloatRegions);
}

// The idle scenario joins as "meeting-joined" does and has the service warn
// once, only after the user's join has been answered.
TEST_F(DevHostToolBarEventsTest, TheIdleScenarioWarnsOnceTheUserIsIn) {
  WindowEvents windows(*host_, *api_);
  auto world = service::ScenarioWorld::withDefaultScenario();
  std::vector<service::TcpPacket> got;
  world->setPacketSink([&](const service::TcpPacket& p) { got.push_back(p); });
  HostScenarios scenarios;
  int joinedSetUps = 0;
  // Stands in for the real joining scenario and only counts its runs, which shows that the idle
  // scenario sets it up by name.
  scenarios.add({"meeting-joined", "stand-in", [&](ScenarioContext&) { ++joinedSetUps; }});
  addToolBarScenarios(scenarios);
  const HostScenario* idle = scenarios.find("meeting-idle");
  ASSERT_NE(idle, nullptr);
  // Without a world the set-up must do nothing, not even run the joining scenario.
  ScenarioContext withoutWorld{*host_, *api_, windows, nullptr};
  idle->setUp(withoutWorld);
  EXPECT_EQ(joinedSetUps, 0);
  ScenarioContext context{*host_, *api_, windows, world.get()};
  idle->setUp(context);
  EXPECT_EQ(joinedSetUps, 1);
  // Goes through all packets anew on each call, so it also sees those that came after the last
  // one. A packet counts only if both its key and its event_type head match.
  auto warnings = [&] {
    std::vector<std::string> bodies;
    for (const auto& p : got)
      for (const auto& [key, value] : p.heads)
        if (p.key() == "multimedia:event" && key == "event_type" && value == "idle_notify_cancel")
          bodies.push_back(p.body);
    return bodies;
  };
  world->join(880001, world->hostUid());
  // The warning must not be sent from within the join; it comes later, while waitUntil runs the
  // event loop.
  EXPECT_TRUE(warnings().empty());
  ASSERT_TRUE(waitUntil([&] { return !warnings().empty(); }));
  EXPECT_EQ(warnings(), std::vector<std::string>{
                            R"(<event_list action_wait_time="120" meeting_idle_time="600"/>)"});
  // Joining again later does not warn again.
  world->leave(880001, world->hostUid());
  world->join(880001, world->hostUid());
  // Gives a second warning that is already queued the chance to arrive before the count is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(warnings().size(), 1u);
}

}  // namespace
}  // namespace devhost
