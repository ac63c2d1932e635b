// The gallery page: one page of tiles or a strip of grid pages with their
// arrows, the arrows' pictures by state, paging through the model, and the
// speaking tag in both languages.
#include "app/meeting/extras/gallery/desktop_gallery_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>

#include "app/l10n/s.h"
#include "app/meeting/content/conf_video_list_widgets.h"
#include "app/meeting/content/tests/member_views_test_support.h"
#include "app/meeting/extras/gallery/zelk_gallery_page_view_model.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace window_testing;

class GalleryPageTest : public WindowStateTest {
 protected:
  GalleryPageTest() { widgetsApp(); }
  ~GalleryPageTest() override {
    if (model) model->dispose();
    if (holders.members) holders.members->dispose();
    if (holders.toolBar) holders.toolBar->dispose();
  }
  void meeting(int members) {
    auto c = meetingRecord();
    member_views_testing::fillInCallMeeting(*c, members - 1);
    for (size_t i = 1; i < c->joinedMembers.size(); ++i)
      if (i % 3 == 0) c->joinedMembers[i]->micState = DeviceState::closeBySelf;
    service().currentConf = c;
    conference = c;
    holders.content = content;
    holders.members = ConfMemberListViewModel::create();
    holders.toolBar = ConfToolBarStateChangeNotifier::create();
    model = ZelkGalleryPageViewModel::create();
    clock.runUntilIdle();
  }
  std::unique_ptr<DesktopGalleryPage> page(QSize size = {1000, 600}) {
    auto p = std::make_unique<DesktopGalleryPage>(model, holders);
    p->resize(size);
    p->show();
    return p;
  }
  bool settle(DesktopGalleryPage& p) {
    QElapsedTimer timer;
    timer.start();
    while (p.animating() && timer.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    clock.runUntilIdle();
    return !p.animating();
  }
  std::shared_ptr<Conference> conference;
  std::shared_ptr<ZelkGalleryPageViewModel> model;
  ConfRenderViewHolders holders;
};

TEST_F(GalleryPageTest, TheHoverButtonPicksItsPicture) {
  int pressed = 0;
  GalleryHoverPicButton::Args args;
  args.imagePath = "images/meeting/main/gallery/conf_gallery_next";
  args.onPressed = [&] { ++pressed; };
  GalleryHoverPicButton b(args);
  EXPECT_EQ(b.size(), QSize(24, 40));
  EXPECT_EQ(b.picturePath(), "images/meeting/main/gallery/conf_gallery_next.svg");
  b._handleHover(true);
  EXPECT_EQ(b.picturePath(), "images/meeting/main/gallery/conf_gallery_next_down.svg");
  b._handlePress(true);
  EXPECT_EQ(b.picturePath(), "images/meeting/main/gallery/conf_gallery_next.svg");
  b._handlePress(false);

  args.imagePath = "images/close.svg";
  args.hoverImagePath = "images/close_hover.svg";
  args.width = 16;
  args.height = 16;
  GalleryHoverPicButton svg(args);
  svg._handleHover(true);
  EXPECT_EQ(svg.picturePath(), "images/close_hover.svg");  // no second ".svg"
  EXPECT_EQ(svg.size(), QSize(16, 16));

  args.imagePath = "images/meeting/main/gallery/conf_gallery_pre";
  args.hoverImagePath.reset();
  args.disabled = true;
  GalleryHoverPicButton off(args);
  off.show();
  EXPECT_EQ(off.picturePath(), "images/meeting/main/gallery/conf_gallery_pre_disable.svg");
  pointer_events::click(off.findChildren<QWidget*>().back());
  EXPECT_EQ(pressed, 0);
  // The picture is clipped to corners of radius 6.
  ASSERT_NE(off.picture(), nullptr);
  const QRegion shown = off.picture()->mask();
  const int w = off.width(), h = off.height();
  EXPECT_TRUE(shown.contains(QPoint(w / 2, h / 2)));
  EXPECT_TRUE(shown.contains(QPoint(w / 2, 1)));
  for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
    EXPECT_FALSE(shown.contains(corner)) << corner.x() << "," << corner.y();
}

TEST_F(GalleryPageTest, OnePageShowsCentredTilesAndNoArrows) {
  meeting(4);
  auto p = page();
  EXPECT_EQ(p->pageStrip(), nullptr);
  ASSERT_NE(p->singlePage(), nullptr);
  EXPECT_EQ(p->previousArrow(), nullptr);
  EXPECT_EQ(p->nextArrow(), nullptr);
  const auto tiles = p->visibleTiles();
  ASSERT_EQ(tiles.size(), 4u);
  // 1000 x 600 for four: 498 x 280.125 tiles, the height rounded.
  EXPECT_EQ(tiles[0]->height(), 280);
  EXPECT_NEAR(tiles[0]->width(), 280.125 * 16 / 9, 1);
  EXPECT_EQ(conference->videoLayoutData.visibleMembers.size(), 4u);
  // Two rows of two, centred on the page.
  const QRect first(tiles[0]->mapTo(p.get(), QPoint(0, 0)), tiles[0]->size());
  const QRect last(tiles[3]->mapTo(p.get(), QPoint(0, 0)), tiles[3]->size());
  EXPECT_NEAR(first.left() + last.right(), 1000, 4);
  EXPECT_NEAR(first.top() + last.bottom(), 600, 4);
  EXPECT_GT(last.top(), first.bottom());
}

TEST_F(GalleryPageTest, SeveralPagesPageThroughTheModelWithTheArrows) {
  meeting(11);  // pages of 9 and 2
  auto p = page();
  ASSERT_NE(p->pageStrip(), nullptr);
  EXPECT_EQ(p->gridCells(0), 9);
  EXPECT_EQ(p->gridCells(1), 9);  // 2 tiles, 7 empty cells
  ASSERT_TRUE(p->previousArrow() && p->nextArrow());
  EXPECT_EQ(p->previousArrow()->picturePath(), "images/meeting/main/gallery/conf_gallery_pre_disable.svg");
  EXPECT_EQ(p->nextArrow()->picturePath(), "images/meeting/main/gallery/conf_gallery_next.svg");
  EXPECT_EQ(p->visibleTiles().size(), 9u);
  EXPECT_EQ(p->previousArrow()->geometry().left(), 10);
  EXPECT_EQ(p->nextArrow()->geometry().right(), 1000 - 10 - 1);

  pointer_events::click(p->nextArrow()->findChildren<QWidget*>().back());
  ASSERT_TRUE(settle(*p));
  EXPECT_EQ(model->selectedPage, 1);
  EXPECT_EQ(model->pageState, (PageState{1, 2}));
  EXPECT_EQ(p->visibleTiles().size(), 2u);
  EXPECT_EQ(conference->videoLayoutData.visibleMembers.size(), 2u);
  EXPECT_EQ(p->nextArrow()->picturePath(), "images/meeting/main/gallery/conf_gallery_next_disable.svg");
  EXPECT_EQ(p->previousArrow()->picturePath(), "images/meeting/main/gallery/conf_gallery_pre.svg");

  // A page shown again starts at the model's page.
  auto again = page();
  EXPECT_EQ(again->shownPage(), 1);
}

// The pointer stays on the next arrow while the pages turn: the arrow keeps
// its hover picture on the page it turned to, as long as it is enabled.
TEST_F(GalleryPageTest, TheArrowUnderThePointerKeepsItsHoverLookAfterATurn) {
  meeting(20);  // pages of 9, 9 and 2
  auto p = page();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
  const QPoint onNext = p->nextArrow()->geometry().center();
  QTest::mouseMove(p.get(), QPoint(500, 300));
  QTest::mouseMove(p.get(), onNext);
  QApplication::processEvents();
  ASSERT_EQ(p->nextArrow()->picturePath(), "images/meeting/main/gallery/conf_gallery_next_down.svg");
  pointer_events::clickAt(p.get(), onNext);
  ASSERT_TRUE(settle(*p));
  QApplication::processEvents();
  EXPECT_EQ(model->pageState, (PageState{1, 3}));
  EXPECT_EQ(p->nextArrow()->picturePath(), "images/meeting/main/gallery/conf_gallery_next_down.svg");
  EXPECT_EQ(p->previousArrow()->picturePath(), "images/meeting/main/gallery/conf_gallery_pre.svg");
  // Leaving the arrow takes the hover look away again.
  QTest::mouseMove(p.get(), QPoint(500, 300));
  QApplication::processEvents();
  EXPECT_EQ(p->nextArrow()->picturePath(), "images/meeting/main/gallery/conf_gallery_next.svg");
}

// A member update while the strip turns (the video order changes often)
// keeps the turn: it ends on the page pressed for, and the model hears of it.
TEST_F(GalleryPageTest, AMemberUpdateDuringATurnKeepsThePageTurnedTo) {
  meeting(11);
  auto p = page();
  pointer_events::click(p->nextArrow()->findChildren<QWidget*>().back());
  ASSERT_TRUE(p->animating());
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 150) QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(p->animating());
  model->upDateInCallMembers();
  clock.runUntilIdle();
  ASSERT_TRUE(settle(*p));
  EXPECT_EQ(p->shownPage(), 1);
  EXPECT_DOUBLE_EQ(p->stripOffset(), 1);
  EXPECT_EQ(model->selectedPage, 1);
  EXPECT_EQ(model->pageState, (PageState{1, 2}));
  EXPECT_EQ(p->visibleTiles().size(), 2u);
  EXPECT_EQ(conference->videoLayoutData.visibleMembers.size(), 2u);
}

