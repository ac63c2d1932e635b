/*
 * Multiplies rows of complex inputs by a complex weight matrix and adds an optional bias. The
 * calls build on one another: inner_init checks the weight and keeps it with the bias,
 * optimizatize has the weight laid out as a real plane followed by an imaginary one, resize
 * insists on that layout and derives the row count, and run hands the product to
 * kesto_complex_product. That function stands on its own, takes its scratch from the caller's
 * buffer, and picks float or 8-bit arithmetic from the weight's type.
 */
#include <cblas.h>

#include <cmath>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/chgemm.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/complex_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// y = x·W (+ bias) with complex weights, float or 8-bit with a scale per
// output column. Products run as one real GEMM of stacked real and
// imaginary planes; "dsp_mock" rounds the weights to 8-bit and every input
// row to 16-bit levels first.
class ComplexFullConnectedOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    _dsp_mock = _attributes->get_single_attribute("dsp_mock", false);
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 3u || input_num == 2u, false);
    _w = _inputs[1];
    if (_dsp_mock)
      KESTO_CHECK_AS(_w->data_type() == KestoDataType::COMPLEX64,
                     "w->data_type() == KestoDataType::COMPLEX64", false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _has_bias = input_num == 3u;
    if (_has_bias) {
      const int64_t bias_size = _inputs[2]->size();
      KESTO_CHECK_AS(bias_size == _w->raw_width(), "bias.size() == w->raw_width()", false);
    }
    // What the products rest on, checked after the model's own checks.
    // Another kind would compute nothing and leave the last output.
    KESTO_CHECK(_w->data_type() == KestoDataType::COMPLEX64 ||
                    _w->data_type() == KestoDataType::COMPLEX_INT8,
                false);
    // The planes are made of the first two extents, whatever the rank.
    KESTO_CHECK(holds_leading_matrix(_w), false);
    if (_w->data_type() == KestoDataType::COMPLEX_INT8) {
      // Two bytes an element, then a float scale per output column.
      const uint64_t need =
          2 * static_cast<uint64_t>(_w->size()) + 4 * static_cast<uint64_t>(_w->raw_width());
      // A 4 × 3 weight needs 24 bytes for its elements and 12 for its scales, 36 in all.
      KESTO_CHECK_AS(need == 0 || (_w->ptr() != nullptr && _w->_buffer->size() >= need),
                     "_w->_buffer->size() >= need", false);
    }
    if (_has_bias) {
      const Tensor* b = _inputs[2];
      KESTO_CHECK(b->data_type() == KestoDataType::COMPLEX64 && b->ptr() != nullptr, false);
      // _bias points into the bias tensor's own storage, so that tensor must keep its data while
      // the operator runs.
      _bias = make_vector(b->data<const complex64>(), static_cast<int32_t>(b->size()));
    }
    return true;
  }

  bool optimizatize() override {
    // A weight already laid out is left alone, so a repeated call neither rounds nor rearranges it
    // again. Rounding has to come before the layout because it steps through interleaved elements:
    // column o starts at o and advances by out.
    if (_w->_is_transpose) return true;
    // An empty weight has no column to round, however many it declares.
    if (_dsp_mock && _w->size() > 0) {
      const int32_t in = _w->size(0), out = _w->size(1);
      for (int32_t o = 0; o < out; ++o)
        kesto_dsp_mock_round(_w->data<complex64>() + o, in, out, 127.0f);
    }
    return tensor_complex_optimize(_w);
  }

  bool resize() override {
    if (!outputs_apart_from_inputs()) return false;
    const Tensor* x = _inputs[0];
    KESTO_CHECK(x->ndim() == 2 || x->ndim() == 4, false);
    KESTO_CHECK(x->data_type() == KestoDataType::COMPLEX64, false);
    // The products read the planes that optimizatize lays out.
    KESTO_CHECK(_w->_is_transpose, false);
    const int32_t in_dim = _w->size(1);
    int64_t rows;
    if (x->ndim() == 2) {
      KESTO_CHECK(x->size(1) == in_dim, false);
      // A 4-D input is read in one of two ways. Shape {2, 5, 3, 8} gives 30 rows when in_dim is 8
      // and, flattened per batch entry, 2 rows when in_dim is 120; the last-extent match is tried
      // first.
      rows = x->size(0);
    } else if (x->size(3) == in_dim) {
      rows = int64_t{x->size(0)} * x->size(1) * x->size(2);
    } else {
      // In 64 bits: declared extents may pass int32 in their product.
      KESTO_CHECK_AS(int64_t{x->size(1)} * x->size(2) * x->size(3) == in_dim,
                     "x->size(1) * x->size(2) * x->size(3) == in_dim", false);
      rows = x->size(0);
    }
    const Tensor* y = _outputs[0];
    KESTO_CHECK(y->data_type() == KestoDataType::COMPLEX64, false);
    KESTO_CHECK(rows <= INT32_MAX, false);
    return resize_to(_outputs[0], Shape{static_cast<int32_t>(rows), _w->raw_width()});
  }

  bool run() override {
    Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int64_t n = _w->size(1);
    const int64_t out = _w->raw_width();
    const int64_t M = n > 0 ? x->size() / n : 0;
    auto* xc = x->data<complex64>();
    // The rounding writes into the input tensor itself.
    if (_dsp_mock)
      for (int64_t i = 0; i < M; ++i) kesto_dsp_mock_round(xc + i * n, n, 1, 32767.0f);
    auto* yc = y->data<complex64>();
    if (!kesto_complex_product(_graph->_gemm_context->_gemm_workspace.get(), xc, M, n, _w, yc))
      return false;
    if (_has_bias) {
      // Each complex row is viewed as 2 * out floats, so a plain float addition covers real and
      // imaginary parts alike.
      const Mat yf = make_matrix(reinterpret_cast<float*>(yc), static_cast<int32_t>(M),
                                 static_cast<int32_t>(2 * out));
      kesto_add_bias(
          yf,
          make_vector(reinterpret_cast<const float*>(_bias.data()), static_cast<int32_t>(2 * out)),
          yf);
    }
    return true;
  }

 private:
  bool _dsp_mock = false;
  bool _has_bias = false;
  Tensor* _w = nullptr;
  Array<1, const complex64> _bias;
};

}  // namespace

