// The gallery tile and the video strip: avatar sizes and tag forms by tile
// width, the speaker border's conditions, one entry per video member with
// the share entry, the 1040 cap, and visible-member updates gathered to
// one per 200 ms.
#include "app/meeting/content/conf_video_list_widgets.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QCoreApplication>
#include <QDir>
#include <cstdlib>
#include <set>

#include "app/meeting/content/tests/content_test_support.h"
#include "app/meeting/content/tests/member_views_test_support.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include "app/shell/controls/tests/scroll_bar_buttons.h"
#include "platform/engine/testing/window_events.h"

namespace {

using content_testing::app;
using namespace window_testing;

class VideoListTest : public WindowStateTest {
 protected:
  VideoListTest() { app(); }
  ~VideoListTest() override {
    if (holders.members) holders.members->dispose();
    if (holders.toolBar) holders.toolBar->dispose();
  }
  // The user and `others` members in the call, then the holders.
  void meeting(int others) {
    auto c = meetingRecord();
    member_views_testing::fillInCallMeeting(*c, others);
    service().currentConf = c;
    conference = c;
    holders.content = content;
    holders.members = ConfMemberListViewModel::create();
    holders.toolBar = ConfToolBarStateChangeNotifier::create();
    clock.runUntilIdle();
  }
  MemberPtr joined(size_t i) { return conference->joinedMembers.at(i); }
  int visibleUpdates() const {
    int n = 0;
    for (const auto& line : logs)
      if (line.find("视频列表索引") != std::string::npos) ++n;
    return n;
  }
  std::shared_ptr<Conference> conference;
  ConfRenderViewHolders holders;
};

TEST_F(VideoListTest, TileWidthPicksTheAvatarAndTheTagForm) {
  meeting(1);
  struct Case {
    double width;
    double diameter;
    ConfRenderViewTagAlignment tag;
  };
  for (const Case& c : {Case{200, 31, ConfRenderViewTagAlignment::center},
                        Case{201, 60, ConfRenderViewTagAlignment::start},
                        Case{500, 60, ConfRenderViewTagAlignment::start},
                        Case{501, 80, ConfRenderViewTagAlignment::start}}) {
    EXPECT_EQ(galleryAvatarDiameter(c.width), c.diameter) << c.width;
    GalleryMemberItem tile(c.width, c.width * 9 / 16, joined(1), {}, holders);
    const auto& p = tile.renderView()->params();
    EXPECT_EQ(p.headIconSize, QSizeF(c.diameter, c.diameter));
    EXPECT_EQ(p.speakingWaveSize, QSizeF(c.diameter, c.diameter));
    EXPECT_EQ(p.bottomTagAlignment, c.tag);
    EXPECT_EQ(p.streamId, &joined(1)->smallStreamId);
    EXPECT_EQ(p.itemSize, QSizeF(c.width, c.width * 9 / 16));
  }
}

TEST_F(VideoListTest, TheSpeakerBorderNeedsThreeMembersAndTheMainSpeaker) {
  meeting(1);  // two in the call
  auto alice = joined(1);
  holders.members->mainSpeakerUid = alice->uid;
  GalleryMemberItem two(320, 180, alice, {}, holders);
  alice->isSpeaking.setValue(true);
  EXPECT_FALSE(two.showsSpeakerBorder());
  alice->isSpeaking.setValue(false);

  meeting(2);  // three
  alice = joined(1);
  holders.members->mainSpeakerUid = alice->uid;
  GalleryMemberItem tile(320, 180, alice, {}, holders);
  ConfVideoListMemberWidget entry(false, alice, {}, holders);
  ConfVideoListMemberWidget shareEntry(true, alice, {}, holders);
  alice->isSpeaking.setValue(true);
  EXPECT_TRUE(tile.showsSpeakerBorder());
  // The strip's border also needs somebody pinned, and never on the share entry.
  EXPECT_FALSE(entry.showsSpeakerBorder());
  alice->isSpeaking.setValue(false);
  content->forceMasterType = ZelkMeetingForceMasterType::speaker;
  alice->isSpeaking.setValue(true);
  EXPECT_TRUE(entry.showsSpeakerBorder());
  EXPECT_FALSE(shareEntry.showsSpeakerBorder());
  alice->isSpeaking.setValue(false);
  EXPECT_FALSE(tile.showsSpeakerBorder());

  // The own tile while the microphone fails.
  auto me = joined(0);
  holders.members->mainSpeakerUid = me->uid;
  GalleryMemberItem own(320, 180, me, {}, holders);
  holders.toolBar->setShowMicError(true);
  me->isSpeaking.setValue(true);
  EXPECT_FALSE(own.showsSpeakerBorder());
}

TEST_F(VideoListTest, TheListHoldsOneEntryPerVideoMemberAndTheShareEntry) {
  meeting(3);
  auto alice = joined(1);
  alice->sharing = true;
  holders.members->videoMembers = {joined(0), alice, alice, joined(2), joined(3)};
  holders.members->shareMemberIndex = 1;
  holders.members->memberListFlag += 1;
  ZelkMediaVideoListWidget list(holders);
  list.resize(332, 600);
  list.show();
  const auto entries = list.entries();
  ASSERT_EQ(entries.size(), 5u);
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i]->isShareItem(), i == 1) << i;
  EXPECT_TRUE(entries[1]->renderView()->params().isShare);
  // Nothing shown changed: no rebuild.
  const int builds = list.contentBuilds();
  holders.members->notifyListeners();
  EXPECT_EQ(list.contentBuilds(), builds);
  holders.members->mainSpeakerUid = alice->uid;
  holders.members->notifyListeners();
  EXPECT_EQ(list.contentBuilds(), builds + 1);
}