// A grid page is as wide as the container: 1 of padding each side, columns
// 2 apart, 16:9 cells that hold their tiles.
TEST_F(GalleryPageTest, GridPagesFitTheContainer) {
  meeting(11);
  auto p = page();
  ASSERT_NE(p->pageStrip(), nullptr);
  const double width = model->calculateContainerWidth();
  const int span = model->getSpanCount();
  ASSERT_EQ(span, 3);
  const double cellW = (width - 2 - (span - 1) * 2) / span;
  const double cellH = cellW * 9 / 16;
  QWidget* container = p->pageStrip()->parentWidget();
  EXPECT_NEAR(container->width(), width, 1);
  const auto tiles = p->visibleTiles();
  ASSERT_EQ(tiles.size(), 9u);
  struct Cell {
    size_t index;
    int col, row;
  };
  for (const Cell& c : {Cell{0, 0, 0}, Cell{1, 1, 0}, Cell{2, 2, 0}, Cell{4, 1, 1}, Cell{8, 2, 2}}) {
    SCOPED_TRACE(c.index);
    const QRect box(tiles[c.index]->mapTo(container, QPoint(0, 0)), tiles[c.index]->size());
    EXPECT_NEAR(box.left(), 1 + c.col * (cellW + 2), 1);
    EXPECT_NEAR(box.top(), c.row * (cellH + 2), 1);
    EXPECT_NEAR(box.width(), cellW, 1);
    EXPECT_NEAR(box.height(), cellH, 1);
  }
  EXPECT_LE(tiles[2]->mapTo(container, QPoint(tiles[2]->width(), 0)).x(), container->width());
}

