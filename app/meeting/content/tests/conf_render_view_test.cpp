// The member's render view: video or the avatar by the camera, temporary
// leave, share mode by the share type, the state text, the name tag's marks
// by role, microphone, pin and network, the rebuild rules, and the clicks.
#include "app/meeting/content/conf_render_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <cstdlib>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_share_control_bar.h"
#include "app/meeting/content/members/conf_member_head_widget.h"
#include "app/meeting/content/shared_content_widgets.h"
#include "app/meeting/mainwindow/share/conf_lum_share_state_change_notifier.h"
#include "app/meeting/content/tests/content_test_support.h"
#include "app/meeting/content/tests/member_views_test_support.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/service/zelk_meeting_video_widget.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/testing/window_events.h"

namespace {

using content_testing::app;
using namespace window_testing;

class RenderViewTest : public WindowStateTest {
 protected:
  RenderViewTest() {
    app();
    holders.content = content;
    holders.members = ConfMemberListViewModel::create();
    holders.toolBar = ConfToolBarStateChangeNotifier::create();
    holders.board = ConfRezizOdiviStateChangeNotifier::create();
  }
  ~RenderViewTest() override {
    holders.members->dispose();
    holders.toolBar->dispose();
    holders.board->dispose();
  }
  MemberPtr member(int64_t uid, const std::string& name) {
    auto m = ConferenceMember::create(uid, std::nullopt, name);
    m->setStatus(ConfMemberStatus::inCall);
    m->camState = DeviceState::closeBySelf;
    return m;
  }
  // As a video-list entry shows it.
  ConfRenderViewParams listEntry(const MemberPtr& m) {
    ConfRenderViewParams p;
    p.member = m;
    p.headIconSize = {48, 48};
    p.speakingWaveSize = {100, 100};
    p.isBlueDingIcon = true;
    p.streamId = &m->smallStreamId;
    p.descFontSize = 10;
    p.bottomTagPosition = QMarginsF(8, 0, 0, 8);
    p.from = ConfRenderViewFrom::videoList;
    return p;
  }
  std::unique_ptr<ConfRenderView> view(ConfRenderViewParams p, QSize size = {284, 160}) {
    auto v = std::make_unique<ConfRenderView>(std::move(p), holders);
    v->resize(size);
    v->show();
    return v;
  }
  void changed() { content->notifyListeners(); }
  RenderViewRef addView(int64_t id) { return member_views_testing::addRenderView(id, clock); }
  static void firstFrame(const RenderViewRef& view) { member_views_testing::firstFrame(view); }
  ConfRenderViewHolders holders;
};

TEST_F(RenderViewTest, TheCameraDecidesBetweenVideoAndTheAvatarAndOnlyItRebuildsTheLayer) {
  auto alice = member(kAlice, "Alice");
  auto v = view(listEntry(alice));
  EXPECT_EQ(v->videoLayer(), ConfRenderView::VideoLayer::avatar);
  EXPECT_FALSE(v->showsGradient());
  const int builds = v->layerBuilds();
  changed();  // nothing shown changed
  EXPECT_EQ(v->layerBuilds(), builds);

  alice->camState = DeviceState::open;
  changed();
  EXPECT_EQ(v->videoLayer(), ConfRenderView::VideoLayer::video);
  EXPECT_EQ(v->layerBuilds(), builds + 1);
  EXPECT_TRUE(v->showsGradient());
  // A microphone change rebuilds the mark, not the video.
  alice->micState = DeviceState::closeBySelf;
  changed();
  EXPECT_EQ(v->layerBuilds(), builds + 1);
  EXPECT_TRUE(v->marks().micMuted);
}

TEST_F(RenderViewTest, AnOpenCameraShowsTheAvatarUntilFramesArriveThenTheVideo) {
  auto alice = member(kAlice, "Alice");
  alice->camState = DeviceState::open;
  auto v = view(listEntry(alice));
  auto* video = dynamic_cast<ZelkMeetingVideoWidget*>(v->videoLayerView());
  ASSERT_NE(video, nullptr);
  EXPECT_FALSE(video->showsVideo());  // the holder names nothing yet
  auto render = addView(9101);
  alice->smallStreamId.setValue(9101);
  EXPECT_FALSE(video->showsVideo());  // its view has not started
  const int builds = v->layerBuilds();
  firstFrame(render);
  EXPECT_TRUE(video->showsVideo());
  EXPECT_EQ(v->layerBuilds(), builds);  // no rebuild of the host
  QApplication::processEvents();
  const QImage shot = v->grab().toImage();
  // The pattern is not the black ground of the entry.
  EXPECT_NE(shot.pixelColor(40, 40), QColor(Qt::black));
  if (const char* dir = std::getenv("VELACORD_CONTENT_SCREENSHOT"))
    shot.save(QString("%1/render-video.png").arg(dir), "PNG");
}

TEST_F(RenderViewTest, TemporaryLeaveShowsTheAvatarIconAndTextOnLargeViewsOnly) {
  auto alice = member(kAlice, "Alice");
  alice->camState = DeviceState::open;
  alice->isTempLeave = true;
  auto entry = view(listEntry(alice));
  EXPECT_EQ(entry->videoLayer(), ConfRenderView::VideoLayer::avatar);
  EXPECT_TRUE(entry->showsTempLeave());
  EXPECT_EQ(entry->tempLeaveText().toStdString(), S().meeting_suspend_alert());
  // The avatar (48) is centred in the 284 x 160 entry; the text's 20-high
  // line, with its top margin of 48 + 30, is centred with it: 5 below the avatar.
  auto* leaveLine = entry->findChild<QLabel*>("tempLeaveText");
  ASSERT_NE(leaveLine, nullptr);
  EXPECT_EQ(leaveLine->geometry().top(), 80 + 24 + 5);
  EXPECT_EQ(leaveLine->height(), 20);

  auto small = listEntry(alice);
  small.from = ConfRenderViewFrom::small;
  EXPECT_TRUE(view(small)->tempLeaveText().isEmpty());
  auto low = listEntry(alice);
  low.from = ConfRenderViewFrom::gallery;
  low.itemSize = QSizeF(248, 139);
  EXPECT_TRUE(view(low)->tempLeaveText().isEmpty());
  low.itemSize = QSizeF(249, 140);
  EXPECT_FALSE(view(low)->tempLeaveText().isEmpty());

  // Coming back rebuilds the whole content: video again.
  alice->isTempLeave = false;
  changed();
  EXPECT_EQ(entry->videoLayer(), ConfRenderView::VideoLayer::video);
  EXPECT_FALSE(entry->showsTempLeave());
}

TEST_F(RenderViewTest, TheTagCarriesRoleMicrophonePinAndNetworkMarks) {
  auto alice = member(kAlice, "Alice");
  alice->isHost = true;
  alice->micState = DeviceState::closeByAdmin;
  alice->sharing = true;
  alice->localForceMasterType = ZelkMeetingForceMasterType::speaker;
  alice->networkQuality = std::make_shared<MemberNetworkQuality>();
  alice->networkQuality->status = MemberNetworkStatus::bad;
  auto v = view(listEntry(alice));
  EXPECT_EQ(v->marks().hostTag.value_or("").toStdString(), S().smart_device_manager_host());
  EXPECT_TRUE(v->marks().micMuted);
  EXPECT_TRUE(v->marks().sharing);
  EXPECT_TRUE(v->marks().pin);
  EXPECT_EQ(v->marks().network, MemberNetworkStatus::bad);

  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<bool(const ConfRenderView::Marks&)> holds;
  };
  const Case cases[] = {
      {"co-host", [&] { alice->isHost = false; alice->isCohost = true; },
       [](const auto& m) { return m.hostTag && m.hostTag->toStdString() == S().is_co_host(); }},
      {"no role", [&] { alice->isCohost = false; }, [](const auto& m) { return !m.hostTag; }},
      {"good network", [&] { alice->networkQuality->status = MemberNetworkStatus::good; },
       [](const auto& m) { return !m.network; }},
      {"medium network", [&] { alice->networkQuality->status = MemberNetworkStatus::medium; },
       [](const auto& m) { return m.network == MemberNetworkStatus::medium; }},
      {"unpinned", [&] { alice->localForceMasterType = ZelkMeetingForceMasterType::none; },
       [](const auto& m) { return !m.pin; }},
      {"microphone open", [&] { alice->micState = DeviceState::open; },
       [](const auto& m) { return !m.micMuted; }},
      {"left the call", [&] { alice->setStatus(ConfMemberStatus::leave); },
       [](const auto& m) { return !m.sharing && !m.network && !m.micMuted; }},
  };
  for (const Case& c : cases) {
    c.change();
    changed();
    EXPECT_TRUE(c.holds(v->marks())) << c.what;
  }
  // The master view shows neither the sharing, pin nor network mark.
  auto bob = member(kBob, "Bob");
  bob->sharing = true;
  bob->localForceMasterType = ZelkMeetingForceMasterType::speaker;
  auto master = listEntry(bob);
  master.from = ConfRenderViewFrom::master;
  auto m = view(master);
  EXPECT_FALSE(m->marks().sharing || m->marks().pin);
  // The centred tag of a small gallery tile: name and microphone only.
  auto tile = listEntry(bob);
  tile.bottomTagAlignment = ConfRenderViewTagAlignment::center;
  bob->isHost = true;
  bob->micState = DeviceState::closeBySelf;
  auto t = view(tile, {200, 112});
  EXPECT_FALSE(t->marks().hostTag || t->marks().sharing || t->marks().pin);
  EXPECT_TRUE(t->marks().micMuted);
  // The row starts 8 from the left edge and centres in the 192 to its right.
  const QRect row = t->nameLabel()->parentWidget()->geometry();
  EXPECT_NEAR(row.x() + row.width() / 2.0, 8 + 192 / 2.0, 1);
  EXPECT_EQ(row.height(), 20);
  if (const char* dir = std::getenv("VELACORD_CONTENT_SCREENSHOT"))
    t->grab().save(QString("%1/render-centred-tag.png").arg(dir), "PNG");
}

