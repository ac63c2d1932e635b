/*
 * Checks how a CustomColorButton picks its colour, text and size, and which callbacks it runs. The
 * button is configured by value, createState makes the widget, and rebuild hands a changed
 * configuration to the living widget. The helper button() gives the tests a common configuration
 * whose callbacks append to a caller's list of events, so order and count can be compared. Each
 * text carries its own name as object name, which tells which of them is shown.
 */
#include "app/shell/controls/custom_color_button.h"

#include <gtest/gtest.h>

#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/tests/hover_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace {

const QColor kNormal(0xFFFFFFFF), kHover(0xFFC0D0F0), kDown(0xFF8090C0), kDisabled(0xFF909090);

// The returned builder keeps the pointer, not a copy of the characters, so it needs a string that
// outlives it; the callers pass literals.
ChildBuilder label(const char* name) {
  return [name](QWidget* p) -> QWidget* {
    auto* text = new OneLineText(name, baseTextStyle(12, 400, QColor(0xFF11141A)), p);
    text->setObjectName(name);
    return text;
  };
}

// The callbacks write through the pointer, so the list must outlive the button made from this
// configuration. The enter callback records the rectangle's top left corner, cut to whole pixels.
CustomColorButton button(std::vector<std::string>* events) {
  CustomColorButton b;
  b.height = 28;
  b.padding = QMarginsF(18, 5.5, 18, 5.5);
  b.radius = 16;
  b.normalText = label("normal");
  b.hoverText = label("hover");
  b.downText = label("down");
  b.normalColor = kNormal;
  b.hoverColor = kHover;
  b.downColor = kDown;
  b.border = BoxBorder{QColor(0xFFD9DDE1), 0.5};
  b.onTap = [events] { events->push_back("tap"); };
  b.onEnter = [events](QRectF r) {
    events->push_back("enter " + std::to_string(int(r.left())) + "," +
                      std::to_string(int(r.top())));
  };
  b.onExit = [events] { events->push_back("exit"); };
  return b;
}

