/*
 * Supplies the style sheets, element builders and list markers of card markdown. The sheets form a
 * chain: the messaging sheet is a changed copy of the card sheet, and the rich sheet is a changed
 * copy of the messaging sheet, so a field edited in the card sheet reaches the others unless they
 * set it again. The business type picks a sheet and a set of builders separately: "robot" and
 * "richtext" share the sheet but not the builders. List markers are either a text label made from
 * the item's index or a small drawn box.
 */
#include "app/im/card_views/dc_style_sheet.h"

#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/richtext/dc_md_code_builder.h"
#include "app/im/richtext/md_inline_builders.h"

namespace {

constexpr uint32_t kText = 0xFF11141A;
constexpr uint32_t kTableText = 0xFF1C1D1F;
constexpr uint32_t kMuted = 0xFF878D99;
// Line heights are ratios of the font size: 22/14 gives a line of 22 for text of size 14.
constexpr double kTightLine = 22.0 / 14.0;

// Colour, weight and height are assigned even when left out, so an omitted one clears the base
// style's value instead of inheriting it.
MdTextStyle style(double size, std::optional<uint32_t> color = std::nullopt,
                  std::optional<int> weight = std::nullopt,
                  std::optional<double> height = std::nullopt) {
  MdTextStyle s = mdBaseTextStyle();
  s.fontSize = size;
  s.color = color;
  s.fontWeight = weight;
  s.height = height;
  return s;
}

// Works on a copy and replaces only size and height; colour, weight, font family and background
// carry over.
MdTextStyle resized(MdTextStyle s, double size, double height) {
  s.fontSize = size;
  s.height = height;
  return s;
}

}  // namespace

const MarkdownStyleSheet& dcStyleSheet() {
  static const MarkdownStyleSheet sheet = [] {
    MarkdownStyleSheetFields f;
    f.a = style(14, 0xFF3377FF);
    f.p = style(14, kText, std::nullopt, kTightLine);
    f.h1 = f.h2 = f.h3 = style(16, kText, 700, 1.5);
    f.h4 = f.h5 = f.h6 = style(14, kText, 700, kTightLine);
    f.blockquote = style(14, kMuted, std::nullopt, kTightLine);
    f.checkbox = style(14, std::nullopt, 400);
    MdTextStyle code = style(14, kText, 400, kTightLine);
    code.backgroundColor = 0x66C7CDD9;
    code.fontFamily = "PingFang SC";
    f.code = code;
    f.tableHead = style(14, kTableText, 500);
    f.tableBody = style(14, kTableText, 400);
    f.tableFixColumn = style(14, kMuted, 400);
    f.tableHeadAlign = MdTextAlign::left;
    f.tableBodyAlign = MdTextAlign::left;
    f.tableCellsPadding = MdInsets::symmetric(16, 6);
    f.tableCellConstraints = MdSizeConstraints{60, 300, 36, 1e9};
    f.tableHeadDecoration = MdBoxDecoration::filled(0xFFF7F8FA);
    f.tableBodyDecoration = MdBoxDecoration::filled(0xFFFFFFFF);
    f.tableFixColumnDecoration = MdBoxDecoration::filled(0xFFF7F8FA);
    f.tableBodyBorder = MdTableBorder{{0xFFEDF0F5, 1}, {0xFFEDF0F5, 1},
                                      std::array<double, 4>{0, 4, 4, 0}};
    f.blockquotePadding = MdInsets{10, 0, 0, 0};
    f.blockquoteColor = 0xFFD7DCE5;
    f.codeblockPadding = MdInsets{16, 0, 12, 0};
    f.codeblockDecoration =
        MdBoxDecoration::filled(0xFFF2F3F5).withBorder(MdBorderSide{0xFFDCDDE0, 1}).withRadius(4);
    f.listIndent = 24;
    f.limitedFontColors = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"red", "green", "gray", "blue", "orange"});
    return MarkdownStyleSheet(std::move(f));
  }();
  return sheet;
}

