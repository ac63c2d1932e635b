// The incoming-call window's state against a scripted host: the host's
// conference, the ring time-out on the virtual clock, the declines and the
// accept as the main engine and the host receive them.
#include "app/meeting/windows/called/called_view_model.h"

#include <gtest/gtest.h>

#include <QTest>
#include <set>

#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/service/common_audio_service.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/meeting/windows/called/conf_called_window_channel.h"
#include "app/meeting/windows/called/conf_video_call_page.h"
#include "app/meeting/windows/prepare/tests/prepare_engine_fixture.h"
#include "app/services/api2_front_impl.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

using Json = nlohmann::ordered_json;

Json member(int64_t uid, const std::string& name, bool host = false) {
  return Json{{"uid", uid}, {"name", name}, {"is_host", host}};
}

// A ringing conference: the inviter 21 (host) calling the user 7 and others.
Json callMessage(std::vector<Json> members, bool meeting = false) {
  return Json{{"conf_info",
               {{"cid", 500},
                {"conf_name", meeting ? "Weekly" : ""},
                {"is_meeting", meeting},
                {"inviter", {{"uid", 21}, {"display_name", "Ann"}}}}},
              {"members", members}};
}

class CalledViewModelTest : public PrepareEngineTest {
 protected:
  CalledViewModelTest() {
    ensureTestApplication();
    become(ConfFrontEngineType::calledWindow);
    users.users_[21] = User{.imid = 21, .displayName = "Ann Lee"};
    users.users_[22] = User{.imid = 22, .displayName = "Ben"};
    const Value frame(channels::EncodableMap{{Value("left"), Value(300.0)},
                                             {Value("top"), Value(120.0)},
                                             {Value("width"), Value(350.0)},
                                             {Value("height"), Value(230.0)}});
    host.answerHostEvent("get_view_frame_on_screen", frame);
    // What the member menu asks to place itself.
    host.answerHostEvent("get_frame_of_screen", frame);
    host.answerHostEvent("get_mouse_location", Value(std::string(R"({"x":300,"y":200})")));
    host.answerHostEvent("get_window_screen_id", Value(int64_t{2}));
    state = std::make_unique<CalledMainWindowState>(Api2FrontImpl::getEventBus());
    model = state->viewModel();
    clock.flush();
    host.clearSent();
  }
  ~CalledViewModelTest() override {
    state.reset();
    model.reset();
  }

  // Without moving the clock: the ring time-out must only pass when asked.
  std::vector<Json> relayed(const std::string& method) {
    clock.flush();
    std::vector<Json> out;
    for (const auto& v : host.sentOn(kMeetingToHostCommand)) {
      const auto& args = v.as<channels::EncodableList>();
      if (args.at(0).as<std::string>() != "engine_state_sync") continue;
      const Json record = fromEncodable(args.at(1));
      if (record.value("callMethod", "") == method) out.push_back(record["callParams"]);
    }
    return out;
  }
  std::vector<Json> accepts() {
    clock.flush();
    std::vector<Json> out;
    for (const auto& v : host.sentOn(kMeetingToHostCommand)) {
      const auto& args = v.as<channels::EncodableList>();
      if (args.at(0).as<std::string>() == "conf_called_accept_conf")
        out.push_back(fromEncodable(args.at(1)));
    }
    return out;
  }
  size_t sentCount(const std::string& event) {
    clock.flush();
    return host.sentMessages(event).size();
  }
  void hostEvent(const std::string& event, const std::optional<Json>& params = std::nullopt) {
    host.toFrontMessage(
        NA2FrontMessage{event, params ? std::optional(params->dump()) : std::nullopt});
    clock.flush();
  }
  void command(const std::string& name, const Json& params) {
    ZelkMeetingChannel::instance().deliver(name, toEncodable(params));
    clock.flush();
  }
  Json addressed(const std::string& id) {
    return Json{{"engineJsonInfo", {{"engineType", 4}, {"engineId", id}}}};
  }

  std::unique_ptr<CalledMainWindowState> state;
  std::shared_ptr<CalledViewModel> model;
};

