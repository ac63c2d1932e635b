// The prepare window's state against a scripted host: the host's data, the
// commands addressed to this window or to another, the start request and
// the speaker.
#include "app/meeting/windows/prepare/conf_prepare_state_change_notifier.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "app/meeting/windows/prepare/conf_prepare_channel.h"
#include "app/meeting/windows/prepare/tests/prepare_engine_fixture.h"
#include "app/services/http.h"
#include "app/services/user_manager.h"
#include "platform/engine/future.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/service/loopback_http_server.h"

namespace {

using Json = nlohmann::ordered_json;

// Gives each test a registered state over the scripted host, settled and with an empty record of
// sent messages, so a test counts only the traffic it causes itself. The helpers below run the
// engine's clock to idle, so assertions can follow a command directly.
class ConfPrepareStateTest : public PrepareEngineTest {
 protected:
  ConfPrepareStateTest() {
    // Scripted before the state exists, so every reading of the speaker from its creation on gets
    // 0.4, the value the first test expects.
    host.answerHostEvent("getOutputVolume", Value(0.4));
    state = ConfPrepareStateChangeNotifier::create();
    // Finishes the work creation left waiting; clearing the record without this would let startup
    // messages turn up later in a test's counts.
    clock.runUntilIdle();
    host.clearSent();
  }
  ~ConfPrepareStateTest() override {
    // The derived destructor runs before those of the base fixtures, so the state is disposed
    // while the host and the user directory still exist.
    state->dispose();
    state.reset();
  }

  // Delivers to the channel directly, in the caller's stack: an exception from a handler comes out
  // of this call, and the clock is then not run. The tests of bad fields rely on that.
  void command(const std::string& name, const Json& params) {
    ZelkMeetingChannel::instance().deliver(name, toEncodable(params));
    clock.runUntilIdle();
  }
  // Returns the parameters of the messages sent for one event, in sending order, since the last
  // clearSent(). A message without parameters gives a null value, and text that is no JSON gives a
  // discarded value instead of an exception.
  std::vector<Json> sent(const std::string& event) {
    clock.runUntilIdle();
    std::vector<Json> out;
    for (const auto& m : host.sentMessages(event)) {
      out.push_back(m.params ? Json::parse(*m.params, nullptr, false) : Json());
    }
    return out;
  }
  // The address a command carries when it is meant for one engine. The type stays 2 throughout, so
  // in these tests only the id decides.
  Json addressed(const std::string& id) {
    return Json{{"engineJsonInfo", {{"engineType", 2}, {"engineId", id}}}};
  }

