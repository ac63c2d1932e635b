#include "app/im/cards/idc_ability_rich_text.h"

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/richtext/rich_text.h"
#include "app/shell/controls/json_info_extend_text.h"
#include "card_fixture.h"

namespace {

using json = nlohmann::ordered_json;

class IDCAbilityRichTextTest : public CardTest {};

// A mention copied out of a rich-text message carries its record; elsewhere its text.
TEST_F(IDCAbilityRichTextTest, SelectedMentionIsItsRecordInARichTextMessage) {
  struct Case {
    bool richTextMsg;
    bool atAll;
    std::optional<int64_t> imid;
    std::optional<std::string> name;
  };
  const Case cases[] = {{true, true, std::nullopt, std::string("everyone")},
                        {true, true, int64_t{77}, std::string("Pat")},
                        {false, true, std::nullopt, std::string("everyone")}};
  for (const auto& c : cases) {
    DynamicCardLogic logic;
    logic.isRichTextMsg = c.richTextMsg;
    TatItem item(std::string("at"));
    item.atAll = c.atAll;
    item.imid = c.imid;
    item.username = c.name;
    DCTextStyle style;
    DCRichText text;
    text.pieces.push_back(RichTextSpans::getTatRichText(item, 5, 2, style, &logic));
    const std::string selected =
        DCRichTextLayout::selectedText(text, 0, DCRichTextLayout::textLength(text));
    if (c.richTextMsg) {
      const json record{{"type", "at"},
                        {"atId", c.imid ? json(*c.imid) : json()},
                        {"atAll", c.atAll},
                        {"name", *c.name}};
      EXPECT_EQ(selected, jsonInfoText(record)) << c.atAll;
    } else {
      EXPECT_EQ(selected.rfind("@", 0), 0u) << selected;
    }
  }
}

// Records the text each run is handed.
class TextRecorder : public DCEvent {
 public:
  void onEventWithCallBack(const DCEventContext& context) override {
    texts.push_back(context.text.value_or(""));
  }
  std::optional<json> generateEventParamForReport(int, const DCContentMap&) const override {
    return std::nullopt;
  }
  std::string eventKind() const override { return "hover"; }
  std::vector<std::string> texts;
};

// A run shows its hover after the pointer stayed 200 ms and hides it on leaving;
// the person's id goes on as the card gave it.
TEST_F(IDCAbilityRichTextTest, HoverShowsAfterTheDelayAndCarriesThePersonsId) {
  struct Case {
    int64_t stayMs;
    json hoverData;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {150, json{{"id", "u1"}}, {}},
      {250,
       json{{"id", "u1"}},
       {R"({"show":true,"uid":"u1","source":"4"})", R"({"show":false,"uid":"u1","source":"4"})"}},
      {250,
       json{{"id", 42}},
       {R"({"show":true,"uid":42,"source":"4"})", R"({"show":false,"uid":42,"source":"4"})"}},
      {250,
       json::object(),
       {R"({"show":true,"uid":"","source":"4"})", R"({"show":false,"uid":"","source":"4"})"}},
  };
  for (const auto& c : cases) {
    auto recorder = std::make_shared<TextRecorder>();
    auto engine = std::make_shared<DynamicCardEngine>("vcengine", "n", "1");
    engine->eventMap.emplace();
    (*engine->eventMap)["h"] = recorder;
    ChatInfo chat;
    chat.chatType = 2;
    chat.engine = engine;
    DynamicCardLogic logic;
    auto span = std::make_shared<RichTextSpan>(std::string("run"), 0xFF000000u, 14.0, chat,
                                               std::nullopt, std::nullopt, false, false, false,
                                               false, &logic, c.hoverData, std::string("h"));
    const DCInlinePiece piece = span->buildSpan();
    piece.onHoverEnter();
    clock.advance(c.stayMs);
    piece.onHoverExit();
    EXPECT_EQ(recorder->texts, c.texts) << c.stayMs << " " << c.hoverData.dump();
  }
}

// The "more" link logs every pointer movement over it as "onEnter", and its
// leaving as "onExit".
TEST_F(IDCAbilityRichTextTest, TheMoreLinkLogsEveryMovementOverIt) {
  DynamicCardLogic logic;
  auto more = std::make_shared<MoreSpan>(ChatInfo{}, std::string("more"), 0xFF000000u, 14.0, false,
                                         std::nullopt, std::nullopt, &logic);
  const DCInlinePiece piece = more->buildSpan();
  ASSERT_TRUE(piece.onHoverMove);
  ASSERT_TRUE(piece.onHoverExit);
  if (piece.onHoverEnter) piece.onHoverEnter();
  for (int i = 0; i < 3; ++i) piece.onHoverMove();
  piece.onHoverExit();
  clock.runUntilIdle();
  std::vector<std::string> lines;
  for (const auto& m : host.sentMessages("log_event")) {
    const std::string msg = json::parse(m.params.value_or("{}")).value("msg", "");
    if (msg.rfind("[MoreSpan]", 0) == 0) lines.push_back(msg);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"[MoreSpan]--onEnter", "[MoreSpan]--onEnter",
                                             "[MoreSpan]--onEnter", "[MoreSpan]--onExit"}));
}

