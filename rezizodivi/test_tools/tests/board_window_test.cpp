// The board's layers in a real window under Xvfb, in both targets: the screen is captured and
// written out for looking at, and checked where the scene is known. Input reaches the layers as
// the board's records.
#include "rezizodivi/test_tools/board_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>
#include <chrono>
#include <thread>

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "platform/input/testing/xvfb_server.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/view/background_layer.h"
#include "rezizodivi/view/cursor_layer.h"
#include "rezizodivi/view/decoration_layer.h"
#include "rezizodivi/view/grid_manager.h"
#include "rezizodivi/view/prompt_manager.h"
#include "rezizodivi/view/selector_manager.h"
#include "rezizodivi/view/tests/overlay_page.h"
#include "rezizodivi/window/sk_app_window.h"

namespace {

using Json = SVGModel::Json;

// The ids are full paths, by which the layers below refer to the pattern and the cursor shape. The
// dot fills only the middle of its 20 × 20 tile, so (5, 5), about 7 units from the centre, shows
// plain ground. The polygon has its tip at (0, 0), so a cursor placed at a point has its tip
// there.
constexpr char kResources[] =
    R"(<svg id="/rc"><defs id="/rc/defs">)"
    R"(<pattern id="/rc/defs/dots" x="0" y="0" width="20" height="20" patternUnits="userSpaceOnUse">)"
    R"(<rect id="/rc/defs/dots/bg" width="20" height="20" fill="#EDEFF2"/>)"
    R"(<circle id="/rc/defs/dots/c" cx="10" cy="10" r="1.5" fill="#9AA0A6"/></pattern>)"
    R"(<polygon id="/rc/defs/select" points="0,0 0,18 5,13 9,21 12,20 8,12 15,12" fill="#202124" stroke="white"/>)"
    R"(</defs></svg>)";
// The same colour as the tile's ground, so the ground looks alike with or without the pattern.
constexpr char kBackground[] = R"(<svg id="/bg" background-color="#EDEFF2"/>)";
constexpr char kCursors[] = R"(<svg id="/cursor" zorder="1000" xmlns:xlink="http://www.w3.org/1999/xlink"/>)";

class Resources : public SVGModel {
 public:
  // The size less one leaves out the string's terminating zero, which is not part of the XML.
  Resources() { makeDOM(kResources, sizeof kResources - 1, nullptr, nullptr); }
};

using overlaytest::Page;

// What a viewer would paint: the background with the dots pattern and the grid, the page, the
// selection boxes and prompts, the cursors; and the input it was sent.
class Scene : public sk_app::Window::Layer {
 public:
  // The layers are members and already exist when this body runs. The room's ids are set before
  // anything is put into them.
  Scene() {
    auto* room = Singleton<RezizodiviRoom>::instance();
    room->userId = "u1";
    room->masterId = "u1";
    // The background needs its own document before it is told to show a pattern from the
    // resources.
    background.setSVG("/bg", kBackground, sizeof kBackground - 1);
    background.show("/rc/defs/dots");
    background.gridManager()->show();
    cursors.setSVG("/cursor", kCursors, sizeof kCursors - 1);
    // Covers x 60 to 200 and y 80 to 170, which the pixel checks rely on. The id ends with the
    // owner's id and name, and u1 is the local user.
    alice = page.add("rect", Json{{"id", "/0/1_1@u1@Alice"}, {"x", 60}, {"y", 80}, {"width", 140}, {"height", 90},
                                  {"fill", "#FBBC04"}});
    zhang = page.add("circle", Json{{"id", "/0/1_2@u2@张三"}, {"cx", 330}, {"cy", 150}, {"r", 55},
                                    {"fill", "#34A853"}});
    bob = page.add("rect", Json{{"id", "/0/1_3@u3@Bob"}, {"x", 250}, {"y", 240}, {"width", 160}, {"height", 40},
                                {"fill", "#4285F4"}});
    page.draw();  // outlines for the overlays
    // Only Alice's box gets grips. The prompts below go to the two shapes that belong to other
    // users.
    decoration.selectorManager()->requestSelector(alice)->showGrips(true);
    decoration.selectorManager()->requestSelector(zhang);
    decoration.selectorManager()->reshape();
    decoration.promptManager()->requestPrompt(zhang);
    decoration.promptManager()->requestPrompt(bob);
    // Another participant's cursor at page (300, 260).
    const std::string other = R"(<use id="/cursor/u2" x="300" y="260" xlink:href="#/rc/defs/select"/>)";
    SkDOM xml;
    xml.build(other.data(), other.size());
    // Goes in the way a message from another participant would, as a parsed element with a full
    // update. Its id names u2, while the local user is u1.
    cursors.remoteUpdateElement(xml, xml.getRootNode(), UpdateMode::Full);
  }
  void onPrePaint() override {
    background.animate();
    decoration.animate();
    cursors.animate();
  }
  // Painted from bottom to top, so the cursors end up above everything else. The identity matrix
  // makes page units equal to window pixels, so the checks can use page coordinates directly.
  void onPaint(SkSurface* surface) override {
    SkCanvas* canvas = surface->getCanvas();
    const SkRect clip = SkRect::MakeWH(float(surface->width()), float(surface->height()));
    background.draw(canvas, SkMatrix::I(), clip);
    page.dom()->render(canvas);
    decoration.draw(canvas, SkMatrix::I(), clip);
    cursors.draw(canvas, SkMatrix::I(), 1.0f);
  }
  // Offscreen drawings made for the old size are dropped, so that the next paint builds them anew.
  void onResize(int, int) override {
    background.freeOffscreenResources();
    decoration.freeOffscreenResources();
    cursors.freeOffscreenResources();
  }
  // Writes position, button, state and modifiers into one line, in that order, so that a test can
  // compare all of the input as plain text.
  bool onMouseButton(rodezi::MouseButtonEvent e, rodezi::ModifierKey m) override {
    heard.push_back("button " + std::to_string(e.x) + "," + std::to_string(e.y) + " " + std::to_string(e.button) +
                    " " + std::to_string(e.state) + " " + std::to_string(int(m)));
    return true;
  }
  // Moves the local cursor and is not recorded, so pointer motion never shows up in the list of
  // heard input.
  bool onMouseMotion(rodezi::MouseMotionEvent e, rodezi::ModifierKey) override {
    cursors.onMouseMotion(e.x, e.y);
    return true;
  }
  bool onMouseWheel(rodezi::MouseWheelEvent e, rodezi::ModifierKey) override {
    heard.push_back("wheel " + std::to_string(e.step));
    return true;
  }
  bool onKey(rodezi::Key k, rodezi::ModifierKey m) override {
    heard.push_back("key " + std::to_string(int(k)) + " " + std::to_string(int(m)));
    return true;
  }

