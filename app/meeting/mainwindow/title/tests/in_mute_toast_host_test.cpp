// The real dev host and App: in the small meeting window the user, muted by
// the meeting's creator, speaks on. The main engine opens the muted-speaking
// toast in a window of its own (a ConfToastPage engine), centred on the
// screen's visible frame at the language's width, and closes it by itself;
// after the host released it, a new muted period opens a new window.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/host/tests/host_process_support.h"

namespace {

const QByteArray kWritten = "velacord-host: wrote ";
const QByteArray kNotWritten = "the window's picture was not written";

struct ToastWindow {
  long long id = 0;
  QString frame;
  long long openMs = -1;
};

// The toast windows the host saw, in the order they opened.
std::vector<ToastWindow> toastWindows(const QByteArray& out) {
  std::vector<ToastWindow> windows;
  const QString text = QString::fromUtf8(out);
  static const QRegularExpression placed(
      R"(velacord-host: muted-speaking toast window (\d+) at (\S+ \S+))");
  static const QRegularExpression closed(
      R"(velacord-host: muted-speaking toast window (\d+) closed (\d+) ms after it was made)");
  for (auto it = placed.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    windows.push_back({m.captured(1).toLongLong(), m.captured(2)});
  }
  for (auto it = closed.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    for (ToastWindow& w : windows)
      if (w.id == m.captured(1).toLongLong()) w.openMs = m.captured(2).toLongLong();
  }
  return windows;
}

TEST(InMuteToastHostTest, TheToastOpensCentredInItsOwnWindowAndClosesByItself) {
  struct Case {
    const char* lang;
    QString frame;  // centred on the visible frame 0,25 1920x1055
    QSize picture;
  };
  const Case cases[] = {
      {"en", "705,532.5 510x40", QSize(510, 40)},
      {"zh", "750,532.5 420x40", QSize(420, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    QTemporaryDir dir;
    const QString picture = dir.filePath("window.png");
    const QByteArray out = devhost::testing::runHostUntil(
        VELACORD_HOST_PROGRAM, VELACORD_APP_ENGINE,
        {"--page", "/ConfMainWindow", "--scenario", "meeting-small-muted-speaking", "--screenshot",
         picture, "--lang", c.lang},
        {kWritten + picture.toUtf8(), kNotWritten}, 120000);
    ASSERT_TRUE(out.contains(kWritten + picture.toUtf8())) << out.toStdString();
    EXPECT_FALSE(out.contains("state never came")) << out.toStdString();
    EXPECT_FALSE(out.contains("unhandled error")) << out.toStdString();

    const std::vector<ToastWindow> windows = toastWindows(out);
    ASSERT_EQ(windows.size(), 2u) << out.toStdString();
    EXPECT_NE(windows[0].id, windows[1].id) << "the second muted period takes a new window";
    for (const ToastWindow& w : windows) {
      SCOPED_TRACE(w.id);
      EXPECT_EQ(w.frame, c.frame);
      // Closed by the main engine 5 s after its show, which comes just before
      // the window is made; the host's look at its windows is 100 ms apart.
      EXPECT_GE(w.openMs, 4500);
      EXPECT_LE(w.openMs, 8000);
    }
    // The window's own drawing, at the window's size.
    QImage toast;
    ASSERT_TRUE(toast.load(dir.filePath("window-toast.png"))) << out.toStdString();
    EXPECT_EQ(toast.size(), c.picture);
  }
}

}  // namespace
