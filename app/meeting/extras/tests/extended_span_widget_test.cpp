/*
 * Builds rich text trees by hand, gives them to an ExtendedSpanWidget and checks what comes out at
 * three places: the selectable runs, the content laid out for a width, and the JSON of a selected
 * range. Each child of the root becomes one run, and its style and link are turned into short JSON
 * keys merged after the base JSON passed to the constructor. The second test fixes the type of the
 * runs at compile time and what a run yields when part of it is copied.
 */
#include "app/meeting/extras/extended_span_widget.h"

#include <gtest/gtest.h>

#include <QTextCharFormat>
#include <type_traits>

#include "app/shell/controls/json_info_extend_text.h"

namespace {

using json = nlohmann::ordered_json;

TEST(ExtendedSpanWidgetTest, RunsCarryTheirFormatting) {
  DCTextStyle boldRed;
  boldRed.weight = 700;
  boldRed.color = 0xFFFF0000;
  DCTextStyle italic;
  italic.italic = true;
  italic.color = 0xFF000A0B;
  RawTextSpan root;
  root.children.push_back({std::string("ab"), boldRed, {}, std::nullopt, nullptr});
  root.children.push_back({std::string("https://a.example"), std::nullopt, {},
                           std::string("url:https://a.example"), nullptr});
  root.children.push_back({std::string("title"), italic, {}, std::string("url:https://b.example"),
                           nullptr});
  ExtendedSpanWidget view(json{{"msg", 7}}, "k", root, "left", 2.0);
  const auto& pieces = view.selectable();
  ASSERT_EQ(pieces.size(), 3u);
  // The colour loses its alpha on the way: 0xFFFF0000 becomes "ff0000". Weight 700 becomes "b": 1.
  EXPECT_EQ(pieces[0].info(), (json{{"msg", 7}, {"b", 1}, {"t", "ff0000"}}));
  EXPECT_EQ(pieces[0].actualText(), "a\u200Bb\u200B");
  // A link whose text is the address itself is urlType 1 and needs no "url"; under another text it
  // is urlType 2 and carries the address. The third run's own colour 0xFF000A0B gives no "t".
  EXPECT_EQ(pieces[1].info(), (json{{"msg", 7}, {"urlType", 1}}));
  EXPECT_EQ(pieces[2].info(),
            (json{{"msg", 7}, {"i", 1}, {"urlType", 2}, {"url", "https://b.example"}}));
  const DCRichText shown = view.content(300);
  ASSERT_EQ(shown.pieces.size(), 3u);
  EXPECT_EQ(shown.pieces[0].style.fontSize, 28) << "scaled";
  EXPECT_EQ(shown.pieces[0].style.weight, 700);
  EXPECT_EQ(shown.pieces[0].style.color, 0xFFFF0000);
  EXPECT_TRUE(shown.pieces[2].style.italic);
  // Offsets run across all runs and skip the zero-width spaces: "ab" holds 0 and 1, the link
  // starts at 2, so 1 to 4 (end excluded) takes "b" and "ht".
  const auto picked = view.selection(1, 4);
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0]["text"], "b");
  EXPECT_EQ(picked[1]["text"], "ht");
}

// The runs are the shell's selectable text spans: a run copies itself as
// the JSON-info text of its formatting with the selected part, and each
// character of its text is followed by a zero-width space.
TEST(ExtendedSpanWidgetTest, RunsAreTheSharedSelectableTextSpans) {
  static_assert(std::is_same_v<
                std::decay_t<decltype(std::declval<ExtendedSpanWidget>().selectable().front())>,
                SelectableTextSpan>);
  DCTextStyle bold;
  bold.weight = 700;
  bold.color = 0xFF112233;
  bold.lineHeight = 1.5;
  bold.background = 0xFFEEEEEE;
  RawTextSpan root;
  root.children.push_back({std::string("中文x"), bold, {}, std::nullopt, nullptr});
  ExtendedSpanWidget view(json{{"type", "text"}}, "k", root);
  auto pieces = view.selectable();
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].actualText(), "中\u200B文\u200Bx\u200B");
  // The selection arrives with its zero-width spaces, as a view would hold it, and the copied
  // "text" must be free of them.
  EXPECT_EQ(pieces[0].getSelectedContent("文\u200Bx\u200B"),
            jsonInfoText(json{{"type", "text"}, {"b", 1}, {"t", "112233"}, {"text", "文x"}}));
  // The span's format carries the whole style it is shown in.
  EXPECT_EQ(textStyleOf(pieces[0].style), bold);
  EXPECT_EQ(pieces[0].style.font().weight(), 700);
  EXPECT_EQ(pieces[0].style.foreground().color().rgba(), 0xFF112233);
}

}  // namespace