TEST_F(CalledViewModelTest, TheMicrophoneDefaultFollowsTheKindOfCallOnEveryDerivation) {
  struct Case {
    const char* name;
    Json message;
    bool mic;
  };
  const std::vector<Case> cases = {
      {"two-party call", callMessage({member(21, "", true), member(7, "")}), true},
      {"three-party call", callMessage({member(21, "", true), member(7, ""), member(22, "")}),
       false},
      {"meeting of two", callMessage({member(21, "", true), member(7, "")}, true), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostEvent("conf_called_change", c.message);
    EXPECT_EQ(model->micState, c.mic);
    EXPECT_FALSE(model->cameraState);
    EXPECT_TRUE(model->isIncoming);
  }
  // The names come from the directory; the host is not among the others.
  EXPECT_EQ(model->hostName, "Ann Lee");
  EXPECT_EQ(model->confName, "Weekly");
  ASSERT_EQ(model->otherMembers.size(), 1u);
  EXPECT_EQ(model->otherMembers[0]->uid, 7);
  // A later message drops the members it no longer lists.
  hostEvent("conf_called_change", callMessage({member(21, "", true), member(7, "")}));
  EXPECT_EQ(model->conference->allMembersMap.size(), 2u);
  EXPECT_TRUE(model->micState);

  // Every derivation sets the default again, also after the user flipped it.
  model->setMicState();
  EXPECT_FALSE(model->micState);
  model->onUserInfoDidChanged(User{.imid = 21, .displayName = "Ann L."});
  EXPECT_EQ(model->hostName, "Ann L.");
  EXPECT_TRUE(model->micState);
  model->setMicState();
  hostEvent("conf_called_change", callMessage({member(21, "", true), member(7, "")}));
  EXPECT_TRUE(model->micState);
}

// Phone members take their names from the phone contacts; a calling phone
// is named by its contact, or by its number when the contact has no name.
TEST_F(CalledViewModelTest, PhoneContactsNameThePhoneMembersAndTheCallingPhone) {
  const struct {
    const char* name;
    std::optional<std::string> contactName;
    std::string shown;
  } cases[] = {{"named contact", "Mum", "Mum"}, {"contact without a name", "", "13800000000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneContact contact;
    contact.phone = "13800000000";
    contact.name = c.contactName;
    users.contacts_["13800000000"] = contact;
    Json message = callMessage({member(21, "", true), member(7, "")});
    message["members"].push_back(Json{
        {"uid", 4110000001}, {"name", "?"}, {"plat", "pstn"}, {"phone", "13800000000"}});
    message["conf_info"]["inviter"] = {
        {"uid", 4110000001}, {"display_name", "?"}, {"phone", "13800000000"}};
    int heard = 0;
    const int id = model->addListener([&heard] { ++heard; });
    hostEvent("conf_called_change", message);
    model->removeListener(id);
    EXPECT_EQ(model->conference->allMembersMap.get(4110000001)->_getShowName(), c.shown);
    EXPECT_EQ(model->inviterName, c.shown);
    EXPECT_GE(heard, 2);  // after the directory's answer and after the contacts'
  }
}

TEST_F(CalledViewModelTest, TheRingTimeOutIsSizedAtOneSecondAndDeclinesWithReasonFour) {
  const std::vector<std::pair<std::vector<Json>, int64_t>> cases = {
      {{member(21, "", true), member(7, "")}, VoipConfig::dualVoipOutcomingTimeout},
      {{member(21, "", true), member(7, ""), member(22, "")},
       VoipConfig::multiVoipOutcomingTimeout}};
  for (const auto& [members, seconds] : cases) {
    SCOPED_TRACE(seconds);
    state = std::make_unique<CalledMainWindowState>(Api2FrontImpl::getEventBus());
    model = state->viewModel();
    hostEvent("conf_called_change", callMessage(members));
    host.clearSent();
    clock.advance(1000);
    // Members arriving after the first second do not change the time-out.
    hostEvent("conf_called_change",
              callMessage({member(21, "", true), member(7, ""), member(22, ""), member(23, "")}));
    clock.advance(seconds * 1000 - 1);
    EXPECT_TRUE(relayed("main_engine_reject_conference").empty());
    clock.advance(1);
    const auto declines = relayed("main_engine_reject_conference");
    ASSERT_EQ(declines.size(), 1u);
    EXPECT_EQ(declines[0]["reason"], 4);
    EXPECT_EQ(declines[0]["conf_info"]["cid"], 500);
    EXPECT_TRUE(declines[0]["conf_info"]["calledPosition"].is_null());
    EXPECT_FALSE(model->ringTimerPending());
    host.clearSent();
  }
}

TEST_F(CalledViewModelTest, AUserDeclineCarriesReasonOneAndWhereTheWindowStood) {
  hostEvent("conf_called_change", callMessage({member(21, "", true), member(7, "")}));
  engine::detach(state->rejectByButton());
  auto declines = relayed("main_engine_reject_conference");
  ASSERT_EQ(declines.size(), 1u);
  EXPECT_EQ(declines[0]["reason"], 1);
  EXPECT_EQ(declines[0]["conf_info"]["calledPosition"],
            (Json{{"left", 300.0}, {"top", 120.0}, {"screenId", 2}}));
  EXPECT_FALSE(model->ringTimerPending());
  // A decline in the first second also stops the time-out from starting.
  clock.advance(120000);
  EXPECT_EQ(relayed("main_engine_reject_conference").size(), 1u);

  // The host's close request declines the same way and keeps the window.
  host.clearSent();
  hostEvent("conf_called_reject");
  declines = relayed("main_engine_reject_conference");
  ASSERT_EQ(declines.size(), 1u);
  EXPECT_EQ(declines[0]["reason"], 1);
  EXPECT_EQ(sentCount("close_window"), 0u);

  // Without a place from the host the decline still goes out; the engine's
  // report gets the host's failure.
  host.clearSent();
  uncaught.clear();
  host.failHostEvent("get_view_frame_on_screen", "unavailable");
  model->conference->calledPosition.reset();
  engine::detach(state->rejectByButton());
  declines = relayed("main_engine_reject_conference");
  ASSERT_EQ(declines.size(), 1u);
  EXPECT_TRUE(declines[0]["conf_info"]["calledPosition"].is_null());
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("unavailable"), std::string::npos) << uncaught[0];
  uncaught.clear();
}

TEST_F(CalledViewModelTest, WindowClosedStopsTheRingAndTheTimeOut) {
  hostEvent("conf_called_change", callMessage({member(21, "", true), member(7, "")}));
  hostEvent("window_closed");
  const auto stops = relayed("stop_ring");
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0], (Json{{"type", 1}}));
  clock.advance(120000);
  EXPECT_TRUE(relayed("main_engine_reject_conference").empty());
  // Closing the page stops the ring again.
  host.clearSent();
  state->dispose();
  EXPECT_EQ(relayed("stop_ring").size(), 1u);
}

