// The whole-utterance decoder with a residual second stack against the
// reference: plain, key-memory, doubled-frame and fixed-length models over
// two calls, the dropout rows past the table's end, the stop test and the
// frame limit, and the refused models and inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "decoder_models.h"
#include "kesto_instance.h"
#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/operators/tacotron_steps.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

// The two braces fill the first two fields, and the list goes into ss afterwards. The random_tanh,
// append_style, double_frame, fixed_length and wrap attribute sets all use this for their prenet
// activations, with one name per prenet layer.
AttrSpec names(std::string n, std::vector<std::string> v) {
  AttrSpec a{std::move(n), 6};
  a.ss = std::move(v);
  return a;
}

// The attributes the generator gave each case.
std::vector<AttrSpec> case_attrs(const std::string& name) {
  // Chosen by exact name. A name that matches none of the tests falls through to the wrap
  // attributes at the end, so a misspelt case name builds a wrap model instead of failing here. In
  // each set prenet_act_type and elu_alpha hold prenet_layer_num entries; shorter lists are
  // refused, as RefusedModelsAndInputs checks.
  if (name == "random_tanh")
    return {AttrSpec::Int("prenet_layer_num", 2),        names("prenet_act_type", {"tanh", "elu"}),
            AttrSpec::Floats("elu_alpha", {1.0f, 0.5f}), AttrSpec::Int("f_lstm_layer_num", 2),
            AttrSpec::Int("s_lstm_layer_num", 1),        AttrSpec::Float("dropout_rate", 0.5f),
            AttrSpec::Int("attention_kernel", 3),        AttrSpec::Float("inv_temperature", 2.0f),
            AttrSpec::Int("norm_e_weights", 1),          AttrSpec::Int("use_random", 1),
            AttrSpec::Str("attention_act_type", "tanh"), AttrSpec::Float("zoneout_cell", 0.1f),
            AttrSpec::Float("zoneout_outputs", 0.3f),    AttrSpec::Int("unfold_factor", 2)};
  // Key-memory form: is_append_style goes with a second fed input, which has_extra must also
  // report for this name. use_random and zoneout_cell are left out, so their defaults are
  // exercised here.
  if (name == "append_style")
    return {AttrSpec::Int("prenet_layer_num", 1),     names("prenet_act_type", {"relu"}),
            AttrSpec::Floats("elu_alpha", {1.0f}),    AttrSpec::Int("f_lstm_layer_num", 1),
            AttrSpec::Int("s_lstm_layer_num", 2),     AttrSpec::Float("dropout_rate", 0.5f),
            AttrSpec::Int("attention_kernel", 4),     AttrSpec::Int("has_append_gemm", 0),
            AttrSpec::Int("is_append_style", 1),      AttrSpec::Str("attention_act_type", "relu"),
            AttrSpec::Float("zoneout_outputs", 0.2f), AttrSpec::Int("unfold_factor", 3)};
  if (name == "double_frame")  // the default rate of 1: no dropout
    return {AttrSpec::Int("prenet_layer_num", 1),    names("prenet_act_type", {"sigmoid"}),
            AttrSpec::Floats("elu_alpha", {1.0f}),   AttrSpec::Int("f_lstm_layer_num", 1),
            AttrSpec::Int("attention_kernel", 1),    AttrSpec::Float("inv_temperature", 0.5f),
            AttrSpec::Int("use_random", 1),          AttrSpec::Float("zoneout_cell", 0.3f),
            AttrSpec::Float("zoneout_outputs", 0.1f)};
  // Three prenet layers, so three activation names and three alphas. is_fixed_length makes the
  // second fed input a duration score, whose row count sets the number of steps.
  if (name == "fixed_length")
    return {AttrSpec::Int("prenet_layer_num", 3),
            names("prenet_act_type", {"relu", "softsign", "none"}),
            AttrSpec::Floats("elu_alpha", {1.0f, 1.0f, 1.0f}),
            AttrSpec::Int("f_lstm_layer_num", 1),
            AttrSpec::Int("s_lstm_layer_num", 1),
            AttrSpec::Float("dropout_rate", 0.3f),
            AttrSpec::Int("attention_kernel", 2),
            AttrSpec::Float("inv_temperature", 1.5f),
            AttrSpec::Int("norm_e_weights", 1),
            AttrSpec::Int("use_random", 1),
            AttrSpec::Int("is_fixed_length", 1),
            AttrSpec::Str("attention_act_type", "sigmoid"),
            AttrSpec::Float("zoneout_cell", 0.2f),
            AttrSpec::Float("zoneout_outputs", 0.2f),
            AttrSpec::Int("unfold_factor", 2)};
  // wrap
  return {AttrSpec::Int("prenet_layer_num", 2),        names("prenet_act_type", {"relu", "relu"}),
          AttrSpec::Floats("elu_alpha", {1.0f, 1.0f}), AttrSpec::Int("f_lstm_layer_num", 1),
          AttrSpec::Int("has_append_gemm", 0),         AttrSpec::Float("dropout_rate", 0.5f),
          AttrSpec::Int("attention_kernel", 3),        AttrSpec::Int("use_random", 1)};
}

