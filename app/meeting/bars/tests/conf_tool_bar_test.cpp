// The meeting tool bar against the tool-bar state in the scenario world:
// which buttons stand where at a width, how each looks for the state, where
// a click goes, and when a press drags the window.
#include "app/meeting/bars/conf_tool_bar.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <algorithm>
#include <cstdlib>

#include "app/l10n/s.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/bars/tests/conf_tool_bar_fixture.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "app/meeting/bars/conf_guide_popup.h"
#include "app/meeting/model/data/conference.h"
#include "platform/engine/testing/window_events.h"

namespace toolbar_testing {
namespace {

using B = ConfButton;

class ConfToolBarTest : public ConfToolBarViewTest {
 protected:
  _ConfToolBarButtonState* button(const ConfToolBar& view, B which) {
    return dynamic_cast<_ConfToolBarButtonState*>(view.buttonView(which));
  }
  // The view's left edge in the bar.
  static int leftOf(const ConfToolBar& view, B which) {
    QWidget* w = view.buttonView(which);
    return w ? w->mapTo(&view, QPoint(0, 0)).x() : -1;
  }
  std::vector<Json> clicks() const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("conf_button_click")) out.push_back(Json::parse(*m.params));
    return out;
  }
  size_t drags() const { return host.sentMessages("start_drag_window").size(); }
};

TEST_F(ConfToolBarTest, TheButtonsStandWhereTheWidthLetsThem) {
  current(ConfClientStatus::onGoing);
  bar->setShowInterViewBtn(true);
  bar->setShowCodingBtn(true);
  struct Case {
    int width;
    std::vector<B> shown;
  };
  const std::vector<Case> cases{
      {1440,
       {B::microphone, B::camera, B::share, B::record, B::chat, B::face, B::interview, B::coding,
        B::more, B::hangup, B::member, B::summary, B::note, B::aigc}},
      // Code, interview and chat moved to the More menu.
      {800,
       {B::microphone, B::camera, B::share, B::record, B::face, B::more, B::hangup, B::member,
        B::summary, B::note, B::aigc}},
      // Members gone from the right: the invitation takes the fourth place.
      {500, {B::microphone, B::camera, B::share, B::inviter, B::more, B::hangup, B::aigc}},
  };
  for (const char* lang : {"en", "zh"}) {
    S::load(Locale{lang, std::nullopt, std::nullopt});
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(lang) + " " + std::to_string(c.width));
      auto view = makeBar(c.width);
      EXPECT_EQ(view->shownButtons(), c.shown);
      // The middle group sits in the box the fitting gave it.
      const auto& layout = view->layout();
      const int boxRight = c.width - static_cast<int>(layout.middleRight);
      const int middleLeft = leftOf(*view, B::microphone);
      EXPECT_EQ(middleLeft, boxRight - static_cast<int>(layout.middleWidth));
      // The right group ends 16 from the edge; the AI Insights cell starts at 1.
      if (view->buttonView(B::note))
        EXPECT_EQ(leftOf(*view, B::note) + 66, c.width - ConfToolBar::kRightInset);
      // Leave is 44 by 34, centred in its 66 by 52 cell.
      QWidget* hangup = view->buttonView(B::hangup);
      ASSERT_NE(hangup, nullptr);
      EXPECT_EQ(hangup->size(), QSize(44, 34));
      EXPECT_EQ(hangup->geometry().topLeft(), QPoint(11, 9));
      if (const char* dir = std::getenv("VELACORD_TOOLBAR_SCREENSHOT"))
        view->grab().save(QString("%1/tool-bar-%2-%3.png").arg(dir, lang).arg(c.width), "PNG");
    }
  }
  // Without the AI Insights entry the left cell goes, and the fitting stays.
  bar->setAigcState(AIGCButtonState::none);
  auto view = makeBar(1440);
  EXPECT_EQ(view->shownButtons().back(), B::note);
}

