/*
 * Measures, hit-tests and cuts rich text, then checks the card widgets that turn a state or a time
 * into such a text. The layout tests pass a text and a width to static functions and keep nothing
 * between calls, so a changed text is simply measured again. The label tests follow a fold from
 * the tap in the text to the state it changes. The countdown and timer tests keep one widget,
 * advance the fixture's clock and read it again, so its text, colour and ticking must come from
 * the time of the call. The loaded locale is shared state: a test that depends on it loads it
 * first.
 */
#include "app/im/richtext/rich_text.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/im/cards/countdown_widget.h"
#include "app/im/cards/dc_label_dynamic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/l10n/locale.h"
#include "app/l10n/s.h"
#include "card_fixture.h"

namespace {

// The default limit of 10000 lines is far above what the texts here need, so it works as "no
// limit".
DCRichText textOf(std::vector<DCInlinePiece> pieces, int maxLines = 10000) {
  DCRichText rt;
  rt.pieces = std::move(pieces);
  rt.maxLines = maxLines;
  return rt;
}

// At a width of 2000 the twelve words take one line; at 80 they wrap. With a limit of 2 the
// reported count stops at 2 and only `exceeded` tells that more text follows. The height then
// covers the kept lines alone, which is why the unlimited layout is higher.
TEST(DCRichTextLayoutTest, CountsLinesAndTellsWhenTheLimitIsExceeded) {
  const std::string words = "one two three four five six seven eight nine ten eleven twelve";
  const auto wide = DCRichTextLayout::measure(textOf({{words, {}}}), 2000);
  EXPECT_EQ(wide.lineCount, 1);
  EXPECT_FALSE(wide.exceeded);
  const auto narrow = DCRichTextLayout::measure(textOf({{words, {}}}, 2), 80);
  EXPECT_EQ(narrow.lineCount, 2);
  EXPECT_TRUE(narrow.exceeded);
  const auto unlimited = DCRichTextLayout::measure(textOf({{words, {}}}), 80);
  EXPECT_GT(unlimited.lineCount, 2);
  EXPECT_GT(unlimited.height, narrow.height);
  // Paragraph breaks are line breaks; "\r\n" and "\r" count as one.
  EXPECT_EQ(DCRichTextLayout::lineCount("a\r\nb\rc\nd", {}, 500), 4);
  // An empty text still takes one line, so its height does not collapse.
  EXPECT_EQ(DCRichTextLayout::lineCount("", {}, 500), 1);
}

// A long text is laid out whole: nothing of it is cut.
TEST(DCRichTextLayoutTest, ALongTextIsLaidOutWhole) {
  // Each round adds 5 bytes, so the loop ends at exactly 60000. The text is ASCII, where bytes and
  // text units are equal in number, so the whole length is 60003.
  std::string words;
  while (words.size() < 60000) words += "word ";
  const auto text = textOf({{words, {}}, {"end", {}}});
  EXPECT_EQ(DCRichTextLayout::textLength(text), static_cast<int>(words.size()) + 3);
  EXPECT_EQ(DCRichTextLayout::displayText(text), words + "end");
  // Offsets run on across pieces and the end is exclusive: 60000 to 60003 is exactly the second
  // piece.
  EXPECT_EQ(DCRichTextLayout::selectedText(text, static_cast<int>(words.size()),
                                           static_cast<int>(words.size()) + 3),
            "end");
}

// The three pieces are "ab", a view of 50 by 30 and "cd". Both taps write to the same variable, so
// its value tells which piece was found: 1 for the text, 2 for the view.
TEST(DCRichTextLayoutTest, InlineViewsTakeTheirWidthAndTapsFindTheirPiece) {
  DCInlinePiece view;
  view.view = std::make_shared<DCViewNode>();
  view.viewWidth = 50;
  view.viewHeight = 30;
  int tapped = 0;
  view.onTap = [&] { tapped = 2; };
  DCInlinePiece before{"ab", {}};
  before.onTap = [&] { tapped = 1; };
  const DCRichText rt = textOf({before, view, {"cd", {}}});
  const auto plain = DCRichTextLayout::measure(textOf({{"abcd", {}}}), 1000);
  const auto laid = DCRichTextLayout::measure(rt, 1000);
  // Both texts hold the same four letters, so what remains of the difference is the view's 50. The
  // tolerance of 3 leaves room for "ab" and "cd" being laid out apart.
  EXPECT_NEAR(laid.width - plain.width, 50, 3);
  EXPECT_GE(laid.height, 30) << "a line is as high as its tallest inline view";
  const auto placed = DCRichTextLayout::inlineViews(rt, 1000);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].piece, 1);
  // x + 25 is the middle of the view, 50 wide. Further down, x = 2 falls in "ab", and 900 lies
  // inside the layout width but past the end of the line, where no piece is found.
  const auto* hit = DCRichTextLayout::pieceAt(rt, 1000, placed[0].x + 25, laid.height / 2);
  ASSERT_NE(hit, nullptr);
  hit->onTap();
  EXPECT_EQ(tapped, 2);
  DCRichTextLayout::pieceAt(rt, 1000, 2, laid.height / 2)->onTap();
  EXPECT_EQ(tapped, 1);
  EXPECT_EQ(DCRichTextLayout::pieceAt(rt, 1000, 900, laid.height / 2), nullptr);
}