// Must agree with case_attrs: these are the two names whose attributes ask for a second fed input.
// decoder_model and fed_of both consult it, so the inputs declared and the inputs fed stay matched
// in number and order.
bool has_extra(const std::string& name) { return name == "append_style" || name == "fixed_length"; }

// The case's model; its stop bias is the reference's, far from firing,
// unless `stop` says otherwise.
OpModel decoder_model(const NamedCase& c, const std::string& name, std::vector<float> stop = {}) {
  // Fed inputs come first and the weights follow in the generator's order, w1 to wn. With one fed
  // input a weight's index in m.inputs equals its number; with "extra" present it is one higher,
  // which matters to code that edits a weight by index.
  OpModel m{"tacotron_decoder_v3", {OpInput::Fed("memory")}};
  if (has_extra(name)) m.inputs.push_back(OpInput::Fed("extra"));
  const int n = c.i("inputs");
  for (int i = 1; i <= n; ++i)
    m.inputs.push_back(OpInput::Const("w" + std::to_string(i),
                                      c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  // The stop bias is taken to be the last input and is replaced there. The fixed_length model is
  // left out, so its last input keeps the reference's values and a `stop` argument has no effect
  // on it.
  if (name != "fixed_length") {
    // An empty `stop` means Z values of -60, whose sigmoid is about 1e-26, so the frame limit ends
    // decoding. A caller's own vector must hold Z values, because the shape is fixed to {Z}
    // whatever its length.
    if (stop.empty()) stop.assign(c.i("Z"), -60.0f);
    m.inputs.back() = OpInput::Const("b_stop", {c.i("Z")}, stop);
  }
  m.attrs = case_attrs(name);
  return m;
}

std::vector<Fed> fed_of(const NamedCase& c, const std::string& name) {
  // Memory goes first as [T, D], then the extra input if the case has one, in the order
  // decoder_model declares them.
  std::vector<Fed> fed = {{c.f("memory"), {c.i("T"), c.i("D")}}};
  if (has_extra(name)) fed.push_back({c.f("extra"), c.ints("extra_dims")});
  return fed;
}

// The alignment is read from a tensor the graph holds, not from the op's output. g.graph must be
// non-null and a run must have filled the tensor. The values are copied into a vector, so they can
// still be compared after a later run.
std::vector<float> alignment_of(const OpGraph& g) {
  const auto& t = *g.graph->_alignment_out;
  const float* p = t.data<const float>();
  return std::vector<float>(p, p + t.size());
}

// Copies the first _ndim entries of _dims, so the rank is compared along with the sizes.
std::vector<int32_t> alignment_dims(const OpGraph& g) {
  const auto& s = g.graph->_alignment_out->shape();
  return std::vector<int32_t>(s._dims, s._dims + s._ndim);
}

// With "norm_e_weights" every tanh value is multiplied by 1/sqrt(A) before
// the product with v_attention and the sum, not the sum afterwards. Rows
// are chosen where the two orders round apart.
TEST(TacotronDecoderV3OpTest, NormalisedEnergiesScaleEveryValueBeforeTheSum) {
  using zur_eredi::mobile::make_matrix;
  namespace tacotron = zur_eredi::mobile::tacotron;
  const int32_t T = 4, A = 3;
  const float v[A] = {0.731f, -1.377f, 2.113f};
  // About 0.57735. The root is taken in double and rounded to float once.
  const float n = static_cast<float>(1.0 / std::sqrt(3.0));
  std::vector<float> e = {0.31f, -0.77f, 1.9f, 0.05f, 0.61f, -1.3f,
                          2.7f,  -0.2f,  0.9f, -0.4f, 0.13f, 0.66f};
  // The expected sums are built from whatever e holds after the call, so the test pins down the
  // scaling and the summation order, not the tanh itself.
  const std::vector<float> zeros(T * A, 0.0f), q(A, 0.0f);
  std::vector<float> alignment(T);
  // A view onto e, not a copy: the call below writes its tanh values through it, and the loop
  // after it reads them from e. Reading e before the call would give the raw energies.
  auto energies = make_matrix(e.data(), T, A);
  tacotron::score_scaled_values(energies, make_matrix(zeros.data(), T, A),
                                make_matrix(const_cast<float*>(q.data()), 1, A), v, n,
                                make_matrix(alignment.data(), 1, T));
  int apart = 0;
  for (int32_t t = 0; t < T; ++t) {
    // e now holds the tanh values the sums read.
    float want = 0.0f, after = 0.0f;
    // The comparison is exact, so the rounding order counts. `want` rounds (e * n) * v and adds in
    // column order from zero, while `after` adds the unscaled products and is multiplied by n once
    // at the end.
    for (int32_t a = 0; a < A; ++a) {
      want += e[t * A + a] * n * v[a];
      after += e[t * A + a] * v[a];
    }
    EXPECT_EQ(alignment[t], want) << t;
    // Counts the rows where scaling the finished sum gives a different float. If no row differed,
    // the exact comparison would pass for either order and prove nothing, hence the final check
    // that there is at least one.
    apart += after * n != want;
  }
  EXPECT_GT(apart, 0);
}

// Three runs on one graph. The first starts from a new graph's state, the second from what the
// first left behind, and the third must repeat the first once the state is cleared.
TEST(TacotronDecoderV3OpTest, CallsFollowTheReferenceFromTheStatesLeft) {
  for (const char* name : {"random_tanh", "append_style", "double_frame", "fixed_length"}) {
    const NamedCase c = layer_case("tacotron_v3", name);
    const int32_t U = c.i("U"), N = c.i("N"), T = c.i("T"), steps = c.i("steps");
    OpGraph g(decoder_model(c, name));
    ASSERT_NE(g.graph, nullptr) << name;
    // double_frame sets no unfold_factor, so for that case this also checks the default against
    // the reference.
    EXPECT_EQ(g.graph->_unfold_factor, U) << name;
    // The limit is in frames, the odd frames short of a step dropped; a
    // duration score's rows outnumber a limit of one frame.
    g.graph->_max_frame = std::string(name) == "fixed_length" ? 1 : steps * U + (U - 1);
    ASSERT_TRUE(g.run(fed_of(c, name))) << name;
    // Steps are whole, so the limit rounds down. With U = 3 and, say, 4 steps, the limit is 4 * 3
    // + 2 = 14 frames; a fifth step would need 15, so 12 rows come out.
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{steps * U, N})) << name;
    expect_layer_near(g.y(), c.f("y1"), std::string(name) + " first call");
    // One alignment row per step, not per frame: a step that yields U frames attends once.
    EXPECT_EQ(alignment_dims(g), (std::vector<int32_t>{steps, T})) << name;
    expect_layer_near(alignment_of(g), c.f("a1"), std::string(name) + " first alignment");
    // Same inputs and no clearing in between, so a difference from y1 comes from state carried
    // over. The reference recorded this continuation separately as y2 and a2.
    ASSERT_TRUE(g.run(fed_of(c, name))) << name;
    expect_layer_near(g.y(), c.f("y2"), std::string(name) + " second call");
    expect_layer_near(alignment_of(g), c.f("a2"), std::string(name) + " second alignment");
    // Without this the third run would continue from the second. Afterwards the first call's
    // frames must come back, so nothing from the earlier runs may survive the clearing.
    g.graph->clear_state();
    ASSERT_TRUE(g.run(fed_of(c, name))) << name;
    expect_layer_near(g.y(), c.f("y1"), std::string(name) + " after clearing");
  }
}

