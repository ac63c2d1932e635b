/*
 * Checks how a card engine is built from a message, a template and dynamic data, and how it
 * behaves afterwards. The message and template are parsed, a supported version is chosen, and its
 * layout, views, events and differs are bound together; later updates change the content layers
 * that merge into wholeContent. Most tests go through build() with the stored template, while the
 * parser tests feed small XML snippets straight to one parser. Order matters throughout: tags
 * count only once engines exist, the first forward takes a view, and the last build sets the
 * resource folder.
 */
#include "app/im/cards/dynamic_card_engine.h"

#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/idc_ability_theme_able.h"
#include "app/im/cards/msg_parser.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/im/cards/tests/recording_event.h"

namespace {

class DynamicCardEngineTest : public CardTest {
 protected:
  DynamicCardEngineTest() {
    RecordingEvent::registerKind();
    // The recorded runs are shared between tests, so what an earlier test left must be cleared.
    RecordingEvent::runs().clear();
  }
  std::shared_ptr<DynamicCardEngine> build(const std::string& msg, json dynamic = json::object()) {
    return DynamicCardEngine::buildEngine(std::string(VELACORD_TEST_DATA) + "/card_res", msg,
                                          fixture("template.xml"), dynamic);
  }
  static std::string text(const DynamicCardEngine& e, const std::string& key) {
    auto found = e.wholeContent.find(key);
    return found == e.wholeContent.end() ? "<none>" : found->second->getValue();
  }
};

TEST_F(DynamicCardEngineTest, ServiceMessageChoosesTheSupportedEngineAndReadsTheCardPart) {
  auto engine = build(fixture("message.xml"));
  EXPECT_EQ(engine->version, "40");
  EXPECT_EQ(engine->type, "vcengine");
  EXPECT_EQ(engine->getTagValue("card_id"), "card-1");
  // The card id is written as it is, while the token is replaced by stars.
  EXPECT_EQ(engine->getEngineDescription(), "cardId=card-1,token=***");
  EXPECT_EQ(text(*engine, "title"), "message title");
  EXPECT_EQ(text(*engine, "progress"), "20");
  EXPECT_EQ(text(*engine, "mine"), "for me");
  EXPECT_EQ(text(*engine, "theirs"), "<none>");
  EXPECT_EQ(text(*engine, "tag1"), "urgent");
  EXPECT_EQ(engine->wholeContent.at("more")->getValueWithMethodName("url"),
            "https://a.example/mac");
  EXPECT_EQ(engine->resDir, std::string(VELACORD_TEST_DATA) + "/card_res");
}

// The resource folder belongs to the window engine: the last build names it,
// also when it fails, and the views of an engine found in a template load
// their local images from it.
TEST_F(DynamicCardEngineTest, LocalImagesComeFromTheFolderOfTheLastBuild) {
  const std::string tpl =
      "<t><engine t=\"vcengine\" n=\"wf\" v=\"3\"><layout><flexbox id=\"r\">"
      "<item view=\"pic\"/></flexbox></layout><views>"
      "<imageview id=\"pic\" local=\"a.png\" width=\"10\" height=\"10\"/></views></engine></t>";
  // The engine is looked up again on each call, so the path reflects the folder in force at that
  // moment. The arguments hold plain pointers to chat, logic and contents, which therefore have to
  // live until getView() returns.
  auto imageOf = [&]() {
    auto found = DynamicCardEngine::findEngineFromTemplate(tpl, "wf", "3");
    EXPECT_TRUE(found);
    // A failed EXPECT does not leave the function, and ASSERT cannot be used in a lambda that
    // returns a value, so the null case needs its own return.
    if (!found) return std::string("<no engine>");
    ChatInfo chat;
    chat.engine = found;
    DynamicCardLogic logic;
    ViewBuildArgs args;
    args.contents = &found->wholeContent;
    args.chatInfo = &chat;
    args.logic = &logic;
    auto widget = found->getWidget("pic");
    EXPECT_TRUE(widget);
    auto view = widget ? widget->getView(args) : nullptr;
    return view ? view->imagePath : std::string("<no view>");
  };
  const std::string res = std::string(VELACORD_TEST_DATA) + "/card_res";
  build(fixture("message.xml"));
  EXPECT_EQ(imageOf(), res + "/images/a.png");
  const std::string other = dir.path().toStdString() + "/other_res";
  // The flag 3 is not one of the card's flags, so the build throws, yet the folder it was given is
  // already in force for the lookup below.
  EXPECT_THROW(DynamicCardEngine::buildEngine(other, "<dynamic_card><text cfn=\"3\"/></dynamic_card>",
                                              fixture("template.xml"), json::object()),
               CardBuildError);
  EXPECT_EQ(imageOf(), other + "/images/a.png");
}

TEST_F(DynamicCardEngineTest, WalkRootIsTheFirstChildNodeOfTheMessage) {
  const std::string compact =
      "<msg><text cfn=\"8\"><contents><text id=\"title\" c=\"m\"/></contents>"
      "<tags><tag name=\"card_id\" value=\"c\"/></tags></text></msg>";
  auto engine = build(compact);
  EXPECT_EQ(text(*engine, "title"), "m");
  // Tags met before the engines were parsed reach no engine.
  EXPECT_EQ(engine->getTagValue("card_id"), std::nullopt);
  // White space before the card's text element is the first child node:
  // nothing is walked, so the message's contents, tags and personal contents
  // reach no engine and the template's contents show.
  const std::string spaced =
      "<msg>\n   <text cfn=\"8\">\n<contents><text id=\"title\" c=\"m\"/></contents>"
      "<engines/><tags><tag name=\"card_id\" value=\"c\"/></tags></text></msg>";
  auto unwalked = build(spaced);
  EXPECT_EQ(text(*unwalked, "title"), "template title");
  EXPECT_EQ(unwalked->getTagValue("card_id"), std::nullopt);
  // A bare dynamic_card root feeds its own text elements into the fallback list.
  auto bare = build(
      "<dynamic_card><engines/><contents><text id=\"title\" c=\"d\"/></contents>"
      "<tags><tag name=\"card_id\" value=\"z\"/></tags></dynamic_card>");
  EXPECT_EQ(text(*bare, "title"), "d");
  // The engines element comes before the tags here, so an engine exists by the time the tag is
  // read; in the compact message above there was none yet.
  EXPECT_EQ(bare->getTagValue("card_id"), "z");
  // A msg whose first child has no children: the template's contents only.
  auto empty = build("<msg><text cfn=\"8\"/></msg>");
  EXPECT_EQ(text(*empty, "title"), "template title");
}

TEST_F(DynamicCardEngineTest, VersionChoice) {
  struct Case {
    std::string versions;
    std::optional<std::string> chosen;
  };
  // The newest accepted version lies at 42 or above and below 45: "45,40" skips its first entry,
  // and 45 alone leaves nothing to choose. A version that is not a number is accepted.
  const Case cases[] = {{"45,40", "40"}, {"45", std::nullopt}, {"abc,45", "abc"}, {"42,41", "42"}};
  for (const auto& c : cases) {
    std::string tpl = "<t>";
    size_t start = 0;
    for (;;) {
      // For "45,40" the first round takes "45" and moves to position 3. The second finds no comma,
      // and substr() cuts the oversized length at the end of the string, giving "40".
      const auto comma = c.versions.find(',', start);
      tpl += "<engine n=\"e\" v=\"" + c.versions.substr(start, comma - start) +
             "\"><layout><flexbox id=\"r\"/></layout></engine>";
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    tpl += "</t>";
    MsgParser parser;
    auto engine = parser.parseMsgEngineWithBuildInFlag("<msg><text cfn=\"8\"/></msg>", tpl);
    // The parser signals that no version fits by returning no card engine, while buildEngine()
    // turns the same case into an exception.
    auto card = std::dynamic_pointer_cast<DynamicCardEngine>(engine);
    if (c.chosen) {
      ASSERT_TRUE(card) << c.versions;
      EXPECT_EQ(card->version, *c.chosen);
    } else {
      EXPECT_FALSE(card) << c.versions;
      EXPECT_THROW(
          DynamicCardEngine::buildEngine(std::nullopt, "<msg><text cfn=\"8\"/></msg>", tpl, {}),
          CardBuildError);
    }
  }
  // White space of every kind around the template is trimmed away.
  MsgParser spaced;
  // Several of these spaces take more than one byte in UTF-8, so trimming byte by byte with the
  // ASCII blanks alone would leave them in front of the markup.
  spaced.parseEnginesFromTemplate(
      "\u00A0\u3000 \t<t><engine t=\"vcengine\" n=\"e\" v=\"1\"><layout><flexbox id=\"r\"/>"
      "</layout></engine></t>\u3000\u2028");
  ASSERT_EQ(spaced.engines.size(), 1u);
  EXPECT_EQ(spaced.engines[0]->name, "e");
  // An empty message is a build error, while broken XML surfaces as an XML error, so callers can
  // tell the two apart.
  EXPECT_THROW(build(""), CardBuildError);
  EXPECT_THROW(build("<msg><text cfn=\"8\"><contents>"), CardXmlError);
}

// A document is read however long it is or however many nodes it has; only
// its nesting is bounded.
TEST_F(DynamicCardEngineTest, ALargeDocumentIsReadWhole) {
  std::string xml = "<contents>";
  for (int i = 0; i < 250000; ++i) xml += "<t k=\"k" + std::to_string(i) + "\"/>";
  xml += "<big>" + std::string(5 * 1024 * 1024, 'x') + "</big></contents>";
  const auto doc = parseCardXml(xml);
  const auto root = doc->firstChildElement();
  ASSERT_TRUE(root);
  // 250000 small elements plus the big one.
  EXPECT_EQ(root->children.size(), 250001u);
  EXPECT_EQ(root->children.back()->innerText().size(), 5u * 1024 * 1024);
  std::string deep;
  // The loop includes the limit itself, so it nests one element more than the allowed depth.
  for (int i = 0; i <= kCardXmlMaxDepth; ++i) deep = "<a>" + deep + "</a>";
  EXPECT_THROW(parseCardXml(deep), CardXmlError);
}

TEST_F(DynamicCardEngineTest, FindEngineFromTemplateTakesTheHighestNewerVersion) {
  auto tpl = [](std::vector<std::string> versions) {
    std::string t = "<t>";
    for (const auto& v : versions) {
      t += "<engine t=\"vcengine\" n=\"e\" v=\"" + v +
           "\"><layout><flexbox id=\"r\"/></layout></engine>";
    }
    return t + "</t>";
  };
  // An exact match wins even when a newer version is present. Otherwise the highest newer
  // supported version is taken, never an older one: asked for 30, the pair 31 and 35 gives 35, 25
  // gives nothing, and 45 is beyond what is supported.
  EXPECT_EQ(DynamicCardEngine::findEngineFromTemplate(tpl({"31", "35"}), "e", "30")->version, "35");
  EXPECT_EQ(DynamicCardEngine::findEngineFromTemplate(tpl({"30", "35"}), "e", "30")->version, "30");
  EXPECT_EQ(DynamicCardEngine::findEngineFromTemplate(tpl({"25"}), "e", "30"), nullptr);
  EXPECT_EQ(DynamicCardEngine::findEngineFromTemplate(tpl({"45"}), "e", "30"), nullptr);
  EXPECT_EQ(DynamicCardEngine::findEngineFromTemplate("", "e", "30"), nullptr);
}

TEST_F(DynamicCardEngineTest, LayoutViewsEventsAndDiffersAreBound) {
  auto engine = build(fixture("message.xml"));
  ASSERT_TRUE(engine->rootGroup);
  EXPECT_EQ(engine->rootGroup->key, "root");
  EXPECT_EQ(engine->rootGroup->_widthDesktop, 480);
  EXPECT_EQ(engine->rootGroup->_appearEventInterval, 300000);
  EXPECT_FALSE(engine->rootGroup->showBorder);
  EXPECT_EQ(engine->rootGroup->showMark, 3);
  // Layout order: root, the line's item, the row, the bar's item.
  std::vector<std::string> order;
  for (const auto& w : *engine->layoutWidgets) order.push_back(*w->key);
  EXPECT_EQ(order, (std::vector<std::string>{"root", "i_line", "row1", "i_bar"}));

  // A view placed by an item is found through its forward.
  auto lineItem = std::dynamic_pointer_cast<DCWidgetForward>(engine->getWidget("line1"));
  ASSERT_TRUE(lineItem);
  EXPECT_EQ(lineItem->key, "i_line");
  auto line = lineItem->target();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->getWidgetType(), "line");
  EXPECT_EQ(line->getRawAttr("grow"), "0");  // the item's attributes win
  EXPECT_EQ(engine->viewMap.count("orphan"), 1u);
  EXPECT_EQ(engine->viewMap.count("u1"), 0u);
  // The menu is present but has no entries, which is different from having no menu at all.
  EXPECT_TRUE(engine->msgMenus && engine->msgMenus->empty());

  // Differs: chat type 2 changes the bar's percent and rebinds the row's click.
  auto bar = engine->getWidget("bar1");
  auto* forward = dynamic_cast<DCWidgetForward*>(bar.get());
  ASSERT_TRUE(forward && forward->target());
  // Code 2 has its own value; codes without one fall back to the attribute as written. The result
  // is still the raw expression, since getRawAttr functions do not resolve it.
  EXPECT_EQ(forward->target()->getRawAttrWithDiffkey("percent", 2), "75");
  EXPECT_EQ(forward->target()->getRawAttrWithDiffkey("percent", 1), "${progress.content}");
  EXPECT_EQ(forward->target()->getRawAttrWithDiffkey("percent", 7), "${progress.content}");
  EXPECT_EQ(engine->getEvent("ev_click")->getRawAttrWithDiffkey("method", 7), "service_vote");
  EXPECT_EQ(engine->getEvent("ev_click")->getRawAttrWithDiffkey("method", 1), "vote");

  auto row = engine->getWidget("row1");
  const auto& contents = engine->wholeContent;
  // The row's own click comes wrapped in a forward that points to the shared event. For chat type
  // 2 the differ names another event, which is returned directly and without a wrapper.
  auto own = std::dynamic_pointer_cast<DCEventForward>(
      row->getEventWithDiffKey("click", 1, engine.get(), contents));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->forwardedEvent, engine->getEvent("ev_click"));
  EXPECT_EQ(row->getEventWithDiffKey("click", 2, engine.get(), contents),
            engine->getEvent("ev_group"));
  EXPECT_EQ(row->getEventWithDiffKey("hover_over", 1, engine.get(), contents), nullptr);
}