const MarkdownStyleSheet& imStyleSheet() {
  // The callback edits a copy of the fields, so the card sheet stays as it is. Whatever is not set
  // here, such as the table and code block looks, comes from there.
  static const MarkdownStyleSheet sheet = dcStyleSheet().copyWith([](MarkdownStyleSheetFields& f) {
    const MdTextStyle head = style(16, kText, 700);
    // The ratios keep the line height even while the size falls: 24 for the first three levels, 22
    // for the next two.
    f.h1 = resized(head, 19, 24.0 / 19);
    f.h2 = resized(head, 18, 24.0 / 18);
    f.h3 = resized(head, 17, 24.0 / 17);
    f.h4 = resized(head, 16, 22.0 / 16);
    f.h5 = resized(head, 15, 22.0 / 15);
    f.h6 = resized(head, 13, 1.5);
    f.p = style(14, kText, std::nullopt, 1.5);
    f.blockquote = style(14, kMuted, std::nullopt, 1.5);
    f.blockquoteColor = 0xFFD7DCE5;
    // Starts from the card sheet's code style to keep its background and font family, and changes
    // the height alone. The dereference relies on that sheet having set `code`.
    MdTextStyle code = *f.code;
    code.height = 1.5;
    f.code = code;
  });
  return sheet;
}

MarkdownStyleSheet richStyleSheet(double b) {
  return imStyleSheet().copyWith([b](MarkdownStyleSheetFields& f) {
    // Headings are sized relative to the base: 14 gives 19, 18, 17, 16, 15 and 13, the sizes of
    // the messaging sheet. The two arrays and the pointers below run in the same order, h1 to h6.
    const double sizes[] = {b + 5, b + 4, b + 3, b + 2, b + 1, b - 1};
    const double heights[] = {1.26, 1.33, 1.4, 1.375, 1.46, 1.42};
    std::optional<MdTextStyle>* heads[] = {&f.h1, &f.h2, &f.h3, &f.h4, &f.h5, &f.h6};
    // The first star follows the pointer, the second opens the optional. The sheets below in the
    // chain have to set all six headings, or this reads an empty optional.
    for (int i = 0; i < 6; ++i) **heads[i] = resized(**heads[i], sizes[i], heights[i]);
    f.p = resized(*f.p, b, 1.56);
    // These five also have to be set already; colours and weights stay, and only size and line
    // height follow the base.
    for (auto* s : {&f.a, &f.blockquote, &f.code, &f.tableHead, &f.tableBody})
      **s = resized(**s, b, 1.5);
    f.blockSpacing = 6;
    f.listSpacing = 4;
    f.listIndent = 20;
    f.listBulletPadding = MdInsets{2, 0, 0, 0};
    f.listBulletTextStyleColor = MdTextStyle{};
  });
}

MarkdownStyleSheet getMarkdownStyleSheetByBizType(const std::string& mdStyle, double baseFontSize) {
  if (mdStyle == "robot" || mdStyle == "richtext") return richStyleSheet(baseFontSize);
  return dcStyleSheet();
}

MdElementBuilders getMarkdownElementBuilderByBizType(const std::string& mdStyle,
                                                     DynamicCardLogic* logic) {
  // The message key is read each time the builder asks, not fixed here, and is empty without a
  // logic. `logic` is held as a plain pointer, so it has to outlive the builders.
  auto code = [logic] {
    return std::make_shared<DCMdCodeBuilder>(
        dcStyleSheet(), [logic] { return logic ? logic->msgUniqueKey : std::string(); });
  };
  MdElementBuilders b;
  b["pre"] = code();
  b["sup"] = std::make_shared<SuperscriptBuilder>();
  if (mdStyle == "robot") {
    b["font"] = std::make_shared<InlineHtmlTagsBuilder>(logic);
  } else if (mdStyle == "richtext") {
    b["a"] = std::make_shared<DCMdLinkBuilder>(logic);
    for (const char* tag : {"font", "at", "vcImg"})
      b[tag] = std::make_shared<InlineHtmlTagsBuilder>(logic);
  } else {
    // Any other type lands here, just as it gets the card sheet: links have a builder, while
    // "font", "at" and "vcImg" get none.
    b["a"] = std::make_shared<DCMdLinkBuilder>(logic);
  }
  return b;
}

