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
  // Stamps path every advance units along each contour, starting at phase; null when advance
  // is not positive or path is empty. Morph is drawn as rotate.
  static sk_sp<SkPathEffect> Make(const SkPath& path, SkScalar advance, SkScalar phase, Style style);
};

class SkShader : public SkRefCnt {};
class SkColorFilter : public SkRefCnt {};
class SkImageFilter : public SkRefCnt {};
class SkMaskFilter : public SkRefCnt {};
