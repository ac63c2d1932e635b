/*
 * Renders the hover container button and the hover button in a window and checks pixels, recorded
 * callbacks and the tooltip requests that reach the host. The first test sends enter and press
 * events straight to the control, while the HeldPointerTest cases steer a pointer through the
 * window, so nested views take part as well. Those cases call show() first and then alternate
 * pointer steps with a read of the tooltips or of the log. Both reads empty what they return, so
 * such an expectation covers just the steps since the previous read.
 */
#include "app/shell/controls/hover_container_widget_button.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <nlohmann/json.hpp>

#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/tests/hover_test_support.h"
#include "app/shell/controls/tests/tooltip_requests.h"
#include "platform/engine/testing/window_events.h"

namespace {

// fromRgba keeps the alpha, which the QColor constructor taking a QRgb would drop. Over white,
// alpha 0x1A (26) leaves 255 - 26 = 229, or 0xE5, and alpha 0x33 (51) leaves 204, or 0xCC; these
// are the greys in the table below.
const QColor kHover = QColor::fromRgba(0x1A000000), kDown = QColor::fromRgba(0x33000000);

TEST(HoverContainerWidgetButton, BackgroundOnlyWhileHoveredOrPressedAndEnabled) {
  ensureTestApplication();
  struct Case {
    const char* name;
    bool enable;
    bool hover;
    bool press;
    // onClick is set in every case, so this flag decides whether both callbacks are present. With
    // both, the expected list holds just "tap": onTap takes precedence and the click is not
    // reported as well.
    bool withOnTap;
    QColor ground;
    std::vector<std::string> events;
  } cases[] = {
      {"resting", true, false, false, true, Qt::white, {}},
      {"hovered", true, true, false, true, QColor(0xFFE5E5E5), {}},
      {"pressed taps", true, true, true, true, QColor(0xFFCCCCCC), {"tap"}},
      {"pressed clicks with its rectangle",
       true,
       true,
       true,
       false,
       QColor(0xFFCCCCCC),
       {"click 15,12 40x22"}},
      {"disabled", false, true, true, true, Qt::white, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> events;
    HoverContainerWidgetButton b;
    b.child = [](QWidget* p) {
      auto* w = new QWidget(p);
      w->resize(40, 22);
      return w;
    };
    b.hoverColor = kHover;
    b.downColor = kDown;
    b.borderRadius = 3;
    b.cursor = Qt::PointingHandCursor;
    b.enable = c.enable;
    if (c.withOnTap) b.onTap = [&] { events.push_back("tap"); };
    // The rectangle is in window coordinates: the state sits at 15,12 and takes its size from the
    // 40x22 child, which gives "click 15,12 40x22".
    b.onClick = [&](QRectF r) {
      events.push_back("click " + std::to_string(int(r.left())) + "," +
                       std::to_string(int(r.top())) + " " + std::to_string(int(r.width())) + "x" +
                       std::to_string(int(r.height())));
    };
    // Declared after the event list and the button, so it is destroyed first in each round,
    // together with the state it parents, while the captured list still exists.
    QWidget window;
    fillBackground(&window, Qt::white);
    window.resize(80, 50);
    auto* state = b.createState(&window);
    state->move(15, 12);
    // Has to come before show(), or the resting case could start out hovered.
    parkPointer();
    window.show();
    EXPECT_EQ(state->size(), QSize(40, 22));
    if (c.hover) sendEnter(state);
    if (c.press) QTest::mousePress(state, Qt::LeftButton, {}, QPoint(20, 11));
    // Taken between press and release, since the pressed shade exists just for that time.
    const QImage image = renderWidget(&window);
    // 35,23 is the middle of the control: 15 + 20 and 12 + 11. The pixel at 5,5 lies outside it
    // and shows that the shade does not spill onto the window.
    EXPECT_LT(colorDistance(image.pixelColor(35, 23), c.ground), 3) << image.pixelColor(35, 23);
    EXPECT_LT(colorDistance(image.pixelColor(5, 5), Qt::white), 3);
    if (c.press) QTest::mouseRelease(state, Qt::LeftButton, {}, QPoint(20, 11));
    EXPECT_EQ(events, c.events);
  }
}

}  // namespace

namespace {

// A held view that writes down what it hears of the pointer.
class Heard : public QWidget {
 public:
  // The log is borrowed and shared by several views, so their lines come out in the order of
  // delivery. It has to outlive any event the view may still receive.
  Heard(std::string name, std::vector<std::string>* log, QWidget* parent)
      : QWidget(parent), name_(std::move(name)), log_(log) {}