// In English the member count stays whole at the main window's widths, with
// the panel beside it closed or open: every label lies inside its own cell,
// with room on both sides, and no label touches its neighbour's.
TEST_F(ConfToolBarTest, TheMemberCountStaysWholeBesideItsNeighbours) {
  current(ConfClientStatus::onGoing);
  bar->setShowSummaryBtn(true);
  clock.runUntilIdle();
  auto labelIn = [](const ConfToolBar& view, B which) -> QRect {
    QWidget* button = view.buttonView(which);
    if (!button) return {};
    auto* label = button->findChild<OneLineText*>("ConfToolBarButtonLabel");
    if (!label) return {};
    EXPECT_EQ(QFontMetricsF(label->style().font).elidedText(label->text(), Qt::ElideRight, label->width()),
              label->text());
    return QRect(label->mapTo(&view, QPoint(0, 0)), label->size());
  };
  for (int width : {1360, 1224}) {
    for (bool panel : {false, true}) {
      bar->setSelectMember(panel);
      clock.runUntilIdle();
      auto view = makeBar(width);
      for (int64_t count : {1, 10, 100, 1000}) {
        SCOPED_TRACE(std::to_string(width) + (panel ? " panel " : " ") + std::to_string(count));
        bar->setMemberNum(count);
        clock.runUntilIdle();
        QWidget* member = view->buttonView(B::member);
        ASSERT_NE(member, nullptr);
        auto* label = member->findChild<OneLineText*>("ConfToolBarButtonLabel");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), "Members(" + std::to_string(count) + ")");
        EXPECT_EQ(label->width(), label->naturalWidth());
        const QRect cell(member->mapTo(view.get(), QPoint(0, 0)), member->size());
        std::vector<QRect> labels;
        for (B which : view->shownButtons()) {
          const QRect text = labelIn(*view, which);
          if (text.isNull()) continue;
          QWidget* own = view->buttonView(which);
          const QRect ownCell(own->mapTo(view.get(), QPoint(0, 0)), own->size());
          EXPECT_TRUE(ownCell.adjusted(2, 0,
                                       -2, 0)
                          .contains(text))
              << confButtonText(which);
          for (const QRect& other : labels) EXPECT_FALSE(text.adjusted(-1, 0, 1, 0).intersects(other));
          labels.push_back(text);
        }
        EXPECT_TRUE(cell.contains(labelIn(*view, B::member)));
      }
    }
  }
  bar->setSelectMember(false);
  clock.runUntilIdle();
}

TEST_F(ConfToolBarTest, AChangeOfTheShownButtonsRefitsTheBar) {
  current(ConfClientStatus::onGoing);
  auto view = makeBar(600);
  ASSERT_NE(view->buttonView(B::record), nullptr);
  EXPECT_EQ(view->buttonView(B::chat), nullptr);
  bar->setShowRecordBtn(false);
  clock.runUntilIdle();
  // Without record, face is the one kept beside the three fixed ones.
  EXPECT_EQ(view->buttonView(B::record), nullptr);
  EXPECT_EQ(view->layout().middleButtons,
            (std::vector<B>{B::microphone, B::camera, B::share, B::face, B::more, B::hangup}));
  // A panel opening refits with the panel's room taken.
  bar->setSelectMember(true);
  clock.runUntilIdle();
  EXPECT_EQ(view->layout().rightButtons, (std::vector<B>{B::member, B::summary, B::note}));
  EXPECT_EQ(view->layout().middleRight, ConfToolBarLayout::kPanelWidth);
}

