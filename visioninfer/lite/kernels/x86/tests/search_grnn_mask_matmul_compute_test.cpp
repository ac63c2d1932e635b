// x86 "search_grnn", "search_attention_padding_mask" and
// "search_aligned_mat_mul": the recurrence against a per-sequence double
// loop with its longest-first layout, the masks of shared key sequences, the
// batched products, and what each refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::RunX86;

// Repeats a ramp of period steps centred near zero: period 7 gives -3 to 3 times scale, period 6
// gives -3 to 2. With a period of at least n the values never repeat.
std::vector<float> Spread(int64_t n, float scale, int period) {
  std::vector<float> v(n);
  for (int64_t i = 0; i < n; ++i) v[i] = scale * static_cast<float>(i % period - period / 2);
  return v;
}

// Kept in double, like the rest of the reference, so its rounding is far below the tolerance of
// 1e-5.
double Sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

// The three-gate recurrence over each sequence on its own.
std::vector<double> GrnnReference(const std::vector<float>& x, const std::vector<uint64_t>& lod,
                                  const std::vector<float>& wi, const std::vector<float>& wh,
                                  int in, int h) {
  // The last offset is the row count. States are stored by X's row order, not by the sorted
  // layout, so they compare index for index with Out.
  std::vector<double> out(lod.back() * h);
  const auto project = [&](const double* v, const std::vector<float>& w, int g, int width, int o) {
    double s = 0;
    // The weights are three stacked blocks of h rows, one per gate, and each row has width values.
    // With h = 4 and width = 3, output 2 of gate 1 uses row 6, which starts at value 18.
    for (int k = 0; k < width; ++k) s += v[k] * w[(g * h + o) * width + k];
    return s;
  };
  for (size_t s = 0; s + 1 < lod.size(); ++s) {
    // The state starts again from zero for each sequence, so nothing carries over from the one
    // before. An empty sequence skips the row loop and leaves no output.
    std::vector<double> prev(h, 0);
    for (uint64_t r = lod[s]; r < lod[s + 1]; ++r) {
      // Widened to double so that the same projection serves both an input row and the previous
      // state.
      const std::vector<double> row(x.begin() + r * in, x.begin() + (r + 1) * in);
      std::vector<double> next(h);
      for (int o = 0; o < h; ++o) {
        const double p0 = project(row.data(), wi, 0, in, o);
        const double p1 = project(row.data(), wi, 1, in, o);
        const double p2 = project(row.data(), wi, 2, in, o);
        // On a first row the previous state is zero, so the general formula below shrinks to this:
        // the recurrent terms vanish, and so does z * prev.
        if (r == lod[s]) {
          next[o] = (1 - Sigmoid(p2)) * std::tanh(p0);
          continue;
        }
        // Block 1 drives the reset gate, block 2 the update gate and block 0 the candidate. The
        // reset gate scales the projection of the previous state, not the state before it is
        // projected, so moving it inside the projection would give other numbers.
        const double r_gate = Sigmoid(p1 + project(prev.data(), wh, 1, h, o));
        const double z = Sigmoid(p2 + project(prev.data(), wh, 2, h, o));
        const double c = std::tanh(r_gate * project(prev.data(), wh, 0, h, o) + p0);
        // z is the share of the old state that is kept: at z near 1 the row hardly changes it.
        next[o] = (1 - z) * c + z * prev[o];
      }
      // Replaced after all h outputs are done, because each output projects the whole previous
      // state.
      prev = next;
      for (int o = 0; o < h; ++o) out[r * h + o] = next[o];
    }
  }
  return out;
}

// Owns the tensors of one run. Param hands out their addresses, so the struct must outlive the run
// and must not be moved in between.
struct Grnn {
  TensorLite x, wi, wh, out, tmp, sorted, layout;
  operators::SearchGrnnParam Param(int in, int h) {
    operators::SearchGrnnParam p;
    p.X = &x;
    p.Wi = &wi;
    p.Wh = &wh;
    p.Out = &out;
    p.tmp_buffer = &tmp;
    p.idx_sorted_by_width = &sorted;
    p.layout_input = &layout;
    p.num_input = in;
    p.num_hidden = h;
    return p;
  }
};

