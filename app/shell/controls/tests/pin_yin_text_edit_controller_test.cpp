/*
 * Checks how the controller splits its text around an input method's composing range and when it
 * tells its listeners. A test sets a value, builds the span and then runs the idle clock, because
 * a build may put off a notification until after the frame. That late notification depends on the
 * text of earlier builds, so the order of the steps matters.
 */
#include "app/shell/controls/pin_yin_text_edit_controller.h"

#include <gtest/gtest.h>

#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/text_style_util.h"

namespace {

class PinYinTextEditControllerTest : public ServicesTest {
 protected:
  // Names a font family explicitly so that the tests can see the composing part switch to another
  // one while keeping this size and colour.
  static TextStyle fieldStyle() {
    TextStyle style = TextStyleUtil::customCopyWith({.color = QColor(0xFF11141A), .fontSize = 14});
    style.font.setFamily("Noto Sans");
    return style;
  }
};

TEST_F(PinYinTextEditControllerTest, ComposingPartIsUnderlinedBetweenTheRest) {
  // Ranges are start and end offsets: {2, 7} cuts the seven-unit text after its second character.
  // An empty range such as {2, 2} still gives three children. A negative bound, an end past the
  // text or before the start gives one plain span.
  struct Case {
    QString text;
    TextRange composing;
    bool withComposing;
    std::vector<QString> children;  // empty: one span of the whole text
  } cases[] = {
      {"我们nihao", {2, 7}, true, {"我们", "nihao", ""}},
      {"ab|cd", {2, 2}, true, {"ab", "", "|cd"}},
      {"zhong文", {0, 5}, true, {"", "zhong", "文"}},
      {"我们nihao", {2, 7}, false, {}},
      {"我们", {-1, -1}, true, {}},
      {"我们", {1, -1}, true, {}},
      {"我们", {1, 5}, true, {}},
      {"我们", {2, 1}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.composing.start) + "-" +
                 std::to_string(c.composing.end));
    PinYinTextEditController controller;
    controller.setValue(c.text, c.composing);
    const TextSpan span = controller.buildTextSpan(fieldStyle(), c.withComposing);
    ASSERT_TRUE(span.style.has_value());
    EXPECT_EQ(span.style->font, fieldStyle().font);
    EXPECT_EQ(span.toPlainText(), c.text);
    if (c.children.empty()) {
      EXPECT_TRUE(span.children.empty());
      EXPECT_EQ(span.text, c.text);
      continue;
    }
    // The parent must hold no text of its own here, or the plain text would contain it twice.
    EXPECT_FALSE(span.text.has_value());
    ASSERT_EQ(span.children.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(span.children[i].text, c.children[i]) << i;
      EXPECT_EQ(span.children[i].style.has_value(), i == 1) << i;
    }
    const TextStyle& composing = *span.children[1].style;
    EXPECT_TRUE(composing.font.underline());
    EXPECT_EQ(composing.font.family(), ".AppleSystemUIFont");
    EXPECT_EQ(composing.font.pixelSize(), 14);
    EXPECT_EQ(composing.color, QColor(0xFF11141A));
  }
}

TEST_F(PinYinTextEditControllerTest, ListenersHearOnceMoreAfterTheFrameWhenCompositionEndsChanged) {
  PinYinTextEditController controller;
  int heard = 0;
  controller.addListener([&] { ++heard; });
  // The text is compared with the last one built without composition. Going from "你h" back to "你"
  // is silent because "你" was already settled, while "你好" differs from it and notifies once.
  struct Step {
    QString text;
    TextRange composing;
    int afterFrame;  // notifications after the build's frame
  } steps[] = {
      {"n", {0, 1}, 0},   {"ni", {0, 2}, 0}, {"你", {}, 1},   {"你", {}, 0},
      {"你h", {1, 2}, 0}, {"你", {}, 0},     {"你好", {}, 1},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    controller.setValue(steps[i].text, steps[i].composing);
    // Setting the value may notify by itself, so counting starts after it.
    heard = 0;
    controller.buildTextSpan(fieldStyle(), true);
    EXPECT_EQ(heard, 0);  // not during the build
    clock.runUntilIdle();
    EXPECT_EQ(heard, steps[i].afterFrame);
  }
}

TEST_F(PinYinTextEditControllerTest, ValueChangesAreToldAndNothingAfterTheControllerGoes) {
  auto controller = std::make_unique<PinYinTextEditController>("a");
  int heard = 0;
  controller->addListener([&] { ++heard; });
  controller->setText("a");
  EXPECT_EQ(heard, 0);
  controller->setText("ab");
  EXPECT_EQ(heard, 1);
  // This build sees new settled text and would notify after the frame, but the controller is
  // destroyed first.
  controller->buildTextSpan(fieldStyle(), true);
  controller.reset();
  clock.runUntilIdle();
  EXPECT_EQ(heard, 1);
}

}  // namespace
