#pragma once
// How each element of rendered markdown looks: the text style of every
// element kind, block paddings and decorations, list, table, quote and
// code-block settings, and the colour names the "font" tag may use. A sheet
// is an immutable value: `copyWith` and `merge` make new ones. The renderer
// merges the caller's sheet over a fallback made from the theme.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/im/richtext/md_node.h"
#include "app/im/richtext/rich_text.h"

// A text style whose parts may be unset (then inherited).
struct MdTextStyle {
  std::optional<std::string> fontFamily;
  std::optional<double> fontSize;
  std::optional<int> fontWeight;
  std::optional<bool> italic;
  std::optional<uint32_t> color;
  std::optional<uint32_t> backgroundColor;
  std::optional<bool> underline;
  std::optional<bool> lineThrough;
  // Line height as a multiple of the font size.
  std::optional<double> height;
  // "code" for inline code without a style of its own.
  std::optional<std::string> fontFeature;

  // Every part `other` sets wins.
  MdTextStyle merge(const MdTextStyle& other) const;
  // The parts set here over `base`.
  DCTextStyle resolve(const DCTextStyle& base = DCTextStyle{}) const;
  bool operator==(const MdTextStyle&) const = default;
};

// The application's base text style with the parts given (its family is the system UI font).
MdTextStyle mdBaseTextStyle();

struct MdInsets {
  double left = 0, top = 0, right = 0, bottom = 0;
  static MdInsets all(double v) { return {v, v, v, v}; }
  static MdInsets symmetric(double horizontal, double vertical) {
    return {horizontal, vertical, horizontal, vertical};
  }
  bool operator==(const MdInsets&) const = default;
};

struct MdBorderSide {
  uint32_t color = 0xFF000000;
  double width = 1;
  bool operator==(const MdBorderSide&) const = default;
};

struct MdBoxDecoration {
  std::optional<uint32_t> fill;
  // Sides drawn: all four, or only those set.
  std::optional<MdBorderSide> top, right, bottom, left;
  // top left, top right, bottom right, bottom left
  std::optional<std::array<double, 4>> radius;
  bool operator==(const MdBoxDecoration&) const = default;
  static MdBoxDecoration filled(uint32_t color) { return MdBoxDecoration{color}; }
  MdBoxDecoration withBorder(MdBorderSide side) const {
    MdBoxDecoration d = *this;
    d.top = d.right = d.bottom = d.left = side;
    return d;
  }
  MdBoxDecoration withRadius(double r) const {
    MdBoxDecoration d = *this;
    d.radius = std::array<double, 4>{r, r, r, r};
    return d;
  }
};

struct MdTableBorder {
  MdBorderSide outer;
  MdBorderSide inner;
  // top left, top right, bottom right, bottom left
  std::optional<std::array<double, 4>> radius;
  bool operator==(const MdTableBorder&) const = default;
};

struct MdSizeConstraints {
  double minWidth = 0, maxWidth = 1e9, minHeight = 0, maxHeight = 1e9;
  bool operator==(const MdSizeConstraints&) const = default;
};

enum class MdTextAlign { left, right, center, justify, start, end };
enum class MdBlockAlign { start, center, end, spaceBetween, spaceAround, spaceEvenly };
enum class MdVerticalAlign { top, middle, bottom, baseline, fill };

// A table column width rule; rules compare by identity.
struct MdColumnWidth {
  double flex = 1;
};
using MdColumnWidthPtr = std::shared_ptr<const MdColumnWidth>;
// A list of colour names; lists compare by identity.
using MdColorNames = std::shared_ptr<const std::vector<std::string>>;

enum class BulletStyle {
  orderedList,
  orderedListSecond,
  orderedListThird,
  unorderedList,
  unorderedListSecond,
  unorderedListThird
};
enum class MarkdownStyleSheetBaseTheme { material, cupertino, platform };
enum class MarkdownListItemCrossAxisAlignment { baseline, start };
// "BulletStyle.orderedList" and the like.
std::string toString(BulletStyle value);
std::string toString(MarkdownStyleSheetBaseTheme value);
std::string toString(MarkdownListItemCrossAxisAlignment value);

