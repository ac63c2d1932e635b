// The idle hang-up reminder and the feedback hint against their state
// holders on the virtual clock: what shows when, what follows the
// countdown, and what each button does.
#include "app/meeting/bars/conf_hung_up_toast.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <QPushButton>
#include <cstdlib>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_main_content_toasts.h"
#include "app/meeting/extras/howling_suppressing/howling_toast_page.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/toolbar/tests/tool_bar_fixture.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace toolbar_testing {
namespace {

// Runs the notices on the tool bar fixture, with the idle countdown reading the virtual clock, so
// that a test moves the seconds itself.
class ConfContentToastTest : public ToolBarTest {
 protected:
  ConfContentToastTest() {
    ensureTestApplication();
    // The clock is set for the whole class and captures this fixture, so the destructor has to
    // clear it before the fixture goes.
    ConfMainContentStateChangeNotifier::setIdleClock([this] { return clock.now(); });
  }
  ~ConfContentToastTest() override {
    ConfMainContentStateChangeNotifier::setIdleClock(nullptr);
    S::load(Locale{"en", std::nullopt, std::nullopt});
  }
  // Collects one field from the reports sent under `id`, in order. Each report must hold `key` as
  // text. Comparing the whole list also catches a report sent twice.
  std::vector<std::string> reportTypes(const std::string& id, const char* key) const {
    std::vector<std::string> out;
    for (const auto& r : reportsOf(id)) out.push_back(r[key].get<std::string>());
    return out;
  }
};

// Needs no fixture: the conversion is a static function of its text. Whole minutes carry no
// decimals, so "120" gives "2".
TEST(ConfHungUpToastWaitTest, TheWaitReadsInMinutes) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"120", "2"}, {"90", "1.5"}, {"60", "1"}, {"30", "0.5"}, {"0", "0"},
      // A wait that is no round fraction of a minute keeps every digit it has.
      {"100", "1.6666666666666667"}, {"45", "0.75"}};
  for (const auto& [seconds, minutes] : cases)
    EXPECT_EQ(ConfHungUpToast::getActionWaitTime(seconds), minutes) << seconds;
}

TEST_F(ConfContentToastTest, TheReminderCountsDownAndContinueGivesTheBarsBack) {
  current(ConfClientStatus::onGoing);
  for (const char* lang : {"zh", "en"}) {
    SCOPED_TRACE(lang);
    S::load(Locale{lang, std::nullopt, std::nullopt});
    auto content = ConfMainContentStateChangeNotifier::create();
    auto members = ConfMemberListViewModel::create();
    ConfHungUpToast toast(content, bar, members);
    toast.show();
    const bool en = std::string(lang) == "en";
    // The size depends on the language alone and is already right before any reminder is up.
    EXPECT_EQ(toast.size(), QSize(316, en ? 118 : 102));
    // The toast widget itself is shown, but its content stays hidden until the idle state asks for
    // it.
    EXPECT_FALSE(toast.continueButton()->isVisible());

    // The first value is the countdown in seconds, the second the idle time. The message gives
    // both in minutes, 600 / 60 = 10 and 120 / 60 = 2, while the End button keeps the seconds.
    content->showIdleToast("120", "600");
    // The change reaches the toast as scheduled work, so it has to run before the widgets are
    // read.
    clock.flush();
    ASSERT_TRUE(content->idleShouldCancel());
    ASSERT_TRUE(toast.continueButton()->isVisible());
    EXPECT_EQ(toast.body().toStdString(), S().idle_hungup_toast("10", "2"));
    EXPECT_EQ(toast.stopButton()->widget().text->toStdString(), S().idle_hungup_toast_end("120"));
    EXPECT_EQ(toast.continueButton()->pos(), en ? QPoint(144, 82) : QPoint(114, 66));
    // In both languages the button ends 12 from the right and bottom edges: 228 + 76 = 198 + 106 =
    // 304 of 316, and 82 + 24 = 106 of 118 or 66 + 24 = 90 of 102.
    EXPECT_EQ(toast.stopButton()->geometry(), en ? QRect(228, 82, 76, 24) : QRect(198, 66, 106, 24));
    if (const char* dir = std::getenv("VELACORD_TOAST_SCREENSHOT"))
      renderWidget(&toast).save(QString("%1/idle-hangup-toast-%2.png").arg(dir, lang), "PNG");

    // A second later only the End button's text changed, in place.
    _HoverImageButtonState* stop = toast.stopButton();
    _HoverImageButtonState* goOn = toast.continueButton();
    clock.advance(1000);
    // Comparing the pointers shows that the buttons were updated and not rebuilt.
    EXPECT_EQ(toast.stopButton(), stop);
    EXPECT_EQ(toast.continueButton(), goOn);
    EXPECT_EQ(stop->widget().text->toStdString(), S().idle_hungup_toast_end("119"));

    // The bars take no clicks while the reminder is up; Continue ends that.
    window->idle = true;
    host.clearSent();
    // Calls the button's callback directly, without a mouse event.
    goOn->widget().onTap();
    EXPECT_FALSE(content->idleShouldCancel());
    EXPECT_FALSE(goOn->isVisible());
    EXPECT_TRUE(members->buttonEnable());
    // Continue is reported as type 1; the End button's test expects type 2 under the same id.
    EXPECT_EQ(reportTypes("20003.9.67", "type"), (std::vector<std::string>{"1"}));
    // The countdown stopped with it.
    clock.advance(5000);
    // Five more seconds pass and the text stays at 119; a running countdown would show 114.
    EXPECT_EQ(stop->widget().text->toStdString(), S().idle_hungup_toast_end("119"));
    // The window belongs to the fixture and outlives this pass, so the next language must find it
    // not idle.
    window->idle = false;
  }
}