  std::shared_ptr<ConfPrepareStateChangeNotifier> state;
};

TEST_F(ConfPrepareStateTest, TheHostsModeAndDataReplaceOnlyWhatTheyCarry) {
  EXPECT_FALSE(state->prepareMode.has_value());
  // Both 1 and 3 mean entering a code, and the text "0" reads like the number 0. That last entry
  // also leaves the state in startConf, which the check after the next command needs.
  const std::vector<std::pair<Json, ZelkPrepareMode>> modes = {
      {0, ZelkPrepareMode::startConf}, {2, ZelkPrepareMode::joinConf},
      {1, ZelkPrepareMode::inputCode}, {3, ZelkPrepareMode::inputCode},
      {"0", ZelkPrepareMode::startConf}};
  for (const auto& [mode, expected] : modes) {
    SCOPED_TRACE(mode.dump());
    command("conf_prepare_change", {{"mode", mode}});
    EXPECT_EQ(state->prepareMode, expected);
  }
  // Neither the mode nor the camera is in this change, so the mode stays startConf and the camera
  // stays off.
  command("conf_prepare_change",
          {{"cid", 88}, {"conf_name", "Weekly"}, {"micState", true}, {"memberListText", "Ann"}});
  EXPECT_EQ(state->prepareMode, ZelkPrepareMode::startConf);
  EXPECT_EQ(state->conference.cid, 88);
  EXPECT_EQ(state->conference.confName, "Weekly");
  EXPECT_TRUE(state->micState);
  EXPECT_FALSE(state->cameraState);
  EXPECT_EQ(state->memberListText, "Ann");
  // Each change reads the speaker again.
  EXPECT_DOUBLE_EQ(state->speakerVolume, 0.4);
  // On, because the base fixture answers the mute question with false.
  EXPECT_TRUE(state->speakerOn);
  // A field of the wrong kind fails the change, on to the channel's caller (in
  // the engine its guarded zone), before anything after it applies.
  EXPECT_ANY_THROW(command("conf_prepare_change", {{"cid", Json::array()}, {"cameraState", true}}));
  // Still 88 from the change before: the array was refused, and cameraState, which follows cid in
  // the same change, was never reached.
  EXPECT_EQ(state->conference.cid, 88);
  EXPECT_FALSE(state->cameraState);
}

// The current user is uid 7 from the base fixture. That entry becomes the current member, and the
// others become the invitees, with or without a uid.
TEST_F(ConfPrepareStateTest, MembersRebuildTheInviteesAroundTheCurrentUser) {
  const Json members = Json::array({{{"uid", 7}, {"name", "Lin Qiao"}},
                                    {{"uid", 21}, {"name", "Ann"}},
                                    {{"phone", "13800000000"}, {"name", ""}}});
  command("conf_prepare_change", {{"members", members}});
  // The same list a second time must replace the invitees, not add to them: two remain, where
  // appending would give four.
  command("conf_prepare_change", {{"members", members}});
  ASSERT_TRUE(state->conference.currentMember());
  EXPECT_EQ(state->conference.currentMember()->uid, 7);
  ASSERT_EQ(state->conference.notJoinedMembers.size(), 2u);
  EXPECT_EQ(state->conference.notJoinedMembers[0]->uid, 21);
  EXPECT_EQ(state->conference.notJoinedMembers[1]->phone, "13800000000");
  // A list of the current user alone leaves nobody to invite, so the earlier two must go.
  command("conf_prepare_change", {{"members", Json::array({{{"uid", 7}}})}});
  EXPECT_TRUE(state->conference.notJoinedMembers.empty());
}

TEST_F(ConfPrepareStateTest, CloseAndConfirmationsActOnlyWhenAddressedHere) {
  const std::string mine = ConfEngineStateUtil::currentEngineId();
  command("close_window", addressed("enterPrepare_someone-else"));
  EXPECT_TRUE(sent("close_window").empty());
  // Engine ids are compared without regard to case: the upper-case form of this engine's id still
  // closes the window.
  QString upper = QString::fromStdString(mine).toUpper();
  command("close_window", addressed(upper.toStdString()));
  EXPECT_EQ(sent("close_window").size(), 1u);
  host.clearSent();
  // A command without any address counts as meant for this window.
  command("close_window", Json::object());
  EXPECT_EQ(sent("close_window").size(), 1u);
  host.clearSent();
  // The host's own close event, its params as text.
  host.toFrontMessage(NA2FrontMessage{"close_window", addressed(mine).dump()});
  EXPECT_EQ(sent("close_window").size(), 1u);

  // A confirmation: the dialog's message by platform; Confirm relays this
  // window's conference to the main engine, Cancel nothing.
  state->conference.cid = 55;
  // The dialog's answer is a number: 0 here is Cancel and the 1 further down is Confirm.
  host.answerHostEvent("event_show_native_dialog", Value(int64_t{0}));
  Json accept = addressed(mine);
  // The platform in server_conf picks the wording of the question, here the one about
  // disconnecting the current call.
  accept["server_conf"] = {{"plat", "MAC"}};
  accept["conf_info"] = {{"cid", 99}};
  host.clearSent();
  command("notify_accept_with_confirm", accept);
  auto dialogs = sent("event_show_native_dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]["content"],
            "Accept this call will disconnect the current call, are you sure?");
  // After Cancel the dialog has been shown, but no command went to the main engine.
  EXPECT_TRUE(hostCommands().empty());
  host.answerHostEvent("event_show_native_dialog", Value(int64_t{1}));
  host.clearSent();
  // This command carries no conference of its own, so the cid 55 found in the relayed text can
  // only come from the window's state.
  command("notify_start_new_with_confirm", addressed(mine));
  const auto relayed = hostCommands();
  ASSERT_EQ(relayed.size(), 1u);
  EXPECT_EQ(relayed[0].first, "engine_state_sync");
  // The comparison yields false when the text is found, so this expects the relayed command to
  // contain the name.
  EXPECT_EQ(relayed[0].second.dump().find("main_engine_switch_to_start_new_conference") ==
                std::string::npos,
            false);
  EXPECT_NE(relayed[0].second.dump().find("\"cid\":55"), std::string::npos);
  host.clearSent();
  command("notify_switch_remote_to_Local", addressed("another"));
  EXPECT_TRUE(sent("event_show_native_dialog").empty());
}

// While the command's cid is 0, the start time decides whether it concerns this conference. With a
// cid set, the cid decides.
TEST_F(ConfPrepareStateTest, LoadingFollowsTheRequestStatusAndTheEndOfThisConference) {
  state->conference.startTime = 1700;
  // The window's conference starts at 1700, so a request status for 1800 belongs to another one
  // and must not start the loading.
  const Json other = {{"conf_info", {{"cid", 0}, {"start_time", 1800}}}, {"isRequesting", true}};
  command("notify_conf_request_status", other);
  EXPECT_FALSE(state->isLoading());
  command("notify_conf_request_status",
          {{"conf_info", {{"cid", 0}, {"start_time", 1700}}}, {"isRequesting", true}});
  EXPECT_TRUE(state->isLoading());
  state->conference.cid = 42;
  // The window now holds 42, so the end of 41 neither stops the loading nor shows a toast.
  command("notfiy_conf_ended", {{"conf_info", {{"cid", 41}, {"disconnectCause", 78}}}});
  EXPECT_TRUE(state->isLoading());
  EXPECT_TRUE(sent("show_native_toast").empty());
  // The cause arrives as text this time and still selects its message, just as a number would.
  command("notfiy_conf_ended", {{"conf_info", {{"cid", 42}, {"disconnectCause", "78"}}}});
  EXPECT_FALSE(state->isLoading());
  const auto toasts = sent("show_native_toast");
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0]["message"], "System Abnormal");
}

