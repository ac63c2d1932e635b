/*
 * Provides plain host kernels that compute operator results in double precision with simple loops.
 * During static initialisation a creator for each operator type is registered in the kernel
 * factory; the kernel it builds holds a function and passes it the operator's record on each run.
 * Most of these functions copy their float inputs into vectors, compute, and write the result back
 * as float. They take the output dimensions from the record, so shape inference has to run before
 * the kernel. The function at the end builds the type string under which such a kernel can be
 * selected.
 */
#include "visioninfer/lite/operators/tests/reference_kernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/elementwise_ops.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::testing {
namespace {

using namespace operators;  // NOLINT: the records

// Used both for registration and for the serialized kernel type, and it must agree with the
// template arguments of Reference below. It stands before kRegistered because initialisation
// within a file follows the order of definition.
const Place kPlace(TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNHWC);

// Copies a float tensor into doubles. Working on a copy lets a kernel write its output even when
// it shares storage with the input.
std::vector<double> Read(const TensorLite& t) {
  const int64_t count = t.numel();
  // Tests the precision and the buffer size before touching the data, so an input that was shaped
  // but never filled fails here instead of being read past its end.
  Check(t.precision() == PrecisionType::kFloat && count >= 0 &&
        t.memory_size() >= static_cast<size_t>(count) * sizeof(float));
  const float* data = t.data<float>();
  return std::vector<double>(data, data + count);
}

// Writes a result the size of Out's inferred dimensions.
void Write(TensorLite* out, const std::vector<double>& values) {
  // A size that disagrees with the inferred shape is an error; the kernels never resize their
  // output.
  Check(out->numel() == static_cast<int64_t>(values.size()));
  float* data = out->mutable_data<float>();
  for (size_t i = 0; i < values.size(); ++i) data[i] = static_cast<float>(values[i]);
}

int64_t Dim(const TensorLite& t, int i) { return t.dims()[i]; }

// Applies one activation to one value. prelu has no case, because its slope depends on the
// position of the value, so it ends in the failing default; Activation handles it separately.
double Activate(double x, const ActivationParam& a) {
  switch (a.act_type) {
    case ActivationType::kIdentity:
      return x;
    case ActivationType::kRelu:
      return std::max(x, 0.0);
    case ActivationType::kRelu6:
      // A fused relu6 clips at its coefficient, the operator at its threshold.
      return std::min(std::max(x, 0.0),
                      double{a.act_enabled ? a.relu_clipped_coef : a.relu6_threshold});
    case ActivationType::kLeakyRelu:
      // Negative values are multiplied by the slope: -2 with a slope of 0.1 gives -0.2.
      return x > 0 ? x : x * a.leaky_relu_alpha;
    case ActivationType::kSigmoid:
      return 1.0 / (1.0 + std::exp(-x));
    case ActivationType::kTanh:
      return std::tanh(x);
    case ActivationType::kSwish:
      // Equals x times the sigmoid of beta x.
      return x / (1.0 + std::exp(-a.swish_beta * x));
    case ActivationType::kHardSwish:
      // The shifted value is clipped before it multiplies x. With offset 3, threshold 6 and scale
      // 6, x = 1 gives 1 x 4 / 6, about 0.67, and any x up to -3 gives 0.
      return x * std::min(std::max(x + a.hard_swish_offset, 0.0), double{a.hard_swish_threshold}) /
             a.hard_swish_scale;
    case ActivationType::kHardSigmoid:
      return std::min(std::max(a.hard_sigmoid_slope * x + a.hard_sigmoid_offset, 0.0), 1.0);
    case ActivationType::kThresholdedRelu:
      // The comparison is strict: a value equal to the threshold becomes 0.
      return x > a.thresholded_relu_threshold ? x : 0.0;
    case ActivationType::kElu:
      return x > 0 ? x : a.elu_alpha * (std::exp(x) - 1.0);
    default:
      CheckFailed();
  }
}

// Adapts a function over a record type to the kernel interface, so that each operator below needs
// a function and not a class of its own.
template <typename Record>
class Reference
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNHWC> {
 public:
  using Body = std::function<void(Record&)>;
  explicit Reference(Body body) : body_(std::move(body)) {}
  // Fetches the record at each run instead of keeping it, so a kernel can be run again after its
  // parameters have changed.
  void Run() override { body_(Param<Record>()); }

 private:
  Body body_;
};

// Registers one body under several operator types. Record cannot be deduced from the nested Body
// type, so callers have to name it.
template <typename Record>
void Register(const std::vector<std::string>& types, typename Reference<Record>::Body body) {
  for (const auto& type : types) {
    // The creator captures type and body by value, since the factory calls it long after this
    // function's arguments are gone.
    KernelFactory::Global().RegisterCreator(type, kPlace.target, kPlace.precision, kPlace.layout,
                                            [type, body] {
                                              auto k = std::make_unique<Reference<Record>>(body);
                                              k->set_op_type(type);
                                              // This alias and the one in ReferenceKernelType must
                                              // be the same text, or the selected type string
                                              // would not match the kernel.
                                              k->set_alias("reference");
                                              return std::unique_ptr<KernelBase>(std::move(k));
                                            });
  }
}

// Grouped, dilated 2-D convolution over N, C, H, W input with an optional bias, residual and
// activation. The output size comes from the record and is not recomputed from strides and
// paddings.
void Convolution(ConvParam& p) {
  const auto in = Read(*p.input);
  const auto k = Read(*p.filter);
  const int64_t n = Dim(*p.input, 0), c = Dim(*p.input, 1), h = Dim(*p.input, 2),
                w = Dim(*p.input, 3);
  const int64_t m = Dim(*p.output, 1), oh = Dim(*p.output, 2), ow = Dim(*p.output, 3);
  const int64_t kc = Dim(*p.filter, 1), kh = Dim(*p.filter, 2), kw = Dim(*p.filter, 3);
  // The filter holds one set of weights per output channel and covers only the input channels of
  // one group. With 4 inputs and 2 groups its second dimension must be 2, and the output channels
  // must divide evenly among the groups.
  Check(Dim(*p.filter, 0) == m && kc * p.groups == c && m % p.groups == 0);
  const auto& pad = *p.paddings;
  const auto& dil = *p.dilations;
  // A missing bias becomes zeros, which spares the inner loop a test.
  const auto bias = p.bias ? Read(*p.bias) : std::vector<double>(m, 0.0);
  const auto residual = p.residual_data ? Read(*p.residual_data) : std::vector<double>();
  Check(static_cast<int64_t>(bias.size()) == m);
  std::vector<double> out(n * m * oh * ow);
  const int64_t per_group = m / p.groups;
  for (int64_t b = 0; b < n; ++b) {
    for (int64_t o = 0; o < m; ++o) {
      // First input channel of the group that output channel o belongs to. With 4 outputs in 2
      // groups, o = 3 is in group 1 and starts at channel kc.
      const int64_t first = (o / per_group) * kc;
      for (int64_t y = 0; y < oh; ++y) {
        for (int64_t x = 0; x < ow; ++x) {
          double sum = bias[o];
          for (int64_t ci = 0; ci < kc; ++ci) {
            for (int64_t i = 0; i < kh; ++i) {
              // Maps a filter cell back to an input row; pad[0] is the padding before the first
              // row and pad[2] below that before the first column. With stride 2, padding 1 and
              // dilation 1, output row 0 reads rows -1, 0 and 1.
              const int64_t sy = y * p.strides[0] - pad[0] + i * dil[0];
              // Padding cells are skipped, which amounts to treating them as zeros.
              if (sy < 0 || sy >= h) continue;
              for (int64_t j = 0; j < kw; ++j) {
                const int64_t sx = x * p.strides[1] - pad[2] + j * dil[1];
                if (sx < 0 || sx >= w) continue;
                sum += in[((b * c + first + ci) * h + sy) * w + sx] *
                       k[((o * kc + ci) * kh + i) * kw + j];
              }
            }
          }
          const int64_t at = ((b * m + o) * oh + y) * ow + x;
          // The residual joins before the activation, so the activation applies to the sum of
          // both. A residual smaller than the output throws through at().
          if (!residual.empty()) sum += residual.at(at);
          if (p.activation_param.act_enabled || p.fuse_relu) {
            // Changes a copy, leaving the operator's record as it was. fuse_relu takes priority
            // over whatever type the record names.
            ActivationParam act = p.activation_param;
            if (p.fuse_relu) act.act_type = ActivationType::kRelu;
            // Marks the activation as fused, which makes Activate clip relu6 at relu_clipped_coef.
            act.act_enabled = true;
            sum = Activate(sum, act);
          }
          out[at] = sum;
        }
      }
    }
  }
  Write(p.output, out);
}

// Windows as the pooling functors clip them: fixed windows start at
// p·S − P, adaptive ones split the extent evenly.
std::pair<int64_t, int64_t> Window(const PoolParam& p, size_t axis, int64_t pos, int64_t size,
                                   int64_t out) {
  // Global pooling comes first and ignores the strides, paddings and adaptive flag.
  if (p.global_pooling) return {0, size};
  if (p.adaptive) {
    // Rounds the start down and the end up, so neighbouring windows may overlap but leave no gap.
    // An extent of 5 split into 3 gives [0, 2), [1, 4) and [3, 5).
    return {static_cast<int64_t>(std::floor(double(pos * size) / out)),
            static_cast<int64_t>(std::ceil(double((pos + 1) * size) / out))};
  }
  // Paddings come in pairs per axis, and 2 * axis picks the leading one: index 0 for rows, 2 for
  // columns.
  const int64_t start = pos * p.strides[axis] - (*p.paddings)[2 * axis];
  // Cuts the window to the input. With stride 2, padding 1 and size 3, position 0 starts at -1 and
  // becomes [0, 2).
  return {std::max<int64_t>(start, 0), std::min(start + p.ksize[axis], size)};
}

// Pools each channel of each batch entry by itself, so the two leading dimensions are merged into
// one count of planes.
void Pooling(PoolParam& p) {
  const auto in = Read(*p.x);
  const int64_t planes = Dim(*p.x, 0) * Dim(*p.x, 1), h = Dim(*p.x, 2), w = Dim(*p.x, 3);
  const int64_t oh = Dim(*p.output, 2), ow = Dim(*p.output, 3);
  const bool max = p.pooling_type == "max";
  Check(max || p.pooling_type == "avg");
  std::vector<double> out(planes * oh * ow);
  for (int64_t plane = 0; plane < planes; ++plane) {
    for (int64_t y = 0; y < oh; ++y) {
      const auto [y0, y1] = Window(p, 0, y, h, oh);
      for (int64_t x = 0; x < ow; ++x) {
        const auto [x0, x1] = Window(p, 1, x, w, ow);
        // Starts at the lowest finite float, so that any finite input value replaces it.
        double acc = max ? -std::numeric_limits<float>::max() : 0.0;
        for (int64_t i = y0; i < y1; ++i) {
          for (int64_t j = x0; j < x1; ++j) {
            const double v = in[(plane * h + i) * w + j];
            acc = max ? std::max(acc, v) : acc + v;
          }
        }
        if (!max) {
          // Chooses the divisor of an average: the cells inside the clipped window, or the full
          // kernel size. For a 3 x 3 kernel at a corner that keeps 2 x 2 cells, the sum is divided
          // by 4 or by 9.
          const bool whole_window = p.exclusive || p.adaptive || p.global_pooling;
          acc /= whole_window ? double((y1 - y0) * (x1 - x0)) : double(p.ksize[0] * p.ksize[1]);
        }
        out[(plane * oh + y) * ow + x] = acc;
      }
    }
  }
  Write(p.output, out);
}

// Row-major product of an [m, k] and a [k, n] matrix, each read through an
// index function so that transposed and batched views need no copy.
std::vector<double> Product(int64_t m, int64_t k, int64_t n,
                            const std::function<double(int64_t, int64_t)>& a,
                            const std::function<double(int64_t, int64_t)>& b) {
  // Starts from zeros because the loops accumulate; a shared extent k of 0 therefore gives a zero
  // matrix.
  std::vector<double> out(m * n, 0.0);
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t j = 0; j < n; ++j) {
      for (int64_t l = 0; l < k; ++l) out[i * n + j] += a(i, l) * b(l, j);
    }
  }
  return out;
}

