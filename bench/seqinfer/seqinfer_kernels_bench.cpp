// Products and activations of the sequence engine next to their plain forms:
// int8 and bit-plane weights against the BLAS float product on one shape
// (int8 and float also in turns, with their ratio printed last), the blocked
// int8 kernel (the variant chosen and the 128-bit one) against a plain loop,
// vector activations against the C library, and int8 embedding lookups
// against a plain loop.
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/seqinfer/side_by_side.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/bitplane_gemm.h"
#include "seqinfer/kernels/chgemm.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/recurrent.h"
#include "seqinfer/kernels/unary_math.h"

namespace {

using namespace zur_eredi::mobile;

// The generator is seeded on every call, so the same n and seed give the same values again. Seeds
// 1 and 2 make BM_FloatWeight and BM_CblasSgemmOneThread multiply identical numbers.
std::vector<float> random_floats(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> d(0, 1);
  std::vector<float> v(n);
  for (auto& x : v) x = d(rng);
  return v;
}

// Activations M x K times a weight with one row per output (N x K).
struct Shape3 {
  // M is the number of activation rows, N the number of outputs and K the inner dimension that
  // both operands share.
  int M, N, K;
};
// The benchmark arguments must be given in the order M, N, K; swapping two of them would still
// run, but on another shape.
Shape3 shape_of(const benchmark::State& s) {
  return {static_cast<int>(s.range(0)), static_cast<int>(s.range(1)), static_cast<int>(s.range(2))};
}

// The activations-first wrapper with a weight stored one row per output.
void run_wrapper(benchmark::State& state, const Shape3& s, const std::vector<float>& a,
                 const Tensor& W) {
  // The cast comes before the multiplication so that the element count is computed in size_t and
  // not in int.
  std::vector<float> c(static_cast<size_t>(s.M) * s.N);
  // One context serves every iteration, so its creation stays outside the timed loop.
  auto ctx = std::make_unique<GemmContext>();
  for (auto _ : state) {
    // The weight flag is true because W is stored N x K and has to act as K x N. With a factor of
    // 0 on the old output, each iteration overwrites c instead of adding to it.
    kesto_gemm_wrapper(make_matrix<const float>(a.data(), s.M, s.K), false, &W, true,
                       make_matrix(c.data(), s.M, s.N), 1.0f, 0.0f, ctx, nullptr);
    benchmark::DoNotOptimize(c.data());
  }
  // An item is one multiply-add. For M=16, N=512, K=512 that is 4,194,304 an iteration, which
  // makes rates comparable between shapes. The iteration count stands first, so the whole product
  // is 64-bit.
  state.SetItemsProcessed(state.iterations() * s.M * s.N * s.K);
}

// Weights of N rows of K, float and int8 (scales 0.01).
Tensor float_weight(const Shape3& s) {
  // The size is in bytes, four for each float, and the memcpy below fills exactly that many.
  Tensor W(std::make_shared<Buffer>(4ull * s.N * s.K), Shape{s.N, s.K}, KestoDataType::FLOAT32);
  auto w = random_floats(static_cast<size_t>(s.N) * s.K, 2);
  std::memcpy(W.ptr(), w.data(), 4 * w.size());
  return W;
}
Tensor int8_weight(const Shape3& s) {
  const uint64_t count = static_cast<uint64_t>(s.N) * s.K;
  // The buffer holds N*K bytes of codes and then N float scales, one for each row. For N=256 and
  // K=256 that is 65,536 + 1,024 = 66,560 bytes.
  Tensor W(std::make_shared<Buffer>(count + 4ull * s.N), Shape{s.N, s.K}, KestoDataType::INT8,
           KestoQuantizationType::KESTO_ROW);
  std::mt19937 rng(3);
  // The remainder lies in 0..254, so after the subtraction and the cast the codes run from -127 to
  // 127 and -128 never occurs.
  for (uint64_t i = 0; i < count; ++i) W.data<int8_t>()[i] = static_cast<int8_t>(rng() % 255 - 127);
  // The scales start at byte N*K, directly behind the codes. In the registered shapes that offset
  // is a multiple of four, so it keeps the float alignment of the buffer's start.
  for (int j = 0; j < s.N; ++j) reinterpret_cast<float*>(W.data<uint8_t>() + count)[j] = 0.01f;
  return W;
}

void BM_FloatWeight(benchmark::State& state) {
  const Shape3 s = shape_of(state);
  auto a = random_floats(static_cast<size_t>(s.M) * s.K, 1);
  const Tensor W = float_weight(s);
  run_wrapper(state, s, a, W);
  // The count is read after the run, so the report shows how many threads OpenBLAS was set to when
  // the loop ended and can be held against the direct BLAS benchmark.
  state.counters["blas_threads"] = openblas_get_num_threads();
}

// The BLAS product itself on one thread, as the engine runs it: the float
// weight's wrapper above should cost no more than this.
void BM_CblasSgemmOneThread(benchmark::State& state) {
  const Shape3 s = shape_of(state);
  auto a = random_floats(static_cast<size_t>(s.M) * s.K, 1);
  auto w = random_floats(static_cast<size_t>(s.N) * s.K, 2);
  std::vector<float> c(static_cast<size_t>(s.M) * s.N);
  // This setting is global to OpenBLAS and is not restored here, so it also holds for whatever
  // uses the library later in the process.
  openblas_set_num_threads(1);
  for (auto _ : state) {
    // CblasTrans lets the weight stay N x K, one row per output, with K as its leading dimension.
    // This is the same layout that float_weight hands to the wrapper.
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, s.M, s.N, s.K, 1.0f, a.data(), s.K,
                w.data(), s.K, 0.0f, c.data(), s.N);
    benchmark::DoNotOptimize(c.data());
  }
  state.SetItemsProcessed(state.iterations() * s.M * s.N * s.K);
  state.counters["blas_threads"] = openblas_get_num_threads();
}

