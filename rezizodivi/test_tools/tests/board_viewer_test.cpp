// The whole viewer in a real window under Xvfb, in both targets, driven by Qt's input as the
// host would send it: a pen stroke, a rectangle moved by the selection tool, text boxes typed in
// English and in Chinese (keys, text, a composition) and an image from a PNG file. The page,
// what it sent and the captured screen are checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/input/testing/xvfb_server.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"
#include "rezizodivi/svg/sk_svg_shape.h"
#include "rezizodivi/sync/image_transceiver.h"
#include "rezizodivi/test_tools/board_window.h"
#include "rezizodivi/view/tests/viewer_fixture.h"

namespace {

using namespace viewertest;

// Both texts must stand in the same line, so a tag and its colour are known to belong to one
// message and not to two.
bool anyContains(const std::vector<std::string>& lines, const std::string& a, const std::string& b = "") {
  for (const auto& l : lines)
    if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
  return false;
}

// The X server and the QApplication last for the whole suite, while the window, the viewer and the
// recorded messages are new for each mode.
class BoardViewerTest : public ::testing::TestWithParam<BoardWindow::Mode> {
 protected:
  static void SetUpTestSuite() {
    // The server has to be up and DISPLAY set before the QApplication is built, because Qt's xcb
    // plugin connects to the display in that constructor.
    xvfb_ = new input::testing::XvfbServer("800x600x24");
    ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // QApplication keeps references to argc and argv for its whole life, so they are static and
    // not locals of this function.
    static int argc = 1;
    static char name[] = "board_viewer_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    // The application goes first, so that its connection closes while the display still exists.
    delete app_;
    delete xvfb_;
  }
  void SetUp() override {
    svgtest::installLogCapture();
    auto* room = Singleton<RezizodiviRoom>::instance();
    // The user and the master are the same id, so everything the test draws is drawn by the
    // master.
    room->userId = "u1";
    room->masterId = "u1";
    room->userNickname = "Ann";
    room->isFrontRender = GetParam() == BoardWindow::Mode::PixelBuffer;
    metal::MTLDevice::setSystemDefault(std::make_shared<metal::MTLDevice>());
    metal::NSScreen::setMainScreen(std::make_shared<metal::NSScreen>(1.0));
    // The process id keeps parallel runs apart. Both modes use the same name one after the other,
    // which works because TearDown removes the directory.
    dir_ = ::testing::TempDir() + "board_viewer_" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    // Singletons outlive a test, so they are dropped here and the second mode does not start with
    // the room of the first.
    Singleton<ImageTransceiver>::replace(nullptr);
    Singleton<RezizodiviRoom>::replace(nullptr);
  }
  // Runs Qt's event loop for the whole time given and does not return early when idle, since what
  // the X server sends may arrive at any moment.
  static void settle(int ms = 100) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // One period of the session's loop, then the widget shows what was presented.
  void frame() {
    // update() only posts a paint event, so the settle() at the end is what gets the widget
    // painted before the next step.
    viewer_->onAnimate();
    board_->onPaint();
    viewer_->onIdle();
    window_->update();
    settle(50);
  }
  void mouse(QEvent::Type type, int x, int y) {
    // Follows Qt's convention: a move names no button but reports the left one as held, and a
    // release names the left button but no longer reports it as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(x, y), QPointF(x, y), button, held, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &e);
  }
  // Multiplying before dividing keeps rounding from adding up, and the last move lands exactly on
  // the end. From y 75 to 95 in 6 steps the moves are at 78, 81, 85, 88, 91 and 95.
  void drag(int x0, int y0, int x1, int y1, int steps = 6) {
    mouse(QEvent::MouseButtonPress, x0, y0);
    for (int i = 1; i <= steps; ++i) {
      mouse(QEvent::MouseMove, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
      frame();
    }
    mouse(QEvent::MouseButtonRelease, x1, y1);
    frame();
  }
  // With no steps the loop is skipped, and with it the division by steps. What remains is a press
  // and a release at one point, then one frame.
  void click(int x, int y) { drag(x, y, x, y, 0); }
  // The key code is 0, so the event carries its character only as text. One event is sent per
  // UTF-16 unit, with no key releases, and one frame follows them all.
  void type(const QString& text) {
    for (QChar c : text) {
      QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(window_.get(), &e);
    }
    frame();
  }
  // Each preedit replaces the one before it, and only a commit string enters the text. An empty
  // preedit with a commit therefore ends the composition.
  void compose(const QString& preedit, const QString& commit) {
    QInputMethodEvent e(preedit, {});
    if (!commit.isEmpty()) e.setCommitString(commit);
    QApplication::sendEvent(window_.get(), &e);
    frame();
  }
  // Reads the window back from the X server, so the checks see what is on the screen and not what
  // the widget meant to paint. RGB32 has no transparency, hence the masks with 0xFFFFFF below.
  QImage capture(const char* name) {
    settle(200);
    QImage shot = window_->screen()->grabWindow(window_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    if (const char* dir = std::getenv("VELACORD_PICTURES")) shot.save(QString(dir) + "/" + name);
    return shot;
  }
  std::string png(int w, int h, SkColor color) {
    // The colour is stored unchanged as a premultiplied pixel, which is right for opaque colours
    // only. A translucent one would have to be multiplied by its alpha first.
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), color);
    auto image = SkImage::MakeRasterCopy(SkPixmap(SkImageInfo::MakeN32Premul(w, h), pixels.data(), size_t(w) * 4));
    sk_sp<SkData> data = image->encodeToData(SkEncodedImageFormat::kPNG, 100);
    const std::string path = dir_ + "/photo.png";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the path is handed out.
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data->data()), std::streamsize(data->size()));
    return path;
  }
  Slide* slide() { return viewer_->currentSlide(); }

  static inline input::testing::XvfbServer* xvfb_ = nullptr;
  static inline QApplication* app_ = nullptr;
  Events events_;
  std::shared_ptr<RecordingSignal> signal_ = std::make_shared<RecordingSignal>();
  std::unique_ptr<Viewer> viewer_;
  std::unique_ptr<BoardWindow> window_;
  sk_app::Window* board_ = nullptr;
  std::string dir_;
};