TEST_F(ConfPrepareStateTest, TheStartRequestCarriesTheNameOrCodeAndEndsWithTheCurrentMember) {
  // A new meeting without a name: the user's display name.
  command("conf_prepare_change",
          {{"mode", 0}, {"micState", true},
           {"members", Json::array({{{"uid", 21}, {"name", "Ann"}}, {{"uid", 7}}})}});
  // startConf is asynchronous; detach starts it without waiting, and its outcome is read from the
  // commands the host received.
  engine::detach(state->startConf("", ""));
  auto requests = startRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["conf_name"], "Lin Qiao initiated meeting");
  ASSERT_EQ(requests[0]["members"].size(), 2u);
  // Ann, the only invitee, comes first and the current member is appended after the invitees.
  EXPECT_EQ(requests[0]["members"][0]["uid"], 21);
  EXPECT_EQ(requests[0]["members"][1]["uid"], 7);
  EXPECT_EQ(requests[0]["engineJsonInfo"]["engineId"], ConfEngineStateUtil::currentEngineId());
  EXPECT_EQ(requests[0]["conf_info"]["is_meeting"], true);
  // The current member takes over the window's switches: the change turned the microphone on and
  // never mentioned the camera, which therefore counts as closed by the user.
  EXPECT_EQ(state->conference.currentMember()->micState, DeviceState::open);
  EXPECT_EQ(state->conference.currentMember()->camState, DeviceState::closeBySelf);

  // A code: nine digits with spaces become the pin, eight leave it.
  command("conf_prepare_change", {{"mode", 1}});
  struct Case {
    const char* code;
    std::optional<std::string> pin;
  };
  // The cases share one state, so their order matters. Eight digits first leave the pin unset,
  // then nine set it to 123456789, and the last code, again eight digits without its spaces, keeps
  // that earlier pin.
  for (const Case& c : {Case{"12345678", std::nullopt}, Case{"123 456 789", "123456789"},
                        Case{"987 654 32", "123456789"}}) {
    SCOPED_TRACE(c.code);
    host.clearSent();
    engine::detach(state->startConf("ignored", c.code));
    requests = startRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(state->conference.pin, c.pin);
    // Indexing a JSON object by a missing key yields null, so the first case accepts a request
    // with a null pin as well as one with none.
    EXPECT_EQ(requests[0]["pin"], c.pin ? Json(*c.pin) : Json());
  }
}