TEST_F(RenderViewTest, TheOwnMicrophoneErrorReplacesTheMutedMarkAndTheWave) {
  auto me = member(kSelf, "Me");
  me->micState = DeviceState::open;
  auto v = view(listEntry(me));
  me->isSpeaking.setValue(true);
  EXPECT_TRUE(v->showsSpeakingWave());
  holders.toolBar->setShowMicError(true);
  EXPECT_FALSE(v->showsSpeakingWave());
  EXPECT_TRUE(v->marks().micError);
  EXPECT_FALSE(v->marks().micMuted);
  holders.toolBar->setShowMicError(false);
  EXPECT_TRUE(v->showsSpeakingWave());
  // Muted, the wave stops even while the flag stays.
  me->micState = DeviceState::closeBySelf;
  changed();
  EXPECT_FALSE(v->showsSpeakingWave());
}

TEST_F(RenderViewTest, StateTextsShowForMembersNeitherInTheCallNorWaiting) {
  auto rejected = member(kAlice, "Alice");
  rejected->setStatus(ConfMemberStatus::reject);
  EXPECT_EQ(view(listEntry(rejected))->stateText().toStdString(), rejected->memberStateString());
  EXPECT_FALSE(view(listEntry(rejected))->stateText().isEmpty());
  // Centred over the 48 avatar in a box one pixel larger each way.
  auto shown = view(listEntry(rejected));
  auto* box = shown->findChild<QLabel*>("memberStateText");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->size(), QSize(49, 49));
  auto waiting = member(kBob, "Bob");
  waiting->setStatus(ConfMemberStatus::waiting);
  EXPECT_TRUE(view(listEntry(waiting))->stateText().isEmpty());
}