// Activation seed 1 is the one BM_FloatWeight uses, so the two differ in the weight and not in the
// input.
void BM_Int8Weight(benchmark::State& state) {
  const Shape3 s = shape_of(state);
  auto a = random_floats(static_cast<size_t>(s.M) * s.K, 1);
  const Tensor W = int8_weight(s);
  run_wrapper(state, s, a, W);
}

void BM_BitplaneWeight(benchmark::State& state) {
  const Shape3 s = shape_of(state);
  // The plane count has to agree with the BITPLANE3 type below, and it goes into both the
  // quantization and the product's parameters.
  const int P = 3;
  auto a = random_floats(static_cast<size_t>(s.M) * s.K, 1);
  auto w = random_floats(static_cast<size_t>(s.N) * s.K, 2);
  // A packed row takes R bytes in each plane, so every size below is built from R and not from K.
  const int R = bitplane_row_bytes(s.K);
  // The planes fill P*N*R bytes, and P*N floats of scales follow, P for each output row. This sum
  // is both the size of the first part and the offset of the second.
  const uint64_t bits = static_cast<uint64_t>(P) * s.N * R;
  Tensor W(std::make_shared<Buffer>(bits + 4ull * P * s.N), Shape{s.N, s.K},
           KestoDataType::BITPLANE3);
  // Quantization writes the planes to the front of the buffer and the scales behind them. It runs
  // before the loop, so its cost is not part of the timing.
  xblas_quantization(s.N, s.K, P, w.data(), 0, nullptr, W.data<uint8_t>(),
                     reinterpret_cast<float*>(W.data<uint8_t>() + bits));
  InQuantParam param{P, {}};
  std::vector<float> c(static_cast<size_t>(s.M) * s.N);
  // The workspace lives outside the loop and is handed to every call, so scratch memory kept in it
  // can serve the next iteration.
  Buffer ws;
  for (auto _ : state) {
    // Both flags are false here, whereas run_wrapper passes true for a weight of the same N x K
    // shape.
    kesto_gemm_quant(make_matrix<const float>(a.data(), s.M, s.K), false, &W, false,
                     make_matrix(c.data(), s.M, s.N), 1.0f, 0.0f, &ws, &param);
    benchmark::DoNotOptimize(c.data());
  }
  state.SetItemsProcessed(state.iterations() * s.M * s.N * s.K);
}

