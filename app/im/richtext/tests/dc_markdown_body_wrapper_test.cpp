/*
 * Checks how a text selection is turned into rich-text XML and reported to the host through
 * "dc_text_selection". The first tests call the wrapper's pointer, selection and menu handlers in
 * the order a user would cause them, with a hand-driven clock deciding when delayed reports go
 * out. The last group shows a real card and drags across it through its window. The fake host
 * keeps the reports it has received, so tests that cause an earlier one note the count first.
 */
#include "app/im/richtext/dc_markdown_body_wrapper.h"

#include <gtest/gtest.h>

#include "app/im/cards/dynamic_card_logic.h"
#include "app/shell/controls/json_info_extend_text.h"
#include "card_fixture.h"

namespace {

using json = nlohmann::ordered_json;

// Builds the item form that parseJsonToXml reads: an "I", a length and the JSON. The broken inputs
// "I99..." and "Ix" below each damage one part of it.
std::string item(const json& info) { return jsonInfoText(info); }

class DCMarkdownBodyWrapperTest : public CardTest {
 protected:
  DCMarkdownBodyWrapperTest() { logic.msgUniqueKey = "k1"; }
  // Gives a wrapper whose whole text is "Hello world", which is what select-all is judged against.
  // The wrapper keeps a plain pointer to the fixture's `logic`.
  std::shared_ptr<DCMarkdownBodyWrapper> wrapper(bool rich = true) {
    auto w = std::make_shared<DCMarkdownBodyWrapper>(rich, &logic);
    w->wholeText = "Hello world";
    // As the card view does, the area's own callback does not own the area,
    // and selecting all first clears the selection there is.
    std::weak_ptr<DCMarkdownBodyWrapper> weak = w;
    // Holding the shared pointer here would make the wrapper own itself through its callback, and
    // it would not be freed.
    w->selectAll = [this, weak] {
      ++selectAlls;
      const auto area = weak.lock();
      if (!area) return;
      if (area->selectedText) area->onSelectionChanged(std::nullopt);
      area->onSelectionChanged(std::string("Hello world"));
    };
    return w;
  }
  std::vector<json> sent() {
    // Reports may still be waiting on the clock, so it is flushed first. The result holds the
    // reports since the start of the test, not just the new ones.
    clock.flush();
    std::vector<json> out;
    for (const auto& m : host.sentMessages("dc_text_selection")) out.push_back(json::parse(*m.params));
    return out;
  }
  DynamicCardLogic logic;
  int selectAlls = 0;
};

// Selections in the item form, as the messaging rich-text XML and its plain text.
TEST_F(DCMarkdownBodyWrapperTest, SelectionsBecomeRichTextXml) {
  // Each row gives a selection, the XML and the plain text. The default colour 11141a becomes an
  // empty t, while ff5040 is written in capitals. An item that cannot be read ends the scan but
  // keeps what came before: "a", a mention without atAll and "b" give just "a".
  struct Case {
    const char* name;
    std::string selected;
    std::string xml;
    std::string plain;
  } cases[] = {
      {"bold text in the default colour",
       item({{"type", "text"}, {"b", 1}, {"t", "11141a"}, {"text", "Hi"}}),
       "<msg><text c=\"Hi\" b=\"1\" i=\"0\" t=\"\"/></msg>", "Hi"},
      {"coloured italic", item({{"type", "text"}, {"i", 1}, {"t", "ff5040"}, {"text", "a\"<&"}}),
       "<msg><text c=\"a&quot;&lt;&amp;\" b=\"0\" i=\"1\" t=\"FF5040\"/></msg>", "a\"<&"},
      {"a link to itself", item({{"type", "text"}, {"urlType", 1}, {"text", "see http://x.y"}}),
       "<msg><url c=\"see http://x.y\" ref=\"see http://x.y\"/></msg>", "see http://x.y"},
      {"link text without an address", item({{"type", "text"}, {"urlType", 1}, {"text", "plain"}}),
       "<msg><text c=\"plain\"/></msg>", "plain"},
      {"a titled link", item({{"type", "text"}, {"urlType", 2}, {"url", "http://x"}, {"text", "T"}}),
       "<msg><url c=\"http://x\" ref=\"http://x\"/></msg>", "http://x"},
      {"an image", item({{"type", "image"}, {"md5", "m"}, {"ext", ".png"}, {"w", 450.0}, {"h", 300}}),
       "<msg><text c=\"&#xA;\" b=\"0\" i=\"0\"/><img md5=\"m\" t=\"png\" w=\"450.0\" h=\"300\" "
       "n=\"m.ATTACHEMENT_IMAGE\"/></msg>",
       "[图片]"},
      {"a mention of everyone", item({{"type", "at"}, {"atAll", true}}),
       "<msg><text c=\"@全体成员\" cfn=\"6\"><at_all/></text></msg>", "@全体成员"},
      {"a mention", item({{"type", "at"}, {"atAll", false}, {"atId", 42}, {"name", "李雷"}}),
       "<msg><text c=\"@李雷\" cf5=\"1\"><at imid=\"42\"/></text></msg>", "@李雷"},
      {"plain text between items is passed over",
       "xy" + item({{"type", "text"}, {"text", "a"}}) + " " + item({{"type", "text"}, {"text", "b"}}),
       "<msg><text c=\"a\" b=\"0\" i=\"0\" t=\"\"/><text c=\"b\" b=\"0\" i=\"0\" t=\"\"/></msg>", "ab"},
      // A character outside the basic plane is one pair of UTF-16 units.
      {"text beyond the basic plane", item({{"type", "text"}, {"text", "a\U0001F600b"}}),
       "<msg><text c=\"a\U0001F600b\" b=\"0\" i=\"0\" t=\"\"/></msg>", "a\U0001F600b"},
      {"no items at all", "just text", "<msg/>", ""},
      {"a mention without atAll ends the scan",
       item({{"type", "text"}, {"text", "a"}}) + item({{"type", "at"}, {"name", "x"}}) +
           item({{"type", "text"}, {"text", "b"}}),
       "<msg><text c=\"a\" b=\"0\" i=\"0\" t=\"\"/></msg>", "a"},
      {"a length past the end ends the scan", "I99{\"type\":\"text\"}", "<msg/>", ""},
      {"an I without digits ends the scan", "Ix" + item({{"type", "text"}, {"text", "a"}}), "<msg/>", ""},
  };
  for (const auto& c : cases) {
    const auto rich = DCMarkdownBodyWrapper::parseJsonToXml(c.selected);
    // Stops the test before an empty result is read in the lines below.
    ASSERT_TRUE(rich) << c.name;
    EXPECT_EQ(rich->xml, c.xml) << c.name;
    EXPECT_EQ(rich->plainText, c.plain) << c.name;
  }
  // No selection gives no result at all, unlike text without items, which gives an empty "<msg/>".
  EXPECT_FALSE(DCMarkdownBodyWrapper::parseJsonToXml(std::string()));
  EXPECT_FALSE(DCMarkdownBodyWrapper::parseJsonToXml(std::nullopt));
}

// The ordered JSON type compares objects in the order their members were added, so these checks
// fix the order as well as the values.
TEST_F(DCMarkdownBodyWrapperTest, ReportsCarryTheirMembersInOrder) {
  auto w = wrapper(false);
  // A report of leaving carries just the flag and the message key, with no text or position.
  EXPECT_EQ(w->selectionEvent(false, std::nullopt, std::nullopt, std::nullopt, 0),
            (json{{"enter_text_selection", 0}, {"msg_unique_key", "k1"}}));
  // "hello WORLD" counts as everything although its case differs from the whole text. Whole
  // coordinates keep one decimal, so 12 is written "12.0".
  EXPECT_EQ(w->selectionEvent(true, std::string("hello WORLD"), std::nullopt, QPointF(12, 3.5), 1),
            (json{{"enter_text_selection", 1},
                  {"primary_anchor", "12.0,3.5"},
                  {"selected_text", "hello WORLD"},
                  {"select_all", 1},
                  {"menu_type", 1},
                  {"msg_unique_key", "k1"}}));
  // A select-all state that is passed in is used as it stands and reported as true or false;
  // without one, the text is compared and 1 or 0 is reported.
  EXPECT_EQ(w->selectionEvent(true, std::string("Hello"), false, std::nullopt, 0)["select_all"], false);
  // Every white space is left out of the comparison, the wide and no-break ones too.
  EXPECT_TRUE(w->isSelectAll(std::string("Hello\u3000world\u00a0")));
  // From here on the selection is read as items, and the report carries both the XML and the plain
  // text.
  logic.isRichTextMsg = true;
  const json rich = w->selectionEvent(
      true, item({{"type", "text"}, {"text", "Hello world"}}), std::nullopt, std::nullopt, 2);
  EXPECT_EQ(rich["selected_rich_text"], "<msg><text c=\"Hello world\" b=\"0\" i=\"0\" t=\"\"/></msg>");
  EXPECT_EQ(rich["selected_text"], "Hello world");
  EXPECT_EQ(rich["select_all"], 1) << "the plain text of the items is compared";
  // Entering without a known position reports the origin and does not leave the member out.
  EXPECT_EQ(rich["primary_anchor"], "0.0,0.0");
}

// The button goes down and up at one point with nothing selected, which is reported as leaving the
// selection.
TEST_F(DCMarkdownBodyWrapperTest, APrimaryClickWithoutDragLeaves) {
  auto w = wrapper();
  w->onPointerDown(1, QPointF(5, 5));
  w->onPointerUp(1, QPointF(5, 5));
  const auto reports = sent();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (json{{"enter_text_selection", 0}, {"msg_unique_key", "k1"}}));
}

