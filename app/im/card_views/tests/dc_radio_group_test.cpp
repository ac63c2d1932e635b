#include "app/im/card_views/dc_radio_group.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "app/im/card_views/tests/one_element_card.h"
#include "app/im/cards/dc_storage_util.h"
#include "app/im/cards/tests/recording_event.h"
#include "platform/engine/testing/window_events.h"

namespace {

const char* kOptions =
    R"(<array id="opts"><text id="A" c="苹果" en="Apple"/><text id="B" c="香蕉"/>)"
    R"(<text id="C" c="樱桃" en="Cherry"/></array>)";
const char* kConfig =
    R"(<array id="cfg"><array><text id="selected" c="1"/></array>)"
    R"(<array><text id="enable" c="0"/></array><array/></array>)";

class DCRadioGroupTest : public OneElementCardTest {
 protected:
  DCRadioGroupTest() {
    elementId = "g";
    cardHeight = 400;
  }
  ~DCRadioGroupTest() override { cardUiIsEnglish() = [] { return false; }; }
  // A card holding one radio group with `attrs`, built and laid out.
  void show(const std::string& attrs, const std::string& contents) {
    showCard("<radio_group id=\"g\" options=\"${opts.content}\" " + attrs + "/>", contents);
    group = element<DCRadioGroup>();
  }
  // Taps the row of option `id` as a click would.
  void tapOption(const std::string& id) {
    for (const auto& v : card.placedViews()) {
      if (v.node->key == "g_" + id && v.node->onTap) {
        v.node->onTap();
        clock.flush();
        return;
      }
    }
    ADD_FAILURE() << "no tappable row for " << id;
  }
  bool tappable(const std::string& id) {
    for (const auto& v : card.placedViews())
      if (v.node->key == "g_" + id) return static_cast<bool>(v.node->onTap);
    return false;
  }
  std::string submitted() { return group->getUserInput()->at(0).value; }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& v : card.placedViews())
      if (v.text && v.text->plainText() != "✓") out.push_back(v.text->plainText());
    return out;
  }
  // The fill of option `id`'s check box.
  std::optional<uint32_t> boxFill(const std::string& id) {
    for (const auto& v : card.placedViews()) {
      if (v.node->key != "g_" + id) continue;
      const auto& box = v.node->children.front();
      return box->decoration ? box->decoration->fill : std::nullopt;
    }
    return std::nullopt;
  }

  std::shared_ptr<DCRadioGroup> group;
};

