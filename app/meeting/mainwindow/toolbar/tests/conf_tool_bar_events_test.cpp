/*
 * Drives a meeting tool bar with service notifications, direct callbacks and commands from other
 * windows, then checks its buttons, AIGC state, recording title, relays and reports. A test
 * usually puts a conference in place with current(), fires an event through service() or on bar
 * itself, and runs the fake clock before reading the outcome. The fixture's counters and message
 * lists grow during a test, so a check either clears them first or compares with a value taken
 * earlier. The AIGC switches are statics that outlive a test, which is why the local fixture saves
 * them and puts them back.
 */
#include <gtest/gtest.h>

#include <array>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/mainwindow/toolbar/tests/tool_bar_fixture.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/testing/await_task.h"

namespace toolbar_testing {
namespace {

class ToolBarEventsTest : public ToolBarTest {
 protected:
  // Both entry switches are forced on, because with the entry off an automatic start is not even
  // scheduled. The two auto-open flags are saved but left as they are, so a test that depends on
  // one sets it itself.
  ToolBarEventsTest() {
    saved = {VoipAigcConfig::videoSwitch, VoipAigcConfig::audioSwitch,
             VoipAigcConfig::videoAutoOpen, VoipAigcConfig::audioAutoOpen};
    VoipAigcConfig::videoSwitch = true;
    VoipAigcConfig::audioSwitch = true;
    directory.current_->isAnonymous = false;
  }
  // Runs after failed expectations too, so a test that turned on auto open does not change the
  // outcome of later tests in the same process.
  ~ToolBarEventsTest() override {
    VoipAigcConfig::videoSwitch = saved[0];
    VoipAigcConfig::audioSwitch = saved[1];
    VoipAigcConfig::videoAutoOpen = saved[2];
    VoipAigcConfig::audioAutoOpen = saved[3];
  }
  // The order is video switch, audio switch, video auto open, audio auto open. Constructor and
  // destructor rely on it by index, so a new switch needs a matching change in both.
  std::array<bool, 4> saved{};
};

// The bar is one of the RTC wrapper's listeners from its creation until it
// is disposed.
TEST_F(ToolBarEventsTest, TheRtcWrapperHearsTheBarUntilItIsDisposed) {
  // Counts the listeners that are this very bar. For a listener of another type the cast gives
  // null, which cannot equal the live bar's pointer. Counting instead of looking for one match
  // also catches a bar that registered twice.
  const auto heard = [&] {
    int n = 0;
    ZelkTeklSdkWrapper::instance().fanOut([&](ZelkTeklSdkListener& listener) {
      if (dynamic_cast<ConfToolBarStateChangeNotifier*>(&listener) == bar.get()) ++n;
    });
    return n;
  };
  EXPECT_EQ(heard(), 1);
  // The test keeps hold of the bar after disposing it, so the pointer comparison stays valid and
  // the drop from 1 to 0 comes from the bar leaving the listener list.
  bar->dispose();
  EXPECT_EQ(heard(), 0);
}

TEST_F(ToolBarEventsTest, ShareIsEnabledOnceTheRtcCallConnects) {
  // The conference is running but its RTC call is not connected yet. The two conditions are
  // separate: the buttons follow the conference status at once, while sharing waits for the call.
  auto conference = current(ConfClientStatus::onGoing);
  service().notifyConferenceStateChanged();
  EXPECT_TRUE(bar->buttonEnable());
  EXPECT_FALSE(bar->shareEnable());
  EXPECT_TRUE(logged("SDK 还没有连接成功，不激活共享按钮"));
  EXPECT_TRUE(
      logged("onConferenceStateChanged buttonEnable=true clientStatus=ConfClientStatus.onGoing "
             "isActive=true"));
  // A call state change of another conference changes nothing.
  auto other = meetingRecord(conference->cid + 1);
  // The foreign record is connected while the current one is not. A bar that looked at the notice
  // without comparing conferences would enable sharing here.
  other->sdkCallState = ZelkTeklCallStateType::connected;
  service().notifySDKCallStateChanged(*other);
  EXPECT_FALSE(bar->shareEnable());
  conference->sdkCallState = ZelkTeklCallStateType::connected;
  service().notifySDKCallStateChanged(*conference);
  EXPECT_TRUE(bar->shareEnable());
  EXPECT_TRUE(logged("SDK 连接成功，激活共享按钮"));
}

TEST_F(ToolBarEventsTest, EnablementFollowsTheClientStatus) {
  struct Case {
    ConfClientStatus status;
    bool onStateChange;  // buttonEnable after a state change
    bool onInfoChange;   // after an information change
    bool share;          // shareEnable after the state change (RTC connected)
  };
  // The two callbacks judge a status differently. While waiting for the host, a state change
  // disables the buttons but an information change enables them. While connecting, the buttons are
  // on under both, yet sharing is withdrawn even though the RTC call is connected.
  const std::vector<Case> cases = {
      {ConfClientStatus::onGoing, true, true, true},
      {ConfClientStatus::connected, true, true, false},
      {ConfClientStatus::waitingMasterJoin, false, true, true},
      {ConfClientStatus::incoming, false, false, true},
      {ConfClientStatus::ended, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(enumText(c.status));
    auto conference = current(c.status);
    conference->sdkCallState = ZelkTeklCallStateType::connected;
    // Sharing starts out true in each row. For the waiting, incoming and ended rows the expected
    // true therefore means that the state change left the flag alone, and the false of the
    // connected row means that it was taken away.
    bar->setShareEnable(true);
    bar->onConferenceStateChanged();
    EXPECT_EQ(bar->buttonEnable(), c.onStateChange);
    EXPECT_EQ(bar->shareEnable(), c.share);
    // Comes after the checks of the first callback because it overwrites buttonEnable; in the
    // waiting row the value goes from false to true here.
    bar->notifyConfInfoDidChanged();
    EXPECT_EQ(bar->buttonEnable(), c.onInfoChange);
  }
}

TEST_F(ToolBarEventsTest, AutomaticAigcStartWaits1200Ms) {
  VoipAigcConfig::videoAutoOpen = true;
  current(ConfClientStatus::onGoing, true, true);
  bar->notifyConfInfoDidChanged();
  EXPECT_TRUE(bar->autoAigcPending());
  // 1199 + 1 = 1200 ms: nothing may start one millisecond before the delay is over, and one start
  // must follow when it is.
  clock.advance(1199);
  EXPECT_EQ(aigcStarts, 0);
  clock.advance(1);
  clock.flush();
  EXPECT_EQ(aigcStarts, 1);
  EXPECT_TRUE(logged("立即开会创建者在动态配置中 cid:770001"));
}

TEST_F(ToolBarEventsTest, EveryInfoChangeTriesAigcAfterItsOwnDelay) {
  VoipAigcConfig::videoAutoOpen = true;
  auto conference = current(ConfClientStatus::onGoing, true, true);
  bar->notifyConfInfoDidChanged();
  // The changes come at 0 and 600 ms, so their tries are due at 1200 and 1800 ms. The two advances
  // of 600 bring the clock to 1200, where the first try alone has run.
  clock.advance(600);
  bar->notifyConfInfoDidChanged();
  clock.advance(600);
  clock.flush();
  EXPECT_EQ(aigcStarts, 1);
  // The second try runs 1200 ms after its own change and finds the minutes open.
  conference->aigcStatus = ConferenceAigcStatus::opened;
  // Emptied so that the "already opened" message found below can come from the second try and from
  // nothing earlier.
  logs.clear();
  // 1200 + 599 = 1799 ms, one short of the second try's time; the next millisecond lets it run.
  clock.advance(599);
  EXPECT_FALSE(logged("自动打开AIGC拦截(AIGC已开启)"));
  clock.advance(1);
  clock.flush();
  EXPECT_TRUE(logged("自动打开AIGC拦截(AIGC已开启)"));
  EXPECT_EQ(aigcStarts, 1);
  // A refused try also ends the pending state, so the flag falls back although nothing was
  // started.
  EXPECT_FALSE(bar->autoAigcPending());
  // Two tries while the minutes stay closed start twice, each after its delay.
  conference->aigcStatus = ConferenceAigcStatus::closed;
  // An information change and a completed member list each schedule a try of their own. The tries
  // are not merged, so the count goes from 1 to 1 + 2 = 3.
  bar->notifyConfInfoDidChanged();
  bar->onConfGetMembersComplete();
  clock.runUntilIdle();
  EXPECT_EQ(aigcStarts, 3);
}

TEST_F(ToolBarEventsTest, AutomaticAigcStartRules) {
  // One row describes the conference and the two auto-open flags, and says whether a start
  // follows. An empty log text means that the message is not checked for that row.
  struct Case {
    const char* name;
    bool admin;
    ConferenceAigcStatus status;
    bool encrypt;
    bool meeting;
    MediaType media;
    std::optional<bool> preMeetingFlag;
    bool videoAutoOpen;
    bool audioAutoOpen;
    bool starts;
    const char* log;
  };
  // The first three rows turn on the pre-meeting flag and both auto-open flags, so the named
  // obstacle alone can stop the start. The pre-meeting row does the reverse: with both flags off,
  // the conference's own setting is enough. In the two rows "without auto open" the other medium's
  // flag is on and does not help. The last two show that an audio meeting, and a video call that
  // is not a meeting, stay without a start even with their own flag on.
  const std::vector<Case> cases = {
      {"not the admin", false, ConferenceAigcStatus::neverOpened, false, true, MediaType::video,
       true, true, true, false, "自动打开AIGC拦截(非主持人)"},
      {"already opened", true, ConferenceAigcStatus::opened, false, true, MediaType::video, true,
       true, true, false, "自动打开AIGC拦截(AIGC已开启)"},
      {"encrypted", true, ConferenceAigcStatus::neverOpened, true, true, MediaType::video, true,
       true, true, false, "增强加密会议不支持AIGC"},
      {"pre-meeting flag", true, ConferenceAigcStatus::neverOpened, false, true, MediaType::video,
       true, false, false, true, "会前设置了自动开启，自动开启AIGC(join) cid:770001"},
      {"video without auto open", true, ConferenceAigcStatus::closed, false, true, MediaType::video,
       std::nullopt, false, true, false, "自动打开AIGC拦截(视频)"},
      {"audio without auto open", true, ConferenceAigcStatus::closed, false, true, MediaType::audio,
       std::nullopt, true, false, false, "自动打开AIGC拦截(音频)"},
      {"audio meeting, audio auto open only", true, ConferenceAigcStatus::closed, false, true,
       MediaType::audio, std::nullopt, false, true, false, ""},
      {"video call, not a meeting", true, ConferenceAigcStatus::closed, false, false,
       MediaType::video, std::nullopt, true, true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conference = current(ConfClientStatus::onGoing, c.admin, c.meeting);
    conference->aigcStatus = c.status;
    conference->encrypt = c.encrypt;
    conference->mediaType = c.media;
    conference->aigcAutoStart = c.preMeetingFlag;
    VoipAigcConfig::videoAutoOpen = c.videoAutoOpen;
    VoipAigcConfig::audioAutoOpen = c.audioAutoOpen;
    // The counter and the log belong to the whole test, so they are reset for each row; otherwise
    // the start of the pre-meeting row would count against the rows after it.
    aigcStarts = 0;
    logs.clear();
    bar->startAIGCForAuto();
    clock.runUntilIdle();
    EXPECT_EQ(aigcStarts, c.starts ? 1 : 0);
    if (*c.log) EXPECT_TRUE(logged(c.log));
  }
}

TEST_F(ToolBarEventsTest, NoAutomaticStartWithoutTheEntryOrAfterTheEnd) {
  VoipAigcConfig::videoAutoOpen = true;
  auto conference = current(ConfClientStatus::onGoing, true, true);
  VoipAigcConfig::videoSwitch = false;
  // With the video entry off nothing is even scheduled, hence no pending flag. Once the switch is
  // back on, the same call below does arm a try.
  bar->startAIGCForAuto();
  EXPECT_FALSE(bar->autoAigcPending());
  VoipAigcConfig::videoSwitch = true;
  bar->startAIGCForAuto();
  // The meeting ends before the delay is over.
  conference->setClientStatus(ConfClientStatus::ended);
  // The try armed while the meeting was running comes due here. It has to look at the status again
  // when it runs; the check made when it was scheduled would let it start in an ended meeting.
  clock.runUntilIdle();
  EXPECT_EQ(aigcStarts, 0);
}

TEST_F(ToolBarEventsTest, StartAfterAskingOnlyOnActivate) {
  // 0 is the answer "Cancel", 1 is "Activate", and -1 is neither button. The refusals come first,
  // so a start caused by one of them would push the final count above 1.
  for (int64_t answer : {int64_t{0}, int64_t{-1}, int64_t{1}}) {
    host.answerHostEvent("event_show_native_dialog", Value(answer));
    engine::testing::awaitTask(clock, bar->startAigcSilently(false));
  }
  EXPECT_EQ(aigcStarts, 1);
  EXPECT_EQ(dialogTitles(), (std::vector<std::string>(3, "Enable「AI Insights」?")));
  // Three dialogs lead to one report, of type 3, which belongs to the accepted one; a refused
  // dialog leaves no report of this kind.
  const auto clicks = reportsOf("12001.2.26");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0]["type"], "3");
}

TEST_F(ToolBarEventsTest, StartCommandOfAnotherWindowAsksFirstUnlessEncrypted) {
  auto conference = current(ConfClientStatus::onGoing, true);
  conference->encrypt = true;
  bar->toFrontCommand("start_aigc", Value());
  clock.runUntilIdle();
  // Encryption is checked before the question is put: the user gets a toast and no dialog, and
  // nothing starts.
  EXPECT_TRUE(dialogTitles().empty());
  EXPECT_EQ(toasts().size(), 1u);
  EXPECT_EQ(aigcStarts, 0);
  conference->encrypt = false;
  // The start dialog: "Cancel" starts nothing, "Activate" starts.
  host.answerHostEvent("event_show_native_dialog", Value(int64_t{0}));
  bar->toFrontCommand("start_aigc", Value());
  clock.runUntilIdle();
  EXPECT_EQ(dialogTitles(), (std::vector<std::string>{"Enable「AI Insights」?"}));
  EXPECT_EQ(aigcStarts, 0);
  host.answerHostEvent("event_show_native_dialog", Value(int64_t{1}));
  bar->toFrontCommand("start_aigc", Value());
  clock.runUntilIdle();
  EXPECT_EQ(dialogTitles().size(), 2u);
  EXPECT_EQ(aigcStarts, 1);
  const auto clicks = reportsOf("12001.2.26");
  // Each of the three commands reports type 1, the one refused for encryption included, and the
  // accepted dialog adds one of type 3. That gives 3 + 1 = 4, with the 3 last.
  ASSERT_EQ(clicks.size(), 4u);
  EXPECT_EQ(clicks[0]["type"], "1");
  EXPECT_EQ(clicks[1]["type"], "1");
  EXPECT_EQ(clicks[2]["type"], "1");
  EXPECT_EQ(clicks[3]["type"], "3");
}

TEST_F(ToolBarEventsTest, CreatedConferenceOffersTheAigcGuideAgain) {
  current(ConfClientStatus::onGoing);
  // The guide is withdrawn first, so that a true at the end can come from the creation notice
  // alone.
  bar->setShowAigcGuide(false);
  VoipAigcConfig::videoSwitch = false;
  // With the entry switched off the notice must not bring the guide back, since there would be no
  // entry for it to point at.
  service().notifyConfCreateSuccessed();
  EXPECT_FALSE(bar->isShowAIGCEntry());
  EXPECT_FALSE(bar->showAigcGuide());
  VoipAigcConfig::videoSwitch = true;
  service().notifyConfCreateSuccessed();
  EXPECT_TRUE(bar->isShowAIGCEntry());
  EXPECT_TRUE(bar->showAigcGuide());
}

TEST_F(ToolBarEventsTest, FirstMemberListShowsAnOpenedAigc) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->aigcStatus = ConferenceAigcStatus::opened;
  // The three queries write into one list, so a single comparison checks which of them ran, in
  // what order, and that the screenshot query got the conference's own id.
  std::vector<std::string> asked;
  auto& actions = ConfToolBarMinutesActions::installed();
  actions.queryAllAigc = [&] { asked.push_back("aigc"); };
  actions.queryAllTag = [&] { asked.push_back("tag"); };
  actions.queryScreenShotList = [&](int64_t cid) { asked.push_back(std::to_string(cid)); };
  service().notifyConfGetMembersComplete();
  EXPECT_TRUE(bar->showAigcBar());
  EXPECT_EQ(bar->aigcState(), AIGCButtonState::on);
  EXPECT_EQ(bar->aigcAnimation(), AIGCAnimation::start);
  EXPECT_FALSE(bar->showAigcGuide());
  EXPECT_EQ(asked, (std::vector<std::string>{"aigc", "tag", "770001"}));