TEST_F(VideoListTest, ATallListIsCentredAt1040) {
  meeting(1);
  ZelkMediaVideoListWidget list(holders);
  list.resize(332, 1200);
  list.show();
  EXPECT_EQ(list.listBox()->geometry(), QRect(0, 80, 332, 1040));
  list.resize(332, 700);
  EXPECT_EQ(list.listBox()->geometry(), QRect(0, 0, 332, 700));
}

TEST_F(VideoListTest, LayoutPassesAndMemberChangesWithin200MsGiveOneUpdate) {
  meeting(9);
  holders.members->videoMembers = conference->joinedMembers;
  holders.members->memberListFlag += 1;
  ZelkMediaVideoListWidget list(holders);
  list.resize(332, 400);
  list.show();
  clock.advance(ZelkMediaVideoListWidget::kUpdateDelayMs);
  logs.clear();
  // Three layout passes and a member change inside one window.
  list.resize(332, 420);
  list.resize(332, 400);
  holders.members->memberListFlag += 1;
  holders.members->notifyListeners();
  list.resize(332, 410);
  EXPECT_TRUE(list.updatePending());
  clock.advance(ZelkMediaVideoListWidget::kUpdateDelayMs - 1);
  EXPECT_EQ(visibleUpdates(), 0);
  clock.advance(1);
  EXPECT_EQ(visibleUpdates(), 1);
  EXPECT_FALSE(list.updatePending());
  // Rows at 6 + 168 i in 410: rows 0 and 1 count.
  EXPECT_EQ(holders.members->visibleStart, 0);
  EXPECT_EQ(holders.members->visibleEnd, 1);

  // A member change that leaves the range as it was hands nothing over; a
  // layout pass always does.
  logs.clear();
  holders.members->memberListFlag += 1;
  holders.members->notifyListeners();
  clock.advance(ZelkMediaVideoListWidget::kUpdateDelayMs);
  EXPECT_EQ(visibleUpdates(), 0);
  list.resize(332, 411);
  clock.advance(ZelkMediaVideoListWidget::kUpdateDelayMs);
  EXPECT_EQ(visibleUpdates(), 1);

  // The end of a scroll hands its range over at once.
  logs.clear();
  list.scrollArea()->verticalScrollBar()->setValue(400);
  EXPECT_EQ(visibleUpdates(), 1);
  EXPECT_EQ(holders.members->visibleStart, 3);
  EXPECT_EQ(list.savedOffset(), 400);
}

TEST_F(VideoListTest, AnEmptyListShowsNothingAndTheSourceIsClearedOnClose) {
  meeting(0);
  holders.members->videoMembers.clear();
  holders.members->memberListFlag += 1;
  {
    ZelkMediaVideoListWidget list(holders);
    list.resize(332, 400);
    list.show();
    EXPECT_EQ(holders.members->fromType, ZelkConferenceMemberViewModel::FROM::VIDEO_LIST);
    clock.advance(ZelkMediaVideoListWidget::kUpdateDelayMs);
    // (0, -1) raised to (0, 0): the visible list is empty.
    EXPECT_EQ(holders.members->visibleStart, 0);
    EXPECT_EQ(holders.members->visibleEnd, 0);
    EXPECT_TRUE(list.entries().empty());
  }
  EXPECT_NE(holders.members->fromType, ZelkConferenceMemberViewModel::FROM::VIDEO_LIST);
  // A pending update of a list that went does nothing.
  clock.advance(ZelkMediaVideoListWidget::kUpdateDelayMs);
}

