// The streamed punctuation decoder layers against the reference, through the
// punctuation entry points: chunks of encoder frames and blocks of token ids
// in turn, the time mask following the punctuation ids; an utterance encoded
// again under a running decode; the refused models and calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "decoder_models.h"
#include "engine_fixture.h"
#include "kesto_instance.h"
#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/punc_transformer_graph.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi;
using mobile::Graph;
using mobile::PuncTransformerGraph;

// After the first position the mask is cur + i + delay less the marks met so far, the token itself
// included. With cur 4, delay 1 and ids 2.9, -0.5, 7, the first truncates to mark 2, so the masks
// are 4 + 1 - 1 = 4, then 5 and 6. The token at stream position 0 gets delay + 1 instead, yet
// still counts if it is a mark: {2, 5} with delay 2 gives 3, then 1 + 2 - 1 = 2.
TEST(PuncTimeMaskTest, TokensSeeTheirFramesLessThePunctuationMet) {
  // NaN and values beyond int32 have no defined conversion to an integer in C++, so the mask code
  // has to sort them out before it looks an id up in the set.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::set<int32_t> marks = {1, 2, 3, 4};
  struct Case {
    const char* name;
    std::vector<float> ids;
    std::set<int32_t> set;
    int32_t delay, cur, count;
    std::vector<int32_t> mask;
    int32_t count_after;
  } cases[] = {
      {"a stream's first token sees its delay, a mark too", {2, 5}, marks, 2, 0, 0, {3, 2}, 1},
      {"a word after two marks", {5}, marks, 0, 10, 2, {8}, 2},
      {"a mark after two marks", {3}, marks, 0, 10, 2, {7}, 3},
      {"ids truncate toward zero", {2.9f, -0.5f, 7}, marks, 1, 4, 0, {4, 5, 6}, 1},
      {"no integer's id is no mark", {nan, 1e10f, -1e10f, 4}, marks, 0, 3, 1, {2, 3, 4, 4}, 2},
      {"an empty set counts nothing", {1, 2}, {}, 0, 5, 0, {5, 6}, 0},
  };
  for (const Case& c : cases) {
    // No case expects -99, so an entry the function leaves unwritten fails the comparison.
    std::vector<int32_t> mask(c.ids.size(), -99);
    // The count goes in as the marks of earlier calls and comes back with those of this call
    // added. It is copied because the call changes it.
    int32_t count = c.count;
    mobile::kesto_gen_time_mask(
        mobile::make_vector(c.ids.data(), static_cast<int32_t>(c.ids.size())), c.set, c.delay,
        c.cur, count, mobile::make_vector(mask.data(), static_cast<int32_t>(mask.size())));
    EXPECT_EQ(mask, c.mask) << c.name;
    EXPECT_EQ(count, c.count_after) << c.name;
  }
}

// The case's model (decoder_models.h), its weights open to edits.
struct PuncSpec {
  explicit PuncSpec(const NamedCase& c) : c(c) {
    parts.enc = c.i("E");
    parts.hidden = c.i("H");
    parts.vocab = c.i("vocab");
    parts.table = c.f("table");
    // The case numbers its weights from 1 while the vectors count from 0, and the decoder's first
    // three inputs are not weights. So in1 is weights[0] and decoder input 3, and weights[18] is
    // input 21.
    for (int i = 1; i <= c.i("inputs"); ++i) {
      parts.weights.push_back(c.f("in" + std::to_string(i)));
      parts.dims.push_back(c.ints("in" + std::to_string(i) + "_dims"));
    }
    const bool v1 = c.i("version") == 1;
    parts.type = v1 ? "punc_transformer_decoder" : "punc_transformer_decoder_v2";
    // The refusal cases below replace attributes by index: 0 is num_heads, 1 is scalar and 3 is
    // use_gelu. Keep this order, or an edit will hit another attribute.
    parts.attrs = {AttrSpec::Int("num_heads", c.i("heads")),
                   AttrSpec::Float("scalar", c.f("scale")[0]),
                   AttrSpec::Int("time_delay", c.i("delay"))};
    if (v1) parts.attrs.push_back(AttrSpec::Int("use_gelu", c.i("gelu")));
    parts.activation = v1 ? 0 : 3;  // tanh in the file's numbering
  }
  std::vector<uint8_t> build() const { return punc_decoder_model(parts); }
  // Weight i (from 0: decoder input 3) of other sizes.
  void set(size_t i, std::vector<int32_t> dims) {
    // Data and dimensions change together, so the model stays consistent in itself and the layer's
    // own shape check is what refuses it.
    int64_t n = 1;
    for (int32_t d : dims) n *= d;
    parts.weights[i].assign(n, 0.1f);
    parts.dims[i] = std::move(dims);
  }
  // Both vectors run in parallel and must shrink together. The first form goes from 23 inputs to
  // 22, the second from 29 to 28.
  void drop_last() {
    parts.weights.pop_back();
    parts.dims.pop_back();
  }