// The page view follows the pointer: a drag, the wheel and a touchpad swipe
// settle on another page, which then reaches the model.
TEST_F(GalleryPageTest, DragWheelAndSwipeSettleOnAnotherPage) {
  meeting(20);  // pages of 9, 9 and 2
  auto p = page();
  ASSERT_NE(p->pageStrip(), nullptr);
  auto mouse = [&](QEvent::Type type, QPointF at) {
    // Pressed on a tile: the tile leaves it to the page.
    QWidget* target = p->childAt(at.toPoint());
    ASSERT_NE(target, nullptr);
    const QPointF local = target->mapFrom(p.get(), at);
    QMouseEvent e(type, local, target->mapToGlobal(local), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  };
  auto drag = [&](double from, double to) {
    mouse(QEvent::MouseButtonPress, {from, 300});
    mouse(QEvent::MouseMove, {(from + to) / 2, 300});
    mouse(QEvent::MouseMove, {to, 300});
    mouse(QEvent::MouseButtonRelease, {to, 300});
    ASSERT_TRUE(settle(*p));
  };
  drag(600, 400);  // a swipe to the left, short of halfway
  EXPECT_EQ(model->selectedPage, 1);
  EXPECT_EQ(model->pageState, (PageState{1, 3}));
  EXPECT_DOUBLE_EQ(p->stripOffset(), 1);
  drag(500, 480);  // too short: back where it was
  EXPECT_EQ(model->selectedPage, 1);
  EXPECT_DOUBLE_EQ(p->stripOffset(), 1);
  drag(300, 900);  // to the right
  EXPECT_EQ(model->selectedPage, 0);

  auto wheel = [&](QPoint pixels, QPoint angle) {
    QWheelEvent e(QPointF(500, 300), p->mapToGlobal(QPointF(500, 300)), pixels, angle,
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(p.get(), &e);
  };
  wheel({}, {0, -120});  // one notch down
  ASSERT_TRUE(settle(*p));
  EXPECT_EQ(model->selectedPage, 1);
  wheel({}, {0, 120});
  ASSERT_TRUE(settle(*p));
  EXPECT_EQ(model->selectedPage, 0);
  // A touchpad swipe to the left: the strip follows, then settles.
  for (int i = 0; i < 4; ++i) wheel({-30, 0}, {-30, 0});
  EXPECT_GT(p->stripOffset(), 0);
  EXPECT_LT(p->stripOffset(), 0.5);
  EXPECT_EQ(model->selectedPage, 0);
  clock.runUntilIdle();
  ASSERT_TRUE(settle(*p));
  EXPECT_EQ(model->selectedPage, 1);
  EXPECT_DOUBLE_EQ(p->stripOffset(), 1);
  EXPECT_EQ(conference->videoLayoutData.visibleMembers.size(), 9u);
}

TEST_F(GalleryPageTest, TheSpeakingTagNamesTheSpeakersInTheLanguagesOrder) {
  meeting(3);
  auto p = page();
  EXPECT_EQ(p->speakingTag(), nullptr);
  model->speakingDesc = "Alice、Bob";
  model->notifyListeners();
  ASSERT_NE(p->speakingTag(), nullptr);
  const QString en = p->speakingTag()->text();
  EXPECT_LT(en.indexOf(QString::fromStdString(S().speaking()).toHtmlEscaped()), en.indexOf("Alice"));
  const QRect tag = p->speakingTag()->geometry();
  EXPECT_EQ(tag.right(), 1000 - 19 - 1);
  EXPECT_EQ(tag.bottom(), 600 - 20 - 1);
  // A line 1.1 times the font size of 12, and 4 and 3 of padding.
  EXPECT_EQ(tag.height(), 20);

  S::load(Locale{"zh", std::nullopt, std::nullopt});
  model->speakingDesc = "Alice";
  model->notifyListeners();
  const QString zh = p->speakingTag()->text();
  EXPECT_GT(zh.indexOf(QString::fromStdString(S().speaking()).toHtmlEscaped()), zh.indexOf("Alice"));
  S::load(Locale{"en", std::nullopt, std::nullopt});
  model->speakingDesc = "";
  model->notifyListeners();
  EXPECT_EQ(p->speakingTag(), nullptr);
}

// Cameras on: each tile of the page shows its member's running video, a
// camera turned off keeps the avatar.
// A double click on a tile, on a single page or a grid page, makes that
// member the main video for this user only.
TEST_F(GalleryPageTest, ADoubleClickedTileBecomesTheMainVideo) {
  for (int members : {4, 12}) {
    SCOPED_TRACE(members);
    if (model) {
      model->dispose();
      holders.members->dispose();
      holders.toolBar->dispose();
    }
    meeting(members);
    auto p = page({1000, 600});
    const auto tiles = p->visibleTiles();
    ASSERT_GE(tiles.size(), 3u);
    GalleryMemberItem* tile = tiles[2];
    const MemberPtr member = tile->renderView()->params().member;
    ASSERT_NE(member, conference->currentMember());
    // The double click goes through the page's window to whatever lies
    // topmost at the tile's centre.
    window_events::Pointer(*p).doubleClick(*tile, tile->rect().center());
    clock.runUntilIdle();
    EXPECT_EQ(conference->forceMasterMember, member);
    EXPECT_EQ(member->localForceMasterType, ZelkMeetingForceMasterType::speaker);
    EXPECT_FALSE(conference->forceMasterUid);
  }
}

TEST_F(GalleryPageTest, TilesShowTheirMembersLiveVideo) {
  meeting(4);
  std::vector<RenderViewRef> views;
  for (size_t i = 1; i < conference->joinedMembers.size(); ++i) {
    const auto& m = conference->joinedMembers[i];
    const int64_t id = 9400 + static_cast<int64_t>(i);
    m->camState = i == 2 ? DeviceState::closeBySelf : DeviceState::open;
    views.push_back(member_views_testing::addRenderView(id, clock));
    m->smallStreamId.setValue(id);
  }
  model->speakingDesc = "Alice";
  model->notifyListeners();
  auto p = page({1000, 600});
  for (const auto& v : views) member_views_testing::firstFrame(v);
  QApplication::processEvents();
  const auto tiles = p->visibleTiles();
  ASSERT_EQ(tiles.size(), 4u);
  const QImage shot = p->grab().toImage();
  int live = 0;
  for (GalleryMemberItem* tile : tiles) {
    const MemberPtr& m = tile->renderView()->params().member;
    const bool video = m->camState == DeviceState::open && m != conference->currentMember();
    SCOPED_TRACE(m->displayName);
    EXPECT_EQ(tile->renderView()->videoLayer(),
              video ? ConfRenderView::VideoLayer::video : ConfRenderView::VideoLayer::avatar);
    if (!video) continue;
    ++live;
    // The test pattern's first bar is white.
    const QPoint inTile = tile->mapTo(p.get(), QPoint(tile->width() / 32, tile->height() / 3));
    EXPECT_GT(shot.pixelColor(inTile).lightness(), 200);
  }
  EXPECT_EQ(live, 2);
  if (const char* dir = std::getenv("VELACORD_GALLERY_SCREENSHOT"))
    shot.save(QString("%1/gallery-4-live.png").arg(dir), "PNG");
}

TEST_F(GalleryPageTest, Pictures) {
  const char* dir = std::getenv("VELACORD_GALLERY_SCREENSHOT");
  if (!dir) GTEST_SKIP() << "pictures only when asked";
  for (int members : {4, 10}) {
    meeting(members);
    for (const char* lang : {"en", "zh"}) {
      S::load(Locale{lang, std::nullopt, std::nullopt});
      model->speakingDesc = "Alice、Bob";
      model->notifyListeners();
      auto p = page({1000, 600});
      QApplication::processEvents();
      p->grab().save(QString("%1/gallery-%2-%3.png").arg(dir).arg(members).arg(lang), "PNG");
    }
  }
  S::load(Locale{"en", std::nullopt, std::nullopt});
}


// Through the window a grid page scrolls down with a bouncing end: a
// trackpad pulls the tiles past an end against growing resistance and they
// spring back when the gesture ends; a sideways swipe still moves the page
// view, and a wheel notch leaves the tiles and turns the page.
TEST_F(GalleryPageTest, AGridPageBouncesPastItsEndsUnderATrackpad) {
  meeting(20);  // pages of 9, 9 and 2
  auto p = page();
  ASSERT_NE(p->pageStrip(), nullptr);
  QWidget* container = p->pageStrip()->parentWidget();
  const auto tiles = p->visibleTiles();
  ASSERT_EQ(tiles.size(), 9u);
  GalleryMemberItem* tile = tiles.front();
  const int rest = tile->mapTo(container, QPoint()).y();
  // How far the rows reach below the page, when they do.
  const int extent = std::max(0, tile->parentWidget()->height() - container->height());
  auto down = [&] { return tile->mapTo(container, QPoint()).y() - rest; };
  auto spring = [&](int64_t ms) {
    clock.advance(ms);
    QApplication::processEvents();
  };
  window_events::Pointer pointer(*p);
  const QPointF at(tile->width() / 2.0, tile->height() / 2.0);

  pointer.scroll(*tile, at, QPoint(), Qt::ScrollBegin);
  pointer.scroll(*tile, at, QPoint(0, 30), Qt::ScrollUpdate);
  const int first = down();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 30);
  pointer.scroll(*tile, at, QPoint(0, 30), Qt::ScrollUpdate);
  EXPECT_GT(down(), first);
  EXPECT_LT(down() - first, first) << "each pull gives less";
  pointer.scroll(*tile, at, QPoint(), Qt::ScrollEnd);
  spring(50);
  EXPECT_GT(down(), 0);
  spring(500);
  EXPECT_EQ(down(), 0);
  EXPECT_DOUBLE_EQ(p->stripOffset(), 0) << "the page view stays";

  pointer.scroll(*tile, at, QPoint(), Qt::ScrollBegin);
  for (int i = 0; i < 10; ++i) pointer.scroll(*tile, at, QPoint(0, -40), Qt::ScrollUpdate);
  EXPECT_LT(down(), -extent);
  pointer.scroll(*tile, at, QPoint(), Qt::ScrollEnd);
  spring(500);
  EXPECT_EQ(down(), -extent);

  // Sideways the page view follows the fingers, the tiles stay level.
  pointer.scroll(*tile, at, QPoint(), Qt::ScrollBegin);
  pointer.scroll(*tile, at, QPoint(-30, 0), Qt::ScrollUpdate);
  EXPECT_GT(p->stripOffset(), 0);
  EXPECT_EQ(down(), -extent);
  pointer.scroll(*tile, at, QPoint(), Qt::ScrollEnd);
  clock.runUntilIdle();
  ASSERT_TRUE(settle(*p));
  EXPECT_EQ(model->selectedPage, 0) << "short of a turn: back";

  pointer.wheel(*tile, at, QPoint(0, -120));
  EXPECT_EQ(down(), -extent) << "a wheel notch at the end";
  ASSERT_TRUE(settle(*p));
  EXPECT_EQ(model->selectedPage, 1) << "and the page turns";
}

}  // namespace

