// The composed kernels: where the lookup takes them, and that each gives the
// reference kernel's values whatever it fetches underneath.
#include "visioninfer/jit/mix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "visioninfer/jit/anchors.h"
#include "visioninfer/jit/helper.h"
#include "visioninfer/jit/refer.h"

namespace varsok::lite::jit {
namespace {

using V = std::vector<float>;

template <typename Tuple>
std::string Chosen(const typename Tuple::attr_type& attr) {
  // The candidates come in order of preference, so the first one's name tells which implementation
  // a real lookup would settle on.
  return GetAllCandidateFuncsWithTypes<Tuple>(attr).front().first;
}

V Random(size_t n, unsigned seed, float lo = -3, float hi = 3) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(lo, hi);
  V v(n);
  for (auto& x : v) x = dist(gen);
  return v;
}

void ExpectNear(const V& got, const V& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    // The tolerance is absolute near zero and relative for large values: for an expected 100 it is
    // 1e-5 · 101, about 0.001.
    EXPECT_NEAR(got[i], want[i], 1e-5f * (1 + std::abs(want[i]))) << what << " at " << i;
  }
}

TEST(MixKernelTest, TakenWhereNothingEarlierAccepts) {
  for (int n : {1, 7, 60, 1000}) EXPECT_EQ(Chosen<SoftmaxTuple<float>>(n), "Mixed") << n;
  // The library's sigmoid takes over at length 8, so the composed kernel is chosen only below
  // that.
  EXPECT_EQ(Chosen<VSigmoidTuple<float>>(7), "Mixed");
  EXPECT_EQ(Chosen<VSigmoidTuple<float>>(8), "MKL");
  EXPECT_EQ(Chosen<VTanhTuple<float>>(1), "Mixed");
  EXPECT_EQ(Chosen<VTanhTuple<float>>(8), "MKL");
  for (int d : {1, 64}) {
    const rnn_attr_s rnn{d, kVSigmoid, kVTanh};
    const lstm_attr_s lstm{{d, kVSigmoid, kVTanh}, true, kVTanh};
    EXPECT_EQ(Chosen<LSTMCtHtTuple<float>>(lstm), "Mixed") << d;
    EXPECT_EQ(Chosen<LSTMC1H1Tuple<float>>(lstm), "Mixed") << d;
    EXPECT_EQ(Chosen<GRUH1Tuple<float>>(rnn), "Mixed") << d;
    EXPECT_EQ(Chosen<GRUHtPart1Tuple<float>>(rnn), "Mixed") << d;
    EXPECT_EQ(Chosen<GRUHtPart2Tuple<float>>(rnn), "Mixed") << d;
  }
  // No double version: the double lookups stay with what was there.
  EXPECT_EQ(Chosen<VSigmoidTuple<double>>(3), "MKL");
  EXPECT_EQ(Chosen<GRUH1Tuple<double>>(rnn_attr_s{4, kVSigmoid, kVTanh}), "Refer");
  EXPECT_EQ(LiteTouchJitImplementations(), 48);
  // Registered last, one object per type.
  const auto& pool = KernelPool::Instance().AllKernels();
  for (KernelType t : {kVSigmoid, kVTanh, kSoftmax, kLSTMCtHt, kLSTMC1H1, kGRUH1, kGRUHtPart1,
                       kGRUHtPart2}) {
    const auto& list = pool.at(KernelKey(t, CPUPlace()));
    int mixed = 0;
    for (const auto& k : list) mixed += std::string(k->ImplType()) == "Mixed";
    EXPECT_EQ(mixed, 1) << t;
    // The lookup goes through the list from the front. At the back, a composed kernel is asked
    // only after the library's one, which is why length 8 above gives "MKL".
    EXPECT_STREQ(list.back()->ImplType(), "Mixed") << t;
  }
}