  NamedCase c;
  PuncDecoderParts parts;
};

// One instance of a case's model, driven call by call as the case lists.
struct PuncRun : KestoInstance {
  explicit PuncRun(const PuncSpec& spec) : c(spec.c) {
    load(spec.build());
    create();
  }
  // The cast is unchecked, so it holds only for a handle that was created from a punctuation
  // model.
  PuncTransformerGraph& graph() const { return *static_cast<PuncTransformerGraph*>(handle); }

  // The number of frames follows from the data: its size divided by the E values of a frame.
  bool encode(int32_t pos, const std::vector<float>& frames) {
    const int32_t E = c.i("E");
    return kesto_punc_transformer_encode(handle, pos, frames.data(),
                                         static_cast<int32_t>(frames.size()) / E,
                                         E) == KESTO_SUCCESS;
  }
  bool decode(int32_t pos, const std::vector<float>& ids, std::vector<float>* out) {
    // One row of H values for each id, sized before the call because the entry point writes
    // through a bare pointer. Zeroing also removes the rows of an earlier call.
    out->assign(ids.size() * c.i("H"), 0.0f);
    return kesto_punc_transformer_decode(handle, pos, ids.data(), static_cast<int32_t>(ids.size()),
                                         1, out->data()) == KESTO_SUCCESS;
  }
  // Call k of the case: its new frames (if any), then its tokens.
  bool call(int k, std::vector<float>* out) {
    // Position 0 starts an utterance and 1 continues it. The graph carries its state between
    // calls, so k has to run upwards from 0 without gaps.
    const int32_t E = c.i("E"), pos = k == 0 ? 0 : 1;
    const std::vector<int32_t> frames = c.ints("frames"), tokens = c.ints("tokens");
    int32_t f0 = 0, t0 = 0;
    // The offsets are the sums of the earlier calls' counts, as the case stores all frames and all
    // ids in one piece each.
    for (int i = 0; i < k; ++i) f0 += frames[i], t0 += tokens[i];
    const std::vector<float> enc = c.f("enc");
    // A call may bring no new frames; its tokens then decode against what is already encoded. A
    // failed encode ends the call before any decoding.
    if (frames[k] > 0 &&
        !encode(pos, std::vector<float>(enc.begin() + f0 * E, enc.begin() + (f0 + frames[k]) * E)))
      return false;
    const std::vector<float> all = c.f("ids");
    return decode(pos, std::vector<float>(all.begin() + t0, all.begin() + t0 + tokens[k]), out);
  }
  int calls() const { return static_cast<int>(c.ints("frames").size()); }
  // Call k's slice of the reference, found with the same token offset that call() uses for its
  // ids.
  std::vector<float> want(int k) const {
    const std::vector<int32_t> tokens = c.ints("tokens");
    int32_t t0 = 0;
    for (int i = 0; i < k; ++i) t0 += tokens[i];
    return rows_of(c.f("y"), c.i("H"), t0, tokens[k]);
  }

  // Held by value: the tests build runs from temporary PuncSpecs, which are gone once the
  // constructor returns.
  NamedCase c;
};

// The heads3 cases leave two columns of the width to no head: their
// contexts are zero.
const char* const kCases[] = {"v1_gelu_delay2", "v1_sigmoid_delay0", "v2_tanh_delay1", "v1_heads3",
                              "v2_heads3"};

TEST(PuncTransformerDecoderOpTest, CallsFollowTheStreamAndItsTimeMask) {
  for (const char* name : kCases) {
    PuncRun run(PuncSpec(layer_case("punc_decoder", name)));
    ASSERT_NE(run.handle, nullptr) << name;
    // Twice: a new utterance starts over the caches of the last.
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k < run.calls(); ++k) {
        // Each call is compared by itself, so a failure names the first chunk at which the stream
        // drifts from the reference.
        std::vector<float> out;
        ASSERT_TRUE(run.call(k, &out)) << name << " call " << k;
        expect_layer_near(out, run.want(k), std::string(name) + " call " + std::to_string(k));
      }
  }
}