  // Members are initialised in the order they are declared, so the signal and the resources have
  // to stand before the layers that take them.
  std::shared_ptr<Signal> signal = std::make_shared<Signal>();
  std::shared_ptr<SVGModel> resources = std::make_shared<Resources>();
  BackgroundLayer background{sk_app::Window::kRaster_BackendType, signal, resources};
  CursorLayer cursors{sk_app::Window::kRaster_BackendType, signal, resources};
  DecorationLayer decoration{sk_app::Window::kRaster_BackendType};
  Page page;
  sk_sp<SkSVGNode> alice, zhang, bob;
  std::vector<std::string> heard;
};

class BoardWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new input::testing::XvfbServer("800x600x24");
    ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "board_window_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    delete xvfb_;
  }
  // The pixel buffer test changes the shared room's isFrontRender, which must not carry over into
  // another test.
  void TearDown() override { Singleton<RezizodiviRoom>::replace(nullptr); }

  static void settle(int ms = 200) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // The window as the X server shows it, written out when pictures are asked for.
  static QImage capture(BoardWindow& window, const char* name) {
    QImage shot = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    if (const char* dir = std::getenv("VELACORD_PICTURES")) shot.save(QString(dir) + "/" + name);
    return shot;
  }
  // Shows the window at 480 × 320 with the board attached to it and the scene as its layer.
  static sk_app::Window* attach(BoardWindow& window, Scene& scene) {
    // The widget is shown and given time to appear before its handle is passed on, so that the
    // board attaches to a window that exists.
    window.resize(480, 320);
    window.show();
    settle();
    sk_app::Window* board = sk_app::Window::AttachWindow(window.handle(), sk_app::Window::kMetal_BackendType);
    if (!board) return nullptr;
    // The board gets only a pointer to the scene, so the scene has to live until the window is
    // detached. The tests keep it as a local and detach before they return.
    board->pushLayer(&scene);
    window.setDelegator(board);
    // The widget was resized before the delegator was set, so the board has not heard of this size
    // yet.
    board->onResize(480, 320);
    return board;
  }
  // Runs one frame of the board and shows it.
  static void frame(sk_app::Window& board, BoardWindow& window) {
    board.onPaint();
    window.update();
    settle(300);
  }

  static inline input::testing::XvfbServer* xvfb_ = nullptr;
  static inline QApplication* app_ = nullptr;
};

