// The small meeting window's tool bar over the real state holders of a
// meeting in the scenario world: which bar each style shows, the
// microphone's looks, what a press moves and what a click does.
#include "app/meeting/bars/conf_small_window_tool_bar.h"

#include <QApplication>
#include <QDir>

#include "app/l10n/s.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace window_testing;
using Form = ConfSmallWindowToolBar::Form;

// Drives the window, tool-bar and member state holders and checks what the bar built on them
// shows, which host messages it sends and which state it changes. This fixture sends mouse events
// straight to a chosen widget, while the derived pointer fixture puts the bar inside a top-level
// window and lets events enter there. Drags are counted from the host messages, clicks from the
// bar's log lines. A test that needs the current member joins the meeting first, sets the styles,
// and then builds the bar. After a change the event loop, and where needed the test clock, must
// run before results are read.
class SmallWindowToolBarTest : public MainWindowTest {
 protected:
  SmallWindowToolBarTest() {
    widgetsApp();
    S::load(Locale{"en", std::nullopt, std::nullopt});
    members = ConfMemberListViewModel::create();
    // The replies are registered before a bar exists, so a drag or tooltip request from a test
    // finds its answer waiting.
    for (const char* e : {"start_drag_window", "show_tooltip", "hide_tooltip"})
      host.answerHostEvent(e, Value());
  }
  ~SmallWindowToolBarTest() override {
    // The bar was built on members, so it goes first; events still queued then run while the view
    // model is alive, and only after that is it disposed.
    bar_.reset();
    QApplication::processEvents();
    members->dispose();
  }
  ConfSmallWindowToolBar& make(QSize size = {200, 144}) {
    // Replaces any bar made before, so a reference from an earlier call is dead after this. The
    // bar has no parent here and is a window of its own.
    bar_ = std::make_unique<ConfSmallWindowToolBar>(window, bar, members);
    bar_->resize(size);
    bar_->show();
    QApplication::processEvents();
    return *bar_;
  }
  void styles(ConfMainWndStyle style, ConfSmallWndStyle small) {
    // Both styles are set before the events are processed, so a caller can read the bar's form for
    // the pair as soon as this returns.
    window->setStyle(style);
    window->setSmallStyle(small);
    QApplication::processEvents();
  }
  size_t drags() const { return host.sentMessages("start_drag_window").size(); }
  void press(QWidget* w, QPoint at) {
    // Sent directly to w, so no hit test decides the receiver: the point is in w's own coordinates
    // and the caller picks the widget. The global position is mapped from the same point to keep
    // the two consistent.
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    // On a release Qt names the button that changed but leaves it out of the buttons still held,
    // hence LeftButton followed by NoButton.
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
    // Work queued by the click on the test clock runs first, then the Qt events it may have
    // caused, so callers can check results at once.
    clock.runUntilIdle();
    QApplication::processEvents();
  }

  std::shared_ptr<ConfMemberListViewModel> members;
  std::unique_ptr<ConfSmallWindowToolBar> bar_;
};

TEST_F(SmallWindowToolBarTest, EachStyleShowsItsBar) {
  struct Case {
    ConfMainWndStyle style;
    ConfSmallWndStyle small;
    Form form;
  } cases[] = {
      {ConfMainWndStyle::small, ConfSmallWndStyle::normal, Form::fullHandle},
      {ConfMainWndStyle::screenShare, ConfSmallWndStyle::normal, Form::shareHandle},
      {ConfMainWndStyle::normal, ConfSmallWndStyle::normal, Form::nothing},
      {ConfMainWndStyle::zoomed, ConfSmallWndStyle::normal, Form::nothing},
      {ConfMainWndStyle::small, ConfSmallWndStyle::minimize, Form::expandButton},
      {ConfMainWndStyle::screenShare, ConfSmallWndStyle::maximum, Form::maximumStrip},
      {ConfMainWndStyle::small, ConfSmallWndStyle::floatball, Form::nothing},
  };
  // One bar goes through all the cases, so each step also checks that the buttons of the form
  // before it are gone.
  auto& view = make();
  for (const auto& c : cases) {
    styles(c.style, c.small);
    EXPECT_EQ(view.form(), c.form) << int(c.style) << int(c.small);
    const bool full = c.form == Form::fullHandle;
    // A button the form does not carry must be null, not merely hidden. The share handle, for
    // instance, has the full button but neither microphone nor camera.
    EXPECT_EQ(view.micButton() != nullptr, full);
    EXPECT_EQ(view.cameraButton() != nullptr, full);
    EXPECT_EQ(view.fullButton() != nullptr, full || c.form == Form::shareHandle);
    EXPECT_EQ(view.expandButton() != nullptr, c.form == Form::expandButton);
    EXPECT_EQ(view.miniButton() != nullptr, c.form == Form::maximumStrip);
  }
}