// Output 0 is the decoder's; a further output is left alone.
TEST(PuncTransformerDecoderOpTest, AFurtherOutputIsLeftAlone) {
  for (const char* name : {"v1_gelu_delay2", "v2_tanh_delay1"}) {
    PuncSpec spec(layer_case("punc_decoder", name));
    spec.parts.second_output = true;
    PuncRun run(spec);
    ASSERT_NE(run.handle, nullptr) << name;
    for (int k = 0; k < run.calls(); ++k) {
      std::vector<float> out;
      ASSERT_TRUE(run.call(k, &out)) << name << " call " << k;
      expect_layer_near(out, run.want(k), std::string(name) + " call " + std::to_string(k));
    }
  }
}

// The second form's third norm reads H gains and offsets: longer ones are
// read for their first H values.
TEST(PuncTransformerDecoderOpTest, TheThirdNormReadsItsFirstGainsAndOffsets) {
  PuncSpec spec(layer_case("punc_decoder", "v2_tanh_delay1"));
  for (size_t i : {18, 19}) {
    // Large values of opposite sign, so that reading past the first H would show clearly in the
    // output. The dimensions are then rewritten to match the longer data.
    spec.parts.weights[i].insert(spec.parts.weights[i].end(), {100.0f, -100.0f});
    spec.parts.dims[i] = {static_cast<int32_t>(spec.parts.weights[i].size())};
  }
  PuncRun run(spec);
  ASSERT_NE(run.handle, nullptr);
  for (int k = 0; k < run.calls(); ++k) {
    std::vector<float> out;
    ASSERT_TRUE(run.call(k, &out)) << k;
    expect_layer_near(out, run.want(k), "call " + std::to_string(k));
  }
}

TEST(PuncTransformerDecoderOpTest, AnUtteranceEncodedAgainIsProjectedAgain) {
  const NamedCase c = layer_case("punc_decoder", "v1_gelu_delay2");
  const PuncSpec spec(c);
  // Two instances of one model go through the same calls. Later b has its projection counter reset
  // by hand while a is left to notice the new utterance itself, so b supplies the expected result.
  PuncRun a(spec), b(spec);
  std::vector<float> out_a, out_b;
  for (PuncRun* r : {&a, &b})
    for (int k = 0; k < 2; ++k) ASSERT_TRUE(r->call(k, &out_a)) << k;
  // Fewer frames than the decoder projected: the cache holds new ones.
  std::vector<float> other(4 * c.i("E"));
  for (size_t i = 0; i < other.size(); ++i) other[i] = std::sin(0.7f * static_cast<float>(i));
  ASSERT_TRUE(a.encode(0, other));
  ASSERT_TRUE(b.encode(0, other));
  int32_t state[4];
  ASSERT_EQ(kesto_punc_transformer_store_state(b.handle, state, 4), KESTO_SUCCESS);
  EXPECT_EQ(state[0], 4);
  // Encoding from position 0 has replaced the frame count with 4 but left the decoder's count of
  // projected frames at 7. A decoder that projected just the frames beyond its count would find
  // none and use the old utterance's projections.
  EXPECT_EQ(state[2], 7);
  state[2] = 0;  // b projects the new frames from the first
  ASSERT_EQ(kesto_punc_transformer_load_state(b.handle, state, 4), KESTO_SUCCESS);
  ASSERT_TRUE(a.decode(1, {6, 5}, &out_a));
  ASSERT_TRUE(b.decode(1, {6, 5}, &out_b));
  expect_layer_near(out_a, out_b, "encoded again");
}