// The int8 weight against the float weight of the same shape, in turns:
// the summary after the run gives int8 / float, below 1 where int8 is faster.
void BM_Int8AgainstFloat(benchmark::State& state) {
  const Shape3 s = shape_of(state);
  auto a = random_floats(static_cast<size_t>(s.M) * s.K, 1);
  // Both weights are named locals because the closures built below refer to them and do not copy
  // them.
  const Tensor F = float_weight(s), Q = int8_weight(s);
  // Both products write to this one output, so they touch the same destination memory; the results
  // are not compared with each other.
  std::vector<float> c(static_cast<size_t>(s.M) * s.N);
  auto ctx = std::make_unique<GemmContext>();
  // The returned closure keeps a reference to the tensor passed in, so that tensor must outlive
  // it. Passing a temporary here would leave the closure with a dangling reference.
  const auto product = [&](const Tensor& W) {
    return [&] {
      const bool ok = kesto_gemm_wrapper(make_matrix<const float>(a.data(), s.M, s.K), false, &W,
                                         true, make_matrix(c.data(), s.M, s.N), 1.0f, 0.0f, ctx,
                                         nullptr);
      benchmark::DoNotOptimize(c.data());
      // The wrapper's success flag is handed on, so the timing helper receives the outcome of each
      // call.
      return ok;
    };
  };
  // The label names the int8 variant in use at run time, since the ratio depends on it.
  const std::string label = std::string("int8 GEMM (") + int8_gemm_variant_name(int8_gemm_variant()) +
                            ") M=" + std::to_string(s.M) + " N=" + std::to_string(s.N) +
                            " K=" + std::to_string(s.K) + " against float OpenBLAS";
  // The int8 side is given first and the float side second, the order in which the ratio is read.
  seqinfer_bench::time_side_by_side(state, label, {"int8", nullptr, product(Q)},
                                    {"float", nullptr, product(F)});
}

// The triples are M, N, K. They come to 262,144 multiply-adds for the single row and 4,194,304 for
// each of the two batches.
void Shapes(benchmark::internal::Benchmark* b) {
  b->Args({1, 1024, 256})->Args({16, 512, 512})->Args({64, 256, 256});
}
// A fixed iteration count keeps the library from choosing its own, so each of the three
// repetitions does the same amount of work.
BENCHMARK(BM_Int8AgainstFloat)->Apply(Shapes)->Iterations(300)->Repetitions(3);
BENCHMARK(BM_FloatWeight)->Apply(Shapes);
BENCHMARK(BM_CblasSgemmOneThread)->Apply(Shapes);
BENCHMARK(BM_Int8Weight)->Apply(Shapes);
BENCHMARK(BM_BitplaneWeight)->Apply(Shapes);

// Random operands shared by the three int8 product benchmarks. The seed is fixed, so for one shape
// they all multiply the same bytes.
struct Int8Operands {
  explicit Int8Operands(const benchmark::State& st) : s(shape_of(st)) {
    std::mt19937 rng(4);
    a.resize(static_cast<size_t>(s.M) * s.K);
    b.resize(static_cast<size_t>(s.N) * s.K);
    // The cast keeps the low byte, so all 256 values can occur, -128 included, unlike the codes
    // from int8_weight.
    for (auto& v : a) v = static_cast<int8_t>(rng());
    for (auto& v : b) v = static_cast<int8_t>(rng());
    c.resize(static_cast<size_t>(s.M) * s.N);
  }
  Shape3 s;
  std::vector<int8_t> a, b;
  // A product is at most 128 * 128 = 16,384 in magnitude, so a sum over K=512 stays within
  // 8,388,608 and fits easily.
  std::vector<int32_t> c;
};

void BM_Chgemm(benchmark::State& state) {
  Int8Operands o(state);
  for (auto _ : state) {
    // b is stored one row per output, so both inputs have K as their row stride and the result has
    // N.
    chgemm_c_c_n_t(o.s.M, o.s.N, o.s.K, o.a.data(), o.s.K, o.b.data(), o.s.K, o.c.data(), o.s.N);
    benchmark::DoNotOptimize(o.c.data());
  }
  state.SetItemsProcessed(state.iterations() * o.s.M * o.s.N * o.s.K);
}