TEST_F(SmallWindowToolBarTest, TheMicrophoneShowsItsStateAndTheSpeaker) {
  joinMeeting();
  styles(ConfMainWndStyle::small, ConfSmallWndStyle::normal);
  auto& view = make();
  const QString kT = "images/meeting/toolbar/";
  // The error image wins over the microphone's state, while the tooltip keeps following that
  // state: off with an error still says "Use Microphone". The speaking layer needs three things
  // together: a microphone that is not off, no error and a speaking member. So on, no error,
  // speaking gives 1 layer, and dropping any one of them gives 0.
  struct Case {
    MicState mic;
    bool error, speaking;
    QString image;
    int layers;
    QString tip;
  } cases[] = {
      {MicState::off, false, true, kT + "videoconf_toolbar_mic_off_n.svg", 0, "Use Microphone"},
      {MicState::on, false, true, kT + "videoconf_toolbar_mic_on_n.svg", 1, "Disable Microphone"},
      {MicState::speaking, false, true, kT + "videoconf_toolbar_mic_on_n.svg", 1, "Disable Microphone"},
      {MicState::on, false, false, kT + "videoconf_toolbar_mic_on_n.svg", 0, "Disable Microphone"},
      {MicState::on, true, true, kT + "videoconf_toolbar_mic_error.svg", 0, "Disable Microphone"},
      {MicState::off, true, true, kT + "videoconf_toolbar_mic_error.svg", 0, "Use Microphone"},
  };
  // The speaking mark is taken from the current member, which is why the meeting is joined before
  // this test reads it.
  const MemberPtr self = conf().currentMember();
  ASSERT_TRUE(self);
  for (const auto& c : cases) {
    bar->setMicState(c.mic);
    bar->setShowMicError(c.error);
    self->isSpeaking.setValue(c.speaking);
    QApplication::processEvents();
    ASSERT_NE(view.micButton(), nullptr);
    EXPECT_EQ(view.micButton()->image(), c.image);
    EXPECT_EQ(view.micButton()->layerCount(), c.layers);
    EXPECT_EQ(view.micButton()->tooltip(), c.tip);
  }
}

TEST_F(SmallWindowToolBarTest, ButtonPressesDoNotMoveTheWindow) {
  joinMeeting();
  styles(ConfMainWndStyle::small, ConfSmallWndStyle::normal);
  auto& view = make();
  press(view.cameraButton(), QPoint(20, 12));
  EXPECT_EQ(drags(), 0u);
  // The button's own press raises this flag to hold back the drag, and it must be down again after
  // the click, or the next press on the free surface would be swallowed.
  EXPECT_FALSE(view.buttonPressed());
  // The bottom bar's free surface moves it.
  press(view.bottomBar(), QPoint(120, 20));
  EXPECT_EQ(drags(), 1u);
  // A flag left by an earlier press only clears.
  view._onButtonMouseDown();
  press(view.bottomBar(), QPoint(120, 20));
  EXPECT_EQ(drags(), 1u);
  // The press before used up the flag, so this one drags again and the count goes from 1 to 2.
  press(view.bottomBar(), QPoint(120, 20));
  EXPECT_EQ(drags(), 2u);
}

TEST_F(SmallWindowToolBarTest, AMicrophoneClickReportsTheStateBefore) {
  joinMeeting();
  styles(ConfMainWndStyle::small, ConfSmallWndStyle::normal);
  auto& view = make();
  // Collects the state of each matching click report, in the order sent. Reports with another id
  // or source are passed over, so unrelated reporting does not disturb the comparison.
  const auto states = [this] {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      // A message without parameters becomes an empty object, which the id check below then drops.
      Json p = Json::parse(m.params.value_or("{}"));
      // The "data" value is itself JSON held in a string, so it takes a second parse to reach the
      // report's fields.
      if (p.contains("data")) p = Json::parse(p["data"].get<std::string>());
      if (p.value("rep_id", "") == "20003.9.1" && p["rep_params"].value("source", "") == "6")
        out.push_back(p["rep_params"].value("state", ""));
    }
    return out;
  };
  bar->setMicState(MicState::off);
  QApplication::processEvents();
  press(view.micButton(), QPoint(20, 12));
  // Set explicitly, so the second click starts from a known state whatever the first one did to
  // the microphone.
  bar->setMicState(MicState::on);
  QApplication::processEvents();
  press(view.micButton(), QPoint(20, 12));
  // The click made while off reports "1" and the one made while on reports "0"; a report taken
  // after the toggle could give these the other way round.
  EXPECT_EQ(states(), (std::vector<std::string>{"1", "0"}));
}

