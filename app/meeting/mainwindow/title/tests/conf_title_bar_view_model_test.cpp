// The title bar's state: the title from the conference, the lock and the
// gallery choice, and the elapsed-time clock on the virtual clock.
#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"

#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"

namespace {

using namespace main_window_testing;

// Disposes of the model after each test, also when the test has done so itself, so that it leaves
// the services it registered with.
class ConfTitleBarTest : public MainWindowStatesTest {
 protected:
  // The expected titles are English sentences, so the language is fixed here.
  ConfTitleBarTest() { S::load(Locale{"en", std::nullopt, std::nullopt}); }
  ~ConfTitleBarTest() override {
    if (title) title->dispose();
  }
  void make() {
    title = ConfTitleBarViewModel::create();
    // Added after create() has filled the fields, so notified counts just what happens afterwards.
    title->addListener([this] { ++notified; });
  }
  std::shared_ptr<ConfTitleBarViewModel> title;
  int notified = 0;
};

TEST_F(ConfTitleBarTest, TheTitleIsTheNameElseWhoStartedIt) {
  // The admin is the host, else the creator: a call has a creator and no host.
  struct Case {
    const char* name;
    std::optional<std::string> confName;
    std::optional<std::string> creatorName;  // Alice creates it when set
    std::optional<std::string> hostName;     // Bob hosts it when set
    bool meeting;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"named meeting", "Weekly", std::nullopt, "Ann", true, "Weekly"},
      {"unnamed call", "", "Ann", std::nullopt, false, "Ann started a call"},
      {"unnamed meeting", std::nullopt, std::nullopt, "Ann", true, "Ann initiated meeting"},
      {"the host before the creator", "", "Cid", "Ann", true, "Ann initiated meeting"},
      {"admin without a name", "", "", std::nullopt, true, ""},
      {"no admin", "", std::nullopt, std::nullopt, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conference = current(ConfClientStatus::connected, c.meeting);
    conference->confName = c.confName;
    auto named = [&](int64_t uid, const std::string& name) {
      MemberPtr member = conference->allMembersMap.get(uid);
      member->displayName = name;
      // With the nickname gone, the display name is what the title shows.
      member->nickName.reset();
      return member;
    };
    if (c.creatorName) named(kAlice, *c.creatorName)->isCreator = true;
    if (c.hostName) {
      // The host is set both as a flag on the member and as the conference's hostMember.
      MemberPtr host = named(kBob, *c.hostName);
      host->isHost = true;
      conference->hostMember = host;
    }
    make();
    EXPECT_EQ(title->confTitle, c.title);
    // Each case makes its own model; the old one leaves the services before the next is
    // registered.
    title->dispose();
  }
}

TEST_F(ConfTitleBarTest, TheChineseTitleNamesWhoStartedTheMeeting) {
  S::load(Locale{"zh", std::nullopt, std::nullopt});
  auto conference = current(ConfClientStatus::connected, true);
  // Without a name the title falls through to the admin, as in the English cases.
  conference->confName.reset();
  MemberPtr host = conference->allMembersMap.get(kAlice);
  host->displayName = "Ann";
  host->isHost = true;
  conference->hostMember = host;
  make();
  EXPECT_EQ(title->confTitle, "Ann发起的会议");
}

TEST_F(ConfTitleBarTest, TheGalleryCanBeChosenOnlyWhileNothingIsShared) {
  // A placeholder counts as no conference, so even with nothing shared the gallery is off.
  service().currentConf->isPlaceholderConf = true;
  make();
  EXPECT_FALSE(title->galleryEnable) << "no conference";
  auto conference = current(ConfClientStatus::onGoing);
  // Every entry flips the value left by the one before, starting from false, which is why each
  // refresh notifies exactly once.
  const std::vector<std::pair<ZelkMeetingShareType, bool>> cases = {
      {ZelkMeetingShareType::none, true}, {ZelkMeetingShareType::screen, false},
      {ZelkMeetingShareType::none, true}, {ZelkMeetingShareType::rezizOdivi, false},
      {ZelkMeetingShareType::none, true}, {ZelkMeetingShareType::lumShare, false},
  };
  for (const auto& [type, enabled] : cases) {
    SCOPED_TRACE(enumText(type));
    conference->shareData.shareType = type;
    notified = 0;
    title->refreshGalleryEnable();
    EXPECT_EQ(title->galleryEnable, enabled);
    EXPECT_EQ(notified, 1);
  }
  title->refreshGalleryEnable();
  EXPECT_EQ(notified, 1) << "an unchanged value notifies nobody";
}

TEST_F(ConfTitleBarTest, LockAndDisplayModeFollowTheConference) {
  auto conference = current(ConfClientStatus::onGoing);
  make();
  EXPECT_FALSE(title->isLocked);
  EXPECT_EQ(title->videoDisplayMode, ZelkVideoDisplayMode::speaker);
  EXPECT_EQ(title->confTitle, "Weekly");

  // Changing the conference alone does nothing to the title bar; the service's notification makes
  // it read the value.
  conference->locked = true;
  service().notifyConferenceLockConfChanged();
  EXPECT_TRUE(title->isLocked);
  EXPECT_EQ(notified, 1);
  conference->locked = false;
  service().notifyConferenceInfoDidChanged();
  EXPECT_FALSE(title->isLocked);
  conference->locked = true;
  service().notifyConferenceInfoDidChanged();
  EXPECT_TRUE(title->isLocked);
  // One for the lock, one for the unlock and one for the second lock.
  EXPECT_EQ(notified, 3);

  conference->videoLayoutMode = ZelkVideoDisplayMode::gallery;
  service().notifyConferenceVideoDispModeChanged();
  EXPECT_EQ(title->videoDisplayMode, ZelkVideoDisplayMode::gallery);
  EXPECT_EQ(notified, 4);

  service().notifyConferenceInfoDidChanged();
  EXPECT_EQ(notified, 4) << "nothing changed";

  // A smart-record status change reads the conference again too.
  auto record = ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>();
  ASSERT_TRUE(record);
  conference->confName = "Renamed";
  // The recording mark itself has not changed, so the new title accounts for the single extra
  // notification.
  record->notifySmartRecordStatusChanged(kSelf);
  EXPECT_EQ(title->confTitle, "Renamed");
  EXPECT_EQ(notified, 5);
}

TEST_F(ConfTitleBarTest, TheClockShowsHoursFromTheFirstHourOn) {
  auto conference = current(ConfClientStatus::connected);
  make();
  EXPECT_EQ(title->durationTitle, "00:00");
  // A connected conference is not yet under way, so the clock waits.
  EXPECT_FALSE(title->durationTimerRunning());

  conference->setClientStatus(ConfClientStatus::onGoing);
  // Started 3598 s ago: the first tick, a second later, sees 3599 s and writes "59:59", and the
  // next sees 3600 s and switches to hours.
  conference->startTime = clock.now() - 3598 * 1000;
  service().notifyConferenceStateChanged();
  ASSERT_TRUE(title->durationTimerRunning());
  clock.advance(999);
  // The text is written by the tick, so up to 999 ms it is still the initial one.
  EXPECT_EQ(title->durationTitle, "00:00");
  clock.advance(1);
  EXPECT_EQ(title->durationTitle, "59:59");
  clock.advance(1000);
  EXPECT_EQ(title->durationTitle, "01:00:00");
}

TEST_F(ConfTitleBarTest, RepeatedOngoingKeepsOneClockAndLeavingStopsIt) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->startTime = clock.now();
  make();
  ASSERT_TRUE(title->durationTimerRunning()) << "made while the meeting runs";
  // With the start made in create(), this and the next line ask for the clock three times in all.
  service().notifyConferenceStateChanged();
  service().notifyConferenceStateChanged();
  notified = 0;
  clock.advance(3000);
  // One notification a second; three clocks side by side would have given nine.
  EXPECT_EQ(notified, 3);
  EXPECT_EQ(title->durationTitle, "00:03");

