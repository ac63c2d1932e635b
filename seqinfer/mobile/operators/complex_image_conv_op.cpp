/*
 * Convolves batches of complex images along one of two paths that inner_init picks once in
 * _use_direct. That choice governs what follows: optimizatize keeps the weights interleaved for
 * run_direct or splits them into planes for run_gemm, and resize sizes the graph workspace for a
 * padded image or for a column matrix. run handles one image at a time, reusing the same
 * workspace, and adds the bias after each product. optimizatize has to be called once, ahead of
 * run, for the weights to be in the layout the chosen path reads.
 */
#include <cblas.h>

#include <cstring>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/complex_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/image_ops.h"

namespace zur_eredi::mobile {
namespace {

// A 2-D convolution of complex feature maps with complex kernels: a direct
// 3×3 path for two input channels at stride and dilation 1, else a complex
// column matrix multiplied as stacked real and imaginary planes.
class ComplexImageConvOp : public Operator, ImageConvGeometry {
 public:
  bool inner_init() override {
    _has_bias = _inputs.size() == 3u;
    const size_t input_num = _inputs.size();
    if (input_num < 2u) {
      KESTO_REPORT("%s was not true.", "input_num == 2u || input_num == 3u");
      return false;
    }
    _w = _inputs[1];
    KESTO_CHECK_AS(_w->data_type() == KestoDataType::COMPLEX64,
                   "w->data_type() == KestoDataType::COMPLEX64", false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    KESTO_CHECK(input_num == 2u || input_num == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    // Fills the geometry fields, such as _kernel_num, that the checks below compare against, so it
    // must precede them.
    if (!read_geometry(*_attributes)) return false;
    _dsp_mock = _attributes->get_single_attribute("dsp_mock", false);
    _try_fast = _attributes->get_single_attribute("try_fast", true);
    KESTO_CHECK_AS(_w->data_type() == KestoDataType::COMPLEX64,
                   "w->data_type() == KestoDataType::COMPLEX64", false);
    // A transposed weight has the kernel count in its second extent and the taps per kernel in its
    // first.
    const int32_t w_height = _w->_is_transpose ? _w->size(1) : _w->size(0);
    KESTO_CHECK(w_height == _kernel_num, false);
    _kg = _w->_is_transpose ? _w->size(0) : _w->size(1);
    if (_has_bias) {
      const Tensor* b = _inputs[2];
      const Array<1, const complex64> bias =
          make_vector(b->data<const complex64>(), static_cast<int32_t>(b->size()));
      KESTO_CHECK_AS(bias.size(0) == _kernel_num, "bias.size() == _kernel_num", false);
      _bias = bias;
    }
    // Checked after the model's own checks: the products read the K rows of
    // Kg taps that the weight's first two extents name, whatever its rank,
    // and the bias as complex values.
    KESTO_CHECK(holds_leading_matrix(_w), false);
    if (_has_bias)
      KESTO_CHECK(
          _inputs[2]->data_type() == KestoDataType::COMPLEX64 && _inputs[2]->ptr() != nullptr,
          false);
    // The direct path fits two channels of 3 × 3 taps, which is 18. dsp_mock is excluded because
    // only run_gemm rounds the pixel columns.
    _use_direct = _try_fast && _kernel_h == 3 && _kernel_w == 3 && _stride_w == 1 &&
                  _stride_h == 1 && _kg == 18 && _dilation_h == 1 && _dilation_w == 1 &&
                  _group_num == 1 && !_dsp_mock;
    return true;
  }

  bool optimizatize() override {
    const int32_t K = _kernel_num, Kg = _kg;
    complex64* w = _w->data<complex64>();
    if (_dsp_mock)
      for (int32_t k = 0; k < K; ++k) kesto_dsp_mock_round(w + int64_t{k} * Kg, Kg, 1, 127.0f);
    if (_use_direct) return true;
    // Real plane, then imaginary plane, both K × Kg.
    std::vector<complex64> tmp(w, w + int64_t{K} * Kg);
    // planes aliases w, so the values are read from the copy; splitting within w directly would
    // overwrite elements not yet read. Weights a+bi, c+di end up as a, c, b, d.
    auto* planes = reinterpret_cast<float*>(w);
    for (int64_t i = 0; i < int64_t{K} * Kg; ++i) {
      planes[i] = tmp[i].real();
      planes[int64_t{K} * Kg + i] = tmp[i].imag();
    }
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    KESTO_CHECK(x->data_type() == KestoDataType::COMPLEX64, false);
    KESTO_CHECK(y->data_type() == KestoDataType::COMPLEX64, false);
    // The column matrix reads C·kh·kw taps a pixel, the kernels Kg a group.
    KESTO_CHECK(x->ndim() == 4, false);
    const int32_t N = x->size(0), C = x->size(1), H = x->size(2), W = x->size(3);
    const int64_t Kg = _kg;
    // Four channels, a 3 × 3 kernel and two groups give 36 = 18 * 2.
    KESTO_CHECK(int64_t{C} * _kernel_h * _kernel_w == Kg * _group_num, false);
    if (_use_direct) KESTO_CHECK(C == 2, false);
    // qh and qw are the output extents less one, so a test for negative also refuses an output of
    // zero.
    const int64_t qh = conv_out_size(H, _kernel_h, _pad_h, _stride_h, _dilation_h) - 1;
    const int64_t qw = conv_out_size(W, _kernel_w, _pad_w, _stride_w, _dilation_w) - 1;
    if (qh < 0) {
      KESTO_REPORT("image_conv height too small in_h:%d, out_h:%d", H, static_cast<int>(qh + 1));
      return false;
    }
    if (qw < 0) {
      KESTO_REPORT("image_conv width too small in_w:%d, out_w:%d", W, static_cast<int>(qw + 1));
      return false;
    }
    const int64_t OH = qh + 1, OW = qw + 1;
    KESTO_CHECK(OH <= INT32_MAX && OW <= INT32_MAX, false);
    if (!resize_to(y, Shape{N, _kernel_num, static_cast<int32_t>(OH), static_cast<int32_t>(OW)}))
      return false;
    const int64_t padded = (H + 2 * int64_t{_pad_h}) * (W + 2 * int64_t{_pad_w});
    // Complex elements for one image: two channels of 4 × 4 with padding 1 take 2 * 36 = 72 on the
    // direct path, or 576 bytes. The other path stores the full tap window of each output pixel.
    const int64_t elements =
        _use_direct ? C * padded : int64_t{C} * OH * OW * _kernel_h * _kernel_w;
    return _graph->_workspace->resize(8 * static_cast<uint64_t>(elements));
  }

  bool run() override {
    const int32_t N = _inputs[0]->size(0);
    for (int32_t b = 0; b < N; ++b) {
      if (_use_direct) {
        run_direct(b);
      } else if (!run_gemm(b)) {
        return false;
      }
      if (_has_bias) {
        const Tensor* y = _outputs[0];
        const int32_t plane = y->size(2) * y->size(3);
        // The maps of image b, one row per kernel, so that each row gets a single bias value.
        const auto map = make_matrix(y->data<complex64>() + int64_t{b} * _kernel_num * plane,
                                     _kernel_num, plane);
        kesto_add_channel_bias(map, _bias, map);
      }
    }
    return true;
  }

 private:
  void run_direct(int32_t b) {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t C = x->size(1), H = x->size(2), W = x->size(3);
    const int32_t OH = y->size(2), OW = y->size(3);
    const int32_t Hp = H + 2 * _pad_h, Wp = W + 2 * _pad_w;
    auto* p = static_cast<complex64*>(_graph->_workspace->ptr());
    // With padding, the border is not reached by the row copies below and must be zero for every
    // image; without it, they fill the whole buffer.
    if (_pad_h != 0 || _pad_w != 0) std::memset(p, 0, sizeof(complex64) * C * Hp * Wp);
    const complex64* image = x->data<const complex64>() + int64_t{b} * C * H * W;
    for (int32_t c = 0; c < C; ++c)
      for (int32_t r = 0; r < H; ++r)
        std::memcpy(p + (int64_t{c} * Hp + r + _pad_h) * Wp + _pad_w,
                    image + (int64_t{c} * H + r) * W, sizeof(complex64) * W);
    const complex64* taps = _w->data<const complex64>();
    for (int32_t k = 0; k < _kernel_num; ++k) {
      const complex64* t = taps + int64_t{k} * 18;
      complex64* out = y->data<complex64>() + (int64_t{b} * _kernel_num + k) * OH * OW;
      // Padding is already in p, and stride and dilation are 1, so the window at (r, s) is read
      // straight from p with no bounds test.
      for (int32_t r = 0; r < OH; ++r)
        for (int32_t s = 0; s < OW; ++s) {
          complex64 acc(0.0f, 0.0f);
          for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 3; ++i)
              for (int j = 0; j < 3; ++j)
                acc += t[c * 9 + i * 3 + j] * p[(int64_t{c} * Hp + r + i) * Wp + s + j];
          out[int64_t{r} * OW + s] = acc;
        }
    }
  }

  bool run_gemm(int32_t b) {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t C = x->size(1), H = x->size(2), W = x->size(3);
    const int32_t OH = y->size(2), OW = y->size(3);
    const int64_t R = int64_t{OH} * OW;
    const int64_t taps = int64_t{C} * _kernel_h * _kernel_w;
    auto* col = static_cast<complex64*>(_graph->_workspace->ptr());
    const complex64* image = x->data<const complex64>() + int64_t{b} * C * H * W;
    if (_stride_h == 1 && _stride_w == 1 && _dilation_h == 1 && _dilation_w == 1 &&
        _kernel_h == 1 && _kernel_w == 1 && _pad_h == 0 && _pad_w == 0) {
      // For an unpadded 1 × 1 kernel at stride 1 the column matrix is the image with channels and
      // pixels swapped, so a transpose replaces the window gathering.
      kesto_transpose(make_matrix(image, C, H * W),
                      make_matrix(col, static_cast<int32_t>(R), static_cast<int32_t>(taps)));
    } else {
      for (int32_t r = 0; r < OH; ++r)
        for (int32_t s = 0; s < OW; ++s) {
          complex64* row = col + (int64_t{r} * OW + s) * taps;
          for (int32_t c = 0; c < C; ++c)
            for (int32_t i = 0; i < _kernel_h; ++i)
              for (int32_t j = 0; j < _kernel_w; ++j) {
                // Source position of the tap, which falls outside the image where the window
                // covers padding. With stride 2, dilation 1 and padding 1, r = 1 and i = 2 read
                // row 3, while r = 0 and i = 0 give -1 and so a zero.
                const int64_t yy = int64_t{r} * _stride_h + int64_t{i} * _dilation_h - _pad_h;
                const int64_t xx = int64_t{s} * _stride_w + int64_t{j} * _dilation_w - _pad_w;
                // Channel, then row, then column: the order in which a kernel's taps are matched
                // against the window. It also keeps each group's taps adjacent, which the g * Kc
                // offset below relies on.
                row[(int64_t{c} * _kernel_h + i) * _kernel_w + j] =
                    yy >= 0 && yy < H && xx >= 0 && xx < W ? image[(c * int64_t{H} + yy) * W + xx]
                                                           : complex64(0.0f, 0.0f);
              }
        }
    }
    if (_dsp_mock)
      for (int64_t p = 0; p < R; ++p) kesto_dsp_mock_round(col + p * taps, taps, 1, 32767.0f);
    const int32_t G = _group_num;
    // Eight kernels over four channels of 3 × 3 in two groups give Kk = 4 and Kc = 18. Kc equals
    // _kg by the check in resize, so plane matches the offset at which optimizatize put the
    // imaginary weights.
    const int64_t Kk = _kernel_num / G, Kc = taps / G;
    Buffer* ws = _graph->_gemm_context->_gemm_workspace.get();
    if (!ws->resize(8 * static_cast<uint64_t>(Kc * R) + 16 * static_cast<uint64_t>(Kk * R)))
      return false;
    auto* planes = static_cast<float*>(ws->ptr());
    float* g_out = planes + 2 * R * Kc;
    const auto* w = _w->data<const float>();
    const int64_t plane = int64_t{_kernel_num} * Kc;
    for (int32_t g = 0; g < G; ++g) {
      for (int64_t p = 0; p < R; ++p)
        for (int64_t k = 0; k < Kc; ++k) {
          const complex64 v = col[p * taps + g * Kc + k];
          planes[p * Kc + k] = v.real();
          planes[(R + p) * Kc + k] = v.imag();
        }
      // The group's real kernel rows, then its imaginary ones, against the
      // stacked column planes: G = [Wr; Wi]·[Xr; Xi]ᵀ.
      for (int part = 0; part < 2; ++part)
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<int>(Kk),
                    static_cast<int>(2 * R), static_cast<int>(Kc), 1.0f,
                    w + part * plane + g * Kk * Kc, static_cast<int>(Kc), planes,
                    static_cast<int>(Kc), 0.0f, g_out + part * Kk * 2 * R, static_cast<int>(2 * R));
      complex64* out = y->data<complex64>() + (int64_t{b} * _kernel_num + g * Kk) * R;
      for (int64_t m = 0; m < Kk; ++m) {
        // Here the kernels are the left factor, so each kernel's results already lie along a row,
        // as the output maps need. The first R columns come from the real pixel plane and the next
        // R from the imaginary one; the real part is Wr·Xr - Wi·Xi and the imaginary part Wr·Xi +
        // Wi·Xr.
        const float* re_rows = g_out + m * 2 * R;
        const float* im_rows = g_out + (Kk + m) * 2 * R;
        for (int64_t p = 0; p < R; ++p)
          out[m * R + p] = complex64(re_rows[p] - im_rows[R + p], re_rows[R + p] + im_rows[p]);
      }
    }
    return true;
  }

  int32_t _kg = 0;  // taps of one kernel: (C / groups)·kh·kw
  int32_t _use_direct = 0;
  bool _dsp_mock = false;
  bool _try_fast = true;
  bool _has_bias = false;
  Tensor* _w = nullptr;
  Array<1, const complex64> _bias;
};

}  // namespace

Operator* create_complex_image_conv_op(const OperatorConfig&) { return new ComplexImageConvOp(); }

}  // namespace zur_eredi::mobile
