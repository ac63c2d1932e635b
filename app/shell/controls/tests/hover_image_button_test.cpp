/*
 * Checks which picture the image button shows, which callbacks it runs and in what order, how it
 * behaves while loading, and where its label sits. button() prepares one with a picture for each
 * of three states and callbacks that append to a list owned by the test, so a sequence of events
 * can be compared as one vector. The look is judged by the colour at the centre of the rendered
 * control.
 */
#include "app/shell/controls/hover_image_button.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/tests/hover_test_support.h"

namespace {

// The colours lie far apart, so a centre pixel within the small tolerance used below identifies
// one picture.
const QColor kNormal(0xFFE02020), kHover(0xFF20C020), kDown(0xFF2040E0), kDisabled(0xFF808080);

// The callbacks keep the pointer to the list, so it has to outlive the control. disableImage stays
// unset here; a test that wants it adds it.
HoverImageButton button(std::vector<std::string>* events) {
  HoverImageButton b;
  b.normalImage = solidImage("normal", kNormal);
  b.hoverImage = solidImage("hover", kHover);
  b.downImage = solidImage("down", kDown);
  b.size = QSizeF(40, 40);
  b.onTap = [events] { events->push_back("tap"); };
  b.onDown = [events] { events->push_back("down"); };
  b.onEnter = [events] { events->push_back("enter"); };
  b.onExit = [events] { events->push_back("exit"); };
  b.onHoverRect = [events](QRectF r) {
    events->push_back("rect " + std::to_string(int(r.left())) + "," + std::to_string(int(r.top())) +
                      " " + std::to_string(int(r.width())) + "x" + std::to_string(int(r.height())));
  };
  return b;
}

// The table sets the order of precedence: disabled, then pressed, then hovered. A disabled button
// without a picture of its own falls back to the normal one, even when entered and pressed.
TEST(HoverImageButton, LookFollowsDisabledThenPressedThenHovered) {
  ensureTestApplication();
  struct Case {
    const char* name;
    bool enable;
    bool withDisableImage;
    bool hover;
    bool press;
    QColor expected;
  } cases[] = {
      {"normal", true, false, false, false, kNormal},
      {"hovered", true, false, true, false, kHover},
      {"pressed", true, false, false, true, kDown},
      {"pressed wins over hovered", true, false, true, true, kDown},
      {"disabled with its image", false, true, true, true, kDisabled},
      {"disabled without its image", false, false, true, true, kNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> events;
    HoverImageButton b = button(&events);
    b.enable = c.enable;
    if (c.withDisableImage) b.disableImage = solidImage("disabled", kDisabled);
    QWidget window;
    window.resize(100, 80);
    auto* state = b.createState(&window);
    state->move(30, 20);
    window.show();
    if (c.hover) sendEnter(state);
    if (c.press) QTest::mousePress(state, Qt::LeftButton, {}, QPoint(10, 10));
    // Read while the button is still held down, as the release would end the pressed look.
    EXPECT_LT(colorDistance(centre(state), c.expected), 8) << centre(state);
    EXPECT_EQ(state->size(), QSize(40, 40));
    if (c.press) QTest::mouseRelease(state, Qt::LeftButton, {}, QPoint(10, 10));
    // Asking for exactly one also catches a doubled tap in the enabled rows.
    const bool tapped = std::count(events.begin(), events.end(), "tap") == 1;
    EXPECT_EQ(tapped, c.press && c.enable);
    // The press is reported also while disabled; only the tap is not.
    const bool downReported = std::count(events.begin(), events.end(), "down") == 1;
    EXPECT_EQ(downReported, c.press);
  }
}

TEST(HoverImageButton, ReportsPointerEventsWithItsWindowRectangle) {
  ensureTestApplication();
  std::vector<std::string> events;
  QWidget window;
  window.resize(100, 80);
  // The temporary button is gone after this statement, so the callbacks below have to come from
  // what the state keeps itself.
  auto* state = button(&events).createState(&window);
  state->move(30, 20);
  window.show();
  sendEnter(state);
  QTest::mouseClick(state, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mousePress(state, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(state, Qt::LeftButton, {}, QPoint(60, 60));  // outside: no tap
  sendLeave(state);
  // The enter gives the rectangle and then "enter", the click gives "down" and "tap", the second
  // press gives "down" alone because its release falls outside the 40x40 control, and the leave
  // gives "exit".
  EXPECT_EQ(events, (std::vector<std::string>{"rect 30,20 40x40", "enter", "down", "tap", "down",
                                              "exit"}));
  EXPECT_FALSE(state->isHovered);
  EXPECT_FALSE(state->isDown);
}

TEST(HoverImageButton, LoadingTapsButGivesNoFeedbackAndRecordsHoverSilently) {
  ensureTestApplication();
  // The clock and its scope are declared before the state, so the state is destroyed while they
  // still exist.
  ManualControlClock clock;
  ScopedControlClock use(&clock);
  std::vector<std::string> events;
  HoverImageButton b = button(&events);
  b.isLoading = true;
  auto state = std::unique_ptr<_HoverImageButtonState>(b.createState());
  state->show();
  EXPECT_TRUE(state->showsLoading());
  sendEnter(state.get());
  QTest::mouseClick(state.get(), Qt::LeftButton, {}, QPoint(5, 5));
  // Loading suppresses the enter, rectangle and press reports but not the tap. The hover is still
  // stored in isHovered, which the rebuild below relies on.
  EXPECT_EQ(events, (std::vector<std::string>{"tap"}));
  EXPECT_TRUE(state->isHovered);
  EXPECT_FALSE(state->isDown);
  // Loading ends with the pointer inside: the hovered picture shows.
  b.isLoading = false;
  state->rebuild(b);
  EXPECT_FALSE(state->showsLoading());
  // No second enter was sent: the rebuilt button picks its picture from the hover recorded during
  // loading.
  EXPECT_LT(colorDistance(centre(state.get()), kHover), 8);
}

TEST(HoverImageButton, LabelIsCentredOverThePictureOnlyWhenNotEmpty) {
  ensureTestApplication();
  std::vector<std::string> events;
  for (const char* text : {"", "OK"}) {
    HoverImageButton b = button(&events);
    b.size = QSizeF(80, 30);
    b.text = QString(text);
    auto state = std::unique_ptr<_HoverImageButtonState>(b.createState());
    state->show();
    const QImage image = renderWidget(state.get());
    saveTestImage(image, QString("hover_image_button_label_%1").arg(text));
    // Collects the near-white pixels, which can come from the label since the picture is plain
    // red, and grows a box around them. The box starts as a null rectangle, and uniting that with
    // the first pixel gives just that pixel.
    int white = 0;
    QRect box;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (colorDistance(image.pixelColor(x, y), Qt::white) < 60) {
          ++white;
          box |= QRect(x, y, 1, 1);
        }
    if (*text == 0) {
      EXPECT_EQ(white, 0);
    } else {
      // Stops here without ink, because the centre of an empty box would mean nothing. The middle
      // of the 80x30 control is 40,15; the slack of 3 allows for glyphs that do not fill their box
      // evenly.
      ASSERT_GT(white, 5);
      EXPECT_NEAR(box.center().x(), 40, 3);
      EXPECT_NEAR(box.center().y(), 15, 3);
    }
  }
}

}  // namespace
