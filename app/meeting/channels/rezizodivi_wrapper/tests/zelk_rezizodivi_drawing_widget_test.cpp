#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_drawing_widget.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

#include "app/meeting/channels/tekl_sdk_wrapper/comm_sdk_texture_view.h"
#include "app/meeting/channels/tekl_sdk_wrapper/tests/rtc_fixture.h"
#include "platform/engine/testing/window_events.h"
#include "platform/engine/texture_frames.h"

namespace {

using namespace rtc_testing;

QApplication& app() {
  static int argc = 1;
  static char name[] = "drawing_widget_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down after main ends crashes its input devices.
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

TEST(RezizOdiviCanvasTest, KeepsTheBoardsAspectInsideTheView) {
  struct Case {
    ZelkRezizOdiviValue value;
    double maxW, maxH;
    QSizeF want;
  };
  const std::vector<Case> cases = {
      {{600, 600, 1, false, false}, 1000, 500, {500, 500}},
      {{1200, 400, 1, false, false}, 1000, 500, {1000, 334}},
      {{0, 600, 1, false, false}, 1000, 500, {500, 500}},
      {{1200, 400, 1, false, true}, 1000, 500, {1000, 500}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rezizOdiviCanvasSize(c.value, c.maxW, c.maxH), c.want);
  }
}

class DrawingWidgetTest : public RtcTest {
 protected:
  DrawingWidgetTest() {
    app();
    ZelkRezizOdiviWrapper::resetInstance();
    host.answerMethods(kRezizOdiviChannel,
                       [](const channels::MethodCall&) { return Reply::success(Value(int64_t{0})); });
    // The board runs elsewhere, so the gate passes the resize calls.
    ZelkRezizOdiviWrapper::instance().ongoingElsewhere = true;
  }
  std::vector<std::string> boardCalls() {
    clock.runUntilIdle();
    std::vector<std::string> out;
    const auto calls = host.callsOn(kRezizOdiviChannel);
    for (size_t i = boardSeen; i < calls.size(); ++i) {
      out.push_back(calls[i].method + " " + fromEncodable(calls[i].arguments).dump());
    }
    boardSeen = calls.size();
    return out;
  }
  size_t boardSeen = 0;
};

TEST_F(DrawingWidgetTest, WithoutATextureShowsNothingAndSendsNothing) {
  RawZelkRezizOdiviDrawingWidgetState widget;
  widget.resize(1000, 500);
  widget.show();
  EXPECT_TRUE(boardCalls().empty());
  const auto lines = logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "[wb-draw]--白板value.textureId == null");
}

TEST_F(DrawingWidgetTest, DrawingSendsPointerInputInCanvasCoordinates) {
  RawZelkRezizOdiviDrawingWidgetState widget;
  widget.resize(1000, 500);
  widget.show();
  auto& render = ZelkRezizOdiviWrapper::instance().render;
  render.setValue({600, 600, 77, false, false});
  EXPECT_EQ(boardCalls(), std::vector<std::string>{R"(onResize {"width":500.0,"height":500.0})"});
  EXPECT_FALSE(widget.drawing());
  QMouseEvent ignored(QEvent::MouseButtonPress, QPointF(500, 250), QPointF(500, 250),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &ignored);
  EXPECT_TRUE(boardCalls().empty());

  render.update({.allowDrawing = true});
  boardCalls();
  ASSERT_TRUE(widget.drawing());
  // The 500 by 500 canvas sits centred: x 250 to 750.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(260, 20), QPointF(260, 20),
                    Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(260, 20), QPointF(260, 20),
                      Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &release);
  QWheelEvent wheel(QPointF(260, 20), QPointF(260, 20), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&widget, &wheel);
  EXPECT_EQ(boardCalls(),
            (std::vector<std::string>{
                R"(onMouseButton {"x":10.0,"y":20.0,"button":1,"state":1,"clicks":1,"modifierKey":0})",
                R"(onMouseButton {"x":10.0,"y":20.0,"button":1,"state":0,"clicks":1,"modifierKey":0})",
                R"(onMouseWheel {"x":10.0,"y":20.0,"dx":0.0,"dy":120.0,"modifierKey":0})"}));
}

