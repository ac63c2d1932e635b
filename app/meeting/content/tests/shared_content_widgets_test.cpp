#include "app/meeting/content/shared_content_widgets.h"

#include "app/meeting/content/tests/content_test_support.h"
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>

#include "app/l10n/s.h"
#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"
#include "app/meeting/service/zelk_meeting_video_widget.h"
#include "app/meeting/content/conf_scale_container_widget.h"
#include "app/meeting/content/share_screen_zoom_widget.h"
#include "platform/engine/testing/window_events.h"
#include "platform/engine/texture_frames.h"

namespace {

using content_testing::app;
using namespace window_testing;

class SharedContentTest : public MainWindowTest {
 protected:
  SharedContentTest() {
    app();
    joinMeeting();
    board = ConfRezizOdiviStateChangeNotifier::create();
    clock.runUntilIdle();
  }
  ~SharedContentTest() override {
    board->dispose();
    clock.runUntilIdle();
  }
  void share(ZelkShareState state, MemberPtr member = nullptr) {
    content->screenShareState = state;
    content->shareMember = std::move(member);
    content->notifyListeners();
    clock.runUntilIdle();
  }
  void boardType(ZelkRezizOdiviType type) {
    conf().shareData.rezizOdiviData->type = type;
    board->notifyListeners();
    clock.runUntilIdle();
  }
  static void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent event(type, at, at, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
  }
  std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board;
};

TEST_F(SharedContentTest, TheShareStateDecidesWhatTheScreenShareShows) {
  using Shown = ZelkScreenShareContentWidget::Shown;
  ZelkScreenShareContentWidget view(content, board);
  view.resize(640, 360);
  view.show();
  EXPECT_EQ(view.shown(), Shown::nothing);

  // Without a sharer the loading view stays.
  share(ZelkShareState::sharing);
  EXPECT_EQ(view.shown(), Shown::picture);
  EXPECT_EQ(view.video(), nullptr);
  ASSERT_NE(view.loadingView(), nullptr);
  EXPECT_TRUE(view.loadingView()->isVisible());
  EXPECT_EQ(board->annotateViewerKey.currentWidget(), view.loadingView()->parentWidget());

  share(ZelkShareState::sharing, conf().currentMember());
  ASSERT_NE(view.video(), nullptr);
  EXPECT_FALSE(view.video()->showsVideo());
  EXPECT_EQ(view.video()->geometry(), QRect(0, 0, 640, 360));
  QWidget* video = view.video();
  // A notification that changes nothing keeps the same video view.
  content->notifyListeners();
  clock.runUntilIdle();
  EXPECT_EQ(view.video(), video);

  share(ZelkShareState::pause, conf().currentMember());
  EXPECT_EQ(view.shown(), Shown::pause);
  EXPECT_EQ(view.video(), nullptr);
  const auto labels = view.findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text().toStdString(), S().conf_screen_share_paused());
  if (const char* dir = std::getenv("VELACORD_CONTENT_SCREENSHOT")) {
    for (const char* lang : {"zh", "en"}) {
      S::load(Locale{lang, std::nullopt, std::nullopt});
      ZelkScreenShareContentWidget shot(content, board);
      shot.resize(640, 360);
      shot.show();
      shot.grab().save(QString("%1/share-paused-%2.png").arg(dir, lang), "PNG");
      share(ZelkShareState::sharing);
      shot.grab().save(QString("%1/share-loading-%2.png").arg(dir, lang), "PNG");
      share(ZelkShareState::pause, conf().currentMember());
    }
  }
  share(ZelkShareState::end);
  EXPECT_EQ(view.shown(), Shown::nothing);
  EXPECT_TRUE(view.findChildren<QLabel*>().empty());
}