// Each step takes P + 1 mask rows; past row 1000 - P they start again at 0,
// here at step 333 of 340.
TEST(TacotronDecoderV3OpTest, TheDropoutRowsStartAgainPastTheTableEnd) {
  // P is 2 here, so step s starts at row 3s. Step 332 starts at 996, which is within 1000 - 2 =
  // 998, and uses rows 996 to 998. Step 333 would start at 999 and so goes back to row 0. A case
  // of 333 steps or fewer would never reach the restart.
  const NamedCase c = layer_case("tacotron_v3", "wrap");
  OpGraph g(decoder_model(c, "wrap"));
  ASSERT_NE(g.graph, nullptr);
  // The limit counts frames, yet the step count is used directly: this case leaves unfold_factor
  // out, so a step gives one frame.
  g.graph->_max_frame = c.i("steps");
  ASSERT_TRUE(g.run(fed_of(c, "wrap")));
  expect_layer_near(g.y(), c.f("y1"), "340 steps");
}

TEST(TacotronDecoderV3OpTest, TheFirstStopValueAndTheFrameLimitEndDecoding) {
  // The reference frames were made without a stop, so a run that ends early must produce a prefix
  // of y1.
  const NamedCase c = layer_case("tacotron_v3", "random_tanh");  // Ws = 2, U = 2
  const int32_t U = c.i("U"), N = c.i("N"), T = c.i("T"), steps = c.i("steps");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // `steps` is the count expected from each stop bias and limit. A first value of 60 ends decoding
  // after one step, whose frames are kept. A 60 in the second place is ignored, so that run goes
  // on to the limit. A NaN in the first place also ends it after one step. A limit of U - 1 = 1
  // frame allows no step, and the run still succeeds with zero rows.
  struct Case {
    const char* what;
    std::vector<float> stop;
    int32_t max_frame;
    int32_t steps;
  } cases[] = {
      {"first value fires", {60.0f, -60.0f}, 2000, 1},
      {"only the second fires", {-60.0f, 60.0f}, steps * U, steps},
      {"not a number", {nan, -60.0f}, 2000, 1},
      {"limit below one step", {-60.0f, -60.0f}, U - 1, 0},
  };
  for (const Case& k : cases) {
    // A new graph for each row, so no state left by the previous row shifts the frames.
    OpGraph g(decoder_model(c, "random_tanh", k.stop));
    ASSERT_NE(g.graph, nullptr) << k.what;
    g.graph->_max_frame = k.max_frame;
    ASSERT_TRUE(g.run(fed_of(c, "random_tanh"))) << k.what;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{k.steps * U, N})) << k.what;
    EXPECT_EQ(alignment_dims(g), (std::vector<int32_t>{k.steps, T})) << k.what;
    // Compares with the first steps * U rows of y1: 2 rows for a one-step case with U = 2, and
    // none for the limit below one step.
    expect_layer_near(g.y(), rows_of(c.f("y1"), N, 0, k.steps * U), k.what);
  }
  // A duration score ends decoding at its last row whatever the limit.
  const NamedCase f = layer_case("tacotron_v3", "fixed_length");
  // Here the limit is far above the score's rows; the earlier test ran the same model with a limit
  // of 1 frame, below a single step. Both must give the same frames.
  OpGraph g(decoder_model(f, "fixed_length"));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run(fed_of(f, "fixed_length")));  // the default limit of 2000
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{f.i("steps") * f.i("U"), f.i("N")}));
  expect_layer_near(g.y(), f.f("y1"), "fixed length at the default limit");
}