// Each step adds a higher layer that sets the same title, so the visible value shows which layer
// wins: template, message, personal, then temporary.
TEST_F(DynamicCardEngineTest, LayerOrder) {
  auto engine = build(fixture("message.xml"));
  EXPECT_EQ(text(*engine, "title"), "message title");  // message over template
  engine->updateContent(
      json{{"personal_msg_content", "<contents><text id=\"title\" c=\"personal\"/></contents>"}});
  EXPECT_EQ(text(*engine, "title"), "personal");
  auto temp = std::make_shared<TextItem>("title");
  temp->content = "temporary";
  engine->addTemporaryContents({{"title", temp}}, true);
  EXPECT_EQ(text(*engine, "title"), "temporary");
  // With the flag true, no item that hides the thinking part is added.
  EXPECT_EQ(text(*engine, "status_info_1_install"), "<none>");
  // Thinking hidden: its two items, unless the caller gives its own.
  auto own = std::make_shared<TextItem>("status_info_1_install");
  own->content = "1";
  engine->addTemporaryContents({{"status_info_1_install", own}}, false);
  // The caller's value is kept over the one the engine would add, while the arrow image, which the
  // caller did not give, is filled in by the engine.
  EXPECT_EQ(text(*engine, "status_info_1_install"), "1");
  EXPECT_EQ(text(*engine, "think_arrow_img"), "ast/arrow_down.png");
  // The second call replaced the temporary layer and did not add to it, so the earlier temporary
  // title is gone and the personal one shows again.
  EXPECT_EQ(text(*engine, "title"), "personal");
}

