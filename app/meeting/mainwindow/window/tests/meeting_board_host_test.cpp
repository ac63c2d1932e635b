// The real dev host, App, message-bus broker and colleague process on one
// board: a colleague shares a board with three strokes of its own, the
// main meeting window shows it, the user draws three strokes (the host
// feeding the window's pointer input) and the colleague's process holds
// them; the colleague draws one more and the user's board holds it; the
// app leaves the board and joins it again and the content comes back from
// the master. The user's own board opens in the host's board window, a
// colleague's process joins it, and strokes cross the same way.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <string>

#include "platform/host/tests/host_process_support.h"

namespace {

const QByteArray kWritten = "velacord-host: wrote ";
const QByteArray kNotWritten = "the window's picture was not written";

TEST(MeetingBoardHostTest, StrokesCrossBetweenTheUserAndTheColleaguesProcess) {
  QTemporaryDir dir;
  const QString picture = dir.filePath("window.png");
  const QByteArray out = devhost::testing::runHostUntil(
      VELACORD_HOST_PROGRAM, VELACORD_APP_ENGINE,
      {"--page", "/ConfMainWindow", "--scenario", "meeting-board-draw", "--screenshot", picture,
       "--lang", "en"},
      {kWritten, kNotWritten}, 180000);
  ASSERT_TRUE(out.contains(kWritten) || out.contains(kNotWritten)) << out.toStdString();
  EXPECT_TRUE(out.contains("velacord-host: board message bus at qzqu://127.0.0.1:"))
      << out.toStdString();
  // The colleague's three strokes, the user's three, then its fourth: both
  // boards hold all seven once the last has crossed.
  EXPECT_TRUE(out.contains("velacord-host: the colleague's board holds 7 strokes\n"
                           "velacord-host: the user's board holds 7 strokes\n"))
      << out.toStdString();
  // The app leaves the board and joins it again: the master sends it all.
  EXPECT_TRUE(out.contains("velacord-host: joined again, the user's board holds 7 strokes"))
      << out.toStdString();
  // The window's picture, which the engine writes before it ends.
  QImage window;
  ASSERT_TRUE(window.load(picture)) << out.toStdString();
  EXPECT_GT(window.width(), 600);
}

// The picture of a colleague's board waits until the user's board holds the
// colleague's three strokes, which come with the content or soon after.
TEST(MeetingBoardHostTest, AColleaguesBoardIsPicturedOnceItHoldsTheColleaguesStrokes) {
  QTemporaryDir dir;
  const QString picture = dir.filePath("window.png");
  const QByteArray out = devhost::testing::runHostUntil(
      VELACORD_HOST_PROGRAM, VELACORD_APP_ENGINE,
      {"--page", "/ConfMainWindow", "--scenario", "meeting-share-rezizodivi", "--screenshot",
       picture},
      {kWritten, kNotWritten}, 180000);
  const qsizetype held = out.indexOf("velacord-host: the colleague's board holds 3 strokes\n"
                                     "velacord-host: the user's board holds 3 strokes\n");
  EXPECT_GE(held, 0) << out.toStdString();
  EXPECT_GT(out.indexOf(kWritten + picture.toUtf8()), held) << out.toStdString();
  EXPECT_FALSE(out.contains("the scenario's state never came")) << out.toStdString();
}

TEST(MeetingBoardHostTest, TheUsersOwnBoardOpensInTheHostsWindowAndTheColleagueJoinsIt) {
  QTemporaryDir dir;
  const QString picture = dir.filePath("window.png");
  const QByteArray out =
      devhost::testing::runHostUntil(VELACORD_HOST_PROGRAM, VELACORD_APP_ENGINE,
                                     {"--page", "/ConfMainWindow", "--scenario",
                                      "meeting-board-own", "--screenshot", picture, "--lang", "en"},
                                     {kWritten + picture.toUtf8(), kNotWritten}, 180000);
  ASSERT_TRUE(out.contains(kWritten) || out.contains(kNotWritten)) << out.toStdString();
  // The app opens no board of the user's: the host does, as the master.
  EXPECT_TRUE(out.contains("is open in the host's window")) << out.toStdString();
  // The joiner is sent the user's empty page, then takes the user's three
  // strokes; its own stroke reaches the user's board, and both hold four.
  EXPECT_TRUE(out.contains("velacord-host: the colleague's board holds 4 strokes\n"
                           "velacord-host: the user's board holds 4 strokes\n"))
      << out.toStdString();
  QImage board;
  ASSERT_TRUE(board.load(dir.filePath("window-board.png"))) << out.toStdString();
  EXPECT_EQ(board.size(), QSize(1280, 720));
  // While the user shares the board, the main window is the bar that says
  // who speaks, 200 by 40, and the picture waits until it is.
  EXPECT_FALSE(out.contains("the scenario's state never came")) << out.toStdString();
  QImage window;
  ASSERT_TRUE(window.load(picture)) << out.toStdString();
  EXPECT_EQ(window.size(), QSize(200, 40));
}

}  // namespace
