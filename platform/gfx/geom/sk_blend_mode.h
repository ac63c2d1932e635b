#pragma once
// Compositing operators; the numbers are the stored values filters and paints compare against.
enum class SkBlendMode {
  kClear, kSrc, kDst, kSrcOver, kDstOver, kSrcIn, kDstIn, kSrcOut, kDstOut, kSrcATop, kDstATop,
  kXor, kPlus, kModulate, kScreen, kOverlay, kDarken, kLighten, kColorDodge, kColorBurn,
  kHardLight, kSoftLight, kDifference, kExclusion, kMultiply, kHue, kSaturation, kColor,
  kLuminosity,
};
