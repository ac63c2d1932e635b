// x86 "gru" against a double recurrence run sequence by sequence: both
// directions, with and without H0 and Bias, both output modes, frame widths
// on both sides of the eight-lane paths, the packed path beside the plain
// one, and the inputs it refuses before reading past a buffer.
#include "visioninfer/lite/kernels/x86/gru_compute.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "visioninfer/lite/kernels/x86/tests/gru_reference.h"
#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

// The seed is fixed per call, so two fixtures built from one case hold identical data. The tests
// compare against a computed reference instead of stored numbers, since a distribution's exact
// output may differ between standard libraries.
std::vector<float> Uniform(size_t n, float low, float high, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(low, high);
  std::vector<float> v(n);
  for (float& x : v) x = d(gen);
  return v;
}

using Case = testing::GruCase;

// One case's tensors, with the param pointing into them. Because p holds addresses of this
// object's own members, a copied Gru would still run on the original's tensors. The vectors x, w,
// b and h are what the reference reads, so a test that refills a tensor afterwards leaves the
// reference on the first values.
struct Gru {
  TensorLite input, h0, weight, bias, batch_gate, batch_reset, batch_hidden, hidden;
  operators::GRUParam p;
  std::vector<float> x, w, b, h;

  explicit Gru(const Case& c) {
    // The last offset is the total row count and the offset count less one the number of
    // sequences: {0, 3, 4} gives 4 rows in 2 sequences.
    const int64_t rows = static_cast<int64_t>(c.offsets.back()), F = c.F;
    const int64_t seqs = static_cast<int64_t>(c.offsets.size()) - 1;
    x = Uniform(size_t(rows * 3 * F), -1.5f, 1.5f, 3);
    w = Uniform(size_t(F * 3 * F), -0.6f, 0.6f, 5);
    b = Uniform(size_t(3 * F), -0.5f, 0.5f, 7);
    // Drawn even when the case has no H0; the reference reads h and b under the case's own flags,
    // so unused values do no harm.
    h = Uniform(size_t(seqs * F), -1, 1, 11);
    Fill(&input, {rows, 3 * F}, x);
    input.set_lod({c.offsets});
    Fill(&weight, {F, 3 * F}, w);
    // Outputs start at 99 so that a cell the kernel leaves alone shows up in the comparison, and a
    // refused run can be told from one that began writing.
    for (TensorLite* t : {&batch_gate}) Fill(t, {rows, 3 * F}, std::vector<float>(rows * 3 * F, 99));
    for (TensorLite* t : {&batch_reset, &batch_hidden, &hidden}) {
      Fill(t, {rows, F}, std::vector<float>(rows * F, 99));
    }
    // Hidden gets its LoD here, before the run. The batch tensors get none, so the three levels
    // the tests find on them come from the kernel.
    hidden.set_lod({c.offsets});
    p.Input = &input;
    p.Weight = &weight;
    if (c.h0) {
      Fill(&h0, {seqs, F}, h);
      p.H0 = &h0;
    }
    if (c.bias) {
      Fill(&bias, {1, 3 * F}, b);
      p.Bias = &bias;
    }
    p.BatchGate = &batch_gate;
    p.BatchResetHiddenPrev = &batch_reset;
    p.BatchHidden = &batch_hidden;
    p.Hidden = &hidden;
    p.gate_activation = c.gate;
    p.activation = c.node;
    p.is_reverse = c.reverse;
    p.origin_mode = c.origin;
  }

  // Returns void because ASSERT_TRUE needs that; a failed assertion leaves this method and not the
  // calling test.
  void Run() {
    auto kernel = X86Kernel("gru");
    ASSERT_TRUE(kernel);
    kernel->SetParam(p);
    kernel->Run();
  }

  std::vector<double> Reference(const Case& c) const {
    return testing::GruReference(c, x, w, b, h);
  }
};

