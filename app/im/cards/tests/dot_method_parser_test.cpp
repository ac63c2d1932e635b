/*
 * Exercises the parser that replaces expressions such as ${name.content} in card text with values
 * from a map of content items, and that turns references into the items themselves. A table covers
 * spelling and default values, two tests cover contents that refer to themselves, and the last
 * covers references. The tests share no state: contents() builds a new map and new items on each
 * call.
 */
#include <gtest/gtest.h>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/idc_ability_dot_method_parser.h"

namespace {

std::shared_ptr<TextItem> text(const std::string& key, const std::string& content) {
  auto item = std::make_shared<TextItem>(key);
  item->content = content;
  return item;
}

DCContentMap contents() {
  DCContentMap map;
  map["name"] = text("name", "Ann");
  // An item with empty text is still found, so ${dflt|empty.content} gives an empty string and not
  // its default.
  map["empty"] = text("empty", "");
  map["nested"] = text("nested", "hi ${name.content}");
  map["self"] = text("self", "loop ${self.content}");
  auto url = std::make_shared<UrlItem>("link");
  url->title = "Docs";
  map["link"] = url;
  // With neither title nor address set, this item is found but gives no address, so
  // ${fallback|bare.url} falls back to its default.
  auto bare = std::make_shared<UrlItem>("bare");
  map["bare"] = bare;
  return map;
}

TEST(DotMethodParserTest, ResolvesExpressionsByTable) {
  struct Case {
    std::string text;
    std::string resolved;
    bool hadExpression;
  };
  // The last bar separates the default from the key: in ${a|b|missing.content} the key is missing
  // and the default is a|b.
  const Case cases[] = {
      {"plain", "plain", false},
      {"${name.content}", "Ann", true},
      {"Hello ${name.content}!", "Hello Ann!", true},
      {"${dflt|missing.content}", "dflt", true},
      {"${a|b|missing.content}", "a|b", true},
      {"${missing.content}", "", true},
      {"${dflt|empty.content}", "", true},
      {"${link.url}", "", true},
      {"${fallback|bare.url}", "fallback", true},
      {"${link.content}", "Docs", true},
      {"${nested.content}", "hi Ann", true},
      // The default part is greedy: an expression runs to the end of a later
      // one on its line that has a default part, which becomes its key.
      {"${name.content} and ${x|missing.content}", "name.content} and ${x", true},
      {"${x.y} and ${d|name.content}!", "Ann!", true},
      {"${name.content} and ${missing.content}", "Ann and ", true},
      {"${a|${name.content}", "${a|Ann", true},
      {"${a|b}c|name.content}", "Ann", true},
      {"${|name.content}", "${|name.content}", false},
      // The default part does not cross a tab or a line feed.
      {"${a\t|name.content}", "${a\t|name.content}", false},
      {"${a\n${b|missing.content}", "${a\nb", true},
      {"${默认 值|missing.content} ${名字.content}", "默认 值 ${名字.content}", true},
      {"${name.content\n}", "${name.content\n}", false},
      {"${na me.content}", "${na me.content}", false},
      {"${.content}", "${.content}", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    // The flag starts at the opposite of the expected value, so a parser that leaves it unwritten
    // fails in both directions.
    bool flag = !c.hadExpression;
    EXPECT_EQ(
        IDCAbilityDotMethodParser::parseDotMethodAttrWithDotMethodSyntax(c.text, contents(), &flag),
        c.resolved)
        << c.text;
    EXPECT_EQ(flag, c.hadExpression) << c.text;
  }
}

TEST(DotMethodParserTest, SelfReferenceStopsAtTheDepthLimit) {
  const std::string out =
      IDCAbilityDotMethodParser::parseDotMethodAttr("${self.content}", contents());
  size_t loops = 0;
  // Each expansion of self adds one "loop", so the number of matches is the number of expansions
  // made.
  for (size_t pos = 0; (pos = out.find("loop", pos)) != std::string::npos; ++pos) ++loops;
  EXPECT_EQ(loops, static_cast<size_t>(kMaxDotMethodDepth));
  EXPECT_NE(out.find("${self.content}"), std::string::npos);
}

// A content that names itself several times would multiply at every level:
// a card's few bytes must not grow into gigabytes.
TEST(DotMethodParserTest, SelfReferencesThatBranchStayBounded) {
  DCContentMap map;
  std::string branching;
  // Six references of 15 characters make 90; unbounded, they would become 36 after one more level
  // and 216 after two.
  for (int i = 0; i < 6; ++i) branching += "${fork.content}";
  map["fork"] = text("fork", branching);
  map["leaf"] = text("leaf", "x");
  map["mid"] = text("mid", "${leaf.content}${leaf.content}");
  const std::string out = IDCAbilityDotMethodParser::parseDotMethodAttr("${fork.content}", map);
  EXPECT_LE(out.size(), branching.size() + kMaxDotMethodExpansion);
  // What is not expanded stays as written.
  EXPECT_NE(out.find("${fork.content}"), std::string::npos);
  // Nesting that does not branch past the budget still resolves whole.
  EXPECT_EQ(IDCAbilityDotMethodParser::parseDotMethodAttr("[${mid.content}|${mid.content}]", map),
            "[xx|xx]");
}

TEST(DotMethodParserTest, ContentReferences) {
  const auto map = contents();
  // A bare name, or the methods object and contents, give the item; content asks for its text, so
  // as a reference it finds nothing.
  EXPECT_EQ(IDCAbilityDotMethodParser::findMsgContentByName("name", map), map.at("name"));
  EXPECT_EQ(IDCAbilityDotMethodParser::findMsgContentByName("${name.object}", map), map.at("name"));
  EXPECT_EQ(IDCAbilityDotMethodParser::findMsgContentByName("${name.contents}", map),
            map.at("name"));
  EXPECT_EQ(IDCAbilityDotMethodParser::findMsgContentByName("${name.content}", map), nullptr);
  EXPECT_EQ(IDCAbilityDotMethodParser::findMsgContentByName("", map), nullptr);
  EXPECT_EQ(IDCAbilityDotMethodParser::findMsgContentByName("name", {}), nullptr);

  // Adjacent expressions are split as commas split names, which makes four entries here. One that
  // finds nothing keeps its place as null, so positions still match the reference text.
  const auto list =
      IDCAbilityDotMethodParser::findMsgContentListByName("name,${missing.x}${link.y},bare", map);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], map.at("name"));
  EXPECT_EQ(list[1], nullptr);
  EXPECT_EQ(list[2], map.at("link"));
  EXPECT_EQ(list[3], map.at("bare"));

  // Here the first expression that finds an item wins, so the missing one is skipped, and a bare
  // key without ${} is not looked up.
  EXPECT_EQ(IDCAbilityDotMethodParser::getDCContentWithDiffKey("${missing.a} ${link.url}", map),
            map.at("link"));
  EXPECT_EQ(IDCAbilityDotMethodParser::getDCContentWithDiffKey("link", map), nullptr);
}

}  // namespace