TEST_F(SmallWindowToolBarTest, TheShareHandleOpensTheMemberList) {
  styles(ConfMainWndStyle::screenShare, ConfSmallWndStyle::normal);
  // The summary is selected beforehand so that the click has to move the selection to the members,
  // not just find it there.
  bar->setSelectSummary(true);
  auto& view = make();
  ASSERT_NE(view.fullButton(), nullptr);
  press(view.fullButton(), QPoint(20, 12));
  EXPECT_EQ(window->smallStyle(), ConfSmallWndStyle::maximum);
  EXPECT_TRUE(bar->selectMember());
  EXPECT_FALSE(bar->selectSummary());
  EXPECT_FALSE(bar->selectNote());
  // The bar itself follows the window: the click widened the small style to maximum, and the same
  // bar now shows the strip.
  EXPECT_EQ(view.form(), Form::maximumStrip);
}

TEST_F(SmallWindowToolBarTest, RecordingShowsOnTheFullHandleOnly) {
  joinMeeting();
  styles(ConfMainWndStyle::small, ConfSmallWndStyle::normal);
  auto& view = make();
  EXPECT_EQ(view.recordingIndicator(), nullptr);
  conf().smartRecord.isRecording = true;
  // Setting the plain field tells nobody, so the listeners are notified by hand. No events are
  // processed before the check, so the indicator must be there once this call returns.
  members->notifyListeners();
  ASSERT_TRUE(members->isRecording());
  EXPECT_NE(view.recordingIndicator(), nullptr);
  // The picture is for looking at and is not compared. It goes to the directory in the variable,
  // or to the temporary directory when that is not set.
  const QString out = qEnvironmentVariable("VELACORD_PICTURES", QDir::tempPath());
  QWidget back;
  QPalette video = back.palette();
  video.setColor(QPalette::Window, QColor(0x3A6EA5));
  back.setPalette(video);
  back.setAutoFillBackground(true);
  back.resize(200, 144);
  view.setParent(&back);
  view.setGeometry(0, 0, 200, 144);
  back.show();
  // Changing the parent hides a Qt widget, so the bar has to be shown again before the grab.
  view.show();
  QApplication::processEvents();
  back.grab().save(out + "/small_tool_bar_normal.png");
  styles(ConfMainWndStyle::screenShare, ConfSmallWndStyle::normal);
  EXPECT_EQ(view.recordingIndicator(), nullptr);
  // The backdrop is a local and deletes its children when the test body ends. The bar belongs to
  // bar_, so it must be detached first or it would be deleted twice.
  view.setParent(nullptr);
}


// The bar as the small window shows it: a child of the shown window, the
// pointer's events entering at that window.
class SmallWindowToolBarPointerTest : public SmallWindowToolBarTest {
 protected:
  SmallWindowToolBarPointerTest() {
    MeetingLog::setSink([this](char, const std::string& tag, const std::string& text) {
      if (tag == ConfSmallWindowToolBar::kTag) lines_.push_back(text);
    });
  }
  ~SmallWindowToolBarPointerTest() override {
    // The bar is a child of top_, which is destroyed before the base class's bar_. Resetting here
    // keeps top_ from deleting a widget that bar_ still owns. The sink is still set, so lines
    // logged on the way out reach a live lines_.
    bar_.reset();
    // The sink holds this fixture's pointer and would outlive it, so it is removed before the
    // fixture goes.
    MeetingLog::setSink(nullptr);
  }
  ConfSmallWindowToolBar& shown() {
    top_.resize(200, 144);
    bar_ = std::make_unique<ConfSmallWindowToolBar>(window, bar, members, &top_);
    bar_->setGeometry(0, 0, 200, 144);
    top_.show();
    QApplication::processEvents();
    return *bar_;
  }
  // The clicks that reached the tool-bar state, by the bar's own log line.
  size_t clicks(const std::string& button) const {
    size_t n = 0;
    for (const auto& line : lines_)
      if (line.find("onButtonClick:ConfButton." + button) != std::string::npos) ++n;
    return n;
  }
  void settle() {
    clock.runUntilIdle();
    QApplication::processEvents();
  }
  QWidget top_;
  std::vector<std::string> lines_;
};

