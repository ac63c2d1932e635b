/*
 * Checks how a workflow card is read from JSON, fetches its template and becomes a card engine of
 * its own. The fixture's helpers build the card's JSON and a matching template, and each test
 * changes only the part it is about. Template queries are asynchronous: the host's answer is set
 * first, then the query starts, and the clock is flushed before the result is read. Name and
 * version tie the steps together, since they form the cache key and must also match the template.
 */
#include "app/im/cards/dc_workflow_card_item.h"

#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/tests/card_fixture.h"

namespace {

class DCWorkflowCardItemTest : public CardTest {
 protected:
  // The card goes in as a string, not as a nested object, so the item has to parse JSON a second
  // time to reach it.
  static json object(const json& card) {
    return json{{"type", "workflow-card"}, {"content", card.dump()}};
  }
  // The three contents cover a usable entry, one of unknown type and an array whose only entry is
  // plain text.
  static json innerCard(json engine) {
    return json{{"contents", json{{"title", json{{"type", "text"}, {"content", "请假"}}},
                                  {"odd", json{{"type", "unknown"}}},
                                  {"list", json{{"type", "array"}, {"a", "text only"}}}}},
                {"engines", json{{"engine", std::move(engine)}}},
                {"tags", json{{"card_id", "wf-1"}, {"agent_id", "88"}}}};
  }
  // The n and v here must equal those of the engine passed to innerCard, or no engine is built
  // from it.
  static std::string templateXml() {
    return R"(<template><engine n="wf" v="3" t="vcengine"><layout><flexbox id="root" )"
           R"(direction="column"/></layout></engine></template>)";
  }
  DynamicCardLogic logic;
};

TEST_F(DCWorkflowCardItemTest, ReadsTheInnerCard) {
  DCWorkflowCardItem item("wf", "", object(innerCard(json{{"n", "wf"}, {"v", "3"}})));
  // The key joins name and version: "wf" and "3" give "wf3".
  EXPECT_EQ(item.getEngineKey(), "wf3");
  EXPECT_EQ(item.getCardId(), "wf-1");
  EXPECT_EQ(item.getAgentId(), "88");
  // The unknown type is left out; the array's text entry gives no child.
  ASSERT_EQ(item._contents.size(), 2u);
  // Contents keep their written order; with "odd" dropped from the middle, "list" moves up to
  // index 1.
  EXPECT_EQ(item._contents[0]->getValue(), "请假");
  auto list = std::dynamic_pointer_cast<ArrayItem>(item._contents[1]);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->items.empty());
  EXPECT_EQ(item.toString(), R"(DCWorkflowCardItem{_contents: 2, _engine: {"n":"wf","v":"3"}})");

  DCWorkflowCardItem empty("e", "", json{{"type", "workflow-card"}});
  EXPECT_TRUE(empty._contents.empty());
  DCWorkflowCardItem notJson("e", "", json{{"content", "{oops"}});
  EXPECT_TRUE(notJson._contents.empty());
  // The log names what the decoder found wrong.
  bool logged = false;
  // "parse" is searched for only from the prefix onwards, so the word earlier in a message does
  // not count.
  for (const auto& m : host.sentMessages("log_event")) {
    const std::string text = m.params.value_or("");
    const auto at = text.find("workflow-card content: ");
    if (at != std::string::npos && text.find("parse", at) != std::string::npos) logged = true;
  }
  EXPECT_TRUE(logged);
  // Unreadable content leaves an empty item, but a tag of the wrong type, here a number for
  // card_id, makes the constructor throw.
  json badTag = innerCard(json::object());
  badTag["tags"]["card_id"] = 5;
  EXPECT_THROW(DCWorkflowCardItem("b", "", object(badTag)), CardContentError);
}