void FullyConnected(FcParam& p) {
  const auto in = Read(*p.input);
  const auto w = Read(*p.w);
  // Flattens the input to a matrix at in_num_col_dims: {2, 3, 4} with 1 becomes 2 rows of 12.
  const auto mat = p.input->dims().Flatten2D(p.in_num_col_dims);
  const int64_t cols = Dim(*p.w, 1);
  // Padded weights carry 4 extra columns that are not part of the result. Rows of w are still cols
  // apart, so the index below uses cols and not n.
  const int64_t n = cols - (p.padding_weights ? 4 : 0);
  // At least, not exactly: W may have more rows than the input has features, and the surplus rows
  // are not read.
  Check(Dim(*p.w, 0) >= mat[1]);
  auto out = Product(
      mat[0], mat[1], n, [&](int64_t i, int64_t l) { return in[i * mat[1] + l]; },
      [&](int64_t l, int64_t j) { return w[l * cols + j]; });
  const auto bias = p.bias ? Read(*p.bias) : std::vector<double>(n, 0.0);
  Check(p.activation_type.empty() || p.activation_type == "relu");
  for (int64_t i = 0; i < mat[0]; ++i) {
    for (int64_t j = 0; j < n; ++j) {
      double& v = out[i * n + j];
      // The bias has one value per output column, shared by all rows; a shorter one throws.
      v += bias.at(j);
      if (p.activation_type == "relu") v = std::max(v, 0.0);
    }
  }
  Write(p.output, out);
}

