// The content area of a meeting in the scenario world: what it shows for
// the waiting room, the display mode and the force master type, where the
// subtitles go by width, the pointer over it and device changes.
#include <QApplication>
#include <QHoverEvent>
#include <QImage>

#include "app/meeting/ai/conf_subtitle_manager.h"
#include "app/meeting/bars/conf_hung_up_toast.h"
#include "app/meeting/bars/conf_main_content_toasts.h"
#include "app/meeting/bars/conf_share_control_bar.h"
#include "app/meeting/bars/conf_speaking_bar.h"
#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"
#include "app/meeting/content/conf_hr_space_privacy.h"
#include "app/meeting/content/conf_master_view.h"
#include "app/meeting/content/conf_scale_container_widget.h"
#include "app/meeting/content/conf_waiting_room_widget.h"
#include "app/meeting/extras/gallery/desktop_gallery_page.h"
#include "app/meeting/extras/gallery/zelk_gallery_page_view_model.h"
#include "app/meeting/extras/howling_suppressing/howling_toast_page.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/share/conf_messages_state_change_notifier.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/window/conf_main_content.h"
#include "app/meeting/mainwindow/window/conf_main_window_ai_views.h"
#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_video_widget.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/device_change_event_util.h"

namespace {

using namespace window_testing;
using FM = ZelkMeetingForceMasterType;

// Tests set fields on the content holder, notify its listeners, and read the result from the real
// ConfMainContent widget held in area. The widget is built on demand, so a test can first bring
// the conference into the state it needs.
class ConfMainContentViewTest : public MainWindowTest {
 protected:
  ConfMainContentViewTest() {
    // Comes first because Qt needs its application object before the first widget is made.
    widgetsApp();
    // The subtitle manager is one shared instance, so its state would otherwise carry over from
    // the test before.
    ConfSubtitleManager::resetForTest();
    host.answerHostEvent("start_drag_window", Value());
    host.answerHostEvent("show_native_toast", Value());
    host.answerHostEvent("local_report", Value());
    members = ConfMemberListViewModel::create();
    board = ConfRezizOdiviStateChangeNotifier::create();
    chat = ConfMessagesStateChangeNotifier::create();
    gallery = ZelkGalleryPageViewModel::create();
  }
  ~ConfMainContentViewTest() override {
    // Views go before the holders they listen to.
    area.reset();
    for (auto* holder : std::initializer_list<ZelkMeetingBaseViewModel*>{members.get(), board.get(),
                                                                         chat.get(), gallery.get()})
      holder->dispose();
    // Runs what the disposal queued while the base fixture, with its clock, still exists.
    clock.runUntilIdle();
  }
  // Building a new area destroys the one before, so a reference from an earlier call is no longer
  // valid. The default width of 1000 lies above the 800 at which the area stops being compact. Two
  // holders are passed as null; a test that needs the title holder builds the area itself.
  ConfMainContent& make(QSize size = {1000, 600}) {
    area = std::make_unique<ConfMainContent>(ConfMainContentHolders{
        window, content, bar, members, board, nullptr, chat, nullptr, gallery});
    area->resize(size);
    area->show();
    clock.runUntilIdle();
    return *area;
  }
  MemberPtr memberOf(int64_t uid) { return conf().getMemberById(uid); }
  // Sets the three fields before a single notification, so the view never builds from a
  // half-changed state. Leaving out share clears the share member of an earlier call.
  void show(FM type, MemberPtr master, MemberPtr share = nullptr) {
    content->forceMasterType = type;
    content->masterMember = std::move(master);
    content->shareMember = std::move(share);
    content->notifyListeners();
    settle();
  }
  // Replaced parts go once the loop runs.
  void settle() {
    // The clock runs first because its work can replace widgets. The deferred deletions are then
    // sent by hand, as no Qt event loop runs here to do it; without them findChild() could still
    // return a replaced widget.
    clock.runUntilIdle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // One entry for each message in sending order, so the length also tells how many builds told the
  // host. A message without the flag counts as false.
  std::vector<bool> lumShareMessages() const {
    std::vector<bool> out;
    for (const auto& m : messages("show_lumshare_webview"))
      out.push_back(m.value("lumshare_webview_show", false));
    return out;
  }
  std::vector<std::string> toasts() const {
    std::vector<std::string> out;
    for (const auto& m : messages("show_native_toast")) out.push_back(m.value("message", ""));
    return out;
  }
  // A report can be wrapped: its "data" field is then a string that itself holds JSON, so it is
  // parsed a second time. Reports with another rep_id are left out, and what remains is their
  // rep_params.
  std::vector<Json> deviceReports() const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("local_report")) {
      // A message without parameters is read as an empty object, which the rep_id comparison then
      // drops.
      Json params = Json::parse(m.params.value_or("{}"));
      if (params.contains("data")) params = Json::parse(params["data"].get<std::string>());
      if (params.value("rep_id", "") == "20003.3.7") out.push_back(params["rep_params"]);
    }
    return out;
  }

