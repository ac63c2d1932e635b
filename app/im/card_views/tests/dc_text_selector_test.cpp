/*
 * Exercises the text selector element of a card from its markup through to what the user sees,
 * what the host is asked, what is stored as a draft and what is submitted. A test writes
 * attributes and contents as markup, has the fixture build the card, then taps the field or calls
 * the element directly and checks its state. Taps reach a stubbed host whose reply is a string
 * held by the fixture, so that reply has to be set before the tap. The table tests call reset()
 * before building the next card, but messages recorded by the host outlive a reset, which is why
 * some counts are cumulative.
 */
#include "app/im/card_views/dc_text_selector.h"

#include <gtest/gtest.h>

#include "app/im/card_views/tests/one_element_card.h"
#include "platform/engine/testing/window_events.h"

namespace {

// Two options that the tests bind through ${opts.content}. The id attribute becomes item_id and c
// becomes item_text, so the expected values are "a"/"A" and "b"/"B".
const char* kOptions = R"(<array id="opts"><text id="a" c="A"/><text id="b" c="B"/></array>)";

// Adds the selector's own shortcuts to the one-element card fixture. The pointer in selector
// belongs to the latest show(), so a test that resets has to call show() again before using it.
class DCTextSelectorTest : public OneElementCardTest {
 protected:
  // The handler gets the address of the string and not its text, so a test can fill answer after
  // construction and the next tap still replies with it.
  DCTextSelectorTest() { answerAction("show_text_selector", &answer); }
  // The id is fixed to "s", which the requests, submitted inputs and draft keys checked below rely
  // on. attrs is pasted into the tag as it stands, so it must be well-formed attribute text. The
  // function returns void because ASSERT_TRUE needs that.
  void show(const std::string& attrs, const std::string& contents,
            const std::string& version = "1", const std::string& layout = "") {
    showCard("<texts_selector id=\"s\" " + attrs + "/>", contents, version, layout);
    selector = element<DCTextSelector>();
    ASSERT_TRUE(selector);
  }
  // Looks the node up anew on each call, so a tap after a rebuild goes to the current view and not
  // to one kept from before.
  const DCViewNode* field() { return viewEndingWith("#selector"); }
  std::string shownText() { return firstText(); }
  void tap() { tapView(field()); }
  std::vector<json> selectorRequests() { return actionData("show_text_selector"); }

  std::string answer;
  std::shared_ptr<DCTextSelector> selector;
};

TEST_F(DCTextSelectorTest, TheHostsAnswerBecomesTheShownTextTheDraftAndTheMarks) {
  answer = R"({"selected_items":[{"item_id":"a","item_text":"A"},{"item_id":"b","item_text":"B"}]})";
  show(R"(options="${opts.content}" mode="1" multi_limit_count="3")", kOptions);
  EXPECT_EQ(shownText(), "请选择");
  tap();
  const auto requests = selectorRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["selector_id"], "s");
  EXPECT_EQ(requests[0]["options"].size(), 2u);
  EXPECT_EQ(requests[0]["mode"], 1);
  EXPECT_EQ(requests[0]["limit_count"], 3);
  EXPECT_FALSE(requests[0].contains("event_id"));
  // The border width goes as the integer the attribute is.
  EXPECT_EQ(requests[0].dump(),
            R"({"selector_id":"s","options":[{"item_id":"a","item_text":"A","enabled":1,"selected":0},)"
            R"({"item_id":"b","item_text":"B","enabled":1,"selected":0}],"mode":1,"limit_count":3,)"
            R"("rect":{"left":0.0,"top":0.0,"right":400.0,"bottom":36.0},"border_width":1})");
  // Ids and texts are joined separately with a comma, in the order of the answer: items a and b
  // give "a,b" and "A,B".
  EXPECT_EQ(shownText(), "A,B");
  EXPECT_EQ(selector->_userSelectedItemId, "a,b");
  EXPECT_TRUE(selector->foldedState);
  EXPECT_EQ(selector->optionItems[0].selected, 1);
  EXPECT_EQ(selector->optionItems[1].selected, 1);
  ASSERT_TRUE(draft());
  EXPECT_EQ(draft()->dump(), R"({"selected_id":"a,b","selected_text":"A,B"})");
  // A rebuild keeps the choice; a second element restores it from the draft.
  rebuild();
  EXPECT_EQ(shownText(), "A,B");
  // copy() is cast back to the selector type to reach its members. The copy stands for a fresh
  // element that has to find the earlier choice through the stored draft.
  auto again = std::static_pointer_cast<DCTextSelector>(selector->copy());
  again->cardId = "card-1";  // what a build sets
  auto loaded = engine::toFuture(again->loadSelected(&logic));
  // Loading is asynchronous; flushing the clock lets it finish, so the future can be read on the
  // spot.
  clock.flush();
  ASSERT_TRUE(loaded.isCompleted());
  EXPECT_EQ(loaded.get(), "A,B");
  EXPECT_EQ(again->_userSelectedItemId, "a,b");
}

