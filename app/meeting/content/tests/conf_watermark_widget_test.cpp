// The watermark over a shared screen: cell sizes from the measured name,
// the tiling of the square, when it shows, and the picture over a real
// shared screen.
#include "app/meeting/content/conf_watermark_widget.h"

#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>

#include "app/meeting/content/conf_scale_container_widget.h"
#include "app/meeting/content/shared_content_widgets.h"
#include "app/meeting/content/tests/content_test_support.h"
#include "app/meeting/content/tests/member_views_test_support.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"
#include "app/meeting/service/zelk_meeting_video_widget.h"

namespace {

using content_testing::app;
using namespace window_testing;

// Checks the watermark first as plain arithmetic, from text size to cell and from square and cell
// to columns and rows, then as a live widget listening to `content`. The widget tests set the
// share state, notify, and read back the tiling, the label and the label centres. The last ones
// paint pixels, to show that an absent name leaves no mark and that a real one tints the shared
// picture. The meeting must be joined and the name set before a widget is built, since the cell is
// measured then.
TEST(WatermarkCellTest, TheTurnedNameDecidesTheCellAboveItsFloor) {
  struct Case {
    QSizeF text;
    QSizeF cell;
  };
  // The cell is the bounding box of the text turned by 30 degrees, each side raised to at least
  // 160 by 100. For 300x16 that gives about 259.8 + 8 = 267.8 wide and 150 + 13.9 = 163.9 high.
  // For 150x16 it gives 137.9 by 88.9, so both sides fall back to the floor.
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  const Case cases[] = {
      {{0, 0}, {160, 100}},                                   // no name
      {{150, 16}, {160, 100}},                                // both below the floor
      {{190, 0}, {190 * c, 100}},                             // wider only
      {{300, 16}, {300 * c + 16 * s, 300 * s + 16 * c}},     // both above
      {{160 / c, 0}, {160, 100}},                             // exactly the floor
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.text.width() << "x" << k.text.height());
    const QSizeF cell = ConfWatermarkWidget::cellFor(k.text);
    EXPECT_NEAR(cell.width(), k.cell.width(), 1e-9);
    EXPECT_NEAR(cell.height(), k.cell.height(), 1e-9);
  }
}

TEST(WatermarkCellTest, TheSquareHoldsWholeCellsWithTheirGaps) {
  struct Case {
    double area;
    QSizeF cell;
    int columns, rows;
  };
  // The gaps are 80 across and 32 down. A row of n cells has n - 1 gaps, so one gap is added to
  // the area before dividing by cell plus gap and rounding down: 2080 / 240 = 8.67 gives 8
  // columns. In the 100 row, 180 / 240 gives no column while 132 / 132 gives exactly one row.
  const Case cases[] = {
      {2000, {160, 100}, 8, 15},   // 2080/240, 2032/132
      {2000, {300, 200}, 5, 8},    // 2080/380, 2032/232
      {400, {160, 100}, 2, 3},     // 480/240 exactly two
      {100, {160, 100}, 0, 1},     // too narrow for one column
      {0, {160, 100}, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.area << " " << k.cell.width() << "x" << k.cell.height());
    const auto t = ConfWatermarkWidget::tilingFor(k.area, k.cell);
    EXPECT_EQ(t.columns, k.columns);
    EXPECT_EQ(t.rows, k.rows);
  }
}

class WatermarkTest : public MainWindowTest {
 protected:
  WatermarkTest() {
    app();
    joinMeeting();
    conf().currentMember()->displayName = "Lin Qiao";
  }
  // All three fields are written before the single notification, so a listener it runs reads the
  // whole combination and not a half-changed one.
  void state(ZelkMeetingForceMasterType type, ZelkShareState share, bool on) {
    content->forceMasterType = type;
    content->screenShareState = share;
    content->showWatermark = on;
    content->notifyListeners();
  }
};

