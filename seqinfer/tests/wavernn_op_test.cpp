// The sample-level vocoder against the reference: float weights, exact int8
// products and the fast products whose 16-bit pairs clip, after seeding;
// chunked calls against one call, the pair's restart, zero rows; the fast
// kernel, the row sums and the split layout on their own; refused models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "decoder_models.h"
#include "kesto_instance.h"
#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/core/tensor.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::Buffer;
using zur_eredi::mobile::KestoDataType;
using zur_eredi::mobile::KestoQuantizationType;
using zur_eredi::mobile::Shape;
using zur_eredi::mobile::Tensor;

// An int8 [in, out] weight with one scale per output column.
OpInput int8_input(const std::string& name, std::vector<int32_t> dims, const std::vector<float>& q,
                   const std::vector<float>& scales) {
  std::vector<uint8_t> bytes;
  // The step through int8_t matters: converting a negative float straight to uint8_t is undefined,
  // while int8_t to uint8_t keeps the bit pattern.
  for (float v : q) bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(v)));
  const auto s = float_bytes(scales);
  bytes.insert(bytes.end(), s.begin(), s.end());
  return OpInput{name, std::move(dims), bytes, 3, 3, 2};
}

// The order of the inputs is fixed: x is 0, the five layers are 1 to 5, then w, bias and fine_bias
// are 6 to 8. Other tests replace inputs by these indices. With int8 set only the five layers are
// quantised, with their scales under the keys s0 to s4; the last three stay float.
OpModel vocoder_model(const NamedCase& c, const std::string& mode, bool int8 = false) {
  const int32_t H = c.i("H"), C = c.i("C");
  const std::vector<std::vector<int32_t>> shapes = {{2 * H, 6 * H}, {H, H}, {H, C}, {H, H}, {H, C}};
  const char* const names[] = {"w_r", "w_o1", "w_o2", "w_o3", "w_o4"};
  OpModel m{"wavernn", {OpInput::Fed("x")}};
  for (int k = 0; k < 5; ++k) {
    const std::string key = "w" + std::to_string(k);
    m.inputs.push_back(int8
                           ? int8_input(names[k], shapes[k], c.f(key), c.f("s" + std::to_string(k)))
                           : OpInput::Const(names[k], shapes[k], c.f(key)));
  }
  m.inputs.push_back(OpInput::Const("w", {2, 6 * H}, c.f("w")));
  m.inputs.push_back(OpInput::Const("bias", {6 * H}, c.f("bias")));
  m.inputs.push_back(OpInput::Const("fine_bias", {3 * H}, c.f("fine_bias")));
  m.attrs = {AttrSpec::Str("mode", mode)};
  return m;
}

// Runs `rows` rows of x from `first` through the function interface.
std::vector<float> samples(void* handle, const NamedCase& c, int32_t first, int32_t rows) {
  using namespace zur_eredi;
  const int32_t W = 6 * c.i("H");
  const std::vector<float> all = c.f("x");
  // The slice is first * W to (first + rows) * W, formed in 64 bits; the case must hold at least
  // first + rows rows.
  const std::vector<float> x(all.begin() + int64_t{first} * W,
                             all.begin() + int64_t{first + rows} * W);
  const char* names[] = {"x"};
  const void* datas[] = {x.data()};
  const int32_t types[] = {kKestoFloat32}, ranks[] = {2}, dims[] = {rows, W};
  EXPECT_EQ(kesto_inference(handle, 1, names, datas, types, ranks, dims), KESTO_SUCCESS);
  // At least one element is allocated so that data() points at real storage when rows is 0; the
  // resize below restores the true count.
  std::vector<float> y(static_cast<size_t>(std::max(rows, 1)));
  const char* out_names[] = {"y0"};
  void* out_datas[] = {y.data()};
  const int32_t out_dims[] = {rows, 1};
  EXPECT_EQ(kesto_get_output_data(handle, 1, out_names, out_datas, types, ranks, out_dims),
            KESTO_SUCCESS);
  y.resize(static_cast<size_t>(rows));
  return y;
}