  std::shared_ptr<ConfMemberListViewModel> members;
  std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board;
  std::shared_ptr<ConfMessagesStateChangeNotifier> chat;
  std::shared_ptr<ZelkGalleryPageViewModel> gallery;
  // Declared after the holders, so by member order too it goes before them.
  std::unique_ptr<ConfMainContent> area;
};

TEST_F(ConfMainContentViewTest, SpeakerContentFollowsTheForceMasterType) {
  joinMeeting();
  auto& view = make();
  const MemberPtr bob = memberOf(kBob);
  ASSERT_TRUE(bob);
  // share is null for the types that show the master and Bob for the three share types. The second
  // row differs from the first in space alone: the interview space empties the content but leaves
  // the speaking bar.
  struct Case {
    FM type;
    bool space;
    MemberPtr share;
    const char* child;  // object name, or null for nothing
    bool speakingBar;
  } cases[] = {
      {FM::none, false, nullptr, "ConfMasterContent", true},
      {FM::none, true, nullptr, nullptr, true},
      {FM::speaker, false, nullptr, "ConfMasterContent", true},
      {FM::all, false, nullptr, "ConfMasterContent", true},
      {FM::shareScreen, false, bob, "ConfScreenShareColumn", false},
      {FM::rezizOdivi, false, bob, "ConfRezizodiviColumn", false},
      {FM::lumShare, false, bob, "ConfLumShareContent", false},
  };
  for (const auto& c : cases) {
    // Set before show(), whose notification makes the view build from it.
    content->interviewSpaceInfo.show = c.space;
    show(c.type, bob, c.share);
    const std::string label = enumName(c.type) + (c.space ? " with space" : "");
    EXPECT_EQ(view.shown(), ConfMainContent::Shown::speaker) << label;
    QWidget* child = view.speakerChild();
    if (c.child) {
      ASSERT_TRUE(child) << label;
      EXPECT_EQ(child->objectName().toStdString(), c.child) << label;
      EXPECT_TRUE(child->isVisible()) << label;
      // The child must fill the whole area, whichever content it is.
      EXPECT_EQ(child->size(), view.size()) << label;
    } else {
      EXPECT_EQ(child, nullptr) << label;
    }
    EXPECT_EQ(view.speakingBar() != nullptr, c.speakingBar) << label;
  }
  content->interviewSpaceInfo.show = false;
}

// An area with nothing to show paints nothing of its own: what lies under
// it shows through.
TEST_F(ConfMainContentViewTest, AnEmptyAreaPaintsNothing) {
  joinMeeting();
  auto& view = make();
  content->interviewSpaceInfo.show = true;
  show(FM::none, memberOf(kBob));
  ASSERT_EQ(view.speakerChild(), nullptr);
  QImage under(view.size(), QImage::Format_ARGB32);
  under.fill(QColor(200, 30, 30));
  // With DrawChildren alone, Qt leaves out the widget's window background, so a changed pixel
  // would come from painting done by the area or its children. The centre pixel, (500, 300) at the
  // default size, must keep the fill colour.
  view.render(&under, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(under.pixelColor(view.width() / 2, view.height() / 2), QColor(200, 30, 30));
  content->interviewSpaceInfo.show = false;
}

TEST_F(ConfMainContentViewTest, MasterViewShowsTheMasterAndItsPinOnlyWhenPinned) {
  joinMeeting();
  auto& view = make();
  // Without a master the content widget is still built, but it holds no master view.
  show(FM::none, nullptr);
  auto* master = dynamic_cast<QWidget*>(view.speakerChild());
  ASSERT_TRUE(master);
  EXPECT_EQ(master->findChild<ConfMasterView*>(), nullptr);

  const MemberPtr bob = memberOf(kBob);
  show(FM::none, bob);
  auto* shown = view.speakerChild()->findChild<ConfMasterView*>();
  ASSERT_TRUE(shown);
  // The window's key has to lead to the view now shown, since other code can reach the master view
  // through it.
  EXPECT_EQ(window->mainContentKey().currentWidget(), shown);
  EXPECT_EQ(shown->renderView()->params().member, bob);
  // Compares addresses, not ids: the render parameters point at the member's own field, so the
  // right value in a copy would not pass.
  EXPECT_EQ(shown->renderView()->params().streamId, &bob->masterStreamId);
  EXPECT_EQ(shown->stickButton(), nullptr);

  show(FM::speaker, bob);
  shown = view.speakerChild()->findChild<ConfMasterView*>();
  ASSERT_TRUE(shown && shown->stickButton());
  // The pin sits 16 from the left and 37 above the bottom edge, and is 28 square. In a view 600
  // high its top is at 600 - 37 - 28 = 535.
  EXPECT_EQ(shown->stickButton()->geometry(), QRect(16, shown->height() - 37 - 28, 28, 28));
  // The view counts its pin builds, so an unchanged number after the next notification shows that
  // the button was kept, not rebuilt alike.
  const int builds = shown->stickBuilds();
  // The same type again builds nothing anew.
  content->notifyListeners();
  EXPECT_EQ(shown->stickBuilds(), builds);

  // The own member with the camera closed reads its own master stream.
  const MemberPtr self = conf().currentMember();
  ASSERT_TRUE(self);
  // Set before show(), so the view is built with the camera already closed.
  self->camState = DeviceState::closeBySelf;
  show(FM::speaker, self);
  shown = view.speakerChild()->findChild<ConfMasterView*>();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->renderView()->params().streamId, &self->masterStreamId);
}

