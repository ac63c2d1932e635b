// The host turns the prepare and incoming-call windows' requests into the
// main meeting engine's commands, starting that engine when none runs, and
// only for the window that may ask; it rings the incoming-call window it
// opened with the call the main engine announced.
#include "platform/host/meeting_entry_events.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "app/services/host_api/host_api_codec.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/meeting_window_commands.h"
#include "platform/host/prepare_window_events.h"
#include "platform/host/window_events.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

// A non-empty "pin" wins even when a known meeting comes with it. Without one, a nonzero integer
// "cid" inside "conf_info" means joining that meeting, and everything else starts a new one.
TEST(MeetingEntryEventsTest, TheStartCommandFollowsWhatTheWindowAsksFor) {
  struct Case {
    const char* name;
    EncodableValue params;
    const char* command;
  };
  const EncodableMap known{{"cid", int64_t{880001}}};
  // A null pin and an empty pin both count as no code. The cid is given once as a 64-bit integer
  // and once as a plain int (77), and both widths must be recognised, while the text "880001" is
  // not taken as a cid.
  const Case cases[] = {
      {"a typed code", EncodableMap{{"pin", "600123456"}, {"conf_info", known}},
       "main_engine_join_meeting_by_pin"},
      {"a known meeting", EncodableMap{{"pin", EncodableValue()}, {"conf_info", known}},
       "main_engine_try_join_conference"},
      {"an empty code", EncodableMap{{"pin", ""}, {"conf_info", EncodableMap{{"cid", 77}}}},
       "main_engine_try_join_conference"},
      {"a new meeting", EncodableMap{{"conf_info", EncodableMap{{"cid", int64_t{0}}}}},
       "main_engine_start_conference"},
      {"a cid of another kind", EncodableMap{{"conf_info", EncodableMap{{"cid", "880001"}}}},
       "main_engine_start_conference"},
      {"no map", EncodableValue("start"), "main_engine_start_conference"},
  };
  // EXPECT_STREQ compares the characters; a plain EXPECT_EQ on two C strings would compare their
  // addresses.
  for (const Case& c : cases)
    EXPECT_STREQ(MeetingEntryEvents::startCommandFor(c.params), c.command) << c.name;
}