TEST_F(ConfToolBarTest, ClicksGoToTheStateFirstAndOtherwiseToTheHost) {
  auto conference = current(ConfClientStatus::onGoing);
  auto view = makeBar(1440);
  // Share is the views' own: the host gets it with the button's rectangle.
  _ConfToolBarButtonState* share = button(*view, B::share);
  ASSERT_NE(share, nullptr);
  pointer_events::click(share, QPointF(20, 40));
  clock.runUntilIdle();
  auto sent = clicks();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["button"], 4);
  ASSERT_TRUE(sent[0].contains("rect"));
  EXPECT_EQ(sent[0]["rect"]["width"], 66);
  EXPECT_EQ(sent[0]["rect"]["height"], 52);
  EXPECT_TRUE(logged("onButtonClick:ConfButton.share"));
  auto shareReports = reportsOf("20003.9.3");
  ASSERT_EQ(shareReports.size(), 1u);
  EXPECT_EQ(shareReports[0]["state"], "2");
  EXPECT_EQ(shareReports[0]["type"], "0");
  // The same click from the More menu carries no rectangle.
  view->_onButtonClick(B::share, QRectF());
  clock.runUntilIdle();
  sent = clicks();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(sent[1].contains("rect"));

  // The microphone and the members are the state's: nothing reaches the host.
  host.clearSent();
  const DeviceState before = conference->currentMember()->micState;
  pointer_events::click(button(*view, B::microphone), QPointF(20, 40));
  pointer_events::click(button(*view, B::member), QPointF(20, 40));
  clock.runUntilIdle();
  EXPECT_NE(conference->currentMember()->micState, before);
  EXPECT_TRUE(bar->selectMember());
  EXPECT_TRUE(clicks().empty());
  // While the idle reminder is up no click reaches the host.
  window->idle = true;
  view->_onButtonClick(B::share, QRectF(1, 2, 3, 4));
  view->_onButtonClick(B::chat, QRectF());
  clock.runUntilIdle();
  EXPECT_TRUE(clicks().empty());
}

TEST_F(ConfToolBarTest, APressOnAButtonNeverDragsTheWindow) {
  current(ConfClientStatus::onGoing);
  bar->setIsShowAIGCEntry(true);
  auto view = makeBar(1440);
  // The button's body, its arrow, Leave and AI Insights: none drags, and
  // none leaves its mark for the bar's next press.
  const std::vector<std::pair<B, bool>> presses{
      {B::camera, false}, {B::camera, true}, {B::hangup, false}, {B::aigc, false}};
  size_t expected = 0;
  for (const auto& [which, onArrow] : presses) {
    SCOPED_TRACE(confButtonText(which) + (onArrow ? " arrow" : ""));
    QWidget* pressed = view->buttonView(which);
    ASSERT_NE(pressed, nullptr);
    if (onArrow) pressed = button(*view, which)->arrow();
    ASSERT_NE(pressed, nullptr);
    pointer_events::click(pressed, QPointF(5, 5));
    clock.runUntilIdle();
    EXPECT_EQ(drags(), expected);
    EXPECT_FALSE(view->buttonPressed());
    // The empty bar between the groups drags at the next press.
    pointer_events::click(view.get(), QPointF(200, 26));
    clock.runUntilIdle();
    EXPECT_EQ(drags(), ++expected);
  }
  // The hook a button calls on its pointer-down eats the bar's next press.
  view->_onButtonMouseDown();
  view->_startDragWindow();
  clock.runUntilIdle();
  EXPECT_EQ(drags(), expected);
  EXPECT_FALSE(view->buttonPressed());
  // Around Leave, in its cell but outside the button, is the bar too; the
  // press asks for the drag and nothing else.
  host.clearSent();
  pointer_events::click(view->buttonView(B::hangup)->parentWidget(), QPointF(2, 2));
  clock.runUntilIdle();
  EXPECT_EQ(drags(), 1u);
  std::vector<std::string> events;
  for (const auto& m : host.sentMessages())
    if (m.event != "log_event") events.push_back(m.event.value_or(""));
  EXPECT_EQ(events, std::vector<std::string>{"start_drag_window"});
}

