// The smart-record privacy notice on the real tool-bar state: when it shows
// (an interview waits for its own notice first), where it stands beside the
// right panel, and what "I know" does.
#include "app/meeting/ai/conf_smart_record_privacy.h"

#include <QLabel>
#include <QTextDocument>

#include "app/meeting/mainwindow/toolbar/tests/tool_bar_fixture.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

using namespace toolbar_testing;

class ConfSmartRecordPrivacyTest : public ToolBarTest {
 protected:
  ConfSmartRecordPrivacyTest() {
    ensureTestApplication();
    conference = current(ConfClientStatus::onGoing);
    page = std::make_unique<QWidget>();
    page->resize(1280, 800);
    notice = new ConfSmartRecordPrivacy(bar, nullptr, page.get());
    notice->setGeometry(0, 0, 1280, 800);
    page->show();
  }
  void showState(bool show, const std::string& tip = "Host enabled smart recording") {
    bar->setRecordPrivacyState(std::make_shared<RecordPrivacyState>(RecordPrivacyState{show, tip}));
    clock.runUntilIdle();
  }
  std::vector<std::string> asrCalls() const {
    std::vector<std::string> out;
    for (const auto& call : host.rtcCalls)
      if (call.rfind("asrSubscribe", 0) == 0)
        out.push_back(call.find("\"enableAsrSubscribe\":true") != std::string::npos ? "on" : "off");
    return out;
  }

  std::shared_ptr<Conference> conference;
  std::unique_ptr<QWidget> page;
  ConfSmartRecordPrivacy* notice = nullptr;
};

TEST_F(ConfSmartRecordPrivacyTest, AShownStateShowsTheNoticeCentred100BelowTheTop) {
  EXPECT_FALSE(notice->panel()->isVisible());
  showState(true);
  ASSERT_TRUE(notice->panel()->isVisible());
  EXPECT_EQ(notice->panel()->geometry(), QRect((1280 - 410) / 2, 100, 410, 86));
  EXPECT_EQ(notice->reasonLabel()->text(), "Host enabled smart recording");
  // The English policy line is longer than the room beside the button: it
  // wraps there, whole, instead of running under the button.
  const QLabel* policy = notice->policyLabel();
  QTextDocument shown;
  shown.setHtml(policy->text());
  EXPECT_EQ(shown.toPlainText().toStdString(),
            "remaining in the meeting is considered as agreement. Privacy policy")
      << "the sentence and its link apart";
  EXPECT_FALSE(policy->geometry().intersects(notice->button()->geometry()));
  EXPECT_LE(policy->heightForWidth(policy->width()), policy->height());
  EXPECT_LE(policy->geometry().bottom(), notice->panel()->height());
  EXPECT_EQ(notice->mask(), QRegion(notice->panel()->geometry()));
  EXPECT_TRUE(logged("recordPrivacyState : true"));
  // Beside an open right panel it is centred in the width left of it.
  EXPECT_EQ(ConfSmartRecordPrivacy::panelFrame(QSize(1280, 800), true),
            QRect((1280 - 332 - 410) / 2, 100, 410, 86));
  page->resize(1000, 700);
  notice->setGeometry(0, 0, 1000, 700);
  EXPECT_EQ(notice->panel()->geometry().left(), (1000 - 410) / 2);
  showState(false);
  EXPECT_FALSE(notice->panel()->isVisible());
  EXPECT_TRUE(notice->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(ConfSmartRecordPrivacyTest, AnInterviewWaitsForItsOwnPrivacyNotice) {
  conference->meetingSource = MeetingSource::interview;
  showState(true);
  EXPECT_FALSE(notice->panel()->isVisible());
  bar->setShowedHrSpacePrivacy(true);
  clock.runUntilIdle();
  EXPECT_TRUE(notice->panel()->isVisible());
}

TEST_F(ConfSmartRecordPrivacyTest, IKnowTurnsTheCaptionsOnAndHidesTheNotice) {
  showState(true);
  host.rtcCalls.clear();
  notice->onButtonClick();
  clock.runUntilIdle();
  EXPECT_EQ(asrCalls(), (std::vector<std::string>{"on"}));
  ASSERT_NE(bar->recordPrivacyState(), nullptr);
  EXPECT_FALSE(bar->recordPrivacyState()->show);
  EXPECT_EQ(bar->recordPrivacyState()->tip, "");
  EXPECT_FALSE(notice->panel()->isVisible());
  // With the captions already on, only the notice changes.
  showState(true);
  host.rtcCalls.clear();
  notice->onButtonClick();
  clock.runUntilIdle();
  EXPECT_TRUE(asrCalls().empty());
  EXPECT_FALSE(notice->panel()->isVisible());
  // The policy link asks the host to open the configured page.
  host.clearSent();
  notice->openPolicy();
  clock.runUntilIdle();
  const auto opened = host.sentMessages("open_url");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(Json::parse(*opened[0].params)["url"], notice->policyUrl());
}

}  // namespace