TEST_F(ConfMainContentViewTest, PressingTheMasterMovesTheWindowOnlyWhileNotDrawing) {
  joinMeeting();
  auto& view = make();
  show(FM::none, memberOf(kBob));
  QWidget* master = view.speakerChild();
  ASSERT_TRUE(master);
  auto& render = ZelkRezizOdiviWrapper::instance().render;
  // Drawing comes first, then not drawing, so the shared render state is left with drawing off.
  for (const bool drawing : {true, false}) {
    render.update({.allowDrawing = drawing});
    // Cleared in each pass, so the expected count of 0 or 1 belongs to this press alone.
    clearTraffic();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The press goes straight to the content widget; the request to the host is looked for after
    // the clock has run.
    QApplication::sendEvent(master, &press);
    clock.runUntilIdle();
    EXPECT_EQ(host.sentMessages("start_drag_window").size(), drawing ? 0u : 1u) << drawing;
  }
}

TEST_F(ConfMainContentViewTest, KnowledgeShareTellsTheHostOnEveryRebuildAndOnceWhenItEnds) {
  joinMeeting();
  auto& view = make();
  const MemberPtr bob = memberOf(kBob);
  // Drops what the first build of the area sent, so the list below starts with the knowledge
  // share.
  clearTraffic();
  show(FM::lumShare, bob, bob);
  EXPECT_EQ(view.speakingBar(), nullptr);
  content->codeAssessmentInfo.show = true;  // another rebuild of the content
  content->notifyListeners();
  clock.runUntilIdle();
  // Put back without a notification of its own, so this change falls into the same build as the
  // switch to speaker. A separate notification would add a message to the expected list.
  content->codeAssessmentInfo.show = false;
  show(FM::speaker, bob);
  show(FM::all, bob);
  // true for both builds while it lasts, then false at the first build after
  // it ended, and with every later build.
  EXPECT_EQ(lumShareMessages(), (std::vector<bool>{true, true, false, false}));
  EXPECT_TRUE(view.speakingBar());

  // The gallery builds no speaker content and sends nothing.
  clearTraffic();
  // Set without notifying; the show() below makes one build with the gallery mode and the
  // knowledge share together.
  content->displayMode = ZelkVideoDisplayMode::gallery;
  show(FM::lumShare, bob, bob);
  EXPECT_EQ(view.shown(), ConfMainContent::Shown::gallery);
  EXPECT_TRUE(dynamic_cast<DesktopGalleryPage*>(view.body()));
  // The gallery key must lead to the page that is now the body of the area.
  EXPECT_EQ(window->galleryKey().currentWidget(), view.body());
  EXPECT_TRUE(lumShareMessages().empty());
}

