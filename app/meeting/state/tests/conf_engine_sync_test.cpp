// The conference between engines against the scripted host: the main
// engine's pushes and their keys, the copy a side engine keeps, and the
// notices to the prepare and incoming-call windows.
#include <gtest/gtest.h>

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/server_conference.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/meeting/state/tests/engine_state_fixture.h"

namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableList;
using channels::EncodableValue;
using State = ConfFrontStateType;
using Engine = ConfFrontEngineType;

// Counts how often the proxy it is registered with announces a change of the conference copy.
class Counter : public ConfEngineEventListener {
 public:
  void confEngineStateSyncEvent() override { ++events; }
  int events = 0;
};

// ordered_json keeps keys in the order they were written, so comparing this result checks the
// order of the keys as well as their presence.
std::vector<std::string> keysOf(const Json& map) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : map.items()) keys.push_back(k);
  return keys;
}

// Builds a relayed command in the form the host delivers it: a list with the name first and the
// parameters second.
EncodableValue command(const std::string& name, const Json& params) {
  EncodableList args;
  args.emplace_back(name);
  args.push_back(toEncodable(params));
  return EncodableValue(std::move(args));
}

// Gives the tests an ongoing conference, cid 4242, with members 10001 and 10002. Tests for the
// main engine serve or pass it; tests for side engines turn it into pushes.
class EngineSyncTest : public EngineStateFixture {
 protected:
  EngineSyncTest() {
    conference.cid = 4242;
    conference.confName = "weekly";
    conference.setClientStatus(ConfClientStatus::onGoing);
    conference.setCurrentMember(ConferenceMember::create(10001, std::nullopt, "me"));
    // The user is both the current member and an entry of the member map. Full pushes therefore
    // list two members, and "selfMember" repeats the first of them.
    conference.addConfAllMember(conference.currentMember());
    conference.addConfAllMember(ConferenceMember::create(10002, std::nullopt, "peer"));
  }
  void serveConference() {
    // The source hands out a pointer to the fixture's own object, not a copy, so the fixture must
    // outlive its use. A test that skips this call runs a main engine without a conference.
    ConfEngineBase::setMainConferenceSource([this] { return &conference; });
  }

  Conference conference;
};

TEST_F(EngineSyncTest, PushesCarryTheAskedKeysToTheListedEnginesInOrder) {
  become(Engine::voipMain);
  serveConference();
  // Each case pairs the state types asked for with the keys expected in the push. The codes follow
  // the order in which the engines were listed, without sorting: videoSetting and enterPrepare
  // give [5, 4].
  struct Case {
    const char* name;
    std::vector<State> states;
    std::vector<Engine> engines;
    std::vector<std::string> keys;
    Json codes;
  } cases[] = {
      {"nothing asked", {}, {Engine::deskTopBar}, {}, Json::array({1})},
      {"info and share",
       {State::confInfo, State::shareData},
       {Engine::deskTopBar},
       {"conf_info", "shareData"},
       Json::array({1})},
      {"full then self",
       {State::fullUpdate, State::selfMember},
       {Engine::videoSetting, Engine::enterPrepare},
       {"conf_info", "shareData", "members", "selfMember"},
       Json::array({5, 4})},
      {"repeated key written once",
       {State::members, State::members},
       {Engine::chatIM},
       {"members"},
       Json::array({6})},
  };
  for (const auto& c : cases) {
    // Earlier messages are cleared so that the count below covers this case alone.
    host.clearSent();
    util().voipMain->syncConfToSubEngine(c.states, c.engines);
    const auto sent = hostCommands();
    // One message goes out per call, even for two engines or for an empty list of states, where
    // its parameters are an empty object.
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0].first, "engine_state_sync") << c.name;
    EXPECT_EQ(sent[0].second["callMethod"], "update_conference_info") << c.name;
    EXPECT_EQ(sent[0].second["engineTypes"], c.codes) << c.name;
    // fullUpdate expands to conf_info, shareData and members but leaves out selfMember, which has
    // to be asked for separately.
    EXPECT_EQ(keysOf(sent[0].second["callParams"]), c.keys) << c.name;
  }
  host.clearSent();
  util().voipMain->syncConfToSubEngine({State::fullUpdate, State::selfMember}, {Engine::chatIM});
  const Json params = hostCommands().at(0).second["callParams"];
  EXPECT_EQ(params["conf_info"]["cid"], 4242);
  // The member list includes the user's own entry, so the peer comes second.
  ASSERT_EQ(params["members"].size(), 2u);
  EXPECT_EQ(params["members"][1]["uid"], 10002);
  EXPECT_EQ(params["selfMember"]["uid"], 10001);
  // The log names the types by their text forms.
  const std::string line =
      "syncConfToSubEngine:[ConfFrontStateType.fullUpdate, "
      "ConfFrontStateType.selfMember] engineTypes:[ConfFrontEngineType.chatIM]";
  bool logged = false;
  // The text is searched for inside each log line, so anything the logger puts around it does not
  // matter.
  for (const std::string& l : logLines()) logged |= l.find(line) != std::string::npos;
  EXPECT_TRUE(logged) << line;
}