TEST_F(DCMarkdownBodyWrapperTest, ADragReportsOnReleaseWithThePosition) {
  auto w = wrapper(false);
  w->onPointerDown(1, QPointF(5, 5));
  // The change arrives between press and release, so it is held back; the release then reports it
  // once.
  w->onSelectionChanged(std::string("Hello"));
  EXPECT_TRUE(sent().empty()) << "changes are quiet while the button is down";
  w->onPointerUp(1, QPointF(40, 8));
  const auto reports = sent();
  ASSERT_EQ(reports.size(), 1u);
  // The position is that of the release, not that of the press at 5,5.
  EXPECT_EQ(reports[0]["primary_anchor"], "40.0,8.0");
  EXPECT_EQ(reports[0]["select_all"], 0);
  EXPECT_EQ(reports[0]["menu_type"], 1);
}

TEST_F(DCMarkdownBodyWrapperTest, ASecondaryClickOnAWordSelectsAll) {
  auto w = wrapper(false);
  w->onPointerDown(2, QPointF(5, 5));
  // The order matters: the word is selected after the press, so the menu treats it as part of the
  // click and selects everything instead.
  w->onSelectionChanged(std::string("Hello"));  // the word under the pointer
  w->onContextMenu();
  EXPECT_EQ(selectAlls, 1);
  // The menu's report waits for the selection to settle, so time has to pass before it is there.
  clock.advance(100);
  const auto reports = sent();
  // One report, although selecting everything changed the selection twice, first to nothing and
  // then to the whole text.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]["selected_text"], "Hello world");
  // The menu's report reads the pending select-all when it is made, after
  // the select-all's own clearing ended it.
  EXPECT_EQ(reports[0]["select_all"], false);
  EXPECT_EQ(reports[0]["menu_type"], 0);
  w->onPointerUp(2, QPointF(5, 5));
  // A long wait, so that a report delayed by the release would have shown up.
  clock.advance(1000);
  EXPECT_EQ(sent().size(), 1u) << "the release adds nothing";
}

