// The handwriting entry points through the function interface, with the
// stand-in decoder under `ocr_decoder`.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "kesto_instance.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/rpc_graph.h"
#include "stand_in_decoders.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi;
using zur_eredi::mobile::RpcGraph;

struct OcrModelOptions {
  // The decoder also decides what the interface accepts: without it the beam, step and tag setters
  // and the decode calls answer "not ocr modle".
  bool decoder = true;  // without one the model is of graph type 0
  // The extra input x2 feeds no operator; it exists so that the model counts two inputs when an
  // encode is tried.
  bool two_inputs = false;
  // 2 declares x as [1, 2]; another value declares it as [1, 1, 2], which kesto_ocr_encode refuses
  // since it takes height by width features.
  int input_rank = 2;
  bool reshaped_output = false;  // outputs (e, r) with r = e as [1, T, 2]
};

// x [T, 2] -> scale 2 -> e -> ocr_decoder -> scores
std::vector<uint8_t> ocr_api_model(const OcrModelOptions& s) {
  // The last argument of add_tensor runs from 0 to 5 over the tensors below, one number for each
  // of these six empty buffers, with 4 and 5 kept for the optional x2 and r. A further tensor
  // needs one more buffer and a number of its own.
  ModelWriter w;
  for (int i = 0; i < 6; ++i) w.add_empty_buffer();
  const int x = w.add_tensor(
      "x", s.input_rank == 2 ? std::vector<int32_t>{1, 2} : std::vector<int32_t>{1, 1, 2}, 1, 0);
  const int e = w.add_tensor("e", {1, 2}, 1, 1);
  // Three scores per hypothesis. Neither scores nor split is listed among the model outputs: an
  // encode hands back e, and these two reach the caller through the decode calls.
  const int scores = w.add_tensor("scores", {1, 3}, 1, 2);
  const int split = w.add_tensor("split", {1, 1}, 1, 3);
  w.add_operator("enc", "scale", {x}, {e}, 0, {AttrSpec::Float("scalar", 2.0f)});
  std::vector<int32_t> outputs = {e};
  if (s.reshaped_output) {
    const int r = w.add_tensor("r", {1, 1, 2}, 1, 5);
    // The -1 takes whatever length is left over: for two feature rows e holds 4 values, so r
    // becomes [1, 2, 2].
    w.add_operator("shape", "reshape", {e}, {r}, 0, {AttrSpec::Ints("dims", {1, -1, 2})});
    outputs.push_back(r);
  }
  if (s.decoder)
    w.add_operator("dec", "ocr_decoder", {e}, {scores, split}, 0,
                   {AttrSpec::Int("num_blocks", 1), AttrSpec::Int("is_split_line", 1)});
  std::vector<int32_t> inputs = {x};
  if (s.two_inputs) inputs.push_back(w.add_tensor("x2", {1, 2}, 1, 4));
  w.set_inputs(inputs);
  w.set_outputs(outputs);
  return w.build();
}

// Gives a bare model with no limits set and no instance, for tests that go through those steps
// themselves; the caller must unload it. A failed load is recorded with EXPECT because ASSERT
// cannot be used in a function that returns a value, so the test goes on with whatever is in the
// pointer, null at the start.
void* load_ocr_model(const OcrModelOptions& s) {
  register_stand_in_decoders();
  const auto bytes = ocr_api_model(s);
  void* model = nullptr;
  EXPECT_EQ(kesto_load_model_from_memory(bytes.data(), bytes.size(), KestoDevice::CPU, 0, &model),
            0);
  return model;
}