// An answer is taken as a whole or not at all. In the third case the first item is valid, yet the
// missing item_id in the second leaves the stored "x" and "X" untouched.
TEST_F(DCTextSelectorTest, AnswersAreJoinedOrRefusedWhole) {
  struct Case {
    const char* name;
    const char* items;
    const char* ids;
    const char* texts;
    bool accepted;
  };
  const Case cases[] = {
      {"an empty id keeps its comma",
       R"([{"item_id":"a","item_text":"A"},{"item_id":"","item_text":""},{"item_id":"c","item_text":"C"}])",
       "a,,c", "A,,C", true},
      {"an empty list", "[]", "", "", true},
      {"an item without its id", R"([{"item_id":"a","item_text":"A"},{"item_text":"B"}])", "x",
       "X", false},
      {"no list", R"({"item_id":"a"})", "x", "X", false},
  };
  show(R"(options="${opts.content}")", kOptions);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every pass starts from the same known choice with option b marked, so a refused answer shows
    // as no change. In the first case the answer names a, an empty id and c, so the mark on b goes
    // from 1 to 0.
    selector->_userSelectedItemId = "x";
    selector->_userSelectedItemText = "X";
    selector->optionItems[1].selected = 1;
    EXPECT_EQ(selector->onHostAnswer(json::parse(c.items), true), c.accepted);
    EXPECT_EQ(selector->_userSelectedItemId, c.ids);
    EXPECT_EQ(selector->_userSelectedItemText, c.texts);
    // The marks are cleared only by an answer that names items.
    const bool cleared = c.accepted && std::string(c.items) != "[]";
    EXPECT_EQ(selector->optionItems[1].selected, cleared ? 0 : 1);
  }
  // No answer at all (cancelled) only folds the field again.
  selector->foldedState = false;
  EXPECT_TRUE(selector->onHostAnswer(std::nullopt, true));
  EXPECT_TRUE(selector->foldedState);
  // The "X" comes from the last pass of the loop, whose answer was refused; a cancelled selection
  // leaves it in place too.
  EXPECT_EQ(selector->_userSelectedItemText, "X");
}

