/*
 * Applies one element-wise function, chosen by a name string, to a float tensor. inner_init()
 * reads the name and its parameters, resize() gives the output the input's shape, and run() looks
 * the name up, first in a table of kernels that need nothing but the two views, then in a chain of
 * cases with a parameter, scratch space or a loop of their own. The order matters: run() takes the
 * output buffer, and for "swish" the graph's shared workspace, as resize() left them.
 */
#include "seqinfer/mobile/operators/activation_op.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/kernels/vec_math.h"

namespace zur_eredi::mobile {
namespace {

using Fn = void (*)(const Array<2, const float>&, const Array<2, float>&);

// Blocks of 16, 8 and 4 columns through the rational form; the rest of a row
// through the library's tanh of the unclamped value.
void tanh_rows(const Array<2, const float>& x, const Array<2, float>& y) {
  const int64_t rows = y.rows();
  const int32_t cols = y.cols();
  for (int64_t i = 0; i < rows; ++i) {
    const float* in = x.row(i);
    float* out = y.row(i);
    int32_t j = 0;
    for (; j + 16 <= cols; j += 16)
      for (int b = 0; b < 16; b += 4)
        _mm_storeu_ps(out + j + b, vec::tanh4(_mm_loadu_ps(in + j + b)));
    // Fewer than 16 columns are left here, so at most one block of 8 and one of 4 can follow,
    // hence tests instead of loops. With 31 columns the blocks take 0–15, 16–23 and 24–27, and the
    // scalar loop takes 28–30.
    if (j + 8 <= cols) {
      for (int b = 0; b < 8; b += 4)
        _mm_storeu_ps(out + j + b, vec::tanh4(_mm_loadu_ps(in + j + b)));
      j += 8;
    }
    if (j + 4 <= cols) {
      _mm_storeu_ps(out + j, vec::tanh4(_mm_loadu_ps(in + j)));
      j += 4;
    }
    // The formula depends on a value's column and the row width, so equal inputs in one row need
    // not give bit-equal outputs.
    for (; j < cols; ++j) out[j] = std::tanh(in[j]);
  }
}

// The bounds come from y alone, so x must have at least as many rows and columns; resize() ensures
// this by copying the shape.
template <typename F>
void each(const Array<2, const float>& x, const Array<2, float>& y, F f) {
  for (int64_t i = 0; i < y.rows(); ++i)
    for (int32_t j = 0; j < y.cols(); ++j) y.row(i)[j] = f(x.row(i)[j]);
}

}  // namespace

// The match is exact and case-sensitive: "Tanh" and "relu6" both give NO_ACTIVATION_TYPE.
KestoActivationType kesto_str_to_act(const std::string& name) {
  if (name == "sigmoid") return KestoActivationType::SIGMOID;
  if (name == "relu") return KestoActivationType::RELU;
  if (name == "tanh") return KestoActivationType::TANH;
  return KestoActivationType::NO_ACTIVATION_TYPE;
}

bool ActivationOp::inner_init() {
  _type = _attributes->get_single_attribute("type", "linear");
  // Each parameter's present value is passed as the default, so a missing attribute leaves it at
  // 0.
  _elu_alpha = _attributes->get_single_attribute<float>("elu_alpha", _elu_alpha);
  _negative_slope = _attributes->get_single_attribute<float>("negative_slope", _negative_slope);
  _threshold = _attributes->get_single_attribute<float>("threshold", _threshold);
  // The function comes from _type, and run() does not apply _activation, so a configured one is
  // refused instead of being dropped silently.
  KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
  KESTO_CHECK(!_inputs.empty() && !_outputs.empty(), false);
  KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                  _outputs[0]->data_type() == KestoDataType::FLOAT32,
              false);
  return true;
}

bool ActivationOp::resize() {
  Tensor* x = _inputs[0];
  Tensor* y = _outputs[0];
  y->_shape = x->_shape;
  // The byte count uses y's own size, so the shape has to be copied first.
  KESTO_CHECK(y->_buffer->resize(kesto_sizeof(y->_dtype) * static_cast<uint64_t>(y->size())),
              false);
  if (_type == "swish")
    KESTO_CHECK(_graph->_workspace->resize(4 * static_cast<uint64_t>(x->size())), false);
  return true;
}

bool ActivationOp::run() {
  Tensor* xt = _inputs[0];
  // An empty tensor may have no buffer; only one with elements needs a pointer.
  KESTO_CHECK(xt->size() == 0 || xt->ptr() != nullptr, false);
  const Array<2, const float> x = xt->view<const float>();
  const Array<2, float> y = _outputs[0]->view<float>();
  const std::string& t = _type;
  static const std::pair<const char*, Fn> kernels[] = {
      {"selu", kesto_selu},         {"gelu", kesto_gelu},
      {"softsign", kesto_softsign}, {"softplus", kesto_softplus},
      {"sin", kesto_sin},           {"cos", kesto_cos},
      {"exp", kesto_exp},           {"gsu", kesto_gsu},
      {"mish", kesto_mish},         {"log", kesto_log}};
  for (const auto& [name, fn] : kernels)
    if (t == name) {
      fn(x, y);
      return true;
    }
  if (t == "sigmoid") {
    xblas::xblas_sigmoid(static_cast<int32_t>(y.rows()), y.cols(), x.data(),
                         static_cast<int32_t>(x.ld()), y.data(), static_cast<int32_t>(y.ld()));
  } else if (t == "tanh") {
    tanh_rows(x, y);
  } else if (t == "relu") {
    each(x, y, [](float v) { return v > 0.0f ? v : 0.0f; });
  } else if (t == "relu6") {
    // 7 gives 6 and -1 gives 0; NaN fails the first comparison and gives 0 too.
    each(x, y, [](float v) { return v > 0.0f ? (v < 6.0f ? v : 6.0f) : 0.0f; });
  } else if (t == "elu") {
    kesto_elu(x, y, _elu_alpha);
  } else if (t == "leaky_relu") {
    kesto_leaky_relu(x, y, _negative_slope);
  } else if (t == "swish") {
    // The sigmoid goes to scratch, not to y, because the product still needs x, which y may share
    // memory with.
    float* s = static_cast<float*>(_graph->_workspace->ptr());
    KESTO_CHECK(s != nullptr || xt->size() == 0, false);
    const auto scratch = make_matrix(s, static_cast<int32_t>(x.rows()), x.cols());
    xblas::xblas_sigmoid(static_cast<int32_t>(x.rows()), x.cols(), x.data(),
                         static_cast<int32_t>(x.ld()), s, x.cols());
    kesto_mul(x, scratch, y);
  } else if (t == "modified_sigmoid") {
    each(x, y, [](float v) {
      const float s = 1.0f / (1.0f + std::exp(-v));
      const float p = std::pow(s, 2.3026f);
      // The small term keeps the result above zero when the sigmoid underflows to 0. For v = 0, s
      // is 0.5 and its power about 0.203, so the result is about 0.405.
      return static_cast<float>(static_cast<double>(2.0f * p) + 1e-7);
    });
  } else if (t == "modified_relu") {
    const float th = _threshold;
    // A value equal to the threshold gives 1; NaN gives 0.
    each(x, y, [th](float v) { return th <= v ? 1.0f : 0.0f; });
  } else {
    // "linear", and any name not above, is the identity: the output carries the input
    // unchanged rather than whatever its buffer held before.
    if (y.data() != x.data()) kesto_copy(y, x);
  }
  return true;
}

Operator* create_activation_op(const OperatorConfig&) { return new ActivationOp(); }

}  // namespace zur_eredi::mobile