// Through the window the page view bounces past its first and last page: a
// drag or a trackpad swipe beyond an end moves the strip on against growing
// resistance, and let go it springs back to the end page; inside the range
// a drag still turns the page.
TEST_F(GalleryPageTest, ThePageViewBouncesPastItsFirstAndLastPage) {
  meeting(20);  // pages of 9, 9 and 2
  auto p = page();
  ASSERT_NE(p->pageStrip(), nullptr);
  QWidget* container = p->pageStrip()->parentWidget();
  const int w = container->width();
  ASSERT_GT(w, 0);
  const QPointF mid = QRectF(container->geometry()).center();
  window_events::Pointer pointer(*p);
  // How far the strip stands right of where page `page` rests.
  auto shift = [&](int page) { return p->pageStrip()->x() + page * w; };

  struct End {
    const char* name;
    int page;        // the end page
    double outward;  // the pointer's way past it
  };
  for (const End& end : {End{"first", 0, 1}, End{"last", 2, -1}}) {
    SCOPED_TRACE(end.name);
    ASSERT_EQ(p->shownPage(), end.page);
    ASSERT_EQ(shift(end.page), 0);
    // Each 100 of the pointer moves the strip on by less, and less again.
    pointer.move(*p, mid);
    pointer.press(*p, mid);
    int moved = 0;
    int gained = 100;
    for (int step = 1; step <= 4; ++step) {
      pointer.move(*p, mid + QPointF(end.outward * 100 * step, 0));
      const int now = static_cast<int>(end.outward * shift(end.page));
      EXPECT_GT(now - moved, 0) << "step " << step;
      EXPECT_LT(now - moved, gained) << "step " << step;
      gained = now - moved;
      moved = now;
    }
    EXPECT_LT(moved, 400);
    pointer.release(*p, mid + QPointF(end.outward * 400, 0));
    EXPECT_TRUE(p->animating()) << "springing back";
    ASSERT_TRUE(settle(*p));
    EXPECT_EQ(shift(end.page), 0);
    EXPECT_DOUBLE_EQ(p->stripOffset(), end.page);
    EXPECT_EQ(model->selectedPage, end.page);

    // A trackpad swipe past the end the same, back when the fingers rest.
    GalleryMemberItem* tile = p->visibleTiles().front();
    const QPointF at(tile->width() / 2.0, tile->height() / 2.0);
    pointer.scroll(*tile, at, QPoint(), Qt::ScrollBegin);
    moved = 0;
    gained = 60;
    for (int step = 1; step <= 3; ++step) {
      pointer.scroll(*tile, at, QPoint(static_cast<int>(end.outward * 60), 0), Qt::ScrollUpdate);
      const int now = static_cast<int>(end.outward * shift(end.page));
      EXPECT_GT(now - moved, 0) << "swipe step " << step;
      EXPECT_LT(now - moved, gained) << "swipe step " << step;
      gained = now - moved;
      moved = now;
    }
    pointer.scroll(*tile, at, QPoint(), Qt::ScrollEnd);
    clock.runUntilIdle();
    ASSERT_TRUE(settle(*p));
    EXPECT_EQ(shift(end.page), 0);
    EXPECT_EQ(model->selectedPage, end.page);

    if (end.page == 0) {
      // Inside the range a drag turns the page, pixel for pixel, as before.
      for (int page = 1; page <= 2; ++page) {
        pointer.move(*p, mid);
        pointer.press(*p, mid);
        pointer.move(*p, mid - QPointF(100, 0));
        EXPECT_EQ(shift(page - 1), -100);
        pointer.move(*p, mid - QPointF(200, 0));
        EXPECT_EQ(shift(page - 1), -200);
        pointer.release(*p, mid - QPointF(200, 0));
        ASSERT_TRUE(settle(*p));
        EXPECT_EQ(model->selectedPage, page);
        EXPECT_DOUBLE_EQ(p->stripOffset(), page);
      }
    }
  }
}

