/*
 * Path effects that turn one path into another by walking each contour by arc length: cutting it
 * into dashes, stamping a shape along it, roughening it with random offsets, or running two
 * effects in a row. The Make functions check the parameters and the effect classes rely on those
 * checks, so build effects through them. The dash, stamp and roughening filters build a local path
 * and assign dst last, so a false return leaves dst untouched.
 */
#include "platform/gfx/geom/sk_path_effect.h"

#include <cmath>
#include <vector>

#include "platform/gfx/geom/sk_contour_measure.h"

namespace {

class DashEffect final : public SkPathEffect {
 public:
  DashEffect(std::vector<SkScalar> intervals, SkScalar phase) : intervals_(std::move(intervals)) {
    for (SkScalar v : intervals_) total_ += v;
    // Brings the phase into one pattern length. With intervals 10, 5 a phase of -4 gives fmod -4,
    // then 11, which is 1 into the gap.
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
      // Each contour restarts the pattern at the phase. For intervals 10, 5 and phase 12, the walk
      // subtracts 10 and stops at index 1 with 2 used, so the contour opens with a gap of 3.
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
        // Even indices are dashes, odd ones gaps; the even count required by Make keeps this true
        // when the index wraps.
        if (index % 2 == 0 && piece > 0) contour->getSegment(d, d + piece, &out, true);
        d += piece;
        index = (index + 1) % intervals_.size();
        // Gaps count too, and the tally runs across all contours.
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
      : stamp_(stamp), advance_(advance), style_(style) {
    // A positive phase counts back from the first advance; a negative one forward from 0.
    if (phase < 0) {
      phase_ = std::fmod(-phase, advance);
    } else {
      phase_ = advance - std::fmod(phase, advance);
      // A phase of 0 or a multiple of advance yields advance itself; folding it to 0 puts a stamp
      // at the contour's start. With advance 10, phase 3 gives 7 and phase -3 gives 3.
      if (phase_ >= advance) phase_ = 0;
    }
  }
  bool resultIsFill() const override { return true; }

  bool filterPath(SkPath* dst, const SkPath& src) const override {
    SkPath out;
    SkContourMeasureIter iter(src, false);
    constexpr long kMaxStamps = 100000;
    long stamps = 0;
    while (auto contour = iter.next()) {
      for (SkScalar d = phase_; d <= contour->length(); d += advance_) {
        // The cap also ends the loop when advance_ is too small to change d in float arithmetic.
        if (++stamps > kMaxStamps) return false;
        SkPoint pos;
        SkVector tan;
        if (!contour->getPosTan(d, &pos, &tan)) break;
        SkMatrix m = SkMatrix::Translate(pos.fX, pos.fY);
        // The tangent supplies cosine and sine directly. preConcat turns the stamp about its own
        // origin before the translation moves it to pos.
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
    // Written as a negated comparison so that NaN is rejected too.
    if (!(x >= 0) || !std::isfinite(x)) return nullptr;
    total += x;
  }
  // An all-zero pattern would make the constructor's fmod divide by zero.
  if (!(total > 0)) return nullptr;
  return sk_sp<SkPathEffect>(new DashEffect(std::move(v), phase));
}

sk_sp<SkPathEffect> SkPath1DPathEffect::Make(const SkPath& path, SkScalar advance, SkScalar phase, Style style) {
  if (!(advance > 0) || !std::isfinite(advance) || !std::isfinite(phase) || path.isEmpty()) return nullptr;
  return sk_sp<SkPathEffect>(new StampEffect(path, advance, phase, style));
}

namespace {

class DiscreteEffect final : public SkPathEffect {
 public:
  DiscreteEffect(SkScalar seg, SkScalar dev, uint32_t seed) : seg_(seg), dev_(dev), seed_(seed) {}
  bool filterPath(SkPath* dst, const SkPath& src) const override {
    SkPath out;
    uint32_t state = seed_ * 2654435761u + 1;
    auto jitter = [&] {  // -1 to 1, the same for a seed on every machine
      state = state * 1664525u + 1013904223u;
      // The top 24 bits fit a float exactly; dividing by 2^23 gives 0 up to just under 2.
      return float(state >> 8) / float(1u << 23) - 1.f;
    };
    SkContourMeasureIter iter(src, false);
    while (auto contour = iter.next()) {
      SkScalar len = contour->length();
      // Bounds the work a tiny segment on a huge path could cause.
      long n = long(std::min<double>(std::ceil(len / seg_), 100000.0));
      // Pieces are evenly sized, not exactly seg_: length 25 with seg_ 10 gives n = 3 and steps of
      // about 8.33.
      for (long i = 0; i <= n; ++i) {
        SkPoint p;
        SkVector t;
        if (!contour->getPosTan(std::min(len, SkScalar(i) * len / SkScalar(std::max(n, 1L))), &p, &t)) break;
        // Open contours keep their exact end points; closed ones are jittered throughout.
        SkScalar d = (i == 0 || i == n) && !contour->isClosed() ? 0 : jitter() * dev_;
        p += SkVector{-t.fY * d, t.fX * d};
        i == 0 ? out.moveTo(p) : out.lineTo(p);
      }
      if (contour->isClosed()) out.close();
    }
    *dst = std::move(out);
    return true;
  }

 private:
  SkScalar seg_, dev_;
  uint32_t seed_;
};

class ComposeEffect final : public SkPathEffect {
 public:
  ComposeEffect(sk_sp<SkPathEffect> outer, sk_sp<SkPathEffect> inner) : outer_(std::move(outer)), inner_(std::move(inner)) {}
  bool filterPath(SkPath* dst, const SkPath& src) const override {
    SkPath mid;
    if (!inner_->filterPath(&mid, src)) mid = src;
    // If either stage fails, its input passes through unchanged, so the composition itself returns
    // true.
    return outer_->filterPath(dst, mid) || (*dst = std::move(mid), true);
  }
  bool resultIsFill() const override { return outer_->resultIsFill() || inner_->resultIsFill(); }

 private:
  sk_sp<SkPathEffect> outer_, inner_;
};

}  // namespace

sk_sp<SkPathEffect> SkDiscretePathEffect::Make(SkScalar segLength, SkScalar deviation, uint32_t seedAssist) {
  if (!std::isfinite(segLength) || !std::isfinite(deviation) || segLength <= SK_ScalarNearlyZero) return nullptr;
  return sk_make_sp<DiscreteEffect>(segLength, deviation, seedAssist);
}

sk_sp<SkPathEffect> SkPathEffects::MakeCompose(sk_sp<SkPathEffect> outer, sk_sp<SkPathEffect> inner) {
  if (!outer) return inner;
  // With one side null the other is returned alone, so ComposeEffect can dereference both members
  // unchecked.
  if (!inner) return outer;
  return sk_make_sp<ComposeEffect>(std::move(outer), std::move(inner));
}