TEST(X86SearchGrnnTest, LongestFirstLayoutAndStatesAgainstADoubleLoop) {
  constexpr int kIn = 3, kH = 4;
  const auto wi = Spread(3 * kH * kIn, 0.3f, 7), wh = Spread(3 * kH * kH, 0.2f, 5);
  // The cases cover lengths that are not already longest first, a single step without recurrence,
  // and a sequence of length 0 that must not shift its neighbours.
  const struct {
    const char* name;
    std::vector<uint64_t> lod;
  } cases[] = {{"lengths 2, 3, 3", {0, 2, 5, 8}},
               {"one row", {0, 1}},
               {"an empty sequence between", {0, 2, 2, 5}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Grnn g;
    const int64_t rows = static_cast<int64_t>(c.lod.back());
    const auto xs = Spread(rows * kIn, 0.4f, 9);
    Fill(&g.x, {rows, kIn}, xs);
    g.x.set_lod({c.lod});
    Fill(&g.wi, {3, kH, kIn}, wi);
    Fill(&g.wh, {3, kH, kH}, wh);
    RunX86("search_grnn", g.Param(kIn, kH));
    const auto want = GrnnReference(xs, c.lod, wi, wh, kIn, kH);
    const auto got = Floats(g.out);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << i;
    // Out carries X's own offsets: the longest-first order stays inside the work tensors.
    EXPECT_EQ(g.out.lod(), (LoD{c.lod}));
  }
  Grnn g;
  // With period 1000 the 24 values are all distinct, so a row can be recognised by its first value
  // alone.
  Fill(&g.x, {8, kIn}, Spread(8 * kIn, 1, 1000));
  g.x.set_lod({{0, 2, 5, 8}});
  Fill(&g.wi, {3, kH, kIn}, wi);
  Fill(&g.wh, {3, kH, kH}, wh);
  RunX86("search_grnn", g.Param(kIn, kH));
  const int* sorted = g.sorted.data<int>();
  // The lengths are 2, 3 and 3, so sequences 1 and 2 come before 0. The two of equal length keep
  // their input order.
  EXPECT_EQ(std::vector<int>(sorted, sorted + 3), (std::vector<int>{1, 2, 0}));
  // Layout offsets are per time step, not per sequence: steps 0 and 1 hold three rows each, and
  // step 2 holds the two sequences that are still running, which makes 3 + 3 + 2 = 8.
  EXPECT_EQ(g.layout.lod(), (LoD{{0, 3, 6, 8}}));
  // Layout row j of step t is X row offset[sorted[j]] + t.
  const std::vector<int> rows_of_layout = {2, 5, 0, 3, 6, 1, 4, 7};
  // For example, layout row 7 is step 2 of sorted sequence 2, which starts at X row 5, so it must
  // equal X row 7.
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(g.layout.data<float>()[r * kIn], g.x.data<float>()[rows_of_layout[r] * kIn]) << r;
  }
}

// Wi and Wh are read for their first 3 · H · N and 3 · H · H values.
TEST(X86SearchGrnnTest, WeightsWithValuesToSpare) {
  constexpr int kIn = 3, kH = 4;
  auto wi = Spread(3 * kH * kIn, 0.3f, 7), wh = Spread(3 * kH * kH, 0.2f, 5);
  const std::vector<uint64_t> lod = {0, 2, 5};
  const auto xs = Spread(5 * kIn, 0.4f, 9);
  Grnn g;
  Fill(&g.x, {5, kIn}, xs);
  g.x.set_lod({lod});
  const auto want = GrnnReference(xs, lod, wi, wh, kIn, kH);
  // Wi now has 37 values and Wh 51, fed as flat tensors. The extra 100s are far larger than the
  // real weights, so using one would show in the states. Gate blocks sized as a third of Wh's
  // count would be 17 values long instead of 16 and would read the wrong weights.
  wi.push_back(100);
  wh.insert(wh.end(), 3, 100.0f);
  Fill(&g.wi, {static_cast<int64_t>(wi.size())}, wi);
  Fill(&g.wh, {static_cast<int64_t>(wh.size())}, wh);
  RunX86("search_grnn", g.Param(kIn, kH));
  const auto got = Floats(g.out);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << i;
}

