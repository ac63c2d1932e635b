/*
 * Checks what input elements share: drafts, the flex share of the frame, collection on submit and
 * the JSON of a draft record, then a drop-down's submitted choice and the layout of its arrow.
 * Building an input gives it its card id, from the engine in the chat, and its key, so a build has
 * to come before saveDraft(). Drafts go to the DynamicEngineLogic singleton under those two names,
 * and the tests read them back from there or through collectUserInput(), which searches a tree of
 * groups for the names asked.
 */
#include "app/im/card_views/dc_input_widget.h"

#include "app/im/card_views/drop_down_item.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/im/card_views/tests/one_element_card.h"
#include "app/im/cards/dynamic_engine_logic.h"

namespace {

// An input kind for tests: its draft is dropped when "text" names a content.
class TestInput : public DCInputWidget {
 public:
  // The attribute is read through the member xml_, as the parameter has already been moved into
  // the base.
  explicit TestInput(CardXmlElement xml) : DCInputWidget(std::move(xml)) { putAttr(*xml_, "text"); }
  std::string getWidgetType() const override { return "test_input"; }
  DCViewPtr generateView(const LayoutParams&, const DCMargins& margins,
                         const ViewBuildArgs& args) override {
    auto v = std::make_shared<DCViewNode>();
    v->kind = getWidgetType();
    return wrapWidget(v, margins, args);
  }
  std::shared_ptr<DCWidget> copy() const override { return std::make_shared<TestInput>(xml_); }
  bool isRemoveInputDraft(int diff, const DCContentMap& contents) const override {
    (void)diff;
    // True only when the element's text attribute names an entry in contents; whether the draft
    // then goes also depends on msgXmlChanged, as the first test shows.
    return getDCContentAttrByName("text", contents) != nullptr;
  }
  std::optional<std::vector<InteractField>> getUserInput() override {
    return std::vector<InteractField>{{key.value_or(""), queryDraft().value_or("")}};
  }
};

class DCInputWidgetTest : public CardTest {
 protected:
  DCInputWidgetTest() {
    engine = std::make_shared<DynamicCardEngine>("vcengine", "e", "1");
    engine->addTags({{"card_id", "card-7"}});
    chat.engine = engine;
  }
  DCViewPtr build(TestInput& input, std::optional<std::string> instance = std::nullopt) {
    ViewBuildArgs args;
    args.contents = &contents;
    args.chatInfo = &chat;
    args.instanceKey = std::move(instance);
    return input.getView(args);
  }
  static CardXmlElement element(const std::string& xml) {
    return parseCardXml(xml)->firstChildElement();
  }
  std::shared_ptr<DynamicCardEngine> engine;
  ChatInfo chat;
  DCContentMap contents;
};

TEST_F(DCInputWidgetTest, DraftsAreKeptPerElementKeyAndDroppedOnlyForChangedCards) {
  TestInput input(element(R"(<text_field id="tf" text="value"/>)"));
  build(input, "0");
  EXPECT_EQ(input.cardId, "card-7");
  input.saveDraft("first");
  // The same object takes the key tf_1 with this build, so the next saveDraft() leaves the draft
  // of tf_0 alone.
  build(input, "1");
  input.saveDraft("second");
  auto& logic = DynamicEngineLogic::getInstance();
  EXPECT_EQ(logic.queryInputDraft("card-7", "tf_0", false), "first");
  EXPECT_EQ(logic.queryInputDraft("card-7", "tf_1", false), "second");

  // From here isRemoveInputDraft() answers true, yet the draft stays until msgXmlChanged is set as
  // well.
  contents["value"] = std::make_shared<TextItem>("value");
  build(input, "0");  // unchanged card: kept
  EXPECT_EQ(logic.queryInputDraft("card-7", "tf_0", false), "first");
  logic.msgXmlChanged = true;
  build(input, "0");
  EXPECT_EQ(logic.queryInputDraft("card-7", "tf_0", false), std::nullopt);
  EXPECT_EQ(logic.queryInputDraft("card-7", "tf_1", false), "second");
}

TEST_F(DCInputWidgetTest, FlexShareOfTheFrame) {
  struct Case {
    std::string attrs;
    DCFlexFit fit;
    int64_t share;
  };
  // A grow of 1 wins over the 100 percent and gives a loose share of 1. Without it the percent
  // itself becomes a tight share, such as 40. A grow of 0 alone gives no flex, and with neither
  // attribute the input grows with a share of 1.
  const Case cases[] = {{R"(width_percent="100" grow="1")", DCFlexFit::loose, 1},
                        {R"(width_percent="100" grow="0")", DCFlexFit::tight, 100},
                        {R"(width_percent="40")", DCFlexFit::tight, 40},
                        {R"(grow="0")", DCFlexFit::none, 0},
                        {"", DCFlexFit::loose, 1}};
  for (const auto& c : cases) {
    TestInput input(element("<text_field id=\"tf\" " + c.attrs + "/>"));
    // The test input's constructor puts only the text attribute, so the ones under test are added
    // by hand before the build.
    input.putAttr(*element("<x " + c.attrs + "/>"), "width_percent");
    input.putAttr(*element("<x " + c.attrs + "/>"), "grow");
    auto v = build(input);
    EXPECT_EQ(v->flexFit, c.fit) << c.attrs;
    if (c.fit != DCFlexFit::none) EXPECT_EQ(v->flexShare, c.share) << c.attrs;
  }
}

TEST_F(DCInputWidgetTest, SubmittedInputComesThroughTheForwardsInViewOrder) {
  DCFlexBoxLayout root(element(R"(<flexbox id="root"/>)"));
  auto box = std::make_shared<DCFlexBoxLayout>(element(R"(<flexbox id="inner"/>)"));
  box->parentGroup = &root;
  root.children.push_back(box);
  auto placeA = std::make_shared<DCFlexItem>(element(R"(<item id="ia" view="a"/>)"));
  placeA->setForwardWidget(std::make_shared<TestInput>(element(R"(<text_field id="a"/>)")));
  auto placeB = std::make_shared<DCFlexItem>(element(R"(<item id="ib" view="b"/>)"));
  placeB->setForwardWidget(std::make_shared<TestInput>(element(R"(<text_field id="b"/>)")));
  box->children.push_back(placeA);
  root.children.push_back(placeB);
  root.children.push_back(std::make_shared<TestInput>(element(R"(<text_field id="direct"/>)")));
  for (auto* place : {placeA.get(), placeB.get()}) {
    auto* input = dynamic_cast<TestInput*>(place->target().get());
    build(*input);
    input->saveDraft("v-" + *input->key);
  }
  std::vector<std::string> got;
  // The field of b comes before that of a, although the inner box holding a is the root's first
  // child. No element is called missing, and direct sits in the tree without a forward, so neither
  // name gives a field.
  for (const auto& f : collectUserInput(root, "b,missing,a,direct"))
    got.push_back(f.name + "=" + f.value);
  EXPECT_EQ(got, (std::vector<std::string>{"b=v-b", "a=v-a"}));
}

TEST_F(DCInputWidgetTest, DraftRecordJson) {
  // The value of b is itself JSON text and has to stay a string: its quotes are escaped, not
  // turned into a nested object.
  DCInputContentTuple record{"c", {{"a", "1"}, {"b", "{\"x\":\"y\"}"}}, 7};
  const auto text = record.toJsonString();
  EXPECT_EQ(text, R"({"cardId":"c","inputContents":{"a":"1","b":"{\"x\":\"y\"}"},"saveTime":7})");
  const auto back = DCInputContentTuple::fromMap(json::parse(text));
  EXPECT_EQ(back.cardId, "c");
  EXPECT_EQ(back.inputContents, record.inputContents);
  EXPECT_EQ(back.saveTime, 7);
  // Contents that are text, and below a save time that is text, throw instead of being converted.
  EXPECT_THROW(DCInputContentTuple::fromMap(json{{"inputContents", "x"}}), CardContentError);
  EXPECT_THROW(
      DCInputContentTuple::fromMap(json{{"inputContents", json::object()}, {"saveTime", "1"}}),
      CardContentError);
}

}  // namespace