TEST_F(ConfPrepareStateTest, NoRequestWhenOfflineRefusedOrAlreadyOnItsWay) {
  command("conf_prepare_change", {{"mode", 2}});
  // Offline, the press ends in a toast and sends no start request.
  host.answerHostEvent("app_online_status", Value(false));
  engine::detach(state->startConf("", ""));
  EXPECT_TRUE(startRequests().empty());
  auto toasts = sent("show_native_toast");
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0]["message"], "Offline! Please try again later");

  host.answerHostEvent("app_online_status", Value(true));
  // Online again but with the permission refused: this too must end before the request is sent.
  host.answerHostEvent("permission_manager_event", Value(false));
  engine::detach(state->startConf("", ""));
  EXPECT_TRUE(startRequests().empty());

  // A second press while the first waits for the host sends its own request.
  host.answerHostEvent("permission_manager_event", Value(true));
  // Each answer of the host now takes 300 ms of the test's clock, so the second press arrives
  // while the first is still waiting for its checks.
  host.setReplyDelay(300);
  engine::detach(state->startConf("", ""));
  engine::detach(state->startConf("", ""));
  // Long enough for several delayed answers in a row, so both presses reach their end before the
  // requests are counted.
  clock.advance(2000);
  host.setReplyDelay(0);
  EXPECT_EQ(startRequests().size(), 2u);
  host.clearSent();
  // A press after the two have finished sends exactly one more request: nothing of the earlier
  // ones lingers.
  engine::detach(state->startConf("", ""));
  EXPECT_EQ(startRequests().size(), 1u);
}

// Asking which engine a command is for before the engine knows itself is a
// programming error, not a command for someone else.
TEST_F(ConfPrepareStateTest, AnAddressBeforeTheEngineHasItsIdentityIsAnError) {
  // With the identity set, an address naming this engine is recognised; the same kind of question
  // fails once the identity is reset.
  EXPECT_TRUE(addressedToThisEngine(addressed(ConfEngineStateUtil::currentEngineId())));
  ConfEngineStateUtil::resetForTest();
  EXPECT_THROW(addressedToThisEngine(addressed("calledWindow_x")), EngineIdentityUnset);
  // A command without an address needs no comparison, so it is accepted even while the identity is
  // unset.
  EXPECT_TRUE(addressedToThisEngine(Json::object()));
}

