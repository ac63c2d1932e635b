// The interviewer's camera reminder on the virtual clock: the 3 s ticks of
// the two checks, a candidate who leaves, a camera already on, a booked
// start still ahead.
#include "app/meeting/flows/interviewer_camera_guide_service.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/data/conference_room.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"

namespace {

using namespace meeting_testing;
using Guide = InterviewerCameraGuideService;

class CameraGuideTest : public MeetingWorldTest {
 protected:
  CameraGuideTest() {
    User me = directory.current_.value();
    me.corpId = 1;
    directory.current_ = me;
    host.answerHostEvent("get_server_time",
                         [this](const Front2NAMessage&) { return Value(clock.now()); });
    conference = meetingRecord();
    conference->meetingSource = MeetingSource::interview;
    conference->currentMember()->personType = MeetingPersonType::staff;
    conference->currentMember()->camState = DeviceState::closeBySelf;
    conference->currentMember()->setStatus(ConfMemberStatus::inCall);
    candidate = ConferenceMember::create(kAlice, std::nullopt, "Alice");
    candidate->setStatus(ConfMemberStatus::inCall);
    conference->joinedMembers = {conference->currentMember(), candidate};
    conference->showInterviewCameraGuide = [this] { ++shown; };
    service().currentConf = conference;
    Guide::bookedStartTime() =
        [this](std::shared_ptr<Conference>) -> QCoro::Task<std::optional<int64_t>> {
      co_return bookedStart;
    };
  }
  ~CameraGuideTest() override {
    Guide::stopInterviewBeginTimer(*conference);
    Guide::stopOnlineDurationCheck(*conference);
    Guide::bookedStartTime() = nullptr;
  }
  std::shared_ptr<Conference> conference;
  MemberPtr candidate;
  std::optional<int64_t> bookedStart = 0;
  int shown = 0;
};

TEST_F(CameraGuideTest, ShownAtTheFirstTickPastTwentySevenSecondsTogether) {
  Guide::handleInterviewMember(conference);
  clock.flush();
  EXPECT_TRUE(logged("booking meeting time started"));
  clock.advance(27000);
  EXPECT_EQ(shown, 0);  // 27 s is not past 27 s
  clock.advance(2999);
  EXPECT_EQ(shown, 0);
  clock.advance(1);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(conference->hasEnteredCameraGuide);
  EXPECT_TRUE(logged("[CameraGuide] online duration checked: 30"));
  EXPECT_FALSE(conference->onlineDurationTimer);
  // Handled: never asked again in this conference.
  Guide::handleInterviewMember(conference);
  clock.advance(60000);
  EXPECT_EQ(shown, 1);
}

// The A/B configuration's duration replaces the 30 s; one that is no integer
// fails the check instead of reading as 30.
TEST_F(CameraGuideTest, TheConfiguredDurationSetsTheThreshold) {
  VoipABTestConfig::interviewMeetingConfig = Json{{"current_meeting_duration", 12}};
  Guide::handleInterviewMember(conference);
  clock.flush();
  clock.advance(9000);
  EXPECT_EQ(shown, 0);  // 9 s is not past 9 s
  clock.advance(3000);
  EXPECT_EQ(shown, 1);
  Guide::stopOnlineDurationCheck(*conference);
  conference->hasEnteredCameraGuide = false;
  VoipABTestConfig::interviewMeetingConfig = Json{{"current_meeting_duration", "12"}};
  EXPECT_ANY_THROW(engine::testing::awaitTask(clock, Guide::checkOnlineDuration(conference)));
  VoipABTestConfig::interviewMeetingConfig.reset();
}

// Each change of the joined members checks again: the wait for the two
// being together starts over from that change.
TEST_F(CameraGuideTest, AMemberChangeDuringTheWaitStartsItOver) {
  Guide::handleInterviewMember(conference);
  clock.flush();
  clock.advance(15000);
  Guide::handleInterviewMember(conference);
  clock.flush();
  clock.advance(15000);
  EXPECT_EQ(shown, 0);  // 30 s after the first check, 15 s after the second
  // The first wait, stopped by the second, fails nothing.
  EXPECT_FALSE(logged("[CameraGuide] online duration check failed"));
  clock.advance(14999);
  EXPECT_EQ(shown, 0);
  clock.advance(1);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(logged("[CameraGuide] online duration checked: 30"));
}

// The guide follows the service's edits of the joined list; other news of
// the joined members (a refreshed name) leaves a running wait alone.
TEST_F(CameraGuideTest, TheJoinedListEditsCheckAgainButANameChangeDoesNot) {
  conference->joinedMembers = {conference->currentMember()};
  conference->allMembersMap.put(kAlice, candidate);
  auto starts = [this] {
    return std::count_if(logs.begin(), logs.end(), [](const std::string& l) {
             return l.find("[CameraGuide] enterCameraGuideLogic") != std::string::npos;
           });
  };
  service()._addJoinedMember(candidate);
  clock.flush();
  EXPECT_EQ(starts(), 1);
  clock.advance(15000);
  User renamed;
  renamed.imid = kAlice;
  renamed.displayName = "Alice Renamed";
  service().onUserInfoDidChanged(renamed);
  clock.flush();
  EXPECT_EQ(starts(), 1);
  clock.advance(15000);
  EXPECT_EQ(shown, 1);  // 30 s after she joined
  // Leaving ends the wait of a guide not yet handled.
  conference->hasEnteredCameraGuide = false;
  service()._removeJoinedMember(candidate);
  EXPECT_EQ(starts(), 1);
  service()._addJoinedMember(candidate);
  clock.flush();
  EXPECT_EQ(starts(), 2);
  service()._addNotInMember(candidate);
  EXPECT_TRUE(logged("[CameraGuide] stopOnlineDurationCheck"));
  clock.advance(60000);
  EXPECT_EQ(shown, 1);
}

// Stopped when she leaves, the wait ends without a verdict; a tick that
// finds her gone first aborts it, and that check fails.
TEST_F(CameraGuideTest, ACandidateWhoLeavesStopsTheWait) {
  Guide::handleInterviewMember(conference);
  clock.advance(12000);
  conference->joinedMembers = {conference->currentMember()};
  Guide::handleInterviewMember(conference);
  clock.flush();
  EXPECT_TRUE(logged("[CameraGuide] stopOnlineDurationCheck"));
  EXPECT_FALSE(logged("[CameraGuide] check aborted"));
  EXPECT_FALSE(logged("[CameraGuide] online duration check failed"));
  EXPECT_FALSE(conference->onlineDurationTimer);
  clock.advance(60000);
  EXPECT_EQ(shown, 0);
  EXPECT_FALSE(conference->hasEnteredCameraGuide);
  // Together again: the guide may start over.
  conference->joinedMembers = {conference->currentMember(), candidate};
  Guide::handleInterviewMember(conference);
  clock.advance(30000);
  EXPECT_EQ(shown, 1);
  // Gone before anybody told the guide: the next tick aborts the check.
  conference->hasEnteredCameraGuide = false;
  Guide::handleInterviewMember(conference);
  clock.flush();
  clock.advance(6000);
  conference->joinedMembers = {conference->currentMember()};
  clock.advance(2999);
  EXPECT_FALSE(logged("[CameraGuide] check aborted"));
  clock.advance(1);
  EXPECT_TRUE(logged("[CameraGuide] check aborted"));
  EXPECT_TRUE(logged("[CameraGuide] online duration check failed"));
  EXPECT_FALSE(conference->onlineDurationTimer);
  clock.advance(60000);
  EXPECT_EQ(shown, 1);
}

TEST_F(CameraGuideTest, AnOpenCameraIsNeverRemindedAndNotAskedAgain) {
  conference->currentMember()->camState = DeviceState::open;
  Guide::handleInterviewMember(conference);
  clock.advance(30000);
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(conference->hasEnteredCameraGuide);
  EXPECT_TRUE(logged("current member camera is open"));
}

TEST_F(CameraGuideTest, ABookedStartAheadWaitsOnTheBeginTimer) {
  bookedStart = clock.now() / 1000 + 10;
  Guide::handleInterviewMember(conference);
  clock.flush();
  EXPECT_TRUE(logged("booking meeting time not started"));
  EXPECT_TRUE(conference->interviewBeginTimer);
  clock.advance(9000);
  EXPECT_TRUE(conference->interviewBeginTimer);  // 9 s: not yet past the start
  clock.advance(3000);
  EXPECT_FALSE(conference->interviewBeginTimer);
  EXPECT_TRUE(logged("booking meeting time checked!"));
  EXPECT_TRUE(conference->onlineDurationTimer);
  clock.advance(30000);
  EXPECT_EQ(shown, 1);
}

TEST_F(CameraGuideTest, NoGuideForAnotherOrganisationAnInterviewerPairOrNoCallback) {
  candidate->personType = MeetingPersonType::staff;
  Guide::handleInterviewMember(conference);
  EXPECT_FALSE(logged("enterCameraGuideLogic"));
  candidate->personType = MeetingPersonType::unknown;
  User me = directory.current_.value();
  me.corpId = 2;
  directory.current_ = me;
  Guide::handleInterviewMember(conference);
  EXPECT_FALSE(logged("enterCameraGuideLogic"));
  me.corpId = 1;
  directory.current_ = me;
  conference->showInterviewCameraGuide = nullptr;
  Guide::handleInterviewMember(conference);
  clock.advance(30000);
  EXPECT_TRUE(logged("callback is null"));
  EXPECT_FALSE(conference->hasEnteredCameraGuide);
}

TEST_F(CameraGuideTest, RemovingSomeoneWhoNeverJoinedChecksTheInterviewAgain) {
  auto bob = ConferenceMember::create(kBob, std::nullopt, "Bob");
  conference->notJoinedMembers = {bob};
  // Not in the not-joined list: nothing is checked.
  service()._removeNotInMember(ConferenceMember::create(4711, std::nullopt, "Nobody"));
  clock.flush();
  EXPECT_FALSE(logged("[CameraGuide] enterCameraGuideLogic"));
  service()._removeNotInMember(bob);
  clock.flush();
  EXPECT_TRUE(conference->notJoinedMembers.empty());
  EXPECT_TRUE(logged("[CameraGuide] enterCameraGuideLogic"));
  clock.advance(30000);
  EXPECT_EQ(shown, 1);
}

// A meeting-room device still waiting to join is taken off its list here:
// the listeners of that list hear it whether or not it was still there, the
// interview is not checked again, and nothing goes to the service.
TEST_F(CameraGuideTest, RemovingAWaitingRoomDeviceOnlyTellsTheNotJoinedListeners) {
  struct Counter : ZelkConferenceServiceDelegate {
    int notIn = 0;
    void onNotInMemberChanged() override { ++notIn; }
  };
  auto counter = std::make_shared<Counter>();
  service().registerListener(counter);
  // Devices still waiting to join have no uid of their own: both are uid 0.
  auto room = [] {
    auto device = ConferenceMember::create(0, std::nullopt, "Room TV");
    device->roomInfo = std::make_shared<ConferenceRoom>();
    device->setStatus(ConfMemberStatus::waitingJoin);
    return device;
  };
  auto device = room();
  auto otherRoom = room();
  conference->notJoinedMembers = {device, otherRoom};
  auto& manage = *ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>();
  sent.clear();
  manage.removeMember(device);
  clock.flush();
  EXPECT_EQ(conference->notJoinedMembers, std::vector<MemberPtr>{otherRoom});
  EXPECT_EQ(counter->notIn, 1);
  EXPECT_FALSE(logged("[CameraGuide] enterCameraGuideLogic"));
  manage.removeMember(device);
  clock.flush();
  EXPECT_EQ(counter->notIn, 2);
  EXPECT_EQ(conference->notJoinedMembers, std::vector<MemberPtr>{otherRoom});
  EXPECT_TRUE(sent.empty());
  clock.advance(30000);
  EXPECT_EQ(shown, 0);
}

}  // namespace