void Mul(MulParam& p) {
  const auto x = Read(*p.x);
  const auto y = Read(*p.y);
  const auto a = p.x->dims().Flatten2D(p.x_num_col_dims);
  const auto b = p.y->dims().Flatten2D(p.y_num_col_dims);
  // After flattening, the columns of X must equal the rows of Y, whatever the original ranks were.
  Check(a[1] == b[0]);
  Write(p.output, Product(
                      a[0], a[1], b[1], [&](int64_t i, int64_t l) { return x[i * a[1] + l]; },
                      [&](int64_t l, int64_t j) { return y[l * b[1] + j]; }));
}

// Batched product with transposes; rank-1 operands are a row (X) and a
// column (Y) vector, and a shared operand serves every batch.
void MatMul(MatMulParam& p) {
  const auto x = Read(*p.x);
  const auto y = Read(*p.y);
  auto view = [](const DDimLite& d, bool column_vector) {
    std::vector<int64_t> v = d.Vectorize();
    if (v.size() == 1)
      v = column_vector ? std::vector<int64_t>{v[0], 1} : std::vector<int64_t>{1, v[0]};
    const int64_t rows = v[v.size() - 2];
    const int64_t cols = v[v.size() - 1];
    // Returns the number of matrices, then rows and columns as stored. Transposition is applied
    // later, when elements are read.
    return std::array<int64_t, 3>{DDimLite(v).count(0, static_cast<int>(v.size()) - 2), rows, cols};
  };
  // Plain names, not structured bindings: clang 14's lambdas cannot capture those.
  const auto xv = view(p.x->dims(), false), yv = view(p.y->dims(), true);
  const int64_t bx = xv[0], xr = xv[1], xc = xv[2];
  const int64_t by = yv[0], yr = yv[1], yc = yv[2];
  // The operands stay as stored, so the extents of the product are picked here: a transposed X
  // contributes its columns as m and its rows as k.
  const int64_t m = p.transpose_X ? xc : xr, k = p.transpose_X ? xr : xc;
  const int64_t n = p.transpose_Y ? yr : yc;
  // Compares total batch counts, not the single leading dimensions. Unequal counts are accepted
  // when one of them is 1.
  Check((p.transpose_Y ? yc : yr) == k && (bx == by || bx == 1 || by == 1));
  const int64_t batches = std::max(bx, by);
  std::vector<double> out;
  for (int64_t b = 0; b < batches; ++b) {
    // An operand with a single matrix stays at offset 0 for each batch.
    const int64_t xo = (bx == 1 ? 0 : b) * xr * xc;
    const int64_t yo = (by == 1 ? 0 : b) * yr * yc;
    auto part = Product(
        m, k, n,
        [&](int64_t i, int64_t l) {
          // Element (i, l) of a transposed X lies at row l, column i of the stored matrix.
          return p.transpose_X ? x[xo + l * xc + i] : x[xo + i * xc + l];
        },
        [&](int64_t l, int64_t j) {
          return p.transpose_Y ? y[yo + j * yc + l] : y[yo + l * yc + j];
        });
    for (double& v : part) v *= p.alpha;
    out.insert(out.end(), part.begin(), part.end());
  }
  Write(p.output, out);
}

void Scale(ScaleParam& p) {
  auto v = Read(*p.x);
  for (double& x : v) {
    // The order changes the result: with scale 2 and bias 1, x = 3 gives 7 when the bias comes
    // last and 8 when it comes first.
    x = p.bias_after_scale ? x * p.scale + p.bias : (x + p.bias) * p.scale;
    // relu is recognised by its flag, the other two by name. leaky_relu uses alpha as its slope,
    // relu6 as its upper limit.
    if (p.fuse_relu) x = std::max(x, 0.0);
    if (p.activation_type == "relu6") x = std::min(std::max(x, 0.0), double{p.alpha});
    if (p.activation_type == "leaky_relu" && x < 0) x *= p.alpha;
  }
  Write(p.output, v);
}