TEST(PuncTransformerDecoderOpTest, RefusedCallsWriteNothing) {
  {
    ReportCapture log;
    PuncRun run(PuncSpec(layer_case("punc_decoder", "v1_sigmoid_delay0")));
    std::vector<float> out;
    ASSERT_TRUE(run.call(0, &out));
    // 510 tokens decoded: two more fill the caches, three overflow them.
    int32_t state[4] = {2, 510, 2, 0};
    ASSERT_EQ(kesto_punc_transformer_load_state(run.handle, state, 4), KESTO_SUCCESS);
    // The caches are copied after the state is loaded, so the comparison below covers the refused
    // decode alone.
    const auto& op = *run.graph()._decoder_ops.back();
    std::vector<std::vector<uint8_t>> before;
    for (const auto* s : op._states) {
      const auto* p = static_cast<const uint8_t*>(s->ptr());
      before.emplace_back(p, p + mobile::tensor_bytes(*s));
    }
    EXPECT_FALSE(run.decode(1, {5, 6, 7}, &out));
    EXPECT_TRUE(log.contains("end_frame <= _max_frames was not true.")) << log.all();
    for (size_t i = 0; i < before.size(); ++i)
      EXPECT_EQ(std::memcmp(before[i].data(), op._states[i]->ptr(), before[i].size()), 0) << i;
    // Loads the counters again, so that the next call starts at 510 whatever the refused one did
    // to them. 510 + 2 = 512 is the last count that fits.
    ASSERT_EQ(kesto_punc_transformer_load_state(run.handle, state, 4), KESTO_SUCCESS);
    EXPECT_TRUE(run.decode(1, {5, 6}, &out));
  }
  PuncRun run(PuncSpec(layer_case("punc_decoder", "v2_tanh_delay1")));
  std::vector<float> out;
  ASSERT_TRUE(run.call(0, &out));
  {
    ReportCapture log;
    // The second form takes a single token in each call, so two are refused even though the caches
    // have room.
    EXPECT_FALSE(run.decode(1, {5, 6}, &out));
    EXPECT_TRUE(log.contains("input_height == 1 was not true.")) << log.all();
  }
  // With 512 tokens decoded the caches are full, and a single further token is refused.
  int32_t state[4] = {3, 512, 3, 0};
  ASSERT_EQ(kesto_punc_transformer_load_state(run.handle, state, 4), KESTO_SUCCESS);
  ReportCapture log;
  EXPECT_FALSE(run.decode(1, {5}, &out));
  EXPECT_TRUE(log.contains("end_frame <= _max_frames was not true.")) << log.all();
}

bool builds(const std::vector<uint8_t>& bytes) {
  // The graph is declared after the loaded model and so is destroyed before it. A model that fails
  // to load also gives false, which is why the refusals below check the report as well.
  Loaded l = load_both(bytes);
  if (!l.from_memory) return false;
  std::unique_ptr<Graph> g = std::make_unique<PuncTransformerGraph>();
  return PuncTransformerGraph::create_punc_transformer_graph(*l.from_memory, false, 0, g);
}