TEST_F(DrawingWidgetTest, AStrokeDraggedOffTheCanvasStillEndsOnTheBoard) {
  RawZelkRezizOdiviDrawingWidgetState widget;
  widget.resize(1000, 500);
  widget.show();
  ZelkRezizOdiviWrapper::instance().render.setValue({600, 600, 77, true, false});
  boardCalls();
  // Pressed on the canvas (x 250 to 750), dragged and released to its right.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(700, 100), QPointF(700, 100),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &press);
  QMouseEvent drag(QEvent::MouseMove, QPointF(900, 120), QPointF(900, 120), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &drag);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(900, 120), QPointF(900, 120),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &release);
  // Hovering off the canvas afterwards is nobody's business.
  QMouseEvent hover(QEvent::MouseMove, QPointF(900, 130), QPointF(900, 130), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &hover);
  EXPECT_EQ(boardCalls(),
            (std::vector<std::string>{
                R"(onMouseButton {"x":450.0,"y":100.0,"button":1,"state":1,"clicks":1,"modifierKey":0})",
                R"(onMouseMotion {"x":650.0,"y":120.0,"modifierKey":0})",
                R"(onMouseButton {"x":650.0,"y":120.0,"button":1,"state":0,"clicks":1,"modifierKey":0})"}));
}