// The rows and columns of `area` in `picture` that hold light ink (the
// notices' white text on their dark box), as {top, bottom, left, right};
// all -1 when there is none.
struct Ink {
  // Inclusive pixel positions in the picture, not relative to the searched area.
  int top = -1, bottom = -1, left = -1, right = -1;
};
Ink lightInk(const QImage& picture, QRect area) {
  Ink ink;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      // All three channels must reach 150. Against the reference box's red of 43, a pixel half
      // covered by white has about 149, so roughly the half-covered pixels and brighter ones count
      // as ink.
      if (c.red() < 150 || c.green() < 150 || c.blue() < 150) continue;
      // Rows are scanned downwards, so the first hit is the top and the latest one the bottom.
      // Left and right need a comparison, because every row starts again at the left.
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      ink.right = std::max(ink.right, x);
    }
  return ink;
}

// The ink of `text` in `font` drawn with its first line's top-left corner
// at `at` on a dark box of `size`, cut only by the box.
Ink referenceInk(const QFont& font, const QString& text, QPoint at, QSize size, QRect area) {
  // The picture has the notice's own size, so text running past the box is cut at the same place
  // in both.
  QImage picture(size, QImage::Format_ARGB32);
  picture.fill(QColor(0x2B, 0x2D, 0x33));
  QPainter p(&picture);
  p.setFont(font);
  p.setPen(Qt::white);
  // The rectangle is far larger than the picture and no wrapping is asked for, so it neither
  // breaks nor cuts the text.
  p.drawText(QRect(at, QSize(10000, 1000)), Qt::AlignLeft | Qt::AlignTop, text);
  p.end();
  // Measured over the same area as the drawn notice, so the two results compare directly.
  return lightInk(picture, area);
}

// One pixel of play on each side allows for differences in edge smoothing, while text placed two
// pixels off still fails.
void expectSameInk(const Ink& drawn, const Ink& reference) {
  EXPECT_NEAR(drawn.top, reference.top, 1);
  EXPECT_NEAR(drawn.bottom, reference.bottom, 1);
  EXPECT_NEAR(drawn.left, reference.left, 1);
  EXPECT_NEAR(drawn.right, reference.right, 1);
}

// The base style with its family replaced. It has to match the font the notices draw with, or the
// widths of the ink would differ even for text in the right place.
QFont toastFont(double size, int weight = 400) {
  QFont font = baseTextStyle(size, weight).font;
  font.setFamily(QStringLiteral("PingFang SC"));
  return font;
}

