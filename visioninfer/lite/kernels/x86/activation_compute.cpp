// The x86 activations of float tensors: square, relu, leaky_relu, tanh, gelu,
// softsign, sigmoid and relu6, each element of X mapped to one of Out. Built
// with AVX: the plain loops vectorise eight floats at a time, and the
// sigmoid's exponential runs on eight lanes, the last n mod 8 elements
// through the same lanes so that every element gets the same rounding.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/float_map.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/avx_mathfun.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace {

using X86FloatKernel = KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW>;

// A NaN passes through (the comparison is false for it).
inline float Relu(float v) { return v < 0.0f ? 0.0f : v; }

// Out = f(X) for a scalar f the compiler can vectorise.
template <typename F>
void MapEach(operators::ActivationParam& p, F f) {
  // One MapFloats call supplies the input pointer, the output pointer and the element count, so f
  // deals with single floats and knows nothing of tensors or shapes.
  const FloatMap m = MapFloats(p.x, p.output);
  // Element i is read before it is written and no other element is touched, so the loop also works
  // when out and in are the same memory. A count of 0 does nothing.
  for (int64_t i = 0; i < m.n; ++i) m.out[i] = f(m.in[i]);
}

// Computes 1 / (1 + e^-v) on eight lanes at once. For v = 0 the exponential is 1 and the lane
// gives 0.5; for large positive v it shrinks towards 0 and the lane approaches 1.
__m256 SigmoidLanes(__m256 v) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 e = exp256_ps(_mm256_sub_ps(_mm256_setzero_ps(), v));
  return _mm256_div_ps(one, _mm256_add_ps(one, e));
}

}  // namespace

template <typename T>
class SquareCompute : public X86FloatKernel {
 public:
  void Run() override {
    MapEach(Param<operators::ActivationParam>(), [](float v) { return v * v; });
  }
};

template <typename T>
class ReluCompute : public X86FloatKernel {
 public:
  // Relu is passed as a plain function, so F becomes a function pointer; the loop vectorises once
  // the compiler has inlined the call through it.
  void Run() override { MapEach(Param<operators::ActivationParam>(), Relu); }
};

template <typename T>
class LeakyReluCompute : public X86FloatKernel {
 public:
  // max(alpha·x, x) as written: alpha above 1 scales the positive side.
  void Run() override {
    auto& p = Param<operators::ActivationParam>();
    // A local copy captured by value keeps the factor out of reach of the float writes to the
    // output, so the loop need not reload it.
    const float alpha = p.leaky_relu_alpha;
    // With alpha 0.1, -2 gives max(-0.2, -2) = -0.2 and 3 stays 3. With alpha 2, 3 gives 6 while
    // -3 gives max(-6, -3) = -3.
    MapEach(p, [alpha](float v) { return std::max(alpha * v, v); });
  }
};

template <typename T>
class TanhCompute : public X86FloatKernel {
 public:
  void Run() override {
    MapEach(Param<operators::ActivationParam>(), [](float v) { return std::tanh(v); });
  }
};

// The element-wise routine behind "gelu": fills out from x and says whether
// both were there.
template <typename T>
struct GeluFunctor {
  // The exact erf form, not the tanh approximation; 0.70710677 is 1/√2. For v = 1, erf(0.7071) is
  // about 0.6827, so the result is 0.5 · 1 · 1.6827, about 0.841.
  T operator()(T v) const { return T(0.5) * v * (T(1) + std::erf(T(0.70710677) * v)); }
};

template <typename Functor>
bool Activate(const TensorLite* x, TensorLite* out) {
  // Tested before MapFloats sees the pointers. False means a missing tensor and nothing written;
  // an empty tensor still returns true.
  if (x == nullptr || out == nullptr) return false;
  const FloatMap m = MapFloats(x, out);
  const Functor f;
  for (int64_t i = 0; i < m.n; ++i) m.out[i] = f(m.in[i]);
  return true;
}

template <typename T>
class GeluCompute : public X86FloatKernel {
 public:
  void Run() override {
    auto& p = Param<operators::ActivationParam>();
    // The mapping itself runs inside the argument of Check, so this expression has to be evaluated
    // in every build, not just where checks are wanted.
    Check(Activate<GeluFunctor<float>>(p.x, p.output));
  }
};

template <typename T>
class SoftsignCompute : public X86FloatKernel {
 public:
  void Run() override {
    // The denominator is at least 1, so zero needs no special case: 0 gives 0, and -3 gives -3 / 4
    // = -0.75.
    MapEach(Param<operators::ActivationParam>(), [](float v) { return v / (std::fabs(v) + 1.0f); });
  }
};