// Nothing handles a refused start or speaker reading: each is the engine's
// uncaught error, and a later press still starts.
TEST_F(ConfPrepareStateTest, ARefusedStartOrVolumeReadingIsTheEnginesUncaughtError) {
  command("conf_prepare_change", {{"mode", 2}});
  // A reply of three elements is an error, with its code, message and details; the uncaught error
  // below joins the first two as "busy: not now". The reply of a single element further down is a
  // success.
  host.answer(kMeetingToHostCommand, [](const Value&) {
    return std::optional<Value>(channels::EncodableList{Value("busy"), Value("not now"), Value()});
  });
  uncaught.clear();
  engine::detach(state->startConf("", ""));
  clock.runUntilIdle();
  EXPECT_EQ(uncaught, std::vector<std::string>{"busy: not now"});
  host.answer(kMeetingToHostCommand,
              [](const Value&) { return std::optional<Value>(channels::EncodableList{Value()}); });
  host.clearSent();
  // The refused start must not block the next one: this press sends its request as usual.
  engine::detach(state->startConf("", ""));
  EXPECT_EQ(startRequests().size(), 1u);

  uncaught.clear();
  // The change itself is good; only the speaker reading it sets off fails. That gives one uncaught
  // error, while the microphone value stays applied.
  host.failHostEvent("getOutputVolume", "no_device", "no output");
  command("conf_prepare_change", {{"micState", true}});
  EXPECT_EQ(uncaught.size(), 1u);
  EXPECT_TRUE(state->micState);
}

// Turning the speaker on restores the stored volume, turning it off mutes the output and sends
// volume 0.
TEST_F(ConfPrepareStateTest, TheSpeakerToggleAndTheHostsVolumeReports) {
  struct Case {
    bool on;
    double stored;
    std::vector<std::string> events;
    double volume;
  };
  // A stored volume of 0.005 is too low to be heard, so turning on sends 0.1 instead; 0.3 is sent
  // unchanged. Turning off sends the mute before the volume, and the order is checked.
  for (const Case& c : {Case{false, 0.005, {"setOutputVolume"}, 0.1},
                        Case{false, 0.3, {"setOutputVolume"}, 0.3},
                        Case{true, 0.3, {"setOutputMute", "setOutputVolume"}, 0.0}}) {
    SCOPED_TRACE(c.stored);
    state->speakerOn = c.on;
    state->speakerVolume = c.stored;
    host.clearSent();
    state->speakerButtonClick();
    clock.runUntilIdle();
    std::vector<std::string> events;
    for (const auto& m : host.sentMessages()) {
      // The click may send other messages too; only the two that set the speaker are compared.
      if (m.event && (*m.event == "setOutputVolume" || *m.event == "setOutputMute")) {
        events.push_back(*m.event);
      }
    }
    EXPECT_EQ(events, c.events);
    EXPECT_DOUBLE_EQ(sent("setOutputVolume").back()["volume"].get<double>(), c.volume);
    EXPECT_EQ(state->speakerOn, !c.on);
  }
  // A report of mute turns the speaker off but keeps the stored 0.3, so the volume 0 reported with
  // it does not erase what a later click restores.
  state->speakerVolumeChange(true, 0);
  EXPECT_FALSE(state->speakerOn);
  EXPECT_DOUBLE_EQ(state->speakerVolume, 0.3);
  state->speakerVolumeChange(false, 0.6);
  EXPECT_TRUE(state->speakerOn);
  EXPECT_DOUBLE_EQ(state->speakerVolume, 0.6);
}

// The host's batch of changed users rewrites the attendee names and tells
// the views also before any attendee is known: the names are then none.
TEST_F(ConfPrepareStateTest, ABatchOfUsersRewritesTheAttendeeNamesEvenWithoutAttendees) {
  ASSERT_FALSE(state->attendees);
  int notified = 0;
  auto counting = state->addListener([&] { ++notified; });
  // Goes through the user manager, not the state's own method, so it also shows that the state
  // listens to the manager.
  UserManager::updateUsers(R"([{"imid": 22, "display_name": "Bowen"}])");
  EXPECT_EQ(notified, 1);
  // The text is present but empty, which differs from the unset value it would have if the batch
  // had been ignored.
  EXPECT_EQ(state->attendeesText, std::optional<std::string>(""));
  // The listener refers to a local that ends with this test body, while the state lives on until
  // the fixture is destroyed.
  state->removeListener(counting);
}