// The texts stand where their lines are placed, the reminder's title at
// (12, 8), its message at (12, 34) cut only by the box, the hint's at
// (20, 16): measured on the drawn notices against the same texts drawn
// there.
TEST_F(ConfContentToastTest, TheTextsStartWhereTheirLinesArePlaced) {
  current(ConfClientStatus::onGoing);
  for (const char* lang : {"zh", "en"}) {
    SCOPED_TRACE(lang);
    S::load(Locale{lang, std::nullopt, std::nullopt});
    auto content = ConfMainContentStateChangeNotifier::create();
    // No member list is given; this test never taps Continue, so it needs none.
    ConfHungUpToast toast(content, bar, nullptr);
    toast.show();
    content->showIdleToast("90", "600");
    clock.flush();
    const QImage reminder = renderWidget(&toast);
    // Ends at row 29, above the message that starts at 34, so only the title's ink is measured.
    const QRect titleArea(0, 0, 316, 30);
    {
      SCOPED_TRACE("title");
      expectSameInk(lightInk(reminder, titleArea),
                    referenceInk(toastFont(14, 500), QString::fromStdString(S().idle_hungup_toast_title()),
                                 QPoint(12, 8), toast.size(), titleArea));
    }
    // Runs from row 31 to just above the buttons, whose light labels would otherwise count as
    // message ink.
    const QRect bodyArea(0, 31, 316, toast.continueButton()->y() - 31);
    {
      SCOPED_TRACE("message");
      expectSameInk(lightInk(reminder, bodyArea),
                    referenceInk(toastFont(12), toast.body(), QPoint(12, 34), toast.size(), bodyArea));
    }
    // Stopped here, as runUntilIdle() below works on the same clock and would otherwise run the
    // countdown too.
    content->stopIdleTimer();

    auto titleBar = ConfTitleBarViewModel::create();
    ConfFeedbackToast hint(titleBar);
    hint.show();
    // Stops short of the button, whose label would extend the ink to the right.
    const QRect hintArea(0, 0, hint.feedbackButton()->x() - 1, 54);
    {
      SCOPED_TRACE("hint");
      expectSameInk(lightInk(renderWidget(&hint), hintArea),
                    referenceInk(toastFont(14), QString::fromStdString(S().titlebar_feedback_toast()),
                                 QPoint(20, 16), hint.size(), hintArea));
    }
    titleBar->dispose();
    clock.runUntilIdle();
  }
}

TEST_F(ConfContentToastTest, EndStopsTheCountdownAndEndsTheMeetingForEverybody) {
  current(ConfClientStatus::onGoing, /*selfHost=*/true);
  auto content = ConfMainContentStateChangeNotifier::create();
  ConfHungUpToast toast(content, bar, nullptr);
  content->showIdleToast("90", "300");
  clock.flush();
  // 300 / 60 = 5 idle minutes and 90 / 60 = 1.5 to wait.
  EXPECT_EQ(toast.body().toStdString(), S().idle_hungup_toast("5", "1.5"));
  // From here on only what the End button causes is recorded.
  host.clearSent();
  toast.stopButton()->widget().onTap();
  // The hang-up goes on as scheduled work after the tap, so it is run to its end before the report
  // and the log are read.
  clock.runUntilIdle();
  EXPECT_EQ(reportTypes("20003.9.67", "type"), (std::vector<std::string>{"2"}));
  // The log line tells ending the meeting for everybody from merely leaving it, which the report's
  // type does not show.
  EXPECT_TRUE(logged("hangupAll 全员挂断"));
}