TEST(WavernnOpTest, SeededSamplesFollowTheReferenceWholeAndChunked) {
  struct Case {
    const char* name;
    const char* mode;
    bool int8;
    const char* want;
  } cases[] = {
      {"float", "fast", false, "y"},  // float weights run the exact products
      {"int8", "normal", true, "y_normal"},
      {"int8", "fast", true, "y_fast"},  // pairs clipped to 16 bits
  };
  for (const Case& k : cases) {
    const std::string what = std::string(k.name) + " " + k.mode;
    // Both int8 modes load the same case and differ only in the reference they are held against.
    const NamedCase c = layer_case("wavernn", k.name);
    const int32_t T = c.i("T");
    const uint32_t seed = static_cast<uint32_t>(c.i("seed"));
    KestoInstance inst(vocoder_model(c, k.mode, k.int8).build());
    ASSERT_NE(inst.handle, nullptr) << what;
    ASSERT_EQ(zur_eredi::kesto_set_random_seed(inst.handle, seed), zur_eredi::KESTO_SUCCESS);
    // Samples are whole numbers, so they are compared exactly. They also feed back into later
    // steps, so one different draw can change everything after it.
    EXPECT_EQ(samples(inst.handle, c, 0, T), c.f(k.want)) << what;
    // The same seed from cleared states repeats the samples, in two calls.
    ASSERT_EQ(zur_eredi::kesto_clear_state(inst.handle), zur_eredi::KESTO_SUCCESS);
    // The first run has moved the random engine on, so the seed is set again along with the
    // cleared states.
    ASSERT_EQ(zur_eredi::kesto_set_random_seed(inst.handle, seed), zur_eredi::KESTO_SUCCESS);
    // The second call must continue from the states and the engine position the first one leaves
    // after 13 rows, so T has to be above 13.
    std::vector<float> chunked = samples(inst.handle, c, 0, 13);
    const std::vector<float> rest = samples(inst.handle, c, 13, T - 13);
    chunked.insert(chunked.end(), rest.begin(), rest.end());
    EXPECT_EQ(chunked, c.f(k.want)) << what << " chunked";
  }
}

// The graph refuses inputs without rows, so a call always draws; the flag
// restarts the fed-back pair alone, once.
TEST(WavernnOpTest, TheOneShotRestartZeroesThePairAlone) {
  const NamedCase c = layer_case("wavernn", "float");
  const int32_t T = c.i("T"), W = 6 * c.i("H");
  const std::vector<float> x = c.f("x");
  OpGraph g(vocoder_model(c, "normal"));
  ASSERT_NE(g.graph, nullptr);
  g.graph->_random_engine.seed(static_cast<uint32_t>(c.i("seed")));
  ASSERT_TRUE(g.run({{std::vector<float>(x.begin(), x.begin() + 13 * W), {13, W}}}));
  // The pair must be nonzero before the restart, or zeroing it would prove nothing.
  EXPECT_NE(g.state(1), (std::vector<float>{0.0f, 0.0f}));
  g.graph->_sample_restart = true;
  ASSERT_TRUE(g.run({{std::vector<float>(x.begin() + 13 * W, x.end()), {T - 13, W}}}));
  // The run itself lowers the flag, so a further run would go on from the pair as usual.
  EXPECT_FALSE(g.graph->_sample_restart);
  // y() holds only the second run, so it is compared with the reference from row 13 on. The
  // recurrent state is carried over from the first run; only the pair starts again from zero.
  EXPECT_EQ(g.y(), rows_of(c.f("y_restart"), 1, 13, T - 13));
}

// An int8 weight of `n` rows of `k` values, one scale a row.
struct Int8Weight {
  // The buffer holds n * k int8 values and, at int8_scale_offset, n float scales. q keeps the
  // values as int32 in their first order, so tests can still compute from them after the tensor's
  // bytes have been rearranged. value is called twice per element and must return the same number
  // both times.
  Int8Weight(int32_t n, int32_t k, const std::function<int8_t(int32_t, int32_t)>& value,
             float scale)
      : t(std::make_shared<Buffer>(zur_eredi::mobile::int8_scale_offset(int64_t{n} * k) + 4 * n),
          Shape{n, k}, KestoDataType::INT8, KestoQuantizationType::KESTO_COL) {
    for (int32_t r = 0; r < n; ++r)
      for (int32_t j = 0; j < k; ++j) {
        t.data<int8_t>()[r * k + j] = value(r, j);
        q.push_back(value(r, j));
      }
    std::vector<float> s(static_cast<size_t>(n), scale);
    std::memcpy(t.data<uint8_t>() + zur_eredi::mobile::int8_scale_offset(int64_t{n} * k), s.data(),
                4 * n);
  }
  Tensor t;
  std::vector<int32_t> q;
};

