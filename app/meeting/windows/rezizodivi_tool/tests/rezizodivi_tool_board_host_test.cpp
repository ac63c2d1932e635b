// The tool bar over a real board, through the real dev host, App, board
// library, message bus and colleague process: the tool bar's pen,
// highlighter, shape tool, eraser and text tool (the host drawing with the
// pointer and typing a note in the window's language), undo and redo (tapped on the bar), save and clear each
// change what the board holds, and what the user drew and cleared reaches
// the colleague's process; the board window is pictured with the bar over
// it.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/host/tests/host_process_support.h"

namespace {

const QByteArray kWritten = "velacord-host: wrote ";
const QByteArray kNotWritten = "the window's picture was not written";

struct Case {
  const char* scenario;
  const char* lang;
  // What the board holds after each step, in order.
  std::vector<std::string> steps;
  bool saves;
  // Where nothing is drawn, near the top: the colleague's page or the user's
  // own, each across the window (both are the window's 16:9), or the shared
  // screen under an annotation (the media engine's colour bars: cyan, and
  // white to its left).
  QRgb inside, beside;
};

TEST(RezizOdiviToolBoardHostTest, TheToolBarsCallsChangeTheBoardUnderIt) {
  const std::vector<Case> cases = {
      // The user's own board, the colleague's process joined with one stroke.
      {"board-share",
       "zh",
       {"after the pen the board holds 2 strokes",
        "after the highlighter the board holds 3 strokes",
        "after the shape tool the board holds 4 strokes", "after undo the board holds 3 strokes",
        "after redo the board holds 4 strokes", "after the eraser the board holds 3 strokes",
        "the text tool types 已标注", "after the text the board holds 4 strokes",
        "the colleague's board holds 4 strokes", "after clear the board holds 0 strokes",
        "the colleague's board holds 0 strokes"},
       true,
       0xFFEDEFF2,
       0xFFEDEFF2},
      {"board-view",
       "en",
       {"after the pen the board holds 3 strokes",
        "after the highlighter the board holds 4 strokes",
        "after the shape tool the board holds 5 strokes", "after undo the board holds 4 strokes",
        "after redo the board holds 5 strokes", "after the eraser the board holds 4 strokes",
        "the text tool types Reviewed", "after the text the board holds 5 strokes",
        "the colleague's board holds 5 strokes",
        "after clear the board holds 0 strokes", "the colleague's board holds 0 strokes"},
       true,
       0xFFEDEFF2,
       0xFFEDEFF2},
      {"screen-annotate",
       "zh",
       {"after the pen the board holds 1 strokes",
        "after the highlighter the board holds 2 strokes",
        "after the shape tool the board holds 3 strokes", "after undo the board holds 2 strokes",
        "after redo the board holds 3 strokes", "after the eraser the board holds 2 strokes",
        "the text tool types 已标注", "after the text the board holds 3 strokes",
        "after clear the board holds 0 strokes"},
       false,
       0xFF00FFFF,
       0xFFFFFFFF},
      // The note the user types is in the window's language.
      {"screen-annotate",
       "en",
       {"after the eraser the board holds 2 strokes", "the text tool types Reviewed",
        "after the text the board holds 3 strokes", "after clear the board holds 0 strokes"},
       false,
       0xFF00FFFF,
       0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + " in " + c.lang);
    QTemporaryDir dir;
    const QString picture = dir.filePath("bar.png");
    const QByteArray out =
        devhost::testing::runHostUntil(VELACORD_HOST_PROGRAM, VELACORD_APP_ENGINE,
                                       {"--page", "/RezizOdiviToolBar", "--scenario", c.scenario,
                                        "--screenshot", picture, "--lang", c.lang},
                                       {kWritten + picture.toUtf8(), kNotWritten}, 180000);
    ASSERT_TRUE(out.contains(kWritten + picture.toUtf8())) << c.scenario << "\n"
                                                           << out.toStdString();
    // The bar's picture waited for the bar serving the board or the screen.
    EXPECT_FALSE(out.contains("the scenario's state never came")) << c.scenario << "\n"
                                                                   << out.toStdString();
    qsizetype at = 0;
    for (const std::string& step : c.steps) {
      const qsizetype found = out.indexOf("velacord-host: " + QByteArray::fromStdString(step), at);
      EXPECT_GE(found, 0) << c.scenario << ": " << step << "\n" << out.toStdString();
      if (found >= 0) at = found;
    }
    EXPECT_EQ(out.contains("velacord-host: the tool bar saved the board's page, 1280 by 720"),
              c.saves)
        << c.scenario;
    // The board window with the bar over it: the bar's white near the
    // bottom, the board (or the screen) around it.
    QImage board;
    ASSERT_TRUE(board.load(dir.filePath("bar-board.png"))) << c.scenario << "\n"
                                                           << out.toStdString();
    ASSERT_EQ(board.size(), QSize(1280, 720)) << c.scenario;
    EXPECT_EQ(board.pixel(640, 643), 0xFFFFFFFF) << c.scenario << ": the bar";
    EXPECT_EQ(board.pixel(300, 80), c.inside) << c.scenario;
    EXPECT_EQ(board.pixel(100, 80), c.beside) << c.scenario;
    // The bar's own window, which the engine writes.
    QImage bar;
    ASSERT_TRUE(bar.load(picture)) << c.scenario;
    EXPECT_EQ(bar.size(), QSize(900, 66)) << c.scenario;
  }
}

}  // namespace
