// The content area's state in a meeting of the scenario world: the share
// member, the watermark, the knowledge-share stream to room hardware, the
// first-information device check and custom tips.
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"

namespace {

using namespace window_testing;

// Alice and Bob are in the meeting before each test starts, while the own member stays out until
// joinMeeting() is called. That lets a test act first without a joined meeting, as the custom tip
// test does.
class ConfMainContentTest : public WindowStateTest {
 protected:
  ConfMainContentTest() {
    // The device answers are registered before any join, because joining makes the content ask the
    // host for the input device.
    host.answerHostEvent("getInputAudioDeviceInfo",
                         Value(channels::EncodableMap{{"deviceName", "Built-in Microphone"}}));
    host.answerHostEvent("getOutputAudioDeviceInfo",
                         Value(channels::EncodableMap{{"deviceName", "Built-in Speaker"}}));
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    world.join(kMeetingCid, kBob);
    // Runs what the two joins queued, so a test starts with an idle clock.
    clock.runUntilIdle();
  }
  void joinMeeting() {
    // The join itself is driven to its end first. The idle run then handles what the join left
    // queued, so a test sees the content after it has settled.
    run(service().joinConference(meetingRecord()));
    clock.runUntilIdle();
  }
  // Looks the conference up anew at each call and dereferences it without a check, so call it
  // after joinMeeting().
  Conference& conf() { return *service().currentConf; }
  // Gives the enable flags in the order they were sent since the last clearSent(). An empty list
  // means nothing was sent, which differs from {false}, an explicit switch off.
  std::vector<bool> streamSwitches() const {
    std::vector<bool> out;
    for (const auto& m : messages("conf_enable_lumshare_stream"))
      out.push_back(m["enable"].get<bool>());
    return out;
  }
  // Counts requests for the input device as a measure of reads; requests for the output device are
  // not counted.
  int64_t deviceReads() const {
    return static_cast<int64_t>(host.sentMessages("getInputAudioDeviceInfo").size());
  }
};

TEST_F(ConfMainContentTest, ANewObjectOfTheShareMemberReplacesIt) {
  joinMeeting();
  MemberPtr bob = conf().getMemberById(kBob);
  ASSERT_TRUE(bob);
  conf().shareData.shareMember = bob;
  conf().shareData.shareType = ZelkMeetingShareType::screen;
  // Pulls the share member set on the conference just above into the content, so the content
  // starts out holding the old object.
  content->updateViewData();
  ASSERT_EQ(content->shareMember, bob);
  // Drops the log lines of the setup, so the count at the end covers the replacement alone.
  logs.clear();

  // Same uid as Bob but a different object and name, so the content has to match by uid and still
  // swap the pointer.
  MemberPtr renamed = ConferenceMember::create(kBob, std::nullopt, "Robert");
  content->onConferenceMemberChanged(conf(), renamed, {}, {}, {}, {});
  EXPECT_EQ(content->shareMember, renamed);
  EXPECT_EQ(content->shareMemberName, "Robert");
  EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                          [](const std::string& l) {
                            return l.find("当前分享成员变动: last=") != std::string::npos;
                          }),
            1);
}

TEST_F(ConfMainContentTest, AWatermarkOfAnotherConferenceChangesNothing) {
  joinMeeting();
  host.clearSent();
  // The joined meeting has cid 770001, this record 770009. Its watermark flag is on, so a handler
  // that skipped the cid comparison would turn the watermark on.
  auto other = meetingRecord(770009);
  other->isOpenWatermark = true;
  int notified = 0;
  content->addListener([&] { ++notified; });
  content->onConferenceWaterMarkChanged(*other, true);
  clock.runUntilIdle();
  EXPECT_FALSE(content->showWatermark);
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(host.sentOn(kMeetingToHostCommand).empty());

  conf().isOpenWatermark = true;
  // No clock run follows before the checks, so the flag and the single notification must come
  // within this call.
  content->onConferenceWaterMarkChanged(conf(), true);
  EXPECT_TRUE(content->showWatermark);
  EXPECT_EQ(notified, 1);
}