TEST_F(VideoListTest, EntriesShowTheirMembersVideoOnceItRuns) {
  meeting(3);
  std::vector<RenderViewRef> views;
  for (size_t i = 0; i < 4; ++i) {
    auto m = joined(i);
    m->camState = i == 2 ? DeviceState::closeBySelf : DeviceState::open;
    views.push_back(member_views_testing::addRenderView(9300 + static_cast<int64_t>(i), clock));
    m->smallStreamId.setValue(9300 + static_cast<int64_t>(i));
  }
  joined(3)->micState = DeviceState::closeBySelf;
  holders.members->videoMembers = conference->joinedMembers;
  holders.members->memberListFlag += 1;
  holders.members->mainSpeakerUid = joined(1)->uid;
  ZelkMediaVideoListWidget list(holders);
  list.resize(332, 700);
  list.show();
  for (const auto& v : views) member_views_testing::firstFrame(v);
  QApplication::processEvents();
  const auto entries = list.entries();
  ASSERT_EQ(entries.size(), 4u);
  for (size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(entries[i]->renderView()->videoLayer(),
              i == 2 ? ConfRenderView::VideoLayer::avatar : ConfRenderView::VideoLayer::video)
        << i;
  const QImage shot = list.grab().toImage();
  // Alice's entry carries her pattern (the user's own tile is the video
  // service's to fill).
  const QPoint inAlice = entries[1]->mapTo(&list, QPoint(60, 60));
  EXPECT_NE(shot.pixelColor(inAlice), QColor(Qt::black));
  // The entries sit 24 in from the list's left edge.
  EXPECT_EQ(entries[1]->renderView()->mapTo(&list, QPoint(0, 0)).x(), 24);
  if (const char* dir = std::getenv("VELACORD_CONTENT_SCREENSHOT"))
    shot.save(QString("%1/video-list.png").arg(dir), "PNG");
}

// The speaking border is drawn over the tile's own edge, 1.5 wide inside it.
TEST_F(VideoListTest, TheTilesSpeakerBorderIsDrawnInsideItsEdge) {
  meeting(2);
  auto alice = joined(1);
  holders.members->mainSpeakerUid = alice->uid;
  GalleryMemberItem tile(320, 180, alice, {}, holders);
  tile.show();
  auto blueAt = [&](const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.blue() > 200 && c.red() < 150 && c.green() > 100;
  };
  QImage shot = tile.grab().toImage();
  EXPECT_FALSE(blueAt(shot, 0, 90));
  alice->isSpeaking.setValue(true);
  ASSERT_TRUE(tile.showsSpeakerBorder());
  shot = tile.grab().toImage();
  shot.save(QDir::tempPath() + "/gallery_tile_speaking.png");
  for (const QPoint at : {QPoint(0, 90), QPoint(319, 90), QPoint(160, 0), QPoint(160, 179)})
    EXPECT_TRUE(blueAt(shot, at.x(), at.y())) << at.x() << "," << at.y();
  // Inside the border the tile's own background.
  EXPECT_EQ(shot.pixelColor(4, 90), QColor(0x26, 0x27, 0x29));
}

// A double click anywhere on a tile, through its window, pins the member
// once, when the second click ends.
TEST_F(VideoListTest, ADoubleClickOnATileRunsItsHandlerOnce) {
  meeting(2);
  auto alice = joined(1);
  std::vector<int64_t> doubled;
  GalleryMemberItem tile(320, 180, alice, [&](const MemberPtr& m) { doubled.push_back(m->uid); },
                         holders);
  tile.show();
  window_events::Pointer pointer(tile);
  pointer.doubleClick(*tile.renderView()->nameLabel(), {4, 4});
  EXPECT_EQ(doubled, (std::vector<int64_t>{alice->uid}));
  pointer.doubleClick(tile, {160, 40});
  EXPECT_EQ(doubled.size(), 2u);
  pointer.click(tile, {160, 40});
  EXPECT_EQ(doubled.size(), 2u);
}

// A double click on a strip entry, through its window, hides the member's
// name card at once and pins the member; on the share entry it pins the
// member's share.
TEST_F(VideoListTest, ADoubleClickOnAnEntryPinsItsMember) {
  meeting(3);
  VoipABTestConfig::confMemberNameCardConfig = Json{{"enable", 1}};
  holders.members->videoMembers = conference->joinedMembers;
  holders.members->memberListFlag += 1;
  QWidget panel;
  panel.resize(332, 671);
  auto* list = new ZelkMediaVideoListWidget(holders, &panel);
  list->setGeometry(panel.rect());
  panel.show();
  clock.advance(ZelkMediaVideoListWidget::kUpdateDelayMs + 100);
  auto alice = joined(1);
  ASSERT_EQ(alice->localForceMasterType, ZelkMeetingForceMasterType::none);
  ConfRenderView* entry = list->entries().at(1)->renderView();
  ASSERT_EQ(entry->params().member, alice);
  window_events::Pointer(panel).doubleClick(*entry, {140, 60});
  clock.runUntilIdle();
  EXPECT_EQ(alice->localForceMasterType, ZelkMeetingForceMasterType::speaker);
  const auto cards = hostCommands("show_name_card");
  ASSERT_FALSE(cards.empty());
  EXPECT_EQ(cards.front()["show"], false);
  EXPECT_EQ(cards.front()["immediateHide"], true);
  EXPECT_EQ(cards.front()["cardSource"], 2);
  VoipABTestConfig::confMemberNameCardConfig.reset();
}

}  // namespace

