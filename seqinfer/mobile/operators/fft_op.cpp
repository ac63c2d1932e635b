#include <algorithm>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/math/fft.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/fft_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Frames of C channels to their non-negative-frequency spectra: an
// optional 2^-15 input scale, the analysis window, zero padding to N and
// the real transform; optionally adaptive dereverberation of the spectra
// with filters kept from call to call.
class FftOp : public Operator {
 public:
  bool inner_init() override {
    _channels = _attributes->get_single_attribute<int32_t>("channels", -1);
    _shift = _attributes->get_single_attribute<int32_t>("shift", -1);
    _nfft = _attributes->get_single_attribute<int32_t>("nfft", -1);
    _window = _attributes->get_single_attribute<int32_t>("window", -1);
    _use_hamming = _attributes->get_single_attribute("use_hamming", false);
    _input_norm = _attributes->get_single_attribute("input_norm", false);
    _use_librosa = _attributes->get_single_attribute("use_librosa", false);
    _use_periodic = _attributes->get_single_attribute("use_periodic", false);
    _use_wpe = _attributes->get_single_attribute("use_wpe", false);
    if (_use_wpe) _wpe_miu = _attributes->get_single_attribute("wpe_miu", 0.01f);
    KESTO_CHECK(_channels > 0 && _shift > 0 && _window > 0, false);
    KESTO_CHECK(_nfft >= _window, false);
    KESTO_CHECK(_nfft % 2 == 0, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    // The output holds complex bins; a frame row must fit in int.
    KESTO_CHECK(!_inputs.empty() && !_outputs.empty() &&
                    _outputs[0]->data_type() == KestoDataType::COMPLEX64,
                false);
    KESTO_CHECK_AS(int64_t{_nfft} * _channels <= INT32_MAX, "frame rows fit", false);
    _plan = make_fft_plan(_nfft);
    if (!_plan) return false;
    _window_coeffs = fft_window(_nfft, _window, _use_librosa, _use_periodic);
    _bins = _nfft / 2 + 1;
    if (_use_wpe) {
      const int64_t floats = 2 * wpe_state_complex(_channels, _bins);
      KESTO_CHECK_AS(floats <= INT32_MAX, "dereverberation state fits", false);
      if (!add_state(Shape{1, static_cast<int32_t>(floats)}, false, KestoDataType::FLOAT32))
        return false;
    }
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    // Frames are rows of the first two dimensions; further dimensions are not read.
    KESTO_CHECK(x->data_type() == KestoDataType::FLOAT32 && x->ndim() >= 2, false);
    if (_use_librosa) {
      KESTO_CHECK(x->size(1) == _nfft * _channels, false);
    } else {
      KESTO_CHECK(x->size(1) == _window * _channels, false);
    }
    _frames = x->size(0);
    // A further dimension of extent 0 leaves fewer samples than the first two name.
    KESTO_CHECK_AS(holds_leading_dims(x, 2), "x->size() >= int64_t{_frames} * x->size(1)", false);
    const int64_t rows = int64_t{_frames} * _channels;
    KESTO_CHECK(rows <= INT32_MAX, false);
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(rows), _bins})) return false;
    return grow_scratch(_graph, rows * _nfft + (_use_wpe ? 2 * rows * _bins : 0));
  }

  bool run() override {
    Tensor* x = _inputs[0];
    const int64_t rows = int64_t{_frames} * _channels;
    const int32_t N = _nfft, W = _window, L = _use_librosa ? N : W;
    if (rows == 0) return true;
    float* in = x->data<float>();
    if (_input_norm)
      for (int64_t k = 0; k < x->size(); ++k) in[k] *= 3.0517578125e-05f;
    float* frames = static_cast<float*>(_graph->_workspace->ptr());
    const float* w = _window_coeffs.data();
    for (int64_t r = 0; r < rows; ++r) {
      const float* src = in + r * L;
      float* dst = frames + r * N;
      if (_use_hamming) {
        for (int32_t j = 0; j < L; ++j) dst[j] = src[j] * w[j];
      } else {
        std::memcpy(dst, src, sizeof(float) * W);
      }
      // Padding, and what a librosa frame without the window leaves out.
      const int32_t written = _use_hamming ? L : W;
      std::fill(dst + written, dst + N, 0.0f);
    }
    complex64* y = _outputs[0]->data<complex64>();
    for (int64_t r = 0; r < rows; ++r) kesto_rfft(*_plan, frames + r * N, y + r * _bins);
    if (_use_wpe)
      kesto_wpe(y, _frames, _channels, _bins, _states[0]->data<complex64>(), _wpe_miu);
    return true;
  }

 private:
  int32_t _channels = 0;
  int32_t _shift = 0;
  int32_t _nfft = 0;
  int32_t _window = 0;
  bool _use_hamming = false;
  bool _use_wpe = false;
  float _wpe_miu = 0.01f;
  int32_t _frames = 0;
  int32_t _bins = 0;
  bool _input_norm = false;
  bool _use_librosa = false;
  bool _use_periodic = false;
  std::vector<float> _window_coeffs;
  FftPlanPtr _plan;
};

}  // namespace

Operator* create_fft_op(const OperatorConfig&) { return new FftOp; }

}  // namespace zur_eredi::mobile