// serveConference is not called here, so the main engine has nothing to read from.
TEST_F(EngineSyncTest, WithoutAConferenceTheMainEngineSendsNulls) {
  become(Engine::voipMain);
  util().voipMain->syncConfToSubEngine({State::fullUpdate, State::selfMember}, {Engine::chatIM});
  const Json params = hostCommands().at(0).second["callParams"];
  EXPECT_EQ(keysOf(params),
            (std::vector<std::string>{"conf_info", "shareData", "members", "selfMember"}));
  // The keys that were asked for stay in the message and carry null, so a receiver has to handle a
  // null value as well as a missing key.
  for (const auto& [key, value] : params.items()) EXPECT_TRUE(value.is_null()) << key;
}

TEST_F(EngineSyncTest, OnlyTheMainEnginePushes) {
  // A conference is served in this engine too, so the silence comes from its role and not from a
  // lack of data.
  become(Engine::enterPrepare);
  serveConference();
  util().voipMain->syncConfToSubEngine({State::confInfo}, {Engine::deskTopBar});
  util().voipMain->updateConference(conference, true);
  EXPECT_TRUE(hostCommands().empty());
}

TEST_F(EngineSyncTest, UpdateConferenceGoesToTheHostAndToTheBarOnlyWhileSharing) {
  become(Engine::voipMain);
  bool sharing = false;
  // The lambda reads the local flag by reference, so changing the flag below changes what the
  // engine sees on its next update.
  ConfEngineBase::setScreenShareStyleSource([&] { return sharing; });
  // The second argument decides whether members are included: false leaves the key out here, true
  // adds both members below.
  util().voipMain->updateConference(conference, false, true);
  auto sent = hostCommands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "update_conference_info");
  EXPECT_EQ(keysOf(sent[0].second), (std::vector<std::string>{"conf_info", "engineJsonInfo"}));
  // Without an asking engine the main engine's own identity answers.
  EXPECT_EQ(sent[0].second["engineJsonInfo"], ConfEngineStateUtil::_currentEngineInfo().toJson());

  host.clearSent();
  sharing = true;
  // An asking engine already named in the conference is kept, and the main engine's own identity
  // is not put in its place.
  conference.engineJsonInfo = Json{{"engineType", 4}, {"engineId", "p"}};
  util().voipMain->updateConference(conference, true, true);
  sent = hostCommands();
  // While sharing, the same update goes out twice, first directly to the host and then through the
  // relay to the desk bar.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, "update_conference_info");
  EXPECT_EQ(sent[0].second["engineJsonInfo"]["engineId"], "p");
  EXPECT_EQ(sent[0].second["members"].size(), 2u);
  EXPECT_EQ(sent[1].first, "engine_state_sync");
  EXPECT_EQ(sent[1].second["engineTypes"], Json::array({1}));
  // The bar gets exactly the parameters the host got, so a key added to the host's message reaches
  // the bar as well.
  EXPECT_EQ(sent[1].second["callParams"], sent[0].second);
}

