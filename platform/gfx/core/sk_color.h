/*
 * Converts between packed 8-bit colours and floats by dividing or multiplying by 255.
 */
#pragma once
// Colours as four floats (unpremultiplied, 0 to 1).
#include "platform/gfx/core/sk_types.h"

struct SkColor4f {
  float fR = 0, fG = 0, fB = 0, fA = 0;

  static SkColor4f FromColor(SkColor c) {
    return {SkColorGetR(c) / 255.0f, SkColorGetG(c) / 255.0f, SkColorGetB(c) / 255.0f,
            SkColorGetA(c) / 255.0f};
  }
  SkColor toSkColor() const {
    // Clamping comes before scaling, so 1.5 gives 255 and -1 gives 0. NaN gives 0 too, since fmax
    // returns its other operand.
    auto to8 = [](float v) { return unsigned(SkScalarRoundToInt(std::fmin(std::fmax(v, 0.f), 1.f) * 255)); };
    return SkColorSetARGB(to8(fA), to8(fR), to8(fG), to8(fB));
  }
  bool isOpaque() const { return fA >= 1.0f; }
  bool operator==(const SkColor4f& o) const {
    return fR == o.fR && fG == o.fG && fB == o.fB && fA == o.fA;
  }
};
