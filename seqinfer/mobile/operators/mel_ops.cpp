#include <cmath>
#include <cstdint>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {

namespace {

// Linear magnitudes to decibels over the reference, the range from the
// minimum level up to the reference mapped onto [0, max_abs_value].
class TtsMelNormalizeOp : public Operator {
 public:
  bool inner_init() override {
    const ScopedReportName named(__FILE__, kReportFile);
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    _min_level_db = _attributes->get_single_attribute<float>("min_level_db", 0.0f);
    _ref_level_db = _attributes->get_single_attribute<float>("ref_level_db", 0.0f);
    _max_abs_value = _attributes->get_single_attribute<float>("max_abs_value", 0.0f);
    // A minimum level of 0 (the default) divides by zero in IEEE arithmetic,
    // and the clip to [0, max_abs_value] settles what that gives.
    return true;
  }

  bool resize() override {
    const ScopedReportName named(__FILE__, kReportFile);
    return resize_to(_outputs[0], _inputs[0]->shape());
  }

  bool run() override {
    const ScopedReportName named(__FILE__, kReportFile);
    // Any rank is taken as rows of its last dimension.
    const CMat x = _inputs[0]->view<const float>();
    const Mat y = _outputs[0]->view<float>();
    const float m = _min_level_db, r = _ref_level_db, a = _max_abs_value;
    const float floor_level = expf(m / 20.0f * 2.3025851f);
    for (int32_t i = 0; i < x.rows(); ++i) {
      const float* in = x.row(i);
      float* out = y.row(i);
      for (int32_t j = 0; j < x.cols(); ++j) {
        const float v = in[j] > floor_level ? in[j] : floor_level;
        const float S = 20.0f * log10f(v) - r;
        float z = (m - S) / m * a;
        z = z > 0.0f ? z : 0.0f;
        out[j] = z < a ? z : a;
      }
    }
    kesto_activation_fwd(_activation, CMat(y), y);
    return true;
  }

 private:
  static constexpr const char* kReportFile = "mobile/operators/tts_mel_normalize_op";
  float _min_level_db = 0.0f;
  float _ref_level_db = 0.0f;
  float _max_abs_value = 0.0f;
};

// Each value cut to `_significant_digits` significant decimal digits,
// toward zero.
class RoundSignificantLayerOp : public Operator {
 public:
  bool inner_init() override {
    const ScopedReportName named(__FILE__, kReportFile);
    _significant_digits = _attributes->get_single_attribute<int32_t>("significant_digits", 0);
    KESTO_CHECK(_significant_digits <= 8, false);
    KESTO_CHECK_AS(_inputs.size() >= 1u && _outputs.size() >= 1u, "one input and one output",
                   false);
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const ScopedReportName named(__FILE__, kReportFile);
    return resize_to(_outputs[0], _inputs[0]->shape());
  }

  bool run() override {
    const ScopedReportName named(__FILE__, kReportFile);
    const float* x = _inputs[0]->data<const float>();
    float* y = _outputs[0]->data<float>();
    for (int64_t i = 0; i < _inputs[0]->size(); ++i)
      y[i] = kesto_round_significant(x[i], _significant_digits);
    return true;
  }

 private:
  static constexpr const char* kReportFile = "mobile/operators/round_significant_layer_op";
  int32_t _significant_digits = 0;
};

// The powers of ten 10^-9 .. 10^39 that bound the decades of the values the
// rounding cuts (above 1e-8 and finite), as literals: rounded once, exactly,
// by the compiler, not by a libm.
constexpr int32_t kMinDecade = -9, kMaxDecade = 38;
constexpr double kDecades[] = {1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,
                               1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                               1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20,
                               1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30,
                               1e31, 1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38, 1e39};
double decade(int32_t p) { return kDecades[p - kMinDecade]; }

}  // namespace

float kesto_round_significant(float x, int32_t digits) {
  const float ax = std::fabs(x);
  // Infinities have no digits to cut; they pass like NaN and the tiny values.
  if (!(static_cast<double>(ax) > 1e-8) || std::isinf(ax)) return x;
  auto p = static_cast<int32_t>(std::lrint(std::floor(log10f(ax))));
  // Just below a power of ten the rounded logarithm already reaches the next
  // integer, which would cut one digit too many (999.99994 to 990 for three
  // digits); the exact decade bounds settle it whatever log10f rounds to.
  if (p > kMinDecade && ax < decade(p)) --p;
  if (p < kMaxDecade && ax >= decade(p + 1)) ++p;
  float q = powf(10.0f, static_cast<float>(p - digits + 1));
  if (q >= ax) q = q / 10.0f;
  // Zero digits cut as one; for the largest floats the unit 10^39 that the
  // division by ten would bring back overflows first.
  if (std::isinf(q) && digits == 0) q = powf(10.0f, static_cast<float>(p));
  // The quotient in double precision: a float one rounds up to the next
  // integer just below a power of ten (0.00099999993 over a unit of
  // 9.9999997e-5 gives 10), and the cut must never round up.
  const double ratio = static_cast<double>(ax) / static_cast<double>(q);
  // Below 10^9 for at most 8 digits; the bound only keeps the cast defined.
  const int32_t k = ratio < 2147483648.0 ? static_cast<int32_t>(ratio) : 0;
  // No digit left: zero, never 0 times an overflowed unit.
  if (k == 0) return std::copysign(0.0f, x);
  return std::copysign(std::fabs(static_cast<float>(k) * q), x);
}

Operator* create_tts_mel_normalize_op(const OperatorConfig&) { return new TtsMelNormalizeOp; }
Operator* create_round_significant_layer_op(const OperatorConfig&) {
  return new RoundSignificantLayerOp;
}

}  // namespace zur_eredi::mobile
