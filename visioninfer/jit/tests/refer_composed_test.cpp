// The composed reference kernels: LSTM and GRU steps against their
// formulas, Viterbi decoding, layer normalisation, sequence pooling,
// embedding pooling and the sparse update, with what they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "visioninfer/jit/helper.h"
#include "visioninfer/jit/refer.h"

namespace varsok::lite::jit {
namespace {

using V = std::vector<float>;

double Sig(double v) {
  v = std::min(std::max(v, -40.0), 13.0);
  return 1 / (std::exp(-v) + 1);
}
// Built on Sig through tanh(v) = 2 * sigmoid(2v) - 1, so it inherits the clipping: inputs above
// 6.5 or below -20 give a constant.
double Tanh(double v) { return 2 * Sig(2 * v) - 1; }

template <typename Tuple>
typename Tuple::func_type Lookup(const typename Tuple::attr_type& attr) {
  return KernelFuncs<Tuple, CPUPlace>::Cache().At(attr);
}

lstm_attr_s Lstm(int d, bool peephole) {
  lstm_attr_s a{};
  a.width = d;
  a.gate_act = kVSigmoid;
  a.cand_act = kVTanh;
  a.cell_act = kVTanh;
  a.peephole = peephole;
  return a;
}

// The gate buffer holds four runs of d values: candidate, input gate, forget gate, output gate.
// The peephole weights keep that order without the candidate, so p[0..1] go to the input gate,
// p[2..3] to the forget gate and p[4..5] to the output gate.
TEST(ReferComposedTest, LstmSteps) {
  const int d = 2;
  const V gates0 = {0.5f, -1, 0.2f, 0.3f, -0.4f, 0.6f, 1, -2};
  const V c0 = {0.7f, -0.3f}, p = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  for (bool peephole : {false, true}) {
    SCOPED_TRACE(peephole);
    // A kernel may overwrite the gates it is given, so each call gets its own copy and the
    // expected values are computed from gates0.
    V g = gates0, c(d), h(d), s(2 * d);
    lstm_t step{g.data(), c0.data(), c.data(), h.data(), p.data(), s.data()};
    const lstm_attr_s attr = Lstm(d, peephole);
    Lookup<LSTMCtHtTuple<float>>(attr)(&step, &attr);
    for (int k = 0; k < d; ++k) {
      const double cand = Tanh(gates0[k]);
      // With peepholes and k = 0 the sigmoid sees 0.2 + 0.1 * 0.7 = 0.27, without them just 0.2.
      const double in = Sig(gates0[d + k] + (peephole ? p[k] * c0[k] : 0));
      const double forget = Sig(gates0[2 * d + k] + (peephole ? p[d + k] * c0[k] : 0));
      const double cell = cand * in + c0[k] * forget;
      // The output gate peeks at the new cell value, while the input and forget gates use the
      // previous one.
      const double out = Sig(gates0[3 * d + k] + (peephole ? p[2 * d + k] * cell : 0));
      EXPECT_NEAR(c[k], cell, 1e-6) << k;
      EXPECT_NEAR(h[k], Tanh(cell) * out, 1e-6) << k;
    }
    // The first step: no previous cell, the forget gate never activated.
    V g1 = gates0, c1(d), h1(d);
    lstm_t first{g1.data(), nullptr, c1.data(), h1.data(), p.data(), nullptr};
    Lookup<LSTMC1H1Tuple<float>>(attr)(&first, &attr);
    for (int k = 0; k < d; ++k) {
      // With no previous cell the input gate has no peephole term, but the output gate below still
      // takes one from the new cell.
      const double cell = Tanh(gates0[k]) * Sig(gates0[d + k]);
      const double out = Sig(gates0[3 * d + k] + (peephole ? p[2 * d + k] * cell : 0));
      EXPECT_NEAR(c1[k], cell, 1e-6) << k;
      EXPECT_NEAR(h1[k], Tanh(cell) * out, 1e-6) << k;
      EXPECT_NEAR(g1[2 * d + k], Tanh(c1[k]), 1e-6) << "act_cell written there";
    }
  }
  // An activation kind outside the four is refused before anything is written.
  lstm_attr_s bad = Lstm(d, false);
  bad.cell_act = kVExp;
  // The filling of -9 makes a write to c visible after the refusal.
  V g = gates0, c(d, -9), h(d, -9);
  lstm_t step{g.data(), c0.data(), c.data(), h.data(), p.data(), nullptr};
  EXPECT_THROW(refer::LSTMCtHt<float>(&step, &bad), std::exception);
  EXPECT_EQ(g, gates0);
  EXPECT_EQ(c, V(d, -9));
}

// The gates hold the update, reset and candidate runs. The candidate -0.4 at k = 0 is cut to 0 by
// relu, so part 2 gives just (1 - u) * 0.9 there, while k = 1 mixes both terms.
TEST(ReferComposedTest, GruSteps) {
  const int d = 2;
  const V gates0 = {0.5f, -1, 0.2f, 0.3f, -0.4f, 0.6f};
  const V h0 = {0.9f, -0.8f};
  const rnn_attr_s attr{d, kVSigmoid, kVRelu};
  V g = gates0, h(d);
  gru_t step{g.data(), h0.data(), h.data()};
  Lookup<GRUH1Tuple<float>>(attr)(&step, &attr);
  for (int k = 0; k < d; ++k) {
    EXPECT_NEAR(h[k], Sig(gates0[k]) * std::max(0.0f, gates0[2 * d + k]), 1e-6);
  }
  // Refilled before the next kernel, so that activations written by the previous call cannot leak
  // into it.
  g = gates0;
  Lookup<GRUHtPart1Tuple<float>>(attr)(&step, &attr);
  for (int k = 0; k < d; ++k) EXPECT_NEAR(h[k], h0[k] * Sig(gates0[d + k]), 1e-6);
  g = gates0;
  Lookup<GRUHtPart2Tuple<float>>(attr)(&step, &attr);
  for (int k = 0; k < d; ++k) {
    const double u = Sig(gates0[k]), cand = std::max(0.0f, gates0[2 * d + k]);
    EXPECT_NEAR(h[k], u * cand + (1 - u) * h0[k], 1e-6);
  }
  // Part 1 reads no candidate activation.
  rnn_attr_s part1 = attr;
  part1.cand_act = kVExp;
  g = gates0;
  EXPECT_NO_THROW(refer::GRUHtPart1<float>(&step, &part1));
  EXPECT_THROW(refer::GRUHtPart2<float>(&step, &part1), std::exception);
}

TEST(ReferComposedTest, CrfDecodingForwardPass) {
  // Two tags, three steps.
  const V x = {1, 0, 0, 2, 3, 0};
  // Start weights {0.5, 0}, two weights of 9 that enter none of the expected scores, then the
  // transitions by source tag: 0.1 and 0.2 out of tag 0, 0.3 and 0.1 out of tag 1.
  const V w = {0.5f, 0, 9, 9, 0.1f, 0.2f, 0.3f, 0.1f};
  V alpha(6);
  std::vector<int> track(6, -1);
  Lookup<CRFDecodingTuple<float>>(2)(3, x.data(), w.data(), alpha.data(), track.data(), 2);
  EXPECT_EQ(alpha[0], 1.5f);
  EXPECT_EQ(alpha[1], 0.0f);
  // Step 1, tag 0: from 0 gives 1.5 + 0.1, from 1 gives 0 + 0.3.
  EXPECT_FLOAT_EQ(alpha[2], 1.6f);
  EXPECT_EQ(track[2], 0);
  // Tag 1 is best reached from tag 0, as 1.5 + 0.2 beats 0 + 0.1; the step's own score of 2 is
  // added after that choice.
  EXPECT_FLOAT_EQ(alpha[3], 1.7f + 2);
  EXPECT_EQ(track[0], -1) << "row 0 of track is not written";
  // Equal scores keep the smaller source tag.
  const V flat_x = {0, 0, 0, 0}, flat_w = {0, 0, 0, 0, 1, 1, 1, 1};
  std::vector<int> ties(4, -1);
  refer::CRFDecoding(2, flat_x.data(), flat_w.data(), alpha.data(), ties.data(), 2);
  EXPECT_EQ(ties[2], 0);
  EXPECT_EQ(ties[3], 0);
}

// Input and output are one buffer, so a row's statistics must be complete before the row is
// overwritten. The row 1 to 4 has variance (2.25 + 0.25 + 0.25 + 2.25) / 4 = 1.25, a division by 4
// and not by 3.
TEST(ReferComposedTest, LayerNormRowsInPlace) {
  V x = {1, 2, 3, 4, -1, 1, -1, 1};
  const V scale = {2, 2, 2, 2}, bias = {0, 1, 0, 1};
  V mean(2), var(2);
  Lookup<LayerNormTuple<float>>(4)(x.data(), x.data(), mean.data(), var.data(), scale.data(),
                                   bias.data(), 2, 0.0f, 4);
  EXPECT_EQ(mean, (V{2.5f, 0}));
  EXPECT_EQ(var, (V{1.25f, 1}));
  const double sigma = std::sqrt(1.25);
  EXPECT_NEAR(x[0], 2 * (1 - 2.5) / sigma, 1e-6);
  EXPECT_NEAR(x[1], 2 * (2 - 2.5) / sigma + 1, 1e-6);
  EXPECT_NEAR(x[4], -2, 1e-6);
  EXPECT_NEAR(x[5], 3, 1e-6);
}

TEST(ReferComposedTest, SequenceAndEmbeddingPooling) {
  const V x = {1, 2, 3, 4, 5, 6};
  V y(2);
  // The columns of the 3 by 2 input sum to 9 and 12; the pooling kinds differ just in the factor
  // on those sums.
  for (const auto& [type, scale] :
       {std::pair{kSeqPoolSum, 1.0}, std::pair{kSeqPoolAverage, 1 / 3.0},
        std::pair{kSeqPoolSqrt, 1 / std::sqrt(3.0)}}) {
    const seq_pool_attr_s attr{3, 2, type};
    Lookup<SeqPoolTuple<float>>(attr)(x.data(), y.data(), &attr);
    EXPECT_NEAR(y[0], 9 * scale, 1e-6) << type;
    EXPECT_NEAR(y[1], 12 * scale, 1e-6) << type;
  }
  // Table of 3 rows of 2; indices [2 rows, 2 columns]: column sums.
  const V table = {1, 2, 10, 20, 100, 200};
  const std::vector<int64_t> ids = {0, 2, 1, 2};
  // The output is 4 wide because each of the 2 index columns fills one table row's width of 2.
  // Column 0 picks rows 0 and 1, giving 1 + 10 and 2 + 20; column 1 picks row 2 twice.
  emb_seq_pool_attr_s attr{3, 2, 2, 2, 4, kSeqPoolSum};
  V out(4, -1);
  Lookup<EmbSeqPoolTuple<float>>(attr)(table.data(), ids.data(), out.data(), &attr);
  EXPECT_EQ(out, (V{11, 22, 200, 400}));
  // Index 3 is one past the last table row, and it sits in the second index row so that the first
  // is already copied when it is met.
  const std::vector<int64_t> bad = {0, 2, 3, 2};
  V kept(4, -1);
  EXPECT_THROW(refer::EmbSeqPool(table.data(), bad.data(), kept.data(), &attr), std::exception);
  EXPECT_EQ(kept, (V{1, 2, 100, 200})) << "the first index row's slots stay written";
  // A width of 5 no longer equals 2 index columns times 2 values.
  attr.out_width = 5;
  EXPECT_THROW(refer::EmbSeqPool(table.data(), ids.data(), kept.data(), &attr), std::exception);
}

// Gradient row i belongs to parameter row rows[i]. Row 2 becomes {5, 6} - 0.5 * {1, 1}, row 0
// becomes {1, 2} - 0.5 * {2, 2}, and row 1 is not listed, so it keeps {3, 4}.
TEST(ReferComposedTest, SparseUpdate) {
  const V param = {1, 2, 3, 4, 5, 6}, grad = {1, 1, 2, 2};
  const std::vector<int64_t> rows = {2, 0};
  const float lr = 0.5f;
  V out = param;
  sgd_attr_s attr{3, 2, 2, 2, 2};
  Lookup<SgdTuple<float>>(attr)(&lr, param.data(), grad.data(), rows.data(), out.data(), &attr);
  EXPECT_EQ(out, (V{0, 1, 3, 4, 4.5f, 5.5f}));
  const std::vector<int64_t> outside = {1, 3};
  V kept = param;
  EXPECT_THROW(refer::Sgd(&lr, param.data(), grad.data(), outside.data(), kept.data(), &attr),
               std::exception);
  EXPECT_EQ(kept, (V{1, 2, 2.5f, 3.5f, 5, 6})) << "the row before the refused one is updated";
  attr.grad_width = 3;
  EXPECT_THROW(refer::Sgd(&lr, param.data(), grad.data(), rows.data(), kept.data(), &attr),
               std::exception);
}

// Float and double each register one object under the same key, hence two per type. Types are
// walked by number, so one above 31 is not covered until the bound is raised.
TEST(ReferComposedTest, EveryKernelTypeHasItsTwoReferenceObjects) {
  const auto& pool = ReferKernelPool::Instance().AllKernels();
  for (int t = 1; t <= 31; ++t) {
    const auto found = pool.find(KernelKey(static_cast<KernelType>(t), CPUPlace()));
    // A missing key has to end the test here, because the next lines dereference the iterator.
    ASSERT_NE(found, pool.end()) << t;
    EXPECT_EQ(found->second.size(), 2u) << t;
    for (const auto& k : found->second) EXPECT_STREQ(k->ImplType(), "Refer");
  }
}

}  // namespace
}  // namespace varsok::lite::jit