// The window engine's audio service plays nothing itself: it asks the main
// meeting engine, and only it, to stop the callee ring.
TEST_F(CalledViewModelTest, TheWindowsAudioServiceAsksTheMainEngineToStopTheCalleeRing) {
  CommonAudioService().stopVoipRing();
  clock.flush();
  std::vector<Json> records;
  for (const auto& v : host.sentOn(kMeetingToHostCommand)) {
    const auto& args = v.as<channels::EncodableList>();
    if (args.at(0).as<std::string>() == "engine_state_sync")
      records.push_back(fromEncodable(args.at(1)));
  }
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["callMethod"], "stop_ring");
  EXPECT_EQ(records[0]["callParams"], (Json{{"type", 1}}));
  EXPECT_EQ(records[0]["engineTypes"],
            Json::array({typeCodeOf(ConfFrontEngineType::voipMain)}));
}

TEST_F(CalledViewModelTest, AnAcceptNeedsTheNetworkAndCarriesTheChosenDevices) {
  hostEvent("conf_called_change", callMessage({member(21, "", true), member(7, "")}));
  host.answerHostEvent("app_online_status", Value(false));
  engine::detach(model->acceptConference());
  EXPECT_TRUE(accepts().empty());
  const auto toasts = host.sentMessages("show_native_toast");
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(Json::parse(*toasts[0].params)["message"], "Offline! Please try again later");
  EXPECT_EQ(Json::parse(*toasts[0].params)["yOffset"], -1);
  EXPECT_TRUE(model->ringTimerPending());

  host.answerHostEvent("app_online_status", Value(true));
  model->setMicState();
  model->setCameraState();
  // A second press while the first waits on the host sends its own accept.
  host.setReplyDelay(300);
  engine::detach(model->acceptConference());
  engine::detach(model->acceptConference());
  clock.advance(1000);
  host.setReplyDelay(0);
  const auto sent = accepts();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["conf_info"]["cid"], 500);
  EXPECT_EQ(sent[0]["engineJsonInfo"]["engineId"], ConfEngineStateUtil::currentEngineId());
  bool foundMe = false;
  for (const auto& m : sent[0]["members"]) {
    if (m["uid"] != 7) continue;
    foundMe = true;
    // As the member record writes them: the microphone off, the camera on.
    auto probe = ConferenceMember::create(7, std::nullopt, "");
    probe->micState = DeviceState::closeBySelf;
    probe->camState = DeviceState::open;
    EXPECT_EQ(m["mic_state"], probe->toJson()["mic_state"]);
    EXPECT_EQ(m["cam_state"], probe->toJson()["cam_state"]);
    EXPECT_NE(m["mic_state"], m["cam_state"]);
  }
  EXPECT_TRUE(foundMe) << sent[0]["members"].dump();
  EXPECT_FALSE(model->ringTimerPending());
}

