// The booked meeting behind the current conference: from the booking the
// conference holds, else asked of the booking service once, with toasts
// for a locked meeting and a failed query; and the admin named for a call.
#include "app/meeting/service/zelk_meeting_detail_logic.h"

#include "app/l10n/s.h"
#include "app/meeting/model/data/meeting_query_records.h"
#include "app/meeting/service/tests/meeting_web_fixture.h"

namespace {

using namespace meeting_testing;

class MeetingDetailLogicTest : public WithMeetingWeb<MeetingWorldTest> {
 protected:
  MeetingDetailLogicTest() {
    S::load(Locale{"en", std::nullopt, std::nullopt});
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    clock.runUntilIdle();
  }
  std::optional<MeetingDetailEntity> detail() {
    return runLive(ZelkMeetingDetailLogic::getMeetingDetailEntity());
  }
  std::optional<User> admin() { return runLive(ZelkMeetingDetailLogic::getAdaminUser()); }
};

// Knows nobody in its cache; the host knows the users of `atHost`.
struct HostOnlyDirectory : InMemoryUserDirectory {
  std::optional<User> cacheUserWithUid(int64_t) override { return std::nullopt; }
  void userWithUidList(const std::vector<int64_t>& uids,
                       std::function<void(std::vector<User>)> done) override {
    ++asked;
    std::vector<User> out;
    for (int64_t uid : uids)
      if (auto it = atHost.find(uid); it != atHost.end()) out.push_back(it->second);
    done(std::move(out));
  }
  std::map<int64_t, User> atHost;
  int asked = 0;
};

TEST_F(MeetingDetailLogicTest, TheHeldBookingAnswersElseTheServiceIsAskedOnce) {
  service().currentConf.reset();
  EXPECT_EQ(detail(), std::nullopt);  // no conference
  auto conference = meetingRecord();
  service().currentConf = conference;
  auto first = detail();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->subject, "Weekly");
  EXPECT_EQ(first->confId, std::to_string(kMeetingCid));
  EXPECT_EQ(httpPaths(), std::vector<std::string>{"/voip/api/meeting/invitation"});
  // The service left its answer in the conference's booking.
  ASSERT_TRUE(conference->bookingInfo.queryInfo);
  conference->bookingInfo.queryInfo->subject = "Renamed";
  EXPECT_EQ(detail()->subject, "Renamed");
  EXPECT_EQ(httpPaths().size(), 1u);
  EXPECT_TRUE(toasts().empty());
}

TEST_F(MeetingDetailLogicTest, ALockedMeetingOrAFailedQueryGivesNothingAndSaysWhy) {
  auto conference = meetingRecord();
  conference->locked = true;
  service().currentConf = conference;
  EXPECT_EQ(detail(), std::nullopt);
  EXPECT_TRUE(httpPaths().empty());
  conference->locked = false;
  service().currentConf = meetingRecord(779999);  // unknown to the service
  EXPECT_EQ(detail(), std::nullopt);
  EXPECT_EQ(toasts(), (std::vector<std::string>{S().smart_device_home_share_conf_when_lock(),
                                                S().conf_get_conf_info_error()}));
}

TEST_F(MeetingDetailLogicTest, TheAdminOfACallIsItsHostByTheBestNameKnown) {
  service().currentConf.reset();
  EXPECT_EQ(admin(), std::nullopt);  // no conference
  auto call = callToAlice();
  service().currentConf = call;
  EXPECT_EQ(admin(), std::nullopt);  // no host
  call->hostMember = call->getMemberById(kAlice);
  struct Case {
    const char* name;
    std::optional<std::string> staff, nick, account;
    std::optional<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"no staff name: as the directory has it", std::nullopt, "Al", "al@corp", "Alice"},
      {"staff name", "Alice Liddell", "Al", "al@corp", "Alice Liddell"},
      {"empty staff name: nickname", "", "Al", "al@corp", "Al"},
      {"empty staff and nickname: account", "", "", "al@corp", "al@corp"},
      {"empty staff name, no nickname", "", std::nullopt, "al@corp", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    User& alice = directory.users_[kAlice];
    alice.displayName = "Alice";
    alice.staffName = c.staff;
    alice.nickName = c.nick;
    alice.account = c.account;
    const auto found = admin();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->displayName, c.shown);
  }
  // A host the directory does not know is named after the member.
  directory.users_.erase(kAlice);
  const auto found = admin();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->imid, kAlice);
  EXPECT_EQ(found->displayName, call->hostMember->_getShowName());
  // A meeting has no admin of its own.
  call->isMeeting = true;
  EXPECT_EQ(admin(), std::nullopt);
}

// A host the cache does not hold is asked of the host before the member's
// own name stands in.
TEST_F(MeetingDetailLogicTest, TheAdminNotCachedIsAskedOfTheHost) {
  auto call = callToAlice();
  service().currentConf = call;
  call->hostMember = call->getMemberById(kAlice);
  HostOnlyDirectory remote;
  remote.current_ = directory.current_;
  User alice;
  alice.imid = kAlice;
  alice.displayName = "Alice";
  alice.staffName = "Alice Liddell";
  remote.atHost[kAlice] = alice;
  MeetingUserDirectory::setCurrent(&remote);
  const auto found = admin();
  MeetingUserDirectory::setCurrent(&directory);
  EXPECT_EQ(remote.asked, 1);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->imid, kAlice);
  EXPECT_EQ(found->displayName, "Alice Liddell");
  // Without a conference there are no files to ask for.
  service().currentConf.reset();
  EXPECT_EQ(runLive(ZelkMeetingDetailLogic::queryConfFileAndSummaryInfo()), std::nullopt);
}

}  // namespace
