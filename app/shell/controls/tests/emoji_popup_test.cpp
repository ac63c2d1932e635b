/*
 * Checks where a float page is placed beside its control, and the emoji selector that opens in
 * such a page. An opening asks the host for the view's frame, sends the request for the page and
 * registers a handler for the selection event. The handler is removed once one emoji has been
 * delivered, so the tests follow an opening's life by whether that event still has a handler.
 * Failures inside the handler are collected in uncaught.
 */
#include "app/shell/controls/emoji_popup.h"

#include <gtest/gtest.h>

#include "app/shell/controls/tests/float_page_fixture.h"
#include "platform/engine/testing/await_task.h"

namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableMap;
using channels::EncodableValue;

EncodableValue viewFrame(double left, double top) {
  return EncodableMap{{EncodableValue("left"), EncodableValue(left)},
                      {EncodableValue("top"), EncodableValue(top)},
                      {EncodableValue("width"), EncodableValue(800.0)},
                      {EncodableValue("height"), EncodableValue(600.0)}};
}

// For "smile" this gives type 0, id "smile", name "[smile]" and order 3.
std::string emojiJson(const std::string& id) {
  return Json{{"type", 0}, {"id", id}, {"name", "[" + id + "]"}, {"order", 3}}.dump();
}

TEST(FloatPageRect, CentredOnTheControlAboveOrBelowIt) {
  // A control 40 wide at 100 in a view whose left edge is at 500 on the screen.
  const QRectF view(500, 300, 800, 600);
  const QRectF anchor(100, 40, 40, 24);
  // The left is the same in all cases: the control's centre at 500 + 120 less half of 346 is 447.
  // Its top is at 340 on the screen, so a page above it starts at 340 - 262 = 78, or at 58 for the
  // dial pad's height of 282. No edge places the page as the bottom edge does.
  struct Case {
    QSizeF size;
    ArrowEdge edge;
    QRectF expected;
  } cases[] = {
      {kEmojiSelectorSize, ArrowEdge::top, {447, 324, 346, 262}},
      {kEmojiSelectorSize, ArrowEdge::bottom, {447, 78, 346, 262}},
      {kEmojiSelectorSize, ArrowEdge::none, {447, 78, 346, 262}},
      {kDialPadSize, ArrowEdge::bottom, {447, 58, 346, 282}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(floatPageRect(view, anchor, c.size, c.edge), c.expected);
  }
}

TEST_F(FloatPageTest, EmojiSelectorOpensBesideTheControlWithItsParameters) {
  // The arrow's edge is sent as a number, 1 for top and 0 for bottom, and keyWindow follows
  // independent.
  struct Case {
    ArrowEdge edge;
    bool independent;
    Json expected;
  } cases[] = {
      {ArrowEdge::top, true,
       Json{{"page", "conf_emoji_selector"},
            {"param", {{"arrowEdge", 1}, {"independent", true}, {"tag", "face_menu"}}},
            {"modal", false},
            {"keyWindow", true},
            {"mac_windowLevel", 101},
            {"show", true},
            {"rect", {{"left", 447.0}, {"top", 324.0}, {"width", 346.0}, {"height", 262.0}}}}},
      {ArrowEdge::bottom, false,
       Json{{"page", "conf_emoji_selector"},
            {"param", {{"arrowEdge", 0}, {"independent", false}, {"tag", "face_menu"}}},
            {"modal", false},
            {"keyWindow", false},
            {"mac_windowLevel", 101},
            {"show", true},
            {"rect", {{"left", 447.0}, {"top", 78.0}, {"width", 346.0}, {"height", 262.0}}}}},
  };
  for (const Case& c : cases) {
    // Drops the previous case's request, so that exactly one is expected below.
    host.clearSent();
    manager.lastClosedFloatPage = "blank";
    host.answerHostEvent("get_view_frame_on_screen", viewFrame(500, 300));
    engine::testing::awaitTask(
        clock, EmojiPopup::show(QRectF(100, 40, 40, 24), c.edge, {}, c.independent));
    const auto sent = host.sentMessages("show_global_float_page");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].msgType.has_value());
    EXPECT_EQ(*sent[0].params, c.expected.dump());
    // The handler is registered even though no callback was given.
    EXPECT_TRUE(DesktopEventBroadcast::isNativeEventExist("on_emoji_selected"));
  }
}