TEST(MixKernelTest, SigmoidAndTanhMatchTheReference) {
  float y[4];
  const float x[4] = {100, 13, -100, -40};
  more::mix::VSigmoid(x, y, 4);
  // 100 is clipped to 13 and -100 to -40, so each pair gives exactly the same result.
  EXPECT_EQ(y[0], y[1]);
  EXPECT_EQ(y[2], y[3]);
  // The expected value is about 4e-18, so the tolerance of 1e-22 also rules out a result that was
  // flushed to zero.
  EXPECT_NEAR(y[2], 1.0 / (1.0 + std::exp(40.0)), 1e-22);
  const float ten = 10, thirteen = 13;
  float t, s;
  more::mix::VTanh(&ten, &t, 1);
  refer::VSigmoid(&thirteen, &s, 1);
  // Tanh is computed as 2 · sigmoid(2x) - 1, and the clipping applies to 2x: for 10, 20 becomes
  // 13.
  EXPECT_FLOAT_EQ(t, 2 * s - 1);
  // Lengths on both sides of where the library's exponential takes over,
  // out of place and in place.
  for (int n : {0, 5, 7, 8, 29}) {
    const V in = Random(static_cast<size_t>(n), 10u + n, -20, 20);
    for (bool in_place : {false, true}) {
      using Act = void (*)(const float*, float*, int);
      for (auto [f, r, name] :
           {std::tuple<Act, Act, const char*>{more::mix::VSigmoid, refer::VSigmoid<float>,
                                              "sigmoid"},
            std::tuple<Act, Act, const char*>{more::mix::VTanh, refer::VTanh<float>, "tanh"}}) {
        // In place, the output starts as a copy of the input, and the reference still reads the
        // untouched original. Out of place, the 7s reveal elements that were not written.
        V want(in.size()), got = in_place ? in : V(in.size(), 7.0f);
        r(in.data(), want.data(), n);
        f(in_place ? got.data() : in.data(), got.data(), n);
        ExpectNear(got, want, std::string(name) + " n=" + std::to_string(n));
      }
    }
  }
}

TEST(MixKernelTest, SoftmaxRowsColumnsAndNoNormalisation) {
  {
    const V x = {1, 2, 3, 0, 0, 0};
    V y(6, -1);
    // Two rows of three, each normalised on its own: the equal scores of the second row give 1/3
    // each.
    more::mix::Softmax(x.data(), y.data(), 3, 2, 1);
    EXPECT_NEAR(y[0] + y[1] + y[2], 1.0f, 1e-6);
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(y[i], 1.0f / 3, 1e-7);
  }
  {
    const V x = {0.5f, -1, 2, 3, 4, -2};
    V y(6);
    // Three interleaved columns in one row of six: elements j and j + 3 form a group and sum to 1.
    more::mix::Softmax(x.data(), y.data(), 6, 1, 3);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(y[j] + y[j + 3], 1.0f, 1e-6) << j;
    // Within a group the ratio depends only on the difference of the scores: exp(-1 - 4), about
    // 0.0067.
    EXPECT_NEAR(y[1] / y[4], std::exp(-1.0f - 4.0f), 1e-6);
  }
  {
    const V x = {0.25f, 3, -1, 2};
    V y(4);
    more::mix::Softmax(x.data(), y.data(), 4, 1, 0);
    // Without normalisation each element is exp(x - max). The maximum 3 gives exp(0), exactly 1,
    // and 0.25 gives exp(-2.75), about 0.064.
    EXPECT_EQ(y[1], 1.0f);
    EXPECT_NEAR(y[0], std::exp(0.25f - 3), 1e-6);
  }
  {
    V y(4, 9);
    // Without rows the input is not read, so null is accepted, and the output keeps its 9s.
    more::mix::Softmax(nullptr, y.data(), 4, 0, 1);
    EXPECT_EQ(y, V(4, 9));
  }
  // Against the reference: row lengths across the library's thresholds, in
  // place too, with interleaved columns.
  struct Case {
    int n, bs, remain;
  };
  for (const Case c : {Case{5, 3, 1}, Case{8, 2, 1}, Case{64, 4, 1}, Case{12, 2, 4},
                       Case{30, 3, 2}, Case{9, 2, 0}}) {
    const V x = Random(static_cast<size_t>(c.n * c.bs), 100u + c.n, -8, 8);
    V want(x.size()), got(x.size()), in_place = x;
    refer::Softmax(x.data(), want.data(), c.n, c.bs, c.remain);
    more::mix::Softmax(x.data(), got.data(), c.n, c.bs, c.remain);
    // Input and output are the same array here, so no score may be overwritten before its last
    // use.
    more::mix::Softmax(in_place.data(), in_place.data(), c.n, c.bs, c.remain);
    const std::string what = "n=" + std::to_string(c.n) + " remain=" + std::to_string(c.remain);
    ExpectNear(got, want, what);
    ExpectNear(in_place, want, what + " in place");
  }
}