TEST(X86GRUTest, SequencesAgainstTheRecurrence) {
  // Widths 7 and 5 stay below eight lanes, 8 and 16 fill them exactly, and 12 leaves a remainder
  // of four.
  const Case cases[] = {
      {{0, 3, 4}, 7, false, false, true, false, "sigmoid", "tanh"},
      {{0, 3, 4}, 7, true, true, true, true, "sigmoid", "tanh"},
      {{0, 1, 4}, 8, true, false, false, false, "sigmoid", "tanh"},
      {{0, 1, 4}, 8, false, true, true, true, "sigmoid", "relu"},
      {{0, 2, 5, 6}, 12, false, true, true, false, "tanh", "tanh"},
      {{0, 2, 5, 6}, 12, true, false, true, true, "sigmoid", "identity"},
      // An unknown gate name is sigmoid, an empty candidate name identity.
      {{0, 2, 5, 6}, 5, false, true, false, false, "hard_sigmoid", ""},
      {{0, 4}, 16, true, true, true, false, "sigmoid", "tanh"},
  };
  for (int32_t threads : {1, 4}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << "threads " << threads << " F " << c.F << " seqs " << c.offsets.size() - 1
                   << " reverse " << c.reverse << " h0 " << c.h0 << " bias " << c.bias
                   << " origin " << c.origin << " " << c.gate << "/" << c.node);
      // The thread count is a global, so it is set just around the run and put back to 1 before
      // the checks, where a failed ASSERT could leave the test early.
      varsok_num_threads = threads;
      Gru g(c);
      g.Run();
      varsok_num_threads = 1;
      const auto want = g.Reference(c);
      const auto got = Floats(g.hidden);
      // Must hold before the loop, which indexes both vectors by got's size.
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 2e-5) << i;
      EXPECT_EQ(g.hidden.lod(), (LoD{c.offsets}));
      EXPECT_EQ(g.batch_hidden.lod(), g.batch_gate.lod());
      ASSERT_EQ(g.batch_gate.lod().size(), 3u);
    }
  }
}

// Lengths 3 and 1 batch as 2, 1 and 1 rows; the batch tensors hold the
// states in that order.
TEST(X86GRUTest, BatchesShrinkWithTheSortedLengths) {
  // Sequence 1 (rows 1 to 3) is longer and sorts first, giving the order {1, 0}. Step 0 takes rows
  // 1 and 0, step 1 row 2 and step 2 row 3, so the batches start at 0, 2, 3 and end at 4.
  const Case c{{0, 1, 4}, 3, false, false, true, false, "sigmoid", "tanh"};
  Gru g(c);
  g.Run();
  const LoD want = {{0, 2, 3, 4}, {1, 0, 2, 3}, {1, 0}};
  EXPECT_EQ(g.batch_gate.lod(), want);
  const auto hidden = Floats(g.hidden), batch = Floats(g.batch_hidden);
  for (int k = 0; k < 4; ++k) {
    // Batch row k is Hidden's row want[1][k], compared exactly because both hold the same computed
    // state.
    for (int j = 0; j < 3; ++j) EXPECT_EQ(batch[k * 3 + j], hidden[want[1][k] * 3 + j]);
  }
}

TEST(X86GRUTest, PackedAndPlainStepsAgree) {
  // Lengths 5, 4, 1 and 6 give steps of 4, 3, 3, 3, 2 and 1 rows, so both paths meet shrinking
  // batches as well as full ones.
  const Case c{{0, 5, 9, 10, 16}, 24, false, true, true, false, "sigmoid", "tanh"};
  Gru plain(c), packed(c);
  varsok_num_threads = 1;
  plain.Run();
  varsok_num_threads = 4;
  packed.Run();
  varsok_num_threads = 1;
  const auto a = Floats(plain.hidden), b = Floats(packed.hidden);
  // A tolerance and not equality: the two paths may add the same products in another order and
  // round differently.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-5) << i;
}