// Shared by both modes, which therefore have to show the same pixels. A wrong width ends this
// function but not the test that called it.
void expectScene(const QImage& shot) {
  ASSERT_EQ(shot.width(), 480);
  // The pattern's ground between the dots and grid lines, the selection blue on Alice's box (4
  // units out from her rectangle) and its top grip, her yellow rectangle, Zhang's green circle.
  EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, 0xEDEFF2u);
  // The rectangle's top is at 80, so the box line runs at 80 - 4 = 76. At x 100 the point is on
  // the bare line, between the corner and the middle grip.
  EXPECT_EQ(shot.pixel(100, 76) & 0xFFFFFF, 0x3377FFu);
  // The middle grip sits at 60 + 140 / 2 = 130.
  EXPECT_EQ(shot.pixel(130, 76) & 0xFFFFFF, 0xFFFFFFu) << "the middle grip";
  EXPECT_EQ(shot.pixel(130, 125) & 0xFFFFFF, 0xFBBC04u);
  EXPECT_EQ(shot.pixel(330, 150) & 0xFFFFFF, 0x34A853u);
  // The cursor's tip is at (300, 260), so this is (3, 8) inside the polygon. Bob's blue rectangle
  // lies beneath, so the dark pixel also shows that cursors are painted above the page.
  EXPECT_EQ(shot.pixel(303, 268) & 0xFFFFFF, 0x202124u) << "the other participant's cursor";
}

TEST_F(BoardWindowTest, TheNativeViewShowsEachPresentedDrawable) {
  BoardWindow window(BoardWindow::Mode::NativeView);
  Scene scene;
  sk_app::Window* board = attach(window, scene);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->width(), 480);
  frame(*board, window);
  expectScene(capture(window, "board_window_view.png"));

  // The view follows the widget.
  window.resize(400, 300);
  // Nobody calls onResize here: the new size reaches the board through the delegator while events
  // are being handled.
  settle();
  EXPECT_EQ(board->width(), 400);
  EXPECT_EQ(board->height(), 300);

  // Input arrives as the board's records.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 40), QPointF(30, 40), Qt::LeftButton, Qt::LeftButton,
                    Qt::ShiftModifier);
  QApplication::sendEvent(&window, &press);
  // An angle of -120 is one notch of a wheel in Qt's units and has to arrive as the step -1. The
  // pixel delta is left empty.
  QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&window, &wheel);
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
  QApplication::sendEvent(&window, &tab);
  // The whole list is compared, so order counts and any extra record would fail. Shift arrives as
  // 1 and Control as 2.
  EXPECT_EQ(scene.heard, (std::vector<std::string>{"button 30,40 1 1 1", "wheel -1", "key 23 2"}));
  // The link from the widget is cut first, so that no event reaches a board that is already
  // detached.
  window.setDelegator(nullptr);
  sk_app::Window::DetachWindow(&board);
}

TEST_F(BoardWindowTest, ThePixelBufferModeShowsTheHostsBuffer) {
  // Set before the window and the layers are built. The scene later fills in the ids of this same
  // room and leaves the flag alone.
  Singleton<RezizodiviRoom>::instance()->isFrontRender = true;
  BoardWindow window(BoardWindow::Mode::PixelBuffer);
  Scene scene;
  // Picks the polygon with this name from the resources as the local user's own cursor.
  scene.cursors.show("select");
  sk_app::Window* board = attach(window, scene);
  ASSERT_NE(board, nullptr);
  ASSERT_NE(window.pixelBuffer(), nullptr);
  EXPECT_EQ(metal::CVPixelBufferGetWidth(window.pixelBuffer()), 480u);
  // The local cursor follows the pointer in window units.
  QMouseEvent move(QEvent::MouseMove, QPointF(440, 40), QPointF(440, 40), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  // The move only changes the cursor's position, and it takes the frame below to bring it to the
  // screen.
  QApplication::sendEvent(&window, &move);
  frame(*board, window);
  const QImage shot = capture(window, "board_window_pixel_buffer.png");
  expectScene(shot);
  // The tip is at (440, 40), so this is (2, 10) inside the polygon. Nothing on the page reaches
  // this far right, so the dark pixel can only come from the local cursor.
  EXPECT_EQ(shot.pixel(442, 50) & 0xFFFFFF, 0x202124u) << "the local cursor";
  window.setDelegator(nullptr);
  sk_app::Window::DetachWindow(&board);
}

}  // namespace