  conference->aigcStatus = ConferenceAigcStatus::closed;
  // The second pass runs the same callback with the minutes closed. The bar goes away and the
  // button turns off, and the emptied list shows that no query is made for closed minutes.
  asked.clear();
  bar->onConfGetMembersComplete();
  EXPECT_FALSE(bar->showAigcBar());
  EXPECT_EQ(bar->aigcState(), AIGCButtonState::off);
  EXPECT_TRUE(asked.empty());
}

TEST_F(ToolBarEventsTest, JoinedMembersAreCountedAndPushedToTheOtherEngines) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->hasBeenOnGoing = true;
  window->screenShare = true;
  // Drops what was sent during setup, so that the relays checked below stem from the member
  // notice.
  host.clearSent();
  service().notifyJoinedMemberChanged();
  clock.runUntilIdle();
  EXPECT_EQ(bar->memberNum(), 3);
  std::vector<Json> relays;
  for (const auto& c : hostCommands("engine_state_sync")) relays.push_back(c);
  ASSERT_FALSE(relays.empty());
  bool deskBar = false;
  // Each relay has to carry the same method name, but one addressed to engine type 1 alone and
  // containing selfMember is enough. The other relays may go to other engines.
  for (const auto& r : relays) {
    EXPECT_EQ(r["callMethod"], "update_conference_info");
    if (r["engineTypes"] == Json::array({1}) && r["callParams"].contains("selfMember"))
      deskBar = true;
  }
  EXPECT_TRUE(deskBar) << relays.back().dump();
}