TEST(MixKernelTest, ActivationChooserTakesFourKinds) {
  // The chooser must return the very function the cache holds for this length, so it follows the
  // same order of preference as a direct lookup.
  EXPECT_EQ(more::mix::getActFunc(kVSigmoid, 8),
            (KernelFuncs<VSigmoidTuple<float>, CPUPlace>::Cache().At(8)));
  EXPECT_EQ(more::mix::getActFunc(kVRelu, 3),
            (KernelFuncs<VReluTuple<float>, CPUPlace>::Cache().At(3)));
  EXPECT_NE(more::mix::getActFunc(kVIdentity, 3), nullptr);
  EXPECT_NE(more::mix::getActFunc(kVTanh, 3), nullptr);
  // kVExp has a vector kernel of its own but is not accepted as an activation, so being registered
  // is not enough.
  for (KernelType bad : {kVExp, kNone, kGRUH1}) {
    EXPECT_THROW(more::mix::getActFunc(bad, 4), std::exception) << bad;
  }
}

// One step's arrays, filled alike for the composed and the reference cell.
struct Step {
  V gates, prev, cell, hidden, peep, scratch;
  // The same width and seed give the same arrays, so two steps can go to two kernels and be
  // compared. The constants 5, 6 and 7 mark outputs that a kernel leaves unwritten.
  Step(int d, unsigned seed)
      : gates(Random(4 * d, seed)),
        prev(Random(d, seed + 1)),
        cell(d, 5),
        hidden(d, 6),
        peep(Random(3 * d, seed + 2)),
        scratch(2 * d, 7) {}
  // The returned struct only points into this object's vectors: the Step must outlive it, and the
  // kernels write straight into these arrays.
  lstm_t Lstm() {
    return {gates.data(), prev.data(), cell.data(), hidden.data(), peep.data(), scratch.data()};
  }
  gru_t Gru() { return {gates.data(), prev.data(), hidden.data()}; }
};

