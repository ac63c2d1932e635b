#include "app/meeting/content/conf_rezizodivi_drawing_widget.h"

#include "app/meeting/content/tests/content_test_support.h"
#include <QApplication>
#include <QEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "app/meeting/channels/tekl_sdk_wrapper/tests/rtc_fixture.h"
#include "app/meeting/content/conf_scale_container_widget.h"

namespace {

using content_testing::app;
using namespace rtc_testing;

TEST(RezizOdiviKeyTest, MapsKeysAndTheFirstModifier) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    RezizOdiviKey want;
  };
  const std::vector<Case> cases = {
      {Qt::Key_C, Qt::ControlModifier, {33, 2}},
      {Qt::Key_V, Qt::ControlModifier, {34, 2}},
      {Qt::Key_X, Qt::ControlModifier, {35, 2}},
      {Qt::Key_Delete, Qt::NoModifier, {4, 0}},
      {Qt::Key_Backspace, Qt::NoModifier, {4, 0}},
      {Qt::Key_Shift, Qt::ShiftModifier, {0, 1}},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, {37, 2}},
      {Qt::Key_A, Qt::ShiftModifier | Qt::AltModifier, {32, 1}},
      {Qt::Key_Y, Qt::AltModifier, {36, 3}},
      {Qt::Key_Escape, Qt::MetaModifier, {27, 8}},
      {Qt::Key_Left, Qt::NoModifier, {21, 0}},
      {Qt::Key_Right, Qt::NoModifier, {22, 0}},
      {Qt::Key_Up, Qt::NoModifier, {19, 0}},
      {Qt::Key_Down, Qt::NoModifier, {20, 0}},
      {Qt::Key_B, Qt::NoModifier, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rezizOdiviKeyFor(c.key, c.modifiers), c.want) << c.key;
  }
}

TEST(RezizOdiviLetterboxTest, CentresTheCanvasAndSurvivesEmptySizes) {
  EXPECT_EQ(rezizOdiviLetterboxOffset({1000, 500}, {500, 500}), QPointF(250, 0));
  EXPECT_EQ(rezizOdiviLetterboxOffset({500, 1000}, {500, 500}), QPointF(0, 250));
  EXPECT_EQ(rezizOdiviLetterboxOffset({800, 600}, {800, 600}), QPointF(0, 0));
  for (QSizeF empty : {QSizeF(0, 0), QSizeF(0, 500)}) {
    EXPECT_EQ(rezizOdiviLetterboxOffset({1000, 500}, empty), QPointF(0, 0));
    EXPECT_EQ(rezizOdiviLetterboxOffset(empty, {500, 500}), QPointF(0, 0));
  }
}

class BoardSurfaceTest : public RtcTest {
 protected:
  BoardSurfaceTest() {
    app();
    ZelkRezizOdiviWrapper::resetInstance();
    host.answerMethods(kRezizOdiviChannel,
                       [](const channels::MethodCall&) { return Reply::success(Value(int64_t{0})); });
    ZelkRezizOdiviWrapper::instance().ongoingElsewhere = true;
  }
  // Board calls since the last look, without the resizes.
  std::vector<std::string> boardCalls() {
    clock.runUntilIdle();
    std::vector<std::string> out;
    const auto calls = host.callsOn(kRezizOdiviChannel);
    for (size_t i = boardSeen; i < calls.size(); ++i) {
      if (calls[i].method == "onResize") continue;
      out.push_back(calls[i].method +
                    (calls[i].arguments.isNull() ? "" : " " + fromEncodable(calls[i].arguments).dump()));
    }
    boardSeen = calls.size();
    return out;
  }
  std::vector<std::string> cursorCalls() {
    clock.runUntilIdle();
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages()) {
      if (m.event == "show_cursor" || m.event == "hide_cursor") out.push_back(*m.event);
    }
    return out;
  }
  void draw(ConfRezizOdiviDrawingWidget& widget, bool allow = true) {
    widget.resize(1000, 500);
    widget.show();
    ZelkRezizOdiviWrapper::instance().render.setValue({600, 600, 77, allow, false});
    boardCalls();
  }
  void key(QWidget& w, int k, Qt::KeyboardModifiers m, QEvent::Type type = QEvent::KeyPress) {
    QKeyEvent event(type, k, m);
    QCoreApplication::sendEvent(&w, &event);
  }
  void enter(QWidget& w, QPointF at = QPointF(300, 20)) {
    QEnterEvent event(at, at, at);
    QCoreApplication::sendEvent(&w, &event);
  }
  void move(QWidget& w, QPointF to) {
    QMouseEvent event(QEvent::MouseMove, to, to, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
  }
  void leave(QWidget& w) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &event);
  }
  void typed(QWidget& w, const QString& preedit, const QString& commit, int cursor) {
    QList<QInputMethodEvent::Attribute> attributes;
    attributes.append({QInputMethodEvent::Cursor, cursor, 1, QVariant()});
    QInputMethodEvent event(preedit, attributes);
    event.setCommitString(commit);
    QCoreApplication::sendEvent(&w, &event);
  }
  size_t boardSeen = 0;
};

