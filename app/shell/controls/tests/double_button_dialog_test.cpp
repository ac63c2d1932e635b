/*
 * Checks the two-button alert: its look, the ways to close it, and the answer its future gives.
 * The answer has three states: true for the right button, false for the left, and none when the
 * dialog goes without a choice. The fixture shows a navigator with a white page, opens the dialog
 * from that page and logs each callback with the route depth at that moment. Closing is finished
 * by the event loop, so tests process events before they read the future.
 */
#include "app/shell/controls/double_button_dialog.h"

#include <gtest/gtest.h>

#include "app/l10n/s.h"
#include "app/services/tests/services_fixture.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/tests/hover_test_support.h"
#include "platform/navigator/navigator.h"

namespace {

using Result = std::optional<bool>;

class DoubleButtonDialogTest : public ServicesTest {
 protected:
  DoubleButtonDialogTest()
      : navigator(nav::NavigatorKey(), [](const nav::RouteSettings&) {
          return std::make_unique<nav::Route>(nav::RouteSettings{"/"}, [] {
            auto* page = new QWidget;
            fillBackground(page, Qt::white);
            return page;
          });
        }) {
    navigator.resize(480, 360);
    navigator.pushNamed("/");
    // The window has to be active, or there would be no focus widget to send the keys to.
    showAndActivate(&navigator);
  }
  QWidget* page() { return navigator.routeAt(0)->view(); }
  // Null while the page is alone, and also when the top route shows some other view.
  DoubleButtonDialogView* dialog() {
    return navigator.depth() > 1
               ? dynamic_cast<DoubleButtonDialogView*>(navigator.topRoute()->view())
               : nullptr;
  }
  engine::Future<Result> open(std::optional<std::string> title = "Leave the meeting?") {
    // The callbacks log the depth they see, so "depth 1" shows that the dialog's route was already
    // off the navigator when they ran.
    auto future = DialogUtils::showDoubleButtonDialog(
        page(), "Others can keep talking after you leave.", "Cancel", "Leave",
        [this] { log.push_back("right, depth " + std::to_string(navigator.depth())); }, title,
        [this] { log.push_back("left, depth " + std::to_string(navigator.depth())); });
    QApplication::processEvents();
    return future;
  }
  static Result resultOf(const engine::Future<Result>& future) {
    EXPECT_TRUE(future.isCompleted());
    // Reading an unfinished future is avoided: the expectation above has failed by then, and false
    // only stands in to let the test go on.
    return future.isCompleted() ? future.get() : Result(false);
  }

