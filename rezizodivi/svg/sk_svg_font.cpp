/*
 * Maps the SVG text properties to a font: weight and style become a SkFontStyle, which together
 * with the family selects a typeface, and the font size becomes its size.
 */
#include "rezizodivi/svg/sk_svg_font.h"

#include "rezizodivi/svg/sk_svg_render_context.h"

SkFontStyle SkSVGResolveFontStyle(const SkSVGFontWeight& weight, const SkSVGFontStyle& style) {
  using W = SkSVGFontWeight::Type;
  int w = 400;
  switch (weight.type()) {
    case W::k100: w = 100; break;
    case W::k200: w = 200; break;
    case W::k300: w = 300; break;
    case W::k400: w = 400; break;
    case W::k500: w = 500; break;
    case W::k600: w = 600; break;
    case W::k700: w = 700; break;
    case W::k800: w = 800; break;
    case W::k900: w = 900; break;
    case W::kNormal: w = 400; break;
    case W::kBold: w = 700; break;
    // Bolder and lighter map to fixed weights and do not look at the parent's weight: bolder
    // inside a 900 text still gives 800.
    case W::kBolder: w = 800; break;
    case W::kLighter: w = 300; break;
    case W::kInherit: w = 400; break;
  }
  using S = SkSVGFontStyle::Type;
  SkFontStyle::Slant slant = style.type() == S::kItalic    ? SkFontStyle::kItalic_Slant
                             : style.type() == S::kOblique ? SkFontStyle::kOblique_Slant
                                                           : SkFontStyle::kUpright_Slant;
  return SkFontStyle(w, SkFontStyle::kNormal_Width, slant);
}

SkFont SkSVGResolveFont(const SkSVGRenderContext& ctx, const SkSVGFontFamily& family, const SkSVGFontWeight& weight,
                        const SkSVGFontStyle& style, const SkSVGFontSize& size) {
  sk_sp<SkFontMgr> mgr = ctx.fontMgr() ? ctx.fontMgr() : SkFontMgr::RefDefault();
  // Without a concrete family the name is null, which asks the font manager for its default
  // family.
  const char* name = family.type() == SkSVGFontFamily::Type::kFamily ? family.family().c_str() : nullptr;
  sk_sp<SkTypeface> face = mgr->legacyMakeTypeface(name, SkSVGResolveFontStyle(weight, style));
  // A size that is not a length, such as an inherited one still unresolved, falls back to 24.
  // Percentages count against the viewport height because of the vertical length type.
  float px = size.type() == SkSVGFontSize::Type::kLength
                 ? ctx.lengthContext().resolve(size.size(), SkSVGLengthContext::LengthType::kVertical)
                 : 24;
  return SkFont(std::move(face), px);
}