TEST(X86SearchGrnnTest, RefusesShapesAndLodsBeforeWriting) {
  // With 4 hidden units Wi needs 3 · 4 · num_input values, which is 36 for an input of 3. The
  // second case gives 24, the right count for num_input 2, so the mismatch with X's width of 3 is
  // what must be caught.
  const struct {
    const char* name;
    std::vector<int64_t> x_dims;
    LoD lod;
    int64_t wi_count;
    int in;
  } cases[] = {{"one dimension", {6}, {{0, 6}}, 36, 3},
               {"num_input not X's width", {2, 3}, {{0, 2}}, 24, 2},
               {"Wi of another size", {2, 3}, {{0, 2}}, 35, 3},
               {"offsets short of the rows", {2, 3}, {{0, 1}}, 36, 3},
               {"offsets past the rows", {2, 3}, {{0, 3}}, 36, 3},
               {"decreasing", {2, 3}, {{0, 2, 1, 2}}, 36, 3},
               {"no LoD", {2, 3}, {}, 36, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Grnn g;
    int64_t n = 1;
    for (int64_t d : c.x_dims) n *= d;
    Fill(&g.x, c.x_dims, Spread(n, 1, 3));
    g.x.set_lod(c.lod);
    Fill(&g.wi, {c.wi_count}, Spread(c.wi_count, 1, 3));
    // Wh has the 48 values that 4 hidden units need in every case, so it is never the reason for a
    // refusal.
    Fill(&g.wh, {3, 4, 4}, Spread(48, 1, 3));
    EXPECT_ANY_THROW(RunX86("search_grnn", g.Param(c.in, 4)));
    // Out was never given a shape or memory here, so an initialized Out would mean that the kernel
    // had begun writing before its checks were done.
    EXPECT_FALSE(g.out.IsInitialized());
  }
}

// A work tensor that is also another argument would be reallocated while
// pointers into it are held.
TEST(X86SearchGrnnTest, RefusesWorkTensorsSharedWithOtherArguments) {
  constexpr int kIn = 3, kH = 4;
  using Field = TensorLite Grnn::*;
  // The order matters: names runs parallel to it, and the work tensors must stay at indexes 4 to 6
  // for the loop over w and the w - 4 below.
  const Field fields[] = {&Grnn::x,   &Grnn::wi,     &Grnn::wh,    &Grnn::out,
                          &Grnn::tmp, &Grnn::sorted, &Grnn::layout};
  const char* const names[] = {"X", "Wi", "Wh", "Out", "tmp_buffer", "idx_sorted_by_width",
                               "layout_input"};
  for (size_t w = 4; w < 7; ++w) {
    for (size_t o = 0; o < 7; ++o) {
      // A work tensor paired with itself is the normal set of arguments, which the kernel accepts.
      if (o == w) continue;
      Grnn g;
      Fill(&g.x, {8, kIn}, Spread(8 * kIn, 0.4f, 9));
      g.x.set_lod({{0, 2, 5, 8}});
      Fill(&g.wi, {3, kH, kIn}, Spread(3 * kH * kIn, 0.3f, 7));
      Fill(&g.wh, {3, kH, kH}, Spread(3 * kH * kH, 0.2f, 5));
      auto p = g.Param(kIn, kH);
      // The struct keeps its seven separate tensors, and just the pointer in p is redirected. With
      // w = 4 and o = 0, tmp_buffer points at X.
      TensorLite* const shared = &(g.*fields[o]);
      TensorLite** const work[] = {&p.tmp_buffer, &p.idx_sorted_by_width, &p.layout_input};
      *work[w - 4] = shared;
      EXPECT_ANY_THROW(RunX86("search_grnn", p)) << names[w] << " is " << names[o];
    }
  }
}

// Holds the tensors of one masking run, which must outlive the parameters that point to them. The
// mask of -100 lies outside the scores used below, so a masked cell cannot be mistaken for a kept
// one.
struct Mask {
  TensorLite x, y, out, pad_begin;
  operators::AttentionPaddingMaskParam Param() {
    operators::AttentionPaddingMaskParam p;
    p.X = &x;
    p.Y = &y;
    p.Out = &out;
    p.pad_begin = &pad_begin;
    p.pad_id = 0;
    p.mask = -100;
    return p;
  }
};

TEST(X86AttentionPaddingMaskTest, QuerySequencesShareKeySequencesInTurn) {
  // Keys [5, 7, 0, 0] (padding from 2) and [0.7, 0, 0, 0] (0.7 counts as 0,
  // so all padding); four query sequences of 2 rows of 4 scores.
  Mask m;
  Fill(&m.y, {8, 1}, {5, 7, 0, 0, 0.7f, 0, 0, 0});
  m.y.set_lod({{0, 4, 8}});
  std::vector<float> scores(8 * 4);
  for (size_t i = 0; i < scores.size(); ++i) scores[i] = static_cast<float>(i);
  Fill(&m.x, {8, 4}, scores);
  // Four query sequences meet two key sequences, so query sequence q takes key sequence q % 2.
  m.x.set_lod({{0, 2, 4, 6, 8}});
  RunX86("search_attention_padding_mask", m.Param());
  EXPECT_EQ(std::vector<int>(m.pad_begin.data<int>(), m.pad_begin.data<int>() + 2),
            (std::vector<int>{2, 0}));
  const auto got = Floats(m.out);
  for (int r = 0; r < 8; ++r) {
    // r / 2 is the query sequence of row r. Row 5 is in sequence 2, which takes the first keys:
    // columns 0 and 1 keep 20 and 21, and columns 2 and 3 become -100.
    const int from = (r / 2) % 2 == 0 ? 2 : 0;
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(got[r * 4 + c], c >= from ? -100.0f : scores[r * 4 + c]) << r << " " << c;
    }
  }
}