// A whole utterance through the function interface: the frame limit set,
// the unfold factor and the alignment read back.
TEST(TacotronDecoderV3OpTest, AnUtteranceThroughTheFunctionInterface) {
  using namespace zur_eredi;
  const NamedCase c = layer_case("tacotron_v3", "random_tanh");
  const int32_t U = c.i("U"), N = c.i("N"), T = c.i("T"), D = c.i("D"), steps = c.i("steps");
  seqinfer_test::KestoInstance k(decoder_model(c, "random_tanh").build());
  ASSERT_NE(k.handle, nullptr);
  // Must come before the inference call. The stop bias of -60 does not fire, so this limit fixes
  // the output at exactly steps * U rows, the size of the caller's buffer below.
  ASSERT_EQ(kesto_velmont_set_max_frame(k.handle, steps * U), KESTO_SUCCESS);
  int32_t factor = 0;
  ASSERT_EQ(kesto_velmont_get_unfold_factor(k.handle, &factor), KESTO_SUCCESS);
  EXPECT_EQ(factor, U);
  const std::vector<float> x = c.f("memory");
  const char* in_names[] = {"memory"};
  const void* in_datas[] = {x.data()};
  // The type and rank arrays are passed again when the output is fetched, since memory and frames
  // are both rank-2 float tensors. Changing either for the input would change the output request
  // too.
  const int32_t in_types[] = {kKestoFloat32}, in_ranks[] = {2}, in_dims[] = {T, D};
  ASSERT_EQ(kesto_inference(k.handle, 1, in_names, in_datas, in_types, in_ranks, in_dims),
            KESTO_SUCCESS);
  // The caller owns the buffer and states its shape in out_dims, so the two must be kept in step.
  std::vector<float> y(static_cast<size_t>(steps * U * N));
  const char* out_names[] = {"y0"};
  void* out_datas[] = {y.data()};
  const int32_t out_dims[] = {steps * U, N};
  ASSERT_EQ(kesto_get_output_data(k.handle, 1, out_names, out_datas, in_types, in_ranks, out_dims),
            KESTO_SUCCESS);
  expect_layer_near(y, c.f("y1"), "frames");
  std::vector<float> a(static_cast<size_t>(steps * T));
  // The alignment has its own getter, with the row and column counts given by the caller; the
  // buffer holds steps * T floats to match.
  ASSERT_EQ(kesto_velmont_get_alignment_out(k.handle, steps, T, a.data()), KESTO_SUCCESS);
  expect_layer_near(a, c.f("a1"), "alignment");
}