TEST_F(ToolBarEventsTest, WithoutTheWindowStateTheEngineSyncStyleCounts) {
  current(ConfClientStatus::onGoing);
  // A second bar, created without the fixture's window object, so that its answer about the screen
  // share style must come from the source set further down.
  auto alone = ConfToolBarStateChangeNotifier::create();
  // Counts the same kind of relay as the test above. The host's messages are not cleared in
  // between, so the result is a running total: 0 after the first notice and 1 after the second.
  const auto deskBarPushes = [&] {
    int n = 0;
    for (const auto& r : hostCommands("engine_state_sync"))
      if (r["engineTypes"] == Json::array({1}) && r["callParams"].contains("selfMember")) ++n;
    return n;
  };
  alone->onJoinedMemberChanged();
  clock.runUntilIdle();
  EXPECT_EQ(deskBarPushes(), 0);
  // The first notice ran before this source was set and pushed nothing. The member data is the
  // same the second time, so the style is what makes the difference.
  ConfEngineBase::setScreenShareStyleSource([] { return true; });
  alone->onJoinedMemberChanged();
  clock.runUntilIdle();
  EXPECT_EQ(deskBarPushes(), 1);
  // The fixture looks after its own bar, not this one; without dispose it would go on listening.
  alone->dispose();
}

