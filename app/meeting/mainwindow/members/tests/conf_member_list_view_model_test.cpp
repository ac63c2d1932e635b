// The member panel's reactions to the RTC engine: pins over the user's
// knowledge share, who is speaking, the user's own speaking flag for the
// other engines, un-pinning and the buttons' state.
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"

#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"

namespace {

using namespace main_window_testing;

// Wires one panel model to recorders: actions sent to the main content, texts sent to the gallery,
// and a count of change notifications. The callbacks capture the fixture, so the model has to be
// disposed before these fields go away.
class ConfMemberListTest : public MainWindowStatesTest {
 protected:
  ConfMemberListTest() {
    model = ConfMemberListViewModel::create();
    // The second callback reads the field at call time, so a test can flip interviewSpace halfway
    // without registering again.
    model->setMainContent({[this](MultimediaStatusSelfAction a) { actions.push_back(a); },
                           [this] { return interviewSpace; }});
    model->setGallerySpeakingSink([this](const std::string& d) { gallery.push_back(d); });
    model->addListener([this] { ++notified; });
  }
  // Some tests dispose the model themselves, so dispose() has to stand a second call. The share
  // style source is static and would outlive the test, so it goes back to null here.
  ~ConfMemberListTest() override {
    model->dispose();
    ConfEngineBase::setScreenShareStyleSource(nullptr);
  }

  // The own speaking flags relayed to the desk bar, oldest first.
  std::vector<bool> speakingRelays() const {
    std::vector<bool> out;
    // The default "" lets commands that carry no callMethod be skipped instead of throwing.
    for (const auto& command : hostCommands("engine_state_sync"))
      if (command.value("callMethod", "") == "current_member_speaking_change")
        out.push_back(command["callParams"]["isSpeaking"].get<bool>());
    return out;
  }
  std::vector<Json> refreshes() const {
    std::vector<Json> out;
    // A message without params is kept as a null Json, so the size of the result still equals the
    // number of messages sent.
    for (const auto& m : host.sentMessages("conf_refresh_speakers"))
      out.push_back(m.params ? Json::parse(*m.params) : Json());
    return out;
  }
  // A speaker report is only judged after the evaluation delay. The fake clock is moved by exactly
  // that delay, so the outcome can be checked as soon as this returns.
  void speakers(std::vector<std::string> uids) {
    model->teklSpeakerChanged(uids);
    clock.advance(SpeakerActiveLogic::kEvaluationDelayMs);
    clock.flush();
  }