TEST_F(DynamicCardEngineTest, UpdateForms) {
  auto engine = build(fixture("message.xml"));
  // Form A: a data load by card id, falling through to the token when empty.
  engine->updateContent(
      json{{"data_load",
            json{{"card-1", "<result><contents><text id=\"a\" c=\"by id\"/></contents></result>"},
                 {"tok-1", "<contents><text id=\"a\" c=\"by token\"/></contents>"}}}});
  EXPECT_EQ(text(*engine, "a"), "by id");
  // The empty entry for the card id does not count as an answer, so the token's entry is used. The
  // texts are also found under a different wrapper: data here, result with contents above.
  engine->updateContent(
      json{{"data_load",
            json{{"card-1", ""}, {"tok-1", "<data><text id=\"a\" c=\"by token\"/></data>"}}}});
  EXPECT_EQ(text(*engine, "a"), "by token");
  // A data load then personal contents in one map: the personal layer ends with the latter only.
  engine->updateContent(json{{"data_load", "<contents><text id=\"a\" c=\"load\"/></contents>"},
                             {"personal_msg_content", "<item><text id=\"b\" c=\"pc\"/></item>"}});
  // Personal contents replace the layer and are not merged into it, so the loaded item disappears.
  EXPECT_EQ(text(*engine, "a"), "<none>");
  EXPECT_EQ(text(*engine, "b"), "pc");
  // Form B: a result without success changes nothing.
  engine->updateContent(json{{"personal_msg_content_changed",
                              "<result><data><text id=\"b\" c=\"changed\"/></data></result>"}});
  EXPECT_EQ(text(*engine, "b"), "pc");
  // The same kind of result is accepted once it carries success="true".
  engine->updateContent(
      json{{"personal_msg_content_changed",
            "<result success=\"true\"><data><personal_msg_content_changed>"
            "<text id=\"b\" c=\"changed\"/></personal_msg_content_changed></data></result>"}});
  EXPECT_EQ(text(*engine, "b"), "changed");
  // Form C: dynamic contents.
  engine->updateContent(
      json{{"dynamic_content",
            "<dynamic_content_changed><text id=\"d\" c=\"dyn\"/></dynamic_content_changed>"}});
  EXPECT_EQ(text(*engine, "d"), "dyn");
  // An empty list of content objects changes nothing.
  engine->updateContent(json::object(), std::vector<DCContentPtr>{});
  EXPECT_EQ(text(*engine, "b"), "changed");
  // A value that is not text and a text that is not complete XML fail with different exceptions.
  EXPECT_THROW(engine->updateContent(json{{"dynamic_content", 5}}), CardContentError);
  EXPECT_THROW(engine->updateContent(json{{"dynamic_content", "<contents>"}}), CardXmlError);
}

