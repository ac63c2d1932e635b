/*
 * Computes a convolution over time as a matrix product: the input is padded, each output frame's
 * window is gathered into one row, and those rows are multiplied by the transposed weight. Set-up
 * reads the attributes, resize() derives output height and paddings and reserves scratch, and
 * run() fills the scratch, multiplies, then applies bias and activation. Since run() relies on the
 * paddings and scratch size left by resize(), a new input shape needs resize() first.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/conv_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

// A null source writes zeros, which is how run() makes zero padding. Empty counts return early, so
// a padding of 0 touches no memory.
void copy_rows(const float* src, float* dst, int64_t rows, int64_t cols) {
  if (rows <= 0 || cols <= 0) return;
  if (src)
    std::memcpy(dst, src, sizeof(float) * rows * cols);
  else
    std::memset(dst, 0, sizeof(float) * rows * cols);
}

// Row j of `xc` receives input rows j * stride + t * dilation for t below kernel. With kernel 3,
// stride 2 and dilation 2, row 1 gathers rows 2, 4 and 6. The caller must supply enough padded
// rows for the last window.
void im2col_rows(const float* p, int32_t cols, int32_t out_rows, int32_t kernel, int32_t stride,
                 int32_t dilation, float* xc) {
  const int64_t width = int64_t{kernel} * cols;
  for (int32_t j = 0; j < out_rows; ++j) {
    float* row = xc + j * width;
    if (dilation == 1) {
      // The K taps are consecutive rows of P: one copy.
      copy_rows(p + int64_t{j} * stride * cols, row, kernel, cols);
      continue;
    }
    for (int32_t t = 0; t < kernel; ++t)
      copy_rows(p + (int64_t{j} * stride + int64_t{t} * dilation) * cols, row + int64_t{t} * cols,
                1, cols);
  }
}

// Bias goes in before the activation, both in place on the output; two inputs mean there is no
// bias.
void finish_conv(const Operator& op, const Tensor* y) {
  const Mat out = y->view<float>();
  if (op._inputs.size() == 3u) kesto_add_bias(out, as_vector(op._inputs[2]), out);
  kesto_activation_fwd(op._activation, out, out);
}

namespace {

// Convolution over time with stride, dilation, groups and three padding
// rules; P (padded x) and the column matrix Xc share the graph's scratch.
class Conv1dOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 2u || input_num == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _group_num = _attributes->get_single_attribute<int32_t>("group_num", 1);
    KESTO_CHECK(_group_num > 0, false);
    // Grouped runs slice the weight through a plain float pointer, while the ungrouped product
    // hands over the whole tensor and can take other types.
    if (_group_num != 1) KESTO_CHECK(_inputs[1]->_dtype == KestoDataType::FLOAT32, false);
    _kernel = _attributes->get_single_attribute<int32_t>("kernel", 0);
    KESTO_CHECK(_kernel > 0, false);
    _stride = _attributes->get_single_attribute<int32_t>("stride", 0);
    KESTO_CHECK(_stride > 0, false);
    _padding = _attributes->get_single_attribute<std::string>("padding", "same");
    KESTO_CHECK(_padding == "same" || _padding == "valid" || _padding == "explicit", false);
    if (_padding == "explicit") {
      _pad_top = _attributes->get_single_attribute<int32_t>("padding_top", 0);
      _pad_bottom = _attributes->get_single_attribute<int32_t>("padding_bottom", 0);
      KESTO_CHECK(_pad_top >= 0, false);
      KESTO_CHECK(_pad_bottom >= 0, false);
    }
    _dilation = _attributes->get_single_attribute<int32_t>("dilation", 1);
    KESTO_CHECK(_dilation >= 1, false);
    _padding_mode = _attributes->get_single_attribute<std::string>("padding_mode", "zero");
    KESTO_CHECK(_padding_mode == "zero" || _padding_mode == "reflection", false);
    const Tensor* w = _inputs[1];
    if (input_num == 3u) {
      const Tensor* b = _inputs[2];
      KESTO_CHECK(b->size() == w->raw_width(), false);
    }
    // Checked after the model's own checks: the product reads the re-laid
    // weight's view, and the values as floats.
    KESTO_CHECK(relaid_view_holds(w), false);
    if (input_num == 3u) KESTO_CHECK(_inputs[2]->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool optimizatize() override { return transpose_tensor(_inputs[1], false); }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* w = _inputs[1];
    // Frames are dimension 0 and features dimension 1, read as one block.
    const int32_t T = x->size(0), C = x->size(1);
    const int64_t extent = int64_t{_kernel - 1} * _dilation;
    int64_t y_height = 0;
    if (_padding == "same") {
      // With T = 10, stride 3, kernel 3 and dilation 2, extent is 4, the height is 4 and the total
      // padding is 4 + 9 - 10 + 1 = 4, split 2 and 2. An odd total puts the extra row at the
      // bottom.
      y_height = static_cast<int64_t>(std::ceil(static_cast<float>(T) / _stride));
      // A stride beyond the kernel's extent leaves rows unread: no padding.
      const int64_t total = std::max<int64_t>(0, extent + _stride * (y_height - 1) - T + 1);
      _pad_top = static_cast<int32_t>(total / 2);
      _pad_bottom = static_cast<int32_t>(total - _pad_top);
    } else if (_padding == "valid") {
      y_height = static_cast<int64_t>(std::ceil(static_cast<float>(T - extent) / _stride));
    } else {
      // The last window must fit in the padded rows; a negative span has none.
      const int64_t span = T - extent - 1 + _pad_top + _pad_bottom;
      // With T = 10, extent 4, paddings 1 and 1 and stride 3, span is 7 and the height 3. Negative
      // spans are handled apart because integer division truncates towards zero: -1 / 3 + 1 would
      // give one row.
      y_height = span < 0 ? 0 : span / _stride + 1;
    }
    KESTO_CHECK(y_height > 0, false);
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(y_height), w->raw_width()}))
      return false;
    // Room for the padded input plus one row of kernel * C values per output frame, the layout
    // run() divides up.
    KESTO_CHECK(
        grow_scratch(_graph, int64_t{C} * (_kernel * y_height + _pad_top + T + _pad_bottom)),
        false);
    KESTO_CHECK(x->size(1) * _kernel == w->raw_height() * _group_num, false);
    // Reflection mirrors rows inside x, without its edge row.
    if (_padding_mode == "reflection") KESTO_CHECK(_pad_top < T && _pad_bottom < T, false);
    // Groups split the output channels evenly.
    KESTO_CHECK(w->raw_width() % _group_num == 0, false);
    KESTO_CHECK(w->_is_transpose || is_bitplane(w->data_type()), false);
    // A bias fed after set-up is read for its first raw_width() values.
    if (_inputs.size() == 3u) KESTO_CHECK(_inputs[2]->size() >= w->raw_width(), false);
    return true;
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    const Tensor* w = _inputs[1];
    Tensor* y = _outputs[0];
    const int32_t T = x->size(0), C = x->size(1), Ty = y->size(0), K = _kernel;
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    const int64_t p_rows = int64_t{_pad_top} + T + _pad_bottom;
    float* xc = p + p_rows * C;
    const float* xd = x->data<const float>();
    if (_padding_mode == "zero") {
      copy_rows(nullptr, p, _pad_top, C);
      copy_rows(xd, p + int64_t{_pad_top} * C, T, C);
      copy_rows(nullptr, p + (int64_t{_pad_top} + T) * C, _pad_bottom, C);
    } else {
      // The edge row is not repeated: a top padding of 2 yields x2, x1 ahead of x0, and at the
      // bottom the rows after x[T-1] are x[T-2], x[T-3].
      for (int32_t i = 0; i < _pad_top; ++i)
        copy_rows(xd + int64_t{_pad_top - i} * C, p + int64_t{i} * C, 1, C);
      copy_rows(xd, p + int64_t{_pad_top} * C, T, C);
      for (int32_t i = 0; i < _pad_bottom; ++i)
        copy_rows(xd + int64_t{T - 2 - i} * C, p + (int64_t{_pad_top} + T + i) * C, 1, C);
    }
    const int32_t G = _group_num, Cg = C / G, O = w->raw_width(), Og = O / G;
    const int64_t width = int64_t{K} * C;
    if (G == 1) {
      im2col_rows(p, C, Ty, K, _stride, _dilation, xc);
      const bool ret =
          kesto_gemm_wrapper(make_matrix<const float>(xc, Ty, static_cast<int32_t>(width)), false,
                             w, true, y->view<float>(), 1.0f, 0.0f, _graph->_gemm_context, nullptr);
      KESTO_CHECK(ret, false);
    } else {
      // Each row stores all taps of group 0, then all of group 1, so a group's columns are
      // contiguous for its product. With C = 4, G = 2 and K = 3, group 1's tap 2 starts at column
      // (3 + 2) * 2 = 10.
      for (int32_t j = 0; j < Ty; ++j)
        for (int32_t g = 0; g < G; ++g)
          for (int32_t t = 0; t < K; ++t)
            copy_rows(p + (int64_t{j} * _stride + int64_t{t} * _dilation) * C + int64_t{g} * Cg,
                      xc + j * width + (int64_t{g} * K + t) * Cg, 1, Cg);
      const float* wd = w->data<const float>();
      // Each group multiplies its own column slice by its own Og weight rows and writes Og columns
      // of the output; the strides `width` and `O` step over the other groups.
      for (int32_t g = 0; g < G; ++g)
        kesto_gemm(make_matrix<const float>(xc + int64_t{g} * K * Cg, Ty, K * Cg, width), false,
                   make_matrix(wd + int64_t{g} * Og * K * Cg, Og, K * Cg), true,
                   make_matrix(y->data<float>() + int64_t{g} * Og, Ty, Og, O), 1.0f, 0.0f, nullptr);
    }
    finish_conv(*this, y);
    return true;
  }

 private:
  int32_t _kernel = 0;
  int32_t _stride = 0;
  int32_t _dilation = 1;
  int32_t _group_num = 1;
  // Set once at set-up for "explicit", recomputed by each resize() for "same", and left at 0 for
  // "valid".
  int32_t _pad_top = 0;
  int32_t _pad_bottom = 0;
  std::string _padding = "same";
  std::string _padding_mode = "zero";
};

}  // namespace

Operator* create_conv1d_op(const OperatorConfig&) { return new Conv1dOp(); }

}  // namespace zur_eredi::mobile
