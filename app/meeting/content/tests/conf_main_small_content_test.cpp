// The small window's content on the real window, content and tool-bar state
// of a meeting in the scenario world: each small size with and without
// sharing, whom the member view shows, and the pointer over the sharing form.
#include "app/meeting/content/conf_main_small_content.h"

#include <QCursor>
#include <QHoverEvent>
#include <QTest>

#include "app/meeting/bars/conf_small_window_tool_bar.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_video_render_view.h"
#include "app/meeting/content/conf_small_share_mic_button.h"
#include "app/meeting/content/tests/content_test_support.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/engine/testing/window_events.h"

namespace {

using content_testing::app;
using namespace window_testing;
using FM = ZelkMeetingForceMasterType;
using Form = ConfMainSmallContent::Form;

// Tests change the window, content or bar state, call settle() so that scheduled work and deferred
// deletions are done, and then inspect the parts of the view. The view is built by make(), usually
// after the state is set, though several tests keep it and check that it follows later changes.
class ConfMainSmallContentTest : public MainWindowTest {
 protected:
  // The answers for dragging and reporting are put in place before a test can cause either
  // request.
  ConfMainSmallContentTest() {
    app();
    host.answerHostEvent("start_drag_window", Value());
    host.answerHostEvent("local_report", Value());
    members = ConfMemberListViewModel::create();
  }
  // The view was given the member list holder, so it must go before that holder is disposed. The
  // last clock run lets remaining work finish while the base fixture still exists.
  ~ConfMainSmallContentTest() override {
    view.reset();
    members->dispose();
    clock.runUntilIdle();
  }
  // Replaces the view of an earlier call, so a reference returned before is dead afterwards. The
  // new view is complete before the old one is destroyed, so for a moment both follow the same
  // holders.
  ConfMainSmallContent& make(QSize size) {
    ConfMainSmallContentHolders holders{window, {content, bar, members, nullptr}, {}};
    holders.rightPanel = [this](QWidget* parent) {
      // The count tells how often a form with a right panel was built, which the panel itself
      // couldn't show.
      ++panelsMade;
      auto* panel = new QWidget(parent);
      panel->setObjectName("panel");
      return panel;
    };
    view = std::make_unique<ConfMainSmallContent>(std::move(holders));
    view->resize(size);
    view->show();
    settle();
    return *view;
  }
  // The order matters: the clock may run rebuilds that hand old widgets to deleteLater(), and
  // those are destroyed only when the deferred delete events are sent here. The other way round,
  // replaced widgets would still be there when the test looks.
  void settle() {
    clock.runUntilIdle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The screen-share style once the window has been sized for it.
  void share() {
    run(window->changeMainWndStyle(ConfMainWndStyle::screenShare));
    settle();
  }
  // All three fields are set before the single notification, so no listener sees a new type with
  // the old members. Leaving out the sharer clears the one set earlier.
  void show(FM type, MemberPtr master, MemberPtr sharer = nullptr) {
    content->forceMasterType = type;
    content->masterMember = std::move(master);
    content->shareMember = std::move(sharer);
    content->notifyListeners();
    settle();
  }
  // Keeps the order of sending, so back() is the latest selection. Layout messages without the
  // rightPanelSel key concern something else and are passed over.
  std::vector<int> rightPanelSelections() const {
    std::vector<int> out;
    for (const auto& m : messages("conf_layout_switch"))
      if (m.contains("rightPanelSel")) out.push_back(m["rightPanelSel"].get<int>());
    return out;
  }
  // The pointer moves over the window, as the platform reports it.
  void moveTo(QPoint at) {
    // Needs the window handle, which exists only once the view has been shown, as make() does.
    QTest::mouseMove(view->windowHandle(), at);
    settle();
  }
  // The platform's leave of the window, after the last reported position.
  void leaveWindow() {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view->windowHandle(), &leave);
    settle();
  }