// A model with its limits set and one instance; both released at the end.
struct Ocr : KestoInstance {
  // The order matters: the limits belong to the model and must be in place before create(), which
  // fails for a decoder model without a beam limit. The checks are EXPECT because a constructor
  // cannot use ASSERT; run_flow therefore looks at the handle before using it.
  explicit Ocr(int32_t max_beam, int32_t max_step = 3, const OcrModelOptions& s = {}) {
    register_stand_in_decoders();
    load(ocr_api_model(s));
    // A plain model would refuse both setters, so they are skipped and the instance is made
    // without limits.
    if (s.decoder) {
      EXPECT_EQ(kesto_ocr_set_max_beam_size(model, max_beam), KESTO_SUCCESS);
      EXPECT_EQ(kesto_ocr_set_max_step(model, max_step), KESTO_SUCCESS);
    }
    create();
  }
  // The cast from the untyped handle is unchecked, so call this, and state() with it, on instances
  // whose model has the decoder.
  RpcGraph& graph() const { return *static_cast<RpcGraph*>(handle); }
  // Copies the values of decoder state k out of the graph, so a snapshot taken before a decode
  // stays unchanged while that decode rewrites the tensor.
  std::vector<float> state(int k) const {
    const auto& t = *graph()._decoder->_states[k];
    return std::vector<float>(t.data<const float>(), t.data<const float>() + t.size());
  }
};

// Clear, encode, then steps: the first from empty references, the second
// continuing (0, 1, 2), the third (1, 1, 0); then the step limit.
void run_flow(int32_t max_beam) {
  // Declared before the instance so that reports made while loading and creating are caught too. A
  // failing ASSERT in this helper ends the helper alone; the calling test still goes on to its
  // next beam size.
  ReportCapture log;
  Ocr ocr(max_beam);
  ASSERT_NE(ocr.handle, nullptr) << log.all();
  // Tag 1 is the last argument of the expected values computed with ocr_stand_in_value below; both
  // must change together.
  ASSERT_EQ(kesto_ocr_set_tag(ocr.handle, 1), KESTO_SUCCESS);
  ASSERT_EQ(kesto_clear_state(ocr.handle), KESTO_SUCCESS);
  // Two rows of two features. The model doubles them to 1, 2, 3, 4, whose sum of 10 is what the
  // first decode step is checked against.
  const std::vector<float> feats = {0.5f, 1, 1.5f, 2};
  std::vector<float> enc(4);
  ASSERT_EQ(kesto_ocr_encode(ocr.handle, feats.data(), 2, 2, enc.data()), KESTO_SUCCESS);
  EXPECT_EQ(enc, (std::vector<float>{1, 2, 3, 4}));
  const int32_t beam = 3;
  // Null entries mean "no history yet". refs and next then take turns: what one call writes as
  // output references the following call reads as input, so no call reads and writes the same
  // array.
  std::vector<void*> empty(beam, nullptr), refs(beam), next(beam);
  // Room for three scores and one split value per hypothesis, laid out one hypothesis after
  // another.
  std::vector<float> scores(beam * 3), split(beam);
  float* outs[] = {scores.data(), split.data()};
  const int32_t start[] = {0, 0, 0};
  ASSERT_EQ(kesto_ocr_decode_v2(ocr.handle, empty.data(), start, refs.data(), 2, outs, beam),
            KESTO_SUCCESS);
  // Cache sum 10, tag 1: every hypothesis has the same first row.
  float first = 0;
  // Two states of two elements each contribute to a score, here from cache sum 10 and start label
  // 0.
  for (int k = 0; k < 2; ++k)
    for (int e = 0; e < 2; ++e) first += ocr_stand_in_value(10, 0, k, e, 1);
  EXPECT_FLOAT_EQ(scores[3 * 2 + 1], first + 1);
  const int32_t labels1[] = {1, 2, 3};
  ASSERT_EQ(kesto_ocr_decode(ocr.handle, refs.data(), labels1, next.data(), scores.data(), beam),
            KESTO_SUCCESS);
  // Each row of a state holds max_beam blocks of w values, even when fewer hypotheses are in use;
  // with a limit of 5 a row is 10 values wide, with a limit of 3 it is 6.
  const int w = 2, cols = max_beam * w;
  // Taken after two steps, so rows 0 and 1 are filled. The next decode reorders them in place, and
  // the old contents are needed for both checks that follow.
  const std::vector<std::vector<float>> before = {ocr.state(0), ocr.state(1)};
  // Hypothesis 1 is continued twice, hypothesis 0 once, and 2 is dropped. One source going to two
  // places while another moves would expose a reordering that overwrites a block before it is
  // copied.
  std::vector<void*> chosen = {next[1], next[1], next[0]};
  const int32_t labels2[] = {4, 5, 6};
  ASSERT_EQ(kesto_ocr_decode(ocr.handle, chosen.data(), labels2, refs.data(), scores.data(), beam),
            KESTO_SUCCESS);
  for (int k = 0; k < 2; ++k) {
    const auto after = ocr.state(k);
    for (int r = 0; r < 2; ++r)
      for (int j = 0; j < max_beam; ++j) {
        // Blocks 0 and 1 come from old block 1, block 2 from old block 0, and blocks beyond the
        // beam stay put. With a limit of 5, row 1, block 2, element 0 is at 10 + 4 = 14 and must
        // equal old index 10 + 0 = 10.
        const int src = j == 0 || j == 1 ? 1 : j == 2 ? 0 : j;
        for (int e = 0; e < w; ++e)
          EXPECT_EQ(after[r * cols + j * w + e], before[k][r * cols + src * w + e])
              << "max beam " << max_beam << " state " << k << " row " << r << " block " << j;
      }
  }
  // Scores of hypothesis 2 (continuing old 0, label 6) from its rows.
  float sum = 0;
  // Offset cols selects row 1, the latest row before the third step, and block 0 is the history
  // that hypothesis 2 continues. The index 2 * 3 below is its class 0, so nothing is added to the
  // sum.
  for (int k = 0; k < 2; ++k)
    for (int e = 0; e < w; ++e) sum += ocr_stand_in_value(before[k][cols + 0 * w + e], 6, k, e, 1);
  EXPECT_FLOAT_EQ(scores[2 * 3], sum);
  // The three decodes above used steps 0, 1 and 2, the full allowance of the default max_step of
  // 3, so a fourth is refused.
  EXPECT_EQ(kesto_ocr_decode(ocr.handle, refs.data(), labels2, next.data(), scores.data(), beam),
            KESTO_FAILURE);
  EXPECT_TRUE(log.contains("step must < max_step 3 vs 3")) << log.all();
  // A new sample starts at step 0 again.
  ASSERT_EQ(kesto_clear_state(ocr.handle), KESTO_SUCCESS);
  ASSERT_EQ(kesto_ocr_encode(ocr.handle, feats.data(), 2, 2, enc.data()), KESTO_SUCCESS);
  EXPECT_EQ(kesto_ocr_decode(ocr.handle, empty.data(), start, refs.data(), scores.data(), beam),
            KESTO_SUCCESS);
}

