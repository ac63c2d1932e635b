// The composed kernels and their registration, last among the
// implementations of their types, so that the lookup takes them only where
// nothing earlier accepts the call. Every fetch comes before the first
// write, so a refused activation kind leaves the outputs as they were.
#include "visioninfer/jit/mix.h"

#include <exception>

#include "visioninfer/jit/anchors.h"
#include "visioninfer/jit/helper.h"

namespace varsok::lite::jit::more::mix {
namespace {

// attr is the vector length, and the function was picked for that length, so it should be called
// with the same one. Throws LookupFailed when the type has no usable implementation.
template <template <typename> class Tuple>
typename Tuple<float>::func_type Fetch(int attr) {
  return KernelFuncs<Tuple<float>, CPUPlace>::Cache().At(attr);
}

}  // namespace

// Turns an activation field into a function for vectors of d floats. Kernel types outside these
// four throw, even if they have the same signature, as kVExp does.
UnaryFunc getActFunc(KernelType type, int d) {
  switch (type) {
    case kVIdentity:
      return Fetch<VIdentityTuple>(d);
    case kVRelu:
      return Fetch<VReluTuple>(d);
    case kVSigmoid:
      return Fetch<VSigmoidTuple>(d);
    case kVTanh:
      return Fetch<VTanhTuple>(d);
    default:
      throw std::exception();
  }
}

// Computes 1 / (1 + exp(-x)) with x limited to [-40, 13]; an input of 100 is treated as 13 and
// gives about 0.999998. y may be the same array as x, since each x[i] is read before y[i] is
// written, and VTanh may call it that way. The exponential is not among the composed kernels, so
// this fetch cannot lead back here.
void VSigmoid(const float* x, float* y, int n) {
  const float low = -40.0f, high = 13.0f;
  for (int i = 0; i < n; ++i) {
    const float v = x[i] < low ? low : (x[i] > high ? high : x[i]);
    y[i] = 0.0f - v;
  }
  Fetch<VExpTuple>(n)(y, y, n);
  for (int i = 0; i < n; ++i) y[i] = 1.0f / (1.0f + y[i]);
}

// Uses tanh(x) = 2 * sigmoid(2x) - 1. For x = 0 the value in y goes 0, 0.5, 1, 0. The first step
// moves the data to y, and the rest work there in place, so the order of the four calls is fixed.
void VTanh(const float* x, float* y, int n) {
  const auto scal = Fetch<VScalTuple>(n);
  const auto add_bias = Fetch<VAddBiasTuple>(n);
  const auto sigmoid = Fetch<VSigmoidTuple>(n);
  const float a = 2.0f, b = -1.0f;
  scal(&a, x, y, n);
  sigmoid(y, y, n);
  scal(&a, y, y, n);
  add_bias(&b, y, y, n);
}

// Normalises bs rows of n values; remain is the stride between values that are summed together. A
// remain of 1 makes the whole row one group that sums to 1.
void Softmax(const float* x, float* y, int n, int bs, int remain) {
  const auto hmax = Fetch<HMaxTuple>(n);
  const auto hsum = Fetch<HSumTuple>(n);
  const auto scal = Fetch<VScalTuple>(n);
  const auto stride_asum = Fetch<StrideASumTuple>(n);
  const auto stride_scal = Fetch<StrideScalTuple>(n);
  const auto add_bias = Fetch<VAddBiasTuple>(n);
  const auto vexp = Fetch<VExpTuple>(n);
  for (int r = 0; r < bs; ++r, x += n, y += n) {
    float m;
    hmax(x, &m, n);
    // Subtracting the maximum makes the largest exponent 0, so the exponential cannot overflow for
    // finite input, and the common factor cancels in the division. A row {1, 3} becomes {-2, 0},
    // then about {0.135, 1}, and after dividing by 1.135 about {0.119, 0.881}.
    const float shift = 0.0f - m;
    add_bias(&shift, x, y, n);
    vexp(y, y, n);
    if (remain == 1) {
      float t;
      hsum(y, &t, n);
      t = 1.0f / t;
      scal(&t, y, y, n);
    } else {
      // The groups are interleaved: with n = 4 and remain = 2, values 0 and 2 form one group, 1
      // and 3 the other. Exponentials are not negative, so a sum of absolute values equals the
      // plain sum.
      for (int j = 0; j < remain; ++j) {
        float t;
        stride_asum(y + j, &t, n, remain);
        t = 1.0f / t;
        stride_scal(&t, y + j, y + j, n, remain);
      }
    }
  }
}

// Computes c = cand * g1 + c0 * g2 and h = cell_act(c) * g3, where g1 to g3 are the activated gate
// blocks at d, 2d and 3d. The gates array serves as working memory throughout, so a block may be
// overwritten once its value has been used.
void LSTMCtHt(lstm_t* step, const lstm_attr_s* attr) {
  const int d = attr->width;
  const auto vmul = Fetch<VMulTuple>(d);
  const auto vadd = Fetch<VAddTuple>(d);
  // Fetched separately for 2 * d, because an implementation chosen for d need not be the one
  // chosen for a longer vector.
  const auto vadd2 = Fetch<VAddTuple>(2 * d);
  const auto gate = getActFunc(attr->gate_act, d);
  const auto gate2 = getActFunc(attr->gate_act, 2 * d);
  const auto gate3 = getActFunc(attr->gate_act, 3 * d);
  const auto cand = getActFunc(attr->cand_act, d);
  const auto cell_act = getActFunc(attr->cell_act, d);
  auto* g = static_cast<float*>(step->gates);
  const auto* c0 = static_cast<const float*>(step->prev_cell);
  auto* c = static_cast<float*>(step->cell);
  auto* h = static_cast<float*>(step->hidden);
  const auto* p = static_cast<const float*>(step->peephole_weights);
  auto* s = static_cast<float*>(step->peephole_scratch);
  // With peepholes the first two gates get their share of the previous cell before activation, in
  // one call of 2 * d. The third gate depends on the new cell and waits until c exists; without
  // peepholes nothing holds it back and the three gates are activated together.
  if (attr->peephole) {
    vmul(p, c0, s, d);
    vmul(p + d, c0, s + d, d);
    vadd2(s, g + d, g + d, 2 * d);
    gate2(g + d, g + d, 2 * d);
  } else {
    gate3(g + d, g + d, 3 * d);
  }
  cand(g, g, d);
  // From here block d holds the gated candidate and block 2d the gated previous cell; their gate
  // values are no longer available.
  vmul(g, g + d, g + d, d);
  vmul(c0, g + 2 * d, g + 2 * d, d);
  vadd(g + d, g + 2 * d, c, d);
  if (attr->peephole) {
    // Block d is free again after the sum, so it carries the peephole term of the third gate.
    vmul(p + 2 * d, c, g + d, d);
    vadd(g + d, g + 3 * d, g + 3 * d, d);
    gate(g + 3 * d, g + 3 * d, d);
  }
  // Written to the gates array rather than over c, because the cell itself is an output without
  // cell_act applied.
  cell_act(c, g + 2 * d, d);
  vmul(g + 2 * d, g + 3 * d, h, d);
}

// The step without a previous cell: c is just the gated candidate. The gate block at 2d, which
// would weigh the previous cell, is not read and receives cell_act(c). Of the peephole weights the
// third block alone is used, since the other two multiply the previous cell.
void LSTMC1H1(lstm_t* step, const lstm_attr_s* attr) {
  const int d = attr->width;
  const auto vmul = Fetch<VMulTuple>(d);
  const auto vadd = Fetch<VAddTuple>(d);
  const auto gate = getActFunc(attr->gate_act, d);
  const auto cand = getActFunc(attr->cand_act, d);
  const auto cell_act = getActFunc(attr->cell_act, d);
  auto* g = static_cast<float*>(step->gates);
  auto* c = static_cast<float*>(step->cell);
  auto* h = static_cast<float*>(step->hidden);
  const auto* p = static_cast<const float*>(step->peephole_weights);
  gate(g + d, g + d, d);
  cand(g, g, d);
  vmul(g, g + d, c, d);
  if (attr->peephole) {
    vmul(p + 2 * d, c, g + d, d);
    vadd(g + d, g + 3 * d, g + 3 * d, d);
  }
  // Has to follow the peephole addition, which changes this gate's input.
  gate(g + 3 * d, g + 3 * d, d);
  cell_act(c, g + 2 * d, d);
  vmul(g + 2 * d, g + 3 * d, h, d);
}

// Without a previous state the blend reduces to h = g0 * candidate, and the gate block at d stays
// untouched.
void GRUH1(gru_t* step, const rnn_attr_s* attr) {
  const int d = attr->width;
  const auto gate = getActFunc(attr->gate_act, d);
  const auto cand = getActFunc(attr->cand_act, d);
  const auto vmul = Fetch<VMulTuple>(d);
  auto* g = static_cast<float*>(step->gates);
  gate(g, g, d);
  cand(g + 2 * d, g + 2 * d, d);
  vmul(g, g + 2 * d, static_cast<float*>(step->hidden), d);
}

// Only the gate activation is read here; the candidate's is the second
// half's.
void GRUHtPart1(gru_t* step, const rnn_attr_s* attr) {
  const int d = attr->width;
  const auto gate = getActFunc(attr->gate_act, d);
  const auto vmul = Fetch<VMulTuple>(d);
  auto* g = static_cast<float*>(step->gates);
  gate(g + d, g + d, d);
  // hidden now holds the gated previous state, an intermediate that GRUHtPart2 overwrites. It must
  // be separate from prev_hidden, which the second half reads again.
  vmul(static_cast<const float*>(step->prev_hidden), g + d, static_cast<float*>(step->hidden), d);
}

void GRUHtPart2(gru_t* step, const rnn_attr_s* attr) {
  const int d = attr->width;
  const auto gate = getActFunc(attr->gate_act, d);
  const auto cand = getActFunc(attr->cand_act, d);
  auto* g = static_cast<float*>(step->gates);
  const auto* h0 = static_cast<const float*>(step->prev_hidden);
  auto* h = static_cast<float*>(step->hidden);
  gate(g, g, d);
  cand(g + 2 * d, g + 2 * d, d);
  // Blends candidate and previous state with weights that add up to 1: a gate of 0.25, candidate 4
  // and previous 8 give 1 + 6 = 7.
  for (int i = 0; i < d; ++i) h[i] = g[i] * g[2 * d + i] + (1.0f - g[i]) * h0[i];
}

namespace {

// Kernel and function share the name prefix, so the macro argument selects both the tuple and the
// function to wrap.
#define VISIONINFER_MIX_KERNEL(name)                                        \
  class name##Kernel : public KernelMore<name##Tuple<float>> {              \
   public:                                                                  \
    name##Kernel() : KernelMore(name) {}                                    \
    const char* ImplType() const override { return "Mixed"; }               \
    bool CanBeUsed(const attr_type&) const override { return true; }        \
  };
VISIONINFER_MIX_KERNEL(VSigmoid)
VISIONINFER_MIX_KERNEL(VTanh)
VISIONINFER_MIX_KERNEL(Softmax)
VISIONINFER_MIX_KERNEL(LSTMCtHt)
VISIONINFER_MIX_KERNEL(LSTMC1H1)
VISIONINFER_MIX_KERNEL(GRUH1)
VISIONINFER_MIX_KERNEL(GRUHtPart1)
VISIONINFER_MIX_KERNEL(GRUHtPart2)
#undef VISIONINFER_MIX_KERNEL

}  // namespace
}  // namespace varsok::lite::jit::more::mix