TEST_F(SmallWindowToolBarPointerTest, APressOnAButtonKeepsItsClickWhileTheBarChanges) {
  joinMeeting();
  styles(ConfMainWndStyle::small, ConfSmallWndStyle::normal);
  auto& view = shown();
  window_events::Pointer pointer(top_);
  const MemberPtr self = conf().currentMember();
  ASSERT_TRUE(self);
  // The speaker detection marks the user while the camera is held down:
  // only the microphone changes, the camera stays held.
  ConfSmallWindowToolBarButton* camera = view.cameraButton();
  // The speaking layer is drawn only for a microphone that is not off, so it must be on for the
  // change below to alter the bar at all.
  bar->setMicState(MicState::on);
  settle();
  pointer.press(*camera, {24, 12});
  self->isSpeaking.setValue(!self->isSpeaking.value());
  settle();
  // The very same widget has to survive the update: a rebuilt camera button would not have seen
  // the press, and the release would make no click.
  EXPECT_EQ(view.cameraButton(), camera);
  EXPECT_TRUE(view.cameraButton()->pressed());
  pointer.release(*view.cameraButton(), {24, 12});
  settle();
  EXPECT_EQ(clicks("camera"), 1u);
  EXPECT_EQ(drags(), 0u);
  // A press on the free surface that the pointer brings onto the camera is
  // no click of it, whatever changes meanwhile.
  pointer.press(*view.bottomBar(), {120, 20});
  self->isSpeaking.setValue(!self->isSpeaking.value());
  settle();
  pointer.move(*view.cameraButton(), {24, 12});
  pointer.release(*view.cameraButton(), {24, 12});
  settle();
  EXPECT_EQ(drags(), 1u);
  EXPECT_EQ(clicks("camera"), 1u);
  // The microphone held while its state changes shows the new pressed
  // image and clicks with the state it had before the click.
  pointer.press(*view.micButton(), {24, 12});
  bar->setMicState(MicState::off);
  bar->setShowMicError(false);
  settle();
  ASSERT_TRUE(view.micButton()->pressed());
  // The pressed image ends in "_d" where the resting one ends in "_n", so this shows that the new
  // state and the held press are both taken in.
  EXPECT_EQ(view.micButton()->image().toStdString(),
            "images/meeting/toolbar/videoconf_toolbar_mic_off_d.svg");
  EXPECT_EQ(view.micButton()->tooltip(), "Use Microphone");
  pointer.release(*view.micButton(), {24, 12});
  settle();
  EXPECT_EQ(clicks("microphone"), 1u);
  // Still the single drag from the free surface; holding the microphone added none.
  EXPECT_EQ(drags(), 1u);
}

TEST_F(SmallWindowToolBarPointerTest, ANewBarTakesAClickOnItsCollapseButton) {
  joinMeeting();
  styles(ConfMainWndStyle::small, ConfSmallWndStyle::normal);
  auto& view = shown();
  window_events::Pointer pointer(top_);
  pointer.click(*view.collapseButton(), {14, 14});
  settle();
  // Unlike the microphone and camera, the collapse button does not hold back the handle, so one
  // click both starts a drag and collapses the window.
  EXPECT_EQ(drags(), 1u);
  EXPECT_EQ(window->smallStyle(), ConfSmallWndStyle::minimize);
}