// The dynamic layer follows the content version of the card's tags: the
// first complete set of tags fixes it; only a strictly newer one clears the layer.
TEST_F(DynamicCardEngineTest, DynamicContentsFollowTheContentVersion) {
  auto engine = build(R"(<msg><text cfn="8" c="card">
    <engines><engine t="vcengine" n="vote" v="40"/></engines>
    <tags>
      <tag name="content_id" value="c-9"/><tag name="agent_id" value="77"/>
      <tag name="version" value="3"/><tag name="type" value="2"/>
    </tags></text></msg>)",
                      json{{"dynamic_content", "<contents><text id=\"d\" c=\"dyn\"/></contents>"}});
  // The tags complete the tuple for the first time during the build, and this does not clear the
  // dynamic contents passed to that same build.
  ASSERT_TRUE(engine->dynamicContentTuple);
  EXPECT_EQ(engine->dynamicContentTuple->contentId, "c-9");
  EXPECT_EQ(engine->dynamicContentTuple->version, 3);
  EXPECT_EQ(engine->dynamicContentTuple->type, 2);
  EXPECT_EQ(engine->dynamicContentTuple->agentId, 77);
  // An update of the same version keeps the layer.
  engine->updateContent(json::object());
  EXPECT_EQ(text(*engine, "d"), "dyn");
  // The values are content id, type, version and agent id, in that order. Version 3 equals the one
  // held, so the layer stays.
  engine->updateDynamicContents(DynamicContentTuple{"c-9", 2, 3, 77});
  EXPECT_EQ(engine->dynamicContents.size(), 1u);
  // An older version changes neither the stored tuple nor the layer.
  engine->updateDynamicContents(DynamicContentTuple{"c-9", 2, 2, 77});
  EXPECT_EQ(engine->dynamicContentTuple->version, 3);
  EXPECT_EQ(engine->dynamicContents.size(), 1u);
  // A newer one is kept and empties the layer.
  engine->updateDynamicContents(DynamicContentTuple{"c-9", 2, 4, 77});
  EXPECT_EQ(engine->dynamicContentTuple->version, 4);
  EXPECT_TRUE(engine->dynamicContents.empty());
  // Later tags do not replace a tuple the engine has.
  engine->addTags({{"content_id", "c-9"}, {"agent_id", "77"}, {"version", "9"}, {"type", "2"}});
  EXPECT_EQ(engine->dynamicContentTuple->version, 4);
  // Without a complete set of tags there is no tuple until one comes.
  auto bare = build(fixture("message.xml"));
  EXPECT_FALSE(bare->dynamicContentTuple);
  // The type is missing, so three of the four tags are not enough. Below, a type of "0" counts as
  // given.
  bare->addTags({{"content_id", "c-1"}, {"agent_id", "5"}, {"version", "1"}});
  EXPECT_FALSE(bare->dynamicContentTuple);
  bare->addTags({{"content_id", "c-1"}, {"agent_id", "5"}, {"version", "1"}, {"type", "0"}});
  ASSERT_TRUE(bare->dynamicContentTuple);
  EXPECT_EQ(bare->dynamicContentTuple->version, 1);
}