TEST(WavernnOpTest, TheFastProductClipsPairsOnlyWhereWidthsAreMultiplesOf16) {
  using zur_eredi::mobile::GemmContext;
  struct Case {
    const char* what;
    int32_t n, k;
    std::function<int8_t(int32_t, int32_t)> w;
    std::function<float(int32_t)> a;
    // True only where some pair is known to leave 16 bits. In the first case row 0 has weights of
    // 127 and activations of 127 + 128 = 255, so a pair is 2 * 255 * 127 = 64770; row 2, with
    // weights of 47, reaches 23970 and is not clipped.
    bool must_clip;
  } cases[] = {
      {"pairs of 127 at full activations clip", 5, 16,
       [](int32_t r, int32_t) { return int8_t(127 - 40 * r); }, [](int32_t) { return 1.0f; }, true},
      {"mixed signs, 32 wide", 6, 32,
       [](int32_t r, int32_t j) { return int8_t((j * 37 + r * 11) % 255 - 127); },
       [](int32_t j) { return 0.1f * static_cast<float>((j * 7) % 13) - 0.6f; }, false},
      {"width 8 is exact", 3, 8, [](int32_t, int32_t) { return int8_t(127); },
       [](int32_t) { return 1.0f; }, false},
  };
  for (const Case& c : cases) {
    Int8Weight w(c.n, c.k, c.w, 0.01f);
    std::vector<float> a(static_cast<size_t>(c.k)), out(static_cast<size_t>(c.n));
    for (int32_t j = 0; j < c.k; ++j) a[j] = c.a(j);
    auto ctx = std::make_unique<GemmContext>();
    std::vector<int32_t> bias;
    // The bias is 128 times each row's sum and has to be collected before the product, which uses
    // it to take the offset of the activations out again.
    zur_eredi::mobile::kesto_collect_bias(&w.t, bias);
    ASSERT_TRUE(zur_eredi::mobile::kesto_gemm_fast(
        zur_eredi::mobile::make_matrix<const float>(a.data(), 1, c.k), &w.t,
        zur_eredi::mobile::make_matrix(out.data(), 1, c.n), ctx, bias))
        << c.what;
    // The rule written out: quantise, offset, pair, clip, undo the offset.
    float m = 0.0f;
    // The largest magnitude maps to 127. At least one activation must be nonzero, since m is the
    // divisor below.
    for (float v : a) m = std::max(m, std::fabs(v));
    const float u = 127.0f / m;
    bool clipped = false;
    for (int32_t r = 0; r < c.n; ++r) {
      int64_t exact = 0, acc = 0;
      for (int32_t j = 0; j < c.k; j += 2) {
        int32_t pair = 0;
        for (int32_t d = 0; d < 2; ++d) {
          // Adding half with the sign of the value and then truncating rounds to nearest, with
          // halves away from zero: -2.7 becomes -3.2 and then -3.
          const float h = a[j + d] < 0.0f ? -0.5f : 0.5f;
          const int32_t q = static_cast<int32_t>(a[j + d] * u + h);
          exact += int64_t{q} * w.q[r * c.k + j + d];
          // The offset moves q from -127 to 127 into 1 to 255, the range of an unsigned byte.
          pair += (q + 128) * w.q[r * c.k + j + d];
        }
        // The offset is taken out after the clip, so the loss stays in the sum. For two weights of
        // 127 at full activation this adds 32767 - 128 * 254 = 255, where the exact pair is 2 *
        // 127 * 127 = 32258.
        acc += std::clamp(pair, -32768, 32767) - 128 * (w.q[r * c.k + j] + w.q[r * c.k + j + 1]);
      }
      // Width 8 is held against the exact sum, although its pairs of 127 would clip under the rule
      // for multiples of 16.
      const int64_t want = c.k % 16 == 0 ? acc : exact;
      clipped = clipped || want != exact;
      EXPECT_FLOAT_EQ(out[r], static_cast<float>(want) * (1.0f / u) * 0.01f) << c.what << " " << r;
    }
    // Where must_clip is false nothing is claimed either way; only the outputs are compared.
    if (c.must_clip) EXPECT_TRUE(clipped) << c.what;
  }
}

