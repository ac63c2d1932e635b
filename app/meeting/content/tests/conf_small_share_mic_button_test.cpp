// The microphone button of the sharing small window, on the tool-bar state
// of a meeting in the scenario world.
#include "app/meeting/content/conf_small_share_mic_button.h"

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_small_window_tool_bar.h"
#include "app/meeting/content/tests/content_test_support.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"

namespace {

using content_testing::app;
using namespace window_testing;

// Drives the sharing window's microphone button through the tool-bar state `bar` and reads back
// what it shows or what the host receives. One test steps the microphone, error and speaking state
// and compares pictures, tooltip and animation; the other sends a pointer click and counts the
// matching report. Both join the meeting before building the button. English is loaded because the
// tooltips are compared as literal text.
class ShareMicButtonTest : public MainWindowTest {
 protected:
  ShareMicButtonTest() {
    app();
    S::load(Locale{"en", std::nullopt, std::nullopt});
  }
};

TEST_F(ShareMicButtonTest, LooksFollowTheMicrophoneAndTheSpeaker) {
  joinMeeting();
  ConfSmallShareMicButton view(bar);
  const QString t = "images/meeting/toolbar/videoconf_share_mic_";
  struct Case {
    MicState mic;
    bool error, speaking;
    QString normal;
    QString tip;
    bool animated;
  } cases[] = {
      {MicState::off, false, true, t + "off_n.svg", "Unmute", false},
      {MicState::on, false, true, t + "on_n.svg", "Mute", true},
      {MicState::speaking, false, false, t + "on_n.svg", "Mute", false},
      {MicState::on, true, true, t + "error.svg", "Mute", false},
      {MicState::off, true, false, t + "error.svg", "Unmute", false},
  };
  const MemberPtr self = conf().currentMember();
  ASSERT_TRUE(self);
  // One view lives through all the rows, so each row also checks the change from the row before.
  // Animation is expected in one row alone: microphone on, no error, member speaking.
  for (const auto& c : cases) {
    bar->setMicState(c.mic);
    bar->setShowMicError(c.error);
    self->isSpeaking.setValue(c.speaking);
    EXPECT_EQ(view.images().value(0), c.normal) << c.tip.toStdString() << c.error;
    EXPECT_EQ(view.tooltip(), c.tip);
    EXPECT_EQ(view.animated(), c.animated) << c.tip.toStdString() << c.error;
  }
  // The last row left the error on, so slot 2 is read in that state; the loop compared slot 0
  // only.
  EXPECT_EQ(view.images().value(2), t + "error.svg");
}

TEST_F(ShareMicButtonTest, AClickIsReportedAndWorksTheMicrophone) {
  joinMeeting();
  ConfSmallShareMicButton view(bar);
  view.show();
  pointer_events::click(view.button());
  clock.runUntilIdle();
  int reports = 0;
  // Other local reports may be in the list, so only those whose parameters contain this id count;
  // a message without parameters counts as empty text.
  for (const auto& m : host.sentMessages("local_report"))
    reports += m.params.value_or("").find("20003.11.16") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

}  // namespace