// Offsets and sizes are 64-bit: query sequences past 2^31 - 1 rows are
// masked (rows of no key positions here, so nothing is held or written).
TEST(X86AttentionPaddingMaskTest, QueriesPastThirtyTwoBitRows) {
  const int64_t rows = (int64_t{1} << 31) + 2;
  // rows is even, so two equal halves end exactly at the last row, and the second sequence ends
  // past 2^31 - 1.
  const uint64_t half = static_cast<uint64_t>(rows) / 2;
  Mask m;
  m.y.Resize(std::vector<int64_t>{0, 1});
  m.y.set_lod({{0, 0}});
  m.x.Resize(std::vector<int64_t>{rows, 0});
  m.x.set_lod({{0, half, 2 * half}});
  RunX86("search_attention_padding_mask", m.Param());
  EXPECT_EQ(m.pad_begin.dims().Vectorize(), (std::vector<int64_t>{1}));
  // A key sequence of no positions still gets an entry, and its padding begins at 0.
  EXPECT_EQ(m.pad_begin.data<int>()[0], 0);
  EXPECT_EQ(m.out.dims().Vectorize(), (std::vector<int64_t>{rows, 0}));
}

TEST(X86AttentionPaddingMaskTest, RefusesWhatWouldIndexOutside) {
  // Each case breaks one relation: a key sequence must exist to be taken in turn, the 4 score
  // columns must match the key length, and the offsets must end within the rows of X and the
  // values of Y.
  const struct {
    const char* name;
    std::vector<int64_t> x_dims;
    LoD x_lod;
    int64_t y_values;
    LoD y_lod;
  } cases[] = {{"no key sequence", {8, 4}, {{0, 2, 4, 6, 8}}, 8, {{0}}},
               {"scores wider than the keys", {8, 5}, {{0, 2, 4, 6, 8}}, 8, {{0, 4, 8}}},
               {"fewer rows than the sequences", {6, 4}, {{0, 2, 4, 6, 8}}, 8, {{0, 4, 8}}},
               {"keys shorter than their count", {8, 4}, {{0, 2, 4, 6, 8}}, 7, {{0, 4, 8}}},
               {"no query LoD", {8, 4}, {}, 8, {{0, 4, 8}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mask m;
    Fill(&m.y, {c.y_values, 1}, std::vector<float>(c.y_values, 0));
    m.y.set_lod(c.y_lod);
    Fill(&m.x, c.x_dims, std::vector<float>(c.x_dims[0] * c.x_dims[1], 1));
    m.x.set_lod(c.x_lod);
    EXPECT_ANY_THROW(RunX86("search_attention_padding_mask", m.Param()));
    EXPECT_FALSE(m.out.IsInitialized());
  }
}

// Owns the tensors of one product. An alpha of 0.5 instead of 1 makes a kernel that ignores the
// scale fail the comparison.
struct Aligned {
  TensorLite x, y, out;
  operators::MatMulParam Param(bool tx, bool ty) {
    operators::MatMulParam p;
    p.x = &x;
    p.y = &y;
    p.output = &out;
    p.transpose_X = tx;
    p.transpose_Y = ty;
    p.alpha = 0.5f;
    return p;
  }
};

TEST(X86SearchAlignedMatMulTest, OneProductPerSequencePairEitherWayRound) {
  for (bool tx : {false, true}) {
    for (bool ty : {false, true}) {
      SCOPED_TRACE(std::to_string(tx) + std::to_string(ty));
      // Op(X) is 3 × 4 and op(Y) 4 × 5 for each of the two sequences.
      const int64_t xr = tx ? 4 : 3, xc = tx ? 3 : 4, yr = ty ? 5 : 4, yc = ty ? 4 : 5;
      Aligned a;
      const auto xs = Spread(2 * xr * xc, 0.5f, 7), ys = Spread(2 * yr * yc, 0.25f, 6);
      Fill(&a.x, {2 * xr, xc}, xs);
      // Offsets count rows as stored, before any transpose: a transposed X has 4 rows per sequence
      // though op(X) has 3.
      a.x.set_lod({{0, uint64_t(xr), uint64_t(2 * xr)}});
      Fill(&a.y, {2 * yr, yc}, ys);
      a.y.set_lod({{0, uint64_t(yr), uint64_t(2 * yr)}});
      a.out.Resize(std::vector<int64_t>{6, 5});
      RunX86("search_aligned_mat_mul", a.Param(tx, ty));
      const auto got = Floats(a.out);
      for (int b = 0; b < 2; ++b) {
        for (int i = 0; i < 3; ++i) {
          for (int j = 0; j < 5; ++j) {
            double want = 0;
            for (int k = 0; k < 4; ++k) {
              // Each sequence holds 12 values of X and 20 of Y. A transposed operand is read with
              // its indexes swapped, so op(X)[i][k] is found at stored row k, column i.
              const double xv = tx ? xs[b * 12 + k * 3 + i] : xs[b * 12 + i * 4 + k];
              const double yv = ty ? ys[b * 20 + j * 4 + k] : ys[b * 20 + k * 5 + j];
              want += xv * yv;
            }
            // The products are stacked by sequence, 3 rows of 5 each: b = 1, i = 2, j = 4 is value
            // 29, the last of 30.
            EXPECT_NEAR(got[(b * 3 + i) * 5 + j], 0.5 * want, 1e-6) << b << i << j;
          }
        }
      }
    }
  }
}

TEST(X86SearchAlignedMatMulTest, RefusesUnalignedOrUnpairedBatches) {
  // X has 6 rows of 4 and Y 8 rows. An extra Y sequence is refused even when it is empty, and Y
  // sequences of 2 rows cannot multiply X's 4 columns.
  const struct {
    const char* name;
    LoD x_lod, y_lod;
    int64_t y_cols;
  } cases[] = {{"sequences of other lengths", {{0, 2, 6}}, {{0, 4, 8}}, 5},
               {"more Y sequences", {{0, 3, 6}}, {{0, 4, 8, 8}}, 5},
               {"inner sizes differ", {{0, 3, 6}}, {{0, 2, 4}}, 5},
               {"past the rows", {{0, 4, 8}}, {{0, 4, 8}}, 5},
               {"no sequence", {{0}}, {{0}}, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Aligned a;
    Fill(&a.x, {6, 4}, Spread(24, 1, 3));
    a.x.set_lod(c.x_lod);
    Fill(&a.y, {8, c.y_cols}, Spread(8 * c.y_cols, 1, 3));
    a.y.set_lod(c.y_lod);
    // Out has the shape of a valid run but no memory yet, so the check below shows that the
    // refusal came before any was taken.
    a.out.Resize(std::vector<int64_t>{6, 5});
    EXPECT_ANY_THROW(RunX86("search_aligned_mat_mul", a.Param(false, false)));
    EXPECT_FALSE(a.out.IsInitialized());
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