// The disabled cases are hovered and pressed as well, which shows that disabling outranks both.
// Without a disabled colour the button falls back to its normal one, not to the hovered or pressed
// one.
TEST(CustomColorButton, ColourAndTextFollowDisabledThenPressedThenHovered) {
  ensureTestApplication();
  struct Case {
    const char* name;
    bool enable;
    bool withDisabled;
    bool hover;
    bool press;
    QColor color;
    const char* text;
  } cases[] = {
      {"normal", true, true, false, false, kNormal, "normal"},
      {"hovered", true, true, true, false, kHover, "hover"},
      {"pressed", true, true, false, true, kDown, "down"},
      {"pressed wins", true, true, true, true, kDown, "down"},
      {"disabled", false, true, true, true, kDisabled, "disable"},
      {"disabled without its own look", false, false, true, true, kNormal, "normal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> events;
    CustomColorButton b = button(&events);
    b.enable = c.enable;
    if (c.withDisabled) {
      b.disableColor = kDisabled;
      b.disableText = label("disable");
    }
    // Declared after the events and the configuration, so the window and the button it owns are
    // destroyed before them.
    QWidget window;
    fillBackground(&window, Qt::white);
    window.resize(200, 60);
    auto* state = b.createState(&window);
    state->move(20, 10);
    parkPointer();
    window.show();
    if (c.hover) sendEnter(state);
    if (c.press) QTest::mousePress(state, Qt::LeftButton, {}, QPoint(5, 14));
    const QImage image = renderWidget(state);
    saveTestImage(image, QString("custom_color_button_%1").arg(c.name).replace(' ', '_'));
    // Column 12 lies in the 18 pixel left padding, so no glyph can colour the sample.
    EXPECT_LT(colorDistance(image.pixelColor(12, 14), c.color), 4) << image.pixelColor(12, 14);
    ASSERT_NE(state->textView(), nullptr);
    EXPECT_EQ(state->textView()->objectName().toStdString(), c.text);
    // Height as given; the width is the text's plus the padding.
    EXPECT_EQ(state->height(), 28);
    // 36 is the left and right padding, 18 + 18.
    EXPECT_EQ(state->width(), state->textView()->width() + 36);
    EXPECT_NEAR(state->textView()->geometry().center().x(), state->width() / 2, 1);
    if (c.press) QTest::mouseRelease(state, Qt::LeftButton, {}, QPoint(5, 14));
    // Taps are reported also while disabled.
    EXPECT_EQ(std::count(events.begin(), events.end(), "tap"), c.press ? 1 : 0);
    // The button was moved to (20, 10) in its window, and the entering is reported there, also
    // while disabled.
    EXPECT_EQ(std::count(events.begin(), events.end(), "enter 20,10"), c.hover ? 1 : 0);
  }
}

// The leave arrives while the button is disabled: the exit callback still runs, but isHovered
// stays true. The colour is normal as long as the button is disabled, and enabling it brings back
// the hovered colour although the pointer has gone.
TEST(CustomColorButton, FlagsFreezeWhileDisabledAndShowAgainWhenEnabled) {
  ensureTestApplication();
  std::vector<std::string> events;
  CustomColorButton b = button(&events);
  // Without a parent the test owns the widget, and its position (0, 0) is what the enter event
  // reports.
  auto state = std::unique_ptr<_CustomColorButtonState>(b.createState());
  parkPointer();
  state->show();
  sendEnter(state.get());
  b.enable = false;
  state->rebuild(b);
  sendLeave(state.get());
  EXPECT_TRUE(state->isHovered);
  EXPECT_EQ(state->_getCurrentColor(), kNormal);
  b.enable = true;
  state->rebuild(b);
  EXPECT_EQ(state->_getCurrentColor(), kHover);
  EXPECT_EQ(events, (std::vector<std::string>{"enter 0,0", "exit"}));
}

// Only the colour asks whether the button is enabled: the frozen flags
// still choose the pressed or the hovered text, unless a disabled text is given.
TEST(CustomColorButton, ADisabledButtonShowsTheTextOfItsFrozenFlags) {
  ensureTestApplication();
  struct Case {
    const char* name;
    bool press;
    bool withDisableText;
    const char* text;
  } cases[] = {
      {"hovered", false, false, "hover"},
      {"pressed", true, false, "down"},
      {"hovered, with a disabled text", false, true, "disable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> events;
    CustomColorButton b = button(&events);
    if (c.withDisableText) b.disableText = label("disable");
    QWidget window;
    window.resize(200, 60);
    auto* state = b.createState(&window);
    state->move(20, 10);
    parkPointer();
    window.show();
    window_events::Pointer pointer(window);
    // Into the window, then onto the button.
    pointer.move(window, {2, 2});
    pointer.move(*state, {8, 14});
    ASSERT_TRUE(state->isHovered);
    if (c.press) pointer.press(*state, {8, 14});
    // Disabled after the pointer set the flags, so they keep the hovered or pressed state they
    // had.
    b.enable = false;
    state->rebuild(b);
    EXPECT_EQ(state->_getCurrentColor(), kNormal);
    ASSERT_NE(state->textView(), nullptr);
    EXPECT_EQ(state->textView()->objectName().toStdString(), c.text);
    if (c.press) pointer.release(*state, {8, 14});
  }
}

// A given width or height is taken as it is, padding or not. A missing one is the text's size plus
// the padding, 18 + 18 across and 5.5 + 5.5 = 11 down.
TEST(CustomColorButton, SizeComesFromTheFieldsOrTheText) {
  ensureTestApplication();
  std::vector<std::string> events;
  struct Case {
    std::optional<double> width, height;
    bool padded;
  } cases[] = {{80, 30, false},
               {std::nullopt, 30, false},
               {80, std::nullopt, true},
               {std::nullopt, std::nullopt, true}};
  for (const Case& c : cases) {
    CustomColorButton b = button(&events);
    b.width = c.width;
    b.height = c.height;
    if (!c.padded) b.padding.reset();
    auto state = std::unique_ptr<_CustomColorButtonState>(b.createState());
    const QSize text = state->textView()->size();
    const int padW = c.padded ? 36 : 0, padH = c.padded ? 11 : 0;
    EXPECT_EQ(state->width(), c.width ? int(*c.width) : text.width() + padW);
    EXPECT_EQ(state->height(), c.height ? int(*c.height) : text.height() + padH);
    // The text is centred to whole pixels, so it may be off by one.
    EXPECT_NEAR(state->textView()->geometry().center().y(), state->height() / 2.0, 1);
  }
}

}  // namespace