TEST_F(SharedContentTest, AnnotationShowsOnlyOnceTheShareVideoRenders) {
  ZelkScreenShareContentWidget view(content, board);
  view.resize(640, 360);
  view.show();
  share(ZelkShareState::sharing, conf().currentMember());
  boardType(ZelkRezizOdiviType::annotate);
  EXPECT_EQ(view.annotation(), nullptr);
  board->shareFrameStarted = true;
  board->notifyListeners();
  clock.runUntilIdle();
  ASSERT_NE(view.annotation(), nullptr);
  EXPECT_EQ(view.annotation()->geometry(), QRect(0, 0, 640, 360));
  boardType(ZelkRezizOdiviType::rezizOdivi);
  EXPECT_EQ(view.annotation(), nullptr);
}

// What a notification asks of the views is built once it has returned, in
// one rebuild however many notifications came, and never for a view that
// is gone by then.
TEST_F(SharedContentTest, ViewsRebuildAfterTheNotificationThatAsksForIt) {
  auto screen = std::make_unique<ZelkScreenShareContentWidget>(content, board);
  auto rezizodivi = std::make_unique<ZelkRezizodiviContentWidget>(board);
  share(ZelkShareState::sharing, conf().currentMember());
  board->shareFrameStarted = true;
  conf().shareData.rezizOdiviData->type = ZelkRezizOdiviType::annotate;
  bool seenInside = true;
  board->addListener([&] { seenInside = screen && screen->annotation() != nullptr; });
  board->notifyListeners();
  EXPECT_FALSE(seenInside);
  EXPECT_EQ(screen->annotation(), nullptr);
  const size_t asked = clock.pendingCount();
  board->notifyListeners();
  content->notifyListeners();
  board->notifyListeners();
  EXPECT_EQ(clock.pendingCount(), asked) << "one rebuild each";
  clock.runUntilIdle();
  EXPECT_NE(screen->annotation(), nullptr);

  conf().shareData.rezizOdiviData->type = ZelkRezizOdiviType::rezizOdivi;
  board->notifyListeners();
  EXPECT_NE(screen->annotation(), nullptr);
  EXPECT_EQ(rezizodivi->surface(), nullptr);
  // Gone before the rebuild: nothing runs for them.
  screen.reset();
  rezizodivi.reset();
  clock.runUntilIdle();
  board->notifyListeners();
  clock.runUntilIdle();
}

TEST_F(SharedContentTest, ClicksGoToTheCallbacksWhileNobodyDraws) {
  int doubles = 0, seconds = 0;
  SharedContentTaps taps{[&] { ++doubles; }, [&] { ++seconds; }};
  ZelkScreenShareContentWidget screen(content, board, taps);
  ZelkRezizodiviContentWidget rezizodivi(board, taps);
  for (QWidget* w : {static_cast<QWidget*>(&screen), static_cast<QWidget*>(&rezizodivi)}) {
    w->resize(400, 300);
    w->show();
  }
  share(ZelkShareState::sharing, conf().currentMember());
  boardType(ZelkRezizOdiviType::rezizOdivi);
  ASSERT_NE(rezizodivi.surface(), nullptr);
  for (QWidget* target : {static_cast<QWidget*>(screen.video()), rezizodivi.surface()}) {
    // Each click runs its callback as it ends.
    mouse(target, QEvent::MouseButtonDblClick, Qt::LeftButton);
    mouse(target, QEvent::MouseButtonRelease, Qt::LeftButton);
    mouse(target, QEvent::MouseButtonPress, Qt::RightButton);
    mouse(target, QEvent::MouseButtonRelease, Qt::RightButton);
  }
  EXPECT_EQ(doubles, 2);
  EXPECT_EQ(seconds, 2);
  // While the board allows drawing, the clicks are the board's.
  ZelkRezizOdiviWrapper::instance().render.setValue({600, 600, 77, true, false});
  EXPECT_FALSE(rezizodivi.takesClicks());
  mouse(rezizodivi.surface(), QEvent::MouseButtonDblClick, Qt::LeftButton);
  EXPECT_EQ(doubles, 2);
  // Without callbacks nothing is taken.
  ZelkRezizodiviContentWidget plain(board);
  EXPECT_FALSE(plain.takesClicks());
  ZelkRezizOdiviWrapper::instance().render.setValue({});
}