TEST_F(ConfMainContentViewTest, TheDisplayTripleAloneRebuildsTheStack) {
  joinMeeting();
  auto& view = make();
  show(FM::none, memberOf(kBob));
  const int builds = view.stackBuilds();
  // A different share member with the same force master type leaves the stack alone, although the
  // listeners were notified.
  content->shareMember = memberOf(kAlice);
  content->notifyListeners();
  EXPECT_EQ(view.stackBuilds(), builds);
  content->masterHead = "https://example.invalid/a.png";
  content->notifyListeners();
  // Checked right after the notification without running the clock: the rebuild happens within it,
  // and exactly once.
  EXPECT_EQ(view.stackBuilds(), builds + 1);
  EXPECT_TRUE(view.messages());
  EXPECT_TRUE(view.pagesBar());
  EXPECT_TRUE(view.toasts());
}

TEST_F(ConfMainContentViewTest, ScreenShareColumnPutsTheBarAboveTheZoomableContent) {
  joinMeeting();
  auto& view = make();
  // With no share member the column itself is built, but without the zoomable content.
  show(FM::shareScreen, memberOf(kBob), nullptr);
  ASSERT_TRUE(view.speakerChild());
  EXPECT_EQ(view.speakerChild()->findChild<ConfScaleContainerWidget*>(), nullptr);
  show(FM::shareScreen, memberOf(kBob), memberOf(kBob));
  auto* zoom = view.speakerChild()->findChild<ConfScaleContainerWidget*>();
  ASSERT_TRUE(zoom);
  EXPECT_EQ(window->screenShareViewKey().currentWidget(), zoom);
  EXPECT_EQ(zoom->maxScale, 5);
  EXPECT_EQ(zoom->minScale, 0.25);
  // The content starts below the top and ends at the area's bottom edge, so the bar takes its
  // height from the content and does not cover it.
  EXPECT_GT(zoom->y(), 0);
  EXPECT_EQ(zoom->y() + zoom->height(), view.height());
}