TEST(DCRichTextLayoutTest, ATextBelowAddsItsHeightAndTakesItsTaps) {
  DCRichText rt = textOf({{"text", {}}});
  auto below = std::make_shared<DCRichText>(textOf({{"more", {}}}));
  bool tapped = false;
  below->pieces[0].onTap = [&] { tapped = true; };
  const double alone = DCRichTextLayout::measure(rt, 300).height;
  rt.below = below;
  const double both = DCRichTextLayout::measure(rt, 300).height;
  EXPECT_NEAR(both, alone * 2, 1);
  const auto* hit = DCRichTextLayout::pieceAt(rt, 300, 5, alone + alone / 2);
  ASSERT_NE(hit, nullptr);
  hit->onTap();
  EXPECT_TRUE(tapped);
}

TEST(DCLabelDynamicTest, EllipsisAcrossParagraphs) {
  DCTextStyle style;
  struct Case {
    std::string text;
    int maxLines;
    std::string shown;
  };
  // The limit counts paragraphs here. "a\nb\nc" with 2 keeps "a\nb" and adds the ellipsis, with 3
  // it stays whole, and "\r\n" is one break. The last text has no break, so it comes back
  // unchanged although it would wrap at 200.
  const Case cases[] = {
      {"a\nb\nc", 2, "a\nb\u2026"},
      {"a\nb\nc", 3, "a\nb\nc"},
      {"a\r\nb\rc", 1, "a\u2026"},
      {"no break at all but long enough to wrap over several lines", 1,
       "no break at all but long enough to wrap over several lines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DCLabelDynamic::ProcessEllipsis(c.text, style, c.maxLines, 200), c.shown);
  }
}

// Only the leading year and its dash go; the time stays as written, with or without seconds. A
// text that is no date, such as a placeholder, passes through unchanged.
TEST(OverflowTextWidgetTest, DropsTheYearOnlyWhenTheDateDoesNotFit) {
  EXPECT_EQ(OverflowTextWidget::convertDateStringToMonthDay("2024-05-06 10:30"), "05-06 10:30");
  EXPECT_EQ(OverflowTextWidget::convertDateStringToMonthDay("2024-05-06"), "05-06");
  EXPECT_EQ(OverflowTextWidget::convertDateStringToMonthDay("2024-05-06 10:30:15"),
            "05-06 10:30:15");
  EXPECT_EQ(OverflowTextWidget::convertDateStringToMonthDay("请选择"), "请选择");
  EXPECT_EQ(OverflowTextWidget::build("2024-05-06 10:30", 14, true, false, 1000).plainText(),
            "2024-05-06 10:30");
  // At 60 the full date does not fit, so the year is dropped; the shorter text is then kept whole,
  // even if it is still too wide.
  const auto narrow = OverflowTextWidget::build("2024-05-06 10:30", 14, true, false, 60);
  EXPECT_EQ(narrow.plainText(), "05-06 10:30");
  EXPECT_EQ(narrow.style.color, OverflowTextWidget::kValueColor);
  EXPECT_EQ(OverflowTextWidget::build("x", 14, false, false, 60).style.color,
            OverflowTextWidget::kPlaceholderColor);
}

class LabelFoldDraftTest : public CardTest {};

// The fold state is a draft of the card: a card without a card id keeps
// none, so its label stays as the user left it only while shown, and no
// other card's label of the same key takes it.
TEST_F(LabelFoldDraftTest, ACardWithoutIdKeepsNoFoldDraft) {
  // No card id is set in these arguments, which is the case under test. 400 letters without a
  // blank cannot fit one line of 200, so the label folds.
  LabelDynamicArgs args;
  args.text = std::string(400, 'w');
  args.draftKey = "null_s";
  args.maxLines = 1;
  args.autoFold = true;
  args.unfoldText = "展开";
  args.foldText = "收起";
  DCLabelDynamic label(args);
  const DCRichText folded = label.content(200);
  // The toggle is not part of the label's own pieces: it is the text below, and its first piece
  // carries the tap.
  ASSERT_TRUE(folded.below);
  ASSERT_EQ(folded.below->pieces.at(0).text, "展开");
  folded.below->pieces[0].onTap();
  EXPECT_GT(label.content(200).maxLines, 10000) << "unfolded";
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft("", "null_s", false), std::nullopt);
  // Made from the same arguments, draft key included, after the first label was unfolded: a state
  // shared by key would show here.
  DCLabelDynamic otherCard(args);
  EXPECT_EQ(otherCard.content(200).maxLines, 1) << "another card's label starts folded";
}

class CountdownTest : public CardTest {};