void Softmax(SoftmaxParam& p) {
  auto v = Read(*p.x);
  const auto rank = static_cast<int>(p.x->dims().size());
  // Counts a negative axis from the end: -1 for rank 3 is 2.
  const int axis = p.axis < 0 ? p.axis + rank : p.axis;
  // Splits the shape around the axis. For {2, 3, 4} and axis 1 this gives outer 2, extent 3 and
  // inner 4, so neighbours along the axis lie 4 values apart.
  const int64_t outer = p.x->dims().count(0, axis);
  const int64_t extent = Dim(*p.x, axis);
  const int64_t inner = p.x->dims().count(axis + 1, rank);
  for (int64_t o = 0; o < outer; ++o) {
    for (int64_t i = 0; i < inner; ++i) {
      auto at = [&](int64_t a) -> double& { return v[(o * extent + a) * inner + i]; };
      double top = -std::numeric_limits<double>::infinity();
      for (int64_t a = 0; a < extent; ++a) top = std::max(top, at(a));
      double sum = 0;
      // Subtracting the largest value first keeps each exponent at or below 0, so exp cannot
      // overflow, and the largest entry contributes 1 to the sum. The assignment inside the sum
      // stores each exponential for the division that follows.
      for (int64_t a = 0; a < extent; ++a) sum += (at(a) = std::exp(at(a) - top));
      for (int64_t a = 0; a < extent; ++a) at(a) /= sum;
    }
  }
  Write(p.output, v);
}

void Dropout(DropoutParam& p) {
  // Covers the test form only; a training record fails here.
  Check(p.is_test);
  auto v = Read(*p.x);
  const bool downgrade = p.dropout_implementation == "downgrade_in_infer";
  // The operator accepts any implementation name at attach, so unknown ones are caught at this
  // point.
  Check(downgrade || p.dropout_implementation == "upscale_in_train");
  if (downgrade) {
    // Scales by the share that would have been kept: a probability of 0.25 multiplies by 0.75.
    // With upscale_in_train the values pass through unchanged.
    for (double& x : v) x *= 1.0 - p.dropout_prob;
  }
  Write(p.output, v);
}

void Activation(ActivationParam& p) {
  auto v = Read(*p.x);
  if (p.act_type == ActivationType::kPRelu) {
    const auto alpha = Read(*p.prelu_alpha);
    // A rank-1 input has no channel dimension and is treated as a single channel.
    const int64_t channels = p.x->dims().size() > 1 ? Dim(*p.x, 1) : 1;
    const int64_t inner = p.x->dims().count(2, static_cast<int>(p.x->dims().size()));
    const int64_t sample = channels * inner;
    for (size_t i = 0; i < v.size(); ++i) {
      // The first alpha serves all values unless the mode is one of the two below.
      double a = alpha.at(0);
      // With 3 channels of 4 values, index 9 falls in channel 2, and index 13, in the next sample,
      // is back in channel 0.
      if (p.prelu_mode == "channel") a = alpha.at((i / inner) % channels);
      // One alpha per position within a sample, reused by each sample of the batch.
      if (p.prelu_mode == "element") a = alpha.at(i % sample);
      if (v[i] < 0) v[i] *= a;
    }
  } else {
    for (double& x : v) x = Activate(x, p);
  }
  Write(p.output, v);
}

// Picks the operation by searching the type name, so that elementwise_add and
// fusion_elementwise_add_activation share one rule. A new type whose name contains one of these
// fragments would be caught by the first match.
double Arithmetic(const std::string& type, double a, double b) {
  if (type.find("_add") != std::string::npos) return a + b;
  if (type.find("_sub") != std::string::npos) return a - b;
  if (type.find("_mul") != std::string::npos) return a * b;
  if (type.find("_div") != std::string::npos) return a / b;
  if (type.find("_max") != std::string::npos) return std::max(a, b);
  if (type.find("_min") != std::string::npos) return std::min(a, b);
  // fmod keeps the sign of the dividend: -5 and 3 give -2, not 1.
  if (type.find("_mod") != std::string::npos) return std::fmod(a, b);
  if (type.find("_pow") != std::string::npos) return std::pow(a, b);
  CheckFailed();
}

// Both operands placed into Out's rank as the broadcast rule places them; a
// dimension of 1 repeats.
std::vector<double> Broadcast(const std::string& type, const ElementwiseParam& p) {
  const auto x = Read(*p.x);
  const auto y = Read(*p.y);
  const DDimLite out_dims = p.output->dims();
  const size_t r = out_dims.size();
  auto placed = [&](const DDimLite& d, bool is_small) {
    std::vector<int64_t> v(r, 1);
    const size_t s = d.size();
    // Places the smaller operand: at the end for axis -1, otherwise starting at axis. Dimensions
    // {a, b} in rank 4 become {1, 1, a, b}, or {1, a, b, 1} for axis 1.
    const size_t start = !is_small ? 0 : (p.axis == -1 ? r - s : static_cast<size_t>(p.axis));
    for (size_t i = 0; i < s; ++i) v[start + i] = d[static_cast<int>(i)];
    return v;
  };
  // With equal ranks but different dimensions X counts as the smaller one; Y does so only when its
  // rank is lower. Equal shapes need no placing.
  const bool x_small = p.x->dims().size() <= p.y->dims().size() && !(p.x->dims() == p.y->dims());
  const bool y_small = p.x->dims().size() > p.y->dims().size();
  const auto xd = placed(p.x->dims(), x_small);
  const auto yd = placed(p.y->dims(), y_small);
  std::vector<double> out(out_dims.production());
  for (int64_t i = 0; i < static_cast<int64_t>(out.size()); ++i) {
    // Takes the output index apart from the last dimension backwards while building the index into
    // each operand. For an output {2, 3} and Y {1, 3}, index 4 is position (1, 1), which reads
    // element 4 of a full-size X and element 1 of Y.
    int64_t rest = i, xi = 0, yi = 0, xs = 1, ys = 1;
    for (size_t a = r; a-- > 0;) {
      const int64_t pos = rest % out_dims[static_cast<int>(a)];
      rest /= out_dims[static_cast<int>(a)];
      // A dimension of 1 adds nothing to the index, so its single value is repeated.
      xi += (xd[a] == 1 ? 0 : pos) * xs;
      yi += (yd[a] == 1 ? 0 : pos) * ys;
      xs *= xd[a];
      ys *= yd[a];
    }
    out[i] = Arithmetic(type, x.at(xi), y.at(yi));
  }
  return out;
}