// Each route goes through launchRoute, and the result is then read by conferenceToJoin, so the two
// must agree on how the meeting is written into the query. Only the mode 2 route yields a meeting
// to join.
TEST(PrepareLaunchRouteTest, TheHostFillsInTheMeetingOfEachModeAndLeavesOtherRoutes) {
  using Json = nlohmann::ordered_json;
  struct Case {
    const char* page;
    int mode;        // -1: the route is left as it is
    int64_t cid;     // of the meeting to join, 0 for none
    size_t members;  // invitees the host names
  };
  // A missing mode counts as 0. Modes other than 0, 1 and 2 leave the route alone, as does a route
  // that already has its own meetingInfo, here {"mode":1}. The page name must match exactly: with
  // a leading slash, "/ConfPreparePage" is not filled in.
  const Case cases[] = {
      {"ConfPreparePage", 0, 0, 2},
      {"ConfPreparePage?mode=0", 0, 0, 2},
      {"ConfPreparePage?mode=2", 2, 880001, 0},
      {"ConfPreparePage?mode=1", 1, 0, 0},
      {"ConfPreparePage?mode=3", -1, 0, 0},
      {"ConfPreparePage?mode=x", -1, 0, 0},
      {"ConfPreparePage?meetingInfo=%7B%22mode%22%3A1%7D", -1, 0, 0},
      {"/ConfMainWindow", -1, 0, 0},
      {"/ConfPreparePage", -1, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string route = PrepareWindowEvents::launchRoute(c.page);
    // The enter scenario ends in the main meeting window only with a meeting to join.
    EXPECT_EQ(PrepareWindowEvents::conferenceToJoin(route),
              c.cid ? std::optional<int64_t>(c.cid) : std::nullopt)
        << c.page;
    // For a route left alone the whole text must be unchanged, and there is no filled-in JSON to
    // check.
    if (c.mode < 0) {
      EXPECT_EQ(route, c.page);
      continue;
    }
    // rfind with position 0 can match only at the start, so this is a prefix test. It also
    // guarantees the '?' that the next line searches for.
    ASSERT_EQ(route.rfind("ConfPreparePage?", 0), 0u) << c.page;
    const QUrlQuery query(QString::fromStdString(route.substr(route.find('?') + 1)));
    // The value is percent-decoded before parsing. With exceptions turned off, a missing or
    // malformed item gives a discarded value, so the is_object() checks below report the route
    // instead of the test ending in a throw.
    auto item = [&](const char* key) {
      return Json::parse(query.queryItemValue(key, QUrl::FullyDecoded).toStdString(), nullptr,
                         false);
    };
    const Json info = item("meetingInfo");
    ASSERT_TRUE(info.is_object()) << c.page;
    // The default of -1 matches none of the modes that get this far, so a missing mode fails. For
    // the cid below, a missing key and 0 count the same.
    EXPECT_EQ(info.value("mode", -1), c.mode) << c.page;
    EXPECT_EQ(info.value("cid", int64_t{0}), c.cid) << c.page;
    // The const Json must be asked with contains() first, because operator[] on a const object
    // requires the key to exist.
    EXPECT_EQ(info.contains("members") ? info["members"].size() : 0u, c.members) << c.page;
    const Json user = item("currentUser");
    ASSERT_TRUE(user.is_object()) << c.page;
    EXPECT_EQ(user.value("imid", int64_t{0}), 10001) << c.page;
    EXPECT_EQ(user.value("displayName", ""), "Velacord Developer") << c.page;
  }
}

// The invitees, the meeting to join and the people the invite button picks
// are the world's, named in the world's language.
TEST(PrepareLaunchRouteTest, TheWorldsPeopleAndMeetingAreNamedInItsLanguage) {
  using Json = nlohmann::ordered_json;
  // One world serves both passes of the loop and only its language changes, so the names have to
  // be looked up at each call and not remembered from the first.
  auto world = service::ScenarioWorld::withDefaultScenario();
  struct Case {
    const char* lang;
    const char* invited;
    const char* meeting;
    const char* picked;
  };
  // The separator follows the language as well: "、" between Chinese names, a comma and a space
  // between English ones.
  const Case cases[] = {{"zh", "王小明、李华", "项目周会", "林乔、Anna Schmidt"},
                        {"en", "Xiaoming Wang, Hua Li", "Weekly sync", "Qiao Lin, Anna Schmidt"}};
  // Builds the route with the world and returns just its meetingInfo, parsed without exceptions.
  auto infoOf = [&](const char* page) {
    const std::string route = PrepareWindowEvents::launchRoute(page, world.get());
    const QUrlQuery query(QString::fromStdString(route.substr(route.find('?') + 1)));
    return Json::parse(
        query.queryItemValue("meetingInfo", QUrl::FullyDecoded).toStdString(), nullptr, false);
  };
  for (const Case& c : cases) {
    world->setLanguage(c.lang);
    const Json created = infoOf("ConfPreparePage?mode=0");
    EXPECT_EQ(created.value("memberListText", ""), c.invited) << c.lang;
    ASSERT_EQ(created["members"].size(), 2u);
    // The name must be the one the world gives for the uid in the current language. ordered_json
    // compares keys in order too, so "uid" has to come before "name".
    EXPECT_EQ(created["members"][0], (Json{{"uid", 10002}, {"name", world->nameOf(10002)}}));
    EXPECT_EQ(created["members"][1]["uid"], 10003);
    const Json joined = infoOf("ConfPreparePage?mode=2");
    EXPECT_EQ(joined.value("conf_name", ""), c.meeting) << c.lang;
    EXPECT_EQ(joined.value("opposite_id", int64_t{0}), 600123456);
    const Json picked = PrepareWindowEvents::pickedMembers(world.get());
    EXPECT_EQ(picked.value("memberListText", ""), c.picked) << c.lang;
    ASSERT_EQ(picked["members"].size(), 2u);
    // The world's people, whom the window's lookups find.
    EXPECT_EQ(picked["members"][0]["uid"], 10005);
    EXPECT_EQ(picked["members"][1]["uid"], 10006);
  }
  // Without a world the people go by their uids.
  EXPECT_EQ(PrepareWindowEvents::pickedMembers(nullptr).value("memberListText", ""),
            "10005、10006");
}

// A route that brings its own meetingInfo: only a whole, positive "cid" is a
// meeting to join.
TEST(PrepareWindowEventsTest, OnlyAWholePositiveCidIsAMeetingToJoin) {
  // The second route decodes to {"mode":2,"cid":7} behind another query item, so position does not
  // matter. The refused ones hold 0, -5, the text "42", 1.5, an array, text that is no JSON, an
  // empty value and no query at all. The last has a valid cid of 42 but belongs to another page.
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"ConfPreparePage?meetingInfo=%7B%22cid%22%3A42%7D", 42},
      {"ConfPreparePage?currentUser=%7B%7D&meetingInfo=%7B%22mode%22%3A2%2C%22cid%22%3A7%7D", 7},
      {"ConfPreparePage?meetingInfo=%7B%22cid%22%3A0%7D", std::nullopt},
      {"ConfPreparePage?meetingInfo=%7B%22cid%22%3A-5%7D", std::nullopt},
      {"ConfPreparePage?meetingInfo=%7B%22cid%22%3A%2242%22%7D", std::nullopt},
      {"ConfPreparePage?meetingInfo=%7B%22cid%22%3A1.5%7D", std::nullopt},
      {"ConfPreparePage?meetingInfo=%5B42%5D", std::nullopt},
      {"ConfPreparePage?meetingInfo=not%20json", std::nullopt},
      {"ConfPreparePage?meetingInfo=", std::nullopt},
      {"ConfPreparePage", std::nullopt},
      {"/ConfMainWindow?meetingInfo=%7B%22cid%22%3A42%7D", std::nullopt},
  };
  for (const auto& [route, want] : cases)
    EXPECT_EQ(PrepareWindowEvents::conferenceToJoin(route), want) << route;
}