// As the main area shows them, in their zoom container: a right click is a
// press and a release close to it, run at the release; a right press that
// leaves, or one that began elsewhere, opens nothing.
TEST_F(SharedContentTest, ARightClickIsAPressAndAReleaseCloseToIt) {
  int doubles = 0, seconds = 0;
  SharedContentTaps taps{[&] { ++doubles; }, [&] { ++seconds; }};
  QWidget top;
  top.resize(1000, 600);
  auto* beside = new QWidget(&top);
  beside->setGeometry(900, 0, 100, 600);
  auto* view = new ZelkRezizodiviContentWidget(board, taps);
  makeShareScaleContainer(view, content, board, &top)->setGeometry(0, 0, 900, 600);
  top.show();
  boardType(ZelkRezizOdiviType::rezizOdivi);
  ZelkRezizOdiviWrapper::instance().render.setValue({600, 600, 77, false, false});
  clock.runUntilIdle();
  ASSERT_NE(view->surface(), nullptr);
  ASSERT_TRUE(view->takesClicks());
  const QWidget& surface = *view->surface();
  window_events::Pointer pointer(top);

  pointer.press(surface, {450, 300}, Qt::RightButton);
  EXPECT_EQ(seconds, 0);
  pointer.release(surface, {455, 300}, Qt::RightButton);
  EXPECT_EQ(seconds, 1);
  pointer.press(surface, {450, 300}, Qt::RightButton);
  pointer.move(*beside, {50, 300});
  pointer.release(*beside, {50, 300}, Qt::RightButton);
  pointer.press(*beside, {50, 300}, Qt::RightButton);
  pointer.move(surface, {450, 300});
  pointer.release(surface, {450, 300}, Qt::RightButton);
  EXPECT_EQ(seconds, 1);
  pointer.doubleClick(surface, {450, 300});
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(seconds, 1);
  ZelkRezizOdiviWrapper::instance().render.setValue({});
}

// As the main area shows a zoomed board: on a view-only board a drag is the
// zoom's and pans the board, on a drawing board it is a stroke and the zoom
// stays where it is.
TEST_F(SharedContentTest, ADragPansAZoomedViewOnlyBoardAndDrawsOnADrawingOne) {
  SharedContentTaps taps{[] {}, [] {}};
  QWidget top;
  top.resize(900, 600);
  auto* view = new ZelkRezizodiviContentWidget(board, taps);
  auto* zoom = makeShareScaleContainer(view, content, board, &top);
  zoom->setGeometry(0, 0, 900, 600);
  top.show();
  boardType(ZelkRezizOdiviType::rezizOdivi);
  auto& render = ZelkRezizOdiviWrapper::instance().render;
  render.setValue({600, 600, 77, false, false});
  for (int i = 0; i < 4; ++i) zoom->zoomIn();
  clock.runUntilIdle();
  ASSERT_EQ(zoom->scale(), 2);
  ASSERT_EQ(zoom->offset(), QPointF(-450, -300));
  ASSERT_NE(view->surface(), nullptr);
  const QWidget& surface = *view->surface();
  window_events::Pointer pointer(top);
  // The board's pointer input, as the plugin heard it.
  const auto boardInput = [this] {
    clock.runUntilIdle();
    std::vector<std::string> out;
    for (const auto& call : std::exchange(host.rtcCalls, {}))
      if (call.rfind("onMouseButton", 0) == 0 || call.rfind("onMouseMotion", 0) == 0)
        out.push_back(call);
    return out;
  };

  // The content point under the press follows the pointer, 100 left and 50
  // up (the window's points: the board moves under the pointer).
  ASSERT_EQ(top.childAt(450, 300), &surface);
  pointer.drag(top, {450, 300}, {350, 250});
  EXPECT_EQ(zoom->offset(), QPointF(-550, -350));
  EXPECT_EQ(boardInput(), std::vector<std::string>{});

  render.update({.allowDrawing = true});
  clock.runUntilIdle();
  pointer.drag(top, {450, 300}, {350, 250}, 2);
  EXPECT_EQ(zoom->offset(), QPointF(-550, -350));
  EXPECT_EQ(zoom->scale(), 2);
  // In canvas units: the 600 square canvas is drawn 1200 wide from x 300 of
  // the surface, which now lies at (-550, -350).
  EXPECT_EQ(boardInput(),
            (std::vector<std::string>{
                R"(onMouseMotion {"x":350.0,"y":325.0,"modifierKey":0})",
                R"(onMouseButton {"x":350.0,"y":325.0,"button":1,"state":1,"clicks":1,"modifierKey":0})",
                R"(onMouseMotion {"x":325.0,"y":312.5,"modifierKey":0})",
                R"(onMouseMotion {"x":300.0,"y":300.0,"modifierKey":0})",
                R"(onMouseButton {"x":300.0,"y":300.0,"button":1,"state":0,"clicks":1,"modifierKey":0})"}));
  render.setValue({});
}

