// The tap of the pointer-aware controls, as the user's pointer makes it in
// the window: a press that stays within 18 logical pixels of where it went
// down is a tap wherever it is released; one that moves further is not.
#include "app/shell/controls/pointer_region.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/custom_button.h"
#include "app/shell/controls/custom_color_button.h"
#include "app/shell/controls/desktop_gesture_detector.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/hover_item.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/state_arrow_svg_button.h"
#include "app/shell/controls/tests/hover_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace {

// Installs a hand-driven clock for the controls, so that any timed step of a tap runs when the
// test advances it and not in real time.
class PointerRegionTest : public ServicesTest {
 protected:
  PointerRegionTest() : useControls(&controls) { ensureTestApplication(); }
  ManualControlClock controls;
  // Keeps a pointer to the clock above, so the order of these two members matters for both
  // construction and destruction.
  ScopedControlClock useControls;
};

// Builds a control 40 × 40 in `parent`; each tap adds one to `taps`.
using Make = std::function<QWidget*(QWidget* parent, int* taps)>;

// Pairs a factory with the name shown in the failure trace, since one loop body serves all the
// controls.
struct Control {
  const char* name;
  Make make;
};

// An SVG arrow 40 × 40, as the arrow button takes its size from its picture.
QString svgImage() {
  // The solid picture is requested only for the directory it is written to; the arrow file is
  // placed beside it.
  const QString path = QFileInfo(solidImage("tap_region_svg_dir", Qt::white)).path() + "/arrow.svg";
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">)"
               R"(<path d="M0 40 L20 0 L40 40 Z" fill="#000"/></svg>)");
  }
  return path;
}

// Lists one factory per control, each producing a 40 × 40 widget so that the same press and
// release points suit them all. The factories run after this function has returned, so they
// capture the image path by value. The tap counter is passed as a pointer and has to outlive the
// clicks.
std::vector<Control> controlsUnderTest() {
  const QString image = solidImage("tap_region", QColor(0xFF2060C0));
  return {
      {"HoverImageButton",
       [image](QWidget* parent, int* taps) -> QWidget* {
         HoverImageButton b;
         // One picture serves all three states, as this test looks at taps and not at appearance.
         b.normalImage = b.hoverImage = b.downImage = image;
         b.size = QSizeF(40, 40);
         b.onTap = [taps] { ++*taps; };
         return b.createState(parent);
       }},
      {"CustomColorButton",
       [](QWidget* parent, int* taps) -> QWidget* {
         CustomColorButton b;
         b.width = 40;
         b.height = 40;
         b.normalColor = b.hoverColor = b.downColor = QColor(0xFF2060C0);
         b.onTap = [taps] { ++*taps; };
         return b.createState(parent);
       }},
      {"CustomButton",
       [](QWidget* parent, int* taps) -> QWidget* {
         CustomButton b;
         b.width = 40;
         b.height = 40;
         b.enableColor = QColor(0xFF2060C0);
         b.onTap = [taps] { ++*taps; };
         return b.build(parent);
       }},
      {"HoverTipImage",
       [image](QWidget* parent, int* taps) -> QWidget* {
         HoverTipImage b;
         b.normalImage = image;
         b.width = 40;
         b.height = 40;
         // This callback also receives a rectangle, which the count ignores.
         b.onTap = [taps](QRectF) { ++*taps; };
         return b.createState(parent);
       }},
      {"HoverItem",
       [](QWidget* parent, int* taps) -> QWidget* {
         HoverItem item;
         item.text = "Room";
         item.onTap = [taps] { ++*taps; };
         item.count = 1;
         QWidget* row = item.createState(parent);
         // No width or height is set on the item, so the row is resized by hand to fit the shared
         // coordinates.
         row->resize(40, 40);
         return row;
       }},
      {"StateArrowSvgButton onTapUp",
       [](QWidget* parent, int* taps) -> QWidget* {
         StateArrowSvgButton b;
         b.svgAsset = svgImage();
         // Here the release callback is the one counted, so it must obey the same distance rule as
         // onTap.
         b.onTapUp = [taps](QPointF) { ++*taps; };
         return b.createState(parent);
       }},
      {"DesktopGestureDetector",
       [](QWidget* parent, int* taps) -> QWidget* {
         auto* child = new QWidget;
         // The detector is given no size of its own here; the child carries the 40 × 40.
         child->resize(40, 40);
         DesktopGestureDetector::Callbacks callbacks;
         callbacks.onTap = [taps] { ++*taps; };
         return new DesktopGestureDetector(child, callbacks, parent);
       }},
  };
}

TEST_F(PointerRegionTest, APressIsATapWhileItStaysWithinEighteenOfWhereItWentDown) {
  // Distance from the press decides, not the control's edge. From (36, 20) to (46, 20) is 10, so
  // it counts although x = 46 is outside. From (20, 20) to (45, 20) is 25, beyond 18, and coming
  // back does not restore the tap. In the upward drag, (20, 5) is only 15 away; it is (20, -20),
  // 40 away, that ends it.
  struct Case {
    const char* what;
    QPointF press;  // in the control, which is 40 × 40
    std::vector<QPointF> moves;
    QPointF release;
    int taps;
  } cases[] = {
      {"press and release in place", {20, 20}, {}, {20, 20}, 1},
      {"a small move inside", {20, 20}, {{30, 25}}, {30, 25}, 1},
      {"released just outside, 10 from the press", {36, 20}, {{46, 20}}, {46, 20}, 1},
      {"dragged past the right end and back", {20, 20}, {{45, 20}, {70, 20}, {45, 20}}, {20, 20}, 0},
      {"dragged past the top and back", {20, 20}, {{20, 5}, {20, -20}, {20, 5}}, {20, 20}, 0},
      {"released 40 outside", {20, 20}, {{40, 20}, {60, 20}}, {80, 20}, 0},
      {"pressed elsewhere, released on it", {-60, 20}, {{-30, 20}}, {20, 20}, 0},
  };
  for (const Control& control : controlsUnderTest()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(control.name) + ": " + c.what);
      // A new window and control for every case keeps a cancelled press from affecting the next
      // one.
      QWidget window;
      window.resize(240, 120);
      auto* beside = new QWidget(&window);
      // Covers x from 0 to 80, so the press at -60 in the control, x = 40 in the window, lands on
      // another widget.
      beside->setGeometry(0, 0, 80, 120);
      int taps = 0;
      QWidget* view = control.make(&window, &taps);
      // Leaves room on every side: the furthest points used, x = 80 and y = -20 in the control,
      // become x = 180 and y = 20, still inside the window.
      view->move(100, 40);
      window.show();
      window_events::Pointer pointer(window);
      const QWidget& target = *view;
      // The pointer arrives before it presses, so the control sees the hover that precedes a real
      // click.
      pointer.move(target, c.press);
      pointer.press(target, c.press);
      for (const QPointF& at : c.moves) pointer.move(target, at);
      pointer.release(target, c.release);
      // Gives a tap that is held back by a timer time to be delivered before the count is read.
      controls.advance(1000);
      EXPECT_EQ(taps, c.taps);
    }
  }
}

}  // namespace
