#include "app/im/richtext/markdown_style_sheet.h"

#include <gtest/gtest.h>

namespace {

MdColorNames cardColors() {
  return std::make_shared<const std::vector<std::string>>(
      std::vector<std::string>{"red", "green", "gray", "blue", "orange"});
}

MarkdownStyleSheet withColors(MdColorNames names) {
  MarkdownStyleSheetFields f;
  f.limitedFontColors = std::move(names);
  return MarkdownStyleSheet(std::move(f));
}

TEST(MarkdownStyleSheetTest, NamedColours) {
  const MarkdownStyleSheet limited = withColors(cardColors());
  const MarkdownStyleSheet open = withColors(nullptr);
  struct Case {
    const MarkdownStyleSheet* sheet;
    std::optional<std::string> name;
    uint32_t color;
  } cases[] = {
      {&limited, std::nullopt, 0xFF11141A}, {&open, std::nullopt, 0xFF11141A},
      {&limited, "red", 0xFFFF5040},        {&limited, "purple", 0xFF11141A},
      {&limited, "#800080", 0xFF800080},    {&open, "purple", 0xFF800080},
      {&open, "grey", 0xFF11141A},          {&open, "gray", 0xFF878D99},
      {&open, "Red", 0xFF11141A},           {&open, "#12345", 0xFFFDFDFD},
      {&open, "#12345g", 0xFF11141A},       {&open, "#80FF0000", 0x80FF0000},
      {&open, "darkseagreen", 0xFF8FBC8B},  {&open, "rebeccapurple", 0xFF663399},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.sheet->getNamedColor(c.name), c.color) << c.name.value_or("none");
}

TEST(MarkdownStyleSheetTest, StylesByTag) {
  const MarkdownStyleSheet sheet = MarkdownStyleSheet::fromTheme();
  auto styleOf = [&](const char* tag, std::vector<std::pair<std::string, std::string>> attrs = {}) {
    auto n = MdNode::element(tag);
    n->attributes = std::move(attrs);
    return sheet.getStyle(*n);
  };
  EXPECT_EQ(styleOf("td"), sheet.tableBody);
  EXPECT_EQ(styleOf("tr"), sheet.tableBody);
  EXPECT_EQ(styleOf("li"), sheet.p);
  EXPECT_EQ(styleOf("pre"), sheet.p);
  EXPECT_EQ(styleOf("table"), sheet.p);
  EXPECT_FALSE(styleOf("hr"));
  EXPECT_EQ(styleOf("font")->color, 0xFF11141Au) << "no colour given";
  EXPECT_EQ(styleOf("font", {{"color", "Red"}})->color, 0xFFFF5040u) << "read in lower case";
}

TEST(MarkdownStyleSheetTest, MergeCopyAndEquality) {
  const MarkdownStyleSheet base = MarkdownStyleSheet::fromTheme();
  MarkdownStyleSheetFields f;
  f.listIndent = 20;
  MdTextStyle p;
  p.color = 0xFF123456;
  f.p = p;
  const MarkdownStyleSheet merged = base.merge(MarkdownStyleSheet(f));
  EXPECT_EQ(merged.blockquoteColor, base.blockquoteColor) << "an unset colour keeps this sheet's";
  EXPECT_EQ(merged.em, base.em) << "an unset style keeps this sheet's";
  EXPECT_EQ(merged.listIndent, 20) << "the indent is always the other's";
  EXPECT_EQ(merged.p->color, 0xFF123456u);
  EXPECT_EQ(merged.p->fontSize, base.p->fontSize) << "styles merge part by part";
  EXPECT_EQ(merged.styles().at("li"), merged.p);

  MdTextStyle h1;
  h1.fontSize = 40;
  const MarkdownStyleSheet copied = base.copyWith([&](MarkdownStyleSheetFields& c) {
    c.h1 = h1;
    c.textAlign = MdBlockAlign::end;
    c.tableBodyAlign = MdTextAlign::right;
  });
  EXPECT_EQ(copied.styles().at("h1"), h1) << "the style map follows";
  EXPECT_EQ(copied.textAlign, MdBlockAlign::start) << "fixed";
  EXPECT_EQ(copied.tableBodyAlign, base.tableBodyAlign) << "not taken by copyWith";

  const MdColorNames shared = cardColors();
  EXPECT_EQ(withColors(shared), withColors(shared));
  EXPECT_EQ(withColors(shared).hash(), withColors(shared).hash());
  EXPECT_FALSE(withColors(cardColors()) == withColors(cardColors())) << "lists by identity";
}

TEST(MarkdownStyleSheetTest, EnumerationsPrintTheirNames) {
  EXPECT_EQ(toString(BulletStyle::unorderedListThird), "BulletStyle.unorderedListThird");
  EXPECT_EQ(toString(MarkdownStyleSheetBaseTheme::cupertino), "MarkdownStyleSheetBaseTheme.cupertino");
  EXPECT_EQ(toString(MarkdownListItemCrossAxisAlignment::baseline),
            "MarkdownListItemCrossAxisAlignment.baseline");
}

}  // namespace