TEST_F(BoardSurfaceTest, EveryKeyDownReachesTheBoardWithItsCodes) {
  ConfRezizOdiviDrawingWidget widget;
  draw(widget);
  key(widget, Qt::Key_C, Qt::ControlModifier);
  key(widget, Qt::Key_C, Qt::ControlModifier, QEvent::KeyRelease);
  key(widget, Qt::Key_V, Qt::ControlModifier);
  key(widget, Qt::Key_X, Qt::ControlModifier);
  key(widget, Qt::Key_Delete, Qt::NoModifier);
  // The platform reports the state before the press; Qt adds Shift itself.
  key(widget, Qt::Key_Shift, Qt::NoModifier);
  EXPECT_EQ(boardCalls(), (std::vector<std::string>{
                              R"(onKey {"key":33,"modifierKey":2})",
                              R"(onKey {"key":34,"modifierKey":2})",
                              R"(onKey {"key":35,"modifierKey":2})",
                              R"(onKey {"key":4,"modifierKey":0})",
                              R"(onKey {"key":0,"modifierKey":1})",
                          }));
  EXPECT_EQ(widget.keyCode(), 0);
  EXPECT_EQ(widget.modifierCode(), 1);
}

// Only a picture that allows drawing listens to the keyboard: a board that
// turned view-only sends no key, though the surface kept its focus.
TEST_F(BoardSurfaceTest, AViewOnlyPictureSendsNoKeys) {
  ConfRezizOdiviDrawingWidget widget;
  draw(widget, false);
  key(widget, Qt::Key_A, Qt::NoModifier);
  ZelkRezizOdiviWrapper::instance().render.update({.allowDrawing = true});
  key(widget, Qt::Key_Z, Qt::ControlModifier);
  ZelkRezizOdiviWrapper::instance().render.update({.allowDrawing = false});
  key(widget, Qt::Key_C, Qt::ControlModifier);
  key(widget, Qt::Key_C, Qt::ControlModifier, QEvent::KeyRelease);
  EXPECT_EQ(boardCalls(), std::vector<std::string>{R"(onKey {"key":37,"modifierKey":2})"});
}

// The drawing picture takes the keyboard when it appears, unless a field of
// the window already holds it; a rebuild of the same picture takes nothing.
TEST_F(BoardSurfaceTest, TheDrawingPictureTakesTheFocusOnlyWhenItAppearsAndNoneIsHeld) {
  QWidget window;
  window.resize(1200, 700);
  auto* field = new QLineEdit(&window);
  field->setGeometry(1010, 10, 180, 30);
  // As the window's own fields, it takes the keyboard only when asked.
  field->setFocusPolicy(Qt::ClickFocus);
  auto* widget = new ConfRezizOdiviDrawingWidget(&window);
  widget->setGeometry(0, 0, 1000, 500);
  window.show();
  QApplication::setActiveWindow(&window);
  auto& render = ZelkRezizOdiviWrapper::instance().render;
  render.setValue({600, 600, 77, true, false});
  QApplication::processEvents();
  EXPECT_TRUE(widget->hasFocus());

  field->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(field->hasFocus());
  // The board's page grows and the window is resized: the same picture again.
  render.update({.width = 800});
  widget->resize(900, 450);
  QApplication::processEvents();
  EXPECT_TRUE(field->hasFocus());
  // Turning drawable again finds the field holding the keyboard.
  render.update({.allowDrawing = false});
  render.update({.allowDrawing = true});
  QApplication::processEvents();
  EXPECT_TRUE(field->hasFocus());
  // Once the field lets go, the next drawing picture takes it.
  field->clearFocus();
  render.update({.allowDrawing = false});
  render.update({.allowDrawing = true});
  QApplication::processEvents();
  EXPECT_TRUE(widget->hasFocus());
  render.setValue({});
}