  // Declared before the navigator so that the application exists when that widget is constructed.
  int app_ = (ensureTestApplication(), 0);
  nav::Navigator navigator;
  std::vector<std::string> log;
};

TEST_F(DoubleButtonDialogTest, AlertLooksAsGivenOverABarrier) {
  auto future = open();
  DoubleButtonDialogView* view = dialog();
  ASSERT_NE(view, nullptr);
  // The view fills the whole navigator, barrier included; the visible alert is only boxRect.
  EXPECT_EQ(view->geometry(), navigator.rect());
  const QRect box = view->boxRect();
  EXPECT_NEAR(box.center().x(), 240, 1);
  EXPECT_NEAR(box.center().y(), 180, 1);
  EXPECT_EQ(box.width(), 400);
  // Black at 54% leaves about 46% of white's 255, which is 117 or 0x75 in each channel.
  const QImage image = renderWidget(&navigator);
  // black54 over white around the box, white inside.
  EXPECT_LT(colorDistance(image.pixelColor(5, 5), QColor(0xFF757575)), 2) << image.pixelColor(5, 5);
  EXPECT_EQ(image.pixelColor(box.left() + 3, box.center().y()), QColor(Qt::white));
  // Two actions side by side at the right, left one first.
  const QRect left = view->leftButton()->geometry();
  const QRect right = view->rightButton()->geometry();
  EXPECT_EQ(left.top(), right.top());
  // QRect's right() is the last pixel inside, so the 1 gives the true edge. The 8 is the gap
  // between the buttons, and on the next line the margin to the box.
  EXPECT_EQ(left.right() + 1 + 8, right.left());
  EXPECT_EQ(right.right() + 1, box.right() + 1 - 8);
  EXPECT_EQ(right.height(), 36);
  EXPECT_GE(left.width(), 64);
  // Labels in the action colour, the content in its own.
  EXPECT_EQ(AlertActionButton::style().color, QColor(0xFF2A88FC));
  EXPECT_EQ(AlertActionButton::style().font.pixelSize(), 17);
  // Text is smoothed, so most of its pixels are mixed with the white behind it. The darkest one
  // comes nearest to the real text colour, and the tolerance of 40 covers what mixing is left.
  auto darkest = [&](QRect r) {
    QColor best(Qt::white);
    for (int x = r.left(); x <= r.right(); ++x) {
      for (int y = r.top(); y <= r.bottom(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (c.lightness() < best.lightness()) best = c;
      }
    }
    return best;
  };
  EXPECT_LT(colorDistance(darkest(right), QColor(0xFF2A88FC)), 40) << darkest(right);
  // The content line starts 60 below the box's top, under the title, and is inset by 24 on both
  // sides.
  const QRect contentArea(box.left() + 24, box.top() + 24 + 20 + 16, box.width() - 48, 18);
  EXPECT_LT(colorDistance(darkest(contentArea), QColor(0xFF252526)), 40) << darkest(contentArea);
  saveTestImage(image, "double_button_dialog");
}

TEST_F(DoubleButtonDialogTest, EachWayOfClosingGivesItsResultThenItsCallback) {
  enum class Close { left, right, barrier, escape, tabEnter, tabTabSpace };
  // The barrier and Escape give no answer and run no callback, while the keyboard on a focused
  // button does the same as a click on it.
  struct Case {
    Close how;
    Result result;
    std::vector<std::string> log;
  } cases[] = {
      {Close::left, false, {"left, depth 1"}},     {Close::right, true, {"right, depth 1"}},
      {Close::barrier, std::nullopt, {}},          {Close::escape, std::nullopt, {}},
      {Close::tabEnter, false, {"left, depth 1"}}, {Close::tabTabSpace, true, {"right, depth 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    log.clear();
    auto future = open();
    DoubleButtonDialogView* view = dialog();
    ASSERT_NE(view, nullptr);
    switch (c.how) {
      case Close::left:
        QTest::mouseClick(view->leftButton(), Qt::LeftButton, {}, QPoint(10, 10));
        break;
      case Close::right:
        QTest::mouseClick(view->rightButton(), Qt::LeftButton, {}, QPoint(10, 10));
        break;
      case Close::barrier:
        // A press inside the box does not close it.
        QTest::mouseClick(view, Qt::LeftButton, {}, view->boxRect().center());
        QApplication::processEvents();
        ASSERT_FALSE(future.isCompleted());
        // The box is 400 wide in a window of 480, so it starts near x 40 and the point (5, 5) lies
        // on the barrier.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5));
        break;
      case Close::escape:
        // The key goes to whatever has the focus after opening, so this also shows that the dialog
        // took it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
      case Close::tabEnter:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), view->leftButton());
        // Focus from the keyboard shows.
        EXPECT_EQ(view->leftButton()->overlayColor(), QColor::fromRgba(0x1F2A88FC));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        break;
      case Close::tabTabSpace:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The first Tab reaches the left button and the second the right one.
        ASSERT_EQ(QApplication::focusWidget(), view->rightButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        break;
    }
    QApplication::processEvents();
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(resultOf(future), c.result);
    EXPECT_EQ(log, c.log);
  }
}

TEST_F(DoubleButtonDialogTest, ASecondPressBeforeTheRouteGoesChangesNothing) {
  auto future = open();
  DoubleButtonDialogView* view = dialog();
  // No events are processed between these inputs, so the view is still there to receive the later
  // ones. The first choice stands: true, with one callback.
  QTest::mouseClick(view->rightButton(), Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseClick(view->leftButton(), Qt::LeftButton, {}, QPoint(10, 10));
  QTest::keyClick(view, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(resultOf(future), Result(true));
  EXPECT_EQ(log, std::vector<std::string>{"right, depth 1"});
}

TEST_F(DoubleButtonDialogTest, ActionsTintOnHoverAndPress) {
  auto future = open();
  AlertActionButton* button = dialog()->rightButton();
  EXPECT_EQ(button->overlayColor(), QColor(Qt::transparent));
  sendEnter(button);
  EXPECT_EQ(button->overlayColor(), QColor::fromRgba(0x0A2A88FC));
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
  // The press tint replaces the hover tint instead of adding to it: the alpha goes from 0x0A,
  // about 4%, to 0x1F, about 12%.
  EXPECT_EQ(button->overlayColor(), QColor::fromRgba(0x1F2A88FC));
  const QImage image = renderWidget(dialog());
  // Half of the button's height of 36 and 3 in from its left edge, which samples the tint beside
  // the label.
  const QPoint corner = button->geometry().topLeft() + QPoint(3, 18);
  // 12% of the action colour over white.
  EXPECT_LT(colorDistance(image.pixelColor(corner), QColor(0xFFE3EFFE)), 3)
      << image.pixelColor(corner);
  // Released outside: no action.
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-20, 5));
  sendLeave(button);
  QApplication::processEvents();
  EXPECT_FALSE(future.isCompleted());
  EXPECT_EQ(button->overlayColor(), QColor(Qt::transparent));
}

TEST_F(DoubleButtonDialogTest, WithoutTitleTheContentStartsAtTheTop) {
  auto titled = open();
  const int titledHeight = dialog()->boxRect().height();
  // The first dialog has to go before the next opens, as dialog() looks at the top route.
  QTest::keyClick(dialog(), Qt::Key_Escape);
  QApplication::processEvents();
  auto plain = open(std::nullopt);
  EXPECT_LT(dialog()->boxRect().height(), titledHeight - 20);
  QTest::keyClick(dialog(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(resultOf(plain), std::nullopt);
}

TEST_F(DoubleButtonDialogTest, NoWindowOrAWindowThatGoesClosesWithoutAnAnswer) {
  // This widget is in no navigator, so the future is complete at once, without the event loop.
  QWidget loose;
  auto future = DialogUtils::showDoubleButtonDialog(&loose, "x", "a", "b", [] {});
  EXPECT_EQ(resultOf(future), std::nullopt);

  // On the heap so that the test can delete it while its dialog is open.
  auto* other = new nav::Navigator(nav::NavigatorKey(), [](const nav::RouteSettings&) {
    return std::make_unique<nav::Route>(nav::RouteSettings{"/"}, [] { return new QWidget; });
  });
  other->resize(300, 300);
  other->pushNamed("/");
  bool ran = false;
  auto open = DialogUtils::showDoubleButtonDialog(other->topRoute()->view(), "x", "a", "b",
                                                  [&] { ran = true; });
  EXPECT_FALSE(open.isCompleted());
  delete other;
  // Destroying the navigator completes the future with no answer, so a caller waiting on it is not
  // left hanging, and no callback runs.
  EXPECT_EQ(resultOf(open), std::nullopt);
  EXPECT_FALSE(ran);
}

TEST_F(DoubleButtonDialogTest, TextsWrapInBothLanguages) {
  for (const char* lang : {"en", "zh"}) {
    S::load(Locale{lang, std::nullopt, std::nullopt});
    auto future = DialogUtils::showDoubleButtonDialog(
        page(), S().RiravaDoru_exit_tips(), S().voip_cancel(), S().common_confirm(), [] {},
        S().RiravaDoru_should_reconnect_remote_device());
    QApplication::processEvents();
    ASSERT_NE(dialog(), nullptr);
    // Compared with the text of the language just loaded, so labels kept from the previous round
    // would fail.
    EXPECT_EQ(dialog()->rightButton()->text().toStdString(), S().common_confirm());
    saveTestImage(renderWidget(&navigator), QString("double_button_dialog_") + lang);
    QTest::keyClick(dialog(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(future.isCompleted());
  }
  // The loaded language outlasts this test, so it ends on English rather than on the loop's last
  // one.
  S::load(Locale{"en", std::nullopt, std::nullopt});
}

}  // namespace
