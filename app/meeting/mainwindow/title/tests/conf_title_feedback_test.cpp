// The title bar's feedback entry: the one-time hint flag, the page opened
// through the feedback service with the conference's feedback data, and
// the anonymous flag the detail page reads.
#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/meeting/model/data/meeting_query_records.h"
#include "app/meeting/model/report/feed_back_extensions.h"

namespace {

using namespace main_window_testing;

// Tests call make() themselves, because some must change the host's answers before the model
// exists. By then the conference is current and ongoing, and the host reports a reachable network.
class ConfTitleFeedbackTest : public MainWindowStatesTest {
 protected:
  ConfTitleFeedbackTest() {
    S::load(Locale{"en", std::nullopt, std::nullopt});
    host.answerHostEvent("network_reachability_status", Value(int64_t{1}));
    conference = current(ConfClientStatus::onGoing);
    conference->traceId = "10001_770001_1";
  }
  ~ConfTitleFeedbackTest() override {
    // The model is null here when a test never made it or gave it up with reset(). This body runs
    // before the base destructor takes the conference source away.
    if (title) title->dispose();
  }
  void make() {
    title = ConfTitleBarViewModel::create();
    // The listener joins after create(), so the count holds only changes that a test causes
    // afterwards.
    title->addListener([this] { ++notified; });
  }
  int feedbackReports() const {
    int count = 0;
    // Searches the raw text, so an id inside a nested JSON string counts too; a message without
    // params is passed over.
    for (const auto& m : host.sentMessages("local_report"))
      if (m.params && m.params->find("20003.9.14") != std::string::npos) ++count;
    return count;
  }

  std::shared_ptr<Conference> conference;
  std::shared_ptr<ConfTitleBarViewModel> title;
  int notified = 0;
};

TEST_F(ConfTitleFeedbackTest, TheHintIsOfferedOnceWhenTheModelIsMade) {
  make();
  EXPECT_TRUE(title->showFeedbackToast());
  // The hint clears it; clearing again tells nobody.
  title->setShowFeedbackToast(false);
  EXPECT_EQ(notified, 1);
  title->setShowFeedbackToast(false);
  EXPECT_EQ(notified, 1);
}

TEST_F(ConfTitleFeedbackTest, TheButtonOpensThePageWithTheConferencesFeedbackData) {
  make();
  title->openFeedbackPage();
  clock.runUntilIdle();
  // A plain info line under the title bar's tag, not the meeting-log form.
  bool plain = false;
  // Other log events may be among the messages, so one match is enough. Missing params parse as an
  // empty object, which fails both comparisons.
  for (const auto& m : host.sentMessages("log_event")) {
    const Json line = Json::parse(m.params.value_or("{}"));
    plain |= line.value("msg", "") == "[ConfTitleBar]--openFeedbackPage" &&
             line.value("log_level", "") == "i";
  }
  EXPECT_TRUE(plain);
  EXPECT_FALSE(logged("[VideoConf][ui]openFeedbackPage"));
  const auto pages = host.sentMessages("feedback");
  ASSERT_EQ(pages.size(), 1u);
  const Json params = Json::parse(pages[0].params.value_or("{}"));
  EXPECT_EQ(params["feedback_info"], conference->toFeedbackJson());
  EXPECT_EQ(params["feedback_info"]["trace_id"], *conference->traceId);
  EXPECT_EQ(params["task_info"]["front"], "1");
  EXPECT_EQ(params["task_info"]["conf_info"]["cid"], conference->cid);
  // The page replaces the hint.
  EXPECT_FALSE(title->showFeedbackToast());
  // The button's own click report (video) besides the service's.
  EXPECT_EQ(feedbackReports(), 2);
  const auto reports = host.sentMessages("local_report");
  bool video = false;
  for (const auto& m : reports) {
    if (!m.params || m.params->find("20003.9.14") == std::string::npos) continue;
    Json report = Json::parse(*m.params);
    // A report can carry its body as JSON text under "data"; that text is parsed a second time, so
    // rep_params is found at the top in either form.
    if (report.contains("data")) report = Json::parse(report["data"].get<std::string>());
    if (report["rep_params"].value("rodezi", "") == "0") video = true;
  }
  EXPECT_TRUE(video);
}

TEST_F(ConfTitleFeedbackTest, APageForAnotherConferenceCarriesThatConference) {
  make();
  // The fixture's conference stays the current one, so the page has to take cid 4242 from the
  // argument.
  auto other = meetingRecord(4242);
  title->onOpenFeedbackPage(other);
  other.reset();  // the body is built on the record the page was opened for
  clock.runUntilIdle();
  const auto pages = host.sentMessages("feedback");
  ASSERT_EQ(pages.size(), 1u);
  const Json params = Json::parse(pages[0].params.value_or("{}"));
  EXPECT_EQ(params["task_info"]["conf_info"]["cid"], 4242);
  EXPECT_FALSE(title->showFeedbackToast());
}

TEST_F(ConfTitleFeedbackTest, WithoutTheNetworkNoPageOpens) {
  // Replaces the constructor's answer of 1 before the model is made. No page opens, so the hint
  // stays on.
  host.answerHostEvent("network_reachability_status", Value(int64_t{0}));
  make();
  title->openFeedbackPage();
  clock.runUntilIdle();
  EXPECT_TRUE(host.sentMessages("feedback").empty());
  EXPECT_TRUE(title->showFeedbackToast());
}

TEST_F(ConfTitleFeedbackTest, AnonymousFollowsTheCurrentUser) {
  make();
  // The flag is optional, and unset reads as false, just like an explicit false. One model serves
  // all three checks, so it has to see each change of the user.
  directory.current_->isAnonymous.reset();
  EXPECT_FALSE(title->isAnonymous());
  directory.current_->isAnonymous = true;
  EXPECT_TRUE(title->isAnonymous());
  directory.current_->isAnonymous = false;
  EXPECT_FALSE(title->isAnonymous());
}

TEST_F(ConfTitleFeedbackTest, ADisposedModelHearsNoMoreFeedback) {
  make();
  title->dispose();
  auto feedback = ZelkMeetingModuleCenter::shared().feedbackService();
  // The call goes to the service and not to the model, so it shows that a disposed model no longer
  // reacts to it.
  feedback->notifyOpenFeedbackPage(conference);
  clock.runUntilIdle();
  EXPECT_TRUE(host.sentMessages("feedback").empty());
  // Leaves the pointer null, so the fixture's destructor does not dispose the model a second time.
  title.reset();
}

TEST_F(ConfTitleFeedbackTest, TheDetailPageGetsTheBookedMeeting) {
  make();
  conference->bookingInfo.queryInfo = std::make_shared<MeetingQueryInfo>();
  conference->bookingInfo.queryInfo->subject = "Weekly";
  conference->bookingInfo.queryInfo->pin = "123";
  const auto detail = engine::testing::awaitTask(clock, title->getMeetingDetailEntity());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->toJson()["pin"], "123");
  // The query info is still in place; the lock alone turns the answer to nullopt.
  conference->locked = true;
  EXPECT_EQ(engine::testing::awaitTask(clock, title->getMeetingDetailEntity()), std::nullopt);
}

}  // namespace