// A drag that starts on the shared picture reaches the zoomable content
// around it, as the toolkit hands a press the picture does not take to its
// parents: unzoomed, it moves the meeting window once per drag, and not
// while the board takes the pointer for drawing.
TEST_F(ConfMainContentViewTest, ADragOnTheSharedPictureMovesTheWindowOncePerDrag) {
  joinMeeting();
  auto& view = make();
  // Set before show(), so the share content is built for a share that is already running.
  content->screenShareState = ZelkShareState::sharing;
  show(FM::shareScreen, memberOf(kBob), memberOf(kBob));
  auto* zoom = view.speakerChild()->findChild<ConfScaleContainerWidget*>();
  ASSERT_TRUE(zoom);
  const QPoint at(zoom->width() / 2, zoom->height() / 2);
  // childAt() gives the visible child under the point, so the events go to the widget a real
  // pointer would hit and not to the zoomable content itself.
  QWidget* picture = zoom->childAt(at);
  ASSERT_TRUE(picture);
  ASSERT_NE(picture, zoom);
  // Positions are given in the zoomable content's coordinates and mapped into the picture's, which
  // needs the picture to lie inside that content. On release the held buttons are empty, as Qt
  // reports the state after the event.
  const auto send = [&](QEvent::Type type, QPoint inZoom) {
    const QPointF local = picture->mapFrom(zoom, inZoom);
    QMouseEvent event(type, local, picture->mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(picture, &event);
  };
  auto& render = ZelkRezizOdiviWrapper::instance().render;
  struct Case {
    bool drawing;
    size_t drags;
  };
  for (const Case c : {Case{false, 1}, Case{true, 0}}) {
    render.update({.allowDrawing = c.drawing});
    clearTraffic();
    send(QEvent::MouseButtonPress, at);
    send(QEvent::MouseMove, at + QPoint(20, 10));
    // The second move of the same drag must not start the window moving again: two moves, one
    // request.
    send(QEvent::MouseMove, at + QPoint(40, 20));
    send(QEvent::MouseButtonRelease, at + QPoint(40, 20));
    clock.runUntilIdle();
    EXPECT_EQ(host.sentMessages("start_drag_window").size(), c.drags) << c.drawing;
    // At scale 1 there is nothing to pan, so the drag leaves scale and offset as they were.
    EXPECT_EQ(zoom->scale(), 1);
    EXPECT_EQ(zoom->offset(), QPointF(0, 0));
  }
}

// A new sharer replaces the zoomable content: the bar's buttons reach the
// new one, and the old one going resets the published scale.
TEST_F(ConfMainContentViewTest, ZoomButtonsReachTheContentThatReplacedTheOldOne) {
  joinMeeting();
  auto& view = make();
  show(FM::shareScreen, memberOf(kBob), memberOf(kBob));
  auto* first = view.speakerChild()->findChild<ConfScaleContainerWidget*>();
  ASSERT_TRUE(first);
  // One step takes the scale from 1 to 1.25.
  content->zoomInScreenShare();
  EXPECT_EQ(first->scale(), 1.25);
  // show() also sends the deferred deletions, so the old content is gone before the published
  // scale is read.
  show(FM::shareScreen, memberOf(kAlice), memberOf(kAlice));
  auto* next = view.speakerChild()->findChild<ConfScaleContainerWidget*>();
  ASSERT_TRUE(next);
  ASSERT_NE(next, first);
  // The published scale must be back at 1 here, not at the 1.25 of the old content, and with it
  // the reset button is off.
  EXPECT_EQ(content->screenShareScale, 1);
  EXPECT_FALSE(content->canResetScale);
  // Had the buttons still been tied to the old content, the new one would stay at 1.
  content->zoomInScreenShare();
  EXPECT_EQ(next->scale(), 1.25);
  EXPECT_EQ(content->screenShareScale, 1.25);
  EXPECT_TRUE(content->canResetScale);
}

// The knowledge-share bar runs along the whole top edge, so the area's width
// picks its class and its centred sentence is whole.
TEST_F(ConfMainContentViewTest, KnowledgeShareBarSpansTheTopEdge) {
  joinMeeting();
  // One width for each class: 1028 is at least 813 and gives large, 700 lies from 460 to 812 and
  // gives normal, 400 is below 460 and gives small.
  for (const int width : {1028, 700, 400}) {
    auto& view = make({width, 600});
    show(FM::lumShare, memberOf(kBob), memberOf(kBob));
    ASSERT_TRUE(view.speakerChild()) << width;
    auto* bar = view.speakerChild()->findChild<ConfShareControlAdapterBar*>();
    ASSERT_TRUE(bar) << width;
    // The geometry is checked apart from the class, because the bar picks its class by its own
    // width and a bar narrower than the area could land in a smaller one.
    EXPECT_EQ(bar->geometry(), QRect(0, 0, width, ConfShareControlAdapterBar::kHeight)) << width;
    EXPECT_EQ(bar->sizeClass(), width >= 813   ? ConfControlAdapterBarSize::large
                                : width >= 460 ? ConfControlAdapterBarSize::normal
                                               : ConfControlAdapterBarSize::small)
        << width;
  }
}

TEST_F(ConfMainContentViewTest, NarrowAreasSendTheSubtitlesToTheirOwnWindow) {
  joinMeeting();
  // Captions are on before the area is made, so its first layout already has to decide where they
  // go.
  conf().smartRecord.showCaptions = true;
  auto& view = make({799, 600});
  auto& subtitles = ConfSubtitleManager::instance();
  EXPECT_TRUE(view.compact());
  EXPECT_TRUE(subtitles.useDesktopWindow());
  EXPECT_TRUE(subtitles.isShowing());
  // The bound is 800: at 799 the area is compact and the subtitles use their own window, at 800 it
  // is not and that window is no longer used.
  view.resize(800, 600);
  clock.runUntilIdle();
  EXPECT_FALSE(view.compact());
  EXPECT_FALSE(subtitles.useDesktopWindow());
  EXPECT_FALSE(subtitles.isShowing());
}

TEST_F(ConfMainContentViewTest, WaitingRoomShowsTheCameraPreviewWhileTheCameraIsOn) {
  joinMeeting();
  // Both states are set before the window is told and the area is made, so the waiting room is
  // what the area builds first.
  service().currentConf->setClientStatus(ConfClientStatus::waitingMasterJoin);
  service().currentConf->waitingRoomStatus = ZelkMeetingWaitingRoomStatus::linking;
  window->onWaitRoomStateChanged(*service().currentConf);
  clock.runUntilIdle();
  auto& view = make();
  EXPECT_EQ(view.shown(), ConfMainContent::Shown::waitingRoom);
  EXPECT_EQ(view.speakingBar(), nullptr);
  EXPECT_EQ(view.toasts(), nullptr);
  // The video widget has no meta object of its own: the preview is found by name.
  const auto preview = [&] { return view.body()->findChild<QWidget*>("ConfWaitingRoomPreview"); };
  bar->setCameraState(true);
  EXPECT_TRUE(dynamic_cast<ZelkMeetingVideoWidget*>(preview()));
  bar->setCameraState(false);
  clock.runUntilIdle();
  // The preview is removed by a deferred deletion, which has to be sent by hand before the search
  // can come back empty.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(preview(), nullptr);
  clearTraffic();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.body(), &press);
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("start_drag_window").size(), 1u);
  // The waiting card lies over the background, and a press on it moves
  // the window too.
  ASSERT_TRUE(view.waitingCard());
  EXPECT_TRUE(view.waitingCard()->cardShown());
  EXPECT_EQ(view.waitingCard()->geometry(), view.body()->rect());
  bar->setCameraState(true);
  // Qt keeps child widgets in stacking order with the topmost last. Turning the camera on adds the
  // preview again, and the card must still end up above it.
  EXPECT_EQ(view.body()->children().last(), view.waitingCard());
  QMouseEvent onCard(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
  // Sent to the text inside the card: Qt passes a press that a widget does not accept on to its
  // parents, so it has to travel up to whatever moves the window.
  QApplication::sendEvent(view.waitingCard()->statusText(), &onCard);
  clock.runUntilIdle();
  // The traffic was not cleared after the first press, so the second one brings the total to 2.
  EXPECT_EQ(host.sentMessages("start_drag_window").size(), 2u);
  EXPECT_EQ(view.hrPrivacy(), nullptr);
}