// The stored id is the word "stored", which matches no option, so the submitted value reveals its
// source. With text "B" in single mode, version 30 looks the text up among the options and submits
// "b", while version 29 submits "stored".
TEST_F(DCTextSelectorTest, TheSubmittedValueFollowsTheEngineVersion) {
  struct Case {
    const char* version;
    const char* mode;
    std::optional<std::string> id, text;
    // Nothing submitted and an empty string submitted are different results: with no choice
    // stored, version 29 gives the first and version 30 the second.
    std::optional<std::string> value;  // none: nothing submitted
  };
  const Case cases[] = {
      {"30", "0", "stored", "B", "b"},  // the id of the option with that text
      {"30", "0", "stored", "Z", "Z"},  // no option has it: the text
      {"29", "0", "stored", "B", "stored"},
      {"30", "1", "stored", "B", "stored"},  // a multiple choice keeps its ids
      {"29", "0", std::nullopt, std::nullopt, std::nullopt},
      {"30", "0", std::nullopt, std::nullopt, ""},
      {"29", "0", std::nullopt, "B", std::nullopt},  // a text alone is no choice
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("version ") + c.version + " mode " + c.mode + " text " +
                 c.text.value_or("-"));
    reset();
    show(std::string(R"(options="${opts.content}" placeholder="Pick" mode=")") + c.mode + "\"",
         kOptions, c.version);
    selector->_userSelectedItemId = c.id;
    selector->_userSelectedItemText = c.text;
    const auto input = selector->getUserInput();
    // Here the input itself is empty, so the checks below, which read its first entry, have to be
    // skipped.
    if (!c.value) {
      EXPECT_FALSE(input);
      continue;
    }
    ASSERT_TRUE(input);
    ASSERT_EQ(input->size(), 1u);
    EXPECT_EQ(input->at(0).name, "s");
    EXPECT_EQ(input->at(0).value, *c.value);
    EXPECT_EQ(input->at(0).index, -1);
    // The placeholder travels only with a stored id. The version 30 row without a choice submits
    // "" and no "Pick".
    EXPECT_EQ(input->at(0).placeholder,
              c.id ? std::optional<std::string>("Pick") : std::nullopt);
  }
}

// The inner array's id picks the option it configures, here b, so option a keeps its default of
// enabled. Being marked and being preselected are separate: each row with a selected flag marks b,
// but its text becomes the current choice only where enable="1" is given as well. When enable is
// repeated the later value wins, so 0 followed by 1 leaves b enabled.
TEST_F(DCTextSelectorTest, TheConfigurationMarksAndPreselects) {
  struct Case {
    const char* flags;
    int enabled, selected;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {R"(<text id="selected" c="1"/>)", 1, 1, std::nullopt},
      {R"(<text id="enable" c="1"/><text id="selected" c="1"/>)", 1, 1, "B"},
      {R"(<text id="enable" c="0"/><text id="selected" c="1"/>)", 0, 1, std::nullopt},
      {R"(<text id="enable" c="0"/><text id="enable" c="1"/>)", 1, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    reset();
    show(R"(options="${opts.content}" optionsConfig="${cfg.content}")",
         std::string(kOptions) + R"(<array id="cfg"><array id="b">)" + c.flags + "</array></array>");
    ASSERT_EQ(selector->optionItems.size(), 2u);
    EXPECT_EQ(selector->optionItems[0].enabled, 1);
    EXPECT_EQ(selector->optionItems[1].enabled, c.enabled);
    EXPECT_EQ(selector->optionItems[1].selected, c.selected);
    EXPECT_EQ(selector->_userSelectedItemText, c.text);
  }
}

TEST_F(DCTextSelectorTest, AttributesShapeTheField) {
  struct Case {
    std::string attrs, layout;
    double height, radius, textLeft, fontSize;
    bool border;
    int64_t limit;
  };
  // The first row gives the defaults, and unusable values fall back to them: heights of 0 and -2
  // both give 36, an empty font gives 14, and a multi_limit_count of 0 means no limit. A font of
  // "15.5" is not such a case, as it gives size 0 and no left margin.
  const Case cases[] = {
      {"", "", 36, 18, 12, 14, true, DCTextSelector::kNoLimit},
      {R"(font="16" multi_limit_count="3")", R"(height="0")", 36, 18, 12, 16, true, 3},
      {R"(font="15.5" border_width="0" border_corner="4")", R"(height="44")", 44, 4, 0, 0, false,
       DCTextSelector::kNoLimit},
      {R"(font="" multi_limit_count="0")", R"(height="-2")", 36, 18, 12, 14, true,
       DCTextSelector::kNoLimit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs + " " + c.layout);
    reset();
    show(R"(options="${opts.content}" )" + c.attrs, kOptions, "1", c.layout);
    auto* f = field();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->height, c.height);
    EXPECT_EQ(static_cast<bool>(f->decoration), c.border);
    // A border_width of 0 leaves the field without a decoration, so the radius can be compared
    // only where there is one.
    if (f->decoration) EXPECT_EQ((*f->decoration->radius)[0], c.radius);
    EXPECT_EQ(f->children[0]->margins.left, c.textLeft);
    EXPECT_EQ(f->children[0]->richText->style.fontSize, c.fontSize);
    EXPECT_EQ(f->children[0]->richText->style.color, DCTextSelector::kDisabledText)
        << "the placeholder";
    EXPECT_EQ(selector->limit, c.limit);
  }
}