// An incoming conference is held back entirely: neither the host's direct update nor a relayed one
// is sent.
TEST_F(EngineSyncTest, ARingingConferenceIsNotPushed) {
  become(Engine::voipMain);
  Conference ringing;
  ringing.setClientStatus(ConfClientStatus::incoming);
  util().voipMain->updateConference(ringing, true, true);
  EXPECT_TRUE(hostCommands().empty());
}

TEST_F(EngineSyncTest, ASideEngineFollowsThePushesOfTheMainEngine) {
  become(Engine::deskTopBar);
  auto counter = std::make_shared<Counter>();
  // The listener is registered with the proxy of the engine this test has become, which is the one
  // that announces changes to its copy.
  util().deskTopBar->registerListener(counter);
  Json push = Json::object();
  push["conf_info"] = conference.toJson();
  Json members = Json::array();
  for (const auto& [uid, m] : conference.allMembersMap) members.push_back(m->toJson());
  push["members"] = members;
  host.push(kMeetingToFrontCommand, command("update_conference_info", push));
  clock.runUntilIdle();
  Conference* copy = ConfEngineBase::_getCurrentConf();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->cid, 4242);
  EXPECT_EQ(copy->confName, std::optional<std::string>("weekly"));
  // A new copy starts with the user's own entry; the two pushed join it.
  EXPECT_EQ(copy->allMembersMap.size(), 3u);
  EXPECT_NE(copy->getMemberById(10002), nullptr);
  // The push carried both conference data and members, yet it is announced once: notices go per
  // push, not per key.
  EXPECT_EQ(counter->events, 1);
  // This window's reports name the pushed conference.
  EXPECT_EQ(ZelkBaseReport::getReportCid(), "4242");

  // The same conference is updated in place; another one replaces it.
  const Conference* first = copy;
  host.push(kMeetingToFrontCommand,
            command("update_conference_info", Json{{"conf_info", {{"cid", 4242}}}}));
  clock.runUntilIdle();
  EXPECT_EQ(ConfEngineBase::_getCurrentConf(), first);
  // The push had no "members" key, and the three known members stayed. Leaving a key out means no
  // change, not an empty list.
  EXPECT_EQ(ConfEngineBase::_getCurrentConf()->allMembersMap.size(), 3u);
  host.push(kMeetingToFrontCommand,
            command("update_conference_info", Json{{"conf_info", {{"cid", 7}}}}));
  clock.runUntilIdle();
  EXPECT_EQ(ConfEngineBase::_getCurrentConf()->cid, 7);
  // The members of 4242 are not carried over. The new copy starts with one entry, the user's own.
  EXPECT_EQ(ConfEngineBase::_getCurrentConf()->allMembersMap.size(), 1u);
  EXPECT_EQ(ConfEngineBase::_getCurrentConf()->getMemberById(10002), nullptr);
  EXPECT_EQ(ZelkBaseReport::getReportCid(), "7");
  // An empty push changes nothing and tells nobody.
  host.push(kMeetingToFrontCommand, command("update_conference_info", Json::object()));
  clock.runUntilIdle();
  // Four pushes make three events: two for 4242 and one for 7, with none for the empty push.
  EXPECT_EQ(counter->events, 3);
  EXPECT_TRUE(uncaught.empty());
}