void BM_PlainInt32Loop(benchmark::State& state) {
  Int8Operands o(state);
  for (auto _ : state) {
    for (int i = 0; i < o.s.M; ++i)
      for (int j = 0; j < o.s.N; ++j) {
        int32_t acc = 0;
        const int8_t* x = o.a.data() + static_cast<size_t>(i) * o.s.K;
        const int8_t* y = o.b.data() + static_cast<size_t>(j) * o.s.K;
        // One factor is widened before the multiplication, and the running sum is 32-bit, so
        // nothing saturates or wraps at the registered sizes.
        for (int k = 0; k < o.s.K; ++k) acc += static_cast<int32_t>(x[k]) * y[k];
        o.c[static_cast<size_t>(i) * o.s.N + j] = acc;
      }
    benchmark::DoNotOptimize(o.c.data());
  }
  state.SetItemsProcessed(state.iterations() * o.s.M * o.s.N * o.s.K);
}
// The 128-bit variant alone, whatever the processor has.
void BM_ChgemmSse41(benchmark::State& state) {
  Int8Operands o(state);
  for (auto _ : state) {
    chgemm_c_c_n_t_sse41(o.s.M, o.s.N, o.s.K, o.a.data(), o.s.K, o.b.data(), o.s.K, o.c.data(),
                         o.s.N);
    benchmark::DoNotOptimize(o.c.data());
  }
  state.SetItemsProcessed(state.iterations() * o.s.M * o.s.N * o.s.K);
}
// 7, 15 and 33 are all odd, so no block of even size divides them and the leftover rows and
// columns are exercised too.
BENCHMARK(BM_Chgemm)->Args({64, 64, 256})->Args({7, 15, 33})->Args({16, 512, 512});
BENCHMARK(BM_ChgemmSse41)->Args({64, 64, 256})->Args({7, 15, 33})->Args({16, 512, 512});
BENCHMARK(BM_PlainInt32Loop)->Args({64, 64, 256})->Args({7, 15, 33})->Args({16, 512, 512});

constexpr int kRow = 4096;

