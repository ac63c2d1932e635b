// The interview space and the code assessment of a one-to-one interview:
// the entries, the manual open with its layout switch, unpinning and
// exclusion, the reactions to pins and layout switches, and the panel map
// the host gets.
#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"
#include "app/meeting/model/data/booking_info.h"

namespace {

using namespace window_testing;

using R = EHRSpaceChangeReason;

// Starts each test in a joined one-to-one interview that has a coding address. The helpers act as
// the conference model does: they change the conference first, then call the content area's
// reaction by hand and run the clock. Both panels keep a show flag together with the reason of
// their last change, and that reason decides whether a later unpin or layout switch may open them
// again.
class HRSpaceTest : public MainWindowTest {
 protected:
  // The meeting is joined before the interview is made, because makeInterview writes into the
  // current conference. Traffic and logs are cleared last, so tests see their own messages.
  HRSpaceTest() {
    joinMeeting();
    makeInterview("https://code.example/room");
    clearTraffic();
    logs.clear();
  }
  // Puts a new detail object in place at each call, so one table row cannot pass its address on to
  // the next. The address may be absent or empty, and the entry checks treat both as no coding.
  void makeInterview(std::optional<std::string> codingUrl) {
    conf().meetingSource = MeetingSource::interview;
    auto detail = std::make_shared<InterviewInfo>();
    detail->interviewType = QeBMInterviewType::SignlePerson;
    detail->interviewUrl = "https://hr.example/resume";
    detail->resumeOwnerID = kSelf;
    detail->publicUrl = "https://hr.example/public";
    detail->codingUrl = std::move(codingUrl);
    conf().bookingInfo.interviewDetail = detail;
  }
  // The member's type and the conference's pinned member are both set before the callback, so the
  // reaction finds the model and its argument in agreement.
  void pin(int64_t uid, ZelkMeetingForceMasterType type) {
    MemberPtr member = conf().getMemberById(uid);
    member->localForceMasterType = type;
    conf().forceMasterMember = member;
    content->onConferenceMasterMemberChanged(member);
    clock.runUntilIdle();
  }
  // The type is reset on the member while the conference still points to it; after the pointer is
  // cleared the old member would keep its pinned type. With nobody pinned, only the callback runs.
  void unpin() {
    if (conf().forceMasterMember)
      conf().forceMasterMember->localForceMasterType = ZelkMeetingForceMasterType::none;
    conf().forceMasterMember = nullptr;
    content->onConferenceMasterMemberChanged(nullptr);
    clock.runUntilIdle();
  }
  // Writes the mode straight into the conference and calls the reaction, which takes no argument
  // and so depends on the mode being stored first.
  void layout(ZelkVideoDisplayMode mode) {
    conf().videoLayoutMode = mode;
    content->confLayoutModeChanged();
    clock.runUntilIdle();
  }
  // Reads "show" as a strict boolean: a number or text there throws and fails the test.
  std::vector<bool> panelShows(const std::string& event) const {
    std::vector<bool> out;
    for (const auto& m : messages(event)) out.push_back(m["show"].get<bool>());
    return out;
  }
};

TEST_F(HRSpaceTest, OpeningTheCodeAssessmentByHandSwitchesLayoutUnpinsAndClosesTheOther) {
  content->updateInterviewSpaceStatus(true, R::joindefault);
  // With the interview space already open, gallery layout and a pinned Bob complete the three
  // states that opening by hand has to undo.
  conf().videoLayoutMode = ZelkVideoDisplayMode::gallery;
  MemberPtr bob = conf().getMemberById(kBob);
  bob->localForceMasterType = ZelkMeetingForceMasterType::speaker;
  conf().forceMasterMember = bob;
  clearTraffic();

  ASSERT_TRUE(bar->onButtonClick(ConfButton::coding));
  clock.runUntilIdle();

  EXPECT_EQ(conf().videoLayoutMode, ZelkVideoDisplayMode::speaker);
  EXPECT_EQ(bob->localForceMasterType, ZelkMeetingForceMasterType::none);
  EXPECT_TRUE(content->codeAssessmentInfo.show);
  EXPECT_EQ(content->codeAssessmentInfo.reason, R::manual);
  EXPECT_FALSE(content->interviewSpaceInfo.show);
  // The interview space records that the code assessment closed it, not the user, and this reason
  // is what keeps it from opening by itself further down.
  EXPECT_EQ(content->interviewSpaceInfo.reason, R::opencodeassetmentevent);
  EXPECT_TRUE(bar->selectCoding());
  EXPECT_FALSE(bar->selectInterView());
  EXPECT_EQ(panelShows("open_coding_pannel"), std::vector<bool>{true});
  EXPECT_EQ(panelShows("open_interview_space"), std::vector<bool>{false});
  // The ids are searched instead of compared as a whole list, so other reports of the same click
  // do not matter.
  const auto ids = reportIds();
  EXPECT_NE(std::find(ids.begin(), ids.end(), "20003.14.2"), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), "20003.15.2"), ids.end());
  EXPECT_TRUE(logged("收到切到代码考核，自动关闭[面试空间]模式"));

  // Closed by the code assessment: the interview space stays closed on its own.
  EXPECT_FALSE(content->canAutoOpenInterviewSpace());
  // A second click on the same button closes the code assessment, and the interview space does not
  // take its place.
  ASSERT_TRUE(bar->onButtonClick(ConfButton::coding));
  clock.runUntilIdle();
  EXPECT_FALSE(content->codeAssessmentInfo.show);
  EXPECT_FALSE(content->interviewSpaceInfo.show);
}