  std::shared_ptr<ConfMemberListViewModel> members;
  std::unique_ptr<ConfMainSmallContent> view;
  int panelsMade = 0;
};

// A table of sizes and forms, each checked on a view of its own. Floatball shows nothing, and in
// the forms checked here sharing swaps the tool bar for the strip with the microphone button.
TEST_F(ConfMainSmallContentTest, EachSmallSizeShowsItsPartsWithAndWithoutSharing) {
  joinMeeting();
  show(FM::none, conf().getMemberById(kAlice));
  struct Case {
    bool sharing;
    ConfSmallWndStyle style;
    QSize size;
    Form form;
    bool member, strip, mic, toolBar, panel;
  } cases[] = {
      {false, ConfSmallWndStyle::normal, {200, 144}, Form::normal, true, false, false, true, false},
      {false, ConfSmallWndStyle::minimize, {200, 40}, Form::minimize, false, true, false, true, false},
      {false, ConfSmallWndStyle::maximum, {332, 812}, Form::maximum, false, false, false, true, true},
      {false, ConfSmallWndStyle::floatball, {200, 144}, Form::nothing, false, false, false, false, false},
      {true, ConfSmallWndStyle::normal, {200, 144}, Form::normal, true, true, true, false, false},
      {true, ConfSmallWndStyle::minimize, {200, 40}, Form::minimize, false, true, true, false, false},
      {true, ConfSmallWndStyle::maximum, {332, 812}, Form::maximum, false, true, true, false, true},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.sharing ? "sharing " : "") + enumName(c.style);
    // Each case starts from the normal style, so a case can't pass on what the previous one left
    // behind.
    run(window->changeMainWndStyle(ConfMainWndStyle::normal));
    if (c.sharing) share();
    else run(window->changeMainWndStyle(ConfMainWndStyle::small));
    run(window->changeSmallWndStyle(c.style));
    auto& v = make(c.size);
    EXPECT_EQ(v.form(), c.form) << name;
    EXPECT_EQ(v.switchButton() != nullptr, c.sharing) << name;
    EXPECT_EQ(v.memberView() != nullptr, c.member) << name;
    // These checks accept a part that is missing as well as one that is hidden: a null pointer
    // ends the expression as false before visibility is asked.
    EXPECT_EQ(v.strip() && v.strip()->isVisibleTo(&v), c.strip) << name;
    EXPECT_EQ(v.micButton() && v.micButton()->isVisibleTo(&v), c.mic) << name;
    EXPECT_EQ(v.toolBarRoom() && v.toolBarRoom()->isVisibleTo(&v), c.toolBar) << name;
    EXPECT_EQ(v.rightPanel() != nullptr, c.panel) << name;
    // While sharing the hidden tool bar is still built and takes no room.
    if (c.sharing && c.form != Form::normal) EXPECT_TRUE(v.toolBar()) << name;
    if (c.member) {
      // The strip takes 32 at the top while sharing, which leaves 112 of 144; otherwise the tool
      // bar takes 40 at the bottom, which leaves 104. The right panel below follows the same sums
      // with 812: 780 and 772.
      const QRect want = c.sharing ? QRect(0, 32, 200, 144 - 32) : QRect(0, 0, 200, 144 - 40);
      EXPECT_EQ(v.memberSlot()->geometry(), want) << name;
      EXPECT_EQ(v.memberView()->member(), conf().getMemberById(kAlice)) << name;
      EXPECT_FALSE(v.memberView()->isShare()) << name;
    }
    if (c.form == Form::maximum)
      EXPECT_EQ(v.rightPanel()->geometry(),
                c.sharing ? QRect(0, 32, 332, 812 - 32) : QRect(0, 0, 332, 812 - 40))
          << name;
    if (c.sharing && c.form == Form::normal)
      EXPECT_EQ(v.strip()->geometry(), QRect(0, 0, 200, 32)) << name;
    if (c.sharing && c.form == Form::minimize) {
      // The strip starts with the microphone button.
      EXPECT_EQ(v.micButton()->geometry().left(), 4) << name;
      EXPECT_LT(v.micButton()->geometry().left(), v.speakingBar()->geometry().left()) << name;
    }
  }
}

// The style alone isn't enough for the sharing form; the window must also report that it is ready.
TEST_F(ConfMainSmallContentTest, SharingShowsNothingUntilTheWindowHasItsSize) {
  joinMeeting();
  show(FM::none, conf().getMemberById(kAlice));
  // setStyle() changes the style without the sizing that changeMainWndStyle() brings, so the ready
  // flag stays false and the form stays empty.
  window->setStyle(ConfMainWndStyle::screenShare);
  auto& v = make({200, 40});
  EXPECT_FALSE(window->shareModeReady());
  EXPECT_EQ(v.form(), Form::nothing);
  EXPECT_EQ(v.switchButton(), nullptr);
  // The style is already screenShare, so going through normal makes the following share() a real
  // change. The view is the same one as before and has to pick up its form by itself.
  run(window->changeMainWndStyle(ConfMainWndStyle::normal));
  share();
  EXPECT_TRUE(window->shareModeReady());
  EXPECT_EQ(v.form(), Form::minimize);
  // Any other style clears the flag again.
  run(window->changeMainWndStyle(ConfMainWndStyle::small));
  EXPECT_FALSE(window->shareModeReady());
}

