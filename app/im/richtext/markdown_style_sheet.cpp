/*
 * Builds style sheets for rendered markdown, combines them and answers style and colour lookups.
 * The two theme factories, `copyWith` and `merge` all fill a plain set of fields and hand it to
 * the constructor, which forces the fixed fields to their values and then copies the text styles
 * into a map from tag to style. `getStyle` reads that map, except for "font" elements, whose
 * colour goes through `getNamedColor`. The hash helpers at the top feed `hash`, which covers the
 * fields but not the map, as the map follows from them.
 */
#include "app/im/richtext/markdown_style_sheet.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "app/services/convert_utils.h"
#include "app/services/log_util.h"

namespace {

// Opaque ARGB colour that `getNamedColor` returns whenever a name is absent, unknown, not allowed
// or cannot be parsed.
constexpr uint32_t kFallbackTextColor = 0xFF11141A;

// The named colours of CSS Color Module Level 4, without the "grey" forms,
// and six of the card's own values.
const std::unordered_map<std::string, uint32_t>& colorTable() {
  // Built on the first call and shared from then on; a function-local static is initialised once
  // even when threads race. Keys are lower case and matched exactly, so callers lower-case the
  // name first. Values are ARGB with the alpha byte on top: "navy" is 0xFF000080, opaque with only
  // blue set.
  static const std::unordered_map<std::string, uint32_t> table = {
      {"aliceblue", 0xFFF0F8FF}, {"antiquewhite", 0xFFFAEBD7}, {"aqua", 0xFF00FFFF},
      {"aquamarine", 0xFF7FFFD4}, {"azure", 0xFFF0FFFF}, {"beige", 0xFFF5F5DC},
      {"bisque", 0xFFFFE4C4}, {"black", 0xFF000000}, {"blanchedalmond", 0xFFFFEBCD},
      {"blue", 0xFF3377FF}, {"blueviolet", 0xFF8A2BE2}, {"brown", 0xFFA52A2A},
      {"burlywood", 0xFFDEB887}, {"cadetblue", 0xFF5F9EA0}, {"chartreuse", 0xFF7FFF00},
      {"chocolate", 0xFFD2691E}, {"coral", 0xFFFF7F50}, {"cornflowerblue", 0xFF6495ED},
      {"cornsilk", 0xFFFFF8DC}, {"crimson", 0xFFDC143C}, {"cyan", 0xFF00FFFF},
      {"darkblue", 0xFF00008B}, {"darkcyan", 0xFF008B8B}, {"darkgoldenrod", 0xFFB8860B},
      {"darkgray", 0xFFA9A9A9}, {"darkgreen", 0xFF006400}, {"darkkhaki", 0xFFBDB76B},
      {"darkmagenta", 0xFF8B008B}, {"darkolivegreen", 0xFF556B2F}, {"darkorange", 0xFFFF8C00},
      {"darkorchid", 0xFF9932CC}, {"darkred", 0xFF8B0000}, {"darksalmon", 0xFFE9967A},
      {"darkseagreen", 0xFF8FBC8B}, {"darkslateblue", 0xFF483D8B}, {"darkslategray", 0xFF2F4F4F},
      {"darkturquoise", 0xFF00CED1}, {"darkviolet", 0xFF9400D3}, {"deeppink", 0xFFFF1493},
      {"deepskyblue", 0xFF00BFFF}, {"dimgray", 0xFF696969}, {"dodgerblue", 0xFF1E90FF},
      {"firebrick", 0xFFB22222}, {"floralwhite", 0xFFFFFAF0}, {"forestgreen", 0xFF228B22},
      {"fuchsia", 0xFFFF00FF}, {"gainsboro", 0xFFDCDCDC}, {"ghostwhite", 0xFFF8F8FF},
      {"gold", 0xFFFFD700}, {"goldenrod", 0xFFDAA520}, {"gray", 0xFF878D99},
      {"green", 0xFF1BB23E}, {"greenyellow", 0xFFADFF2F}, {"honeydew", 0xFFF0FFF0},
      {"hotpink", 0xFFFF69B4}, {"indianred", 0xFFCD5C5C}, {"indigo", 0xFF4B0082},
      {"ivory", 0xFFFFFFF0}, {"khaki", 0xFFF0E68C}, {"lavender", 0xFFE6E6FA},
      {"lavenderblush", 0xFFFFF0F5}, {"lawngreen", 0xFF7CFC00}, {"lemonchiffon", 0xFFFFFACD},
      {"lightblue", 0xFFADD8E6}, {"lightcoral", 0xFFF08080}, {"lightcyan", 0xFFE0FFFF},
      {"lightgoldenrodyellow", 0xFFFAFAD2}, {"lightgray", 0xFFD3D3D3},
      {"lightgreen", 0xFF90EE90}, {"lightpink", 0xFFFFB6C1}, {"lightsalmon", 0xFFFFA07A},
      {"lightseagreen", 0xFF20B2AA}, {"lightskyblue", 0xFF87CEFA},
      {"lightslategray", 0xFF778899}, {"lightsteelblue", 0xFFB0C4DE},
      {"lightyellow", 0xFFFFFFE0}, {"lime", 0xFF00FF00}, {"limegreen", 0xFF32CD32},
      {"linen", 0xFFFAF0E6}, {"magenta", 0xFFFF00FF}, {"maroon", 0xFF800000},
      {"mediumaquamarine", 0xFF66CDAA}, {"mediumblue", 0xFF0000CD},
      {"mediumorchid", 0xFFBA55D3}, {"mediumpurple", 0xFF9370DB},
      {"mediumseagreen", 0xFF3CB371}, {"mediumslateblue", 0xFF7B68EE},
      {"mediumspringgreen", 0xFF00FA9A}, {"mediumturquoise", 0xFF48D1CC},
      {"mediumvioletred", 0xFFC71585}, {"midnightblue", 0xFF191970}, {"mintcream", 0xFFF5FFFA},
      {"mistyrose", 0xFFFFE4E1}, {"moccasin", 0xFFFFE4B5}, {"navajowhite", 0xFFFFDEAD},
      {"navy", 0xFF000080}, {"oldlace", 0xFFFDF5E6}, {"olive", 0xFF808000},
      {"olivedrab", 0xFF6B8E23}, {"orange", 0xFFF06705}, {"orangered", 0xFFFF4500},
      {"orchid", 0xFFDA70D6}, {"palegoldenrod", 0xFFEEE8AA}, {"palegreen", 0xFF98FB98},
      {"paleturquoise", 0xFFAFEEEE}, {"palevioletred", 0xFFDB7093}, {"papayawhip", 0xFFFFEFD5},
      {"peachpuff", 0xFFFFDAB9}, {"peru", 0xFFCD853F}, {"pink", 0xFFFFC0CB},
      {"plum", 0xFFDDA0DD}, {"powderblue", 0xFFB0E0E6}, {"purple", 0xFF800080},
      {"rebeccapurple", 0xFF663399}, {"red", 0xFFFF5040}, {"rosybrown", 0xFFBC8F8F},
      {"royalblue", 0xFF4169E1}, {"saddlebrown", 0xFF8B4513}, {"salmon", 0xFFFA8072},
      {"sandybrown", 0xFFF4A460}, {"seagreen", 0xFF2E8B57}, {"seashell", 0xFFFFF5EE},
      {"sienna", 0xFFA0522D}, {"silver", 0xFFC0C0C0}, {"skyblue", 0xFF87CEEB},
      {"slateblue", 0xFF6A5ACD}, {"slategray", 0xFF708090}, {"snow", 0xFFFFFAFA},
      {"springgreen", 0xFF00FF7F}, {"steelblue", 0xFF4682B4}, {"tan", 0xFFD2B48C},
      {"teal", 0xFF008080}, {"thistle", 0xFFD8BFD8}, {"tomato", 0xFFFF6347},
      {"turquoise", 0xFF40E0D0}, {"violet", 0xFFEE82EE}, {"wheat", 0xFFF5DEB3},
      {"white", 0xFFFFFFFF}, {"whitesmoke", 0xFFF5F5F5}, {"yellow", 0xFFFFFF00},
      {"yellowgreen", 0xFF9ACD32},
  };
  return table;
}

// Combines part by part when both sides are set, with the parts of `theirs` winning. When only one
// side is set it is returned whole, and two unset sides stay unset.
template <typename T>
std::optional<T> mergedStyle(const std::optional<T>& mine, const std::optional<T>& theirs) {
  if (!mine) return theirs;
  if (!theirs) return mine;
  return mine->merge(*theirs);
}

// Takes one side whole, with no mixing of parts: a decoration in `theirs` that sets only a fill
// also drops the borders of `mine`. The arguments run the other way round from `mergedStyle`, and
// since both have the same type the compiler will not notice a swap.
template <typename T>
std::optional<T> orMine(const std::optional<T>& theirs, const std::optional<T>& mine) {
  return theirs ? theirs : mine;
}

// Folds one more hash into `seed`. The old seed is shifted into the sum, so the order of calls
// matters: the same values combined in another order generally give another result.
void combine(size_t& seed, size_t v) { seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

size_t hashOf(double v) { return std::hash<double>()(v); }
size_t hashOf(int v) { return std::hash<int>()(v); }
size_t hashOf(bool v) { return std::hash<bool>()(v); }
size_t hashOf(uint32_t v) { return std::hash<uint32_t>()(v); }
size_t hashOf(const std::string& v) { return std::hash<std::string>()(v); }
// Limited to enums so that it does not compete with the overloads for numbers and structs.
template <typename E, typename = std::enable_if_t<std::is_enum_v<E>>>
size_t hashOf(E v) {
  return std::hash<int>()(static_cast<int>(v));
}
// Hashes the address, not the content, because `shared_ptr` equality compares addresses too. Two
// colour lists with the same names in separate allocations are unequal and usually hash apart.
template <typename T>
size_t hashOf(const std::shared_ptr<T>& v) {
  return std::hash<const void*>()(v.get());
}
// Declared ahead of its definition because the struct overloads below call it for their optional
// parts, while the definition has to come after those overloads.
template <typename T>
size_t hashOf(const std::optional<T>& v);
size_t hashOf(const std::array<double, 4>& v) {
  size_t s = 0;
  for (double d : v) combine(s, hashOf(d));
  return s;
}
size_t hashOf(const MdInsets& v) {
  size_t s = 0;
  for (double d : {v.left, v.top, v.right, v.bottom}) combine(s, hashOf(d));
  return s;
}
size_t hashOf(const MdBorderSide& v) {
  size_t s = hashOf(v.color);
  combine(s, hashOf(v.width));
  return s;
}
// Covers the same parts as the defaulted `==`. A part added to the struct but left out here would
// still keep equal styles hashing alike, but styles differing only in that part would collide.
size_t hashOf(const MdTextStyle& v) {
  size_t s = 0;
  combine(s, hashOf(v.fontFamily));
  combine(s, hashOf(v.fontSize));
  combine(s, hashOf(v.fontWeight));
  combine(s, hashOf(v.italic));
  combine(s, hashOf(v.color));
  combine(s, hashOf(v.backgroundColor));
  combine(s, hashOf(v.underline));
  combine(s, hashOf(v.lineThrough));
  combine(s, hashOf(v.height));
  combine(s, hashOf(v.fontFeature));
  return s;
}
// Each side enters the hash even when unset, so a border on the top alone and the same border on
// the left alone feed different sequences.
size_t hashOf(const MdBoxDecoration& v) {
  size_t s = hashOf(v.fill);
  for (const auto* side : {&v.top, &v.right, &v.bottom, &v.left}) combine(s, hashOf(*side));
  combine(s, hashOf(v.radius));
  return s;
}
size_t hashOf(const MdTableBorder& v) {
  size_t s = hashOf(v.outer);
  combine(s, hashOf(v.inner));
  combine(s, hashOf(v.radius));
  return s;
}
size_t hashOf(const MdSizeConstraints& v) {
  size_t s = 0;
  for (double d : {v.minWidth, v.maxWidth, v.minHeight, v.maxHeight}) combine(s, hashOf(d));
  return s;
}
// `hashOf(*v)` finds only the overloads declared above this point, because argument-dependent
// lookup does not reach into the unnamed namespace. An overload for a new field type therefore
// belongs above this template.
template <typename T>
size_t hashOf(const std::optional<T>& v) {
  // An unset value gives a constant instead of being skipped, so the fields after it keep their
  // place in the sequence.
  return v ? hashOf(*v) : 0x51ed2705u;
}

// Spacing, list and padding values both fallback sheets share.
void fallbackSpacing(MarkdownStyleSheetFields& f) {
  f.blockSpacing = 8;
  f.listSpacing = 0;
  f.listIndent = 24;
  f.listBulletPadding = MdInsets{2, 0, 0, 0};
  // Set to zero rather than left unset, so a heading padding has a value even if no sheet merged
  // on top gives one.
  f.h1Padding = f.h2Padding = f.h3Padding = f.h4Padding = f.h5Padding = f.h6Padding = MdInsets{};
  // The optional must hold a style before `->color` can write into it; dereferencing an empty
  // optional is undefined behaviour.
  f.listBulletTextStyleColor = MdTextStyle{};
  f.listBulletTextStyleColor->color = 0x334957F2;
  // A new object on each call, and column width rules compare by address. Two sheets made from the
  // same theme are therefore unequal, so keep and reuse one sheet where equality or the hash is
  // used to detect changes.
  f.tableColumnWidth = std::make_shared<MdColumnWidth>();
  // 16 on the left and right, 8 on the top and bottom.
  f.tableCellsPadding = MdInsets::symmetric(16, 8);
  f.codeblockPadding = MdInsets::all(8);
}

}  // namespace

// Each test asks whether the part is set, not what it holds: `italic` set to false in `o` turns
// off an italic set here, while an unset `italic` leaves it on.
MdTextStyle MdTextStyle::merge(const MdTextStyle& o) const {
  MdTextStyle m = *this;
  if (o.fontFamily) m.fontFamily = o.fontFamily;
  if (o.fontSize) m.fontSize = o.fontSize;
  if (o.fontWeight) m.fontWeight = o.fontWeight;
  if (o.italic) m.italic = o.italic;
  if (o.color) m.color = o.color;
  if (o.backgroundColor) m.backgroundColor = o.backgroundColor;
  if (o.underline) m.underline = o.underline;
  if (o.lineThrough) m.lineThrough = o.lineThrough;
  if (o.height) m.height = o.height;
  if (o.fontFeature) m.fontFeature = o.fontFeature;
  return m;
}

// Unset parts keep the value from `base`: a style with only `fontWeight` 700 over a base of size
// 14 gives size 14 at weight 700. `fontFeature` is not carried into the result, so code that needs
// it has to read it from this style.
DCTextStyle MdTextStyle::resolve(const DCTextStyle& base) const {
  DCTextStyle s = base;
  if (fontFamily) s.family = *fontFamily;
  if (fontSize) s.fontSize = *fontSize;
  if (fontWeight) s.weight = *fontWeight;
  if (italic) s.italic = *italic;
  if (color) s.color = *color;
  if (backgroundColor) s.background = *backgroundColor;
  if (underline) s.underline = *underline;
  if (lineThrough) s.lineThrough = *lineThrough;
  if (height) s.lineHeight = *height;
  return s;
}

MdTextStyle mdBaseTextStyle() {
  MdTextStyle s;
  s.fontFamily = ".AppleSystemUIFont";
  return s;
}

std::string toString(BulletStyle value) {
  // Indexed by the enum's numeric value, so the names must stay in the order of the enumerators; a
  // new enumerator needs its name at the same position.
  static const char* const names[] = {"orderedList",   "orderedListSecond",   "orderedListThird",
                                      "unorderedList", "unorderedListSecond", "unorderedListThird"};
  return std::string("BulletStyle.") + names[static_cast<int>(value)];
}

std::string toString(MarkdownStyleSheetBaseTheme value) {
  static const char* const names[] = {"material", "cupertino", "platform"};
  return std::string("MarkdownStyleSheetBaseTheme.") + names[static_cast<int>(value)];
}

// With two enumerators, anything other than `baseline` reads as "start"; a third one would need a
// case of its own.
std::string toString(MarkdownListItemCrossAxisAlignment value) {
  return std::string("MarkdownListItemCrossAxisAlignment.") +
         (value == MarkdownListItemCrossAxisAlignment::baseline ? "baseline" : "start");
}

// Every sheet built from fields passes through here, so the fixed fields and the tag map agree
// with the rest however the fields were put together.
MarkdownStyleSheet::MarkdownStyleSheet(MarkdownStyleSheetFields fields)
    : MarkdownStyleSheetFields(std::move(fields)) {
  fixAndMapStyles();
}

// Overwrites the paragraph padding, the vertical alignment of cells and the block alignments
// whatever the caller passed in, so setting them in `copyWith` or in a merged sheet has no effect.
void MarkdownStyleSheet::fixAndMapStyles() {
  pPadding = MdInsets{};
  tableVerticalAlignment = MdVerticalAlign::middle;
  for (auto* align : {&textAlign, &h1Align, &h2Align, &h3Align, &h4Align, &h5Align, &h6Align,
                      &unorderedListAlign, &orderedListAlign, &blockquoteAlign, &codeblockAlign}) {
    *align = MdBlockAlign::start;
  }
  // The map holds copies. The fields are public, but writing to one on a finished sheet leaves the
  // map, and so `getStyle`, with the old style; use `copyWith` instead. Several tags share a
  // field: "li", "pre" and "table" use `p`, while "tr" and "td" use `tableBody`. Check box and
  // bullet styles have no tag here and are read from their fields.
  styles_ = {{"a", a},          {"p", p},           {"li", p},          {"code", code},
             {"pre", p},        {"h1", h1},         {"h2", h2},         {"h3", h3},
             {"h4", h4},        {"h5", h5},         {"h6", h6},         {"em", em},
             {"strong", strong}, {"del", del},      {"blockquote", blockquote},
             {"img", img},      {"table", p},       {"th", tableHead},  {"tr", tableBody},
             {"td", tableBody}};
}

MarkdownStyleSheet MarkdownStyleSheet::copyWith(
    const std::function<void(MarkdownStyleSheetFields&)>& change) const {
  // Copies only the field part of the sheet; the constructor builds the tag map anew from the
  // changed fields.
  MarkdownStyleSheetFields fields = *this;
  if (change) change(fields);
  // Runs after `change` so that it undoes any new value given there. To change this alignment,
  // merge with a sheet that sets it.
  fields.tableBodyAlign = tableBodyAlign;
  return MarkdownStyleSheet(std::move(fields));
}

// Starts from this sheet's fields and lays `o` over them by three rules: text styles in the loop
// combine part by part, optional fields are taken whole from `o` when set, and plain fields come
// from `o` regardless. The fixed fields need no line here, since the constructor resets them.
MarkdownStyleSheet MarkdownStyleSheet::merge(const MarkdownStyleSheet& o) const {
  MarkdownStyleSheetFields f = *this;
  for (auto member : {&MarkdownStyleSheetFields::a, &MarkdownStyleSheetFields::p,
                      &MarkdownStyleSheetFields::code, &MarkdownStyleSheetFields::h1,
                      &MarkdownStyleSheetFields::h2, &MarkdownStyleSheetFields::h3,
                      &MarkdownStyleSheetFields::h4, &MarkdownStyleSheetFields::h5,
                      &MarkdownStyleSheetFields::h6, &MarkdownStyleSheetFields::em,
                      &MarkdownStyleSheetFields::strong, &MarkdownStyleSheetFields::del,
                      &MarkdownStyleSheetFields::blockquote, &MarkdownStyleSheetFields::img,
                      &MarkdownStyleSheetFields::checkbox, &MarkdownStyleSheetFields::listBullet,
                      &MarkdownStyleSheetFields::tableHead, &MarkdownStyleSheetFields::tableBody}) {
    // If `p` has size 14 and a colour here and only size 16 in `o`, the result has size 16 and
    // keeps the colour.
    f.*member = mergedStyle(this->*member, o.*member);
  }
  // Insets and alignments that a sheet always holds come from the other sheet.
  f.h1Padding = orMine(o.h1Padding, h1Padding);
  f.h2Padding = orMine(o.h2Padding, h2Padding);
  f.h3Padding = orMine(o.h3Padding, h3Padding);
  f.h4Padding = orMine(o.h4Padding, h4Padding);
  f.h5Padding = orMine(o.h5Padding, h5Padding);
  f.h6Padding = orMine(o.h6Padding, h6Padding);
  f.listBulletPadding = orMine(o.listBulletPadding, listBulletPadding);
  // No unset state exists for this field, nor for the three paddings below and `listIndent`, so
  // the default in `o` wins as well: merging in a sheet that never set `codeblockPadding` turns a
  // padding of 8 into 0.
  f.tableHeadAlign = o.tableHeadAlign;
  f.tableCellsPadding = o.tableCellsPadding;
  f.blockquotePadding = o.blockquotePadding;
  f.codeblockPadding = o.codeblockPadding;
  f.blockSpacing = orMine(o.blockSpacing, blockSpacing);
  f.listSpacing = orMine(o.listSpacing, listSpacing);
  f.listIndent = o.listIndent;
  // Unlike the styles in the loop, this one and `tableFixColumn` are replaced whole, so parts set
  // only in this sheet are lost when `o` sets the field.
  f.listBulletTextStyleColor = orMine(o.listBulletTextStyleColor, listBulletTextStyleColor);
  f.tableBodyAlign = orMine(o.tableBodyAlign, tableBodyAlign);
  f.tableBorder = orMine(o.tableBorder, tableBorder);
  // A null pointer counts as unset here, as it does for `limitedFontColors`. The pointer is
  // shared, not the object copied, which keeps comparison by address working across merges.
  f.tableColumnWidth = o.tableColumnWidth ? o.tableColumnWidth : tableColumnWidth;
  f.tableCellsDecoration = orMine(o.tableCellsDecoration, tableCellsDecoration);
  f.blockquoteDecoration = orMine(o.blockquoteDecoration, blockquoteDecoration);
  f.blockquoteColor = orMine(o.blockquoteColor, blockquoteColor);
  f.codeblockDecoration = orMine(o.codeblockDecoration, codeblockDecoration);
  f.horizontalRuleDecoration = orMine(o.horizontalRuleDecoration, horizontalRuleDecoration);
  f.textScaleFactor = orMine(o.textScaleFactor, textScaleFactor);
  f.tableHeadDecoration = orMine(o.tableHeadDecoration, tableHeadDecoration);
  f.tableBodyDecoration = orMine(o.tableBodyDecoration, tableBodyDecoration);
  f.tableCellConstraints = orMine(o.tableCellConstraints, tableCellConstraints);
  f.tableFixColumnDecoration = orMine(o.tableFixColumnDecoration, tableFixColumnDecoration);
  f.tableFixColumn = orMine(o.tableFixColumn, tableFixColumn);
  f.tableBodyBorder = orMine(o.tableBodyBorder, tableBodyBorder);
  f.limitedFontColors = o.limitedFontColors ? o.limitedFontColors : limitedFontColors;
  return MarkdownStyleSheet(std::move(f));
}

MarkdownStyleSheet MarkdownStyleSheet::fromTheme(const MdTheme& theme) {
  MarkdownStyleSheetFields f;
  const MdTextStyle body = theme.bodyMedium;
  // Only the colour is set, so the size, weight and family of a link stay open for whatever style
  // it is laid over. `em`, `strong` and `del` below likewise set a single part.
  f.a = MdTextStyle{};
  f.a->color = theme.primary;
  f.p = f.blockquote = f.img = f.listBullet = f.tableBody = body;
  MdTextStyle code = body;
  code.backgroundColor = theme.cardColor;
  code.fontFamily = "monospace";
  // Code is slightly smaller than body text: 14 * 0.85 = 11.9. The 14 also stands in when the
  // theme gives no size.
  code.fontSize = body.fontSize.value_or(14) * 0.85;
  f.code = code;
  f.h1 = theme.headlineSmall;
  f.h2 = theme.titleLarge;
  f.h3 = theme.titleMedium;
  f.h4 = f.h5 = f.h6 = theme.bodyLarge;
  f.em = MdTextStyle{};
  f.em->italic = true;
  f.strong = MdTextStyle{};
  f.strong->fontWeight = 700;
  f.del = MdTextStyle{};
  f.del->lineThrough = true;
  MdTextStyle checkbox = body;
  checkbox.color = theme.primary;
  f.checkbox = checkbox;
  fallbackSpacing(f);
  f.tableHead = MdTextStyle{};
  f.tableHead->fontWeight = 600;
  f.tableHeadAlign = MdTextAlign::center;
  f.tableBorder = MdTableBorder{{theme.dividerColor, 1}, {theme.dividerColor, 1}, std::nullopt};
  // Set but empty, which is not the same as unset: when this sheet is the one merged in, the empty
  // decoration replaces the other sheet's.
  f.tableCellsDecoration = MdBoxDecoration{};
  f.blockquotePadding = MdInsets::all(8);
  f.blockquoteDecoration = MdBoxDecoration::filled(theme.primaryShade100).withRadius(2);
  f.codeblockDecoration = MdBoxDecoration::filled(theme.cardColor).withRadius(2);
  MdBoxDecoration rule;
  rule.top = MdBorderSide{0xFFD9D9D9, 0.5};
  f.horizontalRuleDecoration = rule;
  return MarkdownStyleSheet(std::move(f));
}

MarkdownStyleSheet MarkdownStyleSheet::fromCupertinoTheme(const MdCupertinoTheme& theme) {
  MarkdownStyleSheetFields f;
  MdTextStyle base = theme.textStyle;
  // Replaces any colour in the theme's text style with the label colour, black or white depending
  // on `dark`. It has to come before `with` is used, as each style made there copies `base` as it
  // is at that moment.
  base.color = theme.labelColor();
  const double size = base.fontSize.value_or(17);
  const bool dark = theme.dark;
  // Returns a full copy of `base` with one change applied. Styles made this way, `em` and `strong`
  // included, carry the base size, weight and colour too, whereas `fromTheme` leaves those parts
  // unset.
  auto with = [&](std::function<void(MdTextStyle&)> change) {
    MdTextStyle s = base;
    change(s);
    return s;
  };
  f.a = with([&](MdTextStyle& s) { s.color = dark ? 0xFF0984FF : 0xFF007AFF; });
  f.p = f.blockquote = f.img = f.listBullet = f.tableBody = base;
  f.code = with([&](MdTextStyle& s) {
    s.backgroundColor = dark ? 0xFF1C1C1E : 0xFFF2F2F7;
    s.fontFamily = "monospace";
    s.fontSize = size * 0.85;
  });
  // Paired by index with `heads`. With the default size of 17 the headings come to 27, 25, 23, 21
  // and 19; `h6` stays at 17 and stands out by weight alone.
  const double steps[] = {10, 8, 6, 4, 2};
  std::optional<MdTextStyle>* heads[] = {&f.h1, &f.h2, &f.h3, &f.h4, &f.h5};
  for (int i = 0; i < 5; ++i) {
    *heads[i] = with([&](MdTextStyle& s) {
      s.fontWeight = 500;
      s.fontSize = size + steps[i];
    });
  }
  f.h6 = with([](MdTextStyle& s) { s.fontWeight = 500; });
  f.em = with([](MdTextStyle& s) { s.italic = true; });
  f.strong = with([](MdTextStyle& s) { s.fontWeight = 700; });
  f.del = with([](MdTextStyle& s) { s.lineThrough = true; });
  f.checkbox = with([&](MdTextStyle& s) { s.color = theme.primary; });
  fallbackSpacing(f);
  f.tableHead = with([](MdTextStyle& s) { s.fontWeight = 600; });
  f.tableHeadAlign = MdTextAlign::center;
  const MdBorderSide separator{dark ? 0x99545458u : 0x493C3C43u, 0};
  f.tableBorder = MdTableBorder{separator, separator, std::nullopt};
  const uint32_t fill = dark ? 0xFF1C1C1E : 0xFFF2F2F7;
  f.tableCellsDecoration = MdBoxDecoration::filled(fill);
  f.blockquotePadding = MdInsets::all(16);
  MdBoxDecoration quote = MdBoxDecoration::filled(fill);
  // Only the left side is set, giving the quote a bar 4 wide along its left edge.
  quote.left = MdBorderSide{dark ? 0xFF3A3A3Cu : 0xFFD1D1D6u, 4};
  f.blockquoteDecoration = quote;
  f.codeblockDecoration = MdBoxDecoration::filled(fill);
  MdBoxDecoration rule;
  rule.top = MdBorderSide{dark ? 0xFF3A3A3Cu : 0xFFD1D1D6u, 1};
  f.horizontalRuleDecoration = rule;
  return MarkdownStyleSheet(std::move(f));
}

// Gives nothing both for a tag missing from the map and for a known tag whose style is unset, so
// callers cannot tell the two apart.
std::optional<MdTextStyle> MarkdownStyleSheet::getStyle(const MdNode& element) const {
  // "font" is handled before the map, which has no entry for it. The result sets the colour alone,
  // and always sets it: without a "color" attribute `name` stays empty and the fallback colour is
  // used.
  if (element.tag == "font") {
    std::optional<std::string> name;
    if (const std::string* color = element.attribute("color")) {
      std::string lower = *color;
      // Table keys are lower case, so "RED" becomes "red" and finds 0xFFFF5040. The lambda takes
      // `unsigned char` because `std::tolower` is undefined for negative values, which bytes of
      // non-ASCII text can be where `char` is signed.
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      name = lower;
    }
    MdTextStyle s;
    s.color = getNamedColor(name);
    return s;
  }
  auto found = styles_.find(element.tag);
  return found == styles_.end() ? std::nullopt : found->second;
}

uint32_t MarkdownStyleSheet::getNamedColor(const std::optional<std::string>& name) const {
  // True only when "#" is the first character, as the search may match at position 0 alone. Hex
  // colours are settled here, before `limitedFontColors` is consulted, so that list restricts
  // names only.
  if (name && name->rfind('#', 0) == 0) {
    try {
      return FrontWebViewUtils::hexToColor(*name);
    } catch (const std::exception& e) {
      // A value that makes the conversion throw is logged and drawn in the fallback colour, so a
      // bad colour in a message does not stop its rendering.
      LogUtil::error("MarkdownStyleSheet", std::string("hex color parse error ") + e.what());
      return kFallbackTextColor;
    }
  }
  // A null list means no limit, while an empty list allows no name at all. Being listed is not
  // enough: the name must also be in the colour table, or the lookup below still ends in the
  // fallback.
  if (limitedFontColors) {
    const auto& allowed = *limitedFontColors;
    if (!name || std::find(allowed.begin(), allowed.end(), *name) == allowed.end())
      return kFallbackTextColor;
  }
  if (!name) return kFallbackTextColor;
  const auto& table = colorTable();
  auto found = table.find(*name);
  return found == table.end() ? kFallbackTextColor : found->second;
}

size_t MarkdownStyleSheet::hash() const {
  size_t seed = 0;
#define MD_HASH_FIELD(type, name) combine(seed, hashOf(name));
  // Expands to one `combine` per field of the list that also declares the fields, so a field added
  // there is hashed without a change here, provided `hashOf` accepts its type. Addresses take part
  // through the shared pointers, so the result is good only within one run and should not be
  // stored.
  MD_STYLE_SHEET_FIELDS(MD_HASH_FIELD)
#undef MD_HASH_FIELD
  return seed;
}