TEST(PuncTransformerDecoderOpTest, RefusedModels) {
  const NamedCase v1 = layer_case("punc_decoder", "v1_gelu_delay2");  // E 5, H 8, F 12
  const NamedCase v2 = layer_case("punc_decoder", "v2_tanh_delay1");  // E 5, H 8, F1 10, F3 12
  struct Case {
    const char* name;
    // Points at one of the two cases above, and the address also tells which layer's source name
    // the report must carry.
    const NamedCase* c;
    std::function<void(PuncSpec&)> edit;
    const char* report;
  } cases[] = {
      {"22 inputs", &v1, [](PuncSpec& s) { s.drop_last(); }, "input_num == 23"},
      {"an activation", &v1, [](PuncSpec& s) { s.parts.activation = 3; },
       "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
      {"no heads", &v1, [](PuncSpec& s) { s.parts.attrs[0] = AttrSpec::Int("num_heads", 0); },
       "_num_heads > 0"},
      {"scalar 0", &v1, [](PuncSpec& s) { s.parts.attrs[1] = AttrSpec::Float("scalar", 0.0f); },
       "fabs(_scale) > 1e-6"},
      {"use_gelu 2", &v1, [](PuncSpec& s) { s.parts.attrs[3] = AttrSpec::Int("use_gelu", 2); },
       "_use_gelu == 1 || _use_gelu == 0"},
      {"qkv width", &v1,
       [](PuncSpec& s) {
         // Query, key and value share this matrix in equal parts. 23 columns do not divide by 3,
         // where 3 * 8 = 24 would.
         s.set(0, {8, 23});
       },
       "w_self_qkv->raw_width() % 3 == 0"},
      {"qkv bias", &v1, [](PuncSpec& s) { s.set(1, {23}); },
       "bias_self_qkv.size() == 3 * self_units"},
      {"key/value width", &v1,
       [](PuncSpec& s) {
         // Keys and values share these columns, so a width of 8 needs 16, not 14.
         s.set(8, {5, 14});
       },
       "w_van_kv->raw_width() == 2 * van_units"},
      {"third norm", &v1, [](PuncSpec& s) { s.set(18, {7}); }, "scale3.size() == bias3.size()"},
      {"second layer rows", &v1,
       [](PuncSpec& s) {
         s.set(16, {11, 8});
       },
       "w_full2 is [F, van_units]"},
      {"query rows", &v1,
       [](PuncSpec& s) {
         // The rows must match the self-attention width of 8, so 6 breaks this one relation while
         // the 8 columns stay valid.
         s.set(6, {6, 8});
       },
       "w_van_q is [self_units, van_units]"},
      {"a flat self projection", &v1, [](PuncSpec& s) { s.set(2, {64}); },
       "w_self_linear->raw_width() == self_units"},
      {"v2 flat self projection", &v2, [](PuncSpec& s) { s.set(2, {64}); },
       "w_self_linear->raw_width() == _hidden_units"},
      {"28 inputs", &v2, [](PuncSpec& s) { s.drop_last(); }, "_inputs.size() == 29"},
      {"v2 heads", &v2, [](PuncSpec& s) { s.parts.attrs[0] = AttrSpec::Int("num_heads", 0); },
       "_num_heads > 0"},
      {"v2 scalar", &v2, [](PuncSpec& s) { s.parts.attrs[1] = AttrSpec::Float("scalar", 1e-7f); },
       "fabs(_scale) > 1e-6"},
      {"v2 cross width", &v2,
       [](PuncSpec& s) {
         s.set(12, {8, 6});
       },
       "w_van_q->raw_width() == _hidden_units"},
      {"v2 third norm", &v2, [](PuncSpec& s) { s.set(18, {6}); },
       "scale3 and bias3 hold _hidden_units values"},
      {"v2 last layer rows", &v2,
       [](PuncSpec& s) {
         // The 10 rows equal F1, not the 12 of F3, so a check against the wrong feed-forward width
         // would let them through.
         s.set(22, {10, 8});
       },
       "w_full4 is [F3, H]"},
      {"v2 fourth norm", &v2, [](PuncSpec& s) { s.set(25, {6}); },
       "bias4.size() == bias_full4.size()"},
  };
  {
    // The unedited models must build without a single report. Otherwise a refusal below could come
    // from the base model and not from its edit.
    ReportCapture log;
    EXPECT_TRUE(builds(PuncSpec(v1).build()));
    EXPECT_TRUE(builds(PuncSpec(v2).build()));
    // The fuzzers' models.
    EXPECT_TRUE(builds(punc_decoder_model(punc_decoder_parts(1))));
    EXPECT_TRUE(builds(punc_decoder_model(punc_decoder_parts(2))));
    EXPECT_EQ(log.all(), "");
  }
  for (const Case& k : cases) {
    // A fresh copy for each case, so that no edit carries over to the next.
    PuncSpec spec(*k.c);
    k.edit(spec);
    ReportCapture log;
    EXPECT_FALSE(builds(spec.build())) << k.name;
    EXPECT_TRUE(log.contains(std::string(k.report) + " was not true."))
        << k.name << ": " << log.all();
    // Each layer reports from its own source, also for the checks they share.
    const char* file =
        k.c == &v2 ? " punc_transformer_decoder_v2_op:" : " punc_transformer_decoder_op:";
    EXPECT_TRUE(log.contains(file)) << k.name << ": " << log.all();
  }
  // The layer reads the punctuation graph's caches and counters.
  OpModel m{"punc_transformer_decoder",
            {OpInput::Fed("ids"), OpInput::Fed("unused"), OpInput::Fed("x")}};
  // The same weights, appended after three fed inputs, now go into a plain one-operator graph.
  // Weight i again becomes input i + 3.
  const PuncSpec spec(v1);
  for (size_t i = 0; i < spec.parts.weights.size(); ++i)
    m.inputs.push_back(
        OpInput::Const("w" + std::to_string(i), spec.parts.dims[i], spec.parts.weights[i]));
  m.attrs = spec.parts.attrs;
  expect_fed_refused(m, {}, "_graph is a PuncTransformerGraph");
  // The model's own checks come before the graph's kind.
  m.attrs[0] = AttrSpec::Int("num_heads", 0);
  expect_fed_refused(m, {}, "_num_heads > 0");
  // Puts the valid head count back, so that the mismatched third norm is the one model error left.
  // Input 21 is weight 18, its gains.
  m.attrs[0] = spec.parts.attrs[0];
  m.inputs[21] = OpInput::Const("scale3", {7}, std::vector<float>(7, 1.0f));
  expect_fed_refused(m, {}, "scale3.size() == bias3.size()");
}

}  // namespace
}  // namespace seqinfer_test
