/*
 * Drives the zoom bar with simulated clicks, once with no zoom container present and once against
 * a real one. A click passes through the bar to the container, and the new scale comes back
 * through the shared content state to the bar's percentage and its buttons' enabled flags. The
 * clock is run until idle after each click, because the checks read state that queued work may
 * still change.
 */
#include "app/meeting/content/share_screen_zoom_widget.h"

#include "app/meeting/content/tests/content_test_support.h"
#include <QLabel>
#include <QLayout>
#include <cstdlib>

#include "app/l10n/s.h"
#include "app/meeting/content/conf_scale_container_widget.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include "app/shell/controls/hover_image_button.h"

namespace {

using content_testing::app;
using namespace window_testing;

// Joins the window state fixture with the process-wide application, and wraps clicks and report
// reading so that both drain the clock's queue.
class ZoomBarTest : public WindowStateTest {
 protected:
  // Qt needs a QApplication before the first QWidget is built, so it is made here, ahead of every
  // test body.
  ZoomBarTest() { app(); }
  std::vector<std::string> reportIds() {
    // Reports still waiting in the queue would otherwise be absent from the list.
    clock.runUntilIdle();
    return content_testing::reportIds(host);
  }
  void click(QWidget* w) {
    pointer_events::click(w);
    clock.runUntilIdle();
  }
};

TEST_F(ZoomBarTest, AClickWithoutAContainerIsReportedAndChangesNothing) {
  ShareScreenZoomWidget bar(content, true);
  bar.show();
  EXPECT_FALSE(bar.fitButton()->widget().enable);
  click(bar.zoomInButton());
  click(bar.zoomOutButton());
  // Each click leaves two reports, the button's own and then the shared 20003.4.6, so two clicks
  // give four in click order.
  EXPECT_EQ(reportIds(), (std::vector<std::string>{"20003.4.1", "20003.4.6", "20003.4.2",
                                                   "20003.4.6"}));
  EXPECT_EQ(content->screenShareScale, 1);
  EXPECT_EQ(bar.scaleLabel()->text(), "100%");
  // Without the percentage there is no label.
  ShareScreenZoomWidget plain(content, false);
  EXPECT_EQ(plain.scaleLabel(), nullptr);
  // The row: [the percentage, 34 wide], 10, zoom in, 12, zoom out, 12, fit.
  for (ShareScreenZoomWidget* row : {&bar, &plain}) {
    row->show();
    // At exactly the hinted size there is no spare width to spread between the items, and
    // activating the layout places them now instead of on a later event.
    row->resize(row->sizeHint());
    row->layout()->activate();
    // With the label the buttons start at 44, 78 and 112; without it at 10, 44 and 78.
    const int start = row->scaleLabel() ? 34 + 10 : 10;
    EXPECT_EQ(row->zoomInButton()->geometry().x(), start);
    EXPECT_EQ(row->zoomOutButton()->geometry().x(), start + 22 + 12);
    EXPECT_EQ(row->fitButton()->geometry().x(), start + 2 * (22 + 12));
  }
}

TEST_F(ZoomBarTest, TheButtonsDriveTheContainerAndFollowItsLimits) {
  QWidget area;
  area.resize(800, 400);
  auto* shown = new QWidget;
  auto* container = makeShareScaleContainer(shown, content, nullptr, &area);
  container->resize(800, 400);
  area.show();
  ShareScreenZoomWidget bar(content, true);
  bar.show();
  // The scale moves by 0.25 a click, so 16 clicks lead from 1 to 5 and the 17th has to leave it at
  // the limit.
  for (int i = 0; i < 17; ++i) click(bar.zoomInButton());
  EXPECT_EQ(container->scale(), 5);
  EXPECT_EQ(content->screenShareScale, 5);
  EXPECT_FALSE(bar.zoomInButton()->widget().enable);
  EXPECT_TRUE(bar.fitButton()->widget().enable);
  EXPECT_EQ(bar.scaleLabel()->text(), "500%");
  // Pictures are written only when the environment variable names a folder; a normal run skips
  // this block.
  if (const char* dir = std::getenv("VELACORD_CONTENT_SCREENSHOT")) {
    for (const char* lang : {"en"}) {
      S::load(Locale{lang, std::nullopt, std::nullopt});
      QWidget back;
      back.setStyleSheet("background: #303033;");
      back.resize(140, 30);
      ShareScreenZoomWidget shot(content, true, &back);
      shot.move(4, 4);
      back.show();
      back.grab().save(QString("%1/zoom-bar-500.png").arg(dir), "PNG");
    }
  }
  click(bar.fitButton());
  EXPECT_EQ(container->scale(), 1);
  EXPECT_FALSE(bar.fitButton()->widget().enable);
  EXPECT_TRUE(bar.zoomInButton()->widget().enable);
  EXPECT_EQ(bar.scaleLabel()->text(), "100%");

  // One step down from the fitted scale: 1 - 0.25 shows as 75%.
  click(bar.zoomOutButton());
  EXPECT_EQ(bar.scaleLabel()->text(), "75%");
  // The container going resets the state: zoom both ways, no fit.
  delete container;
  clock.runUntilIdle();
  EXPECT_EQ(content->screenShareScale, 1);
  EXPECT_TRUE(bar.zoomOutButton()->widget().enable);
  EXPECT_FALSE(bar.fitButton()->widget().enable);
  EXPECT_EQ(bar.scaleLabel()->text(), "100%");
  // With no container left to drive, a click must not move the scale.
  click(bar.zoomInButton());
  EXPECT_EQ(content->screenShareScale, 1);
}

}  // namespace