// The host's refusal of the accept is no answer the window handles: it reaches the engine's
// report of uncaught errors, after the accept went out and the listeners heard of it.
TEST_F(CalledViewModelTest, AnAcceptTheHostRefusesIsTheEnginesUncaughtError) {
  hostEvent("conf_called_change", callMessage({member(21, "", true), member(7, "")}));
  host.answerHostEvent("app_online_status", Value(true));
  host.answer(kMeetingToHostCommand, [](const Value& message) -> std::optional<Value> {
    const auto& args = message.as<channels::EncodableList>();
    if (args.at(0) == Value("conf_called_accept_conf"))
      return Value(channels::EncodableList{Value("accept_refused"), Value("no seat"), Value()});
    return Value(channels::EncodableList{Value()});
  });
  int heard = 0;
  model->addListener([&heard] { ++heard; });
  engine::detach(model->acceptConference());
  EXPECT_EQ(accepts().size(), 1u);
  EXPECT_GE(heard, 1);
  EXPECT_EQ(uncaught, std::vector<std::string>{"accept_refused: no seat"});
}

TEST_F(CalledViewModelTest, CommandsActOnlyWhenTheyNameThisWindowOrItsConference) {
  hostEvent("conf_called_change", callMessage({member(21, "", true), member(7, "")}));
  const std::string mine = ConfEngineStateUtil::currentEngineId();
  command("close_window", addressed("calledWindow_someone-else"));
  EXPECT_EQ(sentCount("close_window"), 0u);
  command("called_engine_close_page",
          addressed(QString::fromStdString(mine).toUpper().toStdString()));
  EXPECT_EQ(sentCount("close_window"), 1u);
  host.clearSent();
  hostEvent("close_window", addressed(mine));
  EXPECT_EQ(sentCount("close_window"), 1u);

  Json status = addressed(mine);
  status["conf_info"] = {{"cid", 501}};
  status["isRequesting"] = true;
  command("notify_conf_request_status", status);
  EXPECT_FALSE(model->isLoading());
  status["conf_info"]["cid"] = 500;
  command("notify_conf_request_status", status);
  EXPECT_TRUE(model->isLoading());
  command("notfiy_conf_ended", Json{{"conf_info", {{"cid", 500}, {"disconnectCause", 78}}}});
  EXPECT_FALSE(model->isLoading());

  // The confirmation's message by the other client's platform.
  const std::vector<std::pair<const char*, const char*>> plats = {
      {"Mac", "Accept this call will disconnect the current call, are you sure?"},
      {"windows",
       "You are currently in another phone call，\nAccepting this new call\n will cause "
       "you to hang up on the current call. Proceed?"}};
  for (const auto& [plat, message] : plats) {
    SCOPED_TRACE(plat);
    host.clearSent();
    host.answerHostEvent("event_show_native_dialog", Value(int64_t{1}));
    Json confirm = addressed(mine);
    confirm["server_conf"] = {{"plat", plat}};
    command("notify_accept_with_confirm", confirm);
    const auto dialogs = host.sentMessages("event_show_native_dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(Json::parse(*dialogs[0].params)["content"], message);
    EXPECT_EQ(relayed("main_engine_switch_to_join_conference").size(), 1u);
  }
  host.clearSent();
  command("notify_switch_remote_to_Local", addressed("calledWindow_someone-else"));
  EXPECT_EQ(sentCount("event_show_native_dialog"), 0u);
}

TEST_F(CalledViewModelTest, TheHostsConferenceIsRefusedWholeWhenNotUtf8OrNestedTooDeep) {
  const std::string info = R"("conf_info":{"cid":500,"inviter":{"uid":21,"display_name":"Ann"}})";
  const std::string deep = std::string(20000, '[') + std::string(20000, ']');
  struct Case {
    const char* name;
    std::string text;
    size_t members;
  };
  // A refused message leaves the members of the last one read.
  const std::vector<Case> cases = {
      {"valid",
       "{" + info + R"(,"members":[{"uid":21},{"uid":100,"name":"caf\u00e9"},{"uid":101}]})", 3},
      {"a name that is not UTF-8",
       "{" + info + ",\"members\":[{\"uid\":21},{\"uid\":100,\"name\":\"caf\xe9\"}]}", 3},
      {"a key that is not UTF-8", "{" + info + ",\"members\":[{\"uid\":21}],\"\xff\":1}", 3},
      {"nested 20,000 deep",
       "{" + info + R"(,"members":[{"uid":21},{"uid":102},{"uid":103},{"uid":104}],"x":)" + deep +
           "}",
       3},
      {"nested 64 deep",
       "{" + info + R"(,"members":[{"uid":21},{"uid":102}],"x":)" + deep.substr(19937, 126) + "}",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.toFrontMessage(NA2FrontMessage{"conf_called_change", c.text});
    clock.flush();
    EXPECT_EQ(model->conference->allMembersMap.size(), c.members);
  }
  // Text that reaches the window by another way than the host's JSON (a name
  // from a file or a peer) is logged with the message and read all the same.
  Json message = callMessage({member(21, "", true), member(100, "caf\xe9")});
  message["conf_info"]["conf_name"] = "\xff\xfe";
  model->syncNativeData(message);
  EXPECT_EQ(model->conference->allMembersMap.size(), 2u);
}

// A member or conference field of the wrong kind fails the host's message:
// the engine's report gets it.
TEST_F(CalledViewModelTest, AConferenceMessageOfTheWrongKindIsTheEnginesUncaughtError) {
  for (const char* text :
       {R"({"conf_info":{"cid":500},"members":[{"uid":21},{"uid":"twenty-two"}]})",
        R"({"conf_info":{"cid":"five hundred"},"members":[{"uid":21}]})"}) {
    SCOPED_TRACE(text);
    uncaught.clear();
    host.toFrontMessage(NA2FrontMessage{"conf_called_change", std::string(text)});
    clock.flush();
    EXPECT_EQ(uncaught.size(), 1u);
  }
}

TEST_F(CalledViewModelTest, TheMemberMenuOpensTheCardOfAMemberOfTheCall) {
  Json message = callMessage({member(21, "", true), member(7, "")});
  message["members"].push_back(
      Json{{"uid", 4110000001}, {"name", "Phone"}, {"plat", "pstn"}, {"phone", "13800000000"}});
  hostEvent("conf_called_change", message);
  model->showMenuForMember(model->conference->allMembersMap.get(21));
  clock.flush();
  const auto shown = host.sentMessages("show_global_float_page");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].params->find("called_member_menu"), std::string::npos);
  EXPECT_NE(shown[0].params->find("Ann Lee"), std::string::npos);
  EXPECT_NE(shown[0].params->find("showContactInfoAction"), std::string::npos);

  auto click = [&](const char* tag, int64_t uid) {
    hostEvent("conf_menu_item_click",
              Json{{"tag", tag},
                   {"menuTag", "showContactInfoAction"},
                   {"menuValue", {{"memberUid", uid}, {"source", 0}, {"isShare", false}}}});
  };
  click("called_member_menu", 21);
  click("called_member_menu", 4110000001);
  click("called_member_menu", 99);  // not in the call: nothing
  click("member_menu", 21);         // another window's menu
  const auto cards = host.sentMessages("show_person_info_window");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(Json::parse(*cards[0].params),
            (Json{{"uid", 21}, {"contactType", 0}, {"data", Json::object()}}));
  EXPECT_EQ(Json::parse(*cards[1].params)["contactType"], 1);
  EXPECT_EQ(Json::parse(*cards[1].params)["data"]["phone"], "13800000000");
}