TEST_F(ConfToolBarTest, TheWaitingRoomShowsOnlyTheMicrophoneTheCameraAndLeave) {
  current(ConfClientStatus::onGoing);
  ConfToolBarWindow peers;
  auto status = std::make_shared<ZelkMeetingWaitingRoomStatus>(ZelkMeetingWaitingRoomStatus::calleeWaiting);
  peers.waitingRoomStatus = [status] { return *status; };
  for (int width : {1440, 500}) {
    auto view = makeBar(width, peers);
    EXPECT_EQ(view->shownButtons(), (std::vector<B>{B::microphone, B::camera, B::hangup}));
    // 66 + 66 + 16 + 66, centred.
    const int rowWidth = 66 * 3 + ConfToolBar::kWaitingGap;
    EXPECT_EQ(leftOf(*view, B::microphone), (width - rowWidth) / 2);
    EXPECT_EQ(leftOf(*view, B::hangup), (width - rowWidth) / 2 + 66 * 2 + 16 + 11);
  }
  // Linking too; and without a member nothing at all.
  *status = ZelkMeetingWaitingRoomStatus::linking;
  service().currentConf.reset();
  auto empty = makeBar(800, peers);
  EXPECT_TRUE(empty->shownButtons().empty());
}

TEST_F(ConfToolBarTest, EachButtonShowsItsState) {
  auto conference = current(ConfClientStatus::onGoing);
  auto view = makeBar(1440);
  // Members: 9-point type from 100 members in English only.
  struct Count {
    const char* lang;
    int64_t members;
    double size;
  };
  for (const Count& c : {Count{"en", 99, 10}, Count{"en", 100, 9}, Count{"zh", 100, 10}}) {
    S::load(Locale{c.lang, std::nullopt, std::nullopt});
    bar->setMemberNum(c.members - 1);
    clock.runUntilIdle();
    bar->setMemberNum(c.members);
    clock.runUntilIdle();
    const auto& member = button(*view, B::member)->widget();
    EXPECT_EQ(member.fontSize, c.size) << c.lang << " " << c.members;
    EXPECT_EQ(member.label.toStdString(), S().conf_toolbar_members() + "(" + std::to_string(c.members) + ")");
  }
  S::load(Locale{"en", std::nullopt, std::nullopt});

  // A microphone error shows its image in every look, and no speaking animation.
  bar->setMicState(MicState::speaking);
  conference->currentMember()->isSpeaking.setValue(true);
  clock.runUntilIdle();
  EXPECT_EQ(button(*view, B::microphone)->widget().children.size(), 1u);
  bar->setShowMicError(true);
  clock.runUntilIdle();
  const auto& mic = button(*view, B::microphone)->widget();
  for (const QString& path : {mic.normalImage, mic.hoverImage, mic.pressedImage})
    EXPECT_EQ(path.toStdString(), "images/meeting/toolbar/videoconf_toolbar_mic_error.svg");
  EXPECT_TRUE(mic.children.empty());

  // Record: the title when there is one, else "Record".
  EXPECT_EQ(button(*view, B::record)->widget().label.toStdString(), "Record");
  bar->setRecordTitle(std::string("00:12"));
  clock.runUntilIdle();
  EXPECT_EQ(button(*view, B::record)->widget().label.toStdString(), "00:12");

  // Share: "Share new" as soon as the user is the sharer.
  EXPECT_EQ(button(*view, B::share)->widget().label.toStdString(), "Share");
  bar->setShareMember(conference->currentMember());
  clock.runUntilIdle();
  EXPECT_EQ(button(*view, B::share)->widget().label.toStdString(), "Share new");

  // Selected buttons show their "_s" picture.
  bar->setSelectFace(true);
  clock.runUntilIdle();
  EXPECT_TRUE(button(*view, B::face)->widget().normalImage.endsWith("videoconf_toolbar_face_s.svg"));

  // Chat: the dot goes before the window opens.
  bar->setShowChatRedDot(true);
  clock.runUntilIdle();
  EXPECT_EQ(button(*view, B::chat)->widget().children.size(), 1u);
  pointer_events::click(button(*view, B::chat), QPointF(20, 40));
  EXPECT_FALSE(bar->showChatRedDot());
  clock.runUntilIdle();
  EXPECT_TRUE(button(*view, B::chat)->widget().children.empty());
  EXPECT_TRUE(clicks().empty());

  // Everything greys while the state disables the buttons.
  bar->setButtonEnable(false);
  clock.runUntilIdle();
  EXPECT_FALSE(button(*view, B::camera)->widget().enabled);
  EXPECT_FALSE(static_cast<_HoverImageButtonState*>(view->buttonView(B::hangup))->widget().enable);
}