TEST_F(ConfContentToastTest, TheFeedbackHintHidesAfterFiveSecondsOrOnItsButton) {
  auto conference = current(ConfClientStatus::onGoing);
  S::load(Locale{"en", std::nullopt, std::nullopt});
  // The first pass lets the time run out, the second taps the button; both must end with the hint
  // hidden.
  for (bool click : {false, true}) {
    SCOPED_TRACE(click);
    host.clearSent();
    auto title = ConfTitleBarViewModel::create();
    // The flag is up as soon as the view model exists, before there is a toast to show it.
    ASSERT_TRUE(title->showFeedbackToast());
    ConfFeedbackToast toast(title);
    toast.show();
    EXPECT_EQ(toast.size(), QSize(600, 54));
    ASSERT_TRUE(toast.feedbackButton()->isVisible());
    // 20 from the right edge, so x = 494, and centred in the height: (54 - 24) / 2 = 15.
    EXPECT_EQ(toast.feedbackButton()->geometry(), QRect(600 - 20 - 86, 15, 86, 24));
    const std::string uid = std::to_string(conference->currentMember()->uid);
    // Showing the hint is reported once with the member's uid; a tap is reported under an id of
    // its own.
    EXPECT_EQ(reportTypes("20003.9.63", "uid"), (std::vector<std::string>{uid}));
    if (const char* dir = std::getenv("VELACORD_TOAST_SCREENSHOT"); dir && !click)
      renderWidget(&toast).save(QString("%1/feedback-toast-en.png").arg(dir), "PNG");
    if (click) {
      toast.feedbackButton()->widget().onTap();
      EXPECT_FALSE(title->showFeedbackToast());
      EXPECT_EQ(reportTypes("20003.9.62", "uid"), (std::vector<std::string>{uid}));
    } else {
      // Checks the limit from both sides: still up one millisecond before it, gone on the next.
      clock.advance(ConfFeedbackToast::kVisibleMs - 1);
      EXPECT_TRUE(toast.feedbackButton()->isVisible());
      clock.advance(1);
      EXPECT_FALSE(title->showFeedbackToast());
    }
    EXPECT_FALSE(toast.feedbackButton()->isVisible());
    title->dispose();
    clock.runUntilIdle();
  }
}

// Whether a click at `at` on `area` reaches `toast`, rather than what lies
// beneath it.
bool takesClickAt(QWidget& area, QWidget* toast, QPoint at) {
  // childAt() gives the innermost visible child, often a label or button inside the notice, hence
  // the ancestor test. It passes over widgets that are transparent for the mouse and gives null
  // where no child lies.
  QWidget* hit = area.childAt(at);
  return hit && (hit == toast || toast->isAncestorOf(hit));
}

TEST_F(ConfContentToastTest, TheNoticesStandCentredOverTheContentAndTakeClicksOnlyWhileUp) {
  current(ConfClientStatus::onGoing);
  S::load(Locale{"en", std::nullopt, std::nullopt});
  auto content = ConfMainContentStateChangeNotifier::create();
  auto members = ConfMemberListViewModel::create();
  auto title = ConfTitleBarViewModel::create();
  QWidget area;
  area.resize(1000, 700);
  // On the heap, because the test deletes it while the area and the holders are still alive.
  auto* toasts = new ConfMainContentToasts(&area, {content, bar, members, title});
  area.show();
  HowlingSuppressingToastPage* howling = toasts->howling();
  ConfHungUpToast* hungUp = toasts->hungUp();
  EXPECT_EQ(howling->pos(), QPoint(300, 100));
  // Centred by its width of 316, so x is 342 here and (600 - 316) / 2 = 142 after the resize; the
  // distance from the top does not change.
  EXPECT_EQ(hungUp->pos(), QPoint((1000 - 316) / 2, 60));
  area.resize(600, 400);
  EXPECT_EQ(howling->pos(), QPoint(100, 100));
  EXPECT_EQ(hungUp->pos(), QPoint(142, 60));
  // No feedback hint outside interviews.
  EXPECT_EQ(toasts->feedback(), nullptr);

  // Points where only one of the two lies: the reminder's top, the notice's
  // bottom below the reminder.
  const QPoint reminderOnly(300, 65);
  const QPoint noticeOnly(300, 183);
  // Both notices are already placed here, yet clicks must pass through them until they are up.
  EXPECT_FALSE(takesClickAt(area, hungUp, reminderOnly));
  EXPECT_FALSE(takesClickAt(area, howling, noticeOnly));

  content->showIdleToast("120", "600");
  clock.flush();
  EXPECT_TRUE(takesClickAt(area, hungUp, reminderOnly));
  bar->setShowHowlingToast(true);
  EXPECT_TRUE(howling->gotItButton()->isVisible());
  // Both notices are up now, and the lower part of the howling notice stays reachable beneath the
  // reminder.
  EXPECT_TRUE(takesClickAt(area, howling, noticeOnly));
  if (const char* dir = std::getenv("VELACORD_TOAST_SCREENSHOT"))
    renderWidget(&area).save(QString("%1/content-toasts-en.png").arg(dir), "PNG");

  howling->gotItButton()->click();
  EXPECT_FALSE(bar->showHowlingToast());
  // One notice going down must not take the other along: the reminder is still up and is closed by
  // its own button next.
  EXPECT_FALSE(takesClickAt(area, howling, noticeOnly));
  hungUp->continueButton()->widget().onTap();
  EXPECT_FALSE(takesClickAt(area, hungUp, reminderOnly));

  // The notices go with their placer, before the holders they read.
  delete toasts;
  // Deleting the placer has to remove every widget it put into the area.
  EXPECT_TRUE(area.findChildren<QWidget*>().isEmpty());
  title->dispose();
  clock.runUntilIdle();
}

