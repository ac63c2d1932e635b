#include "platform/gfx/geom/sk_path_effect.h"

#include <cmath>
#include <vector>

#include "platform/gfx/geom/sk_contour_measure.h"

namespace {

class DashEffect final : public SkPathEffect {
 public:
  DashEffect(std::vector<SkScalar> intervals, SkScalar phase) : intervals_(std::move(intervals)) {
    for (SkScalar v : intervals_) total_ += v;
    phase_ = std::fmod(phase, total_);
    if (phase_ < 0) phase_ += total_;
  }

  bool filterPath(SkPath* dst, const SkPath& src) const override {
    SkPath out;
    SkContourMeasureIter iter(src, false);
    // Bounds the work a tiny dash on a huge path could cause.
    constexpr long kMaxDashes = 1000000;
    long dashes = 0;
    while (auto contour = iter.next()) {
      // Find where the phase falls in the pattern.
      size_t index = 0;
      SkScalar into = phase_;
      while (into >= intervals_[index]) {
        into -= intervals_[index];
        index = (index + 1) % intervals_.size();
        if (intervals_[index] == 0 && into == 0) break;
      }
      SkScalar d = 0, len = contour->length();
      while (d < len) {
        SkScalar piece = intervals_[index] - into;
        into = 0;
        if (index % 2 == 0 && piece > 0) contour->getSegment(d, d + piece, &out, true);
        d += piece;
        index = (index + 1) % intervals_.size();
        if (++dashes > kMaxDashes) return false;
      }
    }
    out.setFillType(src.getFillType());
    *dst = std::move(out);
    return true;
  }

 private:
  std::vector<SkScalar> intervals_;
  SkScalar total_ = 0;
  SkScalar phase_ = 0;
};

class StampEffect final : public SkPathEffect {
 public:
  StampEffect(const SkPath& stamp, SkScalar advance, SkScalar phase, SkPath1DPathEffect::Style style)
      : stamp_(stamp), advance_(advance), phase_(phase), style_(style) {}

  bool filterPath(SkPath* dst, const SkPath& src) const override {
    SkPath out;
    SkContourMeasureIter iter(src, false);
    constexpr long kMaxStamps = 100000;
    long stamps = 0;
    while (auto contour = iter.next()) {
      SkScalar d = std::fmod(phase_, advance_);
      if (d < 0) d += advance_;
      for (; d <= contour->length(); d += advance_) {
        if (++stamps > kMaxStamps) return false;
        SkPoint pos;
        SkVector tan;
        if (!contour->getPosTan(d, &pos, &tan)) break;
        SkMatrix m = SkMatrix::Translate(pos.fX, pos.fY);
        if (style_ != SkPath1DPathEffect::kTranslate_Style) m.preConcat(SkMatrix().setSinCos(tan.fY, tan.fX));
        out.addPath(stamp_, m);
      }
    }
    *dst = std::move(out);
    return true;
  }

 private:
  SkPath stamp_;
  SkScalar advance_, phase_;
  SkPath1DPathEffect::Style style_;
};

}  // namespace

sk_sp<SkPathEffect> SkDashPathEffect::Make(const SkScalar intervals[], int count, SkScalar phase) {
  if (!intervals || count < 2 || count % 2 != 0 || !std::isfinite(phase)) return nullptr;
  std::vector<SkScalar> v(intervals, intervals + count);
  double total = 0;
  for (SkScalar x : v) {
    if (!(x >= 0) || !std::isfinite(x)) return nullptr;
    total += x;
  }
  if (!(total > 0)) return nullptr;
  return sk_sp<SkPathEffect>(new DashEffect(std::move(v), phase));
}

sk_sp<SkPathEffect> SkPath1DPathEffect::Make(const SkPath& path, SkScalar advance, SkScalar phase, Style style) {
  if (!(advance > 0) || !std::isfinite(advance) || !std::isfinite(phase) || path.isEmpty()) return nullptr;
  return sk_sp<SkPathEffect>(new StampEffect(path, advance, phase, style));
}