// The fuzzers' models decode: with a duration score of 3 rows, 3 steps
// whatever the limit; each step's attention row is a distribution.
TEST(TacotronDecoderV3OpTest, TheFuzzModelsDecode) {
  using namespace zur_eredi;
  for (const bool fixed : {false, true}) {
    seqinfer_test::KestoInstance k(seqinfer_test::tacotron_v3_model(fixed));
    ASSERT_NE(k.handle, nullptr) << fixed;
    // A step is whole, so 7 frames allow 7 / 2 = 3 steps and leave one frame unused. The score's 3
    // rows give the same count, so both passes can read a 3 x 4 alignment.
    ASSERT_EQ(kesto_velmont_set_max_frame(k.handle, 7), KESTO_SUCCESS);  // 3 steps of 2 frames
    const std::vector<float> x = {0.1f, -0.2f, 0.3f, 0.4f,  0.0f, -0.5f,
                                  0.2f, 0.2f,  0.1f, -0.3f, 0.6f, 0.0f};
    // Three rows of four: one row per step and one column per memory row.
    const std::vector<float> d(12, 0.5f);
    const char* names[] = {"x", "d"};
    const void* datas[] = {x.data(), d.data()};
    // The shapes are laid end to end: {4, 3} for x, then {3, 4} for d. When the count passed is 1,
    // the entries for d are simply surplus.
    const int32_t types[] = {kKestoFloat32, kKestoFloat32}, ranks[] = {2, 2}, dims[] = {4, 3, 3, 4};
    ASSERT_EQ(kesto_inference(k.handle, fixed ? 2 : 1, names, datas, types, ranks, dims),
              KESTO_SUCCESS)
        << fixed;
    std::vector<float> a(12);
    ASSERT_EQ(kesto_velmont_get_alignment_out(k.handle, 3, 4, a.data()), KESTO_SUCCESS) << fixed;
    // In the fixed pass each score row holds four values of 0.5, which add up to 2, so a sum of 1
    // cannot come from the raw scores.
    for (int r = 0; r < 3; ++r)
      EXPECT_NEAR(a[4 * r] + a[4 * r + 1] + a[4 * r + 2] + a[4 * r + 3], 1.0f, 1e-5f)
          << fixed << " " << r;
  }
}