// In the main window's panel (671 high under its header) every video member
// has one entry, and the scroll bar shows only when the entries do not fit.
TEST_F(VideoListTest, EachMemberOnceAndAScrollBarOnlyWhenTheEntriesDoNotFit) {
  struct Case {
    int others;
    int height;
    bool scrolls;
  };
  for (const Case& c : {Case{2, 671, false}, Case{3, 671, true}, Case{3, 700, false},
                        Case{9, 671, true}}) {
    SCOPED_TRACE(std::to_string(c.others) + " " + std::to_string(c.height));
    meeting(c.others);
    holders.members->videoMembers = conference->joinedMembers;
    holders.members->memberListFlag += 1;
    ZelkMediaVideoListWidget list(holders);
    list.resize(332, c.height);
    list.show();
    clock.advance(ZelkMediaVideoListWidget::kUpdateDelayMs + 100);
    QCoreApplication::processEvents();
    const auto entries = list.entries();
    ASSERT_EQ(entries.size(), conference->joinedMembers.size());
    std::set<int64_t> uids;
    for (auto* e : entries) {
      uids.insert(e->renderView()->params().member->uid);
      EXPECT_TRUE(e->isVisible());
    }
    EXPECT_EQ(uids.size(), entries.size());
    QScrollBar* bar = list.scrollArea()->verticalScrollBar();
    EXPECT_EQ(bar->isVisible(), c.scrolls);
    EXPECT_EQ(bar->maximum() > 0, c.scrolls);
    if (c.scrolls) {
      // A thin handle on the panel's margin: no arrow buttons, no wide trough.
      EXPECT_LE(bar->width(), ZelkMediaVideoListWidget::kScrollBarWidth);
      EXPECT_FALSE(hasArrowButtons(bar));
      EXPECT_GE(list.scrollArea()->viewport()->width(), 332 - ZelkMediaVideoListWidget::kScrollBarWidth);
      // At rest the handle is not drawn: the strip draws no bar of its own.
      const QImage picture = list.grab().toImage();
      const QPoint handleTop = bar->mapTo(&list, QPoint(bar->width() / 2, 4));
      const QPoint beside = handleTop - QPoint(bar->width(), 0);
      EXPECT_EQ(picture.pixel(handleTop), picture.pixel(beside));
    }
    // No entry is cut at the side, scroll bar or not.
    QWidget* viewport = list.scrollArea()->viewport();
    for (auto* e : entries) {
      const QRect inViewport(e->mapTo(viewport, QPoint(0, 0)), e->size());
      EXPECT_GE(inViewport.left(), 0);
      EXPECT_LE(inViewport.right(), viewport->width() - 1);
    }
    holders.members->dispose();
    holders.toolBar->dispose();
    holders = {};
  }
}

// Between and around the entries the strip shows the panel behind it.
TEST_F(VideoListTest, TheStripLiesOnThePanelsBackground) {
  meeting(3);
  holders.members->videoMembers = conference->joinedMembers;
  holders.members->memberListFlag += 1;
  QWidget panel;
  panel.setAutoFillBackground(true);
  QPalette palette = panel.palette();
  palette.setColor(QPalette::Window, QColor(0xFF2B2C30));
  panel.setPalette(palette);
  panel.resize(332, 671);
  auto* list = new ZelkMediaVideoListWidget(holders, &panel);
  list->setGeometry(panel.rect());
  panel.show();
  clock.advance(ZelkMediaVideoListWidget::kUpdateDelayMs + 100);
  QCoreApplication::processEvents();
  const QImage shot = panel.grab().toImage();
  // The left margin and the gap under the first entry.
  for (QPoint at : {QPoint(10, 100), QPoint(150, 6 + 160 + 4)})
    EXPECT_EQ(shot.pixelColor(at), QColor(0xFF2B2C30)) << at.x() << "," << at.y();
}