TEST_F(RenderViewTest, AShareViewShowsTheSharedContentWithoutMarks) {
  auto alice = member(kAlice, "Alice");
  alice->isHost = true;
  alice->sharing = true;
  alice->micState = DeviceState::closeBySelf;
  content->shareType = ZelkMeetingShareType::screen;
  auto p = listEntry(alice);
  p.isShare = true;
  auto v = view(p);
  EXPECT_EQ(v->videoLayer(), ConfRenderView::VideoLayer::screen);
  EXPECT_EQ(v->marks(), ConfRenderView::Marks{});
  EXPECT_TRUE(v->showsGradient());
  content->shareType = ZelkMeetingShareType::lumShare;
  changed();
  EXPECT_EQ(v->videoLayer(), ConfRenderView::VideoLayer::lumShare);
  content->shareType = ZelkMeetingShareType::rezizOdivi;
  changed();
  EXPECT_EQ(v->videoLayer(), ConfRenderView::VideoLayer::rezizOdivi);
  // No share: the camera rule.
  content->shareType = ZelkMeetingShareType::none;
  changed();
  EXPECT_EQ(v->videoLayer(), ConfRenderView::VideoLayer::avatar);
}

TEST_F(RenderViewTest, TheAvatarDimsMembersOutsideTheCallAndRingsForThoseBeingCalled) {
  struct Case {
    ConfMemberStatus status;
    bool covered;
    bool ringing;
  };
  const Case cases[] = {
      {ConfMemberStatus::inCall, false, false},
      {ConfMemberStatus::waiting, true, true},
      {ConfMemberStatus::leave, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    auto alice = member(kAlice, "Alice");
    alice->setStatus(c.status);
    auto v = view(listEntry(alice));
    ConfMemberHeadWidget* head = v->avatarView();
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->dim());
    EXPECT_EQ(head->size(), v->params().headIconSize.toSize());
    EXPECT_EQ(head->cover() != nullptr, c.covered);
    EXPECT_EQ(head->animation() != nullptr, c.ringing);
  }
}