// The call page of the people: which view, how many avatars of what size,
// and in how many columns, by the conference's members.
TEST_F(CalledViewModelTest, TheCallPageArrangesThePeopleByTheirNumber) {
  struct Case {
    const char* name;
    int members;  // besides the inviter 21 (who is among them unless noted)
    bool inviterIn;
    bool single;
    size_t avatars;  // the inviter's included
    int othersSize;
    size_t columns;
  };
  const std::vector<Case> cases = {
      {"two-party call", 1, true, true, 1, 0, 0},
      {"three-party call", 2, true, false, 3, 30, 2},
      {"three without the inviter", 3, false, false, 4, 30, 3},
      {"four", 4, true, false, 5, 30, 2},
      {"twenty", 20, true, false, 17, 24, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Json> members;
    if (c.inviterIn) members.push_back(member(21, "", true));
    for (int i = 0; i < c.members; ++i) members.push_back(member(100 + i, "M" + std::to_string(i)));
    hostEvent("conf_called_change", callMessage(members));
    ConfVideoCallPage page(model->conference, model);
    page.resize(340, 170);
    page.show();
    EXPECT_EQ(page.singleView(), c.single);
    ASSERT_EQ(page.avatars().size(), c.avatars);
    EXPECT_EQ(page.avatars()[0]->member(), model->conference->inviter);
    EXPECT_EQ(page.avatars()[0]->width(), 42);
    std::set<int> xs;
    for (size_t i = 1; i < page.avatars().size(); ++i) {
      EXPECT_NE(page.avatars()[i]->member()->uid, 21);
      EXPECT_EQ(page.avatars()[i]->width(), c.othersSize);
      xs.insert(page.avatars()[i]->x());
    }
    EXPECT_EQ(xs.size(), c.columns);
    if (c.members == 20) {
      // Only the first sixteen, in member order.
      EXPECT_EQ(page.avatars().back()->member()->uid, 115);
    }
  }
  // The grid's cells fill their area exactly.
  for (size_t n : {4u, 5u, 7u, 10u, 13u}) {
    const CallGridShape s = callGridShape(n);
    const double cell = (s.area.width() - (s.columns - 1) * s.columnGap) / s.columns;
    const size_t rows = (s.shown + s.columns - 1) / s.columns;
    EXPECT_NEAR(rows * cell + (rows - 1) * s.rowGap, s.area.height(), 1.5) << n;
  }
}

TEST_F(CalledViewModelTest, ARightPressOnAnAvatarOpensItsMembersMenu) {
  hostEvent("conf_called_change",
            callMessage({member(21, "", true), member(7, ""), member(22, "")}));
  ConfVideoCallPage page(model->conference, model);
  page.resize(340, 170);
  page.show();
  ASSERT_EQ(page.avatars().size(), 3u);
  host.clearSent();
  QTest::mousePress(page.avatars()[2], Qt::LeftButton);
  clock.flush();
  EXPECT_TRUE(host.sentMessages("show_global_float_page").empty());
  QTest::mousePress(page.avatars()[2], Qt::RightButton);
  clock.flush();
  const auto shown = host.sentMessages("show_global_float_page");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].params->find("Ben"), std::string::npos);
}

}  // namespace

namespace {

// The host's close and menu-click events carry JSON text: text that does
// not decode fails the event instead of reading as no address or no tag.
TEST_F(CalledViewModelTest, CloseAndMenuEventsThatDoNotDecodeFail) {
  EXPECT_ANY_THROW(model->closeWindow("close_window", std::string("not json")));
  EXPECT_ANY_THROW(model->closeWindow("close_window", std::string("[1]")));
  EXPECT_ANY_THROW(model->onReceiveNativeMsg("conf_menu_item_click", std::string("not json")));
  EXPECT_TRUE(host.sentMessages("close_window").empty());
  EXPECT_TRUE(host.sentMessages("show_person_info_window").empty());
}

}  // namespace