// The engine builds `ocr_decoder`; these tests drive the graph with the
// stand-in, whose scores follow from labels and states alone.
class KestoOcrTest : public ::testing::Test {
 private:
  // As a fixture member it is in place before the test body starts and outlives the instances
  // local to that body; googletest builds a new fixture for each test.
  ScopedStandIn stand_in_{"ocr_decoder"};
};

TEST_F(KestoOcrTest, HandwritingFlowRearrangesHistories) {
  run_flow(3);  // beam = max
  run_flow(5);  // beam < max
}

TEST_F(KestoOcrTest, LimitsAreSetOncePerModel) {
  ReportCapture log;
  void* model = load_ocr_model({});
  ASSERT_EQ(kesto_ocr_set_max_beam_size(model, 4), KESTO_SUCCESS);
  // Counted after the accepted call, so the comparison below shows that the refused second setting
  // fails without a report.
  const size_t reports = log.reports().size();
  EXPECT_EQ(kesto_ocr_set_max_beam_size(model, 6), KESTO_FAILURE);
  EXPECT_EQ(log.reports().size(), reports);
  void* handle = nullptr;
  ASSERT_EQ(kesto_create(model, &handle), KESTO_SUCCESS);
  // The refused 6 has not replaced the 4, and the step limit, which was not set here, shows its
  // default of 80.
  EXPECT_EQ(static_cast<RpcGraph*>(handle)->_max_beam_size, 4);
  EXPECT_EQ(static_cast<RpcGraph*>(handle)->_max_step, 80);
  kesto_destroy(handle);
  kesto_unload_model(model);
  // Without a beam limit no instance can be made.
  model = load_ocr_model({});
  // The variable still holds the destroyed instance; clearing it lets the check below show that a
  // failed create hands out no handle.
  handle = nullptr;
  EXPECT_EQ(kesto_create(model, &handle), KESTO_FAILURE);
  EXPECT_EQ(handle, nullptr);
  EXPECT_TRUE(log.contains("0 < max_beam_size < 50"));
  EXPECT_TRUE(log.contains("create RpcGraph failed"));
  kesto_unload_model(model);
}