// The board's picture on the drawn view: the canvas box, centred, in the
// board's aspect inside a view of 1000 by 500.
TEST_F(DrawingWidgetTest, TheTextureIsDrawnInTheCanvasBoxCentred) {
  struct Case {
    double boardW, boardH;
    QRect box;
  };
  const std::vector<Case> cases = {
      {600, 600, QRect(250, 0, 500, 500)},
      {1200, 400, QRect(0, 83, 1000, 334)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.boardW);
    QImage red(static_cast<int>(c.boardW), static_cast<int>(c.boardH), QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    FrontCommSdkTexture::instance().textureRendererControllerEventListener(channels::EncodableMap{
        {"textureId", int64_t{77}},
        {"width", static_cast<int64_t>(c.boardW)},
        {"height", static_cast<int64_t>(c.boardH)},
        {"type", "update"}});
    engine::TextureFrames::instance().publish(77, red);
    RawZelkRezizOdiviDrawingWidgetState widget;
    widget.resize(1000, 500);
    widget.show();
    ZelkRezizOdiviWrapper::instance().render.setValue({c.boardW, c.boardH, 77, true, false});
    clock.runUntilIdle();
    const QImage shot = widget.grab().toImage();
    shot.save(QDir::temp().filePath(QString("velacord_board_canvas_%1.png").arg(c.boardW)));
    auto isRed = [&](int x, int y) { return shot.pixelColor(x, y) == QColor(255, 0, 0); };
    const QRect& b = c.box;
    EXPECT_TRUE(isRed(b.left(), b.top()));
    EXPECT_TRUE(isRed(b.right(), b.bottom()));
    if (b.left() > 0) EXPECT_FALSE(isRed(b.left() - 1, b.center().y()));
    if (b.right() < 999) EXPECT_FALSE(isRed(b.right() + 1, b.center().y()));
    if (b.top() > 0) EXPECT_FALSE(isRed(b.center().x(), b.top() - 1));
    if (b.bottom() < 499) EXPECT_FALSE(isRed(b.center().x(), b.bottom() + 1));
    ZelkRezizOdiviWrapper::instance().render.setValue({});
  }
  engine::TextureFrames::instance().clear();
}

// The user's pointer through the window: a board surface of 1000 by 500
// (its 500 by 500 canvas at x 250 to 750) beside a panel of 200.
class DrawingWindowTest : public DrawingWidgetTest {
 protected:
  DrawingWindowTest() {
    window.resize(1200, 500);
    surface = new RawZelkRezizOdiviDrawingWidgetState(&window);
    surface->setGeometry(0, 0, 1000, 500);
    panel = new QWidget(&window);
    panel->setGeometry(1000, 0, 200, 500);
    window.show();
    ZelkRezizOdiviWrapper::instance().render.setValue({600, 600, 77, true, false});
    boardCalls();
  }
  QWidget window;
  RawZelkRezizOdiviDrawingWidgetState* surface = nullptr;
  QWidget* panel = nullptr;
};

TEST_F(DrawingWindowTest, OnlyWhatBeginsOnTheTextureReachesTheBoard) {
  window_events::Pointer pointer(window);
  auto button = [](double x, double y, int state) {
    return R"(onMouseButton {"x":)" + Json(x).dump() + R"(,"y":)" + Json(y).dump() +
           R"(,"button":1,"state":)" + std::to_string(state) +
           R"(,"clicks":1,"modifierKey":0})";
  };
  auto motion = [](double x, double y) {
    return R"(onMouseMotion {"x":)" + Json(x).dump() + R"(,"y":)" + Json(y).dump() +
           R"(,"modifierKey":0})";
  };
  struct Case {
    const char* name;
    std::function<void()> steps;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"a right-button click on the texture",
       [&] { pointer.click(*surface, {300, 40}, Qt::RightButton); },
       {motion(50, 40), button(50, 40, 1), button(50, 40, 0)}},
      {"a press on the texture released on the panel beside",
       [&] {
         pointer.move(*surface, {700, 40});
         pointer.press(*surface, {700, 40});
         pointer.move(*panel, {50, 40});
         pointer.release(*panel, {50, 40});
       },
       {motion(450, 40), button(450, 40, 1), motion(800, 40), button(800, 40, 0)}},
      {"a press beside the canvas dragged onto it and released there",
       [&] {
         pointer.move(*surface, {100, 40});
         pointer.press(*surface, {100, 40});
         pointer.dragTo(*surface, {100, 40}, {400, 40}, 3);
         pointer.release(*surface, {400, 40});
       },
       {}},
      {"a press on the panel released on the texture",
       [&] {
         pointer.move(*panel, {50, 40});
         pointer.press(*panel, {50, 40});
         pointer.move(*surface, {400, 40});
         pointer.release(*surface, {400, 40});
       },
       {}},
      {"a stroke dragged past the left end and back",
       [&] {
         pointer.move(*surface, {260, 40});
         pointer.press(*surface, {260, 40});
         pointer.move(*surface, {100, 40});
         pointer.move(*surface, {270, 40});
         pointer.release(*surface, {270, 40});
       },
       {motion(10, 40), button(10, 40, 1), motion(-150, 40), motion(20, 40),
        button(20, 40, 0)}},
      {"hovering over the letterbox, then over the texture",
       [&] {
         pointer.move(*surface, {100, 40});
         pointer.move(*surface, {260, 60});
         pointer.move(*surface, {800, 60});
       },
       {motion(10, 60)}},
      {"the wheel beside the canvas while a stroke is held, then over it",
       [&] {
         pointer.move(*surface, {260, 40});
         pointer.press(*surface, {260, 40});
         pointer.move(*surface, {100, 40});
         pointer.wheel(*surface, {100, 40}, {0, 120});
         pointer.move(*surface, {270, 40});
         pointer.wheel(*surface, {270, 40}, {0, 120});
         pointer.release(*surface, {270, 40});
       },
       {motion(10, 40), button(10, 40, 1), motion(-150, 40), motion(20, 40),
        R"(onMouseWheel {"x":20.0,"y":40.0,"dx":0.0,"dy":120.0,"modifierKey":0})",
        button(20, 40, 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.steps();
    EXPECT_EQ(boardCalls(), c.calls);
    // Each case starts from the panel, with no button held.
    pointer.move(*panel, {100, 400});
    boardCalls();
  }
  // The picture for viewing only takes nothing.
  ZelkRezizOdiviWrapper::instance().render.update({.allowDrawing = false});
  boardCalls();
  pointer.click(*surface, {300, 40});
  pointer.wheel(*surface, {300, 40}, {0, 120});
  EXPECT_TRUE(boardCalls().empty());
}

}  // namespace