TEST_F(RenderViewTest, ADoubleClickGoesToTheGivenHandlerAndARightClickToTheMenu) {
  auto alice = member(kAlice, "Alice");
  std::vector<int64_t> doubled;
  auto p = listEntry(alice);
  p.onDoubleTap = [&](const MemberPtr& m) { doubled.push_back(m->uid); };
  auto v = view(p);
  window_events::Pointer(*v).doubleClick(*v->nameLabel(), {4, 4});
  EXPECT_EQ(doubled, (std::vector<int64_t>{kAlice}));
  // The second press alone is no double click yet: it counts when it ends.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(10, 10), v->mapToGlobal(QPointF(10, 10)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(v.get(), &dbl);
  EXPECT_EQ(doubled.size(), 1u);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(10, 10), v->mapToGlobal(QPointF(10, 10)),
                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(v.get(), &up);
  EXPECT_EQ(doubled.size(), 2u);

  using Map = channels::EncodableMap;
  const Map frame{{"left", 0.0}, {"top", 0.0}, {"width", 1920.0}, {"height", 1080.0}};
  host.answerHostEvent("get_view_frame_on_screen", channels::EncodableValue(frame));
  host.answerHostEvent("get_frame_of_screen", channels::EncodableValue(frame));
  host.answerHostEvent("get_mouse_location",
                       channels::EncodableValue(Map{{"x", 10.0}, {"y", 10.0}}));
  host.answerHostEvent("show_global_float_page", channels::EncodableValue());
  host.clearSent();
  // Through the view's window: a right press let go near where it went
  // down, wherever that is, opens the menu; a press alone, or one dragged
  // away and back, does not.
  window_events::Pointer pointer(*v);
  auto menus = [this] {
    clock.runUntilIdle();
    return host.sentMessages("show_global_float_page");
  };
  pointer.move(*v, {40, 40});
  pointer.press(*v, {40, 40}, Qt::RightButton);
  EXPECT_TRUE(menus().empty());
  pointer.dragTo(*v, {40, 40}, {40, 150});
  pointer.dragTo(*v, {40, 150}, {40, 40});
  pointer.release(*v, {40, 40}, Qt::RightButton);
  EXPECT_TRUE(menus().empty());
  pointer.press(*v->nameLabel(), {4, 4}, Qt::RightButton);
  pointer.move(*v->nameLabel(), {4, 14});
  pointer.release(*v->nameLabel(), {4, 14}, Qt::RightButton);
  const auto shown = menus();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(Json::parse(*shown[0].params)["param"]["tag"], "member_menu");
  // Without a double-click handler the double click is the host view's.
  auto plain = view(listEntry(alice));
  QMouseEvent again(QEvent::MouseButtonDblClick, QPointF(10, 10), plain->mapToGlobal(QPointF(10, 10)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(plain.get(), &again);
  EXPECT_FALSE(again.isAccepted());
  EXPECT_EQ(doubled.size(), 2u);
}

TEST_F(RenderViewTest, TheNameFollowsTheCustomNameAndReadsAsAShareWhileSharing) {
  auto alice = member(kAlice, "Alice");
  auto v = view(listEntry(alice));
  EXPECT_EQ(v->nameText().toStdString(), holders.members->getShowName(*alice, false));
  const int builds = v->nameBuilds();
  changed();
  EXPECT_EQ(v->nameBuilds(), builds);
  alice->customName = "Alice W.";
  changed();
  EXPECT_EQ(v->nameBuilds(), builds + 1);
  EXPECT_EQ(v->nameText().toStdString(), holders.members->getShowName(*alice, false));
}

TEST_F(RenderViewTest, Pictures) {
  const char* dir = std::getenv("VELACORD_CONTENT_SCREENSHOT");
  if (!dir) GTEST_SKIP() << "pictures only when asked";
  for (const char* lang : {"en", "zh"}) {
    S::load(Locale{lang, std::nullopt, std::nullopt});
    auto alice = member(kAlice, "Alice Example");
    alice->isHost = true;
    alice->micState = DeviceState::closeBySelf;
    alice->localForceMasterType = ZelkMeetingForceMasterType::speaker;
    alice->networkQuality = std::make_shared<MemberNetworkQuality>();
    alice->networkQuality->status = MemberNetworkStatus::medium;
    view(listEntry(alice))->grab().save(QString("%1/render-avatar-%2.png").arg(dir, lang), "PNG");
    auto bob = member(kBob, "Bob");
    bob->isTempLeave = true;
    view(listEntry(bob))->grab().save(QString("%1/render-leave-%2.png").arg(dir, lang), "PNG");
  }
  S::load(Locale{"en", std::nullopt, std::nullopt});
}

// The shared screen as the main area shows it, its control bar above, at
// the bar's three widths: the picture is the sharer's test pattern.
TEST_F(RenderViewTest, ASharedScreenUnderItsControlBarAtEachWidth) {
  auto alice = member(kAlice, "Alice");
  alice->sharing = true;
  content->shareMember = alice;
  content->shareMemberName = "Alice";
  content->shareType = ZelkMeetingShareType::screen;
  content->forceMasterType = ZelkMeetingForceMasterType::shareScreen;
  content->screenShareState = ZelkShareState::sharing;
  auto render = addView(9201);
  alice->shareStreamId.setValue(9201);
  firstFrame(render);
  holders.members->speakingDesc = "Alice";
  auto lumShare = ConfLumShareStateChangeNotifier::create();
  ShareBarContext bars{content, lumShare, holders.board, holders.members, window};
  const char* dir = std::getenv("VELACORD_CONTENT_SCREENSHOT");
  for (const char* lang : {"en", "zh"}) {
    S::load(Locale{lang, std::nullopt, std::nullopt});
    for (int width : {900, 600, 400}) {
      QWidget area;
      area.resize(width, 32 + width * 9 / 16);
      auto* bar = new ConfShareControlAdapterBar(bars, std::nullopt, &area);
      bar->setGeometry(0, 0, width, 32);
      auto* screen = new ZelkScreenShareContentWidget(content, holders.board, {}, &area);
      screen->setGeometry(0, 32, width, width * 9 / 16);
      area.show();
      QApplication::processEvents();
      ASSERT_EQ(screen->shown(), ZelkScreenShareContentWidget::Shown::picture);
      ASSERT_TRUE(screen->video() && screen->video()->showsVideo());
      const QImage shot = area.grab().toImage();
      EXPECT_EQ(shot.pixelColor(width / 2, 1), QColor(0x34, 0x35, 0x38));  // the bar's ground
      EXPECT_NE(shot.pixelColor(width / 2, 32 + width * 9 / 32), QColor(0x12, 0x12, 0x14));
      if (dir) shot.save(QString("%1/shared-screen-%2-%3.png").arg(dir).arg(width).arg(lang), "PNG");
    }
  }
  S::load(Locale{"en", std::nullopt, std::nullopt});
  lumShare->dispose();
}

// The pointer over a video-list entry's name asks for the member's name card
// with the name's rectangle, and leaving it hides the card; only while the
// A/B switch for name cards is on, for a member who can have one, and not
// while the user's own screen is shared.
TEST_F(RenderViewTest, TheNameShowsTheNameCardWhileThePointerIsOverIt) {
  struct Case {
    const char* name;
    std::optional<Json> config;
    bool anonymous;
    bool selfSharesScreen;
    bool shown;
  };
  const Case cases[] = {
      {"switch on", Json{{"enable", 1}}, false, false, true},
      {"switch off", Json{{"enable", 0}}, false, false, false},
      {"switch absent", std::nullopt, false, false, false},
      {"anonymous", Json{{"enable", 1}}, true, false, false},
      {"own screen shared", Json{{"enable", 1}}, false, true, false},
  };
  // No member menu is open, which would keep the card away.
  DesktopChannelManager::instance().onDeskEventReceiver(
      NA2FrontMessage{"global_float_page_close", R"({"page":"common_conf_menu"})"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VoipABTestConfig::confMemberNameCardConfig = c.config;
    auto alice = member(kAlice, "Alice");
    alice->isAnonymous = c.anonymous;
    if (c.selfSharesScreen) {
      content->shareMember = member(kSelf, "Me");
      content->shareType = ZelkMeetingShareType::screen;
    }
    QWidget top;
    top.resize(400, 300);
    auto* v = new ConfRenderView(listEntry(alice), holders, &top);
    v->setGeometry(20, 20, 284, 160);
    top.show();
    const size_t before = hostCommands("show_name_card").size();
    window_events::Pointer pointer(top);
    pointer.move(top, {390, 290});
    pointer.move(*v->nameLabel(), {4, 8});
    pointer.move(top, {390, 290});
    clock.runUntilIdle();
    auto cards = hostCommands("show_name_card");
    cards.erase(cards.begin(), cards.begin() + before);
    if (!c.shown) {
      EXPECT_TRUE(cards.empty());
    } else {
      ASSERT_EQ(cards.size(), 2u);
      EXPECT_EQ(cards[0]["show"], true);
      EXPECT_EQ(cards[0]["uid"], kAlice);
      EXPECT_EQ(cards[0]["cardSource"], 2);
      const QRect name(v->nameLabel()->mapTo(&top, QPoint(0, 0)), v->nameLabel()->size());
      EXPECT_EQ(cards[0]["nameRect"]["left"].get<double>(), name.left());
      EXPECT_EQ(cards[0]["nameRect"]["top"].get<double>(), name.top());
      EXPECT_EQ(cards[1]["show"], false);
    }
    content->shareMember = nullptr;
    content->shareType = ZelkMeetingShareType::none;
  }
  VoipABTestConfig::confMemberNameCardConfig.reset();
}

// The host tag keeps its own height, centred in the 20-high tag row.
TEST_F(RenderViewTest, TheHostTagIsAsHighAsItsTextCentredInTheRow) {
  auto alice = member(kAlice, "Alice");
  alice->isHost = true;
  auto v = view(listEntry(alice));
  const QImage shot = v->grab().toImage();
  const QColor tagBlue(0x3D, 0x5C, 0x99);
  int top = -1, bottom = -1, left = -1;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixelColor(x, y) == tagBlue) {
        if (top < 0) top = y;
        bottom = y;
        if (left < 0 || x < left) left = x;
      }
  ASSERT_GE(top, 0);
  const QFontMetrics metrics([] {
    QFont f;
    f.setPixelSize(9);
    return f;
  }());
  // Its text's line and 1 above, 2 below.
  const int height = metrics.height() + 3;
  EXPECT_NEAR(bottom - top + 1, height, 1);
  // The row: 20 high, 8 above the bottom edge.
  const double rowMiddle = 160 - 8 - 10;
  EXPECT_NEAR((top + bottom + 1) / 2.0, rowMiddle, 1);
}

// A right click through the window: a small-window view opens the menu with
// the master-view source and leaves the name card alone; the others use the
// video-list source and first hide the card at once.
TEST_F(RenderViewTest, ARightClickPicksTheMenuSourceByTheHost) {
  using Map = channels::EncodableMap;
  const Map frame{{"left", 0.0}, {"top", 0.0}, {"width", 1920.0}, {"height", 1080.0}};
  VoipABTestConfig::confMemberNameCardConfig = Json{{"enable", 1}};
  QWidget anchor;
  anchor.show();
  // One pointer for every view: its clicks come one after another, so two
  // of them at one place soon after each other are the user's quick clicks.
  window_events::Pointer pointer(anchor);
  struct Case {
    ConfRenderViewFrom from;
    int source;
    bool cardHidden;
  };
  for (const Case& c : {Case{ConfRenderViewFrom::small, 2, false},
                        Case{ConfRenderViewFrom::gallery, 1, true},
                        Case{ConfRenderViewFrom::videoList, 1, true}}) {
    SCOPED_TRACE(static_cast<int>(c.from));
    // The menu of the case before is closed a while ago.
    DesktopChannelManager::instance().onDeskEventReceiver(
        NA2FrontMessage{"global_float_page_close", R"({"page":"common_conf_menu"})"});
    clock.advance(1000);
    auto alice = member(kAlice, "Alice");
    auto p = listEntry(alice);
    p.from = c.from;
    auto v = view(p);
    host.clearSent();
    host.answerHostEvent("get_view_frame_on_screen", channels::EncodableValue(frame));
    host.answerHostEvent("get_frame_of_screen", channels::EncodableValue(frame));
    host.answerHostEvent("get_mouse_location",
                         channels::EncodableValue(Map{{"x", 10.0}, {"y", 10.0}}));
    host.answerHostEvent("show_global_float_page", channels::EncodableValue());
    pointer.click(*v, {40, 40}, Qt::RightButton);
    clock.runUntilIdle();
    const auto menus = host.sentMessages("show_global_float_page");
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_NE(menus[0].params->find(R"("source":)" + std::to_string(c.source)),
              std::string::npos)
        << *menus[0].params;
    const auto cards = hostCommands("show_name_card");
    EXPECT_EQ(cards.size(), c.cardHidden ? 1u : 0u);
    if (c.cardHidden && !cards.empty()) {
      EXPECT_EQ(cards.back()["show"], false);
      EXPECT_EQ(cards.back()["immediateHide"], true);
      EXPECT_EQ(cards.back()["cardSource"], 2);
    }
  }
  VoipABTestConfig::confMemberNameCardConfig.reset();
}

// Two right clicks soon after each other are two right clicks: the second
// press, which the window system reports as a double click, asks for the
// menu again.
TEST_F(RenderViewTest, ASecondQuickRightClickAsksForTheMenuAgain) {
  auto v = view(listEntry(member(kAlice, "Alice")));
  auto asked = [this] {
    clock.runUntilIdle();
    int n = 0;
    for (const auto& line : logs)
      if (line.find("showMenuForMember") != std::string::npos) ++n;
    return n;
  };
  const int before = asked();
  // Two pointers that start at one time: the second click follows the
  // first at once, at the same place.
  window_events::Pointer first(*v);
  first.click(*v, {40, 40}, Qt::RightButton);
  window_events::Pointer second(*v);
  second.click(*v, {40, 40}, Qt::RightButton);
  EXPECT_EQ(asked() - before, 2);
}

}  // namespace
