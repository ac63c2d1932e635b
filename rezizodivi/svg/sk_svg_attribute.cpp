/*
 * Builds the style record a page's root starts from. Every inheritable property gets a value here;
 * among the others, fOpacity, fClipPath, fMask and fFilter stay unspecified, so readers must test
 * those four before taking a value.
 */
#include "rezizodivi/svg/sk_svg_attribute.h"

SkSVGPresentationAttributes SkSVGPresentationAttributes::MakeInitial() {
  SkSVGPresentationAttributes a;
  a.fFill.set(SkSVGPaint());
  a.fFillOpacity.set(1);
  a.fFillRule.set(SkSVGFillRule(SkSVGFillRule::Type::kNonZero));
  a.fClipRule.set(SkSVGFillRule(SkSVGFillRule::Type::kNonZero));
  a.fStroke.set(SkSVGPaint());
  a.fStrokeDashArray.set(SkSVGDashArray());
  a.fStrokeDashOffset.set(SkSVGLength(0));
  a.fStrokeLineCap.set(SkSVGLineCap::kRound);
  a.fStrokeLineJoin.set(SkSVGLineJoin(SkSVGLineJoin::Type::kRound));
  // A bare number picks the value overload of set, because the scoped state enum does not convert
  // from int.
  a.fStrokeMiterLimit.set(4);
  a.fStrokeOpacity.set(1);
  a.fStrokeWidth.set(SkSVGLength(1));
  a.fVisibility.set(SkSVGVisibility(SkSVGVisibility::Type::kVisible));
  a.fColor.set(SK_ColorBLACK);
  a.fColorInterpolation.set(SkSVGColorspace::kSRGB);
  // Filters start in linear RGB, unlike the sRGB of fColorInterpolation.
  a.fColorInterpolationFilters.set(SkSVGColorspace::kLinearRGB);
  a.fFontFamily.set(SkSVGFontFamily("PingFang"));
  a.fFontStyle.set(SkSVGFontStyle(SkSVGFontStyle::Type::kNormal));
  a.fFontSize.set(SkSVGFontSize(SkSVGLength(24)));
  a.fFontWeight.set(SkSVGFontWeight(SkSVGFontWeight::Type::kNormal));
  a.fTextAnchor.set(SkSVGTextAnchor(SkSVGTextAnchor::Type::kStart));
  a.fDisplay.set(SkSVGDisplay::kInline);
  a.fStopColor.set(SkSVGColor(SK_ColorBLACK));
  a.fStopOpacity.set(1);
  a.fFloodColor.set(SkSVGColor(SK_ColorBLACK));
  a.fFloodOpacity.set(1);
  a.fLightingColor.set(SkSVGColor(SK_ColorWHITE));
  a.fVectorEffect.set(SkSVGVectorEffect::kNone);
  return a;
}