TEST_F(WatermarkTest, OnlyAWatermarkedScreenBeingSharedIsTiled) {
  using T = ZelkMeetingForceMasterType;
  using Share = ZelkShareState;
  struct Case {
    T type;
    Share share;
    bool on;
    bool tiled;
  };
  const Case cases[] = {
      {T::shareScreen, Share::sharing, true, true},  {T::shareScreen, Share::sharing, false, false},
      {T::shareScreen, Share::pause, true, false},   {T::shareScreen, Share::end, true, false},
      {T::rezizOdivi, Share::sharing, true, false},  {T::lumShare, Share::sharing, true, false},
      {T::speaker, Share::sharing, true, false},
  };
  // The same widget takes every row, so after the first one the rows also check that an existing
  // grid is taken away again.
  ConfWatermarkWidget w(2000, content);
  w.resize(640, 360);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " " << static_cast<int>(c.share)
                                    << " " << c.on);
    state(c.type, c.share, c.on);
    EXPECT_EQ(w.tiled(), c.tiled);
    EXPECT_EQ(w.labelCentres().empty(), !c.tiled);
    EXPECT_EQ(w.label(), c.tiled ? QString("Lin Qiao") : QString());
  }
  // The layer covers the shared picture, so mouse events have to pass through to what lies beneath
  // it.
  EXPECT_TRUE(w.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(WatermarkTest, TheGridIsCentredAndTheNameIsReadAgainAtEachBuild) {
  ConfWatermarkWidget w(2000, content);
  w.resize(640, 360);
  // "Lin Qiao" at 13 pixels is narrow: the floor cell.
  EXPECT_EQ(w.cell(), QSizeF(160, 100));
  state(ZelkMeetingForceMasterType::shareScreen, ZelkShareState::sharing, true);
  const auto centres = w.labelCentres();
  // The count comes from the 2000 square, not from the 640x360 widget, so many centres lie outside
  // the visible area.
  ASSERT_EQ(centres.size(), 8u * 15u);
  // Symmetric about the widget's centre, one pitch apart.
  EXPECT_DOUBLE_EQ(centres.front().x() + centres.back().x(), 640);
  EXPECT_DOUBLE_EQ(centres.front().y() + centres.back().y(), 360);
  // Centres are listed row by row: index 1 is the next column, index 8 the start of the second
  // row. The pitch is cell plus gap, 160 + 80 and 100 + 32.
  EXPECT_DOUBLE_EQ(centres[1].x() - centres[0].x(), 240);
  EXPECT_DOUBLE_EQ(centres[8].y() - centres[0].y(), 132);
  // The outer cells lie inside the 2000 square.
  EXPECT_GE(centres.front().x() - 80, 320 - 1000);
  EXPECT_LE(centres.back().y() + 50, 180 + 1000);

  // A rename shows at the next build; the cells keep their first measure.
  conf().currentMember()->displayName = "A far longer display name for the meeting";
  content->notifyListeners();
  EXPECT_EQ(w.label(), QString("Lin Qiao"));  // nothing watched changed
  // Switching the watermark off and on forces a new build; a notification with unchanged state
  // keeps the old label.
  state(ZelkMeetingForceMasterType::shareScreen, ZelkShareState::sharing, false);
  state(ZelkMeetingForceMasterType::shareScreen, ZelkShareState::sharing, true);
  EXPECT_EQ(w.label(), QString("A far longer display name for the meeting"));
  EXPECT_EQ(w.cell(), QSizeF(160, 100));
  // A layer created now measures the longer name.
  ConfWatermarkWidget wide(2000, content);
  EXPECT_GT(wide.cell().width(), 160);
  EXPECT_GT(wide.cell().height(), 100);
}

// A zoomed share draws its watermark with it: the same grid, its pitch and
// its labels as much larger as the picture.
TEST_F(WatermarkTest, TheWatermarkZoomsWithTheSharedScreen) {
  QWidget area;
  auto* w = new ConfWatermarkWidget(2000, content);
  auto* container = new ConfScaleContainerWidget(w, {}, &area);
  container->resize(640, 360);
  area.resize(640, 360);
  area.show();
  state(ZelkMeetingForceMasterType::shareScreen, ZelkShareState::sharing, true);
  for (int i = 0; i < 4; ++i) container->zoomIn();
  ASSERT_EQ(container->scale(), 2);
  ASSERT_EQ(w->size(), QSize(1280, 720));
  const auto centres = w->labelCentres();
  // Still 120 labels at twice the size: zooming stretches the grid and does not fill the larger
  // widget with more cells.
  ASSERT_EQ(centres.size(), 8u * 15u);
  EXPECT_DOUBLE_EQ(centres.front().x() + centres.back().x(), 1280);
  EXPECT_DOUBLE_EQ(centres.front().y() + centres.back().y(), 720);
  EXPECT_DOUBLE_EQ(centres[1].x() - centres[0].x(), 240 * 2);
  EXPECT_DOUBLE_EQ(centres[8].y() - centres[0].y(), 132 * 2);
}

TEST_F(WatermarkTest, WithoutAConferenceTheNameIsEmptyAndNothingIsDrawn) {
  // Kept so that the fixture's member can be put back at the end of the test.
  auto member = conf().currentMember();
  conf().assignCurrentMember(nullptr);
  state(ZelkMeetingForceMasterType::shareScreen, ZelkShareState::sharing, true);
  ConfWatermarkWidget w(2000, content);
  w.resize(200, 100);
  EXPECT_EQ(w.cell(), QSizeF(160, 100));
  // Tiling follows the share state alone, so the grid exists even though its label is empty.
  EXPECT_TRUE(w.tiled());
  EXPECT_EQ(w.label(), QString());
  QImage shot(w.size(), QImage::Format_ARGB32_Premultiplied);
  shot.fill(Qt::black);
  // DrawChildren without DrawWindowBackground keeps the widget's background off the image, so a
  // pixel that is no longer black would come from the watermark's own painting.
  w.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) ASSERT_EQ(shot.pixelColor(x, y), QColor(Qt::black));
  conf().assignCurrentMember(member);
}