// A frame of no column computes nothing and succeeds: Hidden keeps its rows
// of nothing and the input's LoD, on both step paths.
TEST(X86GRUTest, FrameOfNoColumnComputesNothing) {
  for (int32_t threads : {1, 4}) {
    for (bool h0 : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "threads " << threads << " h0 " << h0);
      const Case c{{0, 2, 3}, 0, false, h0, true, false, "sigmoid", "tanh"};
      Gru g(c);
      varsok_num_threads = threads;
      g.Run();
      varsok_num_threads = 1;
      EXPECT_EQ(g.hidden.dims().Vectorize(), (std::vector<int64_t>{3, 0}));
      EXPECT_EQ(g.hidden.lod(), (LoD{c.offsets}));
      // The batch LoD is still built from the offsets: lengths 2 and 1 put rows 0 and 2 in step 0
      // and row 1 in step 1.
      EXPECT_EQ(g.batch_gate.lod(), (LoD{{0, 2, 3}, {0, 2, 1}, {0, 1}}));
    }
  }
}

// Weight is read for its first 3F·F values (the gate weights, then the
// candidate weights): rows past them are not looked at.
TEST(X86GRUTest, WeightIsReadForItsFirstThreeFrameSquares) {
  const Case c{{0, 2, 5}, 4, false, true, true, false, "sigmoid", "tanh"};
  Gru g(c);
  std::vector<float> longer = g.w;
  // With F = 4 the weights proper are 48 values, four rows of 12. Two more rows of 1e6 follow,
  // large enough that reading one would push the states far outside the tolerance. The reference
  // keeps using g.w, which lacks them.
  longer.resize(longer.size() + 2 * 12, 1e6f);
  Fill(&g.weight, {6, 12}, longer);
  g.Run();
  const auto want = g.Reference(c);
  const auto got = Floats(g.hidden);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 2e-5) << i;
}

// Each refusal comes before any state is written: Hidden keeps its 99s.
TEST(X86GRUTest, RefusesInputsItWouldReadPast) {
  const Case base{{0, 2, 3}, 4, false, true, true, false, "sigmoid", "tanh"};
  const struct {
    const char* name;
    // Each spoiler refills a tensor in place. The param already points at it, so nothing has to be
    // set again before the run.
    void (*spoil)(Gru*);
  } cases[] = {
      {"H0 rows not one per sequence",
       [](Gru* g) { Fill(&g->h0, {3, 4}, std::vector<float>(12, 0)); }},
      {"Weight short of 3F x F", [](Gru* g) { Fill(&g->weight, {4, 8}, std::vector<float>(32, 0)); }},
      {"H0 rows short of the first step",
       [](Gru* g) { Fill(&g->h0, {1, 4}, std::vector<float>(4, 0)); }},
      {"no sequence", [](Gru* g) { g->input.set_lod({{0}}); }},
      {"two LoD levels", [](Gru* g) { g->input.set_lod({{0, 3}, {0, 1, 2, 3}}); }},
      {"offsets past the rows", [](Gru* g) { g->input.set_lod({{0, 2, 5}}); }},
      {"offsets short of the rows", [](Gru* g) { g->input.set_lod({{0, 2}}); }},
      {"decreasing offsets", [](Gru* g) { g->input.set_lod({{0, 2, 1, 3}}); }},
      {"Bias of another width", [](Gru* g) { Fill(&g->bias, {1, 8}, std::vector<float>(8, 0)); }},
      {"Hidden of another width",
       [](Gru* g) { Fill(&g->batch_hidden, {3, 3}, std::vector<float>(9, 99)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gru g(base);
    c.spoil(&g);
    auto kernel = X86Kernel("gru");
    ASSERT_TRUE(kernel);
    kernel->SetParam(g.p);
    // The kernel is built here and not through Gru::Run, so that the throw is expected from the
    // kernel's Run alone.
    EXPECT_ANY_THROW(kernel->Run());
    EXPECT_EQ(Floats(g.hidden), std::vector<float>(12, 99));
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
