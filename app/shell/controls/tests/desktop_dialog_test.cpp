/*
 * Drives DesktopDialog through a real navigator: show() pushes a route, the tests find its widgets
 * by name, and the route's result tells how it ended. The layout test measures positions and
 * samples colours, while the others cover the order of events when a button, an outside pop or a
 * late close ends the route. Pushing and closing both need a turn of the event loop, so
 * processEvents() marks the points where the navigator's depth and the result may be read. Where a
 * test leaves it out between two steps, that gap is the case being tested.
 */
#include "app/shell/controls/desktop_dialog.h"

#include <gtest/gtest.h>

#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/tests/dialog_test_support.h"

namespace {

using DesktopDialogTest = DialogRouteTest;

struct Texts {
  const char* lang;
  QString title, cancel, confirm;
};
const Texts kTexts[] = {
    {"zh", "是否结束通话", "仅本地退出", "结束会议"},
    {"en", "End the call?", "Only leave here", "End the meeting"},
};

TEST_F(DesktopDialogTest, LayoutColoursAndLabelsInBothLanguages) {
  for (const Texts& t : kTexts) {
    SCOPED_TRACE(t.lang);
    // The DesktopDialog is a temporary that is gone after this statement, so the route has to hold
    // everything it shows.
    auto route = DesktopDialog{{}, {}, t.title, t.cancel, t.confirm}.show(&navigator);
    QApplication::processEvents();
    ASSERT_EQ(navigator.depth(), 2);
    QWidget* dialog = navigator.topRoute()->view();
    saveTestImage(renderWidget(&navigator), QString("desktop_dialog_%1").arg(t.lang));
    EXPECT_EQ(dialog->width(), 360);
    // Centred in the window.
    EXPECT_EQ(dialog->geometry().center().x(), navigator.rect().center().x());
    QWidget* exit = child(dialog, "exit");
    EXPECT_EQ(exit->geometry(), QRect(8, 9, 12, 12));
    QWidget* title = child(dialog, "title");
    EXPECT_EQ(title->geometry().topLeft(), QPoint(20, 29));
    EXPECT_EQ(title->width(), 320);
    QWidget* cancel = child(dialog, "cancel");
    QWidget* confirm = child(dialog, "confirm");
    for (QWidget* b : {cancel, confirm}) {
      EXPECT_EQ(b->height(), 28);
      // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the real edge
      // before the gap of 16. The same holds for right() below.
      EXPECT_EQ(b->y(), title->geometry().bottom() + 1 + 16);
      EXPECT_GE(b->width(), 60);
    }
    EXPECT_EQ(confirm->geometry().right() + 1, 360 - 20);
    EXPECT_EQ(cancel->geometry().right() + 1 + 8, confirm->x());
    EXPECT_EQ(dialog->height(), confirm->geometry().bottom() + 1 + 20);

    const QImage image = renderWidget(dialog);
    EXPECT_LT(colorDistance(image.pixelColor(180, 24), Qt::white), 2);
    const QPoint c = confirm->geometry().center();
    // Sampled near the button's upper left, inside the rounded corner but clear of the label, so
    // only the fill is compared.
    EXPECT_LT(
        colorDistance(image.pixelColor(confirm->x() + 10, confirm->y() + 4), QColor(0xFF3377FF)),
        3);
    EXPECT_LT(colorDistance(image.pixelColor(cancel->x() + 14, cancel->y() + 4), Qt::white), 2);
    // The cancel button's light grey rim, and white label pixels on the blue confirm.
    EXPECT_LT(colorDistance(image.pixelColor(cancel->geometry().center().x(), cancel->y()),
                            QColor(0xFFD9DDE1)),
              24);
    // Counts near-white pixels along the button's middle row, where the label runs. The wide
    // tolerance of 60 accepts antialiased glyph edges, and the inset of 14 keeps the button's ends
    // out.
    int white = 0;
    for (int x = confirm->x() + 14; x < confirm->geometry().right() - 14; ++x) {
      if (colorDistance(image.pixelColor(x, c.y()), Qt::white) < 60) ++white;
    }
    EXPECT_GT(white, 0);
    // The corner of the panel is round (radius 6).
    EXPECT_GT(colorDistance(renderWidget(&navigator).pixelColor(dialog->pos()), Qt::white), 60);

    sendEnter(cancel);
    const QImage hovered = renderWidget(dialog);
    saveTestImage(hovered, QString("desktop_dialog_cancel_hovered_%1").arg(t.lang));
    // Light grey at 20 % over the white panel.
    const QPoint inCancel(cancel->x() + 14, cancel->y() + 4);
    EXPECT_LT(colorDistance(hovered.pixelColor(inCancel), QColor(0xFFF4F5F7)), 3)
        << hovered.pixelColor(inCancel);
    sendLeave(cancel);
    // Closes this language's dialog and lets the route go, because the next pass expects a depth
    // of exactly 2.
    route->close(std::nullopt);
    QApplication::processEvents();
  }
}

// The action runs inside the click itself, but the result is completed and the route removed only
// in a later turn. An action may therefore still find the dialog on the navigator. The exit cross
// has no action and answers with no value, which keeps it apart from cancel's false.
TEST_F(DesktopDialogTest, ButtonsCloseTheRouteWithTheirValueThenRunTheirAction) {
  struct Case {
    const char* press;
    std::optional<bool> result;
    std::vector<std::string> events;
  } cases[] = {
      {"cancel", false, {"cancel"}},
      {"confirm", true, {"confirm"}},
      {"exit", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    std::vector<std::string> events;
    DesktopDialog d{[&] { events.push_back("cancel"); }, [&] { events.push_back("confirm"); },
                    "Close the window?", "Cancel", "Confirm"};
    auto route = d.show(&navigator);
    QApplication::processEvents();
    QWidget* dialog = navigator.topRoute()->view();
    QWidget* target = child(dialog, c.press);
    // The point (6, 6) is the middle of the 12 x 12 exit cross and also lies inside both buttons,
    // so one position serves all three cases.
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(events, c.events);
    EXPECT_FALSE(route->result().isCompleted()) << "the route goes in a later turn";
    QApplication::processEvents();
    ASSERT_TRUE(route->result().isCompleted());
    EXPECT_EQ(route->result().get(), c.result);
    EXPECT_EQ(navigator.depth(), 1);
  }
}

// The click leaves a close waiting for the next turn. The route is popped and another pushed
// before that turn comes, so the waiting close must recognise that its own route is gone instead
// of removing whatever is on top.
TEST_F(DesktopDialogTest, AButtonPressedJustBeforeOthersTakeTheRouteAwayRemovesNoOther) {
  bool confirmed = false;
  auto route = DesktopDialog{{}, [&] { confirmed = true; }, "Title", "No", "Yes"}.show(&navigator);
  QApplication::processEvents();
  QTest::mouseClick(child(navigator.topRoute()->view(), "confirm"), Qt::LeftButton, {},
                    QPoint(6, 6));
  // No events are processed between the click and this pop. The pop therefore settles the result
  // first, with no value, and the button's true arrives too late to replace it.
  navigator.pop();
  navigator.push(std::make_unique<nav::Route>(nav::RouteSettings{"menu"},
                                              [] { return new QWidget; }, true));
  QApplication::processEvents();
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(route->result().get(), std::nullopt);
  ASSERT_EQ(navigator.depth(), 2);
  EXPECT_EQ(navigator.topRoute()->settings().name, std::optional<std::string>("menu"));
}

TEST_F(DesktopDialogTest, ARouteTakenAwayByOthersAnswersNothingAndClosesOnce) {
  auto route = DesktopDialog{{}, {}, "Title", "No", "Yes"}.show(&navigator);
  QApplication::processEvents();
  ASSERT_EQ(navigator.depth(), 2);
  // A pop from outside completes the result at once, without a turn of the event loop.
  navigator.pop();
  ASSERT_TRUE(route->result().isCompleted());
  EXPECT_EQ(route->result().get(), std::nullopt);
  // A late close changes nothing and removes no other route.
  navigator.push(std::make_unique<nav::Route>(
      nav::RouteSettings{"menu"}, [] { return new QWidget; }, true));
  route->close(true);
  QApplication::processEvents();
  EXPECT_EQ(navigator.depth(), 2);
  EXPECT_EQ(route->result().get(), std::nullopt);
}

}  // namespace