// Runs one elementwise kernel over a single row. The input is never written, so every iteration
// sees the same normally distributed values.
template <typename Kernel>
void activation_bench(benchmark::State& state, Kernel k) {
  auto x = random_floats(kRow, 5);
  std::vector<float> y(kRow);
  for (auto _ : state) {
    k(make_matrix<const float>(x.data(), 1, kRow), make_matrix(y.data(), 1, kRow));
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}

void BM_VectorSigmoid(benchmark::State& s) {
  activation_bench(
      s, [](auto x, auto y) { kesto_activation_fwd(KestoActivationType::SIGMOID, x, y); });
}
void BM_VectorTanh(benchmark::State& s) {
  activation_bench(s,
                   [](auto x, auto y) { kesto_activation_fwd(KestoActivationType::TANH, x, y); });
}
void BM_VectorExp(benchmark::State& s) {
  activation_bench(s, [](auto x, auto y) { kesto_exp(x, y); });
}
void BM_LibmSigmoid(benchmark::State& s) {
  activation_bench(s, [](auto x, auto y) {
    // The matrix is a single row of kRow values, so indexing from data() reaches all of it.
    for (int j = 0; j < kRow; ++j) y.data()[j] = 1.0f / (1.0f + std::exp(-x.data()[j]));
  });
}
void BM_LibmTanh(benchmark::State& s) {
  activation_bench(s, [](auto x, auto y) {
    for (int j = 0; j < kRow; ++j) y.data()[j] = std::tanh(x.data()[j]);
  });
}
void BM_LibmExp(benchmark::State& s) {
  activation_bench(s, [](auto x, auto y) {
    for (int j = 0; j < kRow; ++j) y.data()[j] = std::exp(x.data()[j]);
  });
}
BENCHMARK(BM_VectorSigmoid);
BENCHMARK(BM_LibmSigmoid);
BENCHMARK(BM_VectorTanh);
BENCHMARK(BM_LibmTanh);
BENCHMARK(BM_VectorExp);
BENCHMARK(BM_LibmExp);

// An int8 table of 4096 entries of 512 with row or column scales; 64 ids a
// call. The plain loop is the lookup written byte by byte.
constexpr int kEntries = 4096, kWidth = 512, kIds = 64;

Tensor int8_table(KestoQuantizationType form) {
  const int64_t count = int64_t{kEntries} * kWidth;
  // There is one scale per entry in row form (4096) and one per column otherwise (512), so the
  // buffer size depends on the form.
  const int scales = form == KestoQuantizationType::KESTO_ROW ? kEntries : kWidth;
  Tensor t(std::make_shared<Buffer>(int8_scale_offset(count) + 4ull * scales),
           Shape{kEntries, kWidth}, KestoDataType::INT8, form);
  std::mt19937 rng(7);
  for (int64_t i = 0; i < count; ++i) t.data<int8_t>()[i] = static_cast<int8_t>(rng());
  // The offset comes from the same function that sized the buffer, so the scales are written where
  // space was reserved for them.
  float* s = reinterpret_cast<float*>(t.data<uint8_t>() + int8_scale_offset(count));
  // The scales repeat from 0.01 to 0.07 with a period of seven: index 6 gets 0.07 and index 7 gets
  // 0.01 again. Neighbours therefore always differ.
  for (int i = 0; i < scales; ++i) s[i] = 0.01f * static_cast<float>(1 + i % 7);
  return t;
}

std::vector<float> embedding_ids() {
  std::vector<float> ids(kIds);
  // 613 is odd and the table size a power of two, so the 64 ids are distinct and jump through the
  // table: i=6 gives 3678, i=7 wraps to 195. Floats hold such small integers exactly.
  for (int i = 0; i < kIds; ++i) ids[i] = static_cast<float>((i * 613) % kEntries);
  return ids;
}

void BM_Int8Embedding(benchmark::State& state) {
  const auto form = static_cast<KestoQuantizationType>(state.range(0));
  const Tensor t = int8_table(form);
  const auto ids = embedding_ids();
  std::vector<float> out(size_t{kIds} * kWidth);
  for (auto _ : state) {
    // The output is one long row with the 64 looked-up vectors end to end, 32,768 floats in all.
    kesto_embedding(make_matrix<const float>(ids.data(), 1, kIds), &t,
                    make_matrix(out.data(), 1, kIds * kWidth));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kIds * kWidth);
}

void BM_PlainInt8Embedding(benchmark::State& state) {
  const auto form = static_cast<KestoQuantizationType>(state.range(0));
  const Tensor t = int8_table(form);
  const auto ids = embedding_ids();
  const float* s = t.scale().data();
  std::vector<float> out(size_t{kIds} * kWidth);
  for (auto _ : state) {
    for (int k = 0; k < kIds; ++k) {
      const int id = static_cast<int>(ids[k]);
      // For k=7 the id is 195, so the codes start at byte 195 * 512 = 99,840. In row form the
      // whole vector is multiplied by s[195], which is 0.07; in column form each element takes the
      // scale of its own column.
      const int8_t* q = t.data<const int8_t>() + int64_t{id} * kWidth;
      float* dst = out.data() + int64_t{k} * kWidth;
      for (int j = 0; j < kWidth; ++j)
        dst[j] =
            static_cast<float>(q[j]) * (form == KestoQuantizationType::KESTO_COL ? s[j] : s[id]);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kIds * kWidth);
}

void EmbeddingForms(benchmark::internal::Benchmark* b) {
  // The enum travels as an integer argument and is cast back in the benchmarks, so both lookups
  // run once for each form.
  b->Arg(static_cast<int>(KestoQuantizationType::KESTO_ROW))
      ->Arg(static_cast<int>(KestoQuantizationType::KESTO_COL));
}
BENCHMARK(BM_Int8Embedding)->Apply(EmbeddingForms);
BENCHMARK(BM_PlainInt8Embedding)->Apply(EmbeddingForms);

}  // namespace

int main(int argc, char** argv) { return seqinfer_bench::run_and_summarise(argc, argv); }