// Wires the host's event handlers together as one chain and records what comes out of it: commands
// delivered to the main engine and commands relayed to windows. Tests speak for engines through
// event() and command(), using made-up ids or the ids of engines the host has started.
class MeetingEntryEventsHostTest : public ::testing::Test {
 protected:
  // This is SetUp and not a constructor because the ASSERT macros return from the function, which
  // a constructor does not allow.
  void SetUp() override {
    qtApp();
    ASSERT_TRUE(data_.isValid());
    HostSettings settings;
    // These tests make the host start engines by itself, so the settings must name a program to
    // run.
    settings.engineProgram = VELACORD_TEST_ENGINE;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    windows_ = std::make_unique<WindowEvents>(*host_, *api_);
    commands_ = std::make_unique<MeetingWindowCommands>(*host_, *windows_);
    entry_ = std::make_unique<MeetingEntryEvents>(*host_, *api_, *windows_, *commands_);
    // The lambdas write into this fixture's vectors. TearDown destroys both senders while the
    // vectors still exist, so no signal can arrive after them.
    QObject::connect(&entry_->mainEngine(), &MainMeetingEngine::delivered,
                     [this](qint64 engine, const QString& command) {
                       delivered_.emplace_back(engine, command.toStdString());
                     });
    QObject::connect(windows_.get(), &WindowEvents::meetingCommandRelayed,
                     [this](qint64 engine, const QString& command) {
                       relayed_.emplace_back(engine, command.toStdString());
                     });
  }
  // Takes the objects down in the reverse of the order they were built, since each was given
  // references to earlier ones. It also runs when SetUp stops at its assertion; resetting an empty
  // pointer then does nothing.
  void TearDown() override {
    entry_.reset();
    commands_.reset();
    windows_.reset();
    api_.reset();
    host_.reset();
  }