std::string _intToLetter(int64_t n) {
  if (n < 1) return "";
  std::string out;
  while (n > 0) {
    // Letters have no zero digit, so one is taken off before each division. 26 becomes 25, which
    // gives "z."; 28 becomes 27, giving "b" and leaving 1, which gives "a" in front: "ab.".
    --n;
    out.insert(out.begin(), static_cast<char>('a' + n % 26));
    n /= 26;
  }
  return out + ".";
}

std::string _intToRoman(int64_t n) {
  if (n < 1) return "";
  // Has to stay in falling order with the subtractive pairs included, since the loop takes the
  // largest value that still fits: 14 gives "x", then 4 gives "iv", so "xiv.".
  static const std::pair<int64_t, const char*> table[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"}, {1, "i"}};
  std::string out;
  for (const auto& [value, numeral] : table) {
    while (n >= value) {
      out += numeral;
      n -= value;
    }
  }
  return out + ".";
}

DCViewPtr orderWidget(const std::string& label, const std::optional<MdTextStyle>& text) {
  MdSpan span;
  span.text = label;
  span.style = text;
  DCViewPtr view = MdView::text(std::move(span)).node();
  // Selecting the list's text leaves the marker out.
  view->excludeFromSelection = true;
  return view;
}

DCViewPtr unorderWidget(MarkerShape shape, const std::optional<MdTextStyle>& text,
                        const std::optional<MdTextStyle>& marker, bool hollow) {
  uint32_t color = 0xFF000000;
  // The marker's own colour wins, then the text's; black remains when neither has one.
  if (marker && marker->color) {
    color = *marker->color;
  } else if (text && text->color) {
    color = *text->color;
  }
  auto box = std::make_shared<DCViewNode>();
  box->kind = "column";
  box->width = box->height = 5;
  box->decoration = DCDecoration{};
  if (hollow) {
    box->decoration->borderColor = color;
    box->decoration->borderWidth = 1;
  } else {
    box->decoration->fill = color;
  }
  // A radius of half the side of 5 turns the box into a circle; a square keeps its corners.
  if (shape == MarkerShape::circle)
    box->decoration->radius = IDCAbilityImageLoader::Radii{2.5, 2.5, 2.5, 2.5};
  box->margins = DCMargins{2, 7, 0, 5};
  box->excludeFromSelection = true;
  return box;
}

DCViewPtr markdownBulletBuilder(int index, BulletStyle bullet,
                                const std::optional<MdTextStyle>& text,
                                const std::optional<MdTextStyle>& marker) {
  // `index` counts from 0 while the labels count from 1, so the first item reads "1.", "a." or
  // "i." by depth.
  switch (bullet) {
    case BulletStyle::orderedList:
      return orderWidget(std::to_string(index + 1) + ".", text);
    case BulletStyle::orderedListSecond:
      return orderWidget(_intToLetter(index + 1), text);
    case BulletStyle::orderedListThird:
      return orderWidget(_intToRoman(index + 1), text);
    case BulletStyle::unorderedList:
      return unorderWidget(MarkerShape::circle, text, marker, false);
    case BulletStyle::unorderedListSecond:
      return unorderWidget(MarkerShape::circle, text, marker, true);
    case BulletStyle::unorderedListThird:
      return unorderWidget(MarkerShape::square, text, marker, false);
  }
  // Only a value without a case above gets here; it yields an empty label rather than no view.
  return orderWidget("", text);
}