TEST_F(ToolBarEventsTest, HowlingIsReportedOnlyForItsConferenceWithoutRoomSystems) {
  auto conference = current(ConfClientStatus::onGoing);
  // The first howling belongs to another conference and must stay silent. The single report
  // expected at the end is therefore the one for the matching id, sent as the text "770001".
  window->howlingCid = conference->cid + 1;
  bar->howlingReport();
  window->howlingCid = conference->cid;
  bar->howlingReport();
  clock.runUntilIdle();
  const auto sent = reportsOf("20003.9.54");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Json{{"id", "770001"}, {"type", "3"}}));
}

TEST_F(ToolBarEventsTest, OnlyTheOwnMemberOfTheCurrentConferenceCounts) {
  auto conference = current(ConfClientStatus::onGoing);
  // Recording is already on before the first notice, yet the title stays empty until a notice
  // about the own member arrives; the bar does not pick the change up by itself.
  conference->smartRecord.isRecording = true;
  const MemberPtr alice = conference->getMemberById(kAlice);
  const int before = notified;
  // Each of the two notices fails one condition: this one has the right conference but another
  // member, the next has the own member but a foreign conference. Neither may refresh the bar, so
  // the notification count stays at its earlier value.
  service().notifyConferenceMemberChanged(*conference, alice, std::nullopt, std::nullopt, true);
  auto other = meetingRecord(conference->cid + 1);
  service().notifyConferenceMemberChanged(*other, conference->currentMember(), std::nullopt,
                                          std::nullopt, true);
  EXPECT_EQ(notified, before);
  EXPECT_FALSE(bar->recordTitle());

  const MemberPtr self = conference->currentMember();
  service().notifyConferenceMemberChanged(*conference, self, std::nullopt, std::nullopt);
  EXPECT_EQ(bar->recordTitle(), std::optional<std::string>("REC"));
  // The title depends on the member's role as well as on the recording: it reads "REC" before the
  // co-host flag is set and "Stop" after it, with the recording unchanged.
  self->isCohost = true;
  self->networkQuality = std::make_shared<MemberNetworkQuality>();
  self->networkQuality->delay = 40;
  service().notifyConferenceMemberChanged(*conference, self, std::nullopt, std::nullopt, true,
                                          MemberNetworkStatus::good);
  EXPECT_EQ(bar->recordTitle(), std::optional<std::string>("Stop"));
  EXPECT_EQ(bar->selfNetworkQuality().delay, std::optional<int64_t>(40));
  EXPECT_GT(notified, before);
}