  // An engine's event, answered by the host.
  void event(EngineId engine, const std::string& name, const std::string& params) {
    bool answered = false;
    api_->toHostMessage(engine, Front2NAMessage{"front_msg_type_normal", name, params},
                        [&](EncodableValue, std::optional<HostApiError>) { answered = true; });
    // Waiting for the answer lets a test check the event's effects on the next line. A failure
    // here leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(waitUntil([&] { return answered; }));
  }
  // An engine's meeting command to the host.
  void command(EngineId engine, const std::string& name, EncodableValue params) {
    // Calls the channel's handler directly with the encoded list [name, params] and ignores the
    // reply. Nothing is waited for, so a caller sees only what the handler did before it returned.
    const HostChannelHandler* handler = host_->channels().find(kMeetingToHostCommandChannel);
    ASSERT_NE(handler, nullptr);
    const auto bytes =
        host_api::codec().encode(EncodableValue(EncodableList{EncodableValue(name), params}));
    (*handler)(engine, bytes.data(), bytes.size(), [](const uint8_t*, size_t) {});
  }
  // The registered type decides what the host accepts from an engine. In these tests 7 may accept
  // a call, 4 may start from the prepare window and 0 is the main engine.
  void registerAs(EngineId engine, int type) {
    event(engine, "engine_state_sync_register", "{\"type\":" + std::to_string(type) + "}");
  }
  // The engines the host started for `page`.
  std::vector<EngineId> enginesOf(const std::string& page) const {
    // Returns a copy, so a test can still compare the ids after an engine has closed and left the
    // host's list.
    std::vector<EngineId> out;
    for (EngineId id : host_->engines())
      if (host_->engine(id)->info().page == page) out.push_back(id);
    return out;
  }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<WindowEvents> windows_;
  std::unique_ptr<MeetingWindowCommands> commands_;
  std::unique_ptr<MeetingEntryEvents> entry_;
  std::vector<std::pair<EngineId, std::string>> delivered_;
  std::vector<std::pair<EngineId, std::string>> relayed_;
};

TEST_F(MeetingEntryEventsHostTest, TheMainEngineIsStartedOnceAndTakesWhatWaitedInOrder) {
  // No process stands behind these ids. Registering them is what gives each its role.
  constexpr EngineId kCalled = 901;
  constexpr EngineId kPrepare = 902;
  constexpr EngineId kOther = 903;
  registerAs(kCalled, 7);
  registerAs(kPrepare, 4);
  registerAs(kOther, 1);
  const EncodableValue accept(EncodableMap{{"conf_info", EncodableMap{{"cid", 880001}}}});
  // Only the window itself enters its meeting: another engine's word starts nothing.
  command(kOther, "conf_called_accept_conf", accept);
  // The right window with the wrong command is refused as well: the accepting window may not use
  // the prepare window's request.
  command(kCalled, "conf_prepare_start_conf", accept);
  EXPECT_TRUE(enginesOf(kMainMeetingPage).empty());

  command(kCalled, "conf_called_accept_conf", accept);
  // The second request comes while the first one's engine is still starting, and must join its
  // queue instead of starting another. Its empty "conf_info" names no meeting, so it becomes
  // main_engine_start_conference.
  command(kPrepare, "conf_prepare_start_conf", EncodableMap{{"conf_info", EncodableMap{}}});
  const std::vector<EngineId> started = enginesOf(kMainMeetingPage);
  ASSERT_EQ(started.size(), 1u) << "one engine for both";
  EXPECT_TRUE(delivered_.empty()) << "nothing before the engine has registered";
  const EngineId main = started.front();
  // The test now speaks for the engine the host started: it registers as type 0 and then reports
  // the main page ready, after which the two waiting commands go out.
  registerAs(main, 0);
  event(main, "page_ready", R"({"pageName":"/ConfMainWindow"})");
  ASSERT_TRUE(waitUntil([&] { return delivered_.size() == 2; }));
  EXPECT_EQ(delivered_, (std::vector<std::pair<EngineId, std::string>>{
                            {main, "main_engine_accept_conference"},
                            {main, "main_engine_start_conference"}}));

  // A running main engine takes the next at once.
  command(kPrepare, "conf_prepare_start_conf", EncodableMap{{"pin", "600123456"}});
  // No wait this time: with the engine ready, the command must be delivered before the handler
  // returns. The typed pin turns it into the join by pin.
  ASSERT_EQ(delivered_.size(), 3u);
  EXPECT_EQ(delivered_.back(), std::make_pair(main, std::string("main_engine_join_meeting_by_pin")));
  EXPECT_EQ(enginesOf(kMainMeetingPage).size(), 1u);
}