 protected:
  // Writes the line first and then hands the event to QWidget, so listening does not change how
  // the view behaves.
  bool event(QEvent* event) override {
    const auto at = [](QPointF p) {
      return " " + std::to_string(qRound(p.x())) + "," + std::to_string(qRound(p.y()));
    };
    switch (event->type()) {
      case QEvent::Enter:
        log_->push_back(name_ + " enter" + at(static_cast<QEnterEvent*>(event)->position()));
        break;
      case QEvent::HoverMove:
        log_->push_back(name_ + " move" + at(static_cast<QHoverEvent*>(event)->position()));
        break;
      case QEvent::Leave:
        log_->push_back(name_ + " leave");
        break;
      // No expectation contains a "button" line, so a press that reached a held view would make
      // the comparison fail.
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        log_->push_back(name_ + " button");
        break;
      default:
        break;
    }
    return QWidget::event(event);
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// The container in a shown window, under the user's pointer.
class HeldPointerTest : public ServicesTest {
 protected:
  HeldPointerTest() { window.resize(240, 100); }
  // Brings the pointer to a known place outside the container before a test starts. The container
  // begins at 20,30, so 5,5 is in the window but not over it. Running the clock and clearing the
  // host last keeps requests caused by the set-up out of the first tooltips() call.
  void show(QWidget* container) {
    container->move(20, 30);
    window.show();
    pointer = std::make_unique<window_events::Pointer>(window);
    pointer->leave();
    pointer->move(window, {5, 5});
    clock.runUntilIdle();
    host.clearSent();
  }
  std::vector<std::string> tooltips() {
    // Requests still waiting on the clock have to go out before the host is read; otherwise they
    // would turn up in the next call.
    clock.runUntilIdle();
    auto sent = sentTooltipRequests(host);
    host.clearSent();
    return sent;
  }
  // Builds the exact text to compare with. The ordered JSON keeps the keys as written here, and
  // the double parameters make whole numbers print as 60.0 rather than 60.
  static std::string shown(const std::string& tips, double l, double t, double w, double h) {
    return "show_tooltip " +
           nlohmann::ordered_json{
               {"tips", tips}, {"rect", {{"left", l}, {"top", t}, {"width", w}, {"height", h}}}}
               .dump();
  }

  // The application comes before the window, also when a test runs alone.
  const bool applicationReady_ = (ensureTestApplication(), true);
  QWidget window;
  // Null until show() has run. Declared after the window, so it is destroyed before the window it
  // was made for.
  std::unique_ptr<window_events::Pointer> pointer;
};

TEST_F(HeldPointerTest, AHeldTooltipShowsWhileThePointerIsOverItAndTheContainerTakesTheClick) {
  std::vector<std::string> events;
  int imageTaps = 0;
  HoverContainerWidgetButton b;
  b.child = [&imageTaps](QWidget* parent) {
    auto* pad = new QWidget(parent);
    pad->resize(120, 22);
    HoverTipImage image;
    image.normalImage = solidImage("held_share", Qt::blue, 16);
    image.tips = "Share";
    image.width = image.height = 16;
    image.onTap = [&imageTaps](QRectF) { ++imageTaps; };
    // The image covers x 40 to 55 of the pad. With the container at 20,30 its window rectangle is
    // 60,33 16x16, the one the tooltips below carry.
    image.createState(pad)->setGeometry(40, 3, 16, 16);
    return pad;
  };
  b.hoverColor = kHover;
  b.downColor = kDown;
  b.onClick = [&](QRectF r) {
    events.push_back("click " + std::to_string(int(r.left())) + "," + std::to_string(int(r.top())) +
                     " " + std::to_string(int(r.width())) + "x" + std::to_string(int(r.height())));
  };
  auto* state = b.createState(&window);
  show(state);
  // Over the container beside the image: its shade, no tip.
  pointer->move(*state, {10, 11});
  EXPECT_TRUE(state->isHovered);
  EXPECT_EQ(tooltips(), std::vector<std::string>{});
  // Onto the image, off it within the container, onto it and out of the
  // container.
  pointer->move(*state, {45, 11});
  EXPECT_EQ(tooltips(), std::vector<std::string>{shown("Share", 60, 33, 16, 16)});
  pointer->move(*state, {80, 11});
  EXPECT_EQ(tooltips(), std::vector<std::string>{"hide_tooltip"});
  EXPECT_TRUE(state->isHovered);
  pointer->move(*state, {45, 11});
  // Leaves the image and the container in one step. tooltips() was not called in between, so the
  // show and the hide arrive together in the next read.
  pointer->move(window, {5, 5});
  EXPECT_EQ(tooltips(), (std::vector<std::string>{shown("Share", 60, 33, 16, 16), "hide_tooltip"}));
  EXPECT_FALSE(state->isHovered);
  // The pointer leaving the window from over the image hides it too.
  pointer->move(*state, {45, 11});
  pointer->leave();
  EXPECT_EQ(tooltips(), (std::vector<std::string>{shown("Share", 60, 33, 16, 16), "hide_tooltip"}));
  // A click on the image is the container's, once; the image's own tap
  // does not run.
  pointer->click(*state, {45, 11});
  // The rectangle is the container's and not the image's, and the single entry proves that one
  // click gives one callback.
  EXPECT_EQ(events, std::vector<std::string>{"click 20,30 120x22"});
  EXPECT_EQ(imageTaps, 0);
}

// The views under the pointer hear it, outermost first on the way in and
// innermost first on the way out, a view transparent for the mouse too; a
// press stays the container's; a child made anew under the pointer hears
// it come.
TEST_F(HeldPointerTest, TheViewsUnderThePointerHearItComeMoveAndGo) {
  std::vector<std::string> log;
  int taps = 0;
  HoverContainerWidgetButton b;
  b.child = [&log](QWidget* parent) {
    auto* pad = new Heard("pad", &log, parent);
    pad->resize(100, 22);
    auto* mark = new Heard("mark", &log, pad);
    mark->setGeometry(40, 0, 30, 22);
    // Qt does not deliver mouse events to such a view. The log expects it to hear the pointer all
    // the same, so hover has to reach it by another way than ordinary mouse delivery.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    return pad;
  };
  b.onTap = [&taps] { ++taps; };
  auto* state = b.createState(&window);
  show(state);
  // Hands over the lines so far and leaves the log empty for the next step.
  const auto heard = [&log] { return std::exchange(log, {}); };
  using Log = std::vector<std::string>;
  pointer->move(*state, {10, 11});
  EXPECT_EQ(heard(), (Log{"pad enter 10,11", "pad move 10,11"}));
  pointer->move(*state, {50, 11});
  // The mark starts at x 40 in the pad, so 50 in the container is 10 in the mark. The newly
  // entered view hears its enter before either view hears the move.
  EXPECT_EQ(heard(), (Log{"mark enter 10,11", "pad move 50,11", "mark move 10,11"}));
  pointer->move(*state, {90, 11});
  // The mark ends at x 69, so 90 is off it but still on the pad: the pad hears a move and no
  // second enter.
  EXPECT_EQ(heard(), (Log{"mark leave", "pad move 90,11"}));
  pointer->move(*state, {50, 11});
  heard();
  pointer->move(window, {5, 5});
  EXPECT_EQ(heard(), (Log{"mark leave", "pad leave"}));
  pointer->click(*state, {50, 11});
  // The pointer was outside, so the click first brings it in, with enters and moves. The press and
  // the release leave no line.
  EXPECT_EQ(heard(), (Log{"pad enter 50,11", "mark enter 10,11", "pad move 50,11", "mark move 10,11"}));
  EXPECT_EQ(taps, 1);
  // Builds new views from the same child function while the pointer rests at 50,11. They hear an
  // enter at that place without a move, and the replaced ones log no leave.
  state->rebuild(b);
  EXPECT_EQ(heard(), (Log{"pad enter 50,11", "mark enter 10,11"}));
  pointer->move(window, {5, 5});
  EXPECT_EQ(heard(), (Log{"mark leave", "pad leave"}));
}

// The hover button, not opaque either: the tooltip of what it shows while
// hovered shows under the pointer, and the button alone takes the click.
TEST_F(HeldPointerTest, AHoverButtonsShownTooltipHearsThePointerAndTheButtonTakesTheClick) {
  std::vector<std::string> events;
  // Returns a builder for a 100x22 view, with or without a tip in it. The flag is copied into the
  // builder, which runs after this call has returned.
  const auto pad = [](bool withTip) {
    return [withTip](QWidget* parent) -> QWidget* {
      auto* view = new QWidget(parent);
      view->resize(100, 22);
      if (withTip) {
        HoverTipWidget tip;
        tip.child = [](QWidget* p) {
          auto* mark = new QWidget(p);
          mark->resize(16, 16);
          return mark;
        };
        tip.tips = "Help";
        tip.build(view)->setGeometry(40, 3, 16, 16);
      }
      return view;
    };
  };
  DesktopHoverButton b;
  // Just the hovered child carries a tip, so a tooltip can appear only after the button has
  // swapped its child.
  b.child = pad(false);
  b.hoverChild = pad(true);
  b.onTap = [&events] { events.push_back("tap"); };
  b.onTapDown = [&events] { events.push_back("down"); };
  auto* state = b.createState(&window);
  show(state);
  pointer->move(*state, {10, 11});
  EXPECT_FALSE(state->isNormal);
  EXPECT_EQ(tooltips(), std::vector<std::string>{});
  pointer->move(*state, {45, 11});
  EXPECT_EQ(tooltips(), std::vector<std::string>{shown("Help", 60, 33, 16, 16)});
  pointer->move(window, {5, 5});
  EXPECT_EQ(tooltips(), std::vector<std::string>{"hide_tooltip"});
  EXPECT_TRUE(state->isNormal);
  // Coming straight onto the tip, clicking it, and leaving the window.
  pointer->click(*state, {45, 11});
  EXPECT_EQ(tooltips(), std::vector<std::string>{shown("Help", 60, 33, 16, 16)});
  EXPECT_EQ(events, (std::vector<std::string>{"down", "tap"}));
  pointer->leave();
  EXPECT_EQ(tooltips(), std::vector<std::string>{"hide_tooltip"});
  EXPECT_TRUE(state->isNormal);
}

}  // namespace
