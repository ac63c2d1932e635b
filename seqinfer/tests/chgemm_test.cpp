/*
 * Checks the int8 matrix product against a plain 64-bit loop, and the choice of kernel against
 * what the processor supports. The product tests take function pointers from variants(), build
 * padded matrices in Operands, run the kernel and compare C with reference(). C is refilled with a
 * marker before each run, so unwritten and overwritten cells both show. The generators have fixed
 * seeds, which makes a failure repeatable on the same library and processor.
 */
#include "seqinfer/kernels/chgemm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "report_capture.h"

namespace {

using namespace zur_eredi::mobile;
using seqinfer_test::ReportCapture;

using Product = void (*)(int32_t, int32_t, int32_t, const int8_t*, int32_t, const int8_t*, int32_t,
                         int32_t*, int32_t);

// Every variant this processor can run, called directly, whatever the
// environment chooses for the engine; then the engine's own choice.
struct Variant {
  std::string name;
  Product run;
};
// Support is tested before a kernel is listed because calling one with instructions the processor
// lacks would end the test program. The engine's own entry is added unconditionally, so the list
// is never empty and may exercise one kernel twice.
std::vector<Variant> variants() {
  std::vector<Variant> v;
  if (int8_gemm_variant_supported(Int8GemmVariant::kSse41)) v.push_back({"sse41", chgemm_c_c_n_t_sse41});
  if (int8_gemm_variant_supported(Int8GemmVariant::kAvx2)) v.push_back({"avx2", chgemm_c_c_n_t_avx2});
  v.push_back({std::string("chosen ") + int8_gemm_variant_name(int8_gemm_variant()), chgemm_c_c_n_t});
  return v;
}

// Rows are padded past K with bytes that would change any sum that read them.
struct Operands {
  // B is stored as N rows of K values, so C(i, j) is the dot product of row i of A and row j of B.
  // Each row of C has three spare columns to reveal writes past N.
  Operands(int M, int N, int K, int pad, std::mt19937& rng, bool all_min)
      : M(M),
        N(N),
        K(K),
        lda(K + pad),
        ldb(K + pad),
        ldc(N + 3),
        A(static_cast<size_t>(M) * lda, 77),
        B(static_cast<size_t>(N) * ldb, 77),
        C(static_cast<size_t>(M) * ldc, -5) {
    // The distribution draws int because the standard does not allow int8_t as its result type;
    // the values fit the later cast.
    std::uniform_int_distribution<int> d(-128, 127);
    for (int i = 0; i < M; ++i)
      for (int k = 0; k < K; ++k)
        A[static_cast<size_t>(i) * lda + k] = static_cast<int8_t>(all_min ? -128 : d(rng));
    for (int j = 0; j < N; ++j)
      for (int k = 0; k < K; ++k)
        B[static_cast<size_t>(j) * ldb + k] = static_cast<int8_t>(all_min ? -128 : d(rng));
  }
  int32_t reference(int i, int j) const {
    int64_t s = 0;
    for (int k = 0; k < K; ++k)
      s += static_cast<int64_t>(A[static_cast<size_t>(i) * lda + k]) *
           B[static_cast<size_t>(j) * ldb + k];
    // Keeps the low 32 bits, so a sum past int32 wraps as the kernels' sums are expected to.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(s)));
  }
  void run(Product p) {
    // The marker differs from 0, so with K 0 a kernel must really write its zero sums to pass.
    C.assign(C.size(), -5);
    p(M, N, K, A.data(), lda, B.data(), ldb, C.data(), ldc);
  }
  // Members are initialised in declaration order, and the vectors are sized from the strides, so
  // these must stay declared above A, B and C.
  int M, N, K, lda, ldb, ldc;
  std::vector<int8_t> A, B;
  std::vector<int32_t> C;
};

TEST(ChgemmTest, MatchesInt64LoopOverKAndTileShapes) {
  std::mt19937 rng(26);
  // The lengths fall on and beside multiples of 16 and 32, to cover full vector steps as well as
  // leftovers.
  const int ks[] = {0, 1, 2, 3, 5, 8, 15, 16, 17, 31, 32, 33, 100};
  // Besides the blocks and edges of the 128-bit tiling, those of the
  // 256-bit one: bands of three rows, eight columns for a single row.
  const int shapes[][2] = {{6, 7},  {7, 15}, {1, 1},  {4, 4},  {2, 2},  {3, 9},  {13, 21},
                           {1, 13}, {2, 5},  {3, 4},  {5, 3},  {9, 17}, {64, 6}, {1, 8}};
  for (const Variant& v : variants())
    for (int K : ks)
      for (auto& s : shapes) {
        Operands o(s[0], s[1], K, 5, rng, false);
        o.run(v.run);
        for (int i = 0; i < o.M; ++i) {
          for (int j = 0; j < o.N; ++j)
            ASSERT_EQ(o.C[static_cast<size_t>(i) * o.ldc + j], o.reference(i, j))
                << v.name << ": " << s[0] << "x" << s[1] << " K " << K << " at " << i << "," << j;
          for (int j = o.N; j < o.ldc; ++j)
            ASSERT_EQ(o.C[static_cast<size_t>(i) * o.ldc + j], -5) << v.name;
        }
      }
}

// (-128) * (-128) is 16384, and two of them make 32768, one more than int16 holds. At K 140000 the
// sum 2,293,760,000 passes int32 too and must wrap to -2,001,207,296.
TEST(ChgemmTest, MostNegativeOperandsDoNotSaturate) {
  std::mt19937 rng(1);
  for (const Variant& v : variants())
    for (int K : {16, 33, 4096, 140000}) {
      Operands o(6, 7, K, 1, rng, true);
      o.run(v.run);
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 7; ++j)
          ASSERT_EQ(o.C[static_cast<size_t>(i) * o.ldc + j], o.reference(i, j)) << v.name << " " << K;
    }
}