// Normalises with the mean and variance it is given and never derives them from the batch. Y is
// the one tensor it writes.
void BatchNorm(BatchNormParam& p) {
  auto v = Read(*p.x);
  const auto scale = Read(*p.scale), bias = Read(*p.bias), mean = Read(*p.mean),
             var = Read(*p.variance);
  const int64_t c = Dim(*p.x, 1);
  const int64_t inner = p.x->dims().count(2, static_cast<int>(p.x->dims().size()));
  for (size_t i = 0; i < v.size(); ++i) {
    // Channel of a flat index: the division finds the channel counted over the whole batch, and
    // the remainder brings it back into 0 to c - 1.
    const auto ch = static_cast<size_t>((static_cast<int64_t>(i) / inner) % c);
    v[i] = (v[i] - mean.at(ch)) / std::sqrt(var.at(ch) + p.epsilon) * scale.at(ch) + bias.at(ch);
  }
  Write(p.y, v);
}

// Unlike batch normalisation, takes the mean and variance from each plane of the input itself.
void InstanceNorm(InstanceNormParam& p) {
  auto v = Read(*p.x);
  const int64_t c = Dim(*p.x, 1);
  const int64_t planes = Dim(*p.x, 0) * c;
  const int64_t inner = p.x->dims().count(2, static_cast<int>(p.x->dims().size()));
  // Missing scale and bias become ones and zeros, which leave the normalised values unchanged.
  const auto scale = p.scale ? Read(*p.scale) : std::vector<double>(c, 1.0);
  const auto bias = p.bias ? Read(*p.bias) : std::vector<double>(c, 0.0);
  for (int64_t plane = 0; plane < planes; ++plane) {
    double mean = 0, square = 0;
    for (int64_t i = 0; i < inner; ++i) mean += v[plane * inner + i];
    mean /= inner;
    for (int64_t i = 0; i < inner; ++i) square += std::pow(v[plane * inner + i] - mean, 2);
    // Divides the squares by the full count, and adds epsilon under the root so that a constant
    // plane does not divide by zero when epsilon is positive.
    const double inverse = 1.0 / std::sqrt(square / inner + p.epsilon);
    for (int64_t i = 0; i < inner; ++i) {
      double& x = v[plane * inner + i];
      x = (x - mean) * inverse * scale.at(plane % c) + bias.at(plane % c);
      if (p.fuse_relu) x = std::max(x, 0.0);
    }
  }
  Write(p.y, v);
}

void Transpose(TransposeParam& p) {
  const auto x = Read(*p.x);
  const DDimLite& in = p.x->dims();
  const DDimLite& out = p.output->dims();
  const size_t r = in.size();
  std::vector<int64_t> stride(r, 1);
  // Row-major strides of the input: {2, 3, 4} gives 12, 4 and 1.
  for (size_t a = r; a-- > 1;) stride[a - 1] = stride[a] * in[static_cast<int>(a)];
  std::vector<double> v(x.size());
  for (int64_t i = 0; i < static_cast<int64_t>(v.size()); ++i) {
    int64_t rest = i, source = 0;
    for (size_t a = r; a-- > 0;) {
      // Output dimension a is input dimension axis[a], so its coordinate moves by that stride.
      // With input {2, 3} and axis {1, 0}, output index 1 is position (0, 1) and reads input index
      // 3.
      source += (rest % out[static_cast<int>(a)]) * stride[static_cast<size_t>(p.axis[a])];
      rest /= out[static_cast<int>(a)];
    }
    v[i] = x[source];
  }
  Write(p.output, v);
}

// The source index of a padded position, or -1 for the constant.
int64_t PadSource(const std::string& mode, int64_t pos, int64_t size) {
  if (pos >= 0 && pos < size) return pos;
  if (mode == "constant") return -1;
  // Repeats the outermost value for as far as the padding reaches.
  if (mode == "edge") return std::clamp<int64_t>(pos, 0, size - 1);
  // Any mode other than the two above is handled as a reflection that does not repeat the edge.
  // For size 4, position -1 reads 1 and position 4 reads 2.
  const int64_t mirrored = pos < 0 ? -pos : 2 * size - 2 - pos;
  Check(mirrored >= 0 && mirrored < size);  // reflection needs paddings below the extent
  return mirrored;
}

void Pad2d(Pad2dParam& p) {
  const auto x = Read(*p.x);
  const int64_t planes = Dim(*p.x, 0) * Dim(*p.x, 1), h = Dim(*p.x, 2), w = Dim(*p.x, 3);
  const int64_t oh = Dim(*p.output, 2), ow = Dim(*p.output, 3);
  std::vector<double> out(planes * oh * ow);
  for (int64_t plane = 0; plane < planes; ++plane) {
    for (int64_t y = 0; y < oh; ++y) {
      for (int64_t xo = 0; xo < ow; ++xo) {
        // paddings[0] and paddings[2] are the leading paddings of rows and columns. The trailing
        // ones have already taken effect through the output size.
        const int64_t sy = PadSource(p.mode, y - p.paddings[0], h);
        const int64_t sx = PadSource(p.mode, xo - p.paddings[2], w);
        // A position outside along either axis is enough to give the constant.
        out[(plane * oh + y) * ow + xo] =
            sy < 0 || sx < 0 ? p.pad_value : x[(plane * h + sy) * w + sx];
      }
    }
  }
  Write(p.output, out);
}

// Source coordinates as the interpolation kernels compute them.
struct Coord {
  // The two neighbouring positions along one axis; d is the weight of i1, and 1 - d that of i0.
  int64_t i0, i1;
  double d;
};

Coord Source(const InterpolateParam& p, int64_t k, int64_t in, int64_t out) {
  double ratio = 0;
  // An output of one cell keeps a ratio of 0, which avoids dividing by out - 1 = 0 when corners
  // are aligned.
  if (out > 1) ratio = p.align_corners ? double(in - 1) / (out - 1) : double(in) / out;
  // With aligned corners, 3 cells to 5 give a ratio of 0.5, so k = 3 lands at 1.5, halfway between
  // cells 1 and 2. The other form works from cell centres: 2 cells to 4 put k = 1 at 0.25.
  double s = p.align_corners || p.align_mode != 0 ? k * ratio : (k + 0.5) * ratio - 0.5;
  // Centre-based coordinates can start below 0, as k = 0 does at -0.25 in the 2 to 4 case.
  s = std::max(s, 0.0);
  const auto i0 = static_cast<int64_t>(s);
  // At the last cell both neighbours are the same, so the weights still add up to that one value
  // and nothing past the end is read.
  return {i0, std::min(i0 + 1, in - 1), s - double(i0)};
}