TEST_F(DynamicCardEngineTest, DifferPlatformsAndChatTypes) {
  struct Case {
    std::string element;
    std::vector<int> codes;
  };
  // Code 7 appears only when no chat type is named, and the codes come in the order 7, 2, 1. An
  // empty chattype is not the same as a missing one: it matches nothing. "subgroups" yields code 2
  // just as "group" does, and a platform list matches when macos is among its names.
  const Case cases[] = {
      {"<differ><v id=\"a\"/></differ>", {7, 2, 1}},
      {"<differ chattype=\"group,person\"><v id=\"a\"/></differ>", {2, 1}},
      {"<differ chattype=\"subgroups\"><v id=\"a\"/></differ>", {2}},
      {"<differ chattype=\"\"><v id=\"a\"/></differ>", {}},
      {"<differ platform=\"android\"><v id=\"a\"/></differ>", {}},
      {"<differ platform=\"ios,macos\"><v id=\"a\"/></differ>", {7, 2, 1}},
      {"<notdiffer><v id=\"a\"/></notdiffer>", {}},
  };
  for (const auto& c : cases) {
    const auto doc = parseCardXml(c.element);
    std::vector<int> codes;
    for (const auto& d : DifferParser().parseXml(*doc->firstChildElement()))
      codes.push_back(d->diffKey);
    EXPECT_EQ(codes, c.codes) << c.element;
  }
  // Two entries with the same id in one differ are merged, even though their element names differ.
  // The later one wins attribute by attribute: x stays "1" from the first, y becomes "2" from the
  // second.
  const auto merged = parseCardXml(
      "<differ chattype=\"group\"><v id=\"a\" x=\"1\" y=\"1\"/><w id=\"a\" y=\"2\"/></differ>");
  const auto differs = DifferParser().parseXml(*merged->firstChildElement());
  ASSERT_EQ(differs.size(), 1u);
  EXPECT_EQ(differs[0]->diffBasicMap.at("a")->getRawAttr("x"), "1");
  EXPECT_EQ(differs[0]->diffBasicMap.at("a")->getRawAttr("y"), "2");
  const auto noId = parseCardXml("<differ><v x=\"1\"/></differ>");
  EXPECT_THROW(DifferParser().parseXml(*noId->firstChildElement()), CardParseError);
  // Without a chat type the children are not read, so one without id is no fault.
  const auto noType = parseCardXml("<differ chattype=\"\"><v x=\"1\"/></differ>");
  EXPECT_TRUE(DifferParser().parseXml(*noType->firstChildElement()).empty());
  std::vector<std::string> lines;
  // The log lines are read back from the messages sent to the host, whose parameters are JSON text
  // with the line under "msg". An element without a platform attribute logs the word null in its
  // place.
  for (const auto& m : host.sentMessages("log_event"))
    lines.push_back(json::parse(*m.params).at("msg").get<std::string>());
  for (const char* line : {"[DifferParser]--platform null params matched",
                           "[DifferParser]--platform ios,macos params matched",
                           "[DifferParser]--platform android params not matched"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
}

// The message menu is parsed unless "show_menus" says otherwise; a card
// part's own text, met first, must carry one of the card's flags.
TEST_F(DynamicCardEngineTest, MenusFlagsAndCardPartTexts) {
  auto withMenu = [](const std::string& menu) {
    return "<t><engine n=\"e\" v=\"1\"><layout><flexbox id=\"r\"/></layout>" + menu +
           "</engine></t>";
  };
  const std::string message = "<msg><text cfn=\"8\"><engines/></text></msg>";
  struct Case {
    std::string menu;
    bool present;
  };
  // Once the attribute is given, only "true" and "1" keep the menu: "yes" drops it just as "0"
  // does. Leaving out the attribute, or the whole element, keeps it.
  const Case cases[] = {{"", true},
                        {"<msg_menu/>", true},
                        {"<msg_menu show_menus=\"true\"/>", true},
                        {"<msg_menu show_menus=\"1\"/>", true},
                        {"<msg_menu show_menus=\"0\"/>", false},
                        {"<msg_menu show_menus=\"false\"/>", false},
                        {"<msg_menu show_menus=\"yes\"/>", false}};
  for (const auto& c : cases) {
    auto engine = DynamicCardEngine::buildEngine(std::nullopt, message, withMenu(c.menu), {});
    EXPECT_EQ(engine->msgMenus.has_value(), c.present) << c.menu;
  }
  const std::string tpl = withMenu("");
  // Both flags are accepted for a card part's own text; the flag 3 below is refused when it comes
  // first.
  for (const char* cfn : {"8", "14"}) {
    auto engine = DynamicCardEngine::buildEngine(
        std::nullopt, std::string("<dynamic_card><text cfn=\"") + cfn + "\"/><engines/></dynamic_card>",
        tpl, {});
    EXPECT_EQ(engine->name, "e") << cfn;
  }
  EXPECT_THROW(DynamicCardEngine::buildEngine(
                   std::nullopt, "<dynamic_card><text cfn=\"3\"/><engines/></dynamic_card>", tpl, {}),
               CardBuildError);
  // Once the fallback list holds an item, later texts of any flag are no fault.
  auto engine = DynamicCardEngine::buildEngine(
      std::nullopt, "<dynamic_card><text cfn=\"8\"/><text cfn=\"3\"/><engines/></dynamic_card>",
      tpl, {});
  EXPECT_EQ(engine->name, "e");
}

// Only the first forward naming a view takes it; a differ entry that names
// both a view and an event goes to the view, one naming nothing is dropped.
TEST_F(DynamicCardEngineTest, FirstForwardTakesTheViewAndDiffersPreferViews) {
  auto engine = DynamicCardEngine::buildEngine(
      std::nullopt, "<msg><text cfn=\"8\"><engines/></text></msg>",
      "<t><engine n=\"e\" v=\"1\"><layout><flexbox id=\"r\">"
      "<item id=\"first\" view=\"v\"/><item id=\"second\" view=\"v\"/></flexbox></layout>"
      "<views><line id=\"v\" color=\"#000000\"/></views>"
      "<events><interactive_msg id=\"v\"/></events>"
      "<differs><differ chattype=\"group\"><line id=\"v\" color=\"#FF0000\"/>"
      "<line id=\"nothing\" color=\"#00FF00\"/></differ></differs></engine></t>",
      {});
  // Index 0 is the root flexbox, so the two items are at 1 and 2.
  auto first = std::dynamic_pointer_cast<DCWidgetForward>(engine->layoutWidgets->at(1));
  auto second = std::dynamic_pointer_cast<DCWidgetForward>(engine->layoutWidgets->at(2));
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->target());
  // The second item stays in the layout without a target, so code that walks the widgets has to
  // expect a null target.
  EXPECT_FALSE(second->target());
  // Taking a view removes it from the map, which is why the second item can no longer find it.
  EXPECT_EQ(engine->viewMap.count("v"), 0u);
  EXPECT_EQ(first->target()->getRawAttrWithDiffkey("color", 2), "#FF0000");
  EXPECT_EQ(first->target()->getRawAttrWithDiffkey("color", 1), "#000000");
  // The event with the same key received nothing from the differ entry, as the view had already
  // claimed it.
  EXPECT_EQ(engine->getEvent("v")->getRawAttrWithDiffkey("color", 2), std::nullopt);
  EXPECT_EQ(engine->getWidget("nothing"), nullptr);
}

TEST_F(DynamicCardEngineTest, UnknownViewIsSkippedWithItsWarning) {
  const auto doc = parseCardXml(R"(<views><blink id="b"/><label id="l"/></views>)");
  // The unknown element costs only itself: the label after it is still parsed, and the skip is
  // reported through the host's log.
  const auto views = WidgetParser().parseXml(*doc->firstChildElement(), LayoutParser());
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0]->key, "l");
  std::vector<std::string> lines;
  for (const auto& m : host.sentMessages("log_event"))
    lines.push_back(json::parse(*m.params).at("msg").get<std::string>());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[WidgetParser]--parseXml dcWidget is Null"),
            lines.end());
}