TEST_F(BoardSurfaceTest, TheCursorHidesOverADrawingBoardAndAlwaysComesBack) {
  {
    ConfRezizOdiviDrawingWidget widget;
    draw(widget);
    enter(widget);
    enter(widget);
    EXPECT_FALSE(widget.cursorShown());
    leave(widget);
    EXPECT_TRUE(widget.cursorShown());
    EXPECT_EQ(boardCalls(), (std::vector<std::string>{"onMouseEnter", "onMouseLeave"}));
    // Asked of the shell only on a change.
    EXPECT_EQ(cursorCalls(), (std::vector<std::string>{"hide_cursor", "show_cursor"}));

    enter(widget);
    // The board stops allowing drawing under the pointer: the cursor returns.
    ZelkRezizOdiviWrapper::instance().render.update({.allowDrawing = false});
    EXPECT_TRUE(widget.cursorShown());
    leave(widget);
    EXPECT_EQ(boardCalls(), std::vector<std::string>{"onMouseEnter"});
    enter(widget);
    EXPECT_TRUE(widget.cursorShown());
    ZelkRezizOdiviWrapper::instance().render.update({.allowDrawing = true});
    enter(widget);
    EXPECT_FALSE(widget.cursorShown());
  }
  // Closing the board while the pointer is over it.
  EXPECT_EQ(cursorCalls(), (std::vector<std::string>{"hide_cursor", "show_cursor", "hide_cursor",
                                                     "show_cursor", "hide_cursor", "show_cursor"}));
}

// The 600 by 600 board in a 1000 by 500 surface is the 500 by 500 square
// from x 250 to 750; the bands beside it are no part of the board.
TEST_F(BoardSurfaceTest, TheCursorHidesOverTheBoardNotOverItsLetterbox) {
  ConfRezizOdiviDrawingWidget widget;
  draw(widget);
  enter(widget, QPointF(100, 20));
  EXPECT_TRUE(widget.cursorShown());
  EXPECT_EQ(boardCalls(), std::vector<std::string>{});
  move(widget, QPointF(300, 20));
  EXPECT_FALSE(widget.cursorShown());
  move(widget, QPointF(900, 20));
  EXPECT_TRUE(widget.cursorShown());
  leave(widget);
  EXPECT_EQ(boardCalls(), (std::vector<std::string>{"onMouseEnter",
                                                    R"(onMouseMotion {"x":50.0,"y":20.0,"modifierKey":0})",
                                                    "onMouseLeave"}));
  EXPECT_EQ(cursorCalls(), (std::vector<std::string>{"hide_cursor", "show_cursor"}));

  // A board that turns drawable under a pointer that stays still.
  ZelkRezizOdiviWrapper::instance().render.update({.allowDrawing = false});
  enter(widget, QPointF(400, 200));
  EXPECT_EQ(boardCalls(), std::vector<std::string>{});
  ZelkRezizOdiviWrapper::instance().render.update({.allowDrawing = true});
  EXPECT_FALSE(widget.cursorShown());
  EXPECT_EQ(boardCalls(), std::vector<std::string>{"onMouseEnter"});
}