// The own member is applied before the member list: where both speak of
// one member, the list has the last word.
TEST_F(EngineSyncTest, AnOwnMemberPushedWithTheListIsAppliedFirst) {
  become(Engine::chatIM);
  // Both records describe member 10002 and are made to differ in is_host, so the flag left at the
  // end shows which record was applied last.
  Json self = conference.getMemberById(10002)->toJson();
  self["is_host"] = true;
  Json listed = conference.getMemberById(10002)->toJson();
  listed["is_host"] = false;
  Json push = Json::object();
  push["conf_info"] = conference.toJson();
  // The list is written into the push ahead of the own member, yet it still wins. The order of
  // applying is fixed by the receiver and does not follow the order of the keys.
  push["members"] = Json::array({listed});
  push["selfMember"] = self;
  host.push(kMeetingToFrontCommand, command("update_conference_info", push));
  clock.runUntilIdle();
  const auto member = ConfEngineBase::_currentConf().getMemberById(10002);
  ASSERT_NE(member, nullptr);
  EXPECT_FALSE(member->isHost);
  // Alone, the own member's record is applied as it is.
  host.push(kMeetingToFrontCommand, command("update_conference_info", Json{{"selfMember", self}}));
  clock.runUntilIdle();
  EXPECT_TRUE(ConfEngineBase::_currentConf().getMemberById(10002)->isHost);
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(EngineSyncTest, TheMainEngineKeepsNoCopy) {
  become(Engine::voipMain);
  host.push(kMeetingToFrontCommand,
            command("update_conference_info", Json{{"conf_info", {{"cid", 9}}}}));
  clock.runUntilIdle();
  // The two accessors differ when there is no copy: _getCurrentConf returns null, while
  // _currentConf still gives an object, whose cid is 0. Code that needs to know whether a copy
  // exists has to use the first.
  EXPECT_EQ(ConfEngineBase::_getCurrentConf(), nullptr);
  EXPECT_EQ(ConfEngineBase::_currentConf().cid, 0);
  EXPECT_EQ(ZelkBaseReport::getReportCid(), "0");
}

// The member-list window has no object of its own: a push it is handed
// changes no copy there and tells nobody.
TEST_F(EngineSyncTest, TheMemberListEngineKeepsNoCopy) {
  become(Engine::memberList);
  auto counter = std::make_shared<Counter>();
  // memberList has no proxy to register with, so the listener sits on the main engine's proxy.
  util().voipMain->registerListener(counter);
  // The push carries a complete conference with cid 4242, so the cid of 0 found afterwards cannot
  // have come from the message.
  host.push(kMeetingToFrontCommand,
            command("update_conference_info", Json{{"conf_info", conference.toJson()}}));
  clock.runUntilIdle();
  EXPECT_EQ(ConfEngineBase::_currentConf().cid, 0);
  EXPECT_EQ(counter->events, 0);
  EXPECT_EQ(ZelkBaseReport::getReportCid(), "0");
  EXPECT_TRUE(uncaught.empty());
}

// The copy is kept only for the same conference id: the first push of a
// conference still without an id updates the empty copy in place.
TEST_F(EngineSyncTest, OnlyTheCopysOwnIdKeepsIt) {
  become(Engine::videoSetting);
  // The empty copy also has cid 0, so this push matches it and no new conference is built.
  host.push(kMeetingToFrontCommand,
            command("update_conference_info", Json{{"conf_info", {{"cid", 0}}}}));
  clock.runUntilIdle();
  Conference& first = ConfEngineBase::_currentConf();
  // The user's own entry is added only when a new copy is made, so an update in place leaves the
  // member map empty.
  EXPECT_TRUE(first.allMembersMap.empty());
  // Without an id the push names another conference: a new copy.
  host.push(kMeetingToFrontCommand,
            command("update_conference_info", Json{{"conf_info", Json::object()}}));
  clock.runUntilIdle();
  // A missing cid is not treated as 0. It matches no copy, so the object is replaced and the new
  // one starts with the user's own entry.
  EXPECT_NE(&ConfEngineBase::_currentConf(), &first);
  EXPECT_EQ(ConfEngineBase::_currentConf().allMembersMap.size(), 1u);
}

TEST_F(EngineSyncTest, WindowNoticesAreRelayedFromTheMainEngineToTheirWindow) {
  become(Engine::voipMain);
  ServerConference remote;
  // Each case holds a call, the command it should relay, and the code of the window meant to
  // receive it: 4 for enterPrepare, 7 for calledWindow.
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string command;
    int64_t target;
    std::vector<std::string> keys;
  } cases[] = {
      {"request status",
       [&] { util().enterPrepare->notifyConfRequestStatus(conference, true); },
       "notify_conf_request_status",
       4,
       {"conf_info", "engineJsonInfo", "errorTips", "isRequesting"}},
      {"close prepare",
       [&] { util().enterPrepare->closePreparePage(conference); },
       "prepare_engine_close_page",
       4,
       {"conf_info", "engineJsonInfo"}},
      {"close called",
       [&] { util().calledWindow->closeCalledPage(conference); },
       "called_engine_close_page",
       7,
       {"conf_info", "engineJsonInfo"}},
      {"accept with confirm",
       [&] { util().calledWindow->notifyAcceptWithConfirm(conference, remote); },
       "notify_accept_with_confirm",
       7,
       {"conf_info", "engineJsonInfo", "server_conf"}},
      {"switch remote",
       [&] { util().calledWindow->confirmSwitchRemoteConferenceToLocal(conference); },
       "notify_switch_remote_to_Local",
       7,
       {"conf_info", "engineJsonInfo"}},
      {"start new",
       [&] { util().enterPrepare->confirmSwitchToConference(conference); },
       "notify_start_new_with_confirm",
       4,
       {"conf_info", "engineJsonInfo"}},
      {"ended",
       [&] { util().enterPrepare->notifyConferenceEnded(conference); },
       "notfiy_conf_ended",
       4,
       {"conf_info", "engineJsonInfo"}},
  };
  for (const auto& c : cases) {
    host.clearSent();
    c.call();
    const auto sent = hostCommands();
    ASSERT_EQ(sent.size(), 1u) << c.name;
    // From the main engine a window notice is wrapped in engine_state_sync, with the real command
    // in "callMethod". The window's own engine takes the direct way, as the next test shows.
    EXPECT_EQ(sent[0].first, "engine_state_sync") << c.name;
    EXPECT_EQ(sent[0].second["callMethod"], c.command) << c.name;
    EXPECT_EQ(sent[0].second["engineTypes"], Json::array({c.target})) << c.name;
    const Json& params = sent[0].second["callParams"];
    // The keys are compared in the order written, so a notice that gains, loses or moves a key
    // fails here.
    EXPECT_EQ(keysOf(params), c.keys) << c.name;
    EXPECT_EQ(params["engineJsonInfo"], "") << c.name;
    EXPECT_EQ(params["conf_info"]["cid"], 4242) << c.name;
    // Only the request-status notice has these two keys. The comparison of keys above already
    // fails if they are missing there, so this condition does not hide a loss.
    if (params.contains("errorTips")) {
      EXPECT_EQ(params["errorTips"], "");
      EXPECT_EQ(params["isRequesting"], true);
    }
  }
}