// A member update in the middle of a pull past the last page (the video
// order changes often) keeps the pull where it stands, and let go the strip
// springs back to the last page.
TEST_F(GalleryPageTest, AMemberUpdateDuringAPullPastTheEndKeepsThePull) {
  meeting(20);  // pages of 9, 9 and 2
  auto p = page();
  ASSERT_NE(p->pageStrip(), nullptr);
  p->animateToPage(2);
  ASSERT_TRUE(settle(*p));
  QWidget* container = p->pageStrip()->parentWidget();
  const int rest = -2 * container->width();
  // Held on the page above the strip, whose pages the update builds anew.
  ASSERT_GT(container->y(), 2);
  const QPointF mid(500, container->y() / 2.0);
  window_events::Pointer pointer(*p);
  pointer.move(*p, mid);
  pointer.press(*p, mid);
  pointer.dragTo(*p, mid, mid - QPointF(300, 0), 3);
  const int pulled = p->pageStrip()->x() - rest;
  ASSERT_LT(pulled, 0);
  model->upDateInCallMembers();
  clock.runUntilIdle();
  ASSERT_EQ(model->pages.size(), 3u);
  EXPECT_EQ(p->pageStrip()->x() - rest, pulled);
  pointer.move(*p, mid - QPointF(200, 0));
  EXPECT_GT(p->pageStrip()->x() - rest, pulled) << "back toward the page it gives way";
  pointer.release(*p, mid - QPointF(200, 0));
  ASSERT_TRUE(settle(*p));
  EXPECT_EQ(p->pageStrip()->x(), rest);
  EXPECT_EQ(model->selectedPage, 2);
}