  std::shared_ptr<ConfMemberListViewModel> model;
  std::vector<MultimediaStatusSelfAction> actions;
  std::vector<std::string> gallery;
  bool interviewSpace = false;
  int notified = 0;
};

// An action is expected only when the share is a knowledge share and the user is its sharer.
// Beyond that, a pin pauses unless the share itself held the main view, and an un-pin continues
// only if it did. Every other row expects an empty list.
TEST_F(ConfMemberListTest, PinsPauseAndContinueOnlyTheUsersOwnKnowledgeShare) {
  using A = MultimediaStatusSelfAction;
  struct Case {
    const char* name;
    ZelkMeetingShareType type;
    bool selfShares;
    bool knowledgeSharePinned;
    bool force;  // else un-force
    std::vector<A> actions;
  };
  const std::vector<Case> cases = {
      {"pin over own knowledge share",
       ZelkMeetingShareType::lumShare,
       true,
       false,
       true,
       {A::pause_lum_share}},
      {"pin while the share itself is pinned",
       ZelkMeetingShareType::lumShare,
       true,
       true,
       true,
       {}},
      {"pin while Alice shares knowledge", ZelkMeetingShareType::lumShare, false, false, true, {}},
      {"pin while the user shares a screen", ZelkMeetingShareType::screen, true, false, true, {}},
      {"pin while the user shares a board",
       ZelkMeetingShareType::rezizOdivi,
       true,
       false,
       true,
       {}},
      {"unpin back to the knowledge share",
       ZelkMeetingShareType::lumShare,
       true,
       true,
       false,
       {A::continue_lum_share}},
      {"unpin to another member", ZelkMeetingShareType::lumShare, true, false, false, {}},
      {"unpin while Alice shares knowledge",
       ZelkMeetingShareType::lumShare,
       false,
       true,
       false,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conference = current(ConfClientStatus::onGoing);
    // Share type and sharer are assigned in every round, so no row depends on the one before it.
    conference->shareData.shareType = c.type;
    conference->shareData.shareMember =
        c.selfShares ? conference->currentMember() : conference->getMemberById(kAlice);
    // Bob carries the pin in all rows, even where the user shares. The "unpin back" row thus shows
    // that the type of the pin decides, not whether the pinned member is the sharer.
    auto master = conference->getMemberById(kBob);
    master->localForceMasterType = c.knowledgeSharePinned ? ZelkMeetingForceMasterType::lumShare
                                                          : ZelkMeetingForceMasterType::speaker;
    conference->forceMasterMember = master;
    // The recorder collects over the whole test, so it is emptied just before the one call under
    // test.
    actions.clear();
    if (c.force)
      model->teklSDKVideoMediaForce(kBob);
    else
      model->teklSDKVideoMediaUnForce(kBob);
    EXPECT_EQ(actions, c.actions);
  }
}

TEST_F(ConfMemberListTest, TheSpeakingTextReachesTheGalleryAndTheInterviewWindows) {
  current(ConfClientStatus::onGoing);
  speakers({std::to_string(kAlice)});
  EXPECT_EQ(model->speakingDesc, "Alice");
  EXPECT_EQ(gallery, std::vector<std::string>{"Alice"});
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(refreshes().empty()) << "no interview space shown";

  interviewSpace = true;
  // Bob is reported twice so that a refresh is looked for after a repeated speaker too. The checks
  // below take only the last refresh and look for Bob inside the text, leaving room for other
  // names.
  speakers({std::to_string(kBob)});
  speakers({std::to_string(kBob)});
  ASSERT_FALSE(refreshes().empty());
  EXPECT_EQ(refreshes().back(), (Json{{"speakingDesc", model->speakingDesc}}));
  EXPECT_NE(model->speakingDesc.find("Bob"), std::string::npos);
}

// Follows the flag through true, still true, then false, and expects two relays for the three
// steps.
TEST_F(ConfMemberListTest, TheOwnSpeakingChangeIsRelayedOnlyWhenItFlips) {
  ConfEngineBase::setScreenShareStyleSource([] { return true; });
  current(ConfClientStatus::onGoing);
  speakers({std::to_string(kSelf)});
  EXPECT_EQ(speakingRelays(), std::vector<bool>{true});
  speakers({std::to_string(kSelf)});
  EXPECT_EQ(speakingRelays(), std::vector<bool>{true}) << "still speaking";
  // All three reports arrive before the clock moves and none names the user. Together they add a
  // single false to the relays.
  for (int i = 0; i < 3; ++i)
    model->teklSpeakerChanged({std::to_string(kAlice), std::to_string(kBob)});
  clock.advance(SpeakerActiveLogic::kEvaluationDelayMs);
  EXPECT_EQ(speakingRelays(), (std::vector<bool>{true, false}));
}

TEST_F(ConfMemberListTest, TheRtcEnginesCallbacksReachThePanel) {
  current(ConfClientStatus::onGoing);
  auto callback = [this](const std::string& method, channels::EncodableValue args) {
    // Encodes the call to the bytes the engine's channel carries, so decoding and method dispatch
    // are covered as well, not just the model's own functions.
    const auto bytes = channels::StandardMethodCodec().encodeMethodCall({method, std::move(args)});
    toApp.send(devhost::kRtcEngineChannel, bytes.data(), bytes.size());
    clock.flush();
  };
  callback("onActiveSpeakerChanged", EncodableList{Value(std::to_string(kAlice))});
  clock.advance(SpeakerActiveLogic::kEvaluationDelayMs);
  EXPECT_EQ(model->speakingDesc, "Alice");
  // The uid travels as text under "speakerUserName", and the model has to turn it into the number
  // that is compared next.
  callback("onMainSpeakerChanged",
           channels::EncodableMap{{"speakerUserName", std::to_string(kBob)}});
  EXPECT_EQ(model->mainSpeakerUid, kBob);

  // The fixture still holds the model after dispose(), so its last main speaker can be read: Bob
  // stays although Alice is announced.
  model->dispose();
  callback("onMainSpeakerChanged",
           channels::EncodableMap{{"speakerUserName", std::to_string(kAlice)}});
  EXPECT_EQ(model->mainSpeakerUid, kBob) << "unregistered";
}

TEST_F(ConfMemberListTest, NoConferenceNoSpeakers) {
  // The conference object still exists and is only marked as a placeholder, which has to count as
  // having no meeting.
  service().currentConf->isPlaceholderConf = true;
  model->teklSpeakerChanged({std::to_string(kAlice)});
  clock.runUntilIdle();
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(model->speakingDesc.empty());
}

TEST_F(ConfMemberListTest, TheMainSpeakerAndTheButtonsNotify) {
  // The main speaker is taken over at once: unlike the speaker list, no clock step is needed
  // before the check.
  model->teklMainSpeakerChanged(kAlice);
  EXPECT_EQ(model->mainSpeakerUid, kAlice);
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(model->buttonEnable());
  // Setting the value it already has leaves the count at 1; only the real change to false raises
  // it to 2.
  model->setButtonEnable(true);
  EXPECT_EQ(notified, 1) << "unchanged";
  model->setButtonEnable(false);
  EXPECT_FALSE(model->buttonEnable());
  EXPECT_EQ(notified, 2);
}

TEST_F(ConfMemberListTest, ADisposedModelHearsNothingMore) {
  current(ConfClientStatus::onGoing);
  // The evaluation of this report is still pending when the model is disposed. Running the clock
  // dry then shows that it reaches neither the listener nor the gallery.
  model->teklSpeakerChanged({std::to_string(kAlice)});
  model->dispose();
  clock.runUntilIdle();
  model->teklMainSpeakerChanged(kAlice);
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(gallery.empty());
}

TEST_F(ConfMemberListTest, UnpinningAMemberHandsThePinBackToTheShare) {
  auto conference = current(ConfClientStatus::onGoing);
  auto bob = conference->getMemberById(kBob);
  auto alice = conference->getMemberById(kAlice);
  bob->setStatus(ConfMemberStatus::inCall);
  bob->localForceMasterType = ZelkMeetingForceMasterType::speaker;
  conference->forceMasterMember = bob;
  // Alice's share is a screen, so the pin she inherits is expected to be shareScreen and not a
  // plain speaker pin.
  conference->shareData.shareType = ZelkMeetingShareType::screen;
  conference->shareData.shareMember = alice;

  model->unForceMaster(bob);
  EXPECT_EQ(bob->localForceMasterType, ZelkMeetingForceMasterType::none);
  EXPECT_EQ(conference->forceMasterMember, alice) << "the share takes the main view again";
  EXPECT_EQ(alice->localForceMasterType, ZelkMeetingForceMasterType::shareScreen);

  // Without the automatic share pin the main view is nobody's.
  conference->forceMasterMember = bob;
  bob->localForceMasterType = ZelkMeetingForceMasterType::speaker;
  // The first half left shareScreen on Alice. Without this reset the last check would read that
  // old value rather than the outcome of the second call.
  alice->localForceMasterType = ZelkMeetingForceMasterType::none;
  // The second argument switches off the hand-over to the sharer, which the call above got by
  // default.
  model->unForceMaster(bob, false);
  EXPECT_EQ(bob->localForceMasterType, ZelkMeetingForceMasterType::none);
  EXPECT_EQ(alice->localForceMasterType, ZelkMeetingForceMasterType::none);
}

}  // namespace