int64_t Nearest(const InterpolateParam& p, int64_t k, int64_t in, int64_t out) {
  double ratio = 0;
  if (out > 1) ratio = p.align_corners ? double(in - 1) / (out - 1) : double(in) / out;
  // Rounds to the nearest cell when corners are aligned and rounds down otherwise. The caller
  // limits the result to the last cell.
  return static_cast<int64_t>(p.align_corners ? k * ratio + 0.5 : k * ratio);
}

void Interpolate(InterpolateParam& p) {
  const auto x = Read(*p.x);
  const int64_t planes = Dim(*p.x, 0) * Dim(*p.x, 1), h = Dim(*p.x, 2), w = Dim(*p.x, 3);
  const int64_t oh = Dim(*p.output, 2), ow = Dim(*p.output, 3);
  const bool bilinear = p.interp_method == "Bilinear";
  Check(bilinear || p.interp_method == "Nearest");
  std::vector<double> out(planes * oh * ow);
  for (int64_t plane = 0; plane < planes; ++plane) {
    const double* src = x.data() + plane * h * w;
    for (int64_t y = 0; y < oh; ++y) {
      for (int64_t xo = 0; xo < ow; ++xo) {
        double v;
        if (bilinear) {
          // r belongs to the row and c to the column; the four products of their weights add up to
          // 1.
          const Coord r = Source(p, y, h, oh), c = Source(p, xo, w, ow);
          v = (1 - r.d) * (1 - c.d) * src[r.i0 * w + c.i0] +
              r.d * (1 - c.d) * src[r.i1 * w + c.i0] + (1 - r.d) * c.d * src[r.i0 * w + c.i1] +
              r.d * c.d * src[r.i1 * w + c.i1];
        } else {
          v = src[std::min(Nearest(p, y, h, oh), h - 1) * w +
                  std::min(Nearest(p, xo, w, ow), w - 1)];
        }
        out[(plane * oh + y) * ow + xo] = v;
      }
    }
  }
  Write(p.output, out);
}

void ShuffleChannel(ShuffleChannelParam& p) {
  const auto x = Read(*p.x);
  const int64_t n = Dim(*p.x, 0), c = Dim(*p.x, 1);
  const int64_t inner = p.x->dims().count(2, static_cast<int>(p.x->dims().size()));
  const int64_t per_group = c / p.group;
  std::vector<double> out(x.size());
  // Output channel j·groups + g takes input channel g·per_group + j.
  for (int64_t b = 0; b < n; ++b) {
    for (int64_t g = 0; g < p.group; ++g) {
      for (int64_t j = 0; j < per_group; ++j) {
        // Moves a whole channel at a time. Six channels in 2 groups come out in the order 0, 3, 1,
        // 4, 2, 5.
        std::copy_n(x.begin() + ((b * c + g * per_group + j) * inner), inner,
                    out.begin() + ((b * c + j * p.group + g) * inner));
      }
    }
  }
  Write(p.output, out);
}

// Boxes relative to their priors as centre offsets and log size ratios, and
// back; unnormalised boxes count their edges in.
void BoxCoder(BoxCoderParam& p) {
  const auto prior = Read(*p.prior_box);
  const auto target = Read(*p.target_box);
  const auto prior_var = p.prior_box_var ? Read(*p.prior_box_var) : std::vector<double>();
  // An unnormalised box from 0 to 9 covers 10 positions, hence the extra 1 in each size.
  const double nz = p.box_normalized ? 0.0 : 1.0;
  const bool encode = p.code_type == "encode_center_size";
  Check(encode || p.code_type == "decode_center_size");
  const int64_t rows = Dim(*p.target_box, 0);
  // Encoding pairs each target with each prior, while decoding takes its second dimension from the
  // target deltas.
  const int64_t cols = encode ? Dim(*p.prior_box, 0) : Dim(*p.target_box, 1);
  auto factor = [&](int64_t prior_index, int k) {
    // A variance tensor, with four values per prior, takes priority over the attribute's four
    // shared values; with neither, the factor is 1.
    if (!prior_var.empty()) return prior_var.at(prior_index * 4 + k);
    return p.variance.empty() ? 1.0 : double{p.variance.at(k)};
  };
  std::vector<double> out(rows * cols * 4);
  for (int64_t i = 0; i < rows; ++i) {
    for (int64_t j = 0; j < cols; ++j) {
      // When decoding, axis decides whether the priors run along the columns or the rows of the
      // target. Encoding always has them along the columns.
      const int64_t j_prior = encode || p.axis == 0 ? j : i;
      const double* b = prior.data() + j_prior * 4;
      const double pw = b[2] - b[0] + nz, ph = b[3] - b[1] + nz;
      const double pcx = b[0] + pw / 2, pcy = b[1] + ph / 2;
      double* o = out.data() + (i * cols + j) * 4;
      if (encode) {
        const double* t = target.data() + i * 4;
        const double tw = t[2] - t[0] + nz, th = t[3] - t[1] + nz;
        // For a normalised prior from 0 to 4 and a target from 2 to 6, the centres are 2 and 4, so
        // the offset is 2 / 4 = 0.5 before the factor. Their widths are equal, which gives a log
        // ratio of 0.
        o[0] = ((t[2] + t[0]) / 2 - pcx) / pw / factor(j, 0);
        o[1] = ((t[3] + t[1]) / 2 - pcy) / ph / factor(j, 1);
        o[2] = std::log(std::fabs(tw / pw)) / factor(j, 2);
        o[3] = std::log(std::fabs(th / ph)) / factor(j, 3);
      } else {
        const double* t = target.data() + (i * cols + j) * 4;
        // Reverses the encoding: the deltas are multiplied by the factors that encoding divided
        // by, and exp undoes the logarithm.
        const double cx = pcx + pw * factor(j_prior, 0) * t[0];
        const double cy = pcy + ph * factor(j_prior, 1) * t[1];
        const double w = std::exp(factor(j_prior, 2) * t[2]) * pw;
        const double h = std::exp(factor(j_prior, 3) * t[3]) * ph;
        o[0] = cx - w / 2;
        o[1] = cy - h / 2;
        // Takes the extra 1 off again, since the far edge of an unnormalised box is part of the
        // box.
        o[2] = cx + w / 2 - nz;
        o[3] = cy + h / 2 - nz;
      }
    }
  }
  Write(p.output_box, out);
}

