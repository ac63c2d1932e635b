#pragma once
// Fonts from the text properties, as the text elements and the text box resolve them.
#include "platform/gfx/text/sk_font.h"
#include "rezizodivi/svg/sk_svg_types.h"

class SkSVGRenderContext;

// Weights 100 to 900 as numbers, normal 400, bold 700, bolder 800, lighter 300, inherit 400;
// italic and oblique slant, everything else upright; normal width.
SkFontStyle SkSVGResolveFontStyle(const SkSVGFontWeight& weight, const SkSVGFontStyle& style);

// The face of the context's font manager (the default one when it has none) for the family
// and style; size is the font-size resolved as a vertical length.
SkFont SkSVGResolveFont(const SkSVGRenderContext& ctx, const SkSVGFontFamily& family, const SkSVGFontWeight& weight,
                        const SkSVGFontStyle& style, const SkSVGFontSize& size);
