/*
 * Drives a DynamicCardReceiver with host messages and checks which events come out of its
 * EventBus. The fixture's subscriptions turn each event into a tagged string in `heard`, so tests
 * compare plain lists. One test covers messages that fire events or are ignored, and one covers
 * parameters that throw, first called directly and then through the host's dispatch. The last
 * reads DynamicCardContentUpdateEvent without the bus. `heard` is shared state: clear it before a
 * message and flush the clock before reading it.
 */
#include "app/im/cards/card_events.h"

#include <QByteArray>

#include "app/im/cards/card_app_sources.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/shell/app_runtime.h"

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
  // Clearing first limits the result to this one message, and the flush runs work left on the
  // virtual clock before the list is copied out.
  std::vector<std::string> receive(const std::string& event, std::optional<std::string> params) {
    heard.clear();
    receiver.onReceiveMsg(NA2FrontMessage{event, std::move(params)});
    clock.flush();
    return heard;
  }

  // Must stay declared ahead of `receiver` and `subscriptions`: members are built in this order
  // and destroyed in reverse, so the bus outlives both.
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
  // Guards the row that uses `spaced`: the three ">" bytes fall on a Base64 group boundary and
  // encode as "Pj4+". Without a plus sign the loop would change nothing and the blank would go
  // untested.
  ASSERT_NE(spaced.find('+'), std::string::npos);
  for (char& c : spaced) {
    if (c == '+') c = ' ';
  }
  struct Case {
    std::string event;
    std::optional<std::string> params;
    Heard heard;
  };
  // A missing width still fires, as 0, while a missing browser event or an empty content map fires
  // nothing. Widths show six decimals because std::to_string prints them so. The drop-down message
  // takes plain JSON, the others with parameters take Base64.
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
    // Comparing whole lists also checks order and count: a content change must be heard first as
    // "content:" and then as "panel:", once each.
    EXPECT_EQ(receive(c.event, c.params), c.heard) << c.event << " " << c.params.value_or("-");
  }
}

// Parameters that cannot be read are an error of the message's handling: it fails, fires
// nothing, and through the host's dispatch reaches the engine's report of uncaught errors.
TEST_F(CardEventsTest, MalformedMessagesFailTheirHandling) {
  struct Case {
    std::string event;
    std::optional<std::string> params;
    std::string reason;  // part of the error's text
  };
  const Case cases[] = {
      {"dc_content_changed", std::nullopt, "without parameters"},
      {"dc_content_changed", "not*base64!", "Base64"},
      {"dc_content_changed", base64("\xff\xfe{}"), "UTF-8"},
      {"dc_content_changed", base64("[1,2]"), "object"},
      {"dc_content_changed", base64("{broken"), "JSON"},
      {"dc_card_max_width", base64(R"({"width":"wide"})"), "width"},
      {"dc_card_max_width", std::nullopt, "without parameters"},
      {"dc_browser_event", base64(R"({"event":5})"), "event"},
      {"dc_textfield_request_focus", std::nullopt, "without parameters"},
      {"drop_down_visible_change", R"({"popoverId":"p","visible":"yes"})", "visible"},
      {"drop_down_visible_change", base64(R"({"popoverId":"p"})"), "JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event + " " + c.params.value_or("-"));
    heard.clear();
    try {
      // Only std::runtime_error is caught below, so a raw nlohmann parse error, which derives from
      // std::exception alone, would escape and fail the test.
      receiver.onReceiveMsg(NA2FrontMessage{c.event, c.params});
      ADD_FAILURE() << "handled";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    // Flushed before the check so that an event queued ahead of the throw would still be noticed.
    clock.flush();
    EXPECT_TRUE(heard.empty());
  }

  // The host's road: its channel, then the dispatch that the channel manager falls back to.
  auto& front = AppRuntime::api2FrontImpl();
  Api2Front::setup(&front);
  installCardAppSources(front);
  // The front object comes from AppRuntime and is not owned by this test, so its receiver is saved
  // here and put back at the end.
  const auto savedReceiver = front.deskEventReceiver;
  front.deskEventReceiver = [&front](const NA2FrontMessage& m) {
    return front.toFrontMessageProc(m);
  };
  auto answered = host.toFrontMessage(NA2FrontMessage{"dc_textfield_request_focus", std::nullopt});
  clock.flush();
  // The fixture's handler fills `uncaught`; exactly one entry means the error was reported once
  // and not swallowed by the dispatch.
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("without parameters"), std::string::npos) << uncaught[0];
  front.deskEventReceiver = savedReceiver;
  Api2Front::setup(nullptr);
}

TEST_F(CardEventsTest, ContentUpdateReadingsAndTwoCardSplit) {
  const auto map =
      json::parse(R"({"msg_unique_key":"k","chat_info":{"flag":1,"chat_id":9},)"
                  R"("card_info":[{"card_bg_color":"#FFF","flag":4,"msg":"a"},{"msg":"b"}]})");
  DynamicCardContentUpdateEvent event{map};
  EXPECT_EQ(event.getCardShowCount(), 2u);
  EXPECT_EQ(event.getCardBGColor(), json("#FFF"));
  // The first card's fields are laid over the message's: its flag 4 also replaces the 1 inside
  // chat_info, chat_id 9 stays, and the card_info list is left out.
  EXPECT_EQ(event.getDynamicCardParamsByCardSeq("card1").dump(),
            R"({"msg_unique_key":"k","chat_info":{"flag":4,"chat_id":9},"card_bg_color":"#FFF",)"
            R"("flag":4,"msg":"a"})");
  // The second card has no flag, so chat_info keeps 1. Asked after the first card, this also shows
  // that the earlier call did not write its 4 into the event's own map.
  EXPECT_EQ(event.getDynamicCardParamsByCardSeq("card2")["chat_info"]["flag"], 1);
  EXPECT_EQ(event.getDynamicCardParamsByCardSeq("card3"), json::object());

  DynamicCardContentUpdateEvent one{json::parse(R"({"card_info":[{"msg":"a"}]})")};
  EXPECT_EQ(one.getDynamicCardParamsByCardSeq("card1")["msg"], "a");
  // A sequence name beyond the listed cards gives an empty object, not an error, as "card3" does
  // for two cards.
  EXPECT_EQ(one.getDynamicCardParamsByCardSeq("card2"), json::object());
  DynamicCardContentUpdateEvent none{json::object()};
  EXPECT_EQ(none.getCardShowCount(), 0u);
  EXPECT_FALSE(none.getCardBGColor());
}

}  // namespace
