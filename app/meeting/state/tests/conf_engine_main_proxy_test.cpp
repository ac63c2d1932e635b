// What other windows ask of the main meeting engine: from a side engine each
// request is one relay to the main engine (with the client brought to the
// front where the answer is a window); in the main engine the requests that
// can act at once do so and relay nothing.
#include <gtest/gtest.h>

#include "app/meeting/model/data/conference.h"
#include "app/meeting/state/tests/engine_state_fixture.h"

namespace {

using Json = nlohmann::ordered_json;
using Engine = ConfFrontEngineType;

// Owns the conference and records what the installed actions are asked to do. A test picks its
// engine with become() and then tells local handling (clicks, rejected) from relaying
// (hostCommands()).
class MainProxyTest : public EngineStateFixture {
 protected:
  MainProxyTest() {
    // Empty replies for the two host requests that the tests later count with sentMessages.
    host.answerHostEvent("active_current_app", Value());
    host.answerHostEvent("conf_open_chat", Value());
    conference.cid = 4242;
    conference.setClientStatus(ConfClientStatus::onGoing);
    conference.setCurrentMember(ConferenceMember::create(10001, std::nullopt, "me"));
    // Needs the current member set on the line before, as it puts that same member into the member
    // list.
    conference.addConfAllMember(conference.currentMember());
    // Hands out a pointer to the fixture's own conference, so a test can change it afterwards, as
    // the timer test does with ttl, without installing the source again.
    ConfEngineBase::setMainConferenceSource([this] { return &conference; });
    ConfEngineVoipMain::ToolBarActions toolBar;
    toolBar.buttonClick = [this](ConfButton button) { clicks.push_back(button); };
    ConfEngineVoipMain::setToolBarActions(std::move(toolBar));
    ConfEngineVoipMain::ConferenceActions actions;
    // Keeps only the id and the reason, which is enough to tell which conference was rejected and
    // why: rejecting with reason 7 records {4242, 7}.
    actions.reject = [this](std::shared_ptr<Conference> c, int64_t reason) {
      rejected.emplace_back(c->cid, reason);
    };
    ConfEngineVoipMain::setConferenceActions(std::move(actions));
  }
  ~MainProxyTest() override {
    // Both action sets are static and their lambdas capture this fixture, so they are emptied
    // before it goes away. Otherwise a later test could call into a destroyed object.
    ConfEngineVoipMain::setToolBarActions({});
    ConfEngineVoipMain::setConferenceActions({});
  }
  // Looked up at each call rather than kept, so it also works after a test resets the state util
  // and becomes another engine.
  ConfEngineVoipMain& main() { return *util().voipMain; }