TEST_F(DCWorkflowCardItemTest, TemplateQueryChecksTheCardAndCaches) {
  DCWorkflowCardItem item("wf", "", object(innerCard(json{{"n", "wf"}, {"v", "3"}, {"ts", "t"}})));
  struct Case {
    json answer;
    std::optional<std::string> result;
    bool cached;
  };
  // An answer for another card gives no result and is not cached. One for this card without a
  // template gives an empty string, and that is cached too.
  const std::vector<Case> cases = {
      {json{{"card_id", "other"}, {"template_content", "<t/>"}}, std::nullopt, false},
      {json{{"card_id", "wf-1"}}, std::string(), true},
      {json{{"card_id", "wf-1"}, {"template_content", "<t/>"}}, std::string("<t/>"), true},
  };
  for (const auto& c : cases) {
    // Clears the template cached by the case before, so that the cache check below sees this case
    // alone.
    DynamicEngineLogic::resetForTesting();
    host.answerHostEvent("dc_get_template", Value(c.answer.dump()));
    auto result = engine::toFuture(item.queryEngineTemplate("outer-key"));
    clock.flush();
    EXPECT_EQ(result.get(), c.result) << c.answer.dump();
    // With a ts the key grows to name, version and ts: "wf", "3" and "t" give "wf3t".
    const auto cached = DynamicEngineLogic::getInstance().queryCacheContent("wf3t");
    EXPECT_EQ(cached.has_value(), c.cached);
    if (c.cached) EXPECT_EQ((*cached)["wf3t"], c.answer.value("template_content", ""));
  }
  // card_id and agent_id come from the inner card's tags, while msg_unique_key is the caller's
  // argument passed through.
  const auto sent = json::parse(*host.sentMessages("dc_get_template").back().params);
  EXPECT_EQ(sent, (json{{"n", "wf"},
                        {"v", "3"},
                        {"ts", "t"},
                        {"agent_id", "88"},
                        {"card_id", "wf-1"},
                        {"msg_unique_key", "outer-key"}}));
  // No engine key, no query.
  DCWorkflowCardItem keyless("k", "", object(innerCard(json::object())));
  auto none = engine::toFuture(keyless.queryEngineTemplate("outer-key"));
  clock.flush();
  EXPECT_EQ(none.get(), std::nullopt);
  // Still one request for each of the three cases, so the keyless item sent nothing.
  EXPECT_EQ(host.sentMessages("dc_get_template").size(), 3u);
}

TEST_F(DCWorkflowCardItemTest, BuildsTheInnerEngine) {
  DCWorkflowCardItem item("wf", "", object(innerCard(json{{"n", "wf"}, {"v", "3"}})));
  // An empty template gives no engine, and neither does one whose version differs, as 4 against
  // the template's 3 below.
  EXPECT_EQ(item.transferToDCEngine("", "9", logic), nullptr);
  DCWorkflowCardItem other("wf", "", object(innerCard(json{{"n", "wf"}, {"v", "4"}})));
  EXPECT_EQ(other.transferToDCEngine(templateXml(), "9", logic), nullptr);
  // Held to the end of the test, so the engine built last cannot reuse its address and compare
  // equal.
  auto inner = item.transferToDCEngine(templateXml(), "9", logic);
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->getTagValue("card_id"), "wf-1");
  ASSERT_TRUE(inner->wholeContent.count("title"));
  EXPECT_EQ(inner->wholeContent.at("title")->getValue(), "请假");
  // Each call builds a new engine.
  EXPECT_NE(item.transferToDCEngine(templateXml(), "9", logic), inner);
}

TEST_F(DCWorkflowCardItemTest, ComesFromAMixDataContent) {
  // The JSON is put into the XML unescaped, which works only while the card's text holds no "<" or
  // "&".
  auto doc = parseCardXml("<mix_data id=\"wf\">" +
                          object(innerCard(json{{"n", "wf"}, {"v", "3"}})).dump() + "</mix_data>");
  auto item = std::dynamic_pointer_cast<DCWorkflowCardItem>(
      MixDataItem::createMediaItemFromParser(*doc->firstChildElement()));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->getEngineKey(), "wf3");
}

}  // namespace