TEST_F(ConfPrepareStateTest, ArrowsAreLitByTheirButtonAndAllClearedWhenTheMenuCloses) {
  int notified = 0;
  state->addListener([&] { ++notified; });
  // Button 3 lights the camera arrow and notifies once. Its repetition changes nothing and stays
  // silent, and so does button 4, hence a count of 1 after three commands.
  command("update_arrow_select_status", {{"button", 3}, {"isSelect", true}});
  command("update_arrow_select_status", {{"button", 3}, {"isSelect", true}});
  command("update_arrow_select_status", {{"button", 4}, {"isSelect", true}});
  EXPECT_TRUE(state->selectCameraArrow());
  EXPECT_FALSE(state->selectMicArrow());
  EXPECT_EQ(notified, 1);
  command("update_arrow_select_status", {{"button", 6}, {"isSelect", true}});
  command("reset_buttons_election", Json::object());
  EXPECT_FALSE(state->selectCameraArrow());
  EXPECT_FALSE(state->selectSpeakerArrow());
  // Blanks go wherever they stand, at the ends and doubled in the middle, so a pasted code can be
  // counted by its digits.
  EXPECT_EQ(compactMeetingCode(" 123 456  789 "), "123456789");
}

}  // namespace

namespace {

// The host's two events carry the JSON text of a map: anything else, and a
// toast message that is no text, fail the event and fire or show nothing.
TEST_F(ConfPrepareStateTest, TheChannelTakesMapsOnly) {
  ConfPrepareChannel channel(Api2FrontImpl::getEventBus());
  int changes = 0;
  // The returned subscription has to be kept for as long as changes are to be counted.
  auto seen = Api2FrontImpl::getEventBus().on<ConfPrepareChangeEvent>(
      [&](const ConfPrepareChangeEvent&) { ++changes; });
  // An array, text that is no JSON, and absent parameters: each has to throw before the change
  // event is fired.
  for (const std::optional<std::string>& bad :
       {std::optional<std::string>("[1]"), std::optional<std::string>("no json"),
        std::optional<std::string>()}) {
    EXPECT_ANY_THROW(channel.onReceiveNativeMsg("conf_prepare_change", bad)) << bad.value_or("-");
  }
  EXPECT_ANY_THROW(channel.onReceiveNativeMsg("event_show_toast", std::string(R"({"message":5})")));
  EXPECT_ANY_THROW(channel.onReceiveNativeMsg("event_show_toast", std::string("{}")));
  // Runs whatever is still queued, so an event or toast that was merely delayed would be seen by
  // the two checks.
  clock.runUntilIdle();
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(host.sentMessages("show_native_toast").empty());
  // The same channel still handles a good event after all the failures.
  channel.onReceiveNativeMsg("conf_prepare_change", std::string(R"({"mode":1})"));
  clock.runUntilIdle();
  EXPECT_EQ(changes, 1);
}

// The attendees of a meeting to join come from the booking service, here on
// loopback; the host resolves its address and knows no one more.
class ConfPrepareAttendeesTest : public ConfPrepareStateTest {
 protected:
  ConfPrepareAttendeesTest() {
    // The loopback server and the HTTP client need a Qt application for their socket events.
    engine::testing::qtApp();
    EXPECT_TRUE(server.listen());
    host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
    host.answerHostEvent("event_is_use_http_proxy", Value(false));
    // Puts the server's base address before whatever path is asked for, so each address resolved
    // through the host leads to the loopback server.
    host.answerHostEvent("event_get_server_url", [this](const Front2NAMessage& m) {
      return Value(server.baseUrl() + Json::parse(*m.params).at("path").get<std::string>());
    });
    host.answerHostEvent("event_get_user_infos", Value(channels::EncodableList{}));
    // Clears any proxy the shared client holds, so the requests go straight to loopback.
    Http::instance().client().setProxy(std::nullopt);
    state->conference.cid = 770001;
  }
  // Answers the next lookup with `reply` and runs it to its end.
  void query(int status, const Json& reply) {
    // The route is set anew for each query, with the reply's text copied into the handler, because
    // it answers only later, while the loop below runs.
    server.route("/voip/api/meeting/get/attendee",
                 [status, text = reply.dump()](auto ex) { ex->respondJson(status, text); });
    auto done = engine::toFuture(state->queryAttendeesInfo());
    // Real time, not the test's clock: the reply travels over a real socket, and without a limit a
    // lost one would hang the test.
    QDeadlineTimer deadline(5000);
    while (!done.isCompleted() && !deadline.hasExpired()) {
      // Two queues have to advance in turn: the engine's own tasks on the scripted clock and Qt's
      // socket events. Running only one would leave the lookup unfinished.
      clock.flush();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
    }
    ASSERT_TRUE(done.isCompleted());
    done.get();
  }
  static Json members() {
    return Json::array(
        {{{"uid", 21}, {"display_name", "Ann"}}, {{"uid", 22}, {"display_name", "Bo"}}});
  }
  service::LoopbackHttpServer server;
};

TEST_F(ConfPrepareAttendeesTest, TheAttendeeLineShowsOnlyWithAnAnswerAndThePermission) {
  struct Case {
    const char* name;
    int status;
    Json reply;
    bool shown;
  };
  const Json list = members();
  // Status 500 counts as no answer even though its body says code 0. A list is shown only with
  // code 0 and data, and only an explicit 0 for have_permission_see hides it; a missing field
  // counts as permission.
  for (const Case& c :
       {Case{"no answer", 500, Json{{"code", 0}}, false},
        Case{"refused", 200, {{"code", 5}, {"data", {{"get_member", list}}}}, false},
        Case{"no data", 200, {{"code", 0}}, false},
        Case{"no permission", 200,
             {{"code", 0}, {"data", {{"have_permission_see", 0}, {"get_member", list}}}}, false},
        Case{"permission unsaid", 200, {{"code", 0}, {"data", {{"get_member", list}}}}, true},
        Case{"permission given", 200,
             {{"code", 0}, {"data", {{"have_permission_see", 1}, {"get_member", list}}}}, true}}) {
    SCOPED_TRACE(c.name);
    // Starts from the opposite of the expected result, so a lookup that left the flag alone would
    // fail the case.
    state->setShowAttendee(!c.shown);
    query(c.status, c.reply);
    EXPECT_EQ(state->showAttendee(), c.shown);
  }
  // These are the results of the last case, whose reply carried both members.
  ASSERT_TRUE(state->attendees);
  EXPECT_EQ(state->attendees->size(), 2u);
  EXPECT_EQ(state->attendeesNum, 2);
  ASSERT_TRUE(state->attendeesText);
  EXPECT_NE(state->attendeesText->find("Ann"), std::string::npos);
  EXPECT_NE(state->attendeesText->find("Bo"), std::string::npos);
  EXPECT_EQ(server.requests().back().query, "cid=770001");

  // A later name of an attendee rewrites the line; other users change nothing.
  int notified = 0;
  auto counting = state->addListener([&] { ++notified; });
  // One batch with an attendee, 22, and a stranger, 99: the listeners are told once, Bo becomes
  // Bowen, Ann stays, and Zed does not enter the line.
  state->onUserInfoBatchChanged(
      {User{.imid = 22, .displayName = "Bowen"}, User{.imid = 99, .displayName = "Zed"}});
  EXPECT_EQ(notified, 1);
  EXPECT_NE(state->attendeesText->find("Bowen"), std::string::npos);
  EXPECT_NE(state->attendeesText->find("Ann"), std::string::npos);
  EXPECT_EQ(state->attendeesText->find("Zed"), std::string::npos);
}

}  // namespace
