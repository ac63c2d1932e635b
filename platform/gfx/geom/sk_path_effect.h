#pragma once
// Path effects applied before stroking: dashes and stamping a path along a path. Shaders and
// filters are declared here only as the reference-counted bases a paint carries; the raster
// layer defines what they do.
#include "platform/gfx/core/sk_ref_cnt.h"
#include "platform/gfx/geom/sk_path.h"

class SkPathEffect : public SkRefCnt {
 public:
  // Writes the effect of src into dst; false when the effect does not apply (dst unchanged).
  virtual bool filterPath(SkPath* dst, const SkPath& src) const = 0;
  // True when the effect's result is an area to fill even under a stroking paint (stamps).
  virtual bool resultIsFill() const { return false; }
};

class SkDashPathEffect {
 public:
  // intervals alternate on and off lengths; null for an odd count, a negative length or a
  // zero total.
  static sk_sp<SkPathEffect> Make(const SkScalar intervals[], int count, SkScalar phase);
};

class SkPath1DPathEffect {
 public:
  enum Style { kTranslate_Style, kRotate_Style, kMorph_Style };
  // Stamps path every advance units along each contour, the first stamp advance - phase
  // (modulo advance) from the start; the stamps are filled whatever the paint's style. Null
  // when advance is not positive or path is empty. Morph is drawn as rotate.
  static sk_sp<SkPathEffect> Make(const SkPath& path, SkScalar advance, SkScalar phase, Style style);
};

class SkDiscretePathEffect {
 public:
  // Chops each contour into pieces segLength long and moves their ends by up to deviation
  // across the path, pseudo-randomly from seed; null for a segLength that is not positive.
  static sk_sp<SkPathEffect> Make(SkScalar segLength, SkScalar deviation, uint32_t seedAssist = 0);
};

namespace SkPathEffects {
// inner first, then outer on its result; the one that is not null when the other is.
sk_sp<SkPathEffect> MakeCompose(sk_sp<SkPathEffect> outer, sk_sp<SkPathEffect> inner);
}  // namespace SkPathEffects

class SkShader : public SkRefCnt {};
class SkColorFilter : public SkRefCnt {};
class SkImageFilter : public SkRefCnt {};
class SkMaskFilter : public SkRefCnt {};