TEST_F(EngineSyncTest, InItsOwnEngineAWindowTalksToTheHostAndForwardsItsClose) {
  become(Engine::calledWindow);
  util().calledWindow->closeCalledPage(conference);
  auto sent = hostCommands();
  ASSERT_EQ(sent.size(), 1u);
  // Running in its own engine, the window sends the command to the host under its own name,
  // without the relay wrapper.
  EXPECT_EQ(sent[0].first, "called_engine_close_page");

  // The close relayed by the main engine goes on to the host unchanged;
  // the other notices are the window's own to show.
  host.clearSent();
  // The page is built with the helper for window parameters, so the last check can compare the
  // forwarded message with it whole.
  const Json page = ConfEngineWindowSync::pageParams(conference);
  host.push(kMeetingToFrontCommand, command("called_engine_close_page", page));
  host.push(kMeetingToFrontCommand, command("notfiy_conf_ended", page));
  sent = hostCommands();
  // Two commands were pushed and one went out: the close is forwarded, while the ended notice
  // stays inside the window.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "called_engine_close_page");
  EXPECT_EQ(sent[0].second, page);
}

TEST_F(EngineSyncTest, ThePrepareArrowIsMarkedOnlyFromThePrepareEngine) {
  become(Engine::voipMain);
  util().enterPrepare->updateArrowSelectStatus(ConfPrepareButton::cameraMenu);
  EXPECT_TRUE(hostCommands().empty());
  // The engine identity is shared by the whole process, so the first one is dropped before this
  // test takes on a second.
  ConfEngineStateUtil::resetForTest();
  become(Engine::enterPrepare);
  util().enterPrepare->updateArrowSelectStatus(ConfPrepareButton::cameraMenu);
  const auto sent = hostCommands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].second["callMethod"], "update_arrow_select_status");
  // The message is addressed to code 4, the same prepare engine that sends it.
  EXPECT_EQ(sent[0].second["engineTypes"], Json::array({4}));
  // The call passes only the button. It travels as the number 3, and isSelect is set to true by
  // the method itself.
  EXPECT_EQ(sent[0].second["callParams"], (Json{{"button", 3}, {"isSelect", true}}));
}

}  // namespace

