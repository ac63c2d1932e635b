#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_drawing_widget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include "app/meeting/channels/tekl_sdk_wrapper/comm_sdk_texture_view.h"
#include "app/meeting/channels/tekl_sdk_wrapper/tests/rtc_fixture.h"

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

}  // namespace
