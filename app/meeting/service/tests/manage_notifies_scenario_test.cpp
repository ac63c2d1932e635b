// The conference service's handling of the management notifies that the
// scenario world sends every member: what a removal of the user, a co-host
// change and a call turned into a meeting do to the current conference and
// tell its listeners and the host.
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"

namespace {

using namespace meeting_testing;

QCoro::Task<bool> granted() { co_return true; }

// The listener notifications of a management change, in order.
struct NotificationLog : ZelkConferenceServiceDelegate {
  std::vector<std::string> lines;
  void onJoinedMemberChanged() override { lines.push_back("joined"); }
  void onSelfRemovedFromConference() override { lines.push_back("removed me"); }
  void onConferenceMeetingChanged() override { lines.push_back("meeting"); }
  void onConferenceMemberChanged(Conference&, const MemberPtr& member, std::optional<DeviceState>,
                                 std::optional<std::string>, std::optional<bool> isCoHost,
                                 std::optional<MemberNetworkStatus>) override {
    if (isCoHost)
      lines.push_back("member " + std::to_string(member->uid) + " co-host " +
                      (*isCoHost ? "on" : "off"));
  }
  std::vector<std::string> only(const std::vector<std::string>& wanted) const {
    std::vector<std::string> out;
    for (const auto& line : lines)
      if (std::find(wanted.begin(), wanted.end(), line) != wanted.end()) out.push_back(line);
    return out;
  }
};

class ManageNotifiesTest : public MeetingWorldTest {
 protected:
  ManageNotifiesTest() {
    service().microphonePermission = granted;
    service().cameraPermission = granted;
    VoipConfig::dualVoipOutcomingTimeout = 30;
    log = std::make_shared<NotificationLog>();
    service().registerListener(log);
  }

  // The world's meeting with Alice (its host) and Bob, joined by the user.
  void joinMeeting() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    world.join(kMeetingCid, kBob);
    clock.runUntilIdle();
    run(service().joinConference(meetingRecord()));
    clock.runUntilIdle();
    ASSERT_EQ(conf().clientStatus(), ConfClientStatus::onGoing);
    log->lines.clear();
  }

  ZelkMeetingManageService& manage() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>();
  }
  Conference& conf() { return *service().currentConf; }

  std::shared_ptr<NotificationLog> log;
};

// The removal of the user ends the local conference and leaves the members
// listed after the user alone; the joined members are still announced after it.
TEST_F(ManageNotifiesTest, RemovingTheUserEndsTheConferenceAndStillAnnouncesTheJoinedMembers) {
  joinMeeting();
  auto held = service().currentConf;
  world.manage(kMeetingCid, kAlice, "remove_member", {kSelf, kBob});
  clock.runUntilIdle();
  EXPECT_TRUE(held->isRemovedMe);
  EXPECT_EQ(held->clientStatus(), ConfClientStatus::ended);
  EXPECT_TRUE(held->getMemberById(kBob)) << "Bob comes after the user in the notify";
  EXPECT_EQ(held->traceReport.kickOutCount, 0);
  EXPECT_EQ(log->only({"removed me", "joined"}), (std::vector<std::string>{"removed me", "joined"}));
}

// Every managed member's change reaches the listeners once, the user's too.
TEST_F(ManageNotifiesTest, ACoHostChangeTellsTheListenersOncePerMember) {
  joinMeeting();
  world.manage(kMeetingCid, kAlice, "set_co_admin", {kSelf, kBob});
  clock.runUntilIdle();
  EXPECT_TRUE(conf().currentMember()->isCohost);
  EXPECT_TRUE(conf().getMemberById(kSelf)->isCohost);
  EXPECT_TRUE(conf().getMemberById(kBob)->isCohost);
  EXPECT_EQ(log->only({"member 10001 co-host on", "member 10003 co-host on"}),
            (std::vector<std::string>{"member 10001 co-host on", "member 10003 co-host on"}));
}

// A call of the user's that becomes a meeting takes the name the request
// gave, as every member hears it, and the host's status bar counts its people.
TEST_F(ManageNotifiesTest, ACallTurnedIntoAMeetingTakesItsNameFromTheNotify) {
  engine::detach(service().startConference(callToAlice(ConferenceCallType::double_)));
  clock.advance(50);
  const int64_t cid = conf().cid;
  ASSERT_GT(cid, 0);
  world.join(cid, kAlice);
  clock.runUntilIdle();
  ASSERT_EQ(conf().clientStatus(), ConfClientStatus::onGoing);
  ASSERT_FALSE(conf().confName);
  const size_t seen = world.outbox(kAlice).size();
  host.clearSent();
  log->lines.clear();

  manage().transMeeting("Design review");
  clock.runUntilIdle();

  EXPECT_TRUE(conf().isMeeting);
  EXPECT_EQ(conf().confName.value_or(""), "Design review");
  EXPECT_EQ(log->only({"meeting"}), std::vector<std::string>{"meeting"});
  EXPECT_TRUE(world.conference(cid)->meeting);
  const auto& alice = world.outbox(kAlice);
  ASSERT_EQ(alice.size(), seen + 1);
  EXPECT_EQ(alice.back().command, "manage_notify");
  std::map<std::string, std::string> heads(alice.back().heads.begin(), alice.back().heads.end());
  EXPECT_EQ(heads["action"], "trans_meeting");
  EXPECT_EQ(heads["conf_name"], "Design review");
  EXPECT_EQ(heads["meeting"], "1");
  const auto bars = hostCommands("update_conf_bluebar_status");
  ASSERT_FALSE(bars.empty());
  EXPECT_EQ(bars.back().at("action"), "manage");
  EXPECT_EQ(bars.back().at("manage_action"), "trans_meeting");
  EXPECT_EQ(bars.back().at("totalNumber"), 2);
  EXPECT_EQ(bars.back().at("aliveNumber"), 2);
}

}  // namespace
