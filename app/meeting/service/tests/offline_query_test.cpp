// The offline conference query against the scenario world: after an App
// restart the meeting the user was in still runs, and the user is asked
// whether to continue; the host learns which conferences are alive.
#include "app/l10n/s.h"
#include "app/services/api2_host.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"

namespace {

using namespace meeting_testing;

class OfflineQueryTest : public MeetingWorldTest {
 protected:
  OfflineQueryTest() {
    answerServerTime();
    // The user gave the App the microphone.
    host.answerHostEvent("permission_manager_event", Value(true));
    listener = std::make_shared<Listener>();
    service().registerListener(listener);
  }
  struct Listener : ZelkConferenceServiceDelegate {
    int confList = 0, several = 0, alive = 0;
    void onQueryOfflineConfListFinished() override { ++confList; }
    void onQueryOfflineOnGoingConfFinished() override { ++several; }
    void onQueryOfflineAliveConfFinished() override { ++alive; }
  };
  // The native dialogs asked of the host, as their JSON parameters.
  std::vector<Json> dialogs() const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("event_show_native_dialog")) {
      EXPECT_EQ(m.msgType, "front_msg_type_normal");
      out.push_back(Json::parse(m.params.value_or("null")));
    }
    return out;
  }
  // What the host heard, in order, by event or meeting command name.
  std::vector<std::string> hostTraffic() const {
    std::vector<std::string> out;
    for (const auto& s : host.sent()) {
      const auto* list = s.message.getIf<EncodableList>();
      if (!list || list->empty()) continue;
      if (s.channel == kApi2HostToHostMessage) {
        if (const auto* m = host_api::unwrap<Front2NAMessage>((*list)[0]))
          out.push_back(m->event.value_or(""));
      } else if (s.channel == kMeetingToHostCommand) {
        if (const auto* command = (*list)[0].getIf<std::string>()) out.push_back(*command);
      }
    }
    return out;
  }
  std::vector<std::string> aliveCids() const {
    std::vector<std::string> out;
    for (const auto& c : hostCommands("on_query_offline_alive_conf_finished"))
      for (const auto& conf : Json::parse(c.at("conferences").get<std::string>()))
        out.push_back(std::to_string(conf.at("cid").get<int64_t>()));
    return out;
  }
  std::shared_ptr<Listener> listener;
};

TEST_F(OfflineQueryTest, AfterARestartTheRunningMeetingIsOfferedAgain) {
  const S s;
  world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
  world.join(kMeetingCid, kAlice);
  // The user was in it on this client before the App went down.
  world.join(kMeetingCid, kSelf);
  clock.runUntilIdle();
  sent.clear();
  host.clearSent();
  struct Case {
    std::string name;
    bool isLogin;
    std::vector<std::string> keys;
    size_t dialogs;
  };
  const Case cases[] = {
      {"a login", true, {"multimedia:query_conf_list", "multimedia:query_usrconf"}, 1},
      {"online again: nothing is offered", false, {"multimedia:query_usrconf"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    host.clearSent();
    run(service().queryOfflineConfList24hImpl(c.isLogin));
    clock.runUntilIdle();
    EXPECT_EQ(sentKeys(), c.keys);
    if (c.isLogin) EXPECT_EQ(sent[0].head("time"), std::to_string(clock.now() / 1000 - 86400));
    ASSERT_EQ(dialogs().size(), c.dialogs);
    if (c.dialogs) {
      EXPECT_EQ(dialogs()[0].at("title"), s.setting_remind());
      EXPECT_EQ(dialogs()[0].at("content"), s.call_abnormally_continue());
      EXPECT_EQ(dialogs()[0].at("buttons"), Json::array({s.common_cancel(), s.common_confirm()}));
      EXPECT_EQ(dialogs()[0].at("cancel_able"), false);
      EXPECT_FALSE(dialogs()[0].contains("dialog_key"));
    }
    EXPECT_EQ(aliveCids(), std::vector<std::string>{std::to_string(kMeetingCid)});
  }
  EXPECT_EQ(listener->confList, 1);
  EXPECT_EQ(listener->alive, 2);
  // Nothing was joined on its own: the answer of the dialog is the user's.
  EXPECT_EQ(service().currentConf->cid, 0);
}

// A missed-call list that does not read ends the login query there: nobody is
// told it finished, the user's conferences are not asked for, and the failure
// is the query's.
TEST_F(OfflineQueryTest, AMissedCallListThatDoesNotReadEndsTheQuery) {
  tamper = [](BaseResponse& r) {
    if (r.command.value_or("").find("query_conf_list") != std::string::npos)
      r.commandBody = R"(<conflist><conf data="%%%"/></conflist>)";
  };
  sent.clear();
  EXPECT_ANY_THROW(run(service().queryOfflineConfList24hImpl(true)));
  clock.runUntilIdle();
  EXPECT_EQ(sentKeys(), std::vector<std::string>{"multimedia:query_conf_list"});
  EXPECT_EQ(listener->confList, 0);
  tamper = nullptr;
}

// The missed-call list is read whatever code the reply came with: its
// outcome is the list's, so a call that rang the user is counted.
TEST_F(OfflineQueryTest, AMissedCallListCountsItsCallsWhateverTheReplysCode) {
  // Alice rang while the App was away.
  connected = false;
  world.startCall(770100, kAlice, kSelf);
  connected = true;
  for (const int64_t code : {200, 500}) {
    SCOPED_TRACE(code);
    logs.clear();
    tamper = [code](BaseResponse& r) {
      if (r.command.value_or("").find("query_conf_list") != std::string::npos) r.code = code;
    };
    run(service().queryOfflineConfList24hImpl(true));
    clock.runUntilIdle();
    EXPECT_TRUE(logged("QueryConfList response = {isSuccess: true, notifyList: 1}"));
  }
  tamper = nullptr;
}

// The search for a conference to go back to starts before the host hears the
// alive list: the microphone is asked for first, the user only once the
// host has the list.
TEST_F(OfflineQueryTest, TheHostHearsTheAliveListBeforeTheUserIsAsked) {
  world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
  world.join(kMeetingCid, kAlice);
  world.join(kMeetingCid, kSelf);
  clock.runUntilIdle();
  host.clearSent();
  run(service().queryOfflineConfList24hImpl(true));
  clock.runUntilIdle();
  std::vector<std::string> order;
  for (const auto& name : hostTraffic())
    if (name == "permission_manager_event" || name == "on_query_offline_alive_conf_finished" ||
        name == "event_show_native_dialog")
      order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"permission_manager_event",
                                             "on_query_offline_alive_conf_finished",
                                             "event_show_native_dialog"}));
}