TEST_P(BoardViewerTest, DrawTypeAndPlaceAnImageEndToEnd) {
  window_ = std::make_unique<BoardWindow>(GetParam());
  window_->resize(480, 320);
  window_->show();
  settle(200);

  viewer_ = std::make_unique<Viewer>(&events_, signal_, [] {});
  setenv("REZIZODIVI_RESOURCE_DIR", VELACORD_RESOURCE_DIR, 1);
  const std::string resources = loadFromResource();
  unsetenv("REZIZODIVI_RESOURCE_DIR");
  ASSERT_EQ(viewer_->initialize(resources.data(), resources.size()), 0);
  const std::string page = rodezi::ConfigBuilder().content_template();
  viewer_->attachSlide("/1", page.data(), page.size());
  ASSERT_TRUE(viewer_->selectSlide("/1"));
  board_ = viewer_->attachWindow(window_->handle());
  ASSERT_NE(board_, nullptr);
  // From here on, events sent to the widget reach the board. The widget got its size before this
  // link existed, so the next line passes the size on by hand.
  window_->setDelegator(board_);
  board_->onResize(480, 320);
  ASSERT_EQ(viewer_->command(R"({"command":"set background","name":"/rc/defs/dots"})"), 0);
  frame();

  // A pen stroke.
  viewer_->drawing(R"({"graph":"freehand","stroke":"#D93025","stroke-width":6})");
  drag(40, 60, 160, 110, 12);
  // A rectangle, then moved by the selection tool.
  viewer_->drawing(R"({"graph":"rectangle","stroke":"#1A73E8","stroke-width":3,"fill":"#FBBC04"})");
  drag(200, 40, 300, 110);
  viewer_->selecting();
  // Grabs the rectangle at its centre and moves it by (60, 20), so it then covers x 260 to 360 and
  // y 60 to 130.
  drag(250, 75, 310, 95);
  const auto rects = elementsOf(slide(), SkSVGTag::kRect);
  ASSERT_EQ(rects.size(), 1u);
  // 200 + 60 = 260. The box leaves out the stroke, whose half width of 1.5 would otherwise give
  // 258.5.
  EXPECT_EQ(rects[0]->canvasCoordsBBox().fLeft, 260) << "moved 60 right";

  // Two text boxes: English typed as keys, Chinese through a composition.
  viewer_->drawing(R"({"graph":"text","font-size":22,"width":170,"font-color":"#202124"})");
  click(30, 170);
  type("Hello");
  click(460, 300);  // outside: the box is kept
  click(30, 240);
  compose("ni", "");
  compose("nihao", "");
  compose("", "你好世界");
  click(460, 300);
  const auto boxes = elementsOf(slide(), SkSVGTag::kParagraph);
  ASSERT_EQ(boxes.size(), 2u);
  // The cast relies on the tag filter above, and the index on the size check. The boxes come in
  // the order they were made.
  EXPECT_EQ(static_cast<SkSVGParagraph*>(boxes[0].get())->getContent(), SkString("Hello"));
  EXPECT_EQ(static_cast<SkSVGParagraph*>(boxes[1].get())->getContent(), SkString("你好世界"));

  // An image from a file, anchored at a window position.
  viewer_->deactivating();
  const std::string path = png(80, 60, 0xFF0B8043);
  ASSERT_EQ(viewer_->command(Json{{"command", "add image"}, {"file", path}, {"x", 360}, {"y", 160}}.dump()), 0);
  frame();
  frame();

  EXPECT_EQ(elementsOf(slide(), SkSVGTag::kPath).size(), 1u);
  EXPECT_EQ(elementsOf(slide(), SkSVGTag::kImage).size(), 1u);
  const auto& sent = signal_->sends;
  EXPECT_TRUE(anyContains(sent, "FULL <path", "#D93025"));
  EXPECT_TRUE(anyContains(sent, "FULL <rect", "#FBBC04"));
  EXPECT_TRUE(anyContains(sent, R"(SUB {"content":"Hello"})"));
  EXPECT_FALSE(anyContains(sent, R"("content":"ni)")) << "compositions are not sent";
  EXPECT_TRUE(anyContains(sent, "FULL <paragraph", "你好世界"));
  EXPECT_TRUE(anyContains(sent, "FULL <image", R"(x="360" y="160" width="80" height="60")"));

  const QImage shot = capture(GetParam() == BoardWindow::Mode::NativeView ? "board_viewer_view.png"
                                                                          : "board_viewer_pixel_buffer.png");
  ASSERT_EQ(shot.width(), 480);
  // The centre of the image, which covers x 360 to 440 and y 160 to 220.
  EXPECT_EQ(shot.pixel(400, 190) & 0xFFFFFF, 0x0B8043u) << "the image";
  // This point lies inside the rectangle both before and after the move, so it proves only the
  // fill. The next check, left of x 260, proves that the rectangle has gone from its old place.
  EXPECT_EQ(shot.pixel(290, 95) & 0xFFFFFF, 0xFBBC04u) << "the moved rectangle";
  EXPECT_NE(shot.pixel(230, 60) & 0xFFFFFF, 0xFBBC04u) << "not where it was drawn";
  EXPECT_EQ(shot.pixel(100, 300) & 0xFFFFFF, 0xEDEFF2u) << "the dots pattern's ground";

  // The widget lets go of the board before the board is detached, so no late event can reach it.
  // The viewer then ends before the window it was attached to.
  window_->setDelegator(nullptr);
  viewer_->detachWindow();
  viewer_.reset();
  window_.reset();
}

INSTANTIATE_TEST_SUITE_P(BothTargets, BoardViewerTest,
                         ::testing::Values(BoardWindow::Mode::NativeView, BoardWindow::Mode::PixelBuffer));

}  // namespace