TEST_F(KestoOcrTest, OnlyTheFirstInstanceRearrangesWeights) {
  Ocr first(3);
  // The counter is shared by the whole process, so the test compares differences, not absolute
  // numbers. It is read once the first instance exists: a second instance of that model adds 0,
  // the first of another model adds 1.
  const int before = ocr_stand_in_optimizations();
  void* second = nullptr;
  ASSERT_EQ(kesto_create(first.model, &second), KESTO_SUCCESS);
  EXPECT_EQ(ocr_stand_in_optimizations(), before);
  // Sharing the arranged weights does not mean sharing the decoder object, which each of the two
  // instances has for itself.
  EXPECT_NE(static_cast<RpcGraph*>(second)->_decoder.get(), first.graph()._decoder.get());
  kesto_destroy(second);
  // A fresh model's first instance does rearrange them.
  Ocr other(3);
  EXPECT_EQ(ocr_stand_in_optimizations(), before + 1);
}

TEST_F(KestoOcrTest, RefusedSettings) {
  void* ocr_model = load_ocr_model({});
  OcrModelOptions plain_opts;
  plain_opts.decoder = false;
  void* plain = load_ocr_model(plain_opts);
  void* plain_handle = nullptr;
  ASSERT_EQ(kesto_create(plain, &plain_handle), KESTO_SUCCESS);
  // The lambdas capture nothing, so they convert to plain function pointers; the decoder model,
  // the plain model and the plain handle come in as arguments, in that order.
  const struct {
    const char* name;
    KestoStatus (*call)(void*, void*, void*);
    const char* report;
  } cases[] = {
      {"beam: no model",
       [](void*, void*, void*) { return kesto_ocr_set_max_beam_size(nullptr, 4); },
       "model is nullptr"},
      {"beam 0", [](void* m, void*, void*) { return kesto_ocr_set_max_beam_size(m, 0); },
       "max_beam_size > 0"},
      {"beam: plain model", [](void*, void* p, void*) { return kesto_ocr_set_max_beam_size(p, 4); },
       "not ocr modle"},
      {"step: no model", [](void*, void*, void*) { return kesto_ocr_set_max_step(nullptr, 4); },
       "model is nullptr"},
      {"step 0", [](void* m, void*, void*) { return kesto_ocr_set_max_step(m, 0); },
       "max_step > 0"},
      {"step: plain model", [](void*, void* p, void*) { return kesto_ocr_set_max_step(p, 4); },
       "not ocr modle"},
      {"tag: no handle", [](void*, void*, void*) { return kesto_ocr_set_tag(nullptr, 0); },
       "handle is nullptr"},
      {"tag 2", [](void*, void*, void* h) { return kesto_ocr_set_tag(h, 2); },
       "tag must == 0 || == 1"},
      {"tag: plain instance", [](void*, void*, void* h) { return kesto_ocr_set_tag(h, 1); },
       "not ocr modle"},
  };
  for (const auto& c : cases) {
    // A fresh capture per case, so that a message left by an earlier case cannot satisfy this one.
    ReportCapture log;
    EXPECT_EQ(c.call(ocr_model, plain, plain_handle), KESTO_FAILURE) << c.name;
    EXPECT_TRUE(log.contains(c.report)) << c.name << ": " << log.all();
  }
  kesto_destroy(plain_handle);
  kesto_unload_model(plain);
  kesto_unload_model(ocr_model);
}

