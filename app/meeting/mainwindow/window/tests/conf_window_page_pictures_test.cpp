// The main window page, in a meeting, at each small size its window state
// gives the host, the share bar with its tool bar too, sized as the host
// sizes the page and drawn (pictures in VELACORD_SCREENSHOT_DIR when that is set, else in the
// test's folder).
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "app/meeting/mainwindow/window/conference_main_app.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"

namespace {

using namespace window_testing;

class ConfWindowPagePicturesTest : public WindowStateTest {
 protected:
  ConfWindowPagePicturesTest() {
    widgetsApp();
    // Only the page's own holders take part.
    window->dispose();
    content->dispose();
    for (const char* event : {"page_ready", "local_report", "start_drag_window"})
      host.answerHostEvent(event, Value());
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    world.join(kMeetingCid, kBob);
    clock.runUntilIdle();
    frame = std::make_unique<QWidget>();
    page = std::make_unique<ConferenceMainApp>(frame.get());
    clock.runUntilIdle();
    // The small styles show the meeting the page shows.
    run(service().joinConference(meetingRecord()));
    clock.runUntilIdle();
  }
  ~ConfWindowPagePicturesTest() override {
    page.reset();
    clock.runUntilIdle();
  }

  // The last frame the window state set, as the host gives it to the page.
  QSize lastFrame() const {
    for (auto it = windowCalls.rbegin(); it != windowCalls.rend(); ++it) {
      const Json args = fromEncodable(it->arguments);
      if (args.value("action", "") != "setFrame") continue;
      return QSize(args["args"]["width"].get<int>(), args["args"]["height"].get<int>());
    }
    return {};
  }
  // The window's frame clips the page as the engine's root view does.
  QImage picture(const QString& name) {
    frame->resize(lastFrame());
    page->resize(page->size().expandedTo(lastFrame()));
    clock.runUntilIdle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QImage image = frame->grab().toImage();
    const QString keep = qEnvironmentVariable("VELACORD_SCREENSHOT_DIR");
    image.save(QDir(keep.isEmpty() ? folder.path() : keep).filePath(name));
    return image;
  }

  QTemporaryDir folder;
  std::unique_ptr<QWidget> frame;
  std::unique_ptr<ConferenceMainApp> page;
};

TEST_F(ConfWindowPagePicturesTest, EachSmallSizeDrawsThePage) {
  auto& state = *page->windowState();
  run(state.changeMainWndStyle(ConfMainWndStyle::small));
  EXPECT_EQ(picture("page_small_normal.png").size(), QSize(200, 144));
  run(state.changeSmallWndStyle(ConfSmallWndStyle::maximum));
  EXPECT_EQ(picture("page_small_maximum.png").size(), QSize(332, 812));
  run(state.changeSmallWndStyle(ConfSmallWndStyle::minimize));
  EXPECT_EQ(picture("page_small_minimize.png").size(), QSize(200, 40));
  run(state.changeMainWndStyle(ConfMainWndStyle::screenShare));
  EXPECT_EQ(picture("page_share_bar.png").size(), QSize(200, 40));
  run(state.setShowToolBar(true));
  EXPECT_EQ(picture("page_share_bar_tool_bar.png").size(), QSize(200, 60));
  EXPECT_TRUE(uncaught.empty());
}

}  // namespace