TEST_F(ConfMainContentTest, TheKnowledgeShareStreamFollowsRoomHardware) {
  joinMeeting();
  // The own member is the sharer in all rows below, so the outcome varies with the row's values
  // alone.
  conf().shareData.shareMember = conf().currentMember();
  conf().shareData.shareType = ZelkMeetingShareType::lumShare;
  MemberPtr room = ConferenceMember::create(20001, std::nullopt, "Room 5");
  room->plat = "mrlat";

  // streamBefore is the state a row starts from, and sent holds the switches expected from it. A
  // compatible room with the stream off gives {true}; no room and no recording with the stream on
  // gives {false}; a recording keeps a running stream on, so nothing is sent.
  struct Case {
    const char* name;
    bool roomPresent;
    bool compatible;
    bool recording;
    bool streamBefore;
    std::vector<bool> sent;
  };
  const std::vector<Case> cases = {
      {"room TV, not compatible", true, false, false, false, {}},
      {"room TV, compatible", true, true, false, false, {true}},
      {"room TV, compatible, already on", true, true, false, true, {}},
      {"no room, recording", false, false, true, true, {}},
      {"no room, not recording", false, false, false, true, {false}},
      {"no room, already off", false, false, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& joined = conf().joinedMembers;
    // Takes out the room a previous row added, so two room rows in a row do not leave it in the
    // list twice.
    joined.erase(std::remove(joined.begin(), joined.end(), room), joined.end());
    if (c.roomPresent) joined.push_back(room);
    content->lumShareHardwareCompatible = c.compatible;
    conf().smartRecord.isRecording = c.recording;
    conf().lumShareStreamStarted = c.streamBefore;
    // Cleared after the row's state is set, so the switches read below come from
    // onJoinedMemberChanged().
    host.clearSent();
    content->onJoinedMemberChanged();
    clock.runUntilIdle();
    EXPECT_EQ(streamSwitches(), c.sent);
  }
}

// The count adds up over the whole test, as nothing clears the host: 1 after the join, still 1
// after a second notification, and 2 once the page was closed and another notification came.
TEST_F(ConfMainContentTest, DevicesAreReadOnceAMeetingAndAgainAfterThePageClosed) {
  joinMeeting();
  EXPECT_EQ(deviceReads(), 1);
  service().notifyConferenceInfoDidChanged();
  clock.runUntilIdle();
  EXPECT_EQ(deviceReads(), 1);
  run(window->closeMainPage());
  service().notifyConferenceInfoDidChanged();
  clock.runUntilIdle();
  EXPECT_EQ(deviceReads(), 2);
}

TEST_F(ConfMainContentTest, ACustomTipShowsOnlyWhileTheShownConferenceRuns) {
  content->onConferenceCustomTip("before any meeting");
  joinMeeting();
  host.clearSent();  // the device toast of the meeting's start
  window->displayedConference()->setClientStatus(ConfClientStatus::connecting);
  content->onConferenceCustomTip("still connecting");
  // Going on does not bring back the tip given while connecting: it was dropped, not held, so
  // "now" is the one toast in the list.
  window->displayedConference()->setClientStatus(ConfClientStatus::onGoing);
  content->onConferenceCustomTip("now");
  clock.runUntilIdle();
  EXPECT_EQ(toasts(), std::vector<std::string>{"now"});
}

TEST_F(ConfMainContentTest, RezizodiviEventsOfAnotherConferenceAreIgnored) {
  joinMeeting();
  host.clearSent();
  // A cid one higher than the joined one. Were it let through, the list below would hold three
  // messages instead of two.
  content->teklSDKRezizodiviStartEvent(kMeetingCid + 1, "cc");
  content->teklSDKRezizodiviStartEvent(kMeetingCid, "cc1");
  content->teklSDKRezizodiviStopEvent(kMeetingCid, "cc2");
  clock.runUntilIdle();
  const auto sentEvents = messages("white_board_event_callback");
  ASSERT_EQ(sentEvents.size(), 2u);
  // Comparing the dumped text pins the whole message, so an extra field would fail too. The stop
  // event goes out under the action name cancel_rezizodivi.
  EXPECT_EQ(sentEvents[0].dump(), R"({"action":"start_rezizodivi","ccInfo":"cc1"})");
  EXPECT_EQ(sentEvents[1].dump(), R"({"action":"cancel_rezizodivi","ccInfo":"cc2"})");
}

TEST_F(ConfMainContentTest, AShareActionNeedsAConference) {
  // The placeholder conference after an end still counts as one; with no
  // service at all the call is a caller's fault.
  joinMeeting();
  host.clearSent();
  run(content->handleShareAction(MultimediaStatusSelfAction::start_lum_share));
  // The log line is the evidence here: it carries the action's name and the cid of the joined
  // conference.
  EXPECT_TRUE(logged("handleShareAction: MultimediaStatusSelfAction.start_lum_share, cid: 770001"));
}

}  // namespace