TEST_F(ConfMainContentViewTest, TheInterviewPrivacyCardLiesOverTheContentUnderTheOverlays) {
  joinMeeting();
  auto& view = make();
  ASSERT_TRUE(view.hrPrivacy());
  // The card's widget exists from the start and stays hidden until the interview space is shown.
  EXPECT_FALSE(view.hrPrivacy()->cardShown());
  content->interviewSpaceInfo.show = true;
  content->notifyListeners();
  settle();
  EXPECT_TRUE(view.hrPrivacy()->cardShown());
  // The order of children() is the stacking order, so a lower index lies further below.
  const auto order = view.children();
  EXPECT_LT(order.indexOf(view.body()), order.indexOf(view.hrPrivacy()));
  if (view.speakingBar())
    EXPECT_LT(order.indexOf(view.hrPrivacy()), order.indexOf(view.speakingBar()));
  EXPECT_LT(order.indexOf(view.hrPrivacy()), order.indexOf(view.messages()));
}

// The overlays stand in one order, whichever of them shows last: the
// privacy card over the content, the notices over the card, the speaking
// bar, the bubbles and the board's page bar over the notices.
TEST_F(ConfMainContentViewTest, TheOverlaysKeepTheirOrderWhicheverShowsLast) {
  joinMeeting();
  // Set before the title holder and the area are made, so both start out with an interview
  // meeting.
  conf().meetingSource = MeetingSource::interview;
  auto title = ConfTitleBarViewModel::create();
  // Built by hand because make() passes null where this test needs the title holder.
  area = std::make_unique<ConfMainContent>(ConfMainContentHolders{
      window, content, bar, members, board, nullptr, chat, title, gallery});
  area->resize(1000, 600);
  area->show();
  settle();
  auto& view = *area;
  ASSERT_TRUE(view.toasts());
  ASSERT_TRUE(view.speakingBar());
  content->interviewSpaceInfo.show = true;
  content->notifyListeners();
  settle();
  ASSERT_TRUE(view.hrPrivacy()->cardShown());
  const MemberPtr self = conf().currentMember();
  // The quality object is made here so that its status can be set; the notification then carries
  // the same status as the change.
  self->networkQuality = std::make_shared<MemberNetworkQuality>();
  self->networkQuality->status = MemberNetworkStatus::bad;
  // Brings up the feedback notice after everything else is shown. Stacked in order of appearance
  // it would lie on top, yet it has to stay under the speaking bar, the bubbles and the page bar.
  service().notifyConferenceMemberChanged(conf(), self, std::nullopt, std::nullopt, std::nullopt,
                                          MemberNetworkStatus::bad);
  settle();
  ASSERT_TRUE(view.toasts()->feedback());
  // Listed from bottom to top. Comparing each widget with the one before it is enough to fix the
  // whole order.
  const std::vector<QWidget*> want{view.body(),
                                   view.hrPrivacy(),
                                   static_cast<QWidget*>(view.toasts()->howling()),
                                   static_cast<QWidget*>(view.toasts()->feedback()),
                                   static_cast<QWidget*>(view.toasts()->hungUp()),
                                   view.speakingBar(),
                                   view.messages(),
                                   view.pagesBar()};
  const auto check = [&](const char* when) {
    const auto order = view.children();
    for (size_t i = 1; i < want.size(); ++i)
      EXPECT_LT(order.indexOf(want[i - 1]), order.indexOf(want[i])) << when << " at " << i;
  };
  check("shown");
  // A new size forces another layout, which must not restack the overlays.
  view.resize(900, 600);
  settle();
  check("resized");
  // The title holder is local to this test, so the destructor does not cover it: the area that
  // listens to it goes first, then it is disposed.
  area.reset();
  title->dispose();
}