// Without the microphone the user is offered no conference to go back to;
// the host still hears which are alive.
TEST_F(OfflineQueryTest, WithoutTheMicrophoneNothingIsOffered) {
  world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
  world.join(kMeetingCid, kAlice);
  world.join(kMeetingCid, kSelf);
  clock.runUntilIdle();
  host.clearSent();
  host.answerHostEvent("permission_manager_event", Value(false));
  run(service().queryOfflineConfList24hImpl(true));
  clock.runUntilIdle();
  ASSERT_EQ(host.sentMessages("permission_manager_event").size(), 1u);
  EXPECT_EQ(Json::parse(*host.sentMessages("permission_manager_event")[0].params).at("actionIndex"),
            1);
  EXPECT_TRUE(dialogs().empty());
  EXPECT_TRUE(logged("offlineCreateMeeting:: 没有 audio 权限"));
  EXPECT_EQ(aliveCids(), std::vector<std::string>{std::to_string(kMeetingCid)});
}

TEST_F(OfflineQueryTest, TwoRunningMeetingsOnlyTellTheListeners) {
  world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf});
  world.scheduleMeeting(770002, "Daily", kBob, 880002, {kSelf});
  for (int64_t cid : {kMeetingCid, int64_t{770002}}) {
    world.join(cid, cid == kMeetingCid ? kAlice : kBob);
    world.join(cid, kSelf);
  }
  clock.runUntilIdle();
  host.clearSent();
  run(service().queryOfflineConfList24hImpl(true));
  clock.runUntilIdle();
  EXPECT_TRUE(dialogs().empty());
  EXPECT_EQ(listener->several, 1);
  EXPECT_EQ(aliveCids().size(), 2u);
  // Without any conference: the host still hears the empty list.
  connected = false;
  world.leave(kMeetingCid, kSelf);
  world.leave(770002, kSelf);
  connected = true;
  host.clearSent();
  listener->alive = 0;
  run(service().queryOfflineConfList24hImpl(false));
  clock.runUntilIdle();
  EXPECT_EQ(hostCommands("on_query_offline_alive_conf_finished").size(), 1u);
  EXPECT_TRUE(aliveCids().empty());
  EXPECT_EQ(listener->alive, 0);
}

TEST_F(OfflineQueryTest, AMeetingStillRingingForTheUserSendsNoReceiptAfterARestart) {
  world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
  world.join(kMeetingCid, kAlice);
  clock.runUntilIdle();
  sent.clear();
  host.clearSent();
  // The user never answered: the only candidate, but it rings nowhere here.
  run(service().queryOfflineConfList24hImpl(true));
  clock.runUntilIdle();
  EXPECT_EQ(sentKeys(),
            (std::vector<std::string>{"multimedia:query_conf_list", "multimedia:query_usrconf"}));
  EXPECT_TRUE(dialogs().empty());
  EXPECT_EQ(listener->several, 0);
  EXPECT_EQ(aliveCids(), std::vector<std::string>{std::to_string(kMeetingCid)});
  EXPECT_EQ(service().currentConf->cid, 0);
}

}  // namespace