// The 62 fields, in the order of equality and hashing.
#define MD_STYLE_SHEET_FIELDS(X)                                 \
  X(std::optional<MdTextStyle>, a)                               \
  X(std::optional<MdTextStyle>, p)                               \
  X(MdInsets, pPadding)                                          \
  X(std::optional<MdTextStyle>, code)                            \
  X(std::optional<MdTextStyle>, h1)                              \
  X(std::optional<MdInsets>, h1Padding)                                         \
  X(std::optional<MdTextStyle>, h2)                              \
  X(std::optional<MdInsets>, h2Padding)                                         \
  X(std::optional<MdTextStyle>, h3)                              \
  X(std::optional<MdInsets>, h3Padding)                                         \
  X(std::optional<MdTextStyle>, h4)                              \
  X(std::optional<MdInsets>, h4Padding)                                         \
  X(std::optional<MdTextStyle>, h5)                              \
  X(std::optional<MdInsets>, h5Padding)                                         \
  X(std::optional<MdTextStyle>, h6)                              \
  X(std::optional<MdInsets>, h6Padding)                                         \
  X(std::optional<MdTextStyle>, em)                              \
  X(std::optional<MdTextStyle>, strong)                          \
  X(std::optional<MdTextStyle>, del)                             \
  X(std::optional<MdTextStyle>, blockquote)                      \
  X(std::optional<MdTextStyle>, img)                             \
  X(std::optional<MdTextStyle>, checkbox)                        \
  X(std::optional<double>, blockSpacing)                         \
  X(std::optional<double>, listSpacing)                          \
  X(double, listIndent)                                          \
  X(std::optional<MdTextStyle>, listBullet)                      \
  X(std::optional<MdInsets>, listBulletPadding)                                 \
  X(std::optional<MdTextStyle>, listBulletTextStyleColor)        \
  X(std::optional<MdTextStyle>, tableHead)                       \
  X(std::optional<MdTextStyle>, tableBody)                       \
  X(MdTextAlign, tableHeadAlign)                                 \
  X(std::optional<MdTextAlign>, tableBodyAlign)                  \
  X(std::optional<MdTableBorder>, tableBorder)                   \
  X(MdColumnWidthPtr, tableColumnWidth)                          \
  X(MdInsets, tableCellsPadding)                                 \
  X(std::optional<MdBoxDecoration>, tableCellsDecoration)        \
  X(MdVerticalAlign, tableVerticalAlignment)                     \
  X(MdInsets, blockquotePadding)                                 \
  X(std::optional<MdBoxDecoration>, blockquoteDecoration)        \
  X(std::optional<uint32_t>, blockquoteColor)                    \
  X(MdInsets, codeblockPadding)                                  \
  X(std::optional<MdBoxDecoration>, codeblockDecoration)         \
  X(std::optional<MdBoxDecoration>, horizontalRuleDecoration)    \
  X(MdBlockAlign, textAlign)                                     \
  X(MdBlockAlign, h1Align)                                       \
  X(MdBlockAlign, h2Align)                                       \
  X(MdBlockAlign, h3Align)                                       \
  X(MdBlockAlign, h4Align)                                       \
  X(MdBlockAlign, h5Align)                                       \
  X(MdBlockAlign, h6Align)                                       \
  X(MdBlockAlign, unorderedListAlign)                            \
  X(MdBlockAlign, orderedListAlign)                              \
  X(MdBlockAlign, blockquoteAlign)                               \
  X(MdBlockAlign, codeblockAlign)                                \
  X(std::optional<double>, textScaleFactor)                      \
  X(std::optional<MdBoxDecoration>, tableHeadDecoration)         \
  X(std::optional<MdBoxDecoration>, tableBodyDecoration)         \
  X(std::optional<MdSizeConstraints>, tableCellConstraints)      \
  X(std::optional<MdBoxDecoration>, tableFixColumnDecoration)    \
  X(std::optional<MdTextStyle>, tableFixColumn)                  \
  X(std::optional<MdTableBorder>, tableBodyBorder)               \
  X(MdColorNames, limitedFontColors)

struct MarkdownStyleSheetFields {
#define MD_DECLARE_FIELD(type, name) type name{};
  MD_STYLE_SHEET_FIELDS(MD_DECLARE_FIELD)
#undef MD_DECLARE_FIELD
  bool operator==(const MarkdownStyleSheetFields&) const = default;
};

// What the fallback sheets are made from: the application's general theme.
struct MdTheme {
  uint32_t primary = 0xFF2196F3;
  uint32_t primaryShade100 = 0xFFBBDEFB;
  uint32_t cardColor = 0xFFFFFFFF;
  uint32_t dividerColor = 0x1F000000;
  MdTextStyle bodyMedium{{}, 14.0, 400, {}, 0xDD000000u};
  MdTextStyle bodyLarge{{}, 16.0, 400, {}, 0xDD000000u};
  MdTextStyle headlineSmall{{}, 24.0, 400, {}, 0xDD000000u};
  MdTextStyle titleLarge{{}, 22.0, 400, {}, 0xDD000000u};
  MdTextStyle titleMedium{{}, 16.0, 500, {}, 0xDD000000u};
};
// ... and its platform-style theme.
struct MdCupertinoTheme {
  bool dark = false;
  uint32_t primary = 0xFF007AFF;
  MdTextStyle textStyle{{}, 17.0, 400};
  uint32_t labelColor() const { return dark ? 0xFFFFFFFF : 0xFF000000; }
};

class MarkdownStyleSheet : public MarkdownStyleSheetFields {
 public:
  // Every field by name; the fixed fields take their fixed values.
  explicit MarkdownStyleSheet(MarkdownStyleSheetFields fields = {});

  // A new sheet with `change` applied; `tableBodyAlign` and the fixed
  // fields stay as they are.
  MarkdownStyleSheet copyWith(const std::function<void(MarkdownStyleSheetFields&)>& change) const;
  // This sheet's text styles merged with `other`'s; every other field is
  // `other`'s where set; `listIndent` always `other`'s.
  MarkdownStyleSheet merge(const MarkdownStyleSheet& other) const;

  static MarkdownStyleSheet fromTheme(const MdTheme& theme = MdTheme{});
  static MarkdownStyleSheet fromCupertinoTheme(const MdCupertinoTheme& theme = MdCupertinoTheme{});

  // The element's text style: a "font" element's colour, else the style of its tag.
  std::optional<MdTextStyle> getStyle(const MdNode& element) const;
  // A colour name or "#" hex colour (or none) as a colour; never fails.
  uint32_t getNamedColor(const std::optional<std::string>& name) const;
  const std::unordered_map<std::string, std::optional<MdTextStyle>>& styles() const {
    return styles_;
  }

  bool operator==(const MarkdownStyleSheet& other) const {
    return static_cast<const MarkdownStyleSheetFields&>(*this) ==
           static_cast<const MarkdownStyleSheetFields&>(other);
  }
  size_t hash() const;

 private:
  void fixAndMapStyles();
  std::unordered_map<std::string, std::optional<MdTextStyle>> styles_;
};