TEST_F(ConfMainContentViewTest, PointerOverTheAreaWakesTheScreenshotButtonOnlyWithMinutesOn) {
  joinMeeting();
  auto& view = make();
  // Sends the hover event straight to the area, so the test does not depend on where the real
  // pointer is.
  const auto move = [&] {
    QHoverEvent event(QEvent::HoverMove, QPointF(10, 10), QPointF(10, 10), QPointF(9, 9));
    QApplication::sendEvent(&view, &event);
  };
  conf().aigcStatus = ConferenceAigcStatus::closed;
  window->setAnimationType(ConfShotBtnAnimationType::hidden);
  move();
  EXPECT_EQ(window->animationType(), ConfShotBtnAnimationType::hidden);
  conf().aigcStatus = ConferenceAigcStatus::opened;
  move();
  EXPECT_EQ(window->animationType(), ConfShotBtnAnimationType::show);
  // A button in its click state must keep it: the move wakes a hidden button and does not restart
  // one already in use.
  window->setAnimationType(ConfShotBtnAnimationType::click);
  move();
  EXPECT_EQ(window->animationType(), ConfShotBtnAnimationType::click);
}

TEST_F(ConfMainContentViewTest, DeviceChangesToastTheNewDeviceAndReportTheMicrophone) {
  joinMeeting();
  // The returned view is not needed; the area has to exist because it is what listens for the
  // device changes.
  make();
  clearTraffic();
  // An empty microphone name still gives a toast, with nothing after "is ", and is reported as
  // inMeeting; a named one is reported as inChangeDevice. The speaker row expects a toast and no
  // report.
  struct Case {
    bool input;
    std::string name;
    std::string toast;
    std::optional<ZelkAudioDeviceReportSource> report;
  } cases[] = {
      {true, "", "Microphone device is ", ZelkAudioDeviceReportSource::inMeeting},
      {true, "USB Mic", "Microphone device is USB Mic",
       ZelkAudioDeviceReportSource::inChangeDevice},
      {false, "Desk Speaker", "Speaker device is Desk Speaker", std::nullopt},
  };
  for (const auto& c : cases) {
    clearTraffic();
    if (c.input)
      DeviceChangeEventUtil::inputAudioDeviceChangeEvent(c.name);
    else
      DeviceChangeEventUtil::outputAudioDeviceChangeEvent(c.name);
    // Stops one millisecond short and then adds it, which pins the delay from both sides: no toast
    // before, one right after.
    clock.advance(ConfMainContent::kDeviceToastDelayMs - 1);
    EXPECT_TRUE(toasts().empty()) << c.toast;
    clock.advance(1);
    clock.runUntilIdle();
    EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
    const auto reports = deviceReports();
    ASSERT_EQ(reports.size(), c.report ? 1u : 0u) << c.toast;
    if (c.report) {
      EXPECT_EQ(reports[0]["source"], wireValue(*c.report));
      // The report carries the cid as text, so the number is converted before comparing.
      EXPECT_EQ(reports[0]["cid"], std::to_string(conf().cid));
    }
  }
  // Gone, the area hears no more changes; a pending toast still shows.
  DeviceChangeEventUtil::outputAudioDeviceChangeEvent("Late");
  clearTraffic();
  // The area goes while the toast for "Late" is still waiting, so that toast must not need the
  // area when its time comes.
  area.reset();
  clock.advance(ConfMainContent::kDeviceToastDelayMs);
  clock.runUntilIdle();
  EXPECT_EQ(toasts(), std::vector<std::string>{"Speaker device is Late"});
  clearTraffic();
  // Sent after the area is gone and given the full delay, so an empty list shows that the
  // listening ended with the area.
  DeviceChangeEventUtil::outputAudioDeviceChangeEvent("After");
  clock.advance(ConfMainContent::kDeviceToastDelayMs);
  clock.runUntilIdle();
  EXPECT_TRUE(toasts().empty());
}