bool kesto_complex_product(Buffer* ws, const complex64* xc, int64_t M, int64_t n, const Tensor* w,
                           complex64* yc, Int8Rescale rescale) {
  const int64_t out = w->raw_width();
  if (w->data_type() == KestoDataType::COMPLEX_INT8) {
    // The byte count is rounded up to a multiple of 8 to align the floats and ints that follow: M
    // = 1, n = 5 takes 16 bytes, not 10. After it come M row factors and the 2M × 2out integer
    // products.
    const uint64_t planes = (2 * static_cast<uint64_t>(M * n) + 7) & ~uint64_t{7};
    if (!ws->resize(planes + 4 * static_cast<uint64_t>(M) + 16 * static_cast<uint64_t>(M * out)))
      return false;
    auto* q = static_cast<int8_t*>(ws->ptr());
    auto* factor = reinterpret_cast<float*>(static_cast<uint8_t*>(ws->ptr()) + planes);
    int32_t* c = reinterpret_cast<int32_t*>(factor + M);
    for (int64_t i = 0; i < M; ++i) {
      const complex64* row = xc + i * n;
      float m = 1.1920929e-7f;
      for (int64_t k = 0; k < n; ++k)
        m = std::max(m, std::max(std::fabs(row[k].real()), std::fabs(row[k].imag())));
      // Each input row gets its own scale, set by its largest component, and values round half
      // away from zero. With a peak of 2, s is 63.5, so 0.5 becomes 32 and the peak becomes 127,
      // which keeps the levels within int8.
      const float s = 127.0f / m;
      const auto level = [s](float v) {
        return static_cast<int8_t>(std::trunc(v >= 0 ? v * s + 0.5f : v * s - 0.5f));
      };
      for (int64_t k = 0; k < n; ++k) {
        q[i * n + k] = level(row[k].real());
        q[(M + i) * n + k] = level(row[k].imag());
      }
      factor[i] = 1.0f / s;
    }
    chgemm_c_c_n_t(static_cast<int32_t>(2 * M), static_cast<int32_t>(2 * out),
                   static_cast<int32_t>(n), q, static_cast<int32_t>(n), w->data<const int8_t>(),
                   static_cast<int32_t>(n), c, static_cast<int32_t>(2 * out));
    const uint8_t* scale_bytes = static_cast<const uint8_t*>(w->ptr()) + 2 * w->size();
    for (int64_t o = 0; o < out; ++o) {
      float so;
      // The scales start right after the weight bytes, where a float may be misaligned, hence
      // memcpy.
      std::memcpy(&so, scale_bytes + 4 * o, 4);
      for (int64_t i = 0; i < M; ++i) {
        const int32_t* top = c + i * 2 * out;
        const int32_t* bottom = c + (M + i) * 2 * out;
        // Widened to 64 bits because the sum or difference of two int32 values may not fit in 32.
        const auto re = static_cast<float>(int64_t{top[o]} - bottom[out + o]);
        const auto im = static_cast<float>(int64_t{top[out + o]} + bottom[o]);
        // Both branches scale by the same two factors, but the grouping changes the float
        // rounding, so results can differ in the last bits.
        if (rescale == Int8Rescale::joint) {
          const float sigma = factor[i] * so;
          yc[i * out + o] = complex64(re * sigma, im * sigma);
        } else {
          yc[i * out + o] = complex64(re * factor[i] * so, im * factor[i] * so);
        }
      }
    }
  } else {
    if (!ws->resize(8 * static_cast<uint64_t>(M * n) + 16 * static_cast<uint64_t>(M * out)))
      return false;
    auto* a = static_cast<float*>(ws->ptr());
    float* c = a + 2 * M * n;
    for (int64_t i = 0; i < M; ++i)
      for (int64_t k = 0; k < n; ++k) {
        a[i * n + k] = xc[i * n + k].real();
        a[(M + i) * n + k] = xc[i * n + k].imag();
      }
    if (M > 0 && out > 0)
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<int>(2 * M),
                  static_cast<int>(2 * out), static_cast<int>(n), 1.0f, a, static_cast<int>(n),
                  w->data<const float>(), static_cast<int>(n), 0.0f, c, static_cast<int>(2 * out));
    // Top rows hold the products of the real inputs and bottom rows those of the imaginary ones,
    // each against real then imaginary weights. For (1+2i)(3+4i) the top gives 3 and 4, the bottom
    // 6 and 8, hence 3 - 8 = -5 and 4 + 6 = 10.
    for (int64_t i = 0; i < M; ++i)
      for (int64_t o = 0; o < out; ++o)
        yc[i * out + o] = complex64(c[i * 2 * out + o] - c[(M + i) * 2 * out + out + o],
                                    c[i * 2 * out + out + o] + c[(M + i) * 2 * out + o]);
  }
  return true;
}

Operator* create_complex_full_op(const OperatorConfig&) { return new ComplexFullConnectedOp(); }

}  // namespace zur_eredi::mobile