// The speaking animation follows the user's own speaking flag as the active
// speakers set it, while the microphone is open.
TEST_F(ConfToolBarTest, TheMicrophoneAnimatesWhileTheUserSpeaks) {
  auto conference = current(ConfClientStatus::onGoing);
  const MemberPtr self = conference->currentMember();
  auto view = makeBar(1440);
  const auto animated = [&] { return button(*view, B::microphone)->widget().children.size() == 1; };
  struct Step {
    const char* what;
    MicState mic;
    bool speaking;
    bool animated;
  };
  const Step steps[] = {
      {"open and silent", MicState::on, false, false},
      {"starts speaking", MicState::on, true, true},
      {"stops speaking", MicState::on, false, false},
      {"still marked speaking by the last refresh, but silent", MicState::speaking, false, false},
      {"speaks again", MicState::speaking, true, true},
      {"speaks with the microphone off", MicState::off, true, false},
  };
  for (const Step& s : steps) {
    if (bar->micState() != s.mic) {
      bar->setMicState(s.mic);
      clock.runUntilIdle();
    }
    // Only the member's flag changes here, as the active-speaker logic does.
    self->isSpeaking.setValue(s.speaking);
    clock.runUntilIdle();
    EXPECT_EQ(animated(), s.animated) << s.what;
  }
}

// A button is built again only when a value it follows changed, and once
// for all the changes of a turn; what runs after its build (here the camera
// button's guide event, which logs) runs only then.
TEST_F(ConfToolBarTest, AButtonIsBuiltAgainOnlyWhenAValueItFollows) {
  current(ConfClientStatus::onGoing);
  auto view = makeBar(1440);
  const auto guideEvents = [this] {
    return std::count_if(logs.begin(), logs.end(), [](const std::string& line) {
      return line.find("InterviewMeetingGuide") != std::string::npos;
    });
  };
  logs.clear();
  // The record title ticks: the record button alone follows it.
  bar->setRecordTitle(std::string("00:01"));
  clock.runUntilIdle();
  bar->setRecordTitle(std::string("00:02"));
  bar->setMemberNum(7);
  clock.runUntilIdle();
  EXPECT_EQ(button(*view, B::record)->widget().label.toStdString(), "00:02");
  EXPECT_EQ(guideEvents(), 0);
  // Two changes of the camera's values in one turn: one build.
  bar->setCameraState(!bar->cameraState());
  bar->setSelectCameraArrow(true);
  clock.runUntilIdle();
  EXPECT_EQ(guideEvents(), 1);
  EXPECT_TRUE(button(*view, B::camera)->widget().selectedArrow);
}

// The AI Insights entry comes and goes in its own 54-wide slot: the bar is
// not fitted again for it, so a change that waits for the next fitting
// still waits.
TEST_F(ConfToolBarTest, TheAiInsightsEntryComesAndGoesInItsSlotAlone) {
  current(ConfClientStatus::onGoing);
  bar->setIsShowAIGCEntry(false);
  bar->setShowSummaryBtn(false);
  clock.runUntilIdle();
  auto view = makeBar(1440);
  ASSERT_EQ(view->buttonView(B::aigc), nullptr);
  EXPECT_EQ(view->layout().rightButtons, (std::vector<B>{B::member, B::note}));
  bar->setShowSummaryBtn(true);
  clock.runUntilIdle();
  bar->setIsShowAIGCEntry(true);
  clock.runUntilIdle();
  QWidget* aigc = view->buttonView(B::aigc);
  ASSERT_NE(aigc, nullptr);
  EXPECT_TRUE(aigc->isVisible());
  EXPECT_EQ(aigc->parentWidget()->width(), 54);
  EXPECT_EQ(aigc->parentWidget()->mapTo(view.get(), QPoint(0, 0)).x(), 1);
  EXPECT_EQ(view->layout().rightButtons, (std::vector<B>{B::member, B::note}));
  bar->setIsShowAIGCEntry(false);
  clock.runUntilIdle();
  EXPECT_EQ(view->buttonView(B::aigc), nullptr);
  EXPECT_EQ(view->layout().rightButtons, (std::vector<B>{B::member, B::note}));
  // The next fitting takes the summary in.
  bar->setShowRecordBtn(false);
  clock.runUntilIdle();
  EXPECT_EQ(view->layout().rightButtons, (std::vector<B>{B::member, B::summary, B::note}));
}