TEST(WavernnOpTest, RowSumsAndTheSplitLayout) {
  // 3 rows of 5: halves of 2 (columns 0-1 and 2-3; the odd one is in none).
  Int8Weight w(
      3, 5, [](int32_t r, int32_t j) { return int8_t(r * 10 + j - 7); }, 1.0f);
  // Row 0 is -7, -6, -5, -4, -3, so its sums are 128 * -25 = -3200 for the whole row, 128 * -13 =
  // -1664 for the first half and 128 * -9 = -1152 for the second.
  std::vector<int32_t> all, first, second;
  zur_eredi::mobile::kesto_collect_bias(&w.t, all);
  zur_eredi::mobile::kesto_collect_half_bias(&w.t, first, true);
  zur_eredi::mobile::kesto_collect_half_bias(&w.t, second, false);
  for (int32_t r = 0; r < 3; ++r) {
    const int32_t* q = w.q.data() + r * 5;
    EXPECT_EQ(all[r], 128 * (q[0] + q[1] + q[2] + q[3] + q[4])) << r;
    EXPECT_EQ(first[r], 128 * (q[0] + q[1])) << r;
    EXPECT_EQ(second[r], 128 * (q[2] + q[3])) << r;
  }
  EXPECT_FALSE(zur_eredi::mobile::kesto_reorder_for_async(&w.t));  // odd width: untouched
  EXPECT_EQ(w.t.data<int8_t>()[1], w.q[1]);
  Int8Weight e(
      3, 4, [](int32_t r, int32_t j) { return int8_t(r * 4 + j); }, 1.0f);
  ASSERT_TRUE(zur_eredi::mobile::kesto_reorder_for_async(&e.t));
  // The left halves of all rows come first, then the right halves, while the shape stays [3, 4].
  // Code that reads the weight afterwards cannot tell the layout from the shape.
  const std::vector<int8_t> want = {0, 1, 4, 5, 8, 9, 2, 3, 6, 7, 10, 11};
  EXPECT_EQ(std::vector<int8_t>(e.t.data<int8_t>(), e.t.data<int8_t>() + 12), want);
  EXPECT_EQ(e.t.shape(), (Shape{3, 4}));
  // A weight of higher rank splits the matrix of its first two extents.
  Int8Weight deep(
      3, 4, [](int32_t r, int32_t j) { return int8_t(r * 4 + j); }, 1.0f);
  deep.t._shape = Shape{3, 4, 1};
  ASSERT_TRUE(zur_eredi::mobile::kesto_reorder_for_async(&deep.t));
  EXPECT_EQ(std::vector<int8_t>(deep.t.data<int8_t>(), deep.t.data<int8_t>() + 12), want);
  EXPECT_EQ(deep.t.shape(), (Shape{3, 4, 1}));
}

// The fuzzers' models sample in range: coarse × 256 + fine, both classes
// below C.
TEST(WavernnOpTest, TheFuzzModelsSampleInRange) {
  for (const bool int8 : {false, true}) {
    const int32_t H = int8 ? 8 : 3, C = int8 ? 6 : 5;
    KestoInstance k(wavernn_model(int8, H, C));
    ASSERT_NE(k.handle, nullptr) << int8;
    // samples() reads only H and x from the case, so these two keys are enough.
    NamedCase c;
    c.a["H"] = {static_cast<double>(H)};
    std::vector<double> x(static_cast<size_t>(20 * 6 * H));
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.7 * static_cast<double>(i));
    c.a["x"] = x;
    for (float y : samples(k.handle, c, 0, 20)) {
      // A sample of 515 is 2 * 256 + 3, so the division gives coarse 2 and the remainder fine 3.
      // The cast back to float checks that the sample is a whole number.
      const int v = static_cast<int>(y);
      EXPECT_EQ(static_cast<float>(v), y) << int8;
      EXPECT_LT(v / 256, C) << int8;
      EXPECT_LT(v % 256, C) << int8;
    }
  }
}

// The previous values' weights are read as two rows of 6H whatever their
// rank: [2, 6H, 1] samples as [2, 6H] does. The mode is read before the
// output layers' shapes are held against H and C.
TEST(WavernnOpTest, TheInputWeightsTakeAnyRank) {
  const NamedCase c = layer_case("wavernn", "float");
  const int32_t H = c.i("H"), T = c.i("T");
  OpModel m = vocoder_model(c, "fast");
  // Index 6 is w. The extra extent of 1 leaves the number and order of its values alone, so the
  // samples must equal the same reference.
  m.inputs[6].dims = {2, 6 * H, 1};
  KestoInstance inst(m.build());
  ASSERT_NE(inst.handle, nullptr);
  ASSERT_EQ(zur_eredi::kesto_set_random_seed(inst.handle, static_cast<uint32_t>(c.i("seed"))),
            zur_eredi::KESTO_SUCCESS);
  EXPECT_EQ(samples(inst.handle, c, 0, T), c.f("y"));

  OpModel layers = vocoder_model(c, "slow");
  // Both second layers change together, so they still agree with each other.
  for (size_t k : {3u, 5u}) layers.inputs[k].dims = {H, c.i("C"), 1};
  expect_fed_refused_exactly(layers, {}, "invalid mode slow");
}