TEST_F(ToolBarEventsTest, TheShownNetworkPageFollowsTheOwnQuality) {
  auto conference = current(ConfClientStatus::onGoing);
  const MemberPtr self = conference->currentMember();
  self->networkQuality = std::make_shared<MemberNetworkQuality>();
  self->networkQuality->status = MemberNetworkStatus::good;
  self->networkQuality->delay = 40;
  // The desktop manager is a singleton, so the page name it held is kept and restored after the
  // loop.
  auto& desktop = DesktopChannelManager::instance();
  const std::string previous = desktop.lastShownFloatPage;
  std::vector<Json> updates;
  for (const char* page : {"conf_more_share_menu_window", "conf_net_info", "conf_top_net_info"}) {
    SCOPED_TRACE(page);
    desktop.lastShownFloatPage = page;
    // Without this, the messages of one page would be collected again in the next round and the
    // total would be too high.
    host.clearSent();
    service().notifyConferenceMemberChanged(*conference, self, std::nullopt, std::nullopt,
                                            std::nullopt, MemberNetworkStatus::good);
    // Without a network change the page is left alone.
    service().notifyConferenceMemberChanged(*conference, self, std::nullopt, std::nullopt);
    clock.runUntilIdle();
    for (const auto& m : host.sentMessages("call_global_float_page_method"))
      updates.push_back(Json::parse(*m.params));
  }
  desktop.lastShownFloatPage = previous;
  // Three pages with two notices each make six notices, but two updates are expected: the share
  // menu is no network page, and a notice without a network status sends nothing. The quality
  // travels as the text of toString(), not as a nested object.
  const Json update{{"method", "update"}, {"param", {{"data", self->networkQuality->toString()}}}};
  EXPECT_EQ(updates, (std::vector<Json>{update, update}));
}

TEST_F(ToolBarEventsTest, WaitingRoomReappliesTheOwnDevices) {
  auto conference = current(ConfClientStatus::waitingMasterJoin);
  const MemberPtr self = conference->currentMember();
  // A camera closed by the administrator is turned into one closed by the user. It stays off on
  // the bar, but the administrator's mark is gone, while the microphone ends up open.
  self->camState = DeviceState::closeByAdmin;
  bar->initMediaDeviceStateForWaitingRoom();
  EXPECT_EQ(self->camState, DeviceState::closeBySelf);
  EXPECT_EQ(self->micState, DeviceState::open);
  EXPECT_FALSE(bar->cameraState());
  EXPECT_EQ(bar->micState(), MicState::on);
}

}  // namespace
}  // namespace toolbar_testing