namespace {

TEST_F(EngineSyncTest, TheMainEngineAnswersRequestsForConferenceInfo) {
  become(Engine::voipMain);
  serveConference();
  // Each request lists state types by position and names the engine that asks. Positions 0 and 3
  // are answered with conf_info and shareData. Without a list the answer has no keys, and without
  // an engine it is addressed to 0.
  struct Case {
    const char* name;
    Json params;
    Json codes;
    std::vector<std::string> keys;
  } cases[] = {
      {"share bar asks",
       Json{{"stateTypeList", {0, 3}}, {"engineType", 1}},
       Json::array({1}),
       {"conf_info", "shareData"}},
      {"no params", Json(), Json::array({0}), {}},
      {"no list", Json{{"engineType", 5}}, Json::array({5}), {}},
  };
  for (const auto& c : cases) {
    host.clearSent();
    // The answer uses the same update_conference_info command as the main engine's own pushes, so
    // the asking window needs no separate handling for it.
    host.push(kMeetingToFrontCommand, command("request_conference_info", c.params));
    const auto sent = hostCommands();
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0].second["callMethod"], "update_conference_info") << c.name;
    EXPECT_EQ(sent[0].second["engineTypes"], c.codes) << c.name;
    EXPECT_EQ(keysOf(sent[0].second["callParams"]), c.keys) << c.name;
  }
  // A position that names nothing is the sender's fault, reported here.
  host.clearSent();
  // Position 9 stands for no state type. The request is dropped as a whole, with no partial answer
  // sent.
  host.push(kMeetingToFrontCommand,
            command("request_conference_info", Json{{"stateTypeList", {9}}}));
  EXPECT_TRUE(hostCommands().empty());
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("no state type at 9"), std::string::npos);
}

TEST_F(EngineSyncTest, WindowCommandsOfTheHostAreHandedBackToIt) {
  become(Engine::voipMain);
  // These three commands go back to the host under the same name and with the same parameters, not
  // wrapped for another engine. The key "k" is arbitrary and shows that the contents are passed
  // through without being read.
  for (const char* name : {"conf_re_share", "show_conf_main_page", "close_conf_main_page"}) {
    host.clearSent();
    host.push(kMeetingToFrontCommand, command(name, Json{{"k", 1}}));
    const auto sent = hostCommands();
    ASSERT_EQ(sent.size(), 1u) << name;
    EXPECT_EQ(sent[0].first, name);
    EXPECT_EQ(sent[0].second, (Json{{"k", 1}}));
  }
}

