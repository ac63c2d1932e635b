#include <cmath>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/complex_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

constexpr float kPi = 3.1415925f;

// From the spectra of a two- or three-microphone array and a direction (in
// half-turns), the cosine per bin of the gap between the phase difference a
// plane wave from that direction would give and the one observed.
class AddDoaFeatOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 2u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _array_dist = _attributes->get_single_attribute<float>("array_dist", 0.0f);
    _angle_constraint = _attributes->get_single_attribute<float>("angle_constraint", -1.0f);
    _zone_begin = _attributes->get_repeated_attribute<float>("zone_begin", {});
    _zone_end = _attributes->get_repeated_attribute<float>("zone_end", {});
    KESTO_CHECK(_zone_begin.size() == _zone_end.size(), false);
    _channel = _attributes->get_single_attribute<int32_t>("channel", 2);
    KESTO_CHECK(_channel == 2 || _channel == 3, false);
    // The kinds are not checked; x is read as complex values, doa and y as
    // floats, which their elements must have room for.
    KESTO_CHECK(kesto_sizeof(_inputs[0]->data_type()) >= sizeof(float) * 2, false);
    KESTO_CHECK(holds_floats({_inputs[1], _outputs[0]}), false);
    return true;
  }

  bool resize() override { return true; }

  bool run() override {
    const Tensor* x = _inputs[0];
    const Tensor* doa = _inputs[1];
    // Microphones are rows of bins; the direction is one value.
    KESTO_CHECK(x->ndim() == 2, false);
    KESTO_CHECK(x->size(0) % _channel == 0, false);
    const int32_t batch = doa->ndim() > 0 ? doa->size(0) : 0;
    KESTO_CHECK(batch == 1, false);
    KESTO_CHECK(doa->size() >= 1, false);
    const int32_t F = x->size(1);
    // The slope per bin divides by F − 1.
    KESTO_CHECK(F > 1 || _array_dist == 0, false);
    const float slope = _array_dist == 0 ? 0.0f
                                         : (50265.48f / static_cast<float>(F - 1)) * _array_dist /
                                               340.0f;
    const int32_t frames = x->size(0) / _channel;
    const int32_t pairs = _channel == 2 ? 1 : 3;
    Tensor* y = _outputs[0];
    if (!resize_to(y, Shape{frames * pairs, F})) return false;
    const float direction = doa->data<const float>()[0];
    float c[3];
    if (_channel == 2) {
      c[0] = std::cos(snap(direction) * kPi);
    } else {
      const double base = static_cast<double>(direction) - 0.166667;
      for (int i = 0; i < 3; ++i) {
        auto a = static_cast<float>(i * 0.333333 + base);
        if (a > 1) {
          a -= 2;
        } else if (a < -1) {
          a += 2;
        }
        c[i] = std::cos(snap(a) * kPi);
      }
    }
    static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    const complex64* in = x->data<const complex64>();
    float* out = y->data<float>();
    for (int32_t t = 0; t < frames; ++t)
      for (int32_t i = 0; i < pairs; ++i) {
        const complex64* p = in + (int64_t{t} * _channel + kPairs[i][0]) * F;
        const complex64* q = in + (int64_t{t} * _channel + kPairs[i][1]) * F;
        float* row = out + (int64_t{t} * pairs + i) * F;
        for (int32_t k = 0; k < F; ++k) {
          const float phase_p = std::atan2(p[k].imag(), p[k].real());
          const float phase_q = std::atan2(q[k].imag(), q[k].real());
          row[k] = std::cos(static_cast<float>(k) * slope * c[i] - (phase_p - phase_q));
        }
      }
    if (_angle_constraint > 0) {
      const float T = std::cos(_angle_constraint / 180.0f * kPi);
      for (int64_t i = 0; i < y->size(); ++i) out[i] = T <= out[i] ? 1.0f : 0.0f;
    }
    const Mat y2 = y->view<float>();
    kesto_activation_fwd(_activation, y2, y2);
    return true;
  }

 private:
  // A direction inside a zone becomes its centre; later zones see the
  // snapped value.
  float snap(float a) const {
    for (size_t i = 0; i < _zone_begin.size(); ++i)
      if (a >= _zone_begin[i] && _zone_end[i] > a) a = (_zone_begin[i] + _zone_end[i]) * 0.5f;
    return a;
  }

  int32_t _channel = 2;
  float _array_dist = 0.0f;
  float _angle_constraint = -1.0f;
  std::vector<float> _zone_begin;
  std::vector<float> _zone_end;
};

}  // namespace

Operator* create_add_doa_feat_op(const OperatorConfig&) { return new AddDoaFeatOp(); }

}  // namespace zur_eredi::mobile
