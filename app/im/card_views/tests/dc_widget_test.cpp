/*
 * Builds single widgets and one whole card from XML and inspects the view descriptions they
 * return, without a window. The view() helper passes the shared contents, chat and logic to
 * getView(), so a test changes those between builds to see what a rebuild picks up. The diff key
 * it passes selects the variant of the card that is built and is also what recorded events log
 * after the "@". Handlers on the returned views are called directly, and their effects are read
 * from the recorded runs and the messages sent to the host.
 */
#include "app/im/card_views/dc_widget.h"

#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/idc_ability_theme_able.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/im/cards/tests/recording_event.h"
#include "app/shell/controls/desktop_hover_widget.h"

namespace {

// The contents, chat and logic members are handed to each build by pointer, so they must outlive
// the call, and edits to them show up in the next build.
class DCWidgetTest : public CardTest {
 protected:
  DCWidgetTest() {
    // The recorded runs are static and would carry over from one test to the next, so they are
    // cleared after the kind is registered.
    RecordingEvent::registerKind();
    RecordingEvent::runs().clear();
  }
  static CardXmlElement element(const std::string& xml) {
    return parseCardXml(xml)->firstChildElement();
  }
  // inRow has three states: true inside a row, false inside another parent, and unset when no
  // parent direction is given.
  DCViewPtr view(DCWidget& widget, std::optional<bool> inRow = false, int diff = 1) {
    ViewBuildArgs args;
    args.contents = &contents;
    args.chatInfo = &chat;
    args.diffKey = diff;
    args.inRow = inRow;
    args.logic = &logic;
    return widget.getView(args);
  }
  DCContentMap contents;
  ChatInfo chat;
  DynamicCardLogic logic;
};

TEST_F(DCWidgetTest, VersionAndOrganisationGates) {
  struct Case {
    std::string attrs;
    bool drawn;
  };
  // The cases place the running version at 42, and both limits include it: v is the lowest version
  // drawn, v_max the highest. An empty or unresolved v_max sets no limit. The unreadable "x" hides
  // the element as v_max but lets it through as v, just as a limit of 0 would. For check_corp,
  // "yes" does not switch the gate on.
  const Case cases[] = {
      {R"(v_max="41")", false},     {R"(v_max="42")", true},      {"", true},
      {R"(v_max="")", true},        {R"(v_max="${missing.content}")", true},
      {R"(v_max="x")", false},
      {R"(v="43")", false},         {R"(v="42")", true},          {R"(v="x")", true},
      {R"(check_corp="1")", false}, {R"(check_corp="yes")", true}};
  for (const auto& c : cases) {
    DCLine line(element("<line id=\"l\" " + c.attrs + "/>"));
    EXPECT_EQ(view(line) != nullptr, c.drawn) << c.attrs;
  }
  // cardCurrentUser() returns the provider by reference, so this assignment swaps the user the
  // organisation gate sees. The same attribute that hid the element above with "1" now lets it be
  // drawn.
  cardCurrentUser() = [] { return CardUser{1, 1, std::nullopt}; };
  DCLine corp(element(R"(<line id="l" check_corp="true"/>)"));
  EXPECT_TRUE(view(corp));
}

TEST_F(DCWidgetTest, MarginsHiddenElementsAndInstanceKeys) {
  // The negative left margin is expected to come out as 0, while the top margin of 3 is kept.
  DCLine line(
      element(R"(<line id="l" margin_left="-4" margin_top="3" install="${shown.content}"/>)"));
  // The map shares this item, so setting its content to "0" later hides the element at the next
  // build without inserting it again.
  auto shown = std::make_shared<TextItem>("shown");
  shown->content = "1";
  contents["shown"] = shown;
  auto v = view(line);
  EXPECT_EQ(v->margins, (DCMargins{0, 3, 0, 0}));
  EXPECT_FALSE(v->hidden);
  shown->content = "0";
  // Changed while the element is hidden, to show that a hidden build does not read the margins
  // again.
  line.putAttrKeyValue("margin_top", "9");
  v = view(line);
  EXPECT_TRUE(v->hidden);
  EXPECT_EQ(v->margins, (DCMargins{0, 3, 0, 0}));  // kept from the last visible build
  EXPECT_EQ(line.getWidgetId(), "l");
  ViewBuildArgs args;
  // This build is made only for its instance key: the widget id is "l" before it and carries the
  // suffix from then on.
  args.instanceKey = "2";
  line.getView(args);
  EXPECT_EQ(line.getWidgetId(), "l_2");
}

TEST_F(DCWidgetTest, ThemeAppliesOnlyToPlainValues) {
  // The theme table has to be loaded before the first themed build, because the dark counterpart
  // of #EBE9EB comes from it.
  initStaticThemesMap(std::string(CARD_ENGINE_DATA) + "/card_res");
  DCLine plain(element(R"(<line id="l" color="#EBE9EB" theme="dark"/>)"));
  EXPECT_EQ(view(plain)->color, 0xFF202020u);
  auto colour = std::make_shared<TextItem>("c");
  colour->content = "#EBE9EB";
  contents["c"] = colour;
  DCLine bound(element(R"(<line id="l" color="${c.content}" theme="dark"/>)"));
  // The text is the same as in the plain case and only its origin differs, so the colour stays as
  // given. Six digits gain an opaque alpha, giving FFEBE9EB.
  EXPECT_EQ(view(bound)->color, 0xFFEBE9EBu);
  DCLine none(element(R"(<line id="l"/>)"));
  // Without a colour attribute the line falls back to this same grey.
  EXPECT_EQ(view(none)->color, 0xFFEBE9EBu);
}

TEST_F(DCWidgetTest, ProgressBarByTable) {
  struct Case {
    std::string percent;
    std::string text;
    double fraction;
  };
  // The percentage is limited to 0 to 100 and rounded to one decimal, and the fraction follows the
  // rounded text: 12.34 shows 12.3% and fills 0.123, not 0.1234. At either end the decimal is
  // dropped, so 99.96 rounds up to "100%" and -0.04 becomes "0%". Text that is no number counts as
  // 0.
  const Case cases[] = {{"45", "45.0%", 0.45},
                        {"150", "100%", 1.0},
                        {"-3", "0%", 0.0},
                        {"x", "0%", 0.0},
                        {"12.34", "12.3%", 0.123},
                        // Written with one decimal as the number is: 0.15 and
                        // 1.45 lie just below the half, 0.25 is on it.
                        {"0.15", "0.1%", 0.001},
                        {"1.45", "1.4%", 0.014},
                        {"0.25", "0.3%", 0.003},
                        {"99.96", "100%", 1.0},
                        {"-0.04", "0%", 0.0}};
  for (const auto& c : cases) {
    DCProgressBar bar(element("<progress_bar id=\"p\" percent=\"" + c.percent + "\"/>"));
    auto v = view(bar);
    EXPECT_EQ(v->text, c.text) << c.percent;
    EXPECT_DOUBLE_EQ(v->fraction, c.fraction) << c.percent;
    EXPECT_EQ(v->color, 0xFFA6C6FFu);
  }
  // A grow of 0 does not remove the element's share: it is still laid out loosely with a share of
  // 1.
  DCLine line(element(R"(<line id="l" grow="0"/>)"));
  EXPECT_EQ(view(line)->flexFit, DCFlexFit::loose);
  EXPECT_EQ(view(line)->flexShare, 1);
}

TEST_F(DCWidgetTest, FlexBoxLayoutBackgroundsAndShares) {
  // The parent lives only for one call, and the box refers to it by plain pointer. The returned
  // views are therefore only inspected here, and none of their handlers is run.
  auto build = [&](const std::string& xml, std::optional<bool> inRow, bool nested) {
    auto box = std::make_shared<DCFlexBoxLayout>(element(xml));
    DCFlexBoxLayout parent(element(R"(<flexbox id="parent"/>)"));
    if (nested) box->parentGroup = &parent;
    return view(*box, inRow);
  };
  // Without a parent the box is the card's root, which is what gives it a white ground and a tap
  // handler; the nested box below has neither.
  auto root = build(R"(<flexbox id="r"/>)", std::nullopt, false);
  EXPECT_EQ(root->kind, "row");
  EXPECT_EQ(root->decoration->fill, 0xFFFFFFFFu);
  EXPECT_TRUE(root->onTap);  // closes overlays
  auto nested = build(R"(<flexbox id="n"/>)", false, true);
  EXPECT_FALSE(nested->decoration);
  EXPECT_EQ(nested->flexFit, DCFlexFit::loose);
  EXPECT_FALSE(nested->onTap);

  auto oneColour = build(R"(<flexbox id="n" background_colors="#FF0000"/>)", std::nullopt, false);
  EXPECT_EQ(oneColour->decoration->fill, 0xFFFFFFFFu);  // no comma: the root's white
  auto column = build(R"(<flexbox id="n" direction="column" background_colors="#FF0000,#00FF00"/>)",
                      false, true);
  EXPECT_EQ(column->kind, "column");
  EXPECT_FALSE(column->decoration->gradient->horizontal);
  // A missing direction still lays out as a row, yet its gradient runs vertically. Only an
  // explicit "row" turns the gradient horizontal.
  auto noDirection = build(R"(<flexbox id="n" background_colors="#FF0000,#00FF00"/>)", false, true);
  EXPECT_EQ(noDirection->kind, "row");
  EXPECT_FALSE(noDirection->decoration->gradient->horizontal);
  auto row = build(R"(<flexbox id="n" direction="row" background_colors="#FF0000,#00FF00"/>)",
                   false, true);
  EXPECT_TRUE(row->decoration->gradient->horizontal);

  auto radius = build(
      R"(<flexbox id="n" background_color="#010203" border_radius="1,2,3,4" box_shadow="2,#000000"/>)",
      false, true);
  EXPECT_EQ(*radius->decoration->radius, (IDCAbilityImageLoader::Radii{1, 2, 3, 4}));
  EXPECT_EQ(radius->decoration->fill, 0xFF010203u);
  // The first part of box_shadow is the offset, the second the colour.
  EXPECT_EQ(radius->decoration->shadowOffset, 2);
  auto wrap =
      build(R"(<flexbox id="n" flex_wrap="wrap" row_gap="4" column_gap="10"/>)", false, true);
  EXPECT_EQ(wrap->kind, "wrap");
  EXPECT_EQ(wrap->rowGap, 4);
  EXPECT_EQ(wrap->columnGap, 10);
  // The two gaps have different defaults, 0 between rows and 8 between columns.
  auto defaultWrap = build(R"(<flexbox id="n" flex_wrap="wrap"/>)", false, true);
  EXPECT_EQ(defaultWrap->rowGap, 0);
  EXPECT_EQ(defaultWrap->columnGap, 8);
  // Tips and a hover colour wrap the box in the shared hover frame, with the
  // box's radii and the position key of the element and its instance.
  auto tips = build(R"(<flexbox id="n" tips="hello"/>)", false, true);
  ASSERT_TRUE(tips->hoverWidget);
  EXPECT_TRUE(tips->hoverWidget->showTips);
  EXPECT_EQ(tips->hoverWidget->tips, "hello");
  EXPECT_TRUE(tips->hoverWidget->hoverColor.isEmpty());
  // With no instance key the position key ends in the word "null", so it still has two parts.
  EXPECT_EQ(tips->hoverWidget->viewId, "n_null");
  auto tinted =
      build(R"(<flexbox id="n" hover_background_color="#1A000000" border_radius="1,2,3,4"/>)",
            false, true);
  ASSERT_TRUE(tinted->hoverWidget);
  EXPECT_FALSE(tinted->hoverWidget->showTips);
  EXPECT_EQ(tinted->hoverWidget->hoverColor, "#1A000000");
  EXPECT_EQ(tinted->hoverWidget->borderRadius, "1,2,3,4");
  EXPECT_FALSE(build(R"(<flexbox id="n"/>)", false, true)->hoverWidget);
  // A fixed width wins over grow: the box takes no part in sharing the row and keeps its 120.
  auto fixed = build(R"(<flexbox id="n" width="120" grow="3"/>)", true, true);
  EXPECT_EQ(fixed->flexFit, DCFlexFit::none);
  EXPECT_EQ(fixed->width, 120);
  // A percentage width in a row becomes a tight share of the same number, so 30 percent is a share
  // of 30.
  auto share = build(R"(<flexbox id="n" width_percent="30"/>)", true, true);
  EXPECT_EQ(share->flexFit, DCFlexFit::tight);
  EXPECT_EQ(share->flexShare, 30);
}

// "flex_wrap" and "justify_content" are read without differ key, with their
// content references resolved; an empty value gives the default.
TEST_F(DCWidgetTest, WrapAndJustifyTakeContentAndDefaults) {
  // Stores a text under its key, replacing an earlier one, so that ${key.content} resolves to it
  // in the next build.
  auto text = [&](const char* key, const char* value) {
    auto item = std::make_shared<TextItem>(key);
    item->content = value;
    contents[key] = item;
  };
  text("w", "wrap");
  text("j", "end");
  text("n", "nowrap");
  struct Case {
    const char* attrs;
    const char* kind;
    const char* mainAxis;
  };
  const Case cases[] = {
      {R"(flex_wrap="nowrap")", "row", "start"},
      {R"(flex_wrap="")", "row", "start"},
      {R"(flex_wrap="${w.content}")", "wrap", "start"},
      {R"(flex_wrap="${n.content}")", "row", "start"},
      {R"(flex_wrap="wrap" justify_content="${j.content}")", "wrap", "end"},
      {R"(justify_content="${j.content}")", "row", "end"},
      {R"(justify_content="")", "row", "start"},
      {R"(justify_content="between")", "row", "between"},
  };
  // Declared outside the loop because each box keeps a plain pointer to it while its view is
  // built. Having a parent also keeps the boxes from being treated as the root.
  DCFlexBoxLayout parent(element(R"(<flexbox id="parent"/>)"));
  for (const auto& c : cases) {
    auto box = std::make_shared<DCFlexBoxLayout>(
        element(std::string(R"(<flexbox id="n" )") + c.attrs + "/>"));
    box->parentGroup = &parent;
    auto v = view(*box);
    EXPECT_EQ(v->kind, c.kind) << c.attrs;
    EXPECT_EQ(v->mainAxis, c.mainAxis) << c.attrs;
  }
}

TEST_F(DCWidgetTest, HoverOverRunsOncePerEnterAcrossRebuilds) {
  auto engine = std::make_shared<DynamicCardEngine>("vcengine", "e", "1");
  // The event map is optional and has to be created before the loop below can write through it.
  engine->eventMap.emplace();
  for (const char* id : {"in", "out"}) {
    auto event = std::make_shared<RecordingEvent>();
    event->key = id;
    (*engine->eventMap)[id] = event;
  }
  chat.engine = engine;
  // The message id becomes part of the hover key: 3 and the element b give "hover_3_b".
  chat.sBasemsgid = 3;
  DCFlexBoxLayout box(element(R"(<flexbox id="b" hover_over="in" hover_out="out"/>)"));
  auto first = view(box, false);
  EXPECT_EQ(first->hoverKey, "hover_3_b");
  first->onHoverEnter();
  // This is a different view with the same hover key, so the enter is recognised as the one
  // already running and adds no second "in@1".
  view(box, false)->onHoverEnter();  // a rebuild while the pointer stays
  EXPECT_EQ(RecordingEvent::runs(), (std::vector<std::string>{"in@1"}));
  // The exit ends the hover, after which the next enter counts as new and runs the event again.
  first->onHoverExit();
  first->onHoverEnter();
  EXPECT_EQ(RecordingEvent::runs(), (std::vector<std::string>{"in@1", "out@1", "in@1"}));
  DCFlexBoxLayout plain(element(R"(<flexbox id="p"/>)"));
  // A box without hover attributes gets no handler at all, so callers must test it before calling.
  EXPECT_FALSE(view(plain, false)->onHoverEnter);
}

TEST_F(DCWidgetTest, CardTreeBuildsAndClicksRunAndReport) {
  const std::string res = std::string(CARD_ENGINE_DATA);
  auto engine =
      DynamicCardEngine::buildEngine(res + "/card_res", CardTest::readFile(res + "/message.xml"),
                                     CardTest::readFile(res + "/template.xml"), json::object());
  chat.engine = engine;
  chat.sBasemsgid = 5;
  // An empty value is left out of the click report entirely, which the last report check below
  // relies on.
  chat.extFun = "";
  // The references in the template resolve against the contents passed to the build, so the
  // engine's own have to be taken over first.
  contents = engine->wholeContent;
  logic.reportScene = "message";
  auto tree = view(*engine->rootGroup, std::nullopt);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->kind, "column");
  ASSERT_EQ(tree->children.size(), 2u);
  EXPECT_EQ(tree->children[0]->kind, "line");
  // Bound to a content, the colour is not themed.
  EXPECT_EQ(tree->children[0]->color, 0xFFEBE9EBu);
  const auto& rowView = tree->children[1];
  ASSERT_EQ(rowView->children.size(), 1u);
  EXPECT_EQ(rowView->children[0]->text, "20.0%");
  ASSERT_TRUE(rowView->onTap);
  // Messages sent while the card was being built are dropped, so that exactly one report can be
  // expected from the tap.
  host.clearSent();
  rowView->onTap();
  clock.flush();
  EXPECT_EQ(RecordingEvent::runs(), (std::vector<std::string>{"ev_click@1"}));
  const auto reports = host.sentMessages("local_report_others");
  ASSERT_EQ(reports.size(), 1u);
  const auto report = json::parse(*reports[0].params);
  // The dumped text is searched, which finds a member at any depth. It matches without spaces
  // because dump() writes compact JSON by default.
  EXPECT_NE(report.dump().find(R"("event_id":"ev_click")"), std::string::npos) << report.dump();
  EXPECT_NE(report.dump().find(R"("sub_log_json":"row-log")"), std::string::npos);
  EXPECT_NE(report.dump().find(R"("agent_id":"77")"), std::string::npos);
  EXPECT_EQ(report.dump().find("ext_fun"), std::string::npos);

  // Under chat type 2 the differ rebinds the click and changes the percent.
  auto groupTree = view(*engine->rootGroup, std::nullopt, 2);
  EXPECT_EQ(groupTree->children[1]->children[0]->text, "75.0%");
  groupTree->children[1]->onTap();
  EXPECT_EQ(RecordingEvent::runs().back(), "ev_group@2");

  // Appear events run once per interval.
  engine->rootGroup->onAppear(*engine, chat, 1, &logic);
  engine->rootGroup->onAppear(*engine, chat, 1, &logic);
  clock.advance(300001);
  engine->rootGroup->onAppear(*engine, chat, 1, &logic);
  EXPECT_EQ(std::count(RecordingEvent::runs().begin(), RecordingEvent::runs().end(), "ev_appear@1"),
            2);

  // Group search finds elements and forwards by view id.
  EXPECT_EQ(engine->rootGroup->findChildWidgetByViewId("bar1")->key, "i_bar");
  EXPECT_EQ(engine->rootGroup->findChildWidgetByViewId("row1")->key, "row1");
  EXPECT_EQ(engine->rootGroup->findChildWidgetByViewId("nothing"), nullptr);
  // Copies keep their children but none of the built state.
  auto copy = std::dynamic_pointer_cast<DCFlexBoxLayout>(engine->rootGroup->copy());
  ASSERT_EQ(copy->children.size(), 2u);
  // The copied children must point to the copy. If they kept the original as parent, they would
  // depend on a group that may be gone before them.
  EXPECT_EQ(copy->children[1]->parentGroup, copy.get());
}

}  // namespace