TEST(WavernnOpTest, RefusedModelsAndInputs) {
  const NamedCase c = layer_case("wavernn", "float");  // H 5, C 12
  const int32_t H = c.i("H");
  const OpModel base = vocoder_model(c, "normal");
  // Works on a copy of base, so a change made for one case does not reach the others.
  const auto with = [&](const std::function<void(OpModel&)>& change) {
    OpModel m = base;
    change(m);
    return m;
  };
  const auto weight = [&](size_t k, std::vector<int32_t> dims) {
    return with([=](OpModel& m) {
      int64_t n = 1;
      for (int32_t d : dims) n *= d;
      m.inputs[k] = OpInput::Const(m.inputs[k].name, dims, std::vector<float>(n, 0.1f));
    });
  };
  // Cases that share a check are set apart by size. With H = 5, w_r needs 30 * 30 / 3 = 300
  // values: [5, 30] has 150 and fails the count, while [5, 60] has 300 and is caught only by its
  // shape.
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"eight inputs", with([](OpModel& m) { m.inputs.pop_back(); }),
       "_inputs.size() == 9u was not true."},
      {"gate width 32", weight(6, {2, 32}), "w_width % 6 == 0 was not true."},
      {"three input rows", weight(6, {3, 6 * H}), "w->size(0) == 2 was not true."},
      {"bias", weight(7, {6 * H - 1}), "bias->size() == w_width was not true."},
      {"fine bias", weight(8, {6 * H}), "fine_bias->size() == w_width / 2 was not true."},
      {"recurrent size", weight(1, {H, 6 * H}),
       "w_r->size() == w_width * w_width / 3 was not true."},
      {"first layers differ", weight(4, {H, H + 1}),
       "w_o1->shape() == w_o3->shape() was not true."},
      {"second layers differ", weight(5, {H, 13}), "w_o2->shape() == w_o4->shape() was not true."},
      {"mode in capitals", with([](OpModel& m) { m.attrs = {AttrSpec::Str("mode", "FAST")}; }),
       "invalid mode FAST"},
      {"one class", with([&](OpModel& m) {
         // w_o2 and w_o4 get the same shape, so the check that they agree passes and the class
         // count is what gets refused.
         m.inputs[3] = OpInput::Const("w_o2", {H, 1}, std::vector<float>(H, 0.1f));
         m.inputs[5] = OpInput::Const("w_o4", {H, 1}, std::vector<float>(H, 0.1f));
       }),
       "_num_classes >= 2 was not true."},
      {"recurrent [H, 12H]", weight(1, {H, 12 * H}), "w_r is [2H, 6H]"},
      {"output layers of H + 1", with([&](OpModel& m) {
         // w_o1 and w_o3 change together for the same reason, which leaves only the comparison
         // with H to fail.
         m.inputs[2] = OpInput::Const("w_o1", {H, H + 1}, std::vector<float>(H * (H + 1), 0.1f));
         m.inputs[4] = OpInput::Const("w_o3", {H, H + 1}, std::vector<float>(H * (H + 1), 0.1f));
       }),
       "w_o1 is [H, H]"},
  };
  for (const Case& k : cases) expect_fed_refused(k.m, {}, k.report);
  expect_fed_refused(base, {{std::vector<float>(12, 0.1f), {2, 6}}},
                     "x->size(1) == w->size(1) was not true.");
  // Fast mode wants every layer in int8, at every call.
  const NamedCase q = layer_case("wavernn", "int8");
  OpModel mixed = vocoder_model(q, "fast", true);
  // Only w_o1 turns to float. The graph still builds, as asserted below, and the refusal comes
  // when it runs.
  mixed.inputs[2] = OpInput::Const("w_o1", {16, 16}, std::vector<float>(256, 0.1f));
  ReportCapture log;
  OpGraph g(mixed);
  ASSERT_NE(g.graph, nullptr) << log.all();
  const std::vector<float> x(96, 0.1f);
  // Two runs must give two refusals, so the check may not be done once and then remembered as
  // passed.
  EXPECT_FALSE(g.run({{x, {1, 96}}}));
  EXPECT_FALSE(g.run({{x, {1, 96}}}));
  int32_t refusals = 0;
  for (const std::string& l : log.reports())
    refusals +=
        l.find("w_o1->data_type() == KestoDataType::INT8 was not true.") != std::string::npos;
  EXPECT_EQ(refusals, 2) << log.all();
}

}  // namespace
}  // namespace seqinfer_test
