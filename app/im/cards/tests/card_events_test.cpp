#include "app/im/cards/card_events.h"

#include <QByteArray>

#include "app/im/cards/tests/card_fixture.h"

namespace {

std::string base64(const std::string& text) {
  return QByteArray::fromStdString(text).toBase64().toStdString();
}

class CardEventsTest : public CardTest {
 protected:
  CardEventsTest() {
    subscriptions.push_back(bus.on<DynamicCardContentUpdateEvent>(
        [this](const auto& e) { heard.push_back("content:" + e.params.dump()); }));
    subscriptions.push_back(bus.on<GroupRobotPanelDynamicCardNotifyEvent>(
        [this](const auto& e) { heard.push_back("panel:" + e.message.params.value_or("")); }));
    subscriptions.push_back(bus.on<DCCardMaxWidthEvent>(
        [this](const auto& e) { heard.push_back("width:" + std::to_string(e.width)); }));
    subscriptions.push_back(bus.on<DCBrowserOpenCloseEvent>(
        [this](const auto& e) { heard.push_back("browser:" + e.event.value_or("none")); }));
    subscriptions.push_back(bus.on<DCTextFieldRequestFocusEvent>(
        [this](const auto& e) { heard.push_back("focus:" + e.textFieldId.value_or("none")); }));
    subscriptions.push_back(
        bus.on<DCPopWindowCloseEvent>([this](const auto&) { heard.push_back("outside"); }));
    subscriptions.push_back(
        bus.on<DCCardDestroyEvent>([this](const auto&) { heard.push_back("destroy"); }));
    subscriptions.push_back(bus.on<DropDownStateEvent>([this](const auto& e) {
      heard.push_back("dropdown:" + e.popoverId + (e.visible ? ":1" : ":0"));
    }));
  }
  std::vector<std::string> receive(const std::string& event, std::optional<std::string> params) {
    heard.clear();
    receiver.onReceiveMsg(NA2FrontMessage{event, std::move(params)});
    clock.flush();
    return heard;
  }

  EventBus bus;
  DynamicCardReceiver receiver{bus};
  std::vector<EventBus::Subscription> subscriptions;
  std::vector<std::string> heard;
};

TEST_F(CardEventsTest, HostMessagesBecomeCardEvents) {
  using Heard = std::vector<std::string>;
  // {"a":">>>"} encodes with a "+"; the transport may carry it as a blank.
  const std::string content = R"({"a":">>>"})";
  std::string spaced = base64(content);
  ASSERT_NE(spaced.find('+'), std::string::npos);
  for (char& c : spaced) {
    if (c == '+') c = ' ';
  }
  struct Case {
    std::string event;
    std::optional<std::string> params;
    Heard heard;
  };
  const Case cases[] = {
      {"dc_content_changed", spaced, Heard{"content:" + content, "panel:" + content}},
      {"dc_content_changed", base64("{}"), Heard{}},
      {"dc_card_max_width", base64(R"({"width":600})"), Heard{"width:600.000000"}},
      {"dc_card_max_width", base64(R"({"width":"320.5"})"), Heard{"width:320.500000"}},
      {"dc_card_max_width", base64("{}"), Heard{"width:0.000000"}},
      {"dc_browser_event", base64(R"({"event":"opened"})"), Heard{"browser:opened"}},
      {"dc_browser_event", base64("{}"), Heard{}},
      {"dc_textfield_request_focus", base64(R"({"text_field_id":"t1"})"), Heard{"focus:t1"}},
      {"dc_outside_click", std::nullopt, Heard{"outside"}},
      {"dc_card_destroy", std::nullopt, Heard{"destroy"}},
      {"drop_down_visible_change", R"({"popoverId":"p","visible":true})", Heard{"dropdown:p:1"}},
      {"drop_down_visible_change", "{}", Heard{}},
      {"dc_unknown", base64("{}"), Heard{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(receive(c.event, c.params), c.heard) << c.event << " " << c.params.value_or("-");
  }
}

TEST_F(CardEventsTest, MalformedMessagesAreDroppedWithoutThrowing) {
  struct Case {
    std::string event;
    std::optional<std::string> params;
  };
  const Case cases[] = {
      {"dc_content_changed", std::nullopt},
      {"dc_content_changed", "not*base64!"},
      {"dc_content_changed", base64("\xff\xfe{}")},
      {"dc_content_changed", base64("[1,2]")},
      {"dc_content_changed", base64("{broken")},
      {"dc_card_max_width", base64(R"({"width":"wide"})")},
      {"dc_card_max_width", std::nullopt},
      {"dc_browser_event", base64(R"({"event":5})")},
      {"dc_textfield_request_focus", std::nullopt},
      {"drop_down_visible_change", R"({"popoverId":"p","visible":"yes"})"},
      {"drop_down_visible_change", base64(R"({"popoverId":"p"})")},
  };
  for (const auto& c : cases) {
    EXPECT_NO_THROW(EXPECT_TRUE(receive(c.event, c.params).empty()))
        << c.event << " " << c.params.value_or("-");
  }
}

TEST_F(CardEventsTest, ContentUpdateReadingsAndTwoCardSplit) {
  const auto map =
      json::parse(R"({"msg_unique_key":"k","chat_info":{"flag":1,"chat_id":9},)"
                  R"("card_info":[{"card_bg_color":"#FFF","flag":4,"msg":"a"},{"msg":"b"}]})");
  DynamicCardContentUpdateEvent event{map};
  EXPECT_EQ(event.getCardShowCount(), 2u);
  EXPECT_EQ(event.getCardBGColor(), json("#FFF"));
  EXPECT_EQ(event.getDynamicCardParamsByCardSeq("card1").dump(),
            R"({"msg_unique_key":"k","chat_info":{"flag":4,"chat_id":9},"card_bg_color":"#FFF",)"
            R"("flag":4,"msg":"a"})");
  EXPECT_EQ(event.getDynamicCardParamsByCardSeq("card2")["chat_info"]["flag"], 1);
  EXPECT_EQ(event.getDynamicCardParamsByCardSeq("card3"), json::object());

  DynamicCardContentUpdateEvent one{json::parse(R"({"card_info":[{"msg":"a"}]})")};
  EXPECT_EQ(one.getDynamicCardParamsByCardSeq("card1")["msg"], "a");
  EXPECT_EQ(one.getDynamicCardParamsByCardSeq("card2"), json::object());
  DynamicCardContentUpdateEvent none{json::object()};
  EXPECT_EQ(none.getCardShowCount(), 0u);
  EXPECT_FALSE(none.getCardBGColor());
}

}  // namespace