namespace {

// A submit that names a drop-down's popover id sends the index chosen in
// the label holding it, when the drop-down has options, a select object
// and a chosen index other than -1.
class DropDownSubmitTest : public OneElementCardTest {};

TEST_F(DropDownSubmitTest, ASubmitNamingAPopoverSendsItsChosenIndex) {
  struct Case {
    const char* name;
    const char* item;
    int64_t chosen;
    std::optional<std::string> value;
  };
  // No value means that no field is sent, not an empty one. The last two cases save 0, a valid
  // choice, so that only the missing select object or options can hold the field back.
  const Case cases[] = {
      {"chosen", R"({"type":"dropDown","text":"A","popoverId":"p","select":{"eventId":"e"},)"
                 R"("data":[{"text":"A"},{"text":"B"}]})",
       1, "1"},
      {"none chosen", R"({"type":"dropDown","text":"A","popoverId":"p","select":{"eventId":"e"},)"
                      R"("data":[{"text":"A"}]})",
       -1, std::nullopt},
      {"no select", R"({"type":"dropDown","text":"A","popoverId":"p","data":[{"text":"A"}]})", 0,
       std::nullopt},
      {"no options", R"({"type":"dropDown","text":"A","popoverId":"p","select":{"eventId":"e"}})",
       0, std::nullopt},
  };
  for (const auto& c : cases) {
    reset();
    // The choice is kept in the cache under the popover id, and is saved before the card that
    // refers to it is shown.
    DynamicEngineLogic::getInstance().saveOrUpdateCache(
        "p", json{{"text", "B"}, {"selectIndex", c.chosen}});
    showCard(R"(<label id="s" richtext="rt"/>)", std::string(R"(<custom id="rt"><text c="pick "/>)") +
                                                     "<mix_data id=\"m\">" + c.item +
                                                     "</mix_data></custom>");
    std::vector<std::string> got;
    for (const auto& f : collectUserInput(*logic.engine->rootGroup, "p"))
      got.push_back(f.name + "=" + f.value + "@" + std::to_string(f.index));
    // The chosen index travels as the field's value while the field's own index stays -1, giving
    // p=1@-1.
    const std::vector<std::string> expected =
        c.value ? std::vector<std::string>{"p=" + *c.value + "@-1"} : std::vector<std::string>{};
    EXPECT_EQ(got, expected) << c.name;
  }
}

}  // namespace

namespace {

// The arrow of a drop-down is a 12 x 12 picture with 2 of space below it.
TEST_F(DropDownSubmitTest, TheArrowHasTwoOfSpaceBelowIt) {
  auto item = std::make_shared<DropDownItem>("dd");
  item->createFromJsonObj(json{{"text", "A"}, {"popoverId", "p"}});
  const auto pieces = item->getDropDownSpanList(14, &logic);
  ASSERT_EQ(pieces.size(), 2u);
  const DCInlinePiece& icon = pieces.back();
  EXPECT_EQ(icon.viewWidth, 12);
  EXPECT_EQ(icon.viewHeight, 14);
  // Laid out in its inline box as the card view lays it.
  DCViewNode box = *icon.view;
  box.width = icon.viewWidth;
  box.height = icon.viewHeight;
  std::optional<QRectF> picture;
  for (const auto& v : layoutCardView(box, icon.viewWidth))
    if (!v.node->imagePath.empty()) picture = v.rect;
  ASSERT_TRUE(picture);
  // A picture centred in the 14 high box would start at 1; starting at 0, it leaves the 2 of space
  // wholly below.
  EXPECT_EQ(*picture, QRectF(0, 0, 12, 12));
}

}  // namespace
