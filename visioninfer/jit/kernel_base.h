/*
 * Ties each operation's number to a C++ signature at compile time, while letting implementations
 * of different signatures sit in one container. A tuple names the element, attribute and function
 * types; KernelMore stores a function of exactly that type behind the untyped Kernel base. Lookup
 * code finds a Kernel by its number, casts it back to KernelMore of the tuple, asks CanBeUsed
 * about the attribute and takes the function. ReferKernel accepts whatever attribute it is asked
 * about, which makes it the fallback.
 */
#pragma once
// The x86 kernel library's interface: kernel types with their signatures
// ("tuples"), the attribute records that select an implementation, and the
// kernel classes every implementation derives from.

#include <cstdint>

namespace varsok::lite::jit {

// The numbers form the pool keys, and as activation fields they are also hashed into attribute
// keys.
enum KernelType : int32_t {
  kNone = 0,
  kCRFDecoding = 1,
  kEmbSeqPool = 2,
  kGRUH1 = 3,
  kGRUHtPart1 = 4,
  kGRUHtPart2 = 5,
  kHSum = 6,
  kHMax = 7,
  kLSTMCtHt = 8,
  kLSTMC1H1 = 9,
  kLayerNorm = 10,
  kMatMul = 11,
  kNCHW16CMulNC = 12,
  kSeqPool = 13,
  kSoftmax = 14,
  kStrideASum = 15,
  kStrideScal = 16,
  kVAdd = 17,
  kVAddBias = 18,
  kVAddRelu = 19,
  kVBroadcast = 20,
  kVCopy = 21,
  kVExp = 22,
  kVIdentity = 23,
  kVMul = 24,
  kVRelu = 25,
  kVScal = 26,
  kSgd = 27,
  kVSigmoid = 28,
  kVSquare = 29,
  kVSub = 30,
  kVTanh = 31,
};

enum SeqPoolType : int32_t { kSeqPoolSum = 1, kSeqPoolAverage = 2, kSeqPoolSqrt = 3 };

// width is the length in floats of one gate block. The activations are kernel types too; the
// composed kernels take kVIdentity, kVRelu, kVSigmoid and kVTanh here and throw on others.
struct rnn_attr_s {
  int32_t width;
  KernelType gate_act;
  KernelType cand_act;
};

// With peephole set, the step also reads peephole_weights.
struct lstm_attr_s : rnn_attr_s {
  bool peephole;
  KernelType cell_act;
};

struct seq_pool_attr_s {
  int32_t rows;
  int32_t width;
  int32_t pool_type;
};

struct matmul_attr_s {
  int32_t m, n, k;
};

// The cache key is table_width alone, so records differing in the other fields share one chosen
// function.
struct emb_seq_pool_attr_s {
  int64_t table_rows, table_width, index_rows, index_width, out_width;
  int32_t pool_type;
};

// JitCodeKey reads just grad_width from this record.
struct sgd_attr_s {
  int64_t param_rows, param_width, grad_rows, grad_width, selected_rows;
};

// One recurrent step's arrays, owned by the caller.
struct lstm_t {
  // Four consecutive blocks of width floats in the composed kernels: the candidate, then three
  // gates. They are overwritten and reused as scratch, so their input values are gone after the
  // step.
  void* gates;
  // Not read by the composed first step, LSTMC1H1.
  const void* prev_cell;
  void* cell;
  void* hidden;
  // Three blocks of width values: the first two multiply the previous cell, the third the new one.
  const void* peephole_weights;
  // Room for 2 * width values, written by the composed LSTMCtHt when peephole is set.
  void* peephole_scratch;
};

// gates holds three blocks of width values: the blend gate, the gate applied to the previous
// state, and the candidate. The composed first step, GRUH1, does not read prev_hidden.
struct gru_t {
  void* gates;
  const void* prev_hidden;
  void* hidden;
};

// A tuple fixes a kernel type's element type, attribute and function type.
template <KernelType K, typename T, typename Attr, typename... Args>
struct KernelTuple {
  static constexpr KernelType kernel_type = K;
  using data_type = T;
  using attr_type = Attr;
  using func_type = void (*)(Args...);
};

// Each use makes a distinct type, so VAddTuple and VMulTuple stay apart under dynamic_cast though
// their function types are equal.
#define VISIONINFER_JIT_TUPLE(name, type, attr, ...) \
  template <typename T>                              \
  struct name : KernelTuple<type, T, attr, __VA_ARGS__> {}

// The int attribute is the tag count, which is also the last argument.
VISIONINFER_JIT_TUPLE(CRFDecodingTuple, kCRFDecoding, int, int, const T*, const T*, T*, int*, int);
VISIONINFER_JIT_TUPLE(EmbSeqPoolTuple, kEmbSeqPool, emb_seq_pool_attr_s, const T*, const int64_t*,
                      T*, const emb_seq_pool_attr_s*);
VISIONINFER_JIT_TUPLE(GRUH1Tuple, kGRUH1, rnn_attr_s, gru_t*, const rnn_attr_s*);
VISIONINFER_JIT_TUPLE(GRUHtPart1Tuple, kGRUHtPart1, rnn_attr_s, gru_t*, const rnn_attr_s*);
VISIONINFER_JIT_TUPLE(GRUHtPart2Tuple, kGRUHtPart2, rnn_attr_s, gru_t*, const rnn_attr_s*);
VISIONINFER_JIT_TUPLE(HSumTuple, kHSum, int, const T*, T*, int);
VISIONINFER_JIT_TUPLE(HMaxTuple, kHMax, int, const T*, T*, int);
VISIONINFER_JIT_TUPLE(LSTMCtHtTuple, kLSTMCtHt, lstm_attr_s, lstm_t*, const lstm_attr_s*);
VISIONINFER_JIT_TUPLE(LSTMC1H1Tuple, kLSTMC1H1, lstm_attr_s, lstm_t*, const lstm_attr_s*);
// The int attribute is the row length, passed again as the last argument.
VISIONINFER_JIT_TUPLE(LayerNormTuple, kLayerNorm, int, T*, T*, T*, T*, const T*, const T*, int,
                      float, int);
VISIONINFER_JIT_TUPLE(MatMulTuple, kMatMul, matmul_attr_s, const T*, const T*, T*,
                      const matmul_attr_s*);
VISIONINFER_JIT_TUPLE(NCHW16CMulNCTuple, kNCHW16CMulNC, int, const T*, const T*, T*, int, int);
VISIONINFER_JIT_TUPLE(SeqPoolTuple, kSeqPool, seq_pool_attr_s, const T*, T*,
                      const seq_pool_attr_s*);
VISIONINFER_JIT_TUPLE(SoftmaxTuple, kSoftmax, int, const T*, T*, int, int, int);
VISIONINFER_JIT_TUPLE(StrideASumTuple, kStrideASum, int, const T*, T*, int, int);
VISIONINFER_JIT_TUPLE(StrideScalTuple, kStrideScal, int, const T*, const T*, T*, int, int);
VISIONINFER_JIT_TUPLE(VAddTuple, kVAdd, int, const T*, const T*, T*, int);
// The first pointer is to a single value, not an array of n; VScalTuple and StrideScalTuple are
// called the same way.
VISIONINFER_JIT_TUPLE(VAddBiasTuple, kVAddBias, int, const T*, const T*, T*, int);
VISIONINFER_JIT_TUPLE(VAddReluTuple, kVAddRelu, int, const T*, const T*, T*, int);
VISIONINFER_JIT_TUPLE(VBroadcastTuple, kVBroadcast, int64_t, const T*, T*, int64_t, int64_t);
VISIONINFER_JIT_TUPLE(VCopyTuple, kVCopy, int, const T*, T*, int);
VISIONINFER_JIT_TUPLE(VExpTuple, kVExp, int, const T*, T*, int);
VISIONINFER_JIT_TUPLE(VIdentityTuple, kVIdentity, int, const T*, T*, int);
VISIONINFER_JIT_TUPLE(VMulTuple, kVMul, int, const T*, const T*, T*, int);
VISIONINFER_JIT_TUPLE(VReluTuple, kVRelu, int, const T*, T*, int);
VISIONINFER_JIT_TUPLE(VScalTuple, kVScal, int, const T*, const T*, T*, int);
VISIONINFER_JIT_TUPLE(SgdTuple, kSgd, sgd_attr_s, const T*, const T*, const T*, const int64_t*, T*,
                      const sgd_attr_s*);
VISIONINFER_JIT_TUPLE(VSigmoidTuple, kVSigmoid, int, const T*, T*, int);
VISIONINFER_JIT_TUPLE(VSquareTuple, kVSquare, int, const T*, T*, int);
VISIONINFER_JIT_TUPLE(VSubTuple, kVSub, int, const T*, const T*, T*, int);
VISIONINFER_JIT_TUPLE(VTanhTuple, kVTanh, int, const T*, T*, int);

#undef VISIONINFER_JIT_TUPLE

// The pools own kernels through this base, hence the virtual destructor; being polymorphic also
// allows the lookup's dynamic_cast. Copying is disabled, so a kernel keeps one owner.
class Kernel {
 public:
  Kernel() = default;
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;
  virtual ~Kernel() = default;
  // "JitCode" is reserved for GenBase objects: the lookup casts on that name and fails for another
  // class returning it.
  virtual const char* ImplType() const = 0;
};

// An implementation of one tuple: its function, and whether it takes an
// attribute.
template <typename Tuple>
class KernelMore : public Kernel {
 public:
  using func_type = typename Tuple::func_type;
  using attr_type = typename Tuple::attr_type;
  explicit KernelMore(func_type f) : func(f) {}
  virtual func_type GetFunc() const { return func; }
  virtual bool CanBeUsed(const attr_type& attr) const = 0;

 protected:
  func_type func{nullptr};
};

// A type of its own so that GetReferKernel can recognise the reference by a cast.
template <typename Tuple>
class ReferKernel : public KernelMore<Tuple> {
 public:
  using KernelMore<Tuple>::KernelMore;
  const char* ImplType() const override { return "Refer"; }
  bool CanBeUsed(const typename Tuple::attr_type&) const override { return true; }
};

}  // namespace varsok::lite::jit
