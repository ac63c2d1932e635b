/*
 * Pins the markdown styling chosen by business type and the list markers that go with it. The type
 * string and a font size select a style sheet, the type and a card logic select the tag builders,
 * and an item's index and bullet style select a marker. The cases share no state.
 */
#include "app/im/card_views/dc_style_sheet.h"

#include <gtest/gtest.h>

#include "app/im/cards/dynamic_card_logic.h"

namespace {

TEST(DCStyleSheetTest, SheetsByBusinessType) {
  EXPECT_EQ(getMarkdownStyleSheetByBizType("Robot", 16), dcStyleSheet()) << "compared exactly";
  // The requested 16 has no effect for this type: its paragraphs stay at 14.
  EXPECT_EQ(getMarkdownStyleSheetByBizType("assistant", 16).p->fontSize, 14);
  const auto rich = getMarkdownStyleSheetByBizType("robot", 16);
  EXPECT_EQ(rich.h1->fontSize, 21);
  EXPECT_EQ(rich.h6->fontSize, 15);
  EXPECT_EQ(rich.p->fontSize, 16);
  EXPECT_EQ(rich.h1->fontWeight, 700);
  EXPECT_EQ(rich.listIndent, 20);
  EXPECT_FALSE(rich.listBulletTextStyleColor->color) << "markers take the item's colour";
  EXPECT_EQ(rich.tableBodyBorder, dcStyleSheet().tableBodyBorder);
  EXPECT_EQ(imStyleSheet().h1->fontSize, 19);
  EXPECT_EQ(imStyleSheet().tableHead, dcStyleSheet().tableHead);
}

TEST(DCStyleSheetTest, BuildersByBusinessType) {
  DynamicCardLogic logic;
  auto tags = [&](const char* style) {
    std::string out;
    for (const auto& [tag, builder] : getMarkdownElementBuilderByBizType(style, &logic))
      out += tag + " ";
    return out;
  };
  // The expected strings fix the iteration order as well as the set of tags.
  EXPECT_EQ(tags("robot"), "font pre sup ");
  EXPECT_EQ(tags("richtext"), "a at font pre sup vcImg ");
  EXPECT_EQ(tags("Robot"), "a pre sup ");
}

TEST(DCStyleSheetTest, ListMarkers) {
  // Letters count without a zero digit: 52 is 1*26 + 26, "az", and 53 is 2*26 + 1, "ba". Zero
  // gives an empty string without the dot, and roman numerals go on past 3999.
  struct Case {
    int64_t n;
    const char* letter;
    const char* roman;
  } cases[] = {{0, "", ""},          {1, "a.", "i."},         {4, "d.", "iv."},
               {26, "z.", "xxvi."}, {27, "aa.", "xxvii."},  {52, "az.", "lii."},
               {53, "ba.", "liii."}, {1994, "bxr.", "mcmxciv."}, {4000, "ewv.", "mmmm."}};
  for (const auto& c : cases) {
    EXPECT_EQ(_intToLetter(c.n), c.letter) << c.n;
    EXPECT_EQ(_intToRoman(c.n), c.roman) << c.n;
  }
  MdTextStyle item;
  item.color = 0xFF123456;
  const auto hollow = markdownBulletBuilder(0, BulletStyle::unorderedListSecond, item, MdTextStyle{});
  EXPECT_EQ(hollow->decoration->borderColor, 0xFF123456u) << "the item's colour";
  EXPECT_FALSE(hollow->decoration->fill);
  EXPECT_TRUE(hollow->excludeFromSelection);
  MdTextStyle marker;
  marker.color = 0x334957F2;
  const auto filled = markdownBulletBuilder(0, BulletStyle::unorderedListThird, item, marker);
  EXPECT_EQ(filled->decoration->fill, 0x334957F2u);
  EXPECT_FALSE(filled->decoration->radius) << "a square";
  // The builder's index starts at zero, so 26 is the 27th item.
  EXPECT_EQ(markdownBulletBuilder(26, BulletStyle::orderedListSecond, item, marker)
                ->richText->plainText(),
            "aa.");
}

}  // namespace