// Across channels: x / (k + alpha S)^beta, S the squares of the channels
// c - (n - 1) / 2 to c + (n - 1) / 2 that exist.
void Lrn(LrnParam& p) {
  Check(p.norm_region == "AcrossChannels");
  const auto x = Read(*p.X);
  const int64_t n = Dim(*p.X, 0), c = Dim(*p.X, 1), plane = Dim(*p.X, 2) * Dim(*p.X, 3);
  // Channels on either side of the current one: 2 for a window of 5.
  const int64_t half = (p.n - 1) / 2;
  std::vector<double> out(x.size());
  for (int64_t b = 0; b < n; ++b) {
    for (int64_t ch = 0; ch < c; ++ch) {
      for (int64_t i = 0; i < plane; ++i) {
        double squares = 0;
        // The window shrinks at both ends: with half = 2, channel 0 sums over channels 0 to 2.
        for (int64_t o = std::max<int64_t>(0, ch - half); o <= std::min(c - 1, ch + half); ++o) {
          const double v = x[(b * c + o) * plane + i];
          squares += v * v;
        }
        const int64_t at = (b * c + ch) * plane + i;
        out[at] = x[at] / std::pow(p.k + p.alpha * squares, double{p.beta});
      }
    }
  }
  Write(p.Out, out);
}

// One row per sequence of level 0: the mean, the sum or the maximum of its rows.
void SequencePool(SequencePoolParam& p) {
  const auto x = Read(*p.X);
  // The level holds row offsets, one more than there are sequences: {0, 3, 7} means rows 0 to 2
  // and rows 3 to 6.
  const auto& level = p.X->lod().at(0);
  const int64_t width = p.X->dims().count(1, static_cast<int>(p.X->dims().size()));
  std::vector<double> out;
  for (size_t s = 1; s < level.size(); ++s) {
    const auto begin = static_cast<int64_t>(level[s - 1]), end = static_cast<int64_t>(level[s]);
    // An empty sequence is refused: it has no maximum, and its average would divide by zero.
    Check(end > begin);
    for (int64_t j = 0; j < width; ++j) {
      double sum = 0, max = -std::numeric_limits<double>::infinity();
      for (int64_t row = begin; row < end; ++row) {
        sum += x[row * width + j];
        max = std::max(max, x[row * width + j]);
      }
      if (p.pooltype == "AVERAGE") {
        out.push_back(sum / static_cast<double>(end - begin));
      } else if (p.pooltype == "SUM") {
        out.push_back(sum);
      } else {
        Check(p.pooltype == "MAX");
        out.push_back(max);
      }
    }
  }
  Write(p.Out, out);
}

// The first value of a bound Min or Max stands for the attribute.
void Clip(ClipParam& p) {
  // A bound tensor wins over the attribute of the same meaning.
  const double low = p.Min ? Read(*p.Min).at(0) : p.min;
  const double high = p.Max ? Read(*p.Max).at(0) : p.max;
  auto v = Read(*p.X);
  // The upper bound is applied last, so it decides the result if the two bounds are in the wrong
  // order.
  for (double& x : v) x = std::min(std::max(x, low), high);
  Write(p.Out, v);
}

// Each row of the [left, right] view at begin_norm_axis is normalised by its
// own mean and (population) variance, then scaled and shifted per column.
void LayerNorm(LayerNormParam& p) {
  const auto x = Read(*p.X);
  // For {2, 3, 4} and begin_norm_axis 1 this is 2 rows of 12 values, each row normalised by
  // itself.
  const auto view = p.X->dims().Flatten2D(p.begin_norm_axis);
  const int64_t left = view[0], right = view[1];
  const auto scale = p.Scale ? Read(*p.Scale) : std::vector<double>(right, 1.0);
  const auto bias = p.Bias ? Read(*p.Bias) : std::vector<double>(right, 0.0);
  // Scale and bias belong to the columns, so both need exactly one value for each.
  Check(static_cast<int64_t>(scale.size()) == right && static_cast<int64_t>(bias.size()) == right);
  std::vector<double> y(x.size()), mean(left), variance(left);
  for (int64_t i = 0; i < left; ++i) {
    double sum = 0;
    for (int64_t j = 0; j < right; ++j) sum += x[i * right + j];
    mean[i] = sum / static_cast<double>(right);
    double squares = 0;
    for (int64_t j = 0; j < right; ++j) squares += std::pow(x[i * right + j] - mean[i], 2);
    variance[i] = squares / static_cast<double>(right);
    const double deviation = std::sqrt(variance[i] + p.epsilon);
    for (int64_t j = 0; j < right; ++j) {
      y[i * right + j] = (x[i * right + j] - mean[i]) / deviation * scale[j] + bias[j];
    }
  }
  Write(p.Y, y);
  // Mean and Variance are optional outputs; when bound, they need one element per row of the view.
  if (p.Mean) Write(p.Mean, mean);
  if (p.Variance) Write(p.Variance, variance);
}

// Rows of W by int64 ids; the padding id gives a row of zeros.
void LookupTable(LookupTableParam& p) {
  const auto w = Read(*p.W);
  // The ids are read directly because Read accepts float tensors only; this check takes the place
  // of its precision test.
  Check(p.Ids->precision() == PrecisionType::kInt64);
  const int64_t rows = Dim(*p.W, 0), width = Dim(*p.W, 1);
  const int64_t* ids = p.Ids->data<int64_t>();
  std::vector<double> out;
  for (int64_t i = 0; i < p.Ids->numel(); ++i) {
    const int64_t id = ids[i];
    for (int64_t j = 0; j < width; ++j) {
      // Comes before the range check, so a padding id outside the table, such as -1, is still
      // accepted.
      if (id == p.padding_idx) {
        out.push_back(0.0);
      } else {
        Check(id >= 0 && id < rows);
        out.push_back(w[id * width + j]);
      }
    }
  }
  Write(p.Out, out);
}