TEST_F(DCMarkdownBodyWrapperTest, ASecondaryClickInASelectionKeepsIt) {
  auto w = wrapper(false);
  // This selection exists before the press, unlike in the test above, and so the menu keeps it.
  w->onSelectionChanged(std::string("Hello"));
  clock.flush();
  // Making the selection may have been reported already; only what the menu adds counts.
  const size_t before = sent().size();
  w->onPointerDown(2, QPointF(5, 5));
  w->onContextMenu();
  EXPECT_EQ(selectAlls, 0);
  clock.advance(600);
  auto reports = sent();
  ASSERT_EQ(reports.size(), before + 1);
  EXPECT_EQ(reports.back()["selected_text"], "Hello");
  EXPECT_EQ(reports.back()["select_all"], false);
}

TEST_F(DCMarkdownBodyWrapperTest, WaitingForASettledSelectionGivesUp) {
  auto w = wrapper(false);
  // Set directly and not through onSelectionChanged, so that no report or timer of its own gets in
  // the way.
  w->selectedText = "same";
  int ran = 0;
  // The text given is the one already selected and it does not change, so the callback can run
  // only through the time limit. It has not run 20 ms before the limit, and has run once by 80 ms
  // after it.
  w->_asyncWhenSelectFinish(std::string("same"), [&] { ++ran; });
  clock.advance(DCMarkdownBodyWrapper::kSettleLimitMs - 20);
  EXPECT_EQ(ran, 0);
  clock.advance(100);
  EXPECT_EQ(ran, 1);
  // A timer left running would still be counted here.
  EXPECT_EQ(clock.pendingCount(), 0u) << "no more polling";
}

TEST_F(DCMarkdownBodyWrapperTest, CopyReportsAndLeavesTheClipboard) {
  auto w = wrapper(false);
  w->onSelectionChanged(std::string("Hello"));
  clock.flush();
  const size_t before = sent().size();
  // Copying sends a report of its own, with menu type 2, on top of the one for the selection.
  w->onCopy();
  const auto reports = sent();
  ASSERT_EQ(reports.size(), before + 1);
  EXPECT_EQ(reports.back()["menu_type"], 2);
}