// Selecting the member list is a side effect of building the largest form, so it must happen again
// with each build, whatever was selected before.
TEST_F(ConfMainSmallContentTest, EveryBuildOfTheLargestSizeSelectsTheMemberList) {
  joinMeeting();
  run(window->changeMainWndStyle(ConfMainWndStyle::small));
  // With the summary selected first, the member selection below can't be one that was there
  // already. Clearing the traffic then limits the count to what the build sends.
  bar->setSelectSummary(true);
  clearTraffic();
  run(window->changeSmallWndStyle(ConfSmallWndStyle::maximum));
  auto& v = make({332, 812});
  EXPECT_TRUE(bar->selectMember());
  EXPECT_FALSE(bar->selectSummary());
  const int member = static_cast<int>(ConfRightPanelSel::member);
  EXPECT_EQ(rightPanelSelections(), std::vector<int>{member});
  // Sharing rebuilds the form, and the host hears the selection again.
  run(window->changeMainWndStyle(ConfMainWndStyle::normal));
  share();
  run(window->changeSmallWndStyle(ConfSmallWndStyle::maximum));
  settle();
  EXPECT_EQ(v.form(), Form::maximum);
  EXPECT_EQ(rightPanelSelections().back(), member);
  EXPECT_GE(rightPanelSelections().size(), 2u);
  // One panel for the first build and one for the rebuild under sharing; more would mean needless
  // rebuilds.
  EXPECT_EQ(panelsMade, 2);
}

// Only the three sharing types put the sharer in the view, and only if it is someone else. With
// bob sharing his screen the view shows bob as a share; with the user sharing, it falls back to
// alice, the master, as an ordinary member.
TEST_F(ConfMainSmallContentTest, TheMemberViewShowsTheSharerUnlessItIsTheUser) {
  joinMeeting();
  run(window->changeMainWndStyle(ConfMainWndStyle::small));
  const MemberPtr alice = conf().getMemberById(kAlice);
  const MemberPtr bob = conf().getMemberById(kBob);
  const MemberPtr self = conf().getMemberById(kSelf);
  auto& v = make({200, 144});
  struct Case {
    FM type;
    MemberPtr sharer;
    MemberPtr shown;
    bool share;
  } cases[] = {{FM::none, bob, alice, false},       {FM::speaker, bob, alice, false},
               {FM::all, bob, alice, false},        {FM::lumShare, bob, bob, true},
               {FM::shareScreen, bob, bob, true},   {FM::rezizOdivi, bob, bob, true},
               {FM::shareScreen, self, alice, false}, {FM::rezizOdivi, self, alice, false}};
  for (const auto& c : cases) {
    show(c.type, alice, c.sharer);
    ASSERT_TRUE(v.memberView()) << enumName(c.type);
    EXPECT_EQ(v.memberView()->member(), c.shown) << enumName(c.type);
    EXPECT_EQ(v.memberView()->isShare(), c.share) << enumName(c.type);
    EXPECT_EQ(v.memberView()->renderView()->params().isShare, c.share) << enumName(c.type);
    EXPECT_EQ(v.memberView()->renderView()->params().headIconPosition.bottom(), c.share ? 35 : 0);
  }
  // The same values again keep the view; no master, no view.
  const auto* kept = v.memberView();
  content->notifyListeners();
  settle();
  EXPECT_EQ(v.memberView(), kept);
  show(FM::none, nullptr);
  EXPECT_EQ(v.memberView(), nullptr);
  // No sharer: nothing.
  show(FM::lumShare, alice, nullptr);
  EXPECT_EQ(v.memberView(), nullptr);
  // The small window's form stayed as it was through all of it.
  EXPECT_EQ(v.formBuilds(), 1);
}