TEST_F(KestoOcrTest, RefusedEncodes) {
  Ocr ocr(3);
  OcrModelOptions two;
  two.two_inputs = true;
  Ocr two_inputs(3, 3, two);
  OcrModelOptions rank3;
  rank3.input_rank = 3;
  Ocr rank_three(3, 3, rank3);
  OcrModelOptions shaped;
  shaped.reshaped_output = true;
  Ocr v2(3, 3, shaped);
  float x[4] = {1, 2, 3, 4}, out[8];
  // Both entries may share one buffer because the single successful call asks for one output.
  float* outs[] = {out, out};
  float* missing[] = {out, nullptr};
  // For two input rows the encoding is 2 by 2, so h1 and w2 are right for it; h0, w0 and h5 each
  // break one value.
  const int32_t h1[] = {2, 2}, w2[] = {2, 2}, h0[] = {0}, w0[] = {0}, h5[] = {5};
  const struct {
    const char* name;
    std::function<KestoStatus()> call;
    const char* report;
  } cases[] = {
      {"no handle", [&] { return kesto_ocr_encode(nullptr, x, 2, 2, out); }, "handle is nullptr"},
      {"no input", [&] { return kesto_ocr_encode(ocr.handle, nullptr, 2, 2, out); },
       "input is nullptr"},
      {"height 0", [&] { return kesto_ocr_encode(ocr.handle, x, 0, 2, out); }, "input_height > 0"},
      {"width 0", [&] { return kesto_ocr_encode(ocr.handle, x, 2, 0, out); }, "input_width > 0"},
      {"no output", [&] { return kesto_ocr_encode(ocr.handle, x, 2, 2, nullptr); },
       "output is nullptr"},
      {"two inputs", [&] { return kesto_ocr_encode(two_inputs.handle, x, 2, 2, out); },
       "input_num is 2, is not 1"},
      {"rank 3", [&] { return kesto_ocr_encode(rank_three.handle, x, 2, 2, out); },
       " input dim is 3, not 2"},
      {"v2: no outputs", [&] { return kesto_ocr_encode_v2(v2.handle, x, 2, 2, 0, h1, w2, outs); },
       "output_num >= 1"},
      {"v2: no heights",
       [&] { return kesto_ocr_encode_v2(v2.handle, x, 2, 2, 1, nullptr, w2, outs); },
       "output_height is nullptr"},
      {"v2: no widths",
       [&] { return kesto_ocr_encode_v2(v2.handle, x, 2, 2, 1, h1, nullptr, outs); },
       "output_width is nullptr"},
      {"v2: no output list",
       [&] { return kesto_ocr_encode_v2(v2.handle, x, 2, 2, 1, h1, w2, nullptr); },
       "output is nullptr"},
      {"v2: height 0", [&] { return kesto_ocr_encode_v2(v2.handle, x, 2, 2, 1, h0, w2, outs); },
       "output_height[0] <= 0"},
      {"v2: width 0", [&] { return kesto_ocr_encode_v2(v2.handle, x, 2, 2, 1, h1, w0, outs); },
       "output_width[0] <= 0"},
      {"v2: output 1 missing",
       [&] { return kesto_ocr_encode_v2(v2.handle, x, 2, 2, 2, h1, w2, missing); },
       "output[1] is nullptr"},
      {"v2: two of two outputs",
       [&] { return kesto_ocr_encode_v2(v2.handle, x, 2, 2, 2, h1, w2, outs); },
       "output_num is 2, is not 2"},
      {"v2: wrong height", [&] { return kesto_ocr_encode_v2(v2.handle, x, 2, 2, 1, h5, w2, outs); },
       "output_height[0] 5 vs 2(right)"},
  };
  for (const auto& c : cases) {
    ReportCapture log;
    EXPECT_EQ(c.call(), KESTO_FAILURE) << c.name;
    EXPECT_TRUE(log.contains(c.report)) << c.name << ": " << log.all();
  }
  // Made on the same instance after the refusals, which must not have spoiled it. One output of 2
  // by 2 is asked for, and 1, 2, 3, 4 come back doubled.
  ASSERT_EQ(kesto_ocr_encode_v2(v2.handle, x, 2, 2, 1, h1, w2, outs), KESTO_SUCCESS);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{2, 4, 6, 8}));
}

