#include "app/meeting/extras/extended_span_widget.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(pieces[0].attributes, (json{{"msg", 7}, {"b", 1}, {"t", "ff0000"}}));
  EXPECT_EQ(pieces[0].text, "a\u200Bb\u200B");
  EXPECT_EQ(pieces[1].attributes, (json{{"msg", 7}, {"urlType", 1}}));
  EXPECT_EQ(pieces[2].attributes,
            (json{{"msg", 7}, {"i", 1}, {"urlType", 2}, {"url", "https://b.example"}}));
  EXPECT_EQ(view.content(300).pieces[0].style.fontSize, 28) << "scaled";
  const auto picked = view.selection(1, 4);
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0]["text"], "b");
  EXPECT_EQ(picked[1]["text"], "ht");
  EXPECT_EQ(withZeroWidthSpaces("中文"), "中\u200B文\u200B");
}

}  // namespace