TEST(TacotronDecoderV3OpTest, RefusedModelsAndInputs) {
  // random_tanh: memory 0; prenet 1-4 ([3, 4], [4, 3]); first stack 5-7
  // (H 5), 8-10 (H 6); 11 w_q, 12 w_k_conv1d, 13 b_k_conv1d, 14 w_k, 15 w_v,
  // 16 v_attention, 17 b_attention, 18 w_append [9, 4], 19 b_append; second
  // stack 20-22 (H 4); 23 w_frame [4, 6], 24 b_frame, 25 w_stop, 26 b_stop.
  const NamedCase c = layer_case("tacotron_v3", "random_tanh");
  // The model is taken by value, so each change applies to a copy. base stays intact for every
  // later case, and each row of the table starts from an accepted model.
  const auto edit = [](OpModel m, const std::function<void(OpModel&)>& change) {
    change(m);
    return m;
  };
  const OpModel base = decoder_model(c, "random_tanh");
  const auto with = [&](const std::function<void(OpModel&)>& change) { return edit(base, change); };
  // Replaces the attribute if the model already has it and otherwise appends it. This lets one
  // helper cover has_append_gemm, which random_tanh leaves out, without ever listing a name twice.
  const auto attr = [&](AttrSpec a) {
    return with([=](OpModel& m) {
      bool found = false;
      for (AttrSpec& x : m.attrs)
        if (x.name == a.name) x = a, found = true;
      if (!found) m.attrs.push_back(a);
    });
  };
  // k is an index into m.inputs, counting the fed inputs. The values are a uniform 0.1 because the
  // checks under test concern shapes; the data length is the product of the dims, so the constant
  // itself is well formed.
  const auto weight_in = [](OpModel& m, size_t k, std::vector<int32_t> dims) {
    int64_t n = 1;
    for (int32_t d : dims) n *= d;
    m.inputs[k] = OpInput::Const("w" + std::to_string(k), dims, std::vector<float>(n, 0.1f));
  };
  const auto weight = [&](size_t k, std::vector<int32_t> dims) {
    return with([=](OpModel& m) { weight_in(m, k, dims); });
  };
  // Base models for the relations that random_tanh cannot show: a doubled frame, and a second fed
  // input holding keys.
  const NamedCase d = layer_case("tacotron_v3", "double_frame");
  const NamedCase a = layer_case("tacotron_v3", "append_style");
  // Each row breaks a relation and names the text the report must contain, so a refusal for some
  // other reason does not count. For example, a recurrent width of 18 leaves 2 over when divided
  // by 4, and 6 frame columns cannot be split into 4 frames. When a check is reworded, the text
  // here has to change with it.
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"no prenet", attr(AttrSpec::Int("prenet_layer_num", 0)), "_prenet_layer_num > 0"},
      {"no first stack", attr(AttrSpec::Int("f_lstm_layer_num", 0)), "_f_lstm_layer_num > 0"},
      {"negative second stack", attr(AttrSpec::Int("s_lstm_layer_num", -1)),
       "_s_lstm_layer_num >= 0"},
      {"dropout 0", attr(AttrSpec::Float("dropout_rate", 0.0f)), "fabs(_dropout_rate) > 1e-6"},
      {"no kernel", attr(AttrSpec::Int("attention_kernel", 0)), "_kernel > 0"},
      {"norm 2", attr(AttrSpec::Int("norm_e_weights", 2)),
       "_norm_e_weights == 0 || _norm_e_weights == 1"},
      {"random 2", attr(AttrSpec::Int("use_random", 2)), "_use_random == 0 || _use_random == 1"},
      {"append gemm 2", attr(AttrSpec::Int("has_append_gemm", 2)),
       "_has_append_gemm == 0 || _has_append_gemm == 1"},
      {"append style 2", attr(AttrSpec::Int("is_append_style", 2)),
       "_is_append_style == 0 || _is_append_style == 1"},
      {"fixed length 2", attr(AttrSpec::Int("is_fixed_length", 2)),
       "_is_fixed_length == 0 || _is_fixed_length == 1"},
      {"append style with fixed length",
       edit(decoder_model(a, "append_style"),
            [](OpModel& m) { m.attrs.push_back(AttrSpec::Int("is_fixed_length", 1)); }),
       "_is_fixed_length == 0 was not true"},
      {"two inputs short", with([](OpModel& m) { m.inputs.resize(m.inputs.size() - 2); }),
       "_inputs.size() == num_of_inputs || _inputs.size() == num_of_inputs + 1"},
      {"no output", with([](OpModel& m) { m.outputs = 0; }), "!_outputs.empty() was not true."},
      {"zoneout 1", attr(AttrSpec::Float("zoneout_cell", 1.0f)),
       "_zoneout_cell >= 0.f && _zoneout_cell < 1.f"},
      {"negative zoneout", attr(AttrSpec::Float("zoneout_outputs", -0.1f)),
       "_zoneout_outputs >= 0.f && _zoneout_outputs < 1.f"},
      {"unfold 0", attr(AttrSpec::Int("unfold_factor", 0)), "_unfold_factor >= 1"},
      {"unfold 4 of 6 columns", attr(AttrSpec::Int("unfold_factor", 4)),
       "w_frame->raw_width() % _unfold_factor == 0"},
      {"doubled frame with a key memory",
       edit(decoder_model(d, "double_frame"),
            [](OpModel& m) {
              // The keys go directly after memory, ahead of the weights, where decoder_model
              // places a second fed input. The count is then right for the append style, and the
              // doubled frame is what gets refused.
              m.inputs.insert(m.inputs.begin() + 1, OpInput::Fed("keys"));
              m.attrs.push_back(AttrSpec::Int("is_append_style", 1));
            }),
       "_is_append_style == false"},
      {"recurrent width 18", weight(7, {5, 18}), "w_width % 4 == 0"},
      {"prenet bias", weight(2, {5}), "w_prenet_vec[i]->raw_width() == b_prenet_vec[i]->size()"},
      {"gate bias", weight(6, {16}), "f_wx_cifo_vec[i]->raw_width() == f_b_cifo_vec[i]->size()"},
      {"recurrent gates", weight(7, {5, 24}),
       "f_wx_cifo_vec[i]->raw_width() == f_wr_cifo_vec[i]->raw_width()"},
      {"conv bias", weight(13, {3}), "w_k_conv1d->raw_width() == b_k_conv1d->size()"},
      {"second gate bias", weight(21, {12}),
       "s_wx_cifo_vec[i]->raw_width() == s_b_cifo_vec[i]->size()"},
      {"frame bias", weight(24, {5}), "w_frame->raw_width() == b_frame->size()"},
      {"stop bias", weight(26, {3}), "w_stop->raw_width() == b_stop->size()"},
      // The model's own checks come before the ranks the products rest on.
      {"frame bias before a recurrent weight's rank", with([&](OpModel& m) {
         // Two faults at once: a rank-3 recurrent weight, and 5 frame biases against 6 columns.
         // Expecting the bias report fixes the order of the checks.
         weight_in(m, 7, {5, 20, 1});
         weight_in(m, 24, {5});
       }),
       "w_frame->raw_width() == b_frame->size()"},
      // Past the relations above, each product's widths.
      {"fewer names than layers", attr(names("prenet_act_type", {"tanh"})),
       "_prenet_act_types holds _prenet_layer_num names"},
      {"fewer alphas than layers", attr(AttrSpec::Floats("elu_alpha", {1.0f})),
       "_elu_alphas holds _prenet_layer_num values"},
      {"prenet reads 4 of a 3-wide frame", weight(1, {4, 4}),
       "w_prenet_vec[0] reads the frame width"},
      {"second prenet rows", weight(3, {3, 3}), "w_prenet_vec[i] is [in_i, out_i]"},
      {"no context columns", weight(5, {3, 20}),
       "f_wx_cifo_vec[0] reads the prenet output and a context"},
      {"second layer rows", weight(8, {6, 24}), "f_wx_cifo_vec[i] is [in, 4H]"},
      {"key rows", weight(15, {4, 4}), "w_v is [D, A]"},
      {"query rows", weight(11, {5, 4}), "w_q is [H, A]"},
      {"location rows", weight(14, {3, 4}), "w_k is [Fc, A]"},
      {"attention vector", weight(16, {5}), "v_attention holds A"},
      {"append rows", weight(18, {8, 4}), "w_append is [H + C, E]"},
      {"second stack wider than its input", with([&](OpModel& m) {
         // All three weights change together so that the gate widths still agree: 20 columns give
         // H = 20 / 4 = 5, one more than the 4 columns w_append produces. Changing one alone would
         // trip an earlier bias or gate check instead.
         weight_in(m, 20, {4, 20});
         weight_in(m, 21, {20});
         weight_in(m, 22, {5, 20});
       }),
       "s_wr_cifo_vec[i] is as wide as its input"},
      {"frame rows", weight(23, {5, 6}), "w_frame is [Z, fw]"},
      {"appended vector wider than memory",
       edit(decoder_model(a, "append_style"),
            [&](OpModel& m) {
              // Input 2 is the first weight here, since memory and the extra input take indices 0
              // and 1.
              weight_in(m, 2, {6, 5});
            }),
       "the appended vector fits in a memory row"},
  };
  // Nothing is fed, because these models must be refused on their own attributes and weights. The
  // later calls do feed tensors: their models are accepted, and the fault lies in the fed shapes.
  for (const Case& k : cases) expect_fed_refused(k.m, {}, k.report);
  // A further output is left alone: the frames go to output 0.
  OpGraph two(with([](OpModel& m) { m.outputs = 2; }));
  EXPECT_NE(two.graph, nullptr);

  // Without the conv bias the count is one less and still accepted.
  OpGraph g(with([](OpModel& m) { m.inputs.erase(m.inputs.begin() + 13); }));
  // Index 13 is b_k_conv1d. The full model has 27 inputs and this one 26, the two counts allowed;
  // the case two inputs short has 25. Later inputs move down by one, so the model must notice the
  // missing bias to assign them correctly.
  EXPECT_NE(g.graph, nullptr);
  expect_fed_refused(base, {{std::vector<float>(20, 0.1f), {5, 4}}},
                     "encoder memory is [T >= 1, D]");
  const std::vector<float> memory = a.f("memory");
  // The keys have 4 rows against 5 of memory; the two must pair up row by row.
  expect_fed_refused(decoder_model(a, "append_style"),
                     {{memory, {5, 3}}, {std::vector<float>(20, 0.1f), {4, 5}}},
                     "key_memory is [T, w_v rows]");
  const NamedCase f = layer_case("tacotron_v3", "fixed_length");
  // The score may have any number of steps, but its 4 columns do not cover the 5 memory rows.
  expect_fed_refused(decoder_model(f, "fixed_length"),
                     {{f.f("memory"), {5, 3}}, {std::vector<float>(16, 0.1f), {4, 4}}},
                     "duration_score.size(1) == input_height was not true.");
}