  conference->setClientStatus(ConfClientStatus::ended);
  service().notifyConferenceStateChanged();
  EXPECT_FALSE(title->durationTimerRunning());
  notified = 0;
  clock.advance(5000);
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(title->durationTitle, "00:03") << "the last text stays";
}

TEST_F(ConfTitleBarTest, DurationTexts) {
  // The pairs sit on either side of the minute and the hour. 36,061,000 ms is 36,061 s, that is 10
  // hours and 61 s, hence "10:01:01".
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "00:00"},         {999, "00:00"},          {59'999, "00:59"},        {60'000, "01:00"},
      {3'599'999, "59:59"}, {3'600'000, "01:00:00"}, {36'061'000, "10:01:01"}, {-5'000, "00:00"},
  };
  for (const auto& [ms, text] : cases)
    EXPECT_EQ(ConfTitleBarViewModel::formatDuration(ms), text) << ms;
}

TEST_F(ConfTitleBarTest, ThePreEndRunsTheViewsCallbackAndDisposalStopsEverything) {
  auto conference = current(ConfClientStatus::onGoing);
  make();
  int preEnded = 0;
  // No callback is set yet, so this notification has to pass without effect; just the second one
  // is counted.
  service().notifyConferencePreEnded(*conference);
  title->onPreEnded = [&] { ++preEnded; };
  service().notifyConferencePreEnded(*conference);
  EXPECT_EQ(preEnded, 1);

  title->dispose();
  EXPECT_FALSE(title->durationTimerRunning());
  service().notifyConferencePreEnded(*conference);
  // The conference is still onGoing, so a model that kept listening would start its clock again
  // here.
  service().notifyConferenceStateChanged();
  EXPECT_EQ(preEnded, 1);
  EXPECT_FALSE(title->durationTimerRunning());
}

TEST_F(ConfTitleBarTest, TheTitleBarListensToTheContentServiceUntilItIsDisposed) {
  auto content = ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentService>();
  ASSERT_NE(content, nullptr);
  // Compared with the count before, so other listeners of the service do not matter.
  const size_t before = content->listenerCount();
  make();
  EXPECT_EQ(content->listenerCount(), before + 1);
  title->dispose();
  EXPECT_EQ(content->listenerCount(), before);
}

}  // namespace