TEST_F(DCTextSelectorTest, NothingToOfferToastsAndAsksNoOne) {
  // The contents are empty, so ${none.content} resolves to no options.
  show(R"(options="${none.content}")", "");
  tap();
  EXPECT_TRUE(selectorRequests().empty());
  ASSERT_EQ(host.sentMessages("show_native_toast").size(), 1u);
  EXPECT_NE(host.sentMessages("show_native_toast")[0].params->find("暂无可选数据"),
            std::string::npos);
  EXPECT_EQ(shownText(), "请选择");
  // An empty toast text shows nothing.
  reset();
  show(R"(no_data_toast="")", "");
  tap();
  // The count is still 1 because the toast from the first half is kept across reset(); the second
  // tap added none.
  EXPECT_EQ(host.sentMessages("show_native_toast").size(), 1u);
}

// Content offers four chosen options and the mode decides how many stay: single choice keeps 1,
// multiple choice keeps all 4, and a limit of 2 cuts them to 2.
TEST_F(DCTextSelectorTest, TheSearchWaysTakeTheirSelectionFromContentAndDraft) {
  const std::string four =
      R"(<biz_data id="sel">{"selectedOptions":[{"id":"1","name":"Ann"},{"id":"2","name":"Bob"},)"
      R"({"id":"3","name":"Cy"},{"id":"4","name":"Di"}]}</biz_data>)";
  struct Case {
    const char* attrs;
    size_t selected;
    bool collapsed;
  };
  const Case cases[] = {
      {R"(searchMode="1" mode="0")", 1, true},
      {R"(searchMode="1" mode="1")", 4, false},
      {R"(searchMode="2" mode="1" multi_limit_count="2")", 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    reset();
    show(std::string(R"(text="${sel.content}" )") + c.attrs, four);
    EXPECT_EQ(selector->userSelectedOptions.size(), c.selected);
    EXPECT_EQ(selector->previewCollapsed, c.collapsed);
    EXPECT_TRUE(selector->isRemoveInputDraft(1, logic.engine->wholeContent));
  }
  // The selector is the one from the last pass, limited to two, so Ann and Bob are submitted.
  // Fields that the content left out are written with their defaults: an empty desc, an empty
  // expand and isSelected false.
  const auto input = selector->getUserInput();
  ASSERT_TRUE(input);
  EXPECT_EQ(input->at(0).value,
            R"({"selectedOptions":[{"id":"1","name":"Ann","desc":"","expand":{},"isSelected":false},)"
            R"({"id":"2","name":"Bob","desc":"","expand":{},"isSelected":false}]})");

  // A search-form draft wins; an unmeasured width comes back unmeasured.
  selector->_restoreMultiSelected(
      R"({"user_select_options":[{"id":"9","name":"Zed"}],"last_search_options":[{"id":"8"}],)"
      R"("height_change_maybe":true,"widget_is_preview":true,"overflow_number":2,"max_widget_width":null})");
  // The draft's single option replaces the two that came from the content instead of being added
  // to them.
  ASSERT_EQ(selector->userSelectedOptions.size(), 1u);
  EXPECT_EQ(selector->userSelectedOptions[0].name, "Zed");
  EXPECT_EQ(selector->lastSearchOptions.size(), 1u);
  EXPECT_TRUE(selector->heightMayChange);
  EXPECT_EQ(selector->hiddenChipCount, 2);
  // JSON has no infinity, so a null width in the draft stands for the unmeasured state.
  EXPECT_TRUE(std::isinf(selector->maxWidgetWidth));
  // A host-selector draft only empties both lists; no object changes nothing.
  selector->_restoreMultiSelected(R"({"selected_id":"a","selected_text":"A"})");
  EXPECT_TRUE(selector->userSelectedOptions.empty());
  EXPECT_TRUE(selector->lastSearchOptions.empty());
  // Still true from the draft before: a draft without this key leaves the flag as it was.
  EXPECT_TRUE(selector->heightMayChange);
  // With one option in the list, a restore that wrongly cleared it would show. The two texts that
  // follow are valid JSON, an array and a string, but not objects.
  selector->userSelectedOptions.push_back(SearchOption{"1", "Ann", ""});
  selector->_restoreMultiSelected("[1]");
  selector->_restoreDraft("\"text\"");
  EXPECT_EQ(selector->userSelectedOptions.size(), 1u);
}

// Default options that do not read fail the card's view build: the card's
// preparation reports it as a view exception and its future fails.
TEST_F(DCTextSelectorTest, DefaultOptionsThatDoNotReadFailTheViewBuild) {
  // Three ways to be unreadable: no JSON at all, an object without defaultOptions, and
  // defaultOptions that is a string instead of a list.
  const char* const options[] = {"not json", R"({"other":[]})", R"({"defaultOptions":"1"})"};
  size_t reports = 0;
  for (const char* mode : {"1", "2"}) {
    for (const char* value : options) {
      SCOPED_TRACE(std::string(mode) + " " + value);
      reset();
      // The card is prepared directly because show() expects an element to come out, whereas here
      // the failed future is the result to look at.
      auto result = prepareCard(
          std::string(R"(<texts_selector id="s" options="${opts.content}" searchMode=")") + mode +
              "\"/>",
          std::string(R"(<biz_data id="opts">)") + value + "</biz_data>");
      ASSERT_TRUE(result.isCompleted());
      EXPECT_THROW(result.get(), std::exception);
      ++reports;
      size_t viewFaults = 0;
      for (const auto& m : host.sentMessages()) {
        if (m.params && m.params->find("dynamic_card_exception") != std::string::npos &&
            m.params->find(R"("exceptionType":3)") != std::string::npos)
          ++viewFaults;
      }
      // Messages pile up over the passes, so the total is compared: after the third pass three
      // view exceptions must have been sent, one for each failed build.
      EXPECT_EQ(viewFaults, reports);
    }
  }
  // A chosen option that is a map but does not read as an option fails the
  // build the same way; entries that are no maps are left unread.
  reset();
  auto chosen = prepareCard(
      R"(<texts_selector id="s" text="${sel.content}" searchMode="1" mode="1"/>)",
      R"(<biz_data id="sel">{"selectedOptions":[{"id":"1","name":"Ann"},{"id":2}]}</biz_data>)");
  ASSERT_TRUE(chosen.isCompleted());
  EXPECT_THROW(chosen.get(), CardContentError);
  reset();
  show(R"(text="${sel.content}" searchMode="1" mode="1")",
       R"(<biz_data id="sel">{"selectedOptions":[{"id":"1","name":"Ann"},2,"Bob"]}</biz_data>)");
  // The number 2 and the string "Bob" are passed over and only Ann is kept, unlike the map
  // {"id":2} above, which fails the build.
  EXPECT_EQ(selector->userSelectedOptions.size(), 1u);
  // The host selector reads no default options: the same content builds.
  reset();
  show(R"(options="${opts.content}")", R"(<biz_data id="opts">not json</biz_data>)");
  EXPECT_TRUE(selector->defaultOptions.empty());
}

TEST_F(DCTextSelectorTest, ADraftIsDroppedOnlyWhenTheContentCarriesTheChoice) {
  const std::string contents =
      R"(<text id="full" c="A"/><text id="empty" c=""/><biz_data id="biz">{}</biz_data>)"
      R"(<array id="arr"><text id="a" c="A"/></array>)";
  show(R"(text="${full.content}")", contents);
  const auto& all = logic.engine->wholeContent;
  // The id comes from the name inside the reference: ${full.content} gives "full", and the content
  // of that entry gives the shown text "A".
  EXPECT_EQ(selector->_userSelectedItemId, "full");
  EXPECT_EQ(shownText(), "A");
  struct Case {
    const char* ref;
    bool drops;
  };
  // An empty text, an array and a reference to nothing keep the draft. The biz_data entry drops it
  // although its object is empty, so its presence is enough and no chosen option is needed.
  for (const auto& c : {Case{"${full.content}", true}, Case{"${empty.content}", false},
                        Case{"${biz.content}", true}, Case{"${arr.content}", false},
                        Case{"${gone.content}", false}}) {
    SCOPED_TRACE(c.ref);
    // This element is never built into a view, so its answer rests on the text attribute and the
    // contents passed in.
    auto other = std::make_shared<DCTextSelector>(selector->xml());
    other->putAttrKeyValue("text", std::string(c.ref));
    EXPECT_EQ(other->isRemoveInputDraft(1, all), c.drops);
  }
  // The same content text at a rebuild keeps what the user picked since.
  selector->_userSelectedItemText = "Picked";
  rebuild();
  EXPECT_EQ(selector->_userSelectedItemText, "Picked");
}

}  // namespace

