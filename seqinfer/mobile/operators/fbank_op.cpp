#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/fft_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Complex spectra to mel filter-bank features: the power or magnitude of
// every bin times a triangular mel filter bank built once, floored, and
// optionally their natural logarithm.
class FbankOp : public Operator {
 public:
  bool inner_init() override {
    _nfft = _attributes->get_single_attribute<int32_t>("nfft", 0);
    KESTO_CHECK(_nfft > 0, false);
    _num_fft_bins = _nfft / 2 + 1;
    _num_filters = _attributes->get_single_attribute<int32_t>("num_filters", 0);
    _low_freq = _attributes->get_single_attribute<int32_t>("low_freq", 0);
    _hi_freq = _attributes->get_single_attribute<int32_t>("hi_freq", 0);
    _sample_freq = _attributes->get_single_attribute<int32_t>("sample_freq", 0);
    _use_log = _attributes->get_single_attribute("use_log_fbank", true);
    _use_power = _attributes->get_single_attribute("use_power", true);
    _htk_mode = _attributes->get_single_attribute("htk_mode", true);
    _mel_filter_type = _attributes->get_single_attribute<std::string>("mel_filter", "score");
    KESTO_CHECK(_num_filters > 0, false);
    KESTO_CHECK(_low_freq >= 0 && _hi_freq > _low_freq, false);
    KESTO_CHECK(_sample_freq > 0, false);
    KESTO_CHECK(_mel_filter_type == "score" || _mel_filter_type == "tts", false);
    KESTO_CHECK(!_inputs.empty() && !_outputs.empty() &&
                    _inputs[0]->data_type() == KestoDataType::COMPLEX64 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    // The bank's lack of memory is the buffer's own report.
    if (!_bank.resize(sizeof(float) * static_cast<uint64_t>(_num_filters) * _num_fft_bins))
      return false;
    _bank.zero();
    return _mel_filter_type == "score" ? build_score() : build_tts();
  }

  bool resize() override { return true; }

  bool run() override {
    const Tensor* x = _inputs[0];
    const int32_t B = _num_fft_bins, F = _num_filters;
    // Further dimensions are not read, but below rank 2 there is no width.
    KESTO_CHECK(x->ndim() >= 2, false);
    KESTO_CHECK(x->size(1) % _num_fft_bins == 0, false);
    const int32_t T = x->size(0), k = x->size(1) / B;
    const int64_t frames = int64_t{T} * k;
    // A further dimension of extent 0 leaves fewer spectra than the first two name.
    KESTO_CHECK(frames * B <= x->size(), false);
    KESTO_CHECK(frames <= INT32_MAX && int64_t{k} * F <= INT32_MAX, false);
    if (!resize_to(_outputs[0], Shape{T, k * F})) return false;
    if (frames == 0) return true;
    KESTO_CHECK(grow_scratch(_graph, frames * B), false);
    _graph->_workspace->commit();
    float* spectrum = static_cast<float*>(_graph->_workspace->ptr());
    const complex64* in = x->data<const complex64>();
    for (int64_t i = 0; i < frames * B; ++i) {
      const float re = in[i].real(), im = in[i].imag();
      if (_use_power) {
        spectrum[i] = std::isinf(re) || std::isinf(im) ? std::numeric_limits<float>::infinity()
                                                       : re * re + im * im;
      } else {
        spectrum[i] = std::hypot(re + 1e-6f, im);
      }
    }
    const Mat y = make_matrix(_outputs[0]->data<float>(), static_cast<int32_t>(frames), F);
    kesto_gemm(make_matrix<const float>(spectrum, static_cast<int32_t>(frames), B), false,
               make_matrix<const float>(bank(), F, B), true, y, 1.0f, 0.0f, nullptr);
    constexpr float kMax = 3.4028235e38f;
    if (_use_log) {
      kesto_limit(CMat(y), y, _htk_mode ? 1.0f : 1.1920929e-07f, kMax);
      kesto_log(CMat(y), y);
    } else if (_htk_mode) {
      kesto_limit(CMat(y), y, 1.0f, kMax);
    }
    const Mat out = _outputs[0]->view<float>();
    kesto_activation_fwd(_activation, out, out);
    return true;
  }

 private:
  float* bank() const { return static_cast<float*>(_bank.ptr()); }
  float* row(int32_t m) { return bank() + static_cast<int64_t>(m) * _num_fft_bins; }

  bool build_score() {
    const int32_t B = _num_fft_bins, F = _num_filters;
    const auto mel = [](float f) { return 1127.0f * std::log(f / 700.0f + 1.0f); };
    const float width = static_cast<float>(_sample_freq) / static_cast<float>(_nfft);
    const float mel_low = mel(static_cast<float>(_low_freq));
    const float mel_high = mel(static_cast<float>(_hi_freq));
    const float delta = (mel_high - mel_low) / static_cast<float>(F + 1);
    std::vector<float> bins(B);
    for (int32_t b = 0; b < B; ++b) bins[b] = mel(static_cast<float>(b) * width);
    std::vector<int32_t> empty_filters;
    for (int32_t m = 0; m < F; ++m) {
      const float left = static_cast<float>(m) * delta + mel_low;
      const float centre = left + delta, right = centre + delta;
      bool empty = true;
      for (int32_t b = 0; b < B; ++b) {
        const float v = bins[b];
        if (!(v > left && v < right)) continue;
        row(m)[b] = v <= centre ? (v - left) / (centre - left) : (right - v) / (right - centre);
        empty = false;
      }
      if (empty) {
        KESTO_REPORT("Find empty filter, bin = %d", m);
        empty_filters.push_back(m);
      }
    }
    if (empty_filters.empty()) return true;
    // Empty filters take the weights of the filter after the last of them;
    // with the last filter empty there is none.
    const int32_t from = empty_filters.back() + 1;
    KESTO_CHECK_AS(from < F, "a filter after the last empty filter", false);
    for (int32_t m : empty_filters) std::copy(row(from), row(from) + B, row(m));
    return true;
  }

  bool build_tts() {
    const int32_t F = _num_filters, B = _num_fft_bins;
    const double top = 2595.0 * std::log10(0.5 * static_cast<double>(_sample_freq) / 700.0 + 1.0);
    const std::vector<int32_t> edges = tts_mel_edges(top, F, _nfft, _sample_freq);
    for (int32_t m = 1; m <= F; ++m) {
      const int32_t lo = edges[m - 1], mid = edges[m], hi = edges[m + 1];
      float* r = row(m - 1);
      // Edges may pass the last bin; weights beyond it have no column.
      for (int32_t b = std::max(lo, 0); b < mid && b < B; ++b)
        r[b] = static_cast<float>(static_cast<double>(b - lo) / static_cast<double>(mid - lo));
      for (int32_t b = std::max(mid, 0); b < hi && b < B; ++b)
        r[b] = static_cast<float>(static_cast<double>(hi - b) / static_cast<double>(hi - mid));
    }
    return true;
  }

  int32_t _nfft = 0;
  int32_t _num_fft_bins = 0;
  int32_t _num_filters = 0;
  int32_t _low_freq = 0;
  int32_t _hi_freq = 0;
  int32_t _sample_freq = 0;
  bool _use_log = true;
  bool _use_power = true;
  bool _htk_mode = true;
  std::string _mel_filter_type = "score";
  // [F, B]: row f holds filter f's weights over the bins.
  Buffer _bank;
};

}  // namespace

std::vector<int32_t> tts_mel_edges(double upper_mel, int32_t num_filters, int32_t nfft,
                                   int32_t sample_freq) {
  // In exact arithmetic the first edge is 0 and the last one falls exactly on
  // bin nfft / 2 + 1; a rounded result lands a hair either side of it. So the
  // edges are computed in double precision and a position within a millionth
  // below an integer counts as that integer: whether the last bin belongs to
  // the last filter must not hang on the last bit of log10 or pow.
  constexpr double kSnap = 1e-6;
  const double step = upper_mel / static_cast<double>(num_filters + 1);
  const double scale = static_cast<double>(nfft + 2) / static_cast<double>(sample_freq);
  std::vector<int32_t> edges(static_cast<size_t>(num_filters) + 2);
  for (int32_t i = 0; i < num_filters + 2; ++i) {
    const double p = static_cast<double>(i) * step;
    const double hz = 700.0 * (std::pow(10.0, p / 2595.0) - 1.0);
    edges[i] = static_cast<int32_t>(std::floor(hz * scale + kSnap));
  }
  return edges;
}

Operator* create_fbank_op(const OperatorConfig&) { return new FbankOp; }

}  // namespace zur_eredi::mobile