// Building a view also settles where its picture comes from, and may write to the member while
// doing so. The views here are made directly, without the surrounding small content.
TEST_F(ConfMainSmallContentTest, TheSmallViewFindsItsStreamAndMovesTheWindow) {
  joinMeeting();
  auto& rtc = ZelkTeklSdkWrapper::instance();
  rtc.bigRenderView =
      std::make_shared<ZelkVideoRenderView>(CommSdkTextureWidget{}, 77, ZelkVideoRenderType::big);
  rtc.localTextureId = 5;
  const MemberPtr alice = conf().getMemberById(kAlice);
  // An empty stream id makes the constructor below fill in 77, the id of the main render view. The
  // later value 12 must survive the same construction.
  alice->masterStreamId.setValue(std::nullopt);
  ConfMainSmallView other(false, alice, {content, bar, members, nullptr});
  // A member nobody placed yet takes the main render view.
  EXPECT_EQ(alice->masterStreamId.value(), std::optional<int64_t>(77));
  // Compares addresses: the render view reads the member's own value object, not a copy of the
  // number.
  EXPECT_EQ(other.renderView()->params().streamId, &alice->masterStreamId);
  EXPECT_EQ(other.renderView()->params().bottomTagPosition.bottom(), 6);
  alice->masterStreamId.setValue(12);
  ConfMainSmallView placed(true, alice, {content, bar, members, nullptr});
  EXPECT_EQ(alice->masterStreamId.value(), std::optional<int64_t>(12));
  EXPECT_EQ(placed.renderView()->params().bottomTagPosition.bottom(), 10);

  const MemberPtr self = conf().getMemberById(kSelf);
  // With the own camera open the picture comes from the local texture, 5, and not from the
  // member's stream. Once the camera is closed, the member's stream id is used again.
  self->camState = DeviceState::open;
  ConfMainSmallView own(false, self, {content, bar, members, nullptr});
  ASSERT_TRUE(own.renderView()->params().streamId);
  EXPECT_EQ(own.renderView()->params().streamId->value(), std::optional<int64_t>(5));
  self->camState = DeviceState::closeBySelf;
  self->masterStreamId.setValue(9);
  ConfMainSmallView closed(false, self, {content, bar, members, nullptr});
  EXPECT_EQ(closed.renderView()->params().streamId, &self->masterStreamId);
  // The wrapper is reached through instance() and isn't owned by this fixture, so the values set
  // above are taken back here.
  rtc.bigRenderView = nullptr;
  rtc.localTextureId = std::nullopt;

  other.resize(200, 104);
  other.show();
  host.clearSent();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), other.mapToGlobal(QPointF(50, 50)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // The press goes to the inner render view, yet the drag must start, and it does so on the press
  // alone, without a move or release.
  QApplication::sendEvent(other.renderView(), &press);
  settle();
  EXPECT_EQ(host.sentMessages("start_drag_window").size(), 1u);
}

// While sharing, the pointer over the window reveals the size switch, and leaving hides it again.
// The strip moves from 0 to 20 to make room above it.
TEST_F(ConfMainSmallContentTest, ThePointerShowsTheSizeSwitchWhileSharing) {
  joinMeeting();
  show(FM::none, conf().getMemberById(kAlice));
  share();
  run(window->changeSmallWndStyle(ConfSmallWndStyle::normal));
  auto& v = make({200, 144});
  ASSERT_FALSE(window->showToolBar());
  EXPECT_FALSE(v.switchButton()->isVisibleTo(&v));
  EXPECT_EQ(v.strip()->geometry().top(), 0);

  moveTo({10, 10});
  EXPECT_TRUE(window->showToolBar());
  EXPECT_TRUE(v.switchButton()->isVisibleTo(&v));
  EXPECT_EQ(v.strip()->geometry().top(), 20);
  // The window system reports the leave with the pointer where it went;
  // the last move it reported lay inside.
  const auto leaveTo = [&](QPoint at) {
    moveTo({v.width() - 2, v.height() - 2});
    QCursor::setPos(v.mapToGlobal(at));
    leaveWindow();
  };
  // Out through the edge: the point reported lies on the border.
  leaveTo({v.width(), v.height()});
  EXPECT_TRUE(window->showToolBar());
  EXPECT_TRUE(v.switchButton()->isVisibleTo(&v));
  moveTo({10, 10});
  leaveTo({v.width() + 1, 10});
  EXPECT_FALSE(window->showToolBar());
  EXPECT_FALSE(v.switchButton()->isVisibleTo(&v));
  // Not sharing, the pointer changes nothing.
  run(window->changeMainWndStyle(ConfMainWndStyle::small));
  settle();
  moveTo({10, 10});
  EXPECT_FALSE(window->showToolBar());
}

// The small window's bar lies over the video; a press on the video beside
// its buttons reaches the member view, which moves the window.
TEST_F(ConfMainSmallContentTest, APressOnTheVideoUnderTheBarMovesTheWindow) {
  joinMeeting();
  show(FM::none, conf().getMemberById(kAlice));
  // The round without sharing comes first, since share() changes the window's style and nothing
  // changes it back.
  for (const bool sharing : {false, true}) {
    if (sharing) share();
    run(window->changeSmallWndStyle(ConfSmallWndStyle::normal));
    auto& v = make({200, 144});
    ASSERT_EQ(v.form(), Form::normal) << sharing;
    ASSERT_TRUE(v.memberView()) << sharing;
    window_events::Pointer pointer(v);
    // Cleared in each round, so the single drag request counted below belongs to this click.
    host.clearSent();
    pointer.click(*v.memberView(), window_events::middleOf(*v.memberView()));
    settle();
    EXPECT_EQ(host.sentMessages("start_drag_window").size(), 1u) << sharing;
  }
}

}  // namespace
