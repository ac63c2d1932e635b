// The AI-minutes bar's row for a width: full widths when all fits, shared
// widths for long older texts, the last segments behind the More button,
// the newest segment trimmed; and no width that is not a number or below 0.
#include "app/meeting/ai/conf_aigc/conf_aigc_bar_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Json = nlohmann::ordered_json;
using Kind = AigcBarCell::Kind;

// Text is measured 10 per character, so widths are easy to follow.
double tenPerChar(const std::string& text) { return 10.0 * static_cast<double>(text.size()); }

AigcContentPtr make(const std::string& type, const std::string& seg, Json latest,
                    int chars = 0, bool deleted = false) {
  Json map{{"type", type}, {"segId", seg}, {"content", std::string(chars, 'x')},
           {"isLatest", latest}, {"deleted", deleted}};
  // A question's text is its content.
  if (type == "qa") map["question"] = map["content"];
  return QeBMConfAIGCContentBase::getAigcItemByJson(map);
}

// "T120" a text of that width, "I" an icon, "M3" a More button of 3 groups.
std::vector<std::string> shape(const std::vector<AigcBarCell>& row) {
  std::vector<std::string> out;
  for (const auto& cell : row) {
    switch (cell.kind) {
      case Kind::space:
        out.push_back("_" + std::to_string(static_cast<int>(cell.width)));
        break;
      case Kind::gap:
        break;
      case Kind::more:
        out.push_back("M" + std::to_string(cell.groups.size()));
        break;
      case Kind::icon:
        out.push_back("I");
        break;
      case Kind::text:
        out.push_back((cell.latest ? "L" : "T") + std::to_string(static_cast<int>(cell.width)));
        break;
    }
  }
  return out;
}

TEST(ConfAigcBarLayoutTest, RowsForTheirWidths) {
  struct Case {
    std::string name;
    std::vector<AigcContentPtr> list;
    double available;
    std::vector<std::string> row;
  };
  const std::vector<Case> cases{
      {"empty", {}, 500, {"_24"}},
      {"ample: full widths",
       {make("topic", "a", false, 20), make("todo", "a", nullptr), make("qa", "b", true, 5)},
       1000,
       {"_24", "T224", "I", "L74"}},
      {"ample but not in full: the long older text takes the share",
       // compact 131 + 24 + 74 + gaps 36 = 265; full 224 + 24 + 74 + 36 = 358
       {make("topic", "a", false, 20), make("todo", "a", nullptr), make("qa", "b", true, 5)},
       300,
       {"_24", "T166", "I", "L74"}},
      {"a text never exceeds 235",
       {make("topic", "a", true, 60)}, 1000, {"_24", "L235"}},
      {"longCount 0: a null-latest long text keeps its full width",
       {make("topic", "a", nullptr, 20), make("qa", "b", true, 5)},
       270,
       {"_24", "T224", "L74"}},
      {"last groups: the older segments fold",
       // compact per group: a 131+131, b 131, c 74; room 400 - 54 = 346
       {make("topic", "a", false, 20), make("topic", "a", false, 20), make("topic", "b", false, 20),
        make("qa", "c", true, 5)},
       400,
       {"_24", "M1", "T224", "L74"}},
      {"last group alone loses its newest items",
       // group b: 131 + 6 icons = 275, + 7 gaps = 359 > room 246: drop 3 of 7
       {make("topic", "a", false, 20), make("topic", "b", false, 20), make("todo", "b", false),
        make("todo", "b", false), make("todo", "b", false), make("todo", "b", false),
        make("todo", "b", false), make("todo", "b", false)},
       300,
       {"_24", "M1", "T131", "I", "I", "I"}},
      {"deleted items are never shown",
       {make("topic", "a", false, 20, true), make("todo", "a", false)}, 1000, {"_24", "I"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto row = ConfAigcBarLayout::layout(c.list, c.available, tenPerChar);
    EXPECT_EQ(shape(row), c.row);
    for (const auto& cell : row) {
      EXPECT_TRUE(std::isfinite(cell.width));
      EXPECT_GE(cell.width, 0);
    }
  }
}

TEST(ConfAigcBarLayoutTest, ShareNeverGoesBelowZeroOrStopsBeingANumber) {
  // Deleted latest texts count in the latest sum, so the share turns negative.
  std::vector<AigcContentPtr> list{make("topic", "a", false, 20), make("qa", "b", true, 5)};
  auto gone = make("topic", "c", true, 0, true);
  gone->showWidth = 5000;
  list.push_back(gone);
  auto row = ConfAigcBarLayout::layout(list, 300, tenPerChar);
  ASSERT_EQ(shape(row).size(), 3u);
  EXPECT_EQ(shape(row)[1], "T0");
  // Only null-latest texts: no share at all.
  row = ConfAigcBarLayout::layout({make("topic", "a", nullptr, 20), make("topic", "a", nullptr, 20)},
                                  300, tenPerChar);
  for (const auto& cell : row) {
    EXPECT_TRUE(std::isfinite(cell.width));
    EXPECT_GE(cell.width, 0);
  }
}

TEST(ConfAigcBarLayoutTest, AvailableWidthLosesTheRightPanel) {
  EXPECT_EQ(ConfAigcBarLayout::available(1010, false), 1010 - 72 - 24);
  EXPECT_EQ(ConfAigcBarLayout::available(1010, true), 1010 - 72 - 24 - 332);
}

TEST(ConfAigcBarLayoutTest, OverflowUnderOneTrimUnitDropsNothing) {
  // group b: 131 + 24 + 2 gaps = 179; room 200 - 54 = 146 < 179 + 12: drop (179-146)/36 = 0
  std::vector<AigcContentPtr> list{make("topic", "a", false, 20), make("topic", "b", false, 20),
                                   make("todo", "b", false)};
  const auto row = ConfAigcBarLayout::layout(list, 200, tenPerChar);
  EXPECT_EQ(shape(row), (std::vector<std::string>{"_24", "M1", "T131", "I"}));
}

}  // namespace