// Hears which members the conference service made master, in order.
class MasterRecorder : public ZelkConferenceServiceDelegate {
 public:
  void onConferenceMasterMemberChanged(const MemberPtr& member) override {
    // A null member is noted as 0, so losing the master also takes its place in the recorded
    // order.
    heard.push_back(member ? member->uid : 0);
  }
  std::vector<int64_t> heard;
};

TEST_F(ConfMainContentViewTest, TheCaptionsOverlayIsMadeOutsideTheServicesNotifications) {
  joinMeeting();
  // An overlay that listens to the conference service, as the captions'
  // page does.
  auto overlayListener = std::make_shared<MasterRecorder>();
  int made = 0;
  // The factory is kept in a shared place and captures this test's locals by reference, so it must
  // be taken out again before the test returns. The widget it makes belongs to the parent it is
  // given.
  ConfMainWindowAiViews::installed().subtitleOverlay = [&](const ConfMainWindowAiHolders&,
                                                           QWidget* parent) -> QWidget* {
    ++made;
    // Registers a listener while the overlay is being made. Done within a service notification,
    // this would change the set of listeners during the round, which is the situation the test is
    // about.
    service().registerListener(overlayListener);
    return new QWidget(parent);
  };
  // Both stand behind the content holder, one on each side of the area.
  auto first = std::make_shared<MasterRecorder>();
  auto last = std::make_shared<MasterRecorder>();
  // Registered before the area is made, while last is registered after it, so both ends of the
  // notification round are watched.
  service().registerListener(first);
  // Sized but not shown yet, as a page sizes the area before the meeting
  // shows: no layout has made the overlay.
  area = std::make_unique<ConfMainContent>(ConfMainContentHolders{
      window, content, bar, members, board, nullptr, chat, nullptr, gallery});
  area->resize(1000, 600);
  service().registerListener(last);
  clock.runUntilIdle();
  ASSERT_EQ(made, 0);

  // Bob's share makes him master; the area rebuilds its stack as the
  // service tells of it.
  world.reportStatus(kMeetingCid, kBob, {{"self_action", "share_screen"}});
  settle();
  // No exception may have escaped while the service told its listeners.
  EXPECT_EQ(uncaught, std::vector<std::string>{});
  ASSERT_FALSE(first->heard.empty());
  EXPECT_EQ(first->heard.back(), kBob);
  // Equal lists mean that neither listener was skipped or told twice while the overlay came into
  // being.
  EXPECT_EQ(last->heard, first->heard);
  // Made once although the area is not visible yet; showing it afterwards must not make a second
  // one.
  EXPECT_EQ(made, 1);
  ASSERT_TRUE(area->subtitle());
  area->show();
  settle();
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(area->subtitle()->isVisible());
  // Stacked over the content, under the speaking bar, the bubbles and the
  // board's page bar, also after a later layout.
  area->resize(1100, 600);
  settle();
  const auto stack = area->children();
  for (QWidget* above : {area->speakingBar(), area->messages(), area->pagesBar()}) {
    // A part that is not there has no place in the order, so it is passed over.
    if (!above) continue;
    EXPECT_GT(stack.indexOf(above), stack.indexOf(area->subtitle()))
        << above->metaObject()->className();
  }
  ASSERT_TRUE(area->messages());
  ASSERT_TRUE(area->pagesBar());
  // The howling notice lies under the captions.
  // The notice's class has no meta-object of its own: it is found by its C++ type.
  HowlingSuppressingToastPage* howling = nullptr;
  for (QObject* child : stack)
    if (auto* page = dynamic_cast<HowlingSuppressingToastPage*>(child)) howling = page;
  ASSERT_TRUE(howling);
  EXPECT_LT(stack.indexOf(howling), stack.indexOf(area->subtitle()));
  EXPECT_EQ(area->subtitle()->geometry(), area->rect());

  // Narrowed, the overlay goes; widened again, it is made anew.
  area->resize(799, 600);
  settle();
  EXPECT_FALSE(area->subtitle());
  area->resize(1000, 600);
  settle();
  // A count of 2 shows that the overlay was really removed when narrowed and not just hidden.
  EXPECT_EQ(made, 2);
  EXPECT_TRUE(area->subtitle());
  // The listeners are locals of this test, so they are taken off the service before they go out of
  // scope.
  for (auto* listener : {first.get(), last.get(), overlayListener.get()})
    service().unregisterListener(listener);
  // Empties the shared factories, so later tests do not call a lambda whose captured locals are
  // gone.
  ConfMainWindowAiViews::installed() = {};
}

}  // namespace