template <typename T>
class SigmoidCompute : public X86FloatKernel {
 public:
  void Run() override {
    auto& p = Param<operators::ActivationParam>();
    const FloatMap m = MapFloats(p.x, p.output);
    int64_t i = 0;
    // For n = 19 the blocks start at 0 and 8; at i = 16 the test 24 <= 19 fails, leaving three
    // elements for the tail.
    for (; i + 8 <= m.n; i += 8) {
      // Unaligned load and store, as nothing here establishes that the tensor data sits on a
      // 32-byte boundary.
      _mm256_storeu_ps(m.out + i, SigmoidLanes(_mm256_loadu_ps(m.in + i)));
    }
    if (i < m.n) {
      // The aligned load and store below require the 32-byte alignment. Zero filling gives the
      // lanes past the tail a defined value; they come out as 0.5 and are dropped.
      alignas(32) float lanes[8] = {};
      const size_t rest = static_cast<size_t>(m.n - i) * sizeof(float);
      std::memcpy(lanes, m.in + i, rest);
      _mm256_store_ps(lanes, SigmoidLanes(_mm256_load_ps(lanes)));
      // Copies back just the tail, 12 bytes for three elements, so nothing is written past the end
      // of the output.
      std::memcpy(m.out + i, lanes, rest);
    }
  }
};

template <typename T>
class Relu6Compute : public X86FloatKernel {
 public:
  // Clipped at the record's threshold, not at a fixed 6.
  void Run() override {
    auto& p = Param<operators::ActivationParam>();
    const float threshold = p.relu6_threshold;
    // The lower bound is applied first, then the upper: with threshold 6, -1 gives 0 and 7.5 gives
    // 6. A NaN fails both comparisons and comes out as NaN.
    MapEach(p, [threshold](float v) {
      const float r = Relu(v);
      return r > threshold ? threshold : r;
    });
  }
};

}  // namespace kernels::x86

namespace {

using kernels::x86::RegisterX86Args;

// The key is the operator name plus "/def", the same alias that the anchors at the end carry.
bool ActivationArgs(const std::string& op_type) {
  return RegisterX86Args(op_type + "/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
                         {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
                          {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});
}

// Registers the argument types, then the kernel, within one initialiser, so an operator's two
// registrations cannot drift apart.
template <typename K>
KernelRegistrar ActivationRegistrar(const std::string& op_type) {
  ActivationArgs(op_type);
  return KernelRegistrar(op_type, TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
                         kernels::x86::X86Creator<K>(op_type));
}

}  // namespace

static KernelRegistrar squarekX86kFloatkNCHWdef_kernel_registry =
    ActivationRegistrar<kernels::x86::SquareCompute<float>>("square");
static KernelRegistrar relukX86kFloatkNCHWdef_kernel_registry =
    ActivationRegistrar<kernels::x86::ReluCompute<float>>("relu");
// The lambda is called on the spot, so the version binding is made before the kernel is
// registered, as part of the same static initialiser.
static KernelRegistrar leaky_relukX86kFloatkNCHWdef_kernel_registry = [] {
  ParamTypeRegistry::Global().BindVarsokOpVersion(
      "leaky_relu", 1, "leaky_relu/def",
      Place(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW));
  return ActivationRegistrar<kernels::x86::LeakyReluCompute<float>>("leaky_relu");
}();
static KernelRegistrar tanhkX86kFloatkNCHWdef_kernel_registry =
    ActivationRegistrar<kernels::x86::TanhCompute<float>>("tanh");
static KernelRegistrar gelukX86kFloatkNCHWdef_kernel_registry =
    ActivationRegistrar<kernels::x86::GeluCompute<float>>("gelu");
static KernelRegistrar softsignkX86kFloatkNCHWdef_kernel_registry =
    ActivationRegistrar<kernels::x86::SoftsignCompute<float>>("softsign");
static KernelRegistrar sigmoidkX86kFloatkNCHWdef_kernel_registry =
    ActivationRegistrar<kernels::x86::SigmoidCompute<float>>("sigmoid");
static KernelRegistrar relu6kX86kFloatkNCHWdef_kernel_registry =
    ActivationRegistrar<kernels::x86::Relu6Compute<float>>("relu6");

// The first argument has to match a touch_ name in anchors.h, and the string spells the same key
// with commas.
VISIONINFER_X86_ANCHOR(squarekX86kFloatkNCHWdef, "square,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(relukX86kFloatkNCHWdef, "relu,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(leaky_relukX86kFloatkNCHWdef, "leaky_relu,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(tanhkX86kFloatkNCHWdef, "tanh,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(gelukX86kFloatkNCHWdef, "gelu,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(softsignkX86kFloatkNCHWdef, "softsign,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(sigmoidkX86kFloatkNCHWdef, "sigmoid,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(relu6kX86kFloatkNCHWdef, "relu6,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