// The window of each sliced axis, negative bounds counted from its end and
// clipped to it; dropped axes leave the order of the values as it is.
void Slice(SliceParam& p) {
  const auto x = Read(*p.Input);
  const auto dims = p.Input->dims().data();
  // Starts with the full range of each dimension; axes that are not listed keep it.
  std::vector<int64_t> begin(dims.size(), 0), end = dims;
  for (size_t i = 0; i < p.axes.size(); ++i) {
    const auto a = static_cast<size_t>(p.axes[i]);
    const int64_t size = dims.at(a);
    // For a size of 5, -2 becomes 3, -9 becomes 0 and 100 becomes 5.
    auto bound = [size](int64_t v) {
      if (v < 0) v += size;
      return std::min(std::max<int64_t>(v, 0), size);
    };
    begin[a] = bound(p.starts.at(i));
    // An end before the start is raised to it, which makes the slice empty instead of negative.
    end[a] = std::max(begin[a], bound(p.ends.at(i)));
  }
  std::vector<double> out;
  std::vector<int64_t> at = begin;
  const size_t rank = dims.size();
  for (size_t a = 0; a < rank; ++a) {
    // Handles an empty slice up front, because the loop below emits a value before it tests for
    // the end.
    if (begin[a] == end[a]) {
      Write(p.Out, out);
      return;
    }
  }
  while (true) {
    // Turns the current position into a row-major index over the input's full dimensions, not
    // those of the slice.
    int64_t flat = 0;
    for (size_t a = 0; a < rank; ++a) flat = flat * dims[a] + at[a];
    out.push_back(x[flat]);
    size_t a = rank;
    // Advances like an odometer: the last dimension moves first, and one that reaches its end
    // returns to its start and carries into the one before. Running out of dimensions to carry
    // into ends the walk.
    while (a > 0 && ++at[a - 1] == end[a - 1]) {
      at[a - 1] = begin[a - 1];
      --a;
    }
    if (a == 0) break;
  }
  Write(p.Out, out);
}

// The value is of no interest: defining the constant runs the registrations during static
// initialisation, before any test asks the factory for a kernel.
const bool kRegistered = [] {
  Register<ConvParam>({"conv2d", "depthwise_conv2d"}, Convolution);
  Register<PoolParam>({"pool2d"}, Pooling);
  Register<FcParam>({"fc"}, FullyConnected);
  Register<MulParam>({"mul"}, Mul);
  Register<MatMulParam>({"matmul"}, MatMul);
  Register<ScaleParam>({"scale"}, Scale);
  Register<SoftmaxParam>({"softmax"}, Softmax);
  Register<DropoutParam>({"dropout"}, Dropout);
  Register<ActivationParam>({"sigmoid", "tanh", "relu", "leaky_relu", "relu6", "prelu",
                             "thresholded_relu", "elu", "swish", "hard_swish"},
                            Activation);
  for (const char* type :
       {"elementwise_sub", "elementwise_add", "elementwise_mul", "elementwise_max",
        "elementwise_min", "elementwise_div", "elementwise_mod", "elementwise_pow"}) {
    // Each lambda keeps its own copy of the name, because Broadcast finds the operation in it when
    // the kernel runs.
    const std::string name = type;
    Register<ElementwiseParam>(
        {name}, [name](ElementwiseParam& p) { Write(p.output, Broadcast(name, p)); });
  }
  for (const char* type :
       {"fusion_elementwise_sub_activation", "fusion_elementwise_add_activation",
        "fusion_elementwise_mul_activation", "fusion_elementwise_max_activation",
        "fusion_elementwise_min_activation", "fusion_elementwise_div_activation"}) {
    const std::string name = type;
    Register<FusionElementwiseActivationParam>({name}, [name](FusionElementwiseActivationParam& p) {
      // Starts as the identity, so an empty act_type leaves the sums as they are; a name outside
      // these three fails the check.
      ActivationParam act;
      if (p.act_type == "relu") {
        act.act_type = ActivationType::kRelu;
      } else if (p.act_type == "sigmoid") {
        act.act_type = ActivationType::kSigmoid;
      } else if (p.act_type == "tanh") {
        act.act_type = ActivationType::kTanh;
      } else {
        Check(p.act_type.empty());
      }
      // Uses the same broadcast as the plain types; the activation is applied to the double
      // results before they are narrowed to float.
      auto out = Broadcast(name, p);
      for (double& v : out) v = Activate(v, act);
      Write(p.output, out);
    });
  }
  Register<BatchNormParam>({"batch_norm", "sync_batch_norm"}, BatchNorm);
  Register<InstanceNormParam>({"instance_norm"}, InstanceNorm);
  Register<TransposeParam>({"transpose", "transpose2"}, Transpose);
  Register<Pad2dParam>({"pad2d"}, Pad2d);
  Register<InterpolateParam>(
      {"nearest_interp", "bilinear_interp", "bilinear_interp_v2", "nearest_interp_v2"},
      Interpolate);
  Register<ShuffleChannelParam>({"shuffle_channel"}, ShuffleChannel);
  Register<BoxCoderParam>({"box_coder"}, BoxCoder);
  Register<LrnParam>({"lrn"}, Lrn);
  Register<SequencePoolParam>({"sequence_pool"}, SequencePool);
  Register<ClipParam>({"clip"}, Clip);
  Register<LayerNormParam>({"layer_norm"}, LayerNorm);
  Register<LookupTableParam>({"lookup_table", "lookup_table_v2"}, LookupTable);
  Register<SliceParam>({"slice"}, Slice);
  return true;
}();

}  // namespace

// Gives the string that selects the reference kernel for an operator type. It does not test
// whether one was registered for that type.
std::string ReferenceKernelType(const std::string& op_type) {
  return KernelBase::SerializeKernelType(op_type, "reference", kPlace);
}

}  // namespace varsok::lite::testing
