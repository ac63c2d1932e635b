/*
 * Checks the folding text and the mention span against the card fixture's fake host and
 * hand-driven clock. Folding tests tap the piece that control() finds and then lay the text out
 * again, or build a second view, to see the state that was saved. Mention tests set the host's
 * answer first, create the span, run the clock until it is idle and then read the text. The order
 * matters, because a span starts its lookup as soon as at() makes it.
 */
#include "app/im/richtext/dc_expandable_rich_text.h"

#include <gtest/gtest.h>

#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "app/im/richtext/dc_at_span.h"
#include "app/l10n/locale.h"
#include "app/l10n/s.h"
#include "card_fixture.h"
#include "platform/engine/error_stack.h"

namespace {

using json = nlohmann::ordered_json;
// One unbroken word, long enough to need more than the two folded lines at the width of 200 used
// here.
const std::string kLong(400, 'w');

class ExpandableTest : public CardTest {
 protected:
  // Views made here share the card key "c1" and the label "label", so a draft saved by one is read
  // by the next. The last argument is the folded line count that the tests expect back as
  // maxLines.
  DCExpandableRichText make(int foldType, const std::string& text = kLong) {
    return DCExpandableRichText("c1", "label", {{text, {}}}, {}, foldType, "left", "展开", "收起",
                                2);
  }
  // Finds the fold control in either style: a piece of its own below the text, or the text piece
  // in the overlay. The pointer leads into `rt`, so it may be used only while that object lives.
  static const DCInlinePiece* control(const DCRichText& rt) {
    if (rt.below) return &rt.below->pieces[0];
    for (const auto& p : rt.overlay) {
      if (p.isText()) return &p;
    }
    return nullptr;
  }
};

TEST_F(ExpandableTest, LinkStyleFoldsAndUnfoldsAndKeepsTheStateAsDraft) {
  auto v = make(0);
  auto folded = v.content(200);
  EXPECT_EQ(folded.maxLines, 2);
  ASSERT_TRUE(control(folded));
  EXPECT_EQ(control(folded)->text, "展开");
  // The tap changes the view and not the `folded` copy, so the text has to be asked for again to
  // see the effect.
  control(folded)->onTap();
  EXPECT_FALSE(v.readMore());
  // The draft records whether there is more to read, so false stands for the unfolded state.
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft("c1", "label", false),
            R"({"read_more":false})");
  auto open = v.content(200);
  EXPECT_GT(open.maxLines, 1000);
  ASSERT_TRUE(control(open));
  EXPECT_EQ(control(open)->text, "收起");
  // A rebuilt view reads the draft.
  auto again = make(0);
  EXPECT_GT(again.content(200).maxLines, 1000);
  // The temporary text lives until the end of the statement, which is long enough for the tap. The
  // tap saves the folded state, and the next view starts with two lines again.
  control(again.content(200))->onTap();
  EXPECT_EQ(make(0).content(200).maxLines, 2);
}

TEST_F(ExpandableTest, OverlayStyleOnlyUnfolds) {
  auto v = make(1);
  auto folded = v.content(200);
  ASSERT_TRUE(control(folded));
  EXPECT_EQ(control(folded)->style.color, DCExpandableRichText::kOverlayColor);
  control(folded)->onTap();
  // Once unfolded, the text has neither a piece below nor a text piece in its overlay.
  EXPECT_EQ(control(v.content(200)), nullptr) << "no control to fold again";
}

TEST_F(ExpandableTest, TextThatFitsShowsNoControl) {
  for (int type : {0, 1}) {
    auto v = make(type, "short");
    EXPECT_EQ(control(v.content(400)), nullptr);
  }
}

TEST_F(ExpandableTest, DraftsDecideTheStartingState) {
  // Three outcomes are told apart: a stored value, a JSON object without the member, which gives
  // nothing, and input of the wrong shape, which throws.
  EXPECT_EQ(DCExpandableRichText::_restoreDraft(R"({"read_more":false})"), false);
  EXPECT_EQ(DCExpandableRichText::_restoreDraft("{}"), std::nullopt);
  EXPECT_EQ(DCExpandableRichText::_restoreDraft(R"({"other":1})"), std::nullopt);
  EXPECT_THROW(DCExpandableRichText::_restoreDraft("[1]"), std::exception);
  EXPECT_THROW(DCExpandableRichText::_restoreDraft(R"({"read_more":"no"})"), std::exception);
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("c1", "label", "{}", false);
  EXPECT_EQ(make(0).content(200).maxLines, 2) << "an empty draft leaves it folded";
  // A draft that does not decode fails the build; nothing falls back to folded.
  for (const char* draft : {"not json", R"({"read_more":1})"}) {
    // Both drafts replace the one stored before, so each round reads just its own.
    DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("c1", "label", draft, false);
    EXPECT_THROW(make(0).content(200), std::exception) << draft;
  }
}