// A tapped link opens its address with a scheme in front when it has none;
// what the link lacks (its id, open type, agent) goes to the host as null.
TEST_F(IDCAbilityRichTextTest, LinkTapOpensTheBrowserWithTheCompletedAddress) {
  struct Case {
    std::string ref;
    std::optional<std::string> openType;
    std::string actionData;
  };
  const Case cases[] = {
      {"kb.example/p?a=1&b=#x", std::string("S"),
       R"({"id":null,"url":"https://kb.example/p?a=1&b=#x","open_type":"S","agent_id":null})"},
      {"velacord://chat/5", std::nullopt,
       R"({"id":null,"url":"velacord://chat/5","open_type":null,"agent_id":null})"},
      {"http://a.example", std::string("N"),
       R"({"id":null,"url":"http://a.example","open_type":"N","agent_id":null})"},
  };
  size_t done = 0;
  for (const auto& c : cases) {
    DynamicCardLogic logic;
    logic.msgUniqueKey = "key-7";
    UrlItem item(std::string("link"));
    item.title = "Help";
    Selector s;
    s.mRef = c.ref;
    s.mOpenType = c.openType;
    item.mSelectors.push_back(s);
    ChatInfo chat;
    const DCInlinePiece piece =
        RichTextSpans::getUrlRichText(item, item.key, std::nullopt, chat, 14, std::nullopt, &logic);
    ASSERT_TRUE(piece.onTap) << c.ref;
    piece.onTap();
    clock.flush();
    std::vector<json> opened;
    for (const auto& request : sentActions()) {
      if (request["action"] == "open_browser") opened.push_back(request);
    }
    ASSERT_EQ(opened.size(), ++done) << c.ref;
    EXPECT_EQ(opened.back()["msg_unique_key"], "key-7");
    EXPECT_EQ(opened.back()["action_data"].dump(), c.actionData) << c.ref;
  }
}

// A tapped run runs the engine's event of its click with its click data,
// under the chat's chat-type code; without a chat type nothing runs.
TEST_F(IDCAbilityRichTextTest, RunTapRunsItsClickEventWithItsData) {
  class Recorder : public TextRecorder {
   public:
    void onEventWithCallBack(const DCEventContext& context) override {
      TextRecorder::onEventWithCallBack(context);
      keys.push_back(context.differKey);
    }
    std::vector<int> keys;
  };
  struct Case {
    std::optional<std::string> click;
    std::optional<int64_t> chatType;
    bool tappable;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {std::string("ev"), int64_t{6}, true, {2}},
      {std::string("ev"), int64_t{7}, true, {7}},
      {std::string("ev"), int64_t{3}, true, {1}},
      {std::string("ev"), std::nullopt, true, {}},
      {std::string("other"), int64_t{2}, false, {}},
      {std::nullopt, int64_t{2}, false, {}},
  };
  for (const auto& c : cases) {
    auto recorder = std::make_shared<Recorder>();
    auto engine = std::make_shared<DynamicCardEngine>("vcengine", "n", "1");
    engine->eventMap.emplace();
    (*engine->eventMap)["ev"] = recorder;
    ChatInfo chat;
    chat.chatType = c.chatType;
    chat.engine = engine;
    DynamicCardLogic logic;
    auto span = std::make_shared<RichTextSpan>(std::string("run"), 0xFF000000u, 14.0, chat,
                                               c.click, std::string("100% & #1"), false, false,
                                               false, false, &logic, std::nullopt, std::nullopt);
    const DCInlinePiece piece = span->buildSpan();
    EXPECT_EQ(static_cast<bool>(piece.onTap), c.tappable) << c.click.value_or("-");
    EXPECT_EQ(piece.clickCursor, c.tappable);
    if (piece.onTap) piece.onTap();
    EXPECT_EQ(recorder->keys, c.keys) << c.click.value_or("-");
    if (!c.keys.empty()) EXPECT_EQ(recorder->texts, std::vector<std::string>{"100% & #1"});
  }
}

}  // namespace