TEST_F(DCRadioGroupTest, TheConfigurationPreselectsAndDisablesAtEveryBuild) {
  show(R"(mode="1" optionsConfig="${cfg.content}")", std::string(kOptions) + kConfig);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->selection(), (std::vector<std::string>{"A"}));
  EXPECT_FALSE(tappable("B")) << "disabled by the configuration";
  EXPECT_EQ(boxFill("B"), 0xFFE8E9EBu);
  EXPECT_EQ(boxFill("A"), 0xFF5271FFu);
  tapOption("C");
  EXPECT_EQ(submitted(), "A,C");
  EXPECT_EQ(boxFill("C"), 0xFF5271FFu) << "the group redrew";
  // A rebuild of the card with the configuration resets the choice.
  rebuild();
  EXPECT_EQ(group->selection(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(boxFill("C"), 0xFFFFFFFFu);
}

// Each build makes a new choice view, which takes the element's draft when it
// starts: a card built again from the same message shows the user's choice,
// not the configuration's.
TEST_F(DCRadioGroupTest, ANewChoiceViewTakesTheDraftOverTheConfiguration) {
  struct Case {
    const char* mode;
    std::vector<std::string> chosen;
  };
  const Case cases[] = {{"1", {"A", "C"}}, {"0", {"C"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.mode);
    reset();
    const std::string attrs = std::string("mode=\"") + c.mode + R"(" optionsConfig="${cfg.content}")";
    show(attrs, std::string(kOptions) + kConfig);
    tapOption("C");
    EXPECT_EQ(group->selection(), c.chosen);
    show(attrs, std::string(kOptions) + kConfig);
    EXPECT_EQ(group->selection(), c.chosen);
    EXPECT_EQ(submitted(), c.mode == std::string("1") ? "A,C" : "C");
    ASSERT_TRUE(boxFill("C") || c.mode == std::string("0"));
    if (c.mode == std::string("1")) EXPECT_EQ(boxFill("C"), 0xFF5271FFu) << "drawn chosen";
  }
}

// The submitted field is named by the element's id, also inside a list's
// cell (whose index the list adds).
TEST_F(DCRadioGroupTest, TheFieldIsNamedByTheElementId) {
  show(R"(mode="1")", kOptions);
  tapOption("B");
  ViewBuildArgs args;
  args.contents = &logic.engine->wholeContent;
  args.chatInfo = logic.chatInfo.get();
  args.logic = &logic;
  args.instanceKey = "3";
  ASSERT_TRUE(group->getView(args));
  const auto fields = group->getUserInput();
  ASSERT_EQ(fields->size(), 1u);
  EXPECT_EQ(fields->at(0).name, "g");
  EXPECT_EQ(fields->at(0).index, -1);
}

// The group's box is as wide as the layout width and pads its content with
// the margin; the element's frame adds the margin once more outside it.
TEST_F(DCRadioGroupTest, TheBoxHoldsTheLayoutWidthWithTheMarginInside) {
  showCard(R"(<radio_group id="g" options="${opts.content}" mode="1"/>)", kOptions, "1",
           R"(width="200" margin_left="10")");
  std::optional<QRectF> box, tile;
  for (const auto& v : card.placedViews()) {
    if (v.node->width == 200.0) box = v.rect;
    if (v.node->key == "g_A") tile = v.rect;
  }
  ASSERT_TRUE(box && tile);
  EXPECT_EQ(box->left(), 10);
  EXPECT_EQ(box->width(), 200);
  EXPECT_EQ(tile->left(), 20) << "inset by twice the margin";
}

// The check boxes take the keyboard: Tab moves along the enabled options,
// Space and Enter toggle the focused one, which keeps the focus as the group
// redraws.
TEST_F(DCRadioGroupTest, TheKeyboardTogglesTheFocusedOption) {
  show(R"(mode="1" optionsConfig="${cfg.content}")", std::string(kOptions) + kConfig);
  card.show();
  QApplication::setActiveWindow(&card);
  card.setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(card.hasFocus());
  auto key = [&](int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(&card, &press);
    clock.flush();
  };
  auto focusedKey = [&] { return card.focusedView() ? card.focusedView()->key : std::string(); };
  EXPECT_EQ(focusedKey(), "g_A");
  key(Qt::Key_Space);
  EXPECT_EQ(group->selection(), std::vector<std::string>{}) << "A toggled off";
  EXPECT_EQ(focusedKey(), "g_A") << "the focus stays through the redraw";
  key(Qt::Key_Tab);
  EXPECT_EQ(focusedKey(), "g_C") << "B is disabled";
  key(Qt::Key_Return);
  EXPECT_EQ(group->selection(), std::vector<std::string>{"C"});
}

// A choice the last run kept in the persistent box shows once the box has
// opened, drawn chosen as well as submitted.
TEST_F(DCRadioGroupTest, AStoredChoiceIsDrawnOnceTheBoxHasOpened) {
  answerCacheFolder(dir.path().toStdString() + "/cache");
  openDraftBox(logic);
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft(
      "card-1", "g", R"({"selected_item":["C"]})", /*persistent=*/true);
  // A new window engine: nothing in memory, the box not open yet.
  DynamicEngineLogic::resetForTesting();
  DCStorageUtil::instance().close();
  logic = DynamicCardLogic{};
  show(R"(draft="1")", kOptions);
  settle();
  ASSERT_TRUE(DCStorageUtil::instance().isOpen());
  EXPECT_EQ(submitted(), "C");
  EXPECT_EQ(boxFill("C"), 0xFF3377FFu) << "the radio of C is drawn chosen";
  EXPECT_EQ(boxFill("A"), std::nullopt);
}

// The radio buttons take the keyboard as well: Tab moves along the enabled
// options, Space and Enter choose the focused one.
TEST_F(DCRadioGroupTest, TheKeyboardChoosesTheFocusedRadio) {
  show(R"(optionsConfig="${cfg.content}")", std::string(kOptions) + kConfig);
  card.show();
  QApplication::setActiveWindow(&card);
  card.setFocus(Qt::TabFocusReason);
  settle();
  ASSERT_TRUE(card.hasFocus());
  auto key = [&](Qt::Key k) {
    window_events::keyClick(card, k);
    settle();
  };
  auto focusedKey = [&] { return card.focusedView() ? card.focusedView()->key : std::string(); };
  EXPECT_EQ(submitted(), "A") << "chosen by the configuration";
  EXPECT_EQ(focusedKey(), "g_A");
  key(Qt::Key_Tab);
  EXPECT_EQ(focusedKey(), "g_C") << "B is disabled";
  key(Qt::Key_Space);
  EXPECT_EQ(submitted(), "C");
  EXPECT_EQ(focusedKey(), "g_C") << "the focus stays through the redraw";
  key(Qt::Key_Backtab);
  key(Qt::Key_Return);
  EXPECT_EQ(submitted(), "A");
}

// A choice runs the select event and reports "radio_group:" and the
// element's id, also for an instance in a list's cell, whose draft is kept
// under the instance's key.
TEST_F(DCRadioGroupTest, AChoiceIsReportedByTheElementsId) {
  RecordingEvent::registerKind();
  RecordingEvent::runs().clear();
  events = R"(<interactive_msg id="ev"/>)";
  for (const char* mode : {"1", "0"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    reset();
    show(std::string("mode=\"") + mode + "\" select=\"ev\"", kOptions);
    ViewBuildArgs args;
    args.contents = &logic.engine->wholeContent;
    args.chatInfo = logic.chatInfo.get();
    args.logic = &logic;
    args.instanceKey = "3";
    auto root = std::make_shared<DCViewNode>();
    root->kind = "column";
    root->children = {group->getView(args)};
    card.setRoot(root);
    clock.flush();
    const size_t before = host.sentMessages("local_report_others").size();
    bool tapped = false;
    for (const auto& v : card.placedViews()) {
      if (v.node->onTap && v.node->key.size() > 2 &&
          v.node->key.compare(v.node->key.size() - 2, 2, "_B") == 0) {
        v.node->onTap();
        tapped = true;
        break;
      }
    }
    ASSERT_TRUE(tapped);
    clock.flush();
    const auto reports = host.sentMessages("local_report_others");
    ASSERT_EQ(reports.size(), before + 1);
    const json report = json::parse(*reports.back().params);
    EXPECT_NE(report.dump().find(R"("action":"radio_group:g")"), std::string::npos)
        << report.dump();
    EXPECT_TRUE(DynamicEngineLogic::getInstance().queryInputDraft("card-1", "g_3", false));
  }
}

TEST_F(DCRadioGroupTest, TheLimitBlocksOnlyAFullSelection) {
  struct Case {
    const char* limit;
    std::vector<std::string> taps;
    std::string value;
  };
  const Case cases[] = {
      {"2", {"A", "B", "C"}, "A,B"},
      {"2", {"A", "B", "A", "C"}, "B,C"},
      {"0", {"A", "B", "C"}, "A,B,C"},
      {"1", {"C", "A"}, "C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("limit ") + c.limit);
    DynamicEngineLogic::resetForTesting();
    logic = DynamicCardLogic{};
    show(std::string("mode=\"1\" limit=\"") + c.limit + "\"", kOptions);
    for (const auto& id : c.taps) tapOption(id);
    EXPECT_EQ(submitted(), c.value);
    // Each change is kept as the draft.
    const auto draft = DynamicEngineLogic::getInstance().queryInputDraft("card-1", "g", false);
    ASSERT_TRUE(draft);
    EXPECT_EQ(json::parse(*draft)["selected_item"].size(),
              static_cast<size_t>(std::count(c.value.begin(), c.value.end(), ',') + 1));
  }
  // A configuration may preselect more than the limit; a third choice still goes.
  const char* twoSelected =
      R"(<array id="cfg"><array><text id="selected" c="1"/></array>)"
      R"(<array><text id="selected" c="1"/></array><array/></array>)";
  DynamicEngineLogic::resetForTesting();
  logic = DynamicCardLogic{};
  show(R"(mode="1" limit="1" optionsConfig="${cfg.content}")", std::string(kOptions) + twoSelected);
  tapOption("C");
  EXPECT_EQ(submitted(), "A,B,C");
}

TEST_F(DCRadioGroupTest, DraftsRestoreByMode) {
  show(R"(mode="1")", kOptions);
  group->onRestoreDraft(std::string(R"({"selected_item":["A","C"]})"));
  EXPECT_EQ(group->selection(), (std::vector<std::string>{"A", "C"}));
  for (const char* bad : {"", "{}", R"({"selected_item":[]})", "nope", "[1]"}) {
    group->onRestoreDraft(std::string(bad));
    EXPECT_EQ(group->selection(), (std::vector<std::string>{"A", "C"})) << bad;
  }
  show(R"(mode="0")", kOptions);
  group->onRestoreDraft(std::string(R"({"selected_item":["C","A"]})"));
  EXPECT_EQ(group->selection(), (std::vector<std::string>{"C"}));
}

TEST_F(DCRadioGroupTest, TextsDirectionAndDisabledState) {
  cardUiIsEnglish() = [] { return true; };
  show(R"(mode="1")", kOptions);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Apple", "香蕉", "Cherry"}));
  cardUiIsEnglish() = [] { return false; };
  show(R"(mode="1" direction="row")", kOptions);
  EXPECT_EQ(texts(), (std::vector<std::string>{"苹果", "香蕉"})) << "a row shows two";
  show(R"(mode="1" state="disabled")", kOptions);
  EXPECT_FALSE(tappable("A"));
  EXPECT_EQ(boxFill("A"), 0xFFE8E9EBu);
}

TEST_F(DCRadioGroupTest, TheChoiceOrderIsSubmitted) {
  show(R"(mode="1")", kOptions);
  tapOption("C");
  tapOption("A");
  EXPECT_EQ(submitted(), "C,A");
  // Single choice: the last tap wins.
  show(R"(mode="0")", kOptions);
  tapOption("B");
  EXPECT_EQ(submitted(), "B");
}

TEST_F(DCRadioGroupTest, AnEmptyIdKeepsItsPlaceInTheSubmittedList) {
  show(R"(mode="1")", R"(<array id="opts"><text id="" c="x"/><text id="D" c="y"/></array>)");
  tapOption("");
  tapOption("D");
  ASSERT_EQ(group->selection(), (std::vector<std::string>{"", "D"}));
  EXPECT_EQ(submitted(), ",D");
}

}  // namespace

namespace {

// The option's text shows the click cursor also where its option takes no
// tap; the check box of a disabled option does not.
TEST_F(DCRadioGroupTest, TheOptionTextShowsTheClickCursor) {
  show(R"(mode="1" optionsConfig="${cfg.content}")", std::string(kOptions) + kConfig);
  card.show();
  settle();
  window_events::Pointer pointer(card);
  auto cursorAt = [&](const std::string& id, bool onText) {
    for (const auto& v : card.placedViews()) {
      if (v.node->key != "g_" + id) continue;
      const QPointF at = onText ? QPointF(v.rect.right() - 20, v.rect.center().y())
                                : QPointF(v.rect.left() + 12, v.rect.center().y());
      pointer.move(card, at);
      settle();
      return card.cursor().shape();
    }
    ADD_FAILURE() << "no row for " << id;
    return Qt::ArrowCursor;
  };
  EXPECT_EQ(cursorAt("A", true), Qt::PointingHandCursor);
  EXPECT_EQ(cursorAt("A", false), Qt::PointingHandCursor);
  EXPECT_EQ(cursorAt("B", true), Qt::PointingHandCursor) << "B is disabled, its text is not";
  EXPECT_EQ(cursorAt("B", false), Qt::ArrowCursor);
}

}  // namespace