  Conference conference;
  std::vector<ConfButton> clicks;
  std::vector<std::pair<int64_t, int64_t>> rejected;
};

TEST_F(MainProxyTest, ASideEngineRelaysEachRequestOnce) {
  become(Engine::deskTopBar);
  const Json locate{{"id", "n1"}};
  // One request with the relay it must produce. The params are compared whole:
  // openChatIMPannel(10, 20, 300, 400) has to arrive as a nested screenRect with left 10, top 20,
  // width 300 and height 400, beside independent set to true.
  struct Case {
    std::function<void()> call;
    const char* method;
    Json params;
    // Whether the request must also bring the client to the front, seen as one active_current_app
    // message.
    bool front;
  } cases[] = {
      {[&] { main().microphoneAction(); }, "microphone_click", Json::object(), false},
      {[&] { main().cameraAction(); }, "camera_click", Json::object(), false},
      {[&] { main().recordAction(); }, "record_click", Json::object(), false},
      {[&] { main().memberAction(); }, "member_click", Json::object(), true},
      {[&] { main().openChat(); }, "open_chat", Json::object(), true},
      {[&] { main().showSetupTimerPage(locate); }, "show_setup_timer_page", locate, false},
      {[&] { main().changeArSkin(true); }, "set_beauty", Json{{"on", true}}, false},
      {[&] { main().changeVirtualBG("/bg/1.png"); }, "set_virtual_bg", Json{{"path", "/bg/1.png"}},
       false},
      {[&] { main().setNoiseReductionEnable(true); }, "set_noise_reduction", Json{{"enable", true}},
       false},
      {[&] { main().menuActionShareAudioNow(false); }, "share_audio_now", Json{{"on", false}},
       false},
      {[&] { main().menuActionCheckShareAuido(); }, "check_share_audio", Json::object(), false},
      {[&] { main().initConfTimer(); }, "init_conf_timer", Json::object(), false},
      {[&] { main().playTimerCountDownAudio(); }, "play_timer_count_down_audio", Json::object(),
       false},
      {[&] { main().menuActionCopyConfInfo(); }, "copy_conf_info", Json::object(), false},
      {[&] { main().setShareWatermark(true); }, "set_share_water_mark", Json{{"on", true}}, false},
      {[&] { main().menuActionHangup(); }, "hangup", Json::object(), false},
      {[&] {
         // Given options pass through unchanged, while the null Json of the next case must be sent
         // as an empty object.
         main().menuActionNetworkCheck(Json{{"simpleMode", true}});
       },
       "network_check", Json{{"simpleMode", true}}, false},
      {[&] { main().menuActionNetworkCheck(Json()); }, "network_check", Json::object(), false},
      {[&] { main().menuActionAllowRecognize(false); }, "allow_recognize", Json{{"allow", false}},
       false},
      {[&] { main().setFloatballWindow(true); }, "floatball_window", Json{{"enable", true}}, false},
      {[&] { main().startAigc(); }, "start_aigc", Json::object(), false},
      {[&] {
         main().menuActionOpenSubtitle(Json{{"source", 2}, {"from", 3}});
       },
       "open_subtitle", Json{{"source", 2}, {"from", 3}}, false},
      {[&] {
         main().timerStatusPageAction(Json{{"action", "stopTimer"}});
       },
       "timer_status_page_action", Json{{"action", "stopTimer"}}, false},
      {[&] { main().openChatIMPannel(10, 20, 300, 400); }, "open_chat_im_panel",
       Json{{"independent", true},
            {"screenRect", {{"left", 10.0}, {"top", 20.0}, {"width", 300.0}, {"height", 400.0}}}},
       true},
      {[&] { main().openFeedbackPage(); }, "open_feedback_page", Json::object(), true},
      {[&] { main().openNoteWindowAndLocate(locate); }, "open_note_window_and_locate", locate,
       true},
      {[&] { main().openMeetingTemplateWindow(); }, "open_meeting_template_window", Json::object(),
       true},
  };
  for (const auto& c : cases) {
    // Makes the counts below belong to this case alone; without it the second case would already
    // find two commands.
    host.clearSent();
    c.call();
    const auto sent = hostCommands();
    // Stops the test here when nothing was sent, since the checks below read sent[0].
    ASSERT_EQ(sent.size(), 1u) << c.method;
    EXPECT_EQ(sent[0].first, "engine_state_sync");
    EXPECT_EQ(sent[0].second["callMethod"], c.method);
    // 0 is the code of voipMain, so the relay is addressed to the main engine and to no other
    // type.
    EXPECT_EQ(sent[0].second["engineTypes"], Json::array({0}));
    EXPECT_EQ(sent[0].second["callParams"], c.params) << c.method;
    EXPECT_EQ(host.sentMessages("active_current_app").size(), c.front ? 1u : 0u) << c.method;
  }
  // The button action is installed here too, so an empty list shows that a side engine leaves the
  // click to the main engine.
  EXPECT_TRUE(clicks.empty());
}

TEST_F(MainProxyTest, TheMainEngineClicksItsOwnButtonsAndRelaysNothing) {
  become(Engine::voipMain);
  main().microphoneAction();
  main().cameraAction();
  main().recordAction();
  main().memberAction();
  // The same four calls that a side engine relays now reach the tool-bar action directly, in call
  // order. Even the member click, which brings the client forward from a side engine, sends no
  // such request here.
  EXPECT_EQ(clicks, (std::vector<ConfButton>{ConfButton::microphone, ConfButton::camera,
                                             ConfButton::record, ConfButton::member}));
  EXPECT_TRUE(hostCommands().empty());
  EXPECT_TRUE(host.sentMessages("active_current_app").empty());
}

TEST_F(MainProxyTest, TheMainEngineRunsItsTimerHalvesWithoutRelaying) {
  become(Engine::voipMain);
  int sounds = 0;
  ConfEngineVoipMain::WindowActions window;
  // Captures a local of this test, so it must be uninstalled before the test returns.
  window.playTimerCountDownAudio = [&] { ++sounds; };
  ConfEngineVoipMain::setWindowActions(std::move(window));
  ConfEngineBase::setScreenShareStyleSource([] { return true; });
  conference.customTimerEntity.ttl = 60000;
  main().playTimerCountDownAudio();
  EXPECT_EQ(sounds, 1);
  main().initConfTimer();
  // Nothing was cleared since the sound was played, so the single command expected below also
  // shows that playing it relayed nothing.
  const auto sent = hostCommands();
  // Comes before the ASSERT, which returns from the test when it fails and would leave the action
  // holding a reference to the dead counter.
  ConfEngineVoipMain::setWindowActions({});
  // The timer goes straight to the screen-share bar, not back to this engine.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].second["callMethod"], "timer_changed");
  EXPECT_EQ(sent[0].second["engineTypes"], Json::array({1}));
}

TEST_F(MainProxyTest, RejectingActsInTheMainEngineAndCarriesTheReasonElsewhere) {
  become(Engine::voipMain);
  main().rejectConference(conference, 7);
  EXPECT_EQ(rejected, (std::vector<std::pair<int64_t, int64_t>>{{4242, 7}}));
  EXPECT_TRUE(hostCommands().empty());

  // Drops the main engine's state so that the same test can go on as the incoming-call window.
  ConfEngineStateUtil::resetForTest();
  become(Engine::calledWindow);
  main().rejectConference(conference, 3);
  const auto sent = hostCommands();
  ASSERT_EQ(sent.size(), 1u);
  // Refers into sent, which therefore has to stay a named local for as long as params is read.
  const Json& params = sent[0].second["callParams"];
  EXPECT_EQ(sent[0].second["callMethod"], "main_engine_reject_conference");
  // A different reason from the 7 used above, so the value can only come from this second call.
  EXPECT_EQ(params["reason"], 3);
  EXPECT_EQ(params["conf_info"]["cid"], 4242);
  // The asking window's identity, so the answer finds it.
  EXPECT_EQ(params["engineJsonInfo"]["engineType"], 7);
}

TEST_F(MainProxyTest, TheMainWindowOpensItsChatAfterPushingTheConference) {
  become(Engine::voipMain);
  main().openChat();
  const auto sent = hostCommands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "update_conference_info");
  // The push carries the member list, not just the conference's own fields.
  EXPECT_TRUE(sent[0].second.contains("members"));
  // The chat request is a host event of its own and is not among the commands, which is why sent
  // holds only the push.
  EXPECT_EQ(host.sentMessages("conf_open_chat").size(), 1u);
  // The timer page goes to the host straight from the main engine.
  main().showSetupTimerPage(Json{{"k", 1}});
  const auto timer = hostCommands();
  // The push from openChat is still counted, as nothing was cleared: index 0 is that push and
  // index 1 the timer page.
  ASSERT_EQ(timer.size(), 2u);
  EXPECT_EQ(timer[1].first, "show_setup_timer_page");
  // The argument is the whole body here, while a side engine wraps it as callParams of an
  // engine_state_sync.
  EXPECT_EQ(timer[1].second, (Json{{"k", 1}}));
}

}  // namespace