namespace {

// In a list's cell the host's selector and the selection report name the
// element by its id; the draft is kept under the cell's own key.
TEST_F(DCTextSelectorTest, ACellsSelectorIsNamedByTheElementsId) {
  // Set before show(), so that the event named by select="ev" is there when the card is built.
  events = R"(<interactive_msg id="ev"/>)";
  answer = R"({"selected_items":[{"item_id":"b","item_text":"B"}]})";
  show(R"(options="${opts.content}" select="ev")", kOptions);
  ViewBuildArgs args;
  args.contents = &logic.engine->wholeContent;
  args.chatInfo = logic.chatInfo.get();
  args.logic = &logic;
  // The key of the cell is appended to the element's id for the draft, so "s" in cell "3" is
  // stored as "s_3". Cells that repeat one element therefore keep separate choices.
  args.instanceKey = "3";
  auto root = std::make_shared<DCViewNode>();
  root->kind = "column";
  // The view is built by hand from the element already shown, with the cell's key in the
  // arguments, and then made the card's root in place of the normal build.
  root->children = {selector->getView(args)};
  card.setRoot(root);
  card.show();
  settle();
  window_events::Pointer pointer(card);
  // The default field is 36 high, so y = 18 hits it halfway down.
  pointer.click(card, QPointF(20, 18));
  settle();
  const auto requests = selectorRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["selector_id"], "s");
  EXPECT_EQ(shownText(), "B");
  EXPECT_EQ(selectionReports("texts_selector:"), std::vector<std::string>{"texts_selector:s"});
  // Asks the engine's shared instance by card and key, which shows that the draft was stored under
  // the cell's key while the request and the report above carry the plain "s".
  const auto kept = DynamicEngineLogic::getInstance().queryInputDraft("card-1", "s_3", false);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, R"({"selected_id":"b","selected_text":"B"})");
}

}  // namespace