TEST(ChgemmTest, EmptyExtentsWriteNothing) {
  std::mt19937 rng(2);
  for (const Variant& v : variants()) {
    Operands o(0, 5, 8, 0, rng, false);
    o.run(v.run);
    for (int32_t c : o.C) EXPECT_EQ(c, -5) << v.name;
    // With N 0 the stride of C is still 3, so its 3 * 3 = 9 markers must all survive.
    Operands p(3, 0, 8, 0, rng, false);
    p.run(v.run);
    for (int32_t c : p.C) EXPECT_EQ(c, -5) << v.name;
  }
}

// The environment's setting picks a variant the processor has; anything
// else is reported and the best one runs.
TEST(ChgemmTest, TheSettingChoosesOnlyARunnableVariant) {
  // SSE4.1 is the fallback without a support check, so this test expects a processor that has it.
  const Int8GemmVariant best = int8_gemm_variant_supported(Int8GemmVariant::kAvx2)
                                   ? Int8GemmVariant::kAvx2
                                   : Int8GemmVariant::kSse41;
  EXPECT_EQ(int8_gemm_variant_for(nullptr), best);
  EXPECT_EQ(int8_gemm_variant_for(""), best);
  EXPECT_EQ(int8_gemm_variant_for("sse41"), Int8GemmVariant::kSse41);
  {
    // The inner block ends this capture before the next one opens.
    ReportCapture log;
    const Int8GemmVariant v = int8_gemm_variant_for("avx2");
    if (int8_gemm_variant_supported(Int8GemmVariant::kAvx2)) {
      EXPECT_EQ(v, Int8GemmVariant::kAvx2);
      EXPECT_EQ(log.all(), "");
    } else {
      EXPECT_EQ(v, Int8GemmVariant::kSse41);
      EXPECT_TRUE(log.contains("VELACORD_INT8_GEMM=avx2: this processor cannot run it; the int8 "
                               "products use sse41"))
          << log.all();
    }
  }
  ReportCapture log;
  // Names are case-sensitive. On a processor with AVX2 the result equals that of the valid name,
  // so only the report tells the two apart.
  EXPECT_EQ(int8_gemm_variant_for("AVX2"), best);
  EXPECT_TRUE(log.contains(std::string("VELACORD_INT8_GEMM=AVX2 names no variant (sse41, avx2); "
                                       "the int8 products use ") +
                           int8_gemm_variant_name(best)))
      << log.all();
}

}  // namespace