TEST_F(CountdownTest, ShowsDaysOrHoursAndTurnsToTheReminderColour) {
  S::load(Locale{"zh", std::nullopt, std::nullopt});
  const int64_t now = clock.now() / 1000;
  // 90061 s is 86400 + 3600 + 60 + 1: one day, one hour, one minute and one second. The fifth
  // argument picks the form: 1 shows days, 0 carries the day into the hours, 24 + 1 = 25.
  CountdownWidget days(0xFF1C1D1F, now + 90061, 0, 0xFFFF5040, 1, 14);
  EXPECT_EQ(days.text(), "01天01时01分01秒");
  CountdownWidget clockMode(0xFF1C1D1F, now + 90061, 0, 0xFFFF5040, 0, 14);
  EXPECT_EQ(clockMode.text(), "25:01:01");
  EXPECT_EQ(clockMode.color(), 0xFF1C1D1Fu) << "remind_time 0 never reminds";
  // Reminder from 10 s before the end.
  CountdownWidget remind(0xFF1C1D1F, now + 12, now + 2, 0xFFFF5040, 0, 14);
  EXPECT_EQ(remind.color(), 0xFF1C1D1Fu);
  clock.advance(2000);
  EXPECT_EQ(remind.color(), 0xFFFF5040u);
  EXPECT_EQ(remind.text(), "00:00:10");
  // 12 s have now passed and the end is reached: 0 is left and the text is back in its normal
  // colour. One second later the remainder is -1 and the ticking stops.
  clock.advance(10000);
  EXPECT_EQ(remind.remaining(), 0);
  EXPECT_EQ(remind.text(), "00:00:00");
  EXPECT_EQ(remind.color(), 0xFF1C1D1Fu);
  clock.advance(1000);
  EXPECT_EQ(remind.remaining(), -1);
  EXPECT_FALSE(remind.ticking());
  // Ended 5 s ago: the text shows zeros and no negative time.
  CountdownWidget finished(0xFF1C1D1F, now - 5, 0, 0xFFFF5040, 1, 14);
  EXPECT_EQ(finished.content(100).plainText(), "00天00时00分00秒");
  EXPECT_FALSE(finished.ticking());
  S::load(Locale{"en", std::nullopt, std::nullopt});
  // The clock has moved 13 s since `now` was read, so the time is taken afresh. The units are
  // joined by no-break spaces.
  CountdownWidget english(0xFF1C1D1F, clock.now() / 1000 + 90061, 0, 0xFFFF5040, 1, 14);
  EXPECT_EQ(english.text(), "01days\u00A001hours\u00A001minutes\u00A001seconds");
  S::load(Locale{"zh", std::nullopt, std::nullopt});
}

// The card's times are 64-bit integers; differences wrap at their ends, as
// the content's integers do, so a far-off time gives a huge countdown and
// a start time before every other shows no elapsed time.
TEST_F(CountdownTest, TimesAtTheEndsOfTheirRangeWrapAround) {
  S::load(Locale{"zh", std::nullopt, std::nullopt});
  const int64_t lowest = std::numeric_limits<int64_t>::min();
  // Unsigned on purpose: the signed subtraction would overflow, which C++ leaves undefined, while
  // unsigned arithmetic wraps by rule.
  const uint64_t now = static_cast<uint64_t>(clock.now() / 1000);
  // lowest - now, on 64 bits: 2^63 - now.
  const int64_t left = static_cast<int64_t>((uint64_t{1} << 63) - now);
  CountdownWidget far(0xFF1C1D1F, lowest, 1, 0xFFFF5040, 1, 14);
  EXPECT_EQ(far.remaining(), left);
  EXPECT_EQ(far.text(), std::to_string(left / 86400) + "天" + CountdownWidget::_formatTime(left / 3600 % 24) +
                            "时" + CountdownWidget::_formatTime(left / 60 % 60) + "分" +
                            CountdownWidget::_formatTime(left % 60) + "秒");
  // finish less remind wraps to the highest value: the reminder is reached.
  EXPECT_EQ(far.color(), 0xFFFF5040u);
  TimerWidget early(lowest, {}, 0);
  EXPECT_EQ(early.display(), "00:00") << "now less the start wraps below zero";
  clock.advance(1000);
  EXPECT_EQ(early.display(), "00:00");
}

// Timers count in milliseconds, unlike the countdown's seconds. 59000 gives "00:59", one second
// more "01:00", and the hours appear once a full hour has passed. A start in the future shows
// "00:00". With status 2 the timer neither ticks nor shows a text.
TEST_F(CountdownTest, TimerShowsTheElapsedTimeWhileItsStatusIsZero) {
  const int64_t now = clock.now();
  TimerWidget minute(now - 59000, {}, 0);
  EXPECT_EQ(minute.display(), "00:59");
  clock.advance(1000);
  EXPECT_EQ(minute.display(), "01:00");
  TimerWidget hour(clock.now() - 3600000, {}, 0);
  EXPECT_EQ(hour.display(), "01:00:00");
  TimerWidget future(clock.now() + 5000, {}, 0);
  EXPECT_EQ(future.display(), "00:00");
  TimerWidget hidden(now - 59000, {}, 2);
  EXPECT_FALSE(hidden.ticking());
  EXPECT_EQ(hidden.content(100).plainText(), "");
}

}  // namespace