TEST_F(EngineSyncTest, OtherWindowsRelayTheirRequestsToTheMainEngine) {
  become(Engine::deskTopBar);
  // The cases call methods of the voipMain proxy from the desk bar's engine. There the calls do
  // not act locally but become commands addressed to code 0.
  struct Case {
    std::function<void()> call;
    std::string method;
  } cases[] = {
      {[&] { util().voipMain->switchRemoteConferenceToLocal(conference); },
       "main_engine_switch_remote_to_local_conference"},
      {[&] { util().voipMain->switchToJoinConference(conference); },
       "main_engine_switch_to_join_conference"},
      {[&] { util().voipMain->switchToStartNewConference(conference); },
       "main_engine_switch_to_start_new_conference"},
      {[&] { util().voipMain->stopShare(); }, "conf_stop_share"},
      {[&] { util().voipMain->selectEmoji("smile"); }, "select_emoji"},
  };
  for (const auto& c : cases) {
    host.clearSent();
    c.call();
    const auto sent = hostCommands();
    ASSERT_EQ(sent.size(), 1u) << c.method;
    EXPECT_EQ(sent[0].second["callMethod"], c.method);
    EXPECT_EQ(sent[0].second["engineTypes"], Json::array({0}));
    const Json& params = sent[0].second["callParams"];
    if (c.method == "select_emoji") {
      // The name is put in square brackets on its way out: "smile" is sent as "[smile]". Callers
      // pass the bare name.
      EXPECT_EQ(params, (Json{{"itemName", "[smile]"}}));
    } else if (c.method != "conf_stop_share") {
      // The three switching requests send the members along with the conference, from which the
      // main engine can rebuild it on its side.
      EXPECT_EQ(keysOf(params),
                (std::vector<std::string>{"conf_info", "engineJsonInfo", "members"}));
      // The conference names no asking engine, so the sender's own identity is filled in. Code 1
      // is the desk bar.
      EXPECT_EQ(params["engineJsonInfo"]["engineType"], 1);
    }
  }
}

}  // namespace

namespace {

// buildConference turns the parameters of a relayed request back into a conference. Missing or
// unusable parts are skipped, so the result can be used even when there are no parameters at all.
TEST_F(EngineSyncTest, ARequestsParametersBuildItsConference) {
  become(Engine::voipMain);
  // Used under both keys: "engineJsonInfo" is read first, and "engineInfo" supplies the identity
  // when the first is null.
  const Json asking{{"engineType", 4}, {"engineId", "prepare-1"}};
  struct Case {
    const char* name;
    Json params;
    int64_t cid;
    size_t members;  // with the user's own entry
    Json engine;
  } cases[] = {
      {"everything",
       Json{{"conf_info", {{"cid", 31}}},
            {"members", Json::array({Json{{"uid", 10002}, {"name", "peer"}}})},
            {"engineJsonInfo", asking}},
       31, 2, asking},
      {"identity under its other key", Json{{"engineJsonInfo", nullptr}, {"engineInfo", asking}}, 0,
       1, asking},
      {"no params", Json(), 0, 1, Json()},
      {"members not a list", Json{{"members", "x"}, {"engineJsonInfo", "y"}}, 0, 1, Json()},
  };
  for (const auto& c : cases) {
    // In the last case neither the text in "members" nor the one in "engineJsonInfo" has the
    // expected form. Both are left out and nothing is thrown.
    auto built = ConfEngineVoipMain::buildConference(c.params);
    EXPECT_EQ(built->cid, c.cid) << c.name;
    // In the first case the count of 2 is the user's own entry plus member 10002; with no usable
    // list only the own entry remains.
    EXPECT_EQ(built->allMembersMap.size(), c.members) << c.name;
    // An identity that was not set is compared as null, so the cases without one expect a null
    // value.
    EXPECT_EQ(built->engineJsonInfo.value_or(Json()), c.engine) << c.name;
    ASSERT_NE(built->currentMember(), nullptr) << c.name;
    // The current member comes from this engine's user directory and not from the request. Its uid
    // is the directory user's imid, or 0 when there is none.
    EXPECT_EQ(built->currentMember()->uid,
              MeetingUserDirectory::current().currentUser().imid.value_or(0))
        << c.name;
  }
}

}  // namespace