// The layout root's own values: the appear interval in milliseconds (300 s
// when an appear event has none), the border flag from "true" or "1" only.
TEST_F(DynamicCardEngineTest, LayoutRootValues) {
  // An interval counts even without an appear event, so "5" becomes 5000 either way. One that is
  // not a number, "x", falls back to 300000 when an appear event is set. A border flag of "yes"
  // turns the border off, while leaving it out keeps the border on.
  struct Case {
    const char* attrs;
    int64_t interval;
    bool border;
  } cases[] = {
      {"", 0, true},
      {R"(appear="ev")", 300000, true},
      {R"(appear="ev" appear_interval="5")", 5000, true},
      {R"(appear_interval="5")", 5000, true},
      {R"(appear="ev" appear_interval="x")", 300000, true},
      {R"(show_border="0")", 0, false},
      {R"(show_border="yes")", 0, false},
      {R"(show_border="1")", 0, true},
  };
  for (const auto& c : cases) {
    // The attributes are written on the layout element, but their values end up on the root
    // flexbox, the first widget returned.
    const auto doc = parseCardXml(std::string("<layout ") + c.attrs + R"(><flexbox id="r"/></layout>)");
    const auto widgets = LayoutParser().parseXml(*doc->firstChildElement(), true);
    ASSERT_EQ(widgets.size(), 1u) << c.attrs;
    EXPECT_EQ(widgets[0]->_appearEventInterval, c.interval) << c.attrs;
    EXPECT_EQ(widgets[0]->showBorder, c.border) << c.attrs;
  }
}

