/*
 * Pins down how card attribute texts become colours, numbers, radii, shadows and gradients, mostly
 * with tables of input and expected result. Many of the parsers answer unreadable text with a
 * neutral value such as zero, while some colour functions throw UnknownColorError instead, and the
 * tables show which does what. The last test covers the one-shot position callbacks, whose state
 * sits in a shared instance.
 */
#include <gtest/gtest.h>

#include "app/im/cards/dynamic_framework_interact_util.h"
#include "app/im/cards/idc_ability_image_loader.h"
#include "app/im/cards/idc_ability_num_color_parser.h"

namespace {

// Hex colours need six or eight digits after "#". Six are taken as opaque, so "#3377FF" gives
// 0xFF3377FF, and with eight the first pair is the alpha. Names match in any case. "#FFF" is not
// widened to six digits, and "#+12345" has the right length but a sign is no hex digit.
TEST(CardParsersTest, ColoursFromHexNamesAndEverythingElseTransparent) {
  struct Case {
    std::optional<std::string> text;
    uint32_t argb;
  } cases[] = {
      {"#3377FF", 0xFF3377FF},
      {"#143377FF", 0x143377FF},
      {"#abcdef", 0xFFABCDEF},
      {"red", 0xFFF44336},
      {"RED", 0xFFF44336},
      {"deepPurple", 0xFF673AB7},
      {"deeppurple", 0xFF673AB7},
      {"white", 0xFFFFFFFF},
      {"transparent", 0},
      {"lightGreen", 0xFF8BC34A},
      {"#FFF", 0},
      {"#12345", 0},
      {"#GG0000", 0},
      {"#12345678A", 0},
      {"magenta", 0},
      {"", 0},
      {std::nullopt, 0},
      {"#", 0},
      {"#+12345", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IDCAbilityNumColorParser::parseColorStatic(c.text), c.argb)
        << c.text.value_or("<none>");
  }
}

// A text must be a number from end to end, so "12px" gives 0, not 12. Integers are not cut from
// fractions either: "1.5" is 0 as an integer. "1e999" is too large for a double and gives 0, not
// infinity. The text size falls back to 14 only for empty or absent text; unreadable text gives 0
// there too.
TEST(CardParsersTest, NumbersFromTextAndZeroForAnythingElse) {
  struct Case {
    std::optional<std::string> text;
    int64_t integer;
    double real;
    double textSize;
  } cases[] = {
      {"12", 12, 12, 12},        {"-3", -3, -3, -3},        {"+4", 4, 4, 4},
      {"1.5", 0, 1.5, 0},        {"-.5", 0, -0.5, 0},       {"1e2", 0, 100, 0},
      {"12px", 0, 0, 0},         {"0x10", 0, 0, 0},         {"inf", 0, 0, 0},
      {"Infinity", 0, 0, 0},     {"nan", 0, 0, 0},          {"1e999", 0, 0, 0},
      {"", 0, 0, 14},            {std::nullopt, 0, 0, 14},  {"-", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string shown = c.text.value_or("<none>");
    EXPECT_EQ(IDCAbilityNumColorParser::parseInt(c.text), c.integer) << shown;
    EXPECT_EQ(IDCAbilityNumColorParser::parseDouble(c.text), c.real) << shown;
    EXPECT_EQ(IDCAbilityNumColorParser::parseTextSize(c.text), c.textSize) << shown;
  }
  for (const char* text : {"true", "1"}) EXPECT_TRUE(IDCAbilityNumColorParser::parseBool(text));
  // Only the exact texts "true" and "1" count as true: case matters and the leading blank in " 1"
  // is not trimmed.
  for (const char* text : {"TRUE", "yes", "0", " 1", ""})
    EXPECT_FALSE(IDCAbilityNumColorParser::parseBool(text)) << text;
}

// A wrong number of parts drops the whole value, while a bad part among four only zeroes itself:
// "4,x,4,4" gives 4, 0, 4, 4. Blanks around a part are ignored.
TEST(CardParsersTest, BorderRadiusNeedsExactlyFourParts) {
  using Radii = IDCAbilityImageLoader::Radii;
  struct Case {
    std::optional<std::string> text;
    Radii radii;
  } cases[] = {
      {"4,8,12,16", {4, 8, 12, 16}}, {" 4, 4.5 ,0,2", {4, 4.5, 0, 2}},
      {"4,x,4,4", {4, 0, 4, 4}},     {"4,4,4", {0, 0, 0, 0}},
      {"4,4,4,4,4", {0, 0, 0, 0}},   {"", {0, 0, 0, 0}},
      {std::nullopt, {0, 0, 0, 0}},  {",,,", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IDCAbilityImageLoader::parseBorderRadius(c.text), c.radii)
        << c.text.value_or("<none>");
  }
}

// A gradient takes its first two colours and ignores a third: "red,#800000FF,#00FF00" ends in
// 0x800000FF. An unreadable colour becomes transparent within the gradient, whereas empty or
// absent text gives no gradient at all.
TEST(CardParsersTest, GradientsAndColoursWithAFallback) {
  using Axis = GradientAxis;
  struct Case {
    std::optional<std::string> text;
    Axis axis;
    std::optional<ColorGradient> gradient;
  } cases[] = {
      {"#FF0000,#0000FF", Axis::horizontal, ColorGradient{0xFFFF0000, 0xFF0000FF, true}},
      {"#FF0000,#0000FF", Axis::vertical, ColorGradient{0xFFFF0000, 0xFF0000FF, false}},
      {"red,#800000FF,#00FF00", Axis::horizontal, ColorGradient{0xFFF44336, 0x800000FF, true}},
      {"red,bogus", Axis::vertical, ColorGradient{0xFFF44336, 0, false}},
      // One colour is a solid top-to-bottom fill whatever the axis.
      {"#123456", Axis::horizontal, ColorGradient{0xFF123456, 0xFF123456, false}},
      {"bogus", Axis::horizontal, ColorGradient{0, 0, false}},
      {"", Axis::horizontal, std::nullopt},
      {std::nullopt, Axis::vertical, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IDCAbilityNumColorParser::parseColorDrawable(c.text, c.axis), c.gradient)
        << c.text.value_or("<none>");
  }

  // The fallback is used only when the first text is no colour, so a bad fallback does no harm
  // next to "TEAL". If neither can be read, the call throws.
  EXPECT_EQ(IDCAbilityNumColorParser::parseColorWithDefault("bogus", "#112233"), 0xFF112233u);
  EXPECT_EQ(IDCAbilityNumColorParser::parseColorWithDefault("", "blue"), 0xFF2196F3u);
  EXPECT_EQ(IDCAbilityNumColorParser::parseColorWithDefault("#FFF", "#80112233"), 0x80112233u);
  EXPECT_EQ(IDCAbilityNumColorParser::parseColorWithDefault("TEAL", "bogus"), 0xFF009688u);
  EXPECT_THROW(IDCAbilityNumColorParser::parseColorWithDefault("bogus", "#FFF"),
               UnknownColorError);
  // Caught by hand because the message text is checked too, which EXPECT_THROW does not do.
  try {
    IDCAbilityNumColorParser::parseColor("#12345");
    ADD_FAILURE() << "a five-digit colour parsed";
  } catch (const UnknownColorError& e) {
    EXPECT_STREQ(e.what(), "Unknown color");
  }

  // Without "#" every text is white; six digits are opaque, eight carry their alpha.
  const std::pair<std::string, uint32_t> fromString[] = {
      {"red", 0xFFFFFFFF},       {"", 0xFFFFFFFF},         {"112233", 0xFFFFFFFF},
      {"#112233", 0xFF112233},   {"#80112233", 0x80112233}, {"#abcdef", 0xFFABCDEF},
  };
  for (const auto& [text, argb] : fromString) EXPECT_EQ(parseColorFromString(text), argb) << text;
  EXPECT_THROW(parseColorFromString("#GG1122"), UnknownColorError);
}

TEST(CardParsersTest, ShadowAndCornerRadiusDefaults) {
  using Shadow = std::pair<std::string, std::string>;
  // The shadow comes back as two unparsed strings, size and colour, with "0" and "#FFFFFF" for
  // empty or absent text. Parts after the second are ignored.
  const std::pair<std::optional<std::string>, Shadow> shadows[] = {
      {std::nullopt, {"0", "#FFFFFF"}},
      {"", {"0", "#FFFFFF"}},
      {"2,#000000", {"2", "#000000"}},
      {"3,#112233,ignored", {"3", "#112233"}},
  };
  for (const auto& [text, shadow] : shadows)
    EXPECT_EQ(IDCAbilityImageLoader::parseBoxShadow(text), shadow) << text.value_or("<none>");

  using Radii = IDCAbilityImageLoader::Radii;
  const std::pair<std::optional<std::string>, Radii> corners[] = {
      {"1,2,3,4", {1, 2, 3, 4}}, {"1,2,3", {0, 0, 0, 0}}, {"a,2,b,4", {0, 2, 0, 4}},
      {std::nullopt, {0, 0, 0, 0}},
  };
  // The same rule as for the border radius: three parts give all zeros, and "a,2,b,4" keeps its
  // readable parts as 0, 2, 0, 4.
  for (const auto& [text, radii] : corners)
    EXPECT_EQ(IDCAbilityImageLoader::parseCornerRadius(text), radii) << text.value_or("<none>");
}

TEST(CardParsersTest, PositionCallbackRunsOnceForItsKey) {
  // The instance is shared by the whole process, so a callback left waiting here would still be
  // there for later tests.
  auto& util = DynamicFrameworkInteractUtil::instance();
  std::vector<std::pair<int, QRectF>> seen;
  util.setDFPositionOnceCallback("card-1", [&](const QRectF& r) { seen.emplace_back(1, r); });
  // A callback registered without a key is not run, not even by the position without a key sent
  // below: no entry with 9 is expected.
  util.setDFPositionOnceCallback(std::nullopt, [&](const QRectF& r) { seen.emplace_back(9, r); });
  // A second registration replaces the first.
  util.setDFPositionOnceCallback("card-2", [&](const QRectF& r) { seen.emplace_back(2, r); });
  util.setDFPositionOnceCallback("card-2", [&](const QRectF& r) { seen.emplace_back(3, r); });

  util.dfPosition("other", QRectF(0, 0, 1, 1));
  util.dfPosition(std::nullopt, QRectF(0, 0, 1, 1));
  util.dfPosition("card-1", QRectF(1, 2, 3, 4));
  // The first position has used up card-1's callback, so this second one reaches nobody.
  util.dfPosition("card-1", QRectF(5, 6, 7, 8));
  util.dfPosition("card-2", QRectF(9, 9, 9, 9));
  EXPECT_EQ(seen, (std::vector<std::pair<int, QRectF>>{{1, QRectF(1, 2, 3, 4)},
                                                       {3, QRectF(9, 9, 9, 9)}}));
  EXPECT_FALSE(util.isWaiting("card-1"));
  EXPECT_FALSE(util.isWaiting("card-2"));
}

}  // namespace