TEST_F(DCMarkdownBodyWrapperTest, PlainModeHasNoSelectionArea) {
  auto plain = wrapper(false);
  auto rich = wrapper(true);
  // Both modes build the same column; only the rich one attaches itself to it as the selection
  // area.
  const auto a = plain->build({mdColumn({})}, {});
  const auto b = rich->build({mdColumn({})}, {MdNode::textNode("x")});
  EXPECT_FALSE(a->textSelection);
  EXPECT_EQ(b->textSelection, rich);
  // Building takes the whole text from the nodes it is given, replacing the "Hello world" set by
  // the helper.
  EXPECT_EQ(rich->wholeText, "x");
}

}  // namespace

#include "app/im/card_views/dc_card_view.h"
#include "app/im/cards/dynamic_card.h"
#include "platform/engine/testing/window_events.h"

namespace {

// A robot markdown card as the app shows it, driven through its window.
class MarkdownSelectionCardTest : public CardTest {
 protected:
  MarkdownSelectionCardTest() {
    // The markdown view takes its content from the text "t" in the same template. The two line
    // breaks in it make a paragraph followed by a list with one item, which the drag test aims at.
    const std::string templ =
        "<template><engine n=\"m\" v=\"1\" t=\"vcengine\"><layout>"
        "<flexbox id=\"root\" direction=\"column\"><item id=\"i\" view=\"md\"/>"
        "</flexbox></layout><views><markdown id=\"md\" content=\"${t.content}\" "
        "md_style=\"robot\"/></views><contents><text id=\"t\" c=\"A first line that is wider than the item&#10;&#10;- item\"/>"
        "</contents></engine></template>";
    card = std::make_unique<DynamicCard>(oneEngineCardMap("k9", "m", templ, 0));
    card->resize(400, 300);
    card->show();
    // Layout and painting run through events, so the card's views are placed only after this.
    settle();
  }
  ~MarkdownSelectionCardTest() override {
    // The card goes first and its remaining events run while the base fixture's host and clock
    // still exist.
    card.reset();
    settle();
  }
  void settle() {
    // Qt events can start work on the clock, and that work can post new events, so the two take
    // turns. The fixed number of rounds keeps the loop finite even if something keeps rescheduling
    // itself.
    for (int i = 0; i < 10; ++i) {
      QCoreApplication::processEvents();
      clock.flush();
    }
  }
  DCCardView& view() {
    for (auto* child : card->findChildren<QWidget*>())
      if (auto* v = dynamic_cast<DCCardView*>(child)) return *v;
    // Ends the test with a readable reason, as a reference cannot stand for a missing view.
    throw std::logic_error("the card shows no view");
  }
  // The box of the text that holds `text`.
  QRectF textRect(const std::string& text) {
    // The whole text of a box has to match, not a part of it. Without a match the rectangle is
    // empty, which the caller has to check.
    for (const auto& v : view().placedViews())
      if (v.text && v.text->plainText() == text) return v.rect;
    return {};
  }
  // Without a report this gives an empty object, so the lookups with a default of -1 fail as
  // ordinary checks and do not throw.
  json lastReport() {
    const auto sent = host.sentMessages("dc_text_selection");
    return sent.empty() ? json::object() : json::parse(*sent.back().params);
  }
  std::unique_ptr<DynamicCard> card;
};

// A drag that runs past either end of a line selects up to that end: here
// the line of a list item, whose text starts right of its marker.
TEST_F(MarkdownSelectionCardTest, ADragPastEitherEndSelectsUpToThatEnd) {
  const QRectF item = textRect("item");
  ASSERT_FALSE(item.isEmpty());
  // The drags reach 8 to the left of the text, so more than 12 leaves them at least 4 inside the
  // view. An item starting at 20, for example, is dragged from or to 12.
  ASSERT_GT(item.left(), 12) << "the item's text stands right of its marker";
  // The middle of the line keeps the drag on this one line, so just its two ends are tested.
  const double y = item.center().y();
  window_events::Pointer pointer(view());
  struct Case {
    const char* name;
    double from, to;
  } cases[] = {
      {"from past the end back past the start", item.right() + 20, item.left() - 8},
      {"from left of the start past the end", item.left() - 8, item.right() + 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both drags run on the same card, so the second starts with the selection of the first still
    // in place.
    pointer.drag(view(), QPointF(c.from, y), QPointF(c.to, y));
    settle();
    const json report = lastReport();
    EXPECT_EQ(report.value("enter_text_selection", -1), 1) << report.dump();
    EXPECT_EQ(report.value("selected_text", ""), "item");
    // The line is only a part of the card's text, so this must not count as selecting everything.
    EXPECT_EQ(report.value("select_all", -1), 0);
    EXPECT_EQ(report.value("menu_type", -1), 1);
  }
}

}  // namespace
