#include "seqinfer/kernels/chgemm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using zur_eredi::mobile::chgemm_c_c_n_t;

// Rows are padded past K with bytes that would change any sum that read them.
struct Operands {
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
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(s)));
  }
  void run() { chgemm_c_c_n_t(M, N, K, A.data(), lda, B.data(), ldb, C.data(), ldc); }
  int M, N, K, lda, ldb, ldc;
  std::vector<int8_t> A, B;
  std::vector<int32_t> C;
};

TEST(ChgemmTest, MatchesInt64LoopOverKAndTileShapes) {
  std::mt19937 rng(26);
  const int ks[] = {0, 1, 2, 3, 5, 8, 15, 16, 17, 31, 32, 33, 100};
  const int shapes[][2] = {{6, 7}, {7, 15}, {1, 1}, {4, 4}, {2, 2}, {3, 9}, {13, 21}};
  for (int K : ks)
    for (auto& s : shapes) {
      Operands o(s[0], s[1], K, 5, rng, false);
      o.run();
      for (int i = 0; i < o.M; ++i) {
        for (int j = 0; j < o.N; ++j)
          ASSERT_EQ(o.C[static_cast<size_t>(i) * o.ldc + j], o.reference(i, j))
              << s[0] << "x" << s[1] << " K " << K << " at " << i << "," << j;
        for (int j = o.N; j < o.ldc; ++j) ASSERT_EQ(o.C[static_cast<size_t>(i) * o.ldc + j], -5);
      }
    }
}

TEST(ChgemmTest, MostNegativeOperandsDoNotSaturate) {
  std::mt19937 rng(1);
  for (int K : {16, 33, 4096, 140000}) {
    Operands o(6, 7, K, 1, rng, true);
    o.run();
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 7; ++j)
        ASSERT_EQ(o.C[static_cast<size_t>(i) * o.ldc + j], o.reference(i, j)) << K;
  }
}

TEST(ChgemmTest, EmptyExtentsWriteNothing) {
  std::mt19937 rng(2);
  Operands o(0, 5, 8, 0, rng, false);
  o.run();
  Operands p(3, 0, 8, 0, rng, false);
  p.run();
  for (int32_t c : p.C) EXPECT_EQ(c, -5);
}

}  // namespace