TEST_F(MeetingEntryEventsHostTest, CommandsWaitingForAnEngineThatEndsAreDropped) {
  constexpr EngineId kCalled = 911;
  registerAs(kCalled, 7);
  // An accept without any meeting data is still enough to start the engine. It never registers
  // here, so the command is still waiting when the engine is closed.
  command(kCalled, "conf_called_accept_conf", EncodableMap{});
  const std::vector<EngineId> started = enginesOf(kMainMeetingPage);
  ASSERT_EQ(started.size(), 1u);
  host_->closeEngine(started.front());
  // Closing may take a while. The next accept has to come after the host has let go of the old
  // engine, or it could be queued for that one.
  ASSERT_TRUE(waitUntil([&] { return !host_->engine(started.front()); }));
  // The next accept starts a new engine, which gets that one only.
  command(kCalled, "conf_called_accept_conf", EncodableMap{{"conf_info", EncodableMap{}}});
  const std::vector<EngineId> again = enginesOf(kMainMeetingPage);
  ASSERT_EQ(again.size(), 1u);
  // The new engine must have an id of its own; with a reused one the checks below could not tell
  // the two apart.
  ASSERT_NE(again.front(), started.front());
  registerAs(again.front(), 0);
  event(again.front(), "page_ready", R"({"pageName":"/ConfMainWindow"})");
  ASSERT_TRUE(waitUntil([&] { return !delivered_.empty(); }));
  // Two accepts were sent in all, so a count of two would mean the first had outlived its engine.
  EXPECT_EQ(delivered_.size(), 1u);
}

// The announcement opens the window at once, but the call is held back until that window's own
// page reports ready, and is then relayed to it as conf_called_change.
TEST_F(MeetingEntryEventsHostTest, TheIncomingCallWindowIsRungWithTheAnnouncedCall) {
  constexpr EngineId kMain = 921;
  registerAs(kMain, 0);
  const EncodableValue call(
      EncodableMap{{"conf_info", EncodableMap{{"cid", int64_t{700900}}}}, {"members", EncodableList{}}});
  command(kMain, "on_new_conference_incoming", call);
  // The announcement alone must open exactly one window, whose id the rest of the test needs.
  const std::vector<EngineId> opened = enginesOf(kIncomingCallPage);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(relayed_.empty()) << "not before the page is there";
  // Another page's readiness rings nothing.
  event(kMain, "page_ready", R"({"pageName":"/ConfMainWindow"})");
  EXPECT_TRUE(relayed_.empty());
  event(opened.front(), "page_ready", R"({"pageName":"CalledMainWindow"})");
  ASSERT_EQ(relayed_.size(), 1u);
  // The recorded id shows that the ring goes to the opened window and not back to the engine that
  // announced the call.
  EXPECT_EQ(relayed_.front(), std::make_pair(opened.front(), std::string("conf_called_change")));
  // Once only.
  event(opened.front(), "page_ready", R"({"pageName":"CalledMainWindow"})");
  // The held call is used up by the first ready report, so a page that reports again, as after a
  // reload, does not ring twice.
  EXPECT_EQ(relayed_.size(), 1u);
}

// Engine 5 never registers, yet its requests are taken: this path does not depend on a role. They
// are kept in order with the sender's id, and the params stay the exact text that was sent,
// "data":null included.
TEST_F(MeetingEntryEventsHostTest, ProfileRequestsAreAnsweredAndKept) {
  const std::string person = R"({"uid":10002,"contactType":0,"data":null})";
  event(5, "show_person_info_window", person);
  event(5, "show_name_card", R"({"uid":10003})");
  EXPECT_EQ(entry_->profileRequests(),
            (std::vector<KeptEvent>{{5, "show_person_info_window", person},
                                    {5, "show_name_card", R"({"uid":10003})"}}));
}

}  // namespace
}  // namespace devhost