// The streaming form: one step a call on what the encoder part cached
// (memory x, keys 2x), the packed state handed back and forth.
std::vector<uint8_t> stream_model(const NamedCase& c, const std::string& name) {
  // Unlike decoder_model, this keeps the stop bias as the reference has it, because the streaming
  // test compares the stop values themselves. The weights and their shapes go into parallel
  // vectors, so both must be pushed in the same order.
  TacotronStreamParts p;
  p.type = "tacotron_decoder_v3_stream";
  p.enc = c.i("D");
  p.width = c.i("W");
  for (int i = 1; i <= c.i("inputs"); ++i) {
    p.weights.push_back(c.f("in" + std::to_string(i)));
    p.dims.push_back(c.ints("in" + std::to_string(i) + "_dims"));
  }
  if (name == "random")
    p.attrs = {
        AttrSpec::Int("prenet_layer_num", 2),        names("prenet_act_type", {"tanh", "relu"}),
        AttrSpec::Floats("elu_alpha", {1.0f, 1.0f}), AttrSpec::Int("f_lstm_layer_num", 1),
        AttrSpec::Int("s_lstm_layer_num", 1),        AttrSpec::Float("dropout_rate", 0.5f),
        AttrSpec::Int("attention_kernel", 3),        AttrSpec::Float("inv_temperature", 2.0f),
        AttrSpec::Int("norm_e_weights", 1),          AttrSpec::Int("use_random", 1),
        AttrSpec::Str("attention_act_type", "tanh"), AttrSpec::Float("zoneout_cell", 0.1f),
        AttrSpec::Float("zoneout_outputs", 0.3f),    AttrSpec::Int("unfold_factor", 2)};
  else  // double_scaled
    p.attrs = {AttrSpec::Int("prenet_layer_num", 1),  names("prenet_act_type", {"sigmoid"}),
               AttrSpec::Floats("elu_alpha", {1.0f}), AttrSpec::Int("f_lstm_layer_num", 2),
               AttrSpec::Float("dropout_rate", 0.5f), AttrSpec::Int("attention_kernel", 2),
               AttrSpec::Int("has_append_gemm", 0),   AttrSpec::Float("zoneout_cell", 0.2f)};
  return tacotron_stream_model(p);
}