// An event keeps the attributes its element has, and only those its kind copies.
TEST_F(DynamicCardEngineTest, AnEventHoldsOnlyTheAttributesItsElementGives) {
  const auto doc = parseCardXml(
      R"(<events><upload id="e" view="f" extra="x"/><marquee id="m"/>)"
      R"(<local_event id="l" action="copy" views="a,b"/></events>)");
  const auto events = EventParser().parseXml(*doc->firstChildElement());
  // Three elements give two events, because marquee is not a known kind and is skipped.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]->key, "e");
  // The upload event copies view but not extra, so an attribute its kind does not know is dropped
  // without an error.
  EXPECT_EQ(events[0]->attrMap(), (std::map<std::string, std::string>{{"view", "f"}}));
  EXPECT_EQ(events[1]->key, "l");
  EXPECT_EQ(events[1]->attrMap(),
            (std::map<std::string, std::string>{{"action", "copy"}, {"views", "a,b"}}));
}

TEST_F(DynamicCardEngineTest, LayoutCellsAndStructuralFaults) {
  auto targets = [](const std::string& xml) {
    const auto doc = parseCardXml(xml);
    auto widgets = LayoutParser().parseXml(*doc->firstChildElement(), true);
    for (const auto& w : widgets) {
      if (auto* cell = dynamic_cast<DCFlexCell*>(w.get())) {
        return cell->target() ? cell->target()->key.value_or("") : std::string("<none>");
      }
    }
    return std::string("<no cell>");
  };
  // Among plain items, the first one after the cell becomes its target.
  EXPECT_EQ(targets("<layout><flexbox id=\"r\"><cell id=\"c\"/><item id=\"i1\"/><item "
                    "id=\"i2\"/></flexbox></layout>"),
            "i1");
  // A flexbox is preferred over an item, even when the item comes first.
  EXPECT_EQ(targets("<layout><flexbox id=\"r\"><cell id=\"c\"/><item id=\"i1\"/><flexbox "
                    "id=\"f\"/></flexbox></layout>"),
            "f");
  // A layout needs a root, the root must be a flexbox and not an item, and an item may not contain
  // a flexbox.
  for (const std::string bad :
       {"<layout/>", "<layout><item id=\"i\"/></layout>",
        "<layout><flexbox id=\"r\"><item id=\"i\"><flexbox id=\"f\"/></item></flexbox></layout>"}) {
    const auto doc = parseCardXml(bad);
    EXPECT_THROW(LayoutParser().parseXml(*doc->firstChildElement(), true), CardParseError) << bad;
  }
  // Without cells allowed a cell is skipped.
  const auto doc = parseCardXml("<layout><flexbox id=\"r\"><cell id=\"c\"/></flexbox></layout>");
  // Only the root remains; with the flag false the cell is left out and raises no error.
  EXPECT_EQ(LayoutParser().parseXml(*doc->firstChildElement(), false).size(), 1u);
}

}  // namespace