TEST_F(SharedContentTest, TheRezizodiviContentIsTheSurfaceOnlyForARezizodivi) {
  ZelkRezizodiviContentWidget view(board);
  view.resize(400, 300);
  view.show();
  EXPECT_EQ(view.surface(), nullptr);
  boardType(ZelkRezizOdiviType::rezizOdivi);
  ASSERT_NE(view.surface(), nullptr);
  EXPECT_EQ(view.surface()->geometry(), QRect(0, 0, 400, 300));
  boardType(ZelkRezizOdiviType::annotate);
  EXPECT_EQ(view.surface(), nullptr);
}

// The board's texture (here a drawn stand-in of the board library's frame)
// fills the largest centred square the canvas allows, on the dark ground.
TEST_F(SharedContentTest, TheRezizodiviShowsTheBoardsFrameLetterboxed) {
  constexpr int64_t kTexture = 78;
  QImage frame(600, 600, QImage::Format_ARGB32);
  frame.fill(Qt::white);
  {
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2F, 0x6B, 0xFF), 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(80, 420), QPointF(300, 180));
    p.drawLine(QPointF(300, 180), QPointF(520, 420));
    p.setPen(QPen(QColor(0xF5, 0x4A, 0x45), 8));
    p.drawEllipse(QPointF(300, 330), 90, 60);
  }
  engine::TextureFrames::instance().publish(kTexture, frame);
  ZelkRezizodiviContentWidget view(board);
  view.resize(800, 450);
  view.show();
  boardType(ZelkRezizOdiviType::rezizOdivi);
  ZelkRezizOdiviWrapper::instance().render.setValue({600, 600, kTexture, false, false});
  QApplication::processEvents();
  ASSERT_NE(view.surface(), nullptr);
  const QImage shot = view.grab().toImage();
  // 450 high: a 450 square from x 175.
  EXPECT_EQ(shot.pixelColor(400, 20), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(190, 440), QColor(Qt::white));
  EXPECT_NE(shot.pixelColor(100, 225), QColor(Qt::white));
  EXPECT_NE(shot.pixelColor(700, 225), QColor(Qt::white));
  // The stroke's apex, scaled by 0.75 into the square.
  const QColor apex = shot.pixelColor(175 + 225, static_cast<int>(180 * 0.75) + 4);
  EXPECT_GT(apex.blue(), 200);
  EXPECT_LT(apex.red(), 120);
  if (const char* dir = std::getenv("VELACORD_CONTENT_SCREENSHOT"))
    shot.save(QString("%1/rezizodivi-view.png").arg(dir), "PNG");
  ZelkRezizOdiviWrapper::instance().render.setValue({});
}

}  // namespace