// The decoder's state lives with the caller: each call reads `state` and writes `next`. Position
// and dropout rate are also passed on each call, so the reference lists one of each per step.
TEST(TacotronDecoderV3StreamOpTest, StepsFollowTheCallersStateAndRates) {
  using namespace zur_eredi;
  for (const char* name : {"random", "double_scaled"}) {
    const NamedCase c = layer_case("tacotron_v3_stream", name);
    const int32_t T = c.i("T"), D = c.i("D"), W = c.i("W"), Z = c.i("Z");
    KestoInstance k(stream_model(c, name));
    ASSERT_NE(k.handle, nullptr) << name;
    const std::vector<float> memory = c.f("memory");
    const char* keys[] = {"x"};
    const float* data[] = {memory.data()};
    const int32_t heights[] = {T}, widths[] = {D};
    // Encoding has to come first, since the decode calls work from the memory and keys it caches
    // on the handle.
    ASSERT_EQ(kesto_tacotron_encode(k.handle, 1, keys, data, heights, widths), KESTO_SUCCESS)
        << name;
    int32_t dim = 0;
    ASSERT_EQ(kesto_tacotron_decode_get_state_dim(k.handle, &dim), KESTO_SUCCESS);
    // Checked before use: dim sizes both state buffers and is the row width when the reference
    // states are sliced.
    ASSERT_EQ(dim, c.i("dim")) << name;
    // The first step starts from an all-zero state. The other buffers are sized for one step: T
    // attention weights, W frame values and Z stop values.
    std::vector<float> state(dim, 0.0f), next(dim), align(T), out(W), stop(Z);
    const std::vector<int32_t> pos = c.ints("pos");
    const std::vector<float> rates = c.f("rates");
    for (size_t s = 0; s < pos.size(); ++s) {
      const std::string what = std::string(name) + " step " + std::to_string(s);
      ASSERT_EQ(kesto_tacotron_decode(k.handle, pos[s], state.data(), rates[s], next.data(),
                                      align.data(), stop.data(), out.data()),
                KESTO_SUCCESS)
          << what;
      expect_layer_near(out, rows_of(c.f("outs"), W, static_cast<int32_t>(s), 1), what + " frames");
      expect_layer_near(align, rows_of(c.f("aligns"), T, static_cast<int32_t>(s), 1),
                        what + " alignment");
      expect_layer_near(stop, rows_of(c.f("stops"), Z, static_cast<int32_t>(s), 1), what + " stop");
      expect_layer_near(next, rows_of(c.f("states"), dim, static_cast<int32_t>(s), 1),
                        what + " state");
      // The next step gets the op's own state, not the reference's, so an error in one step
      // carries into those after it. The copy comes after the comparisons and keeps the input and
      // output buffers separate.
      state = next;
    }
  }
}

TEST(TacotronDecoderV3StreamOpTest, RefusedModelsAndMemories) {
  using namespace zur_eredi;
  const NamedCase c = layer_case("tacotron_v3_stream", "random");
  {
    // Outside a Tacotron graph nothing caches the keys.
    OpModel m{"tacotron_decoder_v3_stream", {OpInput::Fed("memory"), OpInput::Fed("keys")}};
    // The same weights as the streaming model, but in an ordinary graph with memory and keys as
    // fed inputs. The shapes are therefore not the reason for the refusal; the kind of graph is.
    for (int i = 1; i <= c.i("inputs"); ++i)
      m.inputs.push_back(OpInput::Const("w" + std::to_string(i),
                                        c.ints("in" + std::to_string(i) + "_dims"),
                                        c.f("in" + std::to_string(i))));
    expect_fed_refused(m, {}, "_graph is a TacotronGraph");
  }
  KestoInstance k(stream_model(c, "random"));
  ASSERT_NE(k.handle, nullptr);
  // A memory wider than the weights read.
  ReportCapture log;
  const std::vector<float> wide(20, 0.1f);
  const char* keys[] = {"x"};
  const float* data[] = {wide.data()};
  const int32_t heights[] = {5}, widths[] = {4};
  // The result is not checked here. What the test requires is that the decode call after it
  // reports failure.
  kesto_tacotron_encode(k.handle, 1, keys, data, heights, widths);
  std::vector<float> state(64, 0.0f), next(64), align(64), out(8), stop(3);
  // With only the return code examined, the output buffers' contents do not matter.
  EXPECT_NE(kesto_tacotron_decode(k.handle, 0, state.data(), 0.5f, next.data(), align.data(),
                                  stop.data(), out.data()),
            KESTO_SUCCESS);
}

}  // namespace
}  // namespace seqinfer_test