class AtSpanTest : public CardTest {
 protected:
  AtSpanTest() { logic.msgUniqueKey = "key-1"; }
  // The span holds a plain pointer to `logic`, which is a fixture member for that reason. start()
  // only begins the lookup; the answer arrives when the test runs the clock.
  std::shared_ptr<DCAtSpan> at(std::optional<int64_t> imid, bool all, int64_t chatType = 2) {
    auto span = std::make_shared<DCAtSpan>(5, chatType, std::string("li"), imid, all, DCTextStyle{},
                                           &logic);
    span->start();
    return span;
  }
  DynamicCardLogic logic;
};

TEST_F(AtSpanTest, ResolvesNamesOnceAndColoursThemByUserType) {
  int asked = 0;
  host.answerHostEvent("dc_action", [&](const Front2NAMessage& m) {
    const auto request = json::parse(*m.params);
    // Clicks come through the same event, so the counter goes up for name queries only and other
    // actions get an empty answer.
    if (request["action"] == "query_at_span_params") {
      ++asked;
      EXPECT_EQ(request["action_data"]["imid"], 42);
      return Value(std::string(R"({"show_name":"李雷","user_type":3})"));
    }
    return Value();
  });
  auto first = at(42, false);
  EXPECT_EQ(first->content(100).plainText(), "") << "empty while loading";
  clock.runUntilIdle();
  const auto shown = first->content(100);
  EXPECT_EQ(shown.plainText(), "@李雷");
  EXPECT_EQ(shown.pieces[0].style.color, 0xFF3372B3u);
  EXPECT_TRUE(shown.pieces[0].clickCursor);
  // A second span for the same id shows the name while `asked` stays at 1, so the first answer was
  // kept outside the span.
  auto second = at(42, false);
  clock.runUntilIdle();
  EXPECT_EQ(second->content(100).plainText(), "@李雷");
  EXPECT_EQ(asked, 1);
  first->onClick();
  bool opened = false;
  for (const auto& m : host.sentMessages("dc_action")) {
    // The name query is among these messages too, so the loop looks for one match and does not
    // expect a fixed position.
    opened = opened || json::parse(*m.params)["action"] == "open_at_target";
  }
  EXPECT_TRUE(opened);
  EXPECT_EQ(DCAtSpan::colorOf(3, 7), 0xFF1C1D1Fu);
  EXPECT_EQ(DCAtSpan::colorOf(1, 2), 0xFF5CCA6Eu);
}

// Neither span has an id to look up. The check at the end comes after both clicks, so it covers
// the click handlers as well as the loading.
TEST_F(AtSpanTest, AllMembersAndUnknownPeopleNeedNoHost) {
  S::load(Locale{"zh", std::nullopt, std::nullopt});
  auto all = at(std::nullopt, true);
  const auto shown = all->content(100);
  EXPECT_EQ(shown.plainText(), "@全体成员");
  EXPECT_EQ(shown.pieces[0].style.color, 0xFF5CCA6Eu);
  all->onClick();
  auto nobody = at(std::nullopt, false);
  EXPECT_EQ(nobody->content(100).pieces[0].style.color, 0u) << "transparent";
  nobody->onClick();
  clock.runUntilIdle();
  EXPECT_TRUE(host.sentMessages("dc_action").empty());
}