// Everything the composed kernels fetch is touched first, so it is linked
// wherever they are.
int LiteTouchJitImplementations() {
  // Adds 1 per anchor plus its return value, so with anchors returning 0 the total is the number
  // of calls: 31 reference, 15 mkl and 2 intrinsic, 48 together.
  int touched = 0;
#define VISIONINFER_TOUCH(type) touched += 1 + LiteTouchJitKernelReg_##type##_refer_CPUPlace_();
  VISIONINFER_TOUCH(kVMul) VISIONINFER_TOUCH(kVAdd) VISIONINFER_TOUCH(kVAddRelu)
  VISIONINFER_TOUCH(kVSub) VISIONINFER_TOUCH(kVScal) VISIONINFER_TOUCH(kStrideScal)
  VISIONINFER_TOUCH(kVAddBias) VISIONINFER_TOUCH(kVRelu) VISIONINFER_TOUCH(kVCopy)
  VISIONINFER_TOUCH(kVIdentity) VISIONINFER_TOUCH(kVSquare) VISIONINFER_TOUCH(kVExp)
  VISIONINFER_TOUCH(kVSigmoid) VISIONINFER_TOUCH(kVTanh) VISIONINFER_TOUCH(kNCHW16CMulNC)
  VISIONINFER_TOUCH(kMatMul) VISIONINFER_TOUCH(kHMax) VISIONINFER_TOUCH(kHSum)
  VISIONINFER_TOUCH(kStrideASum) VISIONINFER_TOUCH(kSoftmax) VISIONINFER_TOUCH(kVBroadcast)
  VISIONINFER_TOUCH(kLSTMCtHt) VISIONINFER_TOUCH(kLSTMC1H1) VISIONINFER_TOUCH(kGRUH1)
  VISIONINFER_TOUCH(kGRUHtPart1) VISIONINFER_TOUCH(kGRUHtPart2) VISIONINFER_TOUCH(kCRFDecoding)
  VISIONINFER_TOUCH(kLayerNorm) VISIONINFER_TOUCH(kSeqPool) VISIONINFER_TOUCH(kEmbSeqPool)
  VISIONINFER_TOUCH(kSgd)
#undef VISIONINFER_TOUCH
#define VISIONINFER_TOUCH(type) touched += 1 + LiteTouchJitKernelReg_##type##_mkl_CPUPlace_();
  VISIONINFER_TOUCH(kMatMul) VISIONINFER_TOUCH(kVMul) VISIONINFER_TOUCH(kVAdd)
  VISIONINFER_TOUCH(kVScal) VISIONINFER_TOUCH(kStrideScal) VISIONINFER_TOUCH(kVExp)
  VISIONINFER_TOUCH(kVSquare) VISIONINFER_TOUCH(kVCopy) VISIONINFER_TOUCH(kVBroadcast)
  VISIONINFER_TOUCH(kVSigmoid) VISIONINFER_TOUCH(kVTanh) VISIONINFER_TOUCH(kSeqPool)
  VISIONINFER_TOUCH(kEmbSeqPool) VISIONINFER_TOUCH(kSoftmax) VISIONINFER_TOUCH(kSgd)
#undef VISIONINFER_TOUCH
  touched += 1 + LiteTouchJitKernelReg_kCRFDecoding_intrinsic_CPUPlace_();
  touched += 1 + LiteTouchJitKernelReg_kLayerNorm_intrinsic_CPUPlace_();
  return touched;
}

