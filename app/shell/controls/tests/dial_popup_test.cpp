/*
 * Checks the dial pad's popup from the opener's side: the request that opens its page, and the key
 * events that come back from it. Opening asks the host for the view's frame, which the fixture
 * scripts, and sets the handler for the keys. That handler stays for any number of keys until
 * another opening takes its place.
 */
#include "app/shell/controls/dial_popup.h"

#include <gtest/gtest.h>

#include "app/shell/controls/tests/float_page_fixture.h"
#include "platform/engine/testing/await_task.h"

namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableMap;
using channels::EncodableValue;

class DialPopupTest : public FloatPageTest {
 protected:
  DialPopupTest() {
    // The frame is answered as JSON text here; the left and top of 500 and 300 shift the control's
    // position to the screen.
    host.answerHostEvent("get_view_frame_on_screen",
                         EncodableValue(R"({"left":500.0,"top":300.0,"width":1.0,"height":1.0})"));
  }
  void receive(std::optional<std::string> params) {
    FloatPageTest::receive("on_dial_key_selected", std::move(params));
  }
};

TEST_F(DialPopupTest, OpensAboveTheControlWithTheDialledText) {
  engine::testing::awaitTask(clock, DialPopup::show(QRectF(100, 40, 40, 24), "12", {}));
  const auto sent = host.sentMessages("show_global_float_page");
  ASSERT_EQ(sent.size(), 1u);
  // The control's centre is at 500 + 100 + 20 = 620 on the screen, and half of the width 346 taken
  // off gives left 447. The page ends at the control's top, 340, so its own top is 340 - 282 = 58.
  const Json expected = {
      {"page", "conf_desktop_dial_page"},
      {"param", {{"arrowEdge", 0}, {"independent", true}, {"inputKeyNum", "12"}}},
      {"modal", false},
      {"keyWindow", true},
      {"mac_windowLevel", 101},
      {"show", true},
      {"rect", {{"left", 447.0}, {"top", 58.0}, {"width", 346.0}, {"height", 282.0}}}};
  EXPECT_EQ(*sent[0].params, expected.dump());
}

TEST_F(DialPopupTest, EveryKeyArrivesUntilTheNextOpening) {
  std::vector<std::string> keys;
  engine::testing::awaitTask(clock,
                             DialPopup::show(QRectF(0, 300, 40, 24), "",
                                             [&](const std::string& key) { keys.push_back(key); }));
  // Parameters that are no JSON map fail the handler, as the engine's uncaught error.
  struct Case {
    std::optional<std::string> params;
    std::vector<std::string> after;
    bool fails;
  } cases[] = {
      {R"({"key":"1"})", {"1"}, false},
      {R"({"key":"#"})", {"1", "#"}, false},
      {R"({})", {"1", "#", ""}, false},
      {R"({"key":null})", {"1", "#", "", ""}, false},
      {R"({"key":5})", {"1", "#", "", "", "5"}, false},
      {"not json", {"1", "#", "", "", "5"}, true},
      {R"(["key"])", {"1", "#", "", "", "5"}, true},
      {std::nullopt, {"1", "#", "", "", "5"}, true},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the count below belongs to this message alone.
    uncaught.clear();
    fromHost("on_dial_key_selected", c.params);
    EXPECT_EQ(keys, c.after) << c.params.value_or("(none)");
    EXPECT_EQ(uncaught.size(), c.fails ? 1u : 0u) << c.params.value_or("(none)");
  }
  uncaught.clear();
  // A new opening replaces the handler of the first.
  std::vector<std::string> second;
  engine::testing::awaitTask(
      clock, DialPopup::show(QRectF(0, 300, 40, 24), "15#",
                             [&](const std::string& key) { second.push_back(key); }));
  receive(R"({"key":"9"})");
  // The first list stays at its five entries, so the key went to the new handler only.
  EXPECT_EQ(keys.size(), 5u);
  EXPECT_EQ(second, (std::vector<std::string>{"9"}));
}

}  // namespace