// A click on a microphone reported missing only raises the notice, also
// while the idle reminder swallows every other click.
TEST_F(ConfToolBarTest, AMissingMicrophoneClickOnlyRaisesTheNotice) {
  auto conference = current(ConfClientStatus::onGoing);
  auto content = ConfMainContentStateChangeNotifier::create();
  ConfToolBarWindow peers;
  peers.mainContent = [content] { return content; };
  auto view = makeBar(1440, peers);
  bar->setShowMicError(true);
  clock.runUntilIdle();
  const DeviceState before = conference->currentMember()->micState;
  for (bool idle : {false, true}) {
    SCOPED_TRACE(idle ? "idle" : "not idle");
    window->idle = idle;
    logs.clear();
    host.clearSent();
    pointer_events::click(button(*view, B::microphone), QPointF(20, 40));
    clock.runUntilIdle();
    EXPECT_TRUE(logged("No Mic: isOpenMic="));
    EXPECT_EQ(conference->currentMember()->micState, before);
    EXPECT_TRUE(clicks().empty());
  }
  window->idle = false;
  content->dispose();
}

// A click on the camera closes the candidate's camera guide as its time
// would: the guide counts as shown and does not come back with the camera
// off again.
TEST_F(ConfToolBarTest, ACameraClickClosesTheCameraGuideForGood) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->meetingSource = MeetingSource::interview;
  bar->setCameraState(false);
  QWidget frame;
  frame.resize(1440, 400);
  auto* view = new ConfToolBar(bar, ConfToolBarWindow{}, &frame);
  view->setGeometry(0, 400 - ConfToolBar::kHeight, 1440, ConfToolBar::kHeight);
  frame.show();
  clock.advance(0);
  clock.advance(ConfToolBar::kGuideDelayMs);
  ASSERT_TRUE(view->interviewCameraGuide() && view->interviewCameraGuide()->isShown());
  QWidget* camera = view->buttonView(B::camera);
  ASSERT_NE(camera, nullptr);
  window_events::Pointer pointer(frame);
  pointer.click(*camera, {20, 30});
  clock.advance(0);
  EXPECT_FALSE(view->interviewCameraGuide() && view->interviewCameraGuide()->isShown());
  EXPECT_TRUE(bar->interviewCameraGuideShown());
  bar->setCameraState(true);
  clock.advance(0);
  bar->setCameraState(false);
  clock.advance(0);
  clock.advance(ConfToolBar::kGuideDelayMs);
  EXPECT_FALSE(view->interviewCameraGuide() && view->interviewCameraGuide()->isShown());
  uncaught.clear();
}

TEST_F(ConfToolBarTest, TheInvitationGoesToTheMemberList) {
  current(ConfClientStatus::onGoing);
  int invitations = 0;
  ConfToolBarWindow peers;
  peers.inviteMember = [&] { ++invitations; };
  auto view = makeBar(500, peers);
  ASSERT_NE(button(*view, B::inviter), nullptr);
  pointer_events::click(button(*view, B::inviter), QPointF(20, 40));
  clock.runUntilIdle();
  EXPECT_EQ(invitations, 1);
  EXPECT_TRUE(clicks().empty());
}

TEST_F(ConfToolBarTest, AStateThatOutlivesItsBarNotifiesNobody) {
  current(ConfClientStatus::onGoing);
  auto view = makeBar(800);
  view.reset();
  bar->setShowRecordBtn(false);
  bar->setMemberNum(5);
  SUCCEED();
}

}  // namespace
}  // namespace toolbar_testing