namespace varsok::lite::jit::more::mix {
namespace {

// The result is the registrar's true, which lets the calls be chained with && below.
template <typename K>
bool Register(KernelType type, int (*refer_anchor)()) {
  refer_anchor();
  return JitKernelRegistrarFunctor<KernelPool, CPUPlace, K>()(KernelKey(type, CPUPlace()));
}

#define VISIONINFER_MIX_REGISTER(name, type) \
  Register<name##Kernel>(type, LiteTouchJitKernelReg_##type##_refer_CPUPlace_)

// The total must match the number of anchors touched above: on a mismatch && stops at once and no
// composed kernel is registered. Adding or removing a touch therefore means changing 48 as well.
const bool kRegistered =
    LiteTouchJitImplementations() == 48 && VISIONINFER_MIX_REGISTER(VSigmoid, kVSigmoid) &&
    VISIONINFER_MIX_REGISTER(VTanh, kVTanh) && VISIONINFER_MIX_REGISTER(Softmax, kSoftmax) &&
    VISIONINFER_MIX_REGISTER(LSTMCtHt, kLSTMCtHt) &&
    VISIONINFER_MIX_REGISTER(LSTMC1H1, kLSTMC1H1) && VISIONINFER_MIX_REGISTER(GRUH1, kGRUH1) &&
    VISIONINFER_MIX_REGISTER(GRUHtPart1, kGRUHtPart1) &&
    VISIONINFER_MIX_REGISTER(GRUHtPart2, kGRUHtPart2);

#undef VISIONINFER_MIX_REGISTER

}  // namespace
}  // namespace varsok::lite::jit::more::mix

// Defined outside the unnamed namespaces to have external linkage, so that other files can call
// them and pull this one into the link.
#define VISIONINFER_MIX_ANCHOR(type) \
  int LiteTouchJitKernelReg_##type##_mix_CPUPlace_() { return 0; }
VISIONINFER_MIX_ANCHOR(kVSigmoid)
VISIONINFER_MIX_ANCHOR(kVTanh)
VISIONINFER_MIX_ANCHOR(kSoftmax)
VISIONINFER_MIX_ANCHOR(kLSTMCtHt)
VISIONINFER_MIX_ANCHOR(kLSTMC1H1)
VISIONINFER_MIX_ANCHOR(kGRUH1)
VISIONINFER_MIX_ANCHOR(kGRUHtPart1)
VISIONINFER_MIX_ANCHOR(kGRUHtPart2)
#undef VISIONINFER_MIX_ANCHOR