// How many usage reports of `id` the engine sent.
int reports(app_testing::HostApiScript& host, const std::string& id) {
  int n = 0;
  for (const auto& m : host.sentMessages("local_report")) {
    // Adds one for a message that contains the id anywhere in its parameters, and none for a
    // message without parameters. As a plain substring search, it would also count a longer id
    // that begins with this one.
    n += m.params && m.params->find(id) != std::string::npos;
  }
  return n;
}

TEST_F(FloatPageTest, OneOpeningDeliversOneEmoji) {
  host.answerHostEvent("get_view_frame_on_screen", viewFrame(0, 0));
  std::vector<std::string> chosen;
  engine::testing::awaitTask(
      clock, EmojiPopup::show(QRectF(0, 300, 20, 20), ArrowEdge::bottom,
                              [&](const EmotionItem& item) { chosen.push_back(item.id); }));
  // Unreadable selections fail their handling, as the engine's uncaught error: they deliver
  // nothing and keep the opening alive.
  fromHost("on_emoji_selected", "{broken");
  // Valid JSON, but with none of the other fields an emoji has.
  fromHost("on_emoji_selected", Json{{"id", "x"}}.dump());
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(uncaught.size(), 2u);
  uncaught.clear();
  EXPECT_TRUE(DesktopEventBroadcast::isNativeEventExist("on_emoji_selected"));
  receive("on_emoji_selected", emojiJson("smile"));
  // The first emoji has already removed the handler, so this one reaches nobody.
  receive("on_emoji_selected", emojiJson("wink"));
  EXPECT_EQ(chosen, (std::vector<std::string>{"smile"}));
  EXPECT_FALSE(DesktopEventBroadcast::isNativeEventExist("on_emoji_selected"));
  clock.runUntilIdle();
  // The click when opening; a sent message for each selection the handler took.
  EXPECT_EQ(reports(host, "20003.7.4"), 1);
  // The two unreadable selections and "smile" make three, so the report goes out even when reading
  // the selection fails. "wink" came after the handler had gone and adds none.
  EXPECT_EQ(reports(host, "20003.7.5"), 3);
  EXPECT_TRUE(uncaught.empty());
}

// The handlers go after the emoji has reached the caller: an action that fails
// leaves the opening to deliver the next one.
TEST_F(FloatPageTest, AFailedActionKeepsTheOpening) {
  host.answerHostEvent("get_view_frame_on_screen", viewFrame(0, 0));
  std::vector<std::string> chosen;
  engine::testing::awaitTask(clock, EmojiPopup::show(QRectF(0, 300, 20, 20), ArrowEdge::bottom,
                                                     [&](const EmotionItem& item) {
                                                       chosen.push_back(item.id);
                                                       // Only the first delivery fails; its id is noted
                                                       // before the throw, so both attempts show in the
                                                       // list.
                                                       if (chosen.size() == 1)
                                                         throw std::runtime_error("busy");
                                                     }));
  fromHost("on_emoji_selected", emojiJson("smile"));
  EXPECT_EQ(uncaught.size(), 1u);
  uncaught.clear();
  // Removing the handler before running the action would fail here and lose the second emoji.
  EXPECT_TRUE(DesktopEventBroadcast::isNativeEventExist("on_emoji_selected"));
  receive("on_emoji_selected", emojiJson("wink"));
  EXPECT_EQ(chosen, (std::vector<std::string>{"smile", "wink"}));
  EXPECT_FALSE(DesktopEventBroadcast::isNativeEventExist("on_emoji_selected"));
  clock.runUntilIdle();
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(FloatPageTest, NoFrameNoEmojiSelector) {
  host.failHostEvent("get_view_frame_on_screen", "no_window");
  // The missing frame reaches the caller as an error, and the opening stops there: no page is
  // requested and no handler stays behind.
  EXPECT_THROW(
      engine::testing::awaitTask(clock, EmojiPopup::show(QRectF(0, 0, 10, 10), ArrowEdge::top, {})),
      HostChannelError);
  EXPECT_TRUE(host.sentMessages("show_global_float_page").empty());
  EXPECT_FALSE(DesktopEventBroadcast::isNativeEventExist("on_emoji_selected"));
}

}  // namespace