TEST_F(KestoOcrTest, RefusedDecodes) {
  Ocr ocr(3);
  OcrModelOptions plain_opts;
  plain_opts.decoder = false;
  Ocr plain(3, 3, plain_opts);
  float x[2] = {1, 2}, out[9], split[3];
  // The decoder instance is encoded first so that the refusals below come from the decode
  // arguments and the last call can succeed.
  ASSERT_EQ(kesto_ocr_encode(ocr.handle, x, 1, 2, out), KESTO_SUCCESS);
  void* in[3] = {};
  void* refs[3];
  // Four labels serve the call with a beam of 4; the other arrays are sized for a beam of 3, with
  // 3 x 3 scores in out.
  const int32_t labels[] = {0, 0, 0, 0};
  float* outs[] = {out, split};
  float* missing[] = {out, nullptr};
  const struct {
    const char* name;
    std::function<KestoStatus()> call;
    const char* report;
  } cases[] = {
      {"no handle", [&] { return kesto_ocr_decode_v2(nullptr, in, labels, refs, 1, outs, 3); },
       "handle is nullptr"},
      {"no in_history",
       [&] { return kesto_ocr_decode_v2(ocr.handle, nullptr, labels, refs, 1, outs, 3); },
       "in_history is nullptr"},
      {"no labels", [&] { return kesto_ocr_decode_v2(ocr.handle, in, nullptr, refs, 1, outs, 3); },
       "label is nullptr"},
      {"no out_history",
       [&] { return kesto_ocr_decode_v2(ocr.handle, in, labels, nullptr, 1, outs, 3); },
       "out_history is nullptr"},
      {"no outputs", [&] { return kesto_ocr_decode_v2(ocr.handle, in, labels, refs, 0, outs, 3); },
       "output_num must >= 1"},
      {"no output list",
       [&] { return kesto_ocr_decode_v2(ocr.handle, in, labels, refs, 1, nullptr, 3); },
       "output is nullptr"},
      {"output 1 missing",
       [&] { return kesto_ocr_decode_v2(ocr.handle, in, labels, refs, 2, missing, 3); },
       "output[1] is nullptr"},
      {"plain instance",
       [&] { return kesto_ocr_decode_v2(plain.handle, in, labels, refs, 1, outs, 3); },
       "not ocr modle"},
      {"beam above max", [&] { return kesto_ocr_decode(ocr.handle, in, labels, refs, out, 4); },
       "beam_size must <= max_beam_size 4 vs 3"},
  };
  for (const auto& c : cases) {
    ReportCapture log;
    EXPECT_EQ(c.call(), KESTO_FAILURE) << c.name;
    EXPECT_TRUE(log.contains(c.report)) << c.name << ": " << log.all();
  }
  // A refused decode must not use up a step, or a caller's mistake would eat into the step limit.
  EXPECT_EQ(ocr.graph()._step, 0);
  EXPECT_EQ(kesto_ocr_decode_v2(ocr.handle, in, labels, refs, 2, outs, 3), KESTO_SUCCESS);
}

}  // namespace
}  // namespace seqinfer_test