// The message is compared as text, so a moved, added or renamed key fails as much as a wrong
// value. The owner 10001 is kSelf and the type 3 is SignlePerson, both set by makeInterview.
TEST_F(HRSpaceTest, ThePanelMapKeepsItsKeysInOrder) {
  content->refreshInterviewSpace(true, R::joindefault);
  clock.runUntilIdle();
  ASSERT_EQ(messages("open_interview_space").size(), 1u);
  EXPECT_EQ(messages("open_interview_space")[0].dump(),
            R"({"show":true,"publicInterviewUrl":"https://hr.example/public",)"
            R"("resumeUrlOwner":10001,"resumeUrl":"https://hr.example/resume",)"
            R"("codingUrl":"https://code.example/room","interviewType":3})");
  EXPECT_TRUE(bar->selectInterView());
}

// A pin closes an open code assessment with the reason stickevent, and the unpin leaves it closed.
// When it was hidden with the reason autohide before the pin, the same pin and unpin end with it
// open.
TEST_F(HRSpaceTest, APinClosesTheCodeAssessmentWithAToastAndAnUnpinReopensIt) {
  content->refreshCodeAssetment(true, R::joindefault);
  clock.runUntilIdle();
  ASSERT_TRUE(content->codeAssessmentInfo.show);
  // Drops the messages of the opening, so the toast list holds what the pin caused.
  host.clearSent();
  pin(kBob, ZelkMeetingForceMasterType::speaker);
  EXPECT_FALSE(content->codeAssessmentInfo.show);
  EXPECT_EQ(content->codeAssessmentInfo.reason, R::stickevent);
  EXPECT_EQ(toasts(), std::vector<std::string>{"Automatic closure of code assessment"});
  EXPECT_FALSE(bar->selectCoding());

  // Closed by the pin, not by hand: it comes back... only when open or auto-hidden.
  unpin();
  EXPECT_FALSE(content->codeAssessmentInfo.show);

  // Only the reason changes here, as the panel is closed already. It is what makes the second
  // unpin end differently from the first.
  content->updateCodeAssetmentStatus(false, R::autohide);
  pin(kBob, ZelkMeetingForceMasterType::speaker);
  unpin();
  EXPECT_TRUE(content->codeAssessmentInfo.show);
  EXPECT_EQ(content->codeAssessmentInfo.reason, R::stickevent);
  EXPECT_TRUE(logged("收到置顶取消事件后，自动恢复为[代码考核]模式"));
}

// A layout switch closes the space silently, unlike a pin on the code assessment, and records
// conflayoutevent, from which the switch back to speaker may reopen it.
TEST_F(HRSpaceTest, GalleryClosesTheInterviewSpaceWithoutAToastAndSpeakerReopensIt) {
  content->refreshInterviewSpace(true, R::joindefault);
  clock.runUntilIdle();
  host.clearSent();
  layout(ZelkVideoDisplayMode::gallery);
  EXPECT_FALSE(content->interviewSpaceInfo.show);
  EXPECT_EQ(content->interviewSpaceInfo.reason, R::conflayoutevent);
  EXPECT_TRUE(toasts().empty());
  layout(ZelkVideoDisplayMode::speaker);
  EXPECT_TRUE(content->interviewSpaceInfo.show);

  // Closed by hand: a switch back to speaker leaves it closed.
  ASSERT_TRUE(bar->onButtonClick(ConfButton::interview));
  clock.runUntilIdle();
  EXPECT_EQ(content->interviewSpaceInfo.reason, R::manual);
  // The gallery switch finds the space closed by hand and has to leave the reason manual; with
  // conflayoutevent in its place, the next switch would open it again.
  layout(ZelkVideoDisplayMode::gallery);
  layout(ZelkVideoDisplayMode::speaker);
  EXPECT_FALSE(content->interviewSpaceInfo.show);
}

// The small and screen-share styles hide both entries. In the other two styles the interview entry
// shows without a coding address, while the coding entry needs one that is not empty.
TEST_F(HRSpaceTest, EntriesByWindowStyleAndCodingAddress) {
  struct Case {
    const char* name;
    ConfMainWndStyle style;
    std::optional<std::string> codingUrl;
    bool coding;
    bool interview;
  };
  const std::vector<Case> cases = {
      {"normal", ConfMainWndStyle::normal, "https://code.example/room", true, true},
      {"fullscreen", ConfMainWndStyle::fullscreen, "https://code.example/room", true, true},
      {"small", ConfMainWndStyle::small, "https://code.example/room", false, false},
      {"screenShare", ConfMainWndStyle::screenShare, "https://code.example/room", false, false},
      {"empty coding address", ConfMainWndStyle::normal, "", false, true},
      {"no coding address", ConfMainWndStyle::normal, std::nullopt, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeInterview(c.codingUrl);
    window->setStyle(c.style);
    EXPECT_EQ(content->isShowCodeAssetmentEntry(), c.coding);
    EXPECT_EQ(content->isShowInterviewSpaceEntry(), c.interview);
  }
  // An empty coding address never opens the panel.
  window->setStyle(ConfMainWndStyle::normal);
  // The window is in normal style here, so the empty address is the one thing left that can keep
  // the panel closed.
  makeInterview("");
  host.clearSent();
  content->refreshCodeAssetment(true, R::joindefault);
  clock.runUntilIdle();
  EXPECT_FALSE(content->codeAssessmentInfo.show);
  EXPECT_TRUE(messages("open_coding_pannel").empty());
}

// The numbers go through the overload that takes an integer, as reasons from host events do. 9 and
// -1 lie outside the range, and the throw comes before any change: both panels stay closed and no
// message follows.
TEST_F(HRSpaceTest, AReasonOutsideTheReasonsFails) {
  EXPECT_THROW(content->updateInterviewSpaceStatus(true, int64_t{9}), MeetingRangeError);
  EXPECT_THROW(content->updateCodeAssetmentStatus(true, int64_t{-1}), MeetingRangeError);
  clock.runUntilIdle();
  EXPECT_FALSE(content->interviewSpaceInfo.show);
  EXPECT_FALSE(content->codeAssessmentInfo.show);
  EXPECT_TRUE(messages("open_interview_space").empty());
}

TEST_F(HRSpaceTest, TheBookingInformationOpensTheInterviewSpaceAndTheVideoList) {
  // Starts from the member list, so the video list found later shows that the notice switched it.
  window->setMemberPanelSel(ConfMemberPanelSel::memberList);
  window->onBookingInfoDidChanged();
  clock.runUntilIdle();
  EXPECT_TRUE(content->interviewSpaceInfo.show);
  EXPECT_EQ(content->interviewSpaceInfo.reason, R::joindefault);
  EXPECT_EQ(window->memberPanelSel(), ConfMemberPanelSel::videoList);
  EXPECT_TRUE(logged("onBookingInfoDidChanged 尝试自动开面试空间"));
  // Once open, a second notice changes nothing.
  host.clearSent();
  window->onBookingInfoDidChanged();
  clock.runUntilIdle();
  EXPECT_TRUE(messages("open_interview_space").empty());
}

TEST_F(HRSpaceTest, TheEntryChecksNeedAConference) {
  // This copy keeps the conference alive while the service has none, and it is put back at the end
  // for the teardown. The checks between are EXPECT, which go on after a failure, so the restore
  // is reached.
  auto held = service().currentConf;
  service().currentConf = nullptr;
  EXPECT_THROW(content->isShowCodeAssetmentEntry(), std::logic_error);
  EXPECT_THROW(content->canAutoOpenCodeAssetment(), std::logic_error);
  // Without a conference this check answers false, while the two code assessment checks above
  // throw.
  EXPECT_FALSE(content->canAutoOpenInterviewSpace());
  service().currentConf = held;
}

}  // namespace