TEST_F(AtSpanTest, ARefusedLookupShowsTheGivenName) {
  host.failHostEvent("dc_action", "E_FAIL", "no member");
  auto refused = at(42, false);
  clock.runUntilIdle();
  ASSERT_EQ(host.sentMessages("dc_action").size(), 1u);
  const auto shown = refused->content(100);
  EXPECT_EQ(shown.plainText(), "@li");
  EXPECT_EQ(shown.pieces[0].style.color, 0xFF1C1D1Fu);
  // The refusal is handled inside the span: the given name is shown and nothing reaches the
  // engine's report.
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(AtSpanTest, AMalformedReplyFailsTheLoadAndTheEmptyOneShowsTheGivenName) {
  // A name that is no text, or a user type that is no integer, fails the
  // load: the engine's report gets it and the mention stays empty.
  const char* malformed[] = {R"({"show_name":7,"user_type":3})", R"({"show_name":"x","user_type":"3"})",
                             R"({"user_type":3})"};
  int64_t imid = 42;
  for (const char* reply : malformed) {
    SCOPED_TRACE(reply);
    host.answerHostEvent("dc_action", Value(std::string(reply)));
    // The id goes up with each reply (42, 43, 44), so that no round can be answered by what an
    // earlier one left behind.
    auto bad = at(imid++, false);
    clock.runUntilIdle();
    EXPECT_EQ(bad->content(100).plainText(), "");
    EXPECT_EQ(uncaught.size(), 1u);
    // Emptied so that the expected count of 1 holds for each reply on its own.
    uncaught.clear();
  }
  host.answerHostEvent("dc_action", Value(std::string("{}")));
  // Built directly because at() fixes the first argument at 5.
  auto empty = std::make_shared<DCAtSpan>(6, 2, std::string("li"), int64_t{43}, false,
                                          DCTextStyle{}, &logic);
  empty->start();
  clock.runUntilIdle();
  const auto shown = empty->content(100);
  EXPECT_EQ(shown.plainText(), "@li");
  EXPECT_EQ(shown.pieces[0].style.color, 0xFF1C1D1Fu);
}

// In a label's text a mention is a view of its own on the line, its text 1
// below the view's top; a person of another kind (type 3) shows the hand.
TEST_F(AtSpanTest, AMentionIsAViewOneUnitTallerThanItsText) {
  host.answerHostEvent("dc_action", Value(std::string(R"({"show_name":"Pat","user_type":3})")));
  TatItem item(std::string("at"));
  item.imid = 77;
  item.username = std::string("Pat");
  DCTextStyle style;
  style.fontSize = 16;
  DCRichText text;
  text.style = style;
  // No start() is called here; running the clock after the piece is made is enough for the name to
  // appear.
  text.pieces.push_back(RichTextSpans::getTatRichText(item, 5, 2, style, &logic));
  clock.runUntilIdle();
  DCRichText plain;
  plain.style = style;
  // The same characters in the same style as plain text give the measure: the mention must be as
  // wide and exactly 1 taller.
  plain.pieces.push_back({"@Pat", style});
  const auto alone = DCRichTextLayout::measure(plain, 400);
  EXPECT_DOUBLE_EQ(DCRichTextLayout::measure(text, 400).height, alone.height + 1);
  const auto views = DCRichTextLayout::inlineViews(text, 400);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_DOUBLE_EQ(views[0].w, alone.width);
  EXPECT_DOUBLE_EQ(views[0].h, alone.height + 1);
  // The extra unit is the view's top margin, which is what moves the text down.
  EXPECT_EQ(text.pieces[0].view->margins.top, 1);
  const DCInlinePiece* hit = DCRichTextLayout::pieceAt(text, 400, 5, alone.height / 2);
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit->clickCursor);
  // Although it is a view, the mention counts as its text when selected.
  EXPECT_EQ(DCRichTextLayout::selectedText(text, 0, DCRichTextLayout::textLength(text)), "@Pat");
}

// A mention takes only the size and weight of the text round it, in its own
// colour: the line height, slant, lines and background stay the text's.
TEST_F(AtSpanTest, AMentionTakesTheSizeAndWeightOfItsStyleOnly) {
  S::load(Locale{"en", std::nullopt, std::nullopt});
  // Besides size and weight, these values are set so that one carried over by mistake would show
  // up in the style comparison below.
  DCTextStyle around;
  around.fontSize = 18;
  around.weight = 700;
  around.color = 0xFFFF0000;
  around.italic = true;
  around.underline = true;
  around.lineHeight = 3;
  around.background = 0xFFFFFF00;
  auto all = std::make_shared<DCAtSpan>(5, 2, std::string("li"), std::nullopt, true, around,
                                        &logic);
  const DCRichText shown = all->content(400);
  // Fields not named here stay at their defaults, and the comparison checks those as well.
  DCTextStyle expected;
  expected.fontSize = 18;
  expected.weight = 700;
  expected.color = 0xFF5CCA6E;
  ASSERT_EQ(shown.pieces.size(), 1u);
  EXPECT_EQ(shown.pieces[0].text, "@All");
  EXPECT_EQ(shown.pieces[0].style, expected);
  DCRichText plain;
  plain.style = expected;
  plain.pieces.push_back({"@All", expected});
  EXPECT_DOUBLE_EQ(DCRichTextLayout::measure(shown, 400).height,
                   DCRichTextLayout::measure(plain, 400).height)
      << "as tall as the mention's own text";
}

// A refused lookup is logged twice under "TatItem": the error, then the
// stack it was thrown from.
TEST_F(AtSpanTest, ARefusedLookupLogsTheErrorAndItsStack) {
  // Turned on before the lookup starts, so that the throw is already covered.
  engine::recordThrowStacks();
  host.failHostEvent("dc_action", "E_FAIL", "no member");
  auto refused = at(42, false);
  clock.runUntilIdle();
  std::vector<std::string> lines;
  for (const auto& m : host.sentMessages("log_event")) {
    const std::string text = *m.params;
    // Other parts may log through the same event, so only lines with this tag are counted.
    if (text.find("TatItem") != std::string::npos) lines.push_back(text);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("_loadAtInfo:"), std::string::npos);
  EXPECT_NE(lines[0].find("no member"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("_loadAtInfo:#0"), std::string::npos) << lines[1];
}

}  // namespace