TEST(MixKernelTest, RecurrentCellsMatchTheReference) {
  {
    V g = {2, 3, 5, 7}, c0 = {11}, c(1), h(1);
    lstm_t step{g.data(), c0.data(), c.data(), h.data(), nullptr, nullptr};
    const lstm_attr_s attr{{1, kVIdentity, kVIdentity}, false, kVIdentity};
    // With identity activations the result can be followed by hand: the cell is 2 · 3 + 5 · 11 =
    // 61 and the hidden value 61 · 7 = 427. Peephole is off, so the null peephole and scratch
    // pointers are accepted.
    more::mix::LSTMCtHt(&step, &attr);
    EXPECT_EQ(c[0], 61);
    EXPECT_EQ(h[0], 427);
  }
  // Widths whose 2·D and 3·D passes fall on either side of the library's
  // thresholds.
  for (int d : {1, 3, 8, 21}) {
    for (bool peephole : {false, true}) {
      for (KernelType act : {kVSigmoid, kVTanh, kVRelu}) {
        // At d = 3 a pass over 2·D covers 6 values and one over 3·D covers 9, so one cell mixes
        // both sides of the limit of 8.
        const lstm_attr_s attr{{d, kVSigmoid, act}, peephole, kVTanh};
        const std::string what = "d=" + std::to_string(d) + " peephole=" +
                                 std::to_string(peephole) + " act=" + std::to_string(act);
        Step a(d, 7u * d + act), b(d, 7u * d + act);
        lstm_t sa = a.Lstm(), sb = b.Lstm();
        more::mix::LSTMCtHt(&sa, &attr);
        refer::LSTMCtHt<float>(&sb, &attr);
        ExpectNear(a.gates, b.gates, what + " CtHt gates");
        ExpectNear(a.cell, b.cell, what + " CtHt cell");
        ExpectNear(a.hidden, b.hidden, what + " CtHt hidden");
        // The scratch space is compared too, so a composed cell must leave the same intermediate
        // values there as the reference.
        ExpectNear(a.scratch, b.scratch, what + " CtHt scratch");
        // Fresh steps are needed because the first pair of calls has already changed its arrays.
        Step c(d, 11u * d + act), e(d, 11u * d + act);
        lstm_t sc = c.Lstm(), se = e.Lstm();
        more::mix::LSTMC1H1(&sc, &attr);
        refer::LSTMC1H1<float>(&se, &attr);
        ExpectNear(c.gates, e.gates, what + " C1H1 gates");
        ExpectNear(c.cell, e.cell, what + " C1H1 cell");
        ExpectNear(c.hidden, e.hidden, what + " C1H1 hidden");
        const rnn_attr_s rnn{d, act, kVTanh};
        using Cell = void (*)(gru_t*, const rnn_attr_s*);
        for (auto [mine, theirs, name] :
             {std::tuple<Cell, Cell, const char*>{more::mix::GRUH1, refer::GRUH1<float>, "H1"},
              std::tuple<Cell, Cell, const char*>{more::mix::GRUHtPart1,
                                                  refer::GRUHtPart1<float>, "Part1"},
              std::tuple<Cell, Cell, const char*>{more::mix::GRUHtPart2,
                                                  refer::GRUHtPart2<float>, "Part2"}}) {
          // Each cell gets its own arrays, so Part2 starts from the constant fill of the hidden
          // state and not from Part1's result.
          Step f(d, 13u * d + act), k(d, 13u * d + act);
          gru_t sf = f.Gru(), sk = k.Gru();
          mine(&sf, &rnn);
          theirs(&sk, &rnn);
          ExpectNear(f.gates, k.gates, what + " " + name + " gates");
          ExpectNear(f.hidden, k.hidden, what + " " + name + " hidden");
        }
      }
    }
  }
}

TEST(MixKernelTest, RefusedActivationsWriteNothing) {
  const int d = 4;
  const rnn_attr_s bad_cand{d, kVSigmoid, kVExp};
  {
    Step s(d, 3), want(d, 3);
    gru_t step = s.Gru(), ref = want.Gru();
    more::mix::GRUHtPart1(&step, &bad_cand);
    // The reference runs with a valid candidate activation. Equal results show that Part1 neither
    // looks up nor applies that activation.
    const rnn_attr_s good{d, kVSigmoid, kVTanh};
    refer::GRUHtPart1<float>(&ref, &good);
    ExpectNear(s.hidden, want.hidden, "part1 ignores the candidate kind");
  }
  using Cell = void (*)(gru_t*, const rnn_attr_s*);
  for (Cell cell : {more::mix::GRUHtPart2, more::mix::GRUH1}) {
    Step s(d, 4), untouched(d, 4);
    gru_t step = s.Gru();
    EXPECT_THROW(cell(&step, &bad_cand), std::exception);
    // Compared exactly: a cell has to fetch its activations before it writes anything, or a
    // refusal would leave half-updated gates behind.
    EXPECT_EQ(s.gates, untouched.gates);
    EXPECT_EQ(s.hidden, untouched.hidden);
  }
  // The gate and candidate activations are valid and only the cell activation is refused, so this
  // catches a cell that applies the first two before it has fetched the third.
  const lstm_attr_s bad_cell{{d, kVSigmoid, kVTanh}, true, kSgd};
  using LstmCell = void (*)(lstm_t*, const lstm_attr_s*);
  for (LstmCell cell : {more::mix::LSTMCtHt, more::mix::LSTMC1H1}) {
    Step s(d, 5), untouched(d, 5);
    lstm_t step = s.Lstm();
    EXPECT_THROW(cell(&step, &bad_cell), std::exception);
    EXPECT_EQ(s.gates, untouched.gates);
    EXPECT_EQ(s.cell, untouched.cell);
    EXPECT_EQ(s.hidden, untouched.hidden);
    EXPECT_EQ(s.scratch, untouched.scratch);
  }
}

}  // namespace
}  // namespace varsok::lite::jit
