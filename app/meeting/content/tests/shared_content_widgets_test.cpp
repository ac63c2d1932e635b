#include "app/meeting/content/shared_content_widgets.h"

#include "app/meeting/content/tests/content_test_support.h"
#include <QLabel>
#include <QMouseEvent>
#include <cstdlib>

#include "app/l10n/s.h"
#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"
#include "app/meeting/service/zelk_meeting_video_widget.h"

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
  }
  void boardType(ZelkRezizOdiviType type) {
    conf().shareData.rezizOdiviData->type = type;
    board->notifyListeners();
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
  ASSERT_NE(view.annotation(), nullptr);
  EXPECT_EQ(view.annotation()->geometry(), QRect(0, 0, 640, 360));
  boardType(ZelkRezizOdiviType::rezizOdivi);
  EXPECT_EQ(view.annotation(), nullptr);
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
    mouse(target, QEvent::MouseButtonDblClick, Qt::LeftButton);
    mouse(target, QEvent::MouseButtonPress, Qt::RightButton);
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

}  // namespace
