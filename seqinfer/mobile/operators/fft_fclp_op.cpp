#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/math/fft.h"
#include "seqinfer/mobile/operators/complex_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/fft_ops.h"
#include "seqinfer/mobile/operators/output_checks.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Multichannel frames to log filter-bank magnitudes in one pass: window and
// transform every channel, optionally dereverberate, mix the channels with M
// complex spatial filters (hc), project every mix onto F complex spectral
// filters (gc, float or 8-bit) and take log |·|. "dsp_mock" rounds gc to
// 8-bit and the mixes to 16-bit levels so results match fixed-point hardware.
class FftFclpOp : public Operator {
 public:
  bool inner_init() override {
    // x, hc and gc are read; further inputs are left alone.
    KESTO_CHECK(_inputs.size() >= 3u, false);
    if (!has_output_zero(*this)) return false;
    _hc = _inputs[1];
    _gc = _inputs[2];
    _channels = _attributes->get_single_attribute<int32_t>("channels", -1);
    _shift = _attributes->get_single_attribute<int32_t>("shift", -1);
    _window = _attributes->get_single_attribute<int32_t>("window", -1);
    _nfft = _attributes->get_single_attribute<int32_t>("nfft", -1);
    _use_hamming = _attributes->get_single_attribute("use_hamming", false);
    _skip_log = _attributes->get_single_attribute("skip_log", false);
    _use_wpe = _attributes->get_single_attribute("use_wpe", false);
    if (_use_wpe) _wpe_miu = _attributes->get_single_attribute("wpe_miu", 0.01f);
    const std::string mode = _attributes->get_single_attribute<std::string>("mode", "normal");
    _dsp_mock = _attributes->get_single_attribute("dsp_mock", false);
    if (mode == "dsp") {
      KESTO_CHECK(!_dsp_mock, false);
      _dsp_mock = true;
    }
    if (_dsp_mock)
      KESTO_CHECK_AS(_gc->data_type() == KestoDataType::COMPLEX64,
                     "gc->data_type() == KestoDataType::COMPLEX64", false);
    KESTO_CHECK(_channels > 0 && _shift > 0 && _window > 0, false);
    KESTO_CHECK(_nfft >= _window, false);
    KESTO_CHECK(_nfft % 2 == 0, false);
    // hc is read as complex rows of C·B values, its last extent, however
    // many rows its other extents give; another kind would be read past its
    // end.
    KESTO_CHECK(
        _hc->data_type() == KestoDataType::COMPLEX64 && _hc->ndim() >= 1 && _hc->ptr() != nullptr,
        false);
    KESTO_CHECK_AS(hc_columns() == int64_t{_channels} * (_nfft / 2 + 1),
                   "hc.size(1) == _channels * (_nfft / 2 + 1)", false);
    // The planes are made of the first two extents, whatever the rank.
    KESTO_CHECK(holds_leading_matrix(_gc), false);
    KESTO_CHECK_AS(_gc->raw_height() == _nfft / 2 + 1, "gc->raw_height() == _nfft / 2 + 1", false);
    if (_gc->data_type() == KestoDataType::COMPLEX_INT8) {
      // Two bytes an element, then a float scale per filter.
      const uint64_t need =
          2 * static_cast<uint64_t>(_gc->size()) + 4 * static_cast<uint64_t>(_gc->raw_width());
      KESTO_CHECK_AS(need == 0 || (_gc->ptr() != nullptr && _gc->_buffer->size() >= need),
                     "_gc->_buffer->size() >= need", false);
    }
    // y keeps its declared kind; it takes the features as floats.
    KESTO_CHECK(holds_floats({_outputs[0]}), false);
    _bins = _nfft / 2 + 1;
    const int64_t beams = _hc->size() / hc_columns();
    KESTO_CHECK_AS(beams * _gc->raw_width() <= INT32_MAX && int64_t{_nfft} * _channels <= INT32_MAX,
                   "frame rows fit", false);
    _beams = static_cast<int32_t>(beams);
    _window_coeffs = fft_window(_nfft, _window, false, false);
    _plan = make_fft_plan(_nfft);
    if (!_plan) return false;
    if (_use_wpe) {
      const int64_t floats = 2 * wpe_state_complex(_channels, _bins);
      KESTO_CHECK_AS(floats <= INT32_MAX, "dereverberation state fits", false);
      if (!add_state(Shape{1, static_cast<int32_t>(floats)}, false, KestoDataType::FLOAT32))
        return false;
    }
    return true;
  }