TEST_F(BoardSurfaceTest, TheInputMethodComposesThenCommitsOnce) {
  ConfRezizOdiviDrawingWidget widget;
  draw(widget);
  ZelkRezizOdiviWrapper::instance().wbSDKonEditStateChanged(true);
  ASSERT_TRUE(widget.textInputOpen());
  EXPECT_TRUE(widget.testAttribute(Qt::WA_InputMethodEnabled));

  typed(widget, "n", "", 1);
  EXPECT_TRUE(widget.composing());
  typed(widget, "ni", "", 2);
  // While composing, keys stay with the surface.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_I, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &press);
  EXPECT_TRUE(press.isAccepted());
  typed(widget, "", "你", 0);
  EXPECT_FALSE(widget.composing());
  // An empty value while not composing is ignored.
  typed(widget, "", "", 0);
  // A composition without a caret of its own ends after its last character,
  // counted in UTF-16 units as the input method counts.
  {
    QInputMethodEvent event(QStringLiteral("中文"), {});
    QCoreApplication::sendEvent(&widget, &event);
  }
  typed(widget, "", "中文", 0);
  EXPECT_EQ(boardCalls(), (std::vector<std::string>{
                              R"(onTextEdit {"text":"n","start":1,"length":0})",
                              R"(onTextEdit {"text":"ni","start":2,"length":0})",
                              R"(onKey {"key":0,"modifierKey":0})",
                              R"(onTextInput {"text":"你"})",
                              R"(onTextEdit {"text":"中文","start":2,"length":0})",
                              R"(onTextInput {"text":"中文"})",
                          }));
  QKeyEvent after(QEvent::KeyPress, Qt::Key_I, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &after);
  EXPECT_FALSE(after.isAccepted());

  ZelkRezizOdiviWrapper::instance().wbSDKonEditStateChanged(false);
  EXPECT_FALSE(widget.textInputOpen());
  EXPECT_FALSE(widget.testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(BoardSurfaceTest, TheCaretFollowsTheBoardAndTheShareZoom) {
  QWidget window;
  window.resize(1200, 700);
  auto* widget = new ConfRezizOdiviDrawingWidget(&window);
  widget->move(100, 50);
  double scale = 2;
  widget->screenShareScale = [&] { return scale; };
  window.show();
  draw(*widget);
  // Before text input is on, the position is only kept.
  ZelkRezizOdiviWrapper::instance().wbSDKSetTextInputPosFn(30, 40);
  EXPECT_FALSE(widget->caretRect().has_value());
  // Switching on places the kept position: the 500 by 500 canvas sits 250 in.
  ZelkRezizOdiviWrapper::instance().wbSDKonEditStateChanged(true);
  ASSERT_TRUE(widget->caretRect().has_value());
  EXPECT_EQ(*widget->caretRect(), QRectF(100 + 250 * 2 + 30 * 2, 50 + 40 * 2, 1, 1));
  scale = 1;
  ZelkRezizOdiviWrapper::instance().wbSDKSetTextInputPosFn(10, 20);
  EXPECT_EQ(*widget->caretRect(), QRectF(100 + 250 + 10, 50 + 20, 1, 1));
  // The input method is answered in the surface's own coordinates.
  EXPECT_EQ(static_cast<QWidget*>(widget)->inputMethodQuery(Qt::ImCursorRectangle).toRectF(), QRectF(260, 20, 1, 1));
}

// Zoomed content is drawn larger, not laid out larger: the board keeps the
// canvas of the unzoomed surface, reads the pointer in that canvas's units
// and places the caret where the zoomed picture shows it.
TEST_F(BoardSurfaceTest, AZoomedBoardKeepsItsCanvasAndItsUnits) {
  QWidget window;
  window.resize(1200, 700);
  auto* widget = new ConfRezizOdiviDrawingWidget;
  auto* container = new ConfScaleContainerWidget(widget, {}, &window);
  container->setGeometry(100, 50, 1000, 500);
  window.show();
  ZelkRezizOdiviWrapper::instance().render.setValue({600, 600, 77, true, false});
  clock.runUntilIdle();
  const auto resizes = [&](size_t from) {
    std::vector<std::string> out;
    const auto calls = host.callsOn(kRezizOdiviChannel);
    for (size_t i = from; i < calls.size(); ++i)
      if (calls[i].method == "onResize") out.push_back(fromEncodable(calls[i].arguments).dump());
    return out;
  };
  const size_t before = host.callsOn(kRezizOdiviChannel).size();
  ASSERT_FALSE(resizes(0).empty());
  EXPECT_EQ(resizes(0).back(), R"({"width":500.0,"height":500.0})");
  for (int i = 0; i < 4; ++i) container->zoomIn();
  clock.runUntilIdle();
  ASSERT_EQ(container->scale(), 2);
  for (const std::string& args : resizes(before)) EXPECT_EQ(args, R"({"width":500.0,"height":500.0})");
  boardCalls();
  // The centre of the zoomed picture is the centre of the canvas.
  const QPointF centre = widget->mapFrom(&window, QPointF(100 + 500, 50 + 250));
  QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
  EXPECT_EQ(boardCalls(),
            (std::vector<std::string>{
                R"(onMouseButton {"x":250.0,"y":250.0,"button":1,"state":1,"clicks":1,"modifierKey":0})",
                R"(onMouseButton {"x":250.0,"y":250.0,"button":1,"state":0,"clicks":1,"modifierKey":0})"}));
  // Zoomed about the centre, the surface starts at (100 - 500, 50 - 250);
  // the 500 by 500 canvas sits 250 in, drawn twice as large.
  ZelkRezizOdiviWrapper::instance().wbSDKSetTextInputPosFn(30, 40);
  ZelkRezizOdiviWrapper::instance().wbSDKonEditStateChanged(true);
  ASSERT_TRUE(widget->caretRect().has_value());
  EXPECT_EQ(*widget->caretRect(), QRectF(100 - 500 + 250 * 2 + 30 * 2, 50 - 250 + 40 * 2, 1, 1));
}

}  // namespace
