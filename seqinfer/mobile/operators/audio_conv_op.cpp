/*
 * Turns a banded convolution over filterbank features into matrix products. Setup derives each
 * band's window range, resize reserves one scratch block in the graph's workspace, and run lays
 * every window out as a row, multiplies each band's rows by that band's filters, adds the bias,
 * takes the maximum over the band's windows and applies the activation. The helpers share one row
 * order, band first, then frame, then window, so a change to it in one must be made in all. Resize
 * has to come before run, which uses the scratch it reserved.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/conv_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {

// Each output row is one window position k of one frame, flattened so that a convolution step
// becomes a dot product with a filter row. The width of e must be kernel * context * delta, since
// context is recovered from it by division.
void expand_feat(const Array<2, const float>& x, const std::vector<int32_t>& conv_start,
                 const std::vector<int32_t>& conv_end, const Array<2, float>& e, int32_t fbank,
                 int32_t delta, int32_t kernel) {
  const int64_t T = x.rows();
  const int64_t width = x.cols();
  const int64_t P = e.cols();
  const int64_t context = P / (int64_t{kernel} * delta);
  int64_t row = 0;
  for (size_t g = 0; g < conv_start.size(); ++g)
    for (int64_t t = 0; t < T; ++t) {
      const float* in = x.row(t);
      for (int64_t k = conv_start[g]; k <= conv_end[g]; ++k, ++row) {
        float* out = e.row(row);
        for (int64_t l = 0; l < kernel; ++l)
          for (int64_t m = 0; m < context; ++m)
            for (int64_t o = 0; o < delta; ++o) {
              // The input row holds blocks of fbank bins, one for each context frame m and delta
              // order o, with o varying fastest. With fbank 40, delta 3, m = 1, o = 2, k = 10 and
              // l = 4 the column is 40 * 5 + 14 = 214. Columns outside the row read as 0.
              const int64_t col = int64_t{fbank} * (delta * m + o) + k + l;
              // Here the bin offset l varies slowest, and the filter rows must use the same order:
              // context 3, delta 3, l = 4, m = 1 and o = 2 give index 36 + 3 + 2 = 41.
              out[context * delta * l + delta * m + o] = col >= 0 && col < width ? in[col] : 0.0f;
            }
      }
    }
}

// Multiplies one band's rows by the rows_per_band filters that start at weight row g *
// rows_per_band. Returns false for weights that are neither FLOAT32 nor INT8, and when the int8
// workspace has no memory.
bool kesto_audio_conv_gemm_wrapper(const Array<2, const float>& e_g, bool trans_e, const Tensor* w,
                                   bool trans_w, const Array<2, float>& z_g, float alpha,
                                   float beta, std::unique_ptr<GemmContext>& gemm_context,
                                   int32_t g, int32_t rows_per_band) {
  const int32_t P = w->view_cols();
  const int64_t first = int64_t{g} * rows_per_band;
  if (w->data_type() == KestoDataType::FLOAT32) {
    kesto_gemm(e_g, trans_e, make_matrix(w->data<const float>() + first * P, rows_per_band, P),
               trans_w, z_g, alpha, beta, nullptr);
    return true;
  }
  if (w->data_type() != KestoDataType::INT8) return false;
  Buffer* ws = gemm_context->_gemm_workspace.get();
  ws->resize(int8_workspace_bytes(e_g.rows(), e_g.cols(), z_g.rows(), z_g.cols()));
  ws->commit();
  KESTO_CHECK(gemm_context->_gemm_workspace->ptr() != nullptr, false);
  // Scales go by weight row, so their slice starts where the filters do: band 2 with 16 filters
  // reads scales 32 to 47.
  const Array<1, const float> all = w->scale();
  kesto_gemm_int8(e_g, trans_e, make_matrix(w->data<const int8_t>() + first * P, rows_per_band, P),
                  trans_w, z_g, alpha, beta, make_vector(all.data() + first, rows_per_band),
                  w->_quantization_type, ws->ptr(), gemm_context->_thread_pool.get(), false);
  return true;
}

// Reduces a band's windows to one value per frame and filter. pool_size must not exceed
// conv_num[g], or the maximum would run into the next frame's rows. It starts from the first
// window, not from 0, so responses that are all negative keep their maximum.
void max_pooling(const Array<2, const float>& z, const std::vector<int32_t>& conv_num,
                 const Array<2, float>& y, int32_t pool_size) {
  const int64_t T = y.rows();
  const auto G = static_cast<int32_t>(conv_num.size());
  std::vector<int64_t> first(G, 0);
  // A band starts after the rows of all earlier bands: with T = 100 and 4 windows per band, band 2
  // starts at row 800.
  for (int32_t g = 1; g < G; ++g) first[g] = first[g - 1] + T * conv_num[g - 1];
  for (int64_t t = 0; t < T; ++t)
    for (int32_t j = 0; j < y.cols(); ++j) {
      // Output columns interleave the bands: with G = 4, column 9 is filter 2 of band 1.
      const int32_t g = j % G, f = j / G;
      const int64_t base = first[g] + t * conv_num[g];
      float m = z.row(base)[f];
      for (int32_t p = 1; p < pool_size; ++p) m = std::max(m, z.row(base + p)[f]);
      y.row(t)[j] = m;
    }
}

// Gives the result of max_pooling for a pool size of 3 with the inner loop written out. The size
// argument is ignored, so each band must have at least three windows.
void max_pooling_3(const Array<2, const float>& z, const std::vector<int32_t>& conv_num,
                   const Array<2, float>& y, int32_t) {
  const int64_t T = y.rows();
  const auto G = static_cast<int32_t>(conv_num.size());
  std::vector<int64_t> first(G, 0);
  for (int32_t g = 1; g < G; ++g) first[g] = first[g - 1] + T * conv_num[g - 1];
  for (int64_t t = 0; t < T; ++t)
    for (int32_t j = 0; j < y.cols(); ++j) {
      const int32_t g = j % G, f = j / G;
      const int64_t base = first[g] + t * conv_num[g];
      y.row(t)[j] = std::max(std::max(z.row(base)[f], z.row(base + 1)[f]), z.row(base + 2)[f]);
    }
}

namespace {

// A convolution along the filterbank bins of each frame: the bins are split
// into bands, each band slides its own filters over its windows (all context
// frames and delta orders at once), and each filter's responses are
// max-pooled over the band.
class AudioConvOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 3u || input_num == 2u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    const auto attr = [this](const char* name) {
      return _attributes->get_single_attribute<int32_t>(name, 0);
    };
    _group = attr("group");
    KESTO_CHECK(_group > 0, false);
    _kernel = attr("kernel");
    KESTO_CHECK(_kernel > 0, false);
    _fbank = attr("fbank");
    KESTO_CHECK(_fbank > 0, false);
    _delta = attr("delta");
    KESTO_CHECK(_delta > 0, false);
    _context = attr("context");
    KESTO_CHECK(_context > 0, false);
    // Integer division: with 41 bins and 4 groups fg is 10, and bin 40 lies outside the default
    // bands.
    const int32_t fg = _fbank / _group;
    if (_attributes->has_attribute("conv_start")) {
      _conv_start = _attributes->get_repeated_attribute<int32_t>("conv_start", {});
      if (_conv_start.size() != static_cast<size_t>(_group)) {
        KESTO_REPORT("%s was not true.", "_conv_start.size() == _group");
        return false;
      }
    } else {
      _conv_start.resize(_group);
      for (int32_t g = 0; g < _group; ++g) _conv_start[g] = g * fg;
      // A default band's last window reaches one bin into the next band. The last band has no next
      // one, so it starts a bin earlier: with fbank 40, group 4 and kernel 8 the starts are 0, 10,
      // 20 and 29, and the last window covers bins 32 to 39.
      _conv_start[_group - 1] = (_group - 1) * fg - 1;
    }
    // A band needs at least one window position; checked after the model's
    // own checks.
    KESTO_CHECK(fg - _kernel + 2 > 0, false);
    _conv_num.assign(_group, fg - _kernel + 2);
    _conv_total = _group * (fg - _kernel + 2);
    _conv_end.resize(_group);
    // The end is inclusive: with fg 10 and kernel 8, a start of 10 gives an end of 13, which makes
    // the 4 windows counted in _conv_num.
    for (int32_t g = 0; g < _group; ++g) _conv_end[g] = _conv_start[g] + fg - _kernel + 1;
    const Tensor* w = _inputs[1];
    // By division: three 32-bit attributes can overflow 64 bits.
    const int64_t kernel_context = int64_t{_kernel} * _context;
    KESTO_CHECK_AS(w->size(1) % kernel_context == 0 && w->size(1) / kernel_context == _delta,
                   "_kernel * _context * _delta == w->size(1)", false);
    if (input_num == 3u) {
      const Tensor* b = _inputs[2];
      KESTO_CHECK(b->size(0) == _group, false);
      KESTO_CHECK(b->size(1) == w->size(0) / _group, false);
    }
    // What the products rest on, checked after the model's own checks: they
    // read each band's filters as rows of the weight's view, every band has
    // as many filters, and an int8 filter its scale.
    KESTO_CHECK(w->size(0) % _group == 0, false);
    if (w->data_type() == KestoDataType::INT8) KESTO_CHECK(w->scale().size(0) >= w->size(0), false);
    // Band g adds the bias's floats from g times its filters on.
    if (input_num == 3u)
      KESTO_CHECK(
          _inputs[2]->data_type() == KestoDataType::FLOAT32 && _inputs[2]->size() >= w->size(0),
          false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* w = _inputs[1];
    KESTO_CHECK(x->ndim() == 2, false);
    const int32_t T = x->size(0);
    if (!resize_to(_outputs[0], Shape{T, w->size(0)})) return false;
    const int64_t og = w->size(0) / _group;
    const int64_t P = w->size(1);
    const int64_t rows = int64_t{T} * _conv_total;
    // Four bytes for each float of two areas with a row per window: P columns of expanded input
    // and og columns of filter responses.
    if (!_graph->_workspace->resize(4 * static_cast<uint64_t>(rows * (og + P)))) return false;
    // Scaling the input width by kernel / fbank must give the filter width: 120 columns, kernel 8
    // and fbank 40 give 24.
    KESTO_CHECK(x->size(1) * _kernel / _fbank == w->size(1), false);
    return true;
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    const Tensor* w = _inputs[1];
    const Mat y = _outputs[0]->view<float>();
    kesto_zero(y);
    const int32_t T = x->size(0);
    const int32_t og = w->size(0) / _group;
    const int32_t P = w->size(1);
    const int64_t rows = int64_t{T} * _conv_total;
    auto* e = static_cast<float*>(_graph->_workspace->ptr());
    float* z = e + rows * P;
    expand_feat(x->view<const float>(), _conv_start, _conv_end,
                make_matrix(e, static_cast<int32_t>(rows), P), _fbank, _delta, _kernel);
    int64_t first = 0;
    for (int32_t g = 0; g < _group; ++g) {
      const auto band = static_cast<int32_t>(int64_t{T} * _conv_num[g]);
      const Mat z_g = make_matrix(z + first * og, band, og);
      // Filters are rows of the weight, hence the transpose: [band, P] times [P, og] gives [band,
      // og].
      const bool ret =
          kesto_audio_conv_gemm_wrapper(make_matrix<const float>(e + first * P, band, P), false, w,
                                        true, z_g, 1.0f, 0.0f, _graph->_gemm_context, g, og);
      KESTO_CHECK(ret, false);
      if (_inputs.size() == 3u)
        kesto_add_bias(z_g, make_vector(_inputs[2]->data<const float>() + int64_t{g} * og, og),
                       z_g);
      first += band;
    }
    // Equals the _conv_num of every band, so pooling spans all of a band's windows and leaves one
    // row per frame.
    const int32_t pool = _fbank / _group - _kernel + 2;
    const auto zm = make_matrix<const float>(z, static_cast<int32_t>(rows), og);
    if (pool == 3) {
      max_pooling_3(zm, _conv_num, y, pool);
    } else {
      max_pooling(zm, _conv_num, y, pool);
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  int32_t _group = 0;
  int32_t _kernel = 0;
  int32_t _fbank = 0;
  int32_t _delta = 0;
  int32_t _context = 0;
  std::vector<int32_t> _conv_start;
  std::vector<int32_t> _conv_end;
  std::vector<int32_t> _conv_num;
  // Windows per frame summed over the bands; times T it is the row count of both scratch areas.
  int32_t _conv_total = 0;
};

}  // namespace

Operator* create_audio_conv_op(const OperatorConfig&) { return new AudioConvOp(); }

}  // namespace zur_eredi::mobile