  bool optimizatize() override {
    if (_gc->_is_transpose) return true;
    if (_dsp_mock && _gc->size() > 0) {
      const int32_t bins = _gc->size(0), filters = _gc->size(1);
      for (int32_t k = 0; k < filters; ++k)
        kesto_dsp_mock_round(_gc->data<complex64>() + k, bins, filters, 127.0f);
    }
    KESTO_CHECK_AS(tensor_complex_optimize(_gc), "tensor_complex_optimize(gc)", false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    // Frames are rows of the first two dimensions, read as floats; further dimensions are
    // not read.
    KESTO_CHECK(holds_floats({x}), false);
    KESTO_CHECK(x->size(1) == _window * _channels, false);
    // The products read the planes that optimizatize lays out.
    KESTO_CHECK(_gc->_is_transpose, false);
    _frames = x->size(0);
    // A further dimension of extent 0 leaves fewer samples than the first two name.
    KESTO_CHECK_AS(holds_leading_dims(x, 2), "x->size() >= int64_t{_frames} * x->size(1)", false);
    const int64_t T = _frames, C = _channels, B = _bins, M = _beams, F = _gc->raw_width();
    KESTO_CHECK_AS(T * M * F <= INT32_MAX && T * C * _nfft <= INT32_MAX, "frames fit", false);
    if (!resize_to(_outputs[0], Shape{_frames, static_cast<int32_t>(M * F)})) return false;
    // Complex values take two floats.
    const int64_t floats =
        2 * (T * C * B + T * B * M + T * M * F) + T * C * _nfft + (_use_wpe ? 2 * T * C * B : 0);
    return grow_scratch(_graph, floats);
  }

  bool run() override {
    const int64_t T = _frames, C = _channels, B = _bins, M = _beams, F = _gc->raw_width();
    const int32_t N = _nfft, W = _window;
    if (T == 0) return true;
    auto* spectra = static_cast<complex64*>(_graph->_workspace->ptr());
    complex64* mixed = spectra + T * C * B;
    complex64* projected = mixed + T * M * B;
    auto* frames = reinterpret_cast<float*>(projected + T * M * F);

    const float* in = _inputs[0]->data<const float>();
    for (int64_t r = 0; r < T * C; ++r) {
      const float* src = in + r * W;
      float* dst = frames + r * N;
      if (_use_hamming) {
        for (int32_t j = 0; j < W; ++j) dst[j] = src[j] * _window_coeffs[j];
      } else {
        std::memcpy(dst, src, sizeof(float) * W);
      }
      std::fill(dst + W, dst + N, 0.0f);
      kesto_rfft(*_plan, dst, spectra + r * B);
    }
    if (_use_wpe)
      kesto_wpe(spectra, _frames, _channels, _bins, _states[0]->data<complex64>(), _wpe_miu);

    const complex64* hc = _hc->data<const complex64>();
    for (int64_t t = 0; t < T; ++t)
      for (int64_t m = 0; m < M; ++m) {
        complex64* z = mixed + (t * M + m) * B;
        std::fill(z, z + B, complex64(0, 0));
        for (int64_t ch = 0; ch < C; ++ch) {
          const complex64* s = spectra + (t * C + ch) * B;
          const complex64* h = hc + m * C * B + ch * B;
          for (int64_t f = 0; f < B; ++f) z[f] += s[f] * h[f];
        }
        if (_dsp_mock) kesto_dsp_mock_round(z, B, 1, 32767.0f);
      }

    if (!kesto_complex_product(_graph->_gemm_context->_gemm_workspace.get(), mixed, T * M, B, _gc,
                               projected, Int8Rescale::joint))
      return false;

    // Each frame's row goes in groups of four, its rest through hypot.
    const int64_t width = M * F;
    for (int64_t t = 0; t < T; ++t) {
      const complex64* p = projected + t * width;
      float* y = _outputs[0]->data<float>() + t * width;
      int64_t i = 0;
      for (; i + 4 <= width; i += 4)
        for (int64_t j = i; j < i + 4; ++j) {
          const float re = p[j].real() + 1e-6f, im = p[j].imag();
          y[j] = std::sqrt(re * re + im * im);
        }
      for (; i < width; ++i) y[i] = std::hypot(p[i].real() + 1e-6f, p[i].imag());
    }
    const Mat out = _outputs[0]->view<float>();
    if (!_skip_log) kesto_log(out, out);
    kesto_activation_fwd(_activation, out, out);
    return true;
  }

 private:
  int64_t hc_columns() const { return _hc->size(_hc->ndim() - 1); }

  int32_t _channels = 0;
  int32_t _shift = 0;
  int32_t _window = 0;
  int32_t _nfft = 0;
  int32_t _frames = 0;
  int32_t _bins = 0;
  int32_t _beams = 0;
  bool _use_hamming = false;
  bool _skip_log = false;
  bool _use_wpe = false;
  float _wpe_miu = 0.01f;
  std::vector<float> _window_coeffs;
  bool _dsp_mock = false;
  FftPlanPtr _plan;
  Tensor* _hc = nullptr;
  Tensor* _gc = nullptr;
};

}  // namespace

Operator* create_fft_fclp_op(const OperatorConfig&) { return new FftFclpOp; }

}  // namespace zur_eredi::mobile