TEST_F(ConfContentToastTest, TheFeedbackHintComesWhenAnInterviewsNetworkTurnsBad) {
  S::load(Locale{"en", std::nullopt, std::nullopt});
  struct Case {
    MeetingSource source;
    MemberNetworkStatus status;
    bool hint;
  };
  // Only an interview with a bad network brings the hint. A lost connection does not count as bad,
  // and a bad network outside interviews changes nothing.
  const std::vector<Case> cases{{MeetingSource::interview, MemberNetworkStatus::bad, true},
                                {MeetingSource::interview, MemberNetworkStatus::medium, false},
                                {MeetingSource::interview, MemberNetworkStatus::disconnect, false},
                                {MeetingSource::unknown, MemberNetworkStatus::bad, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.source) << "/"
                                      << static_cast<int>(c.status));
    auto conference = current(ConfClientStatus::onGoing);
    conference->meetingSource = c.source;
    auto content = ConfMainContentStateChangeNotifier::create();
    auto title = ConfTitleBarViewModel::create();
    QWidget area;
    area.resize(1000, 700);
    // Declared after the area and the holders, so it is destroyed before them.
    ConfMainContentToasts toasts(&area, {content, bar, nullptr, title});
    area.show();
    const MemberPtr self = conference->currentMember();
    self->networkQuality = std::make_shared<MemberNetworkQuality>();
    // The member's own status and the one in the notification are set alike, so the outcome does
    // not hang on which of them is read.
    self->networkQuality->status = c.status;
    service().notifyConferenceMemberChanged(*conference, self, std::nullopt, std::nullopt,
                                            std::nullopt, c.status);
    // Checks both ways: the hint must exist in the first case and must not in the others. Being
    // fatal, it also guards the pointer used below.
    ASSERT_EQ(toasts.feedback() != nullptr, c.hint);
    if (c.hint) {
      ConfFeedbackToast* hint = toasts.feedback();
      // Centred by its width of 600: (1000 - 600) / 2 = 200. The click point (205, 65) is then
      // five pixels inside its corner.
      EXPECT_EQ(hint->pos(), QPoint(200, 60));
      EXPECT_TRUE(hint->feedbackButton()->isVisible());
      EXPECT_TRUE(takesClickAt(area, hint, QPoint(205, 65)));
      // Its five seconds count from the bad network; it lets clicks through after.
      clock.advance(ConfFeedbackToast::kVisibleMs);
      EXPECT_FALSE(title->showFeedbackToast());
      EXPECT_FALSE(takesClickAt(area, hint, QPoint(205, 65)));
      // A recovered network takes it away.
      self->networkQuality->status = MemberNetworkStatus::good;
      service().notifyConferenceMemberChanged(*conference, self, std::nullopt, std::nullopt,
                                              std::nullopt, MemberNetworkStatus::good);
      // The hint is given up altogether here and not just hidden, so `hint` is not used after this
      // point.
      EXPECT_EQ(toasts.feedback(), nullptr);
    }
    title->dispose();
    clock.runUntilIdle();
  }
}

}  // namespace
}  // namespace toolbar_testing