// The share picture's layers: the watermark lies over the video and under
// the annotation, and draws faint grey over the sharer's real test pattern.
TEST_F(WatermarkTest, TheSharedScreenCarriesTheWatermarkBetweenVideoAndAnnotation) {
  auto board = ConfRezizOdiviStateChangeNotifier::create();
  clock.runUntilIdle();
  auto alice = ConferenceMember::create(20001, std::nullopt, "Alice");
  alice->setStatus(ConfMemberStatus::inCall);
  auto render = member_views_testing::addRenderView(9301, clock);
  alice->shareStreamId.setValue(9301);
  member_views_testing::firstFrame(render);
  content->shareMember = alice;
  // Starts with the watermark off, to get a plain picture of the same frame for the comparison
  // below.
  state(ZelkMeetingForceMasterType::shareScreen, ZelkShareState::sharing, false);

  ZelkScreenShareContentWidget screen(content, board);
  screen.resize(640, 360);
  screen.show();
  QApplication::processEvents();
  ASSERT_TRUE(screen.video() && screen.video()->showsVideo());
  ASSERT_NE(screen.watermark(), nullptr);
  EXPECT_FALSE(screen.watermark()->tiled());
  EXPECT_EQ(screen.watermark()->geometry(), QRect(0, 0, 640, 360));
  const QImage plain = screen.grab().toImage();

  state(ZelkMeetingForceMasterType::shareScreen, ZelkShareState::sharing, true);
  ASSERT_TRUE(screen.watermark()->tiled());
  QWidget* layer = screen.video()->parentWidget();
  const auto stack = layer->children();
  // Qt keeps sibling widgets in stacking order, so a higher index in the children list is drawn
  // later, on top.
  EXPECT_GT(stack.indexOf(screen.watermark()), stack.indexOf(screen.video()));
  conf().shareData.rezizOdiviData->type = ZelkRezizOdiviType::annotate;
  board->shareFrameStarted = true;
  board->notifyListeners();
  clock.runUntilIdle();
  ASSERT_NE(screen.annotation(), nullptr);
  EXPECT_GT(layer->children().indexOf(screen.annotation()), layer->children().indexOf(screen.watermark()));
  // The annotation is ended before the second picture, so that the differences counted below are
  // the watermark's and not the annotation's.
  conf().shareData.rezizOdiviData->type = ZelkRezizOdiviType::none;
  board->notifyListeners();
  clock.runUntilIdle();

  QApplication::processEvents();
  const QImage marked = screen.grab().toImage();
  // Where a label's centre falls, the picture is lightened a little and
  // nowhere turned opaque.
  int changed = 0;
  for (const QPointF& c : screen.watermark()->labelCentres()) {
    const QPoint at = c.toPoint();
    // Labels of the 2000 square that fall outside the picture have no pixels to compare.
    if (!QRect(QPoint(), plain.size()).contains(at)) continue;
    // The centre pixel may lie between two letters, so 41 pixels along the horizontal through it
    // are compared.
    for (int dx = -20; dx <= 20; ++dx) {
      const QPoint p = at + QPoint(dx, 0);
      if (!plain.rect().contains(p)) continue;
      const QColor a = plain.pixelColor(p), b = marked.pixelColor(p);
      if (a != b) {
        ++changed;
        EXPECT_LE(std::abs(b.lightness() - a.lightness()), 60);
      }
    }
  }
  // Without this the loop would also pass if no watermark had been drawn, since the lightness
  // limit is checked only on pixels that differ.
  EXPECT_GT(changed, 0);
  if (const char* dir = std::getenv("VELACORD_CONTENT_SCREENSHOT"))
    marked.save(QString("%1/shared-screen-watermark.png").arg(dir), "PNG");
  board->dispose();
  clock.runUntilIdle();
}

}  // namespace