TEST_F(SmallWindowToolBarPointerTest, PressesAndReleasesThroughTheWindow) {
  joinMeeting();
  styles(ConfMainWndStyle::small, ConfSmallWndStyle::normal);
  auto& view = shown();
  window_events::Pointer pointer(top_);
  // A click on the camera toggles it and moves nothing.
  pointer.click(*view.cameraButton(), {24, 12});
  settle();
  EXPECT_EQ(clicks("camera"), 1u);
  EXPECT_EQ(drags(), 0u);
  // Pressed on the camera, released elsewhere: no click.
  pointer.press(*view.cameraButton(), {24, 12});
  EXPECT_TRUE(view.cameraButton()->pressed());
  pointer.move(*view.bottomBar(), {120, 20});
  pointer.release(*view.bottomBar(), {120, 20});
  settle();
  EXPECT_FALSE(view.cameraButton()->pressed());
  EXPECT_EQ(clicks("camera"), 1u);
  EXPECT_EQ(drags(), 0u);
  // Pressed on the free surface, released on the camera: the window moves,
  // the camera is not clicked.
  pointer.press(*view.bottomBar(), {120, 20});
  pointer.move(*view.cameraButton(), {24, 12});
  pointer.release(*view.cameraButton(), {24, 12});
  settle();
  EXPECT_EQ(drags(), 1u);
  EXPECT_EQ(clicks("camera"), 1u);
  // The microphone: its tooltip on entering, hidden on leaving.
  pointer.move(*view.bottomBar(), {120, 20});
  settle();
  // Earlier moves over the buttons may already have sent tooltip messages, so the checks below
  // compare against these counts and not against zero.
  const size_t shows = host.sentMessages("show_tooltip").size();
  const size_t hides = host.sentMessages("hide_tooltip").size();
  pointer.move(*view.micButton(), {24, 12});
  settle();
  ASSERT_EQ(host.sentMessages("show_tooltip").size(), shows + 1);
  // Both tooltips, "Use Microphone" and "Disable Microphone", contain this word, so the check
  // holds in either state.
  EXPECT_NE(host.sentMessages("show_tooltip").back().params.value_or("").find("Microphone"),
            std::string::npos);
  pointer.move(*view.bottomBar(), {120, 20});
  settle();
  EXPECT_EQ(host.sentMessages("hide_tooltip").size(), hides + 1);
  // The collapse button: its press moves the window, its click collapses.
  pointer.click(*view.collapseButton(), {14, 14});
  settle();
  // One drag came from the earlier press on the free surface, the second from the collapse
  // button's press. The expand button below must add none.
  EXPECT_EQ(drags(), 2u);
  EXPECT_EQ(window->smallStyle(), ConfSmallWndStyle::minimize);
  ASSERT_NE(view.expandButton(), nullptr);
  pointer.click(*view.expandButton(), {14, 14});
  settle();
  EXPECT_EQ(window->smallStyle(), ConfSmallWndStyle::normal);
  EXPECT_EQ(drags(), 2u);
}

TEST_F(SmallWindowToolBarPointerTest, AnyButtonDownOnTheMicrophoneLeavesTheFlagForTheHandle) {
  joinMeeting();
  styles(ConfMainWndStyle::small, ConfSmallWndStyle::normal);
  auto& view = shown();
  window_events::Pointer pointer(top_);
  // A right press is the button's pointer-down, not the handle's tap-down.
  pointer.press(*view.micButton(), {24, 12}, Qt::RightButton);
  EXPECT_TRUE(view.micButton()->pressed());
  pointer.release(*view.micButton(), {24, 12}, Qt::RightButton);
  settle();
  EXPECT_FALSE(view.micButton()->pressed());
  EXPECT_EQ(clicks("microphone"), 0u);
  // The button raises the flag on a press of either mouse button, but the handle clears it only on
  // its own tap-down, which a right press does not cause. So it stays up after the release.
  EXPECT_TRUE(view.buttonPressed());
  // The next press on the free surface only clears it.
  pointer.click(*view.bottomBar(), {120, 20});
  settle();
  EXPECT_EQ(drags(), 0u);
  EXPECT_FALSE(view.buttonPressed());
  pointer.click(*view.bottomBar(), {120, 20});
  settle();
  EXPECT_EQ(drags(), 1u);
}


TEST_F(SmallWindowToolBarPointerTest, AClickIsAPressThatStaysNearWhereItWentDown) {
  joinMeeting();
  styles(ConfMainWndStyle::small, ConfSmallWndStyle::normal);
  auto& view = shown();
  window_events::Pointer pointer(top_);
  // Dragged off the camera and back: no click.
  pointer.move(*view.cameraButton(), {24, 12});
  pointer.press(*view.cameraButton(), {24, 12});
  // From y 12 to y -40 is 52 pixels, far enough to give up the click for good; coming back before
  // the release does not restore it. The 8 pixels from x 32 to 40 further down stay within what a
  // click allows.
  pointer.dragTo(*view.cameraButton(), {24, 12}, {24, -40});
  pointer.dragTo(*view.cameraButton(), {24, -40}, {24, 12});
  pointer.release(*view.cameraButton(), {24, 12});
  settle();
  EXPECT_EQ(clicks("camera"), 0u);
  EXPECT_FALSE(view.cameraButton()->pressed());
  // Let go just past its edge, still near where it went down: a click.
  pointer.drag(*view.cameraButton(), {32, 12}, {40, 12}, 2);
  settle();
  EXPECT_EQ(clicks("camera"), 1u);
  EXPECT_EQ(drags(), 0u);
}

}  // namespace
