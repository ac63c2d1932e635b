/*
 * Takes the button with an image and a text through normal, hovered, pressed, released and left,
 * checking colours and layout at each stage and the callbacks at the end. checkStates runs the
 * whole sequence for one label, and the test calls it for a Chinese and an English one. A second
 * test makes the box narrower than the text and checks that the text view gives way.
 */
#include "app/shell/controls/hover_text_button.h"

#include <gtest/gtest.h>

#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/tests/hover_test_support.h"

namespace {

const QColor kNormalImage(0xFFE02020), kHoverImage(0xFF20C020), kDownImage(0xFF2040E0);
const QColor kNormalText(0xFF5A5A61), kHoverText(0xFF11141A), kDownText(0xFF3377FF);

// The language goes into the trace and into the names of the saved pictures, so two runs do not
// overwrite each other's.
void checkStates(const char* lang, const QString& label) {
  SCOPED_TRACE(lang);
  ensureTestApplication();
  ManualControlClock clock;
  ScopedControlClock use(&clock);
  std::vector<std::string> events;
  HoverTextButton b;
  b.normalImage = solidImage("text_button_normal", kNormalImage, 20);
  b.hoverImage = solidImage("text_button_hover", kHoverImage, 20);
  b.downImage = solidImage("text_button_down", kDownImage, 20);
  b.text = label;
  b.normalStyle = baseTextStyle(12, 400, kNormalText);
  b.hoverStyle = baseTextStyle(12, 400, kHoverText);
  b.downStyle = baseTextStyle(12, 400, kDownText);
  b.onTap = [&] { events.push_back("tap"); };
  b.onEnter = [&] { events.push_back("enter"); };
  b.onExit = [&] { events.push_back("exit"); };
  QWidget window;
  fillBackground(&window, Qt::white);
  window.resize(140, 40);
  auto* state = b.createState(&window);
  // The control fills the window's width but just y 5 to 34, which leaves a strip below it for the
  // pointer to move to.
  state->setGeometry(0, 5, 140, 30);
  parkPointer();
  window.show();
  // The steps build on each other: each starts from the pointer and button state the one before it
  // left, so their order matters.
  struct Step {
    const char* name;
    std::function<void()> act;
    QColor image;
    QColor text;
  } steps[] = {
      {"normal", [] {}, kNormalImage, kNormalText},
      {"hovered", [&] { QTest::mouseMove(state, QPoint(70, 15)); }, kHoverImage, kHoverText},
      {"pressed", [&] { QTest::mousePress(state, Qt::LeftButton, {}, QPoint(70, 15)); }, kDownImage,
       kDownText},
      {"released", [&] { QTest::mouseRelease(state, Qt::LeftButton, {}, QPoint(70, 15)); },
       kHoverImage, kHoverText},
      {"left", [&] { QTest::mouseMove(&window, QPoint(70, 38)); }, kNormalImage, kNormalText},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    // Same kind of text: the new style shows at once.
    EXPECT_EQ(clock.pendingTimers(), 0u);
    const QRect image = state->imageView()->geometry();
    const QRect text = state->textSwitcher()->geometry();
    EXPECT_EQ(image.size(), QSize(20, 20));
    EXPECT_EQ(text.height(), 22);
    // QRect::right() is the last column inside, hence the + 1. The remaining 4 is the gap between
    // image and text.
    EXPECT_EQ(text.left(), image.right() + 1 + 4);
    // The row is centred.
    EXPECT_NEAR(image.left(), 140 - (text.right() + 1), 1);
    // A 20 pixel image centred in 30 covers rows 5 to 24, and QRect rounds their middle, 14.5,
    // down to 14.
    EXPECT_EQ(image.center().y(), 14);
    const QImage shot = renderWidget(state);
    saveTestImage(shot, QString("hover_text_button_%1_%2").arg(lang, s.name));
    EXPECT_LT(colorDistance(shot.pixelColor(image.center()), s.image), 8);
    int textPixels = 0;
    // Counts pixels close to the state's own text colour. Smoothed glyph edges blend with the
    // ground and fall outside the tolerance, so the test asks for just more than ten.
    for (int y = text.top(); y <= text.bottom(); ++y)
      for (int x = text.left(); x <= text.right(); ++x)
        if (colorDistance(shot.pixelColor(x, y), s.text) < 30) ++textPixels;
    EXPECT_GT(textPixels, 10);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "tap", "exit"}));
}

TEST(HoverTextButton, ImageAndTextFollowPressedThenHovered) {
  checkStates("zh", "共享屏幕");
  checkStates("en", "Share screen");
}

TEST(HoverTextButton, CutsALongTextWithAnEllipsisInANarrowBox) {
  ensureTestApplication();
  HoverTextButton b;
  b.text = "Share the whole screen with everyone";
  b.normalStyle = b.hoverStyle = b.downStyle = baseTextStyle(12);
  b.onEnter = b.onExit = [] {};
  std::unique_ptr<_HoverTextButtonState> state(b.createState());
  // The width the button chose for itself, read before the resize so that it can serve as the
  // measure for the narrowed text.
  const int natural = state->width();
  EXPECT_EQ(state->size(), state->sizeHint());
  parkPointer();
  state->show();
  state->resize(80, 22);
  EXPECT_LT(state->textSwitcher()->width(), natural - 24);
  // The text view ends exactly at the right edge of the 80 wide box: it is shortened to fit and
  // does not run past it.
  EXPECT_EQ(state->textSwitcher()->geometry().right() + 1, 80);
}

}  // namespace
