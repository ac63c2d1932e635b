// Language models and front-end settings through the function interface.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine_fixture.h"
#include "kesto_instance.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/core/operator.h"
#include "seqinfer/graph/graph.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi;
using mobile::Graph;

// label [B, 1] -> gru_tf (H = 2, fixed weights) -> g
std::vector<uint8_t> lm_model() {
  // Buffers are numbered in the order they are added: 0 to 3 hold wx, wh, b and bh, and the two
  // empty ones, 4 and 5, belong to label and g. The last argument of each add_tensor below relies
  // on this order.
  ModelWriter w;
  const std::vector<float> wx = {0.1f, -0.2f, 0.3f, 0.4f, -0.5f, 0.6f};
  std::vector<float> wh(12);
  // The twelve values rise from -0.3 to 0.25 in steps of 0.05. No two are the same, so mixing up
  // rows or columns would change the result.
  for (size_t i = 0; i < wh.size(); ++i) wh[i] = 0.05f * static_cast<float>(i) - 0.3f;
  for (const auto& v : {wx, wh, std::vector<float>(6, 0.1f), std::vector<float>(2, -0.1f)})
    w.add_inline_buffer(float_bytes(v));
  w.add_empty_buffer();
  w.add_empty_buffer();
  const int x = w.add_tensor("label", {1, 1}, 1, 4);
  const int g = w.add_tensor("g", {1, 2}, 1, 5);
  w.add_operator("gru", "gru_tf",
                 {x, w.add_tensor("wx", {1, 6}, 1, 0), w.add_tensor("wh", {2, 6}, 1, 1),
                  w.add_tensor("b", {6}, 1, 2), w.add_tensor("bh", {2}, 1, 3)},
                 {g});
  // The rnnlm calls work on an instance of this model and refuse one of framing_model, which has
  // no such attribute.
  w.add_model_attribute(AttrSpec::Str("model_type", "rnnlm"));
  w.set_inputs({x});
  w.set_outputs({g});
  return w.build();
}

// x [1, 1024] -> framing operator (a pass-through stand-in) -> y
class PassThrough : public mobile::Operator {
 public:
  // Gives the output the shape of the input and four bytes for each value, the size of a float.
  bool resize() override {
    _outputs[0]->_shape = _inputs[0]->_shape;
    return _outputs[0]->_buffer->resize(4 * _inputs[0]->size());
  }
  // Nothing is copied, so y holds no result. That is enough here: the framing models are queried
  // or refused, and no test reads their output.
  bool run() override { return true; }
};
mobile::Operator* make_pass_through(const mobile::OperatorConfig&) { return new PassThrough; }

// The type, the attributes and the input width are what the framing queries are tested on; the
// operator itself does no framing.
std::vector<uint8_t> framing_model(const char* type, std::vector<AttrSpec> attrs, int width) {
  ModelWriter w;
  w.add_empty_buffer();
  w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, width}, 1, 0);
  const int y = w.add_tensor("y", {1, width}, 1, 1);
  w.add_operator("frame", type, {x}, {y}, 0, std::move(attrs));
  w.set_inputs({x});
  w.set_outputs({y});
  return w.build();
}

// Loading happens in the constructor body because the base is built before the members: given to
// the base constructor, the bytes would be loaded and the instance created before the two
// factories are registered.
struct Inst : KestoInstance {
  // The framing query reads the attributes only; the layers pass through.
  mobile::ScopedOperatorFactory fft{"fft", make_pass_through};
  mobile::ScopedOperatorFactory fft_fclp{"fft_fclp", make_pass_through};
  explicit Inst(const std::vector<uint8_t>& bytes) {
    load(bytes);
    create();
  }
};

// Keeps the states of all hypotheses in one block, n values each, and hands them out as one
// pointer per hypothesis: with n = 2, in_p[1] points at in[2]. The pointers hold only while in and
// out keep their storage, so the tests replace the values by exactly as many new ones, and a copy
// would still point into the original.
struct Histories {
  Histories(int beam, int n) : in(beam * n, 0.25f), out(beam * n, -1) {
    for (int j = 0; j < beam; ++j) {
      in_p.push_back(in.data() + j * n);
      out_p.push_back(out.data() + j * n);
    }
  }
  std::vector<float> in, out;
  std::vector<const float*> in_p;
  std::vector<float*> out_p;
};

// Runs three hypotheses in one step and then each of them alone on a new instance, which must give
// the same scores and states. The rest of the test covers clearing the state and the call that
// takes several labels for one history.
TEST(KestoLmTest, BeamStepEqualsSingleSteps) {
  Inst lm(lm_model());
  int32_t dim = 0;
  ASSERT_EQ(kesto_rnnlm_get_state_dim(lm.handle, &dim), KESTO_SUCCESS);
  EXPECT_EQ(dim, 2);
  Histories three(3, 2);
  three.in = {0.1f, 0.2f, -0.3f, 0.4f, 0.5f, -0.6f};
  const int32_t labels[] = {3, 0, 5};
  std::vector<float> scores(6);
  ASSERT_EQ(kesto_rnnlm_inference(lm.handle, three.in_p.data(), labels, three.out_p.data(),
                                  scores.data(), 3),
            KESTO_SUCCESS);
  ASSERT_EQ(kesto_rnnlm_get_state_dim(lm.handle, &dim), KESTO_SUCCESS);
  // The state size follows the beam of the last step: 3 hypotheses of 2 values make 6. It is back
  // at 2 after kesto_clear_state.
  EXPECT_EQ(dim, 6);
  for (int j = 0; j < 3; ++j) {
    // A new instance for each hypothesis, so no state of an earlier pass can help. For j = 1 the
    // history is {-0.3, 0.4} and the label 0.
    Inst single(lm_model());
    Histories one(1, 2);
    one.in.assign(three.in.begin() + 2 * j, three.in.begin() + 2 * j + 2);
    std::vector<float> y0(2);
    // This form takes one output pointer per hypothesis, where the beam step above wrote all
    // scores into one block.
    float* outs[] = {y0.data()};
    ASSERT_EQ(kesto_rnnlm_inference_v2(single.handle, one.in_p.data(), &labels[j], one.out_p.data(),
                                       outs, 1),
              KESTO_SUCCESS);
    EXPECT_NEAR(y0[0], scores[2 * j], 1e-6) << j;
    EXPECT_NEAR(one.out[1], three.out[2 * j + 1], 1e-6) << j;
  }
  kesto_clear_state(lm.handle);
  ASSERT_EQ(kesto_rnnlm_get_state_dim(lm.handle, &dim), KESTO_SUCCESS);
  EXPECT_EQ(dim, 2);
  Histories one(1, 2);
  // One history with three labels gives three rows of two scores. They replace the beam results in
  // scores, so the comparisons below are between the two runs of this call.
  ASSERT_EQ(kesto_rnnlm_inference_v3(lm.handle, one.in_p.data(), labels, one.out_p.data(),
                                     scores.data(), 1, 3),
            KESTO_SUCCESS);
  // Only the first of the height labels is held against 0: the others are
  // this model's input values like any.
  kesto_clear_state(lm.handle);
  // The first label is the same as in the run before, so the first row must match exactly; the
  // second is -2 instead of 0, so the second row must differ.
  const int32_t later_negative[] = {3, -2, 5};
  std::vector<float> again(6, -9);
  ASSERT_EQ(kesto_rnnlm_inference_v3(lm.handle, one.in_p.data(), later_negative, one.out_p.data(),
                                     again.data(), 1, 3),
            KESTO_SUCCESS);
  EXPECT_EQ(again[0], scores[0]);
  EXPECT_EQ(again[1], scores[1]);
  EXPECT_NE(again[2], scores[2]);
}

TEST(KestoLmTest, RefusedLanguageModelCalls) {
  Inst lm(lm_model());
  Inst plain(framing_model("fft", {}, 8));
  // Room for a beam of two, the largest any case here asks for.
  Histories h(2, 2);
  const int32_t labels[] = {1, 2}, negative[] = {0, -1};
  float scores[4], out0[2];
  // Together with the negative label at index 1 this fixes the order of the checks: hypothesis 0
  // is checked in full, output included, before the label of hypothesis 1, so the missing output
  // is what gets reported.
  float* missing_first[] = {nullptr, out0};
  // The dimensions of all inputs stand one after the other: with ranks 2 and 1, the first input is
  // 1 by 4 and the second has the single dimension 0, which is refused.
  const int32_t ranks[] = {2, 1}, dims[] = {1, 4, 0};
  const int32_t* inputs[] = {labels, labels};
  float* outs[] = {scores};
  const struct {
    const char* name;
    std::function<KestoStatus()> call;
    const char* report;
  } cases[] = {
      {"v3 beam 2",
       [&] {
         return kesto_rnnlm_inference_v3(lm.handle, h.in_p.data(), labels, h.out_p.data(), scores,
                                         2, 1);
       },
       "only support beam_size = 1 now"},
      {"v3 height 0",
       [&] {
         return kesto_rnnlm_inference_v3(lm.handle, h.in_p.data(), labels, h.out_p.data(), scores,
                                         1, 0);
       },
       "invalid input data"},
      {"v2 output 0 before label 1",
       [&] {
         return kesto_rnnlm_inference_v2(lm.handle, h.in_p.data(), negative, h.out_p.data(),
                                         missing_first, 2);
       },
       "error output[i]"},
      {"negative label",
       [&] {
         return kesto_rnnlm_inference(lm.handle, h.in_p.data(), negative, h.out_p.data(), scores,
                                      2);
       },
       "error label"},
      {"no histories",
       [&] { return kesto_rnnlm_inference(lm.handle, nullptr, labels, h.out_p.data(), scores, 2); },
       "invalid input data"},
      {"multi: dimension 0",
       [&] {
         return kesto_rnnlm_inference_multi_input(lm.handle, h.in_p.data(), 2, nullptr, ranks, dims,
                                                  inputs, h.out_p.data(), 1, outs, 2);
       },
       "nput_dim_values error, must be great than 0"},
      {"multi: no inputs",
       [&] {
         return kesto_rnnlm_inference_multi_input(lm.handle, h.in_p.data(), 0, nullptr, ranks, dims,
                                                  inputs, h.out_p.data(), 1, outs, 2);
       },
       "input_num is 0"},
      {"another kind of model",
       [&] {
         return kesto_rnnlm_inference(plain.handle, h.in_p.data(), labels, h.out_p.data(), scores,
                                      2);
       },
       "not rnnlm model!"},
  };
  // Each call must both fail and give its own reason, so a case refused for some other cause does
  // not pass.
  for (const auto& c : cases) {
    ReportCapture log;
    EXPECT_EQ(c.call(), KESTO_FAILURE) << c.name;
    EXPECT_TRUE(log.contains(c.report)) << c.name << ": " << log.all();
  }
  // The other instance was left as it was.
  EXPECT_EQ(static_cast<Graph*>(plain.handle)->_lm_height, 1);
}

TEST(KestoLmTest, FramingParameters) {
  // Shared by the blocks below, so a value may be left over from an earlier query; the checks
  // after a failed call expect values the earlier blocks did not.
  int32_t c = 0, s = 0, w = 0, n = 0, in = 0;
  {
    // The width of 1024 split over 2 channels leaves 512 values for each, equal to the window. No
    // nfft is given, and the query returns 512 for it.
    Inst i(
        framing_model("fft", {AttrSpec::Int("channels", 2), AttrSpec::Int("window", 512)}, 1024));
    // The engine builds no sub-band analysis; the query reads only the
    // configuration, so the loaded one is renamed after the instance exists.
    static_cast<mobile::Model*>(i.model)->operators[0].type = "subband_analyse";
    ASSERT_EQ(kesto_get_fft_fclp_param_v2(i.handle, &c, &s, &w, &n, &in), KESTO_SUCCESS);
    EXPECT_EQ(s, 512);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(n, 512);
    EXPECT_EQ(in, 2);
  }
  {
    ReportCapture log;
    // 1026 over 2 channels leaves 513 values for each, which does not fit the window of 512, and
    // the query is refused.
    Inst i(
        framing_model("fft", {AttrSpec::Int("channels", 2), AttrSpec::Int("window", 512)}, 1026));
    static_cast<mobile::Model*>(i.model)->operators[0].type = "subband_analyse";
    EXPECT_EQ(kesto_get_fft_fclp_param_v2(i.handle, &c, &s, &w, &n, &in), KESTO_FAILURE);
    EXPECT_TRUE(log.contains("shape is invalid"));
  }
  {
    ReportCapture log;
    // No shift is given. The call fails but has already written its outputs: s comes back as -1
    // and w as the 400 of the attribute.
    Inst i(framing_model(
        "fft",
        {AttrSpec::Int("channels", 1), AttrSpec::Int("window", 400), AttrSpec::Int("nfft", 512)},
        8));
    EXPECT_EQ(kesto_get_fft_fclp_param(i.handle, &c, &s, &w, &n), KESTO_FAILURE);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(w, 400);
    EXPECT_TRUE(log.contains("shift must be > 0"));
  }
  {
    ReportCapture log;
    Inst lm(lm_model());
    EXPECT_EQ(kesto_get_fft_fclp_param(lm.handle, &c, &s, &w, &n), KESTO_FAILURE);
    EXPECT_TRUE(log.contains("no fft_fclp|fft in this model"));
    const float t[] = {0.5f, 0.25f};
    // Two thresholds replace the stored list, a count of 0 with a null pointer empties it, and a
    // negative count is refused.
    ASSERT_EQ(kesto_subrnn_set_threshold(lm.handle, 2, t), KESTO_SUCCESS);
    auto& g = *static_cast<Graph*>(lm.handle);
    EXPECT_EQ(g._subrnn_thresholds, (std::vector<float>{0.5f, 0.25f}));
    ASSERT_EQ(kesto_subrnn_set_threshold(lm.handle, 0, nullptr), KESTO_SUCCESS);
    EXPECT_TRUE(g._subrnn_thresholds.empty());
    EXPECT_EQ(kesto_subrnn_set_threshold(lm.handle, -1, t), KESTO_FAILURE);
    EXPECT_EQ(kesto_subrnn_set_callback(lm.handle, nullptr, nullptr), KESTO_FAILURE);
    EXPECT_TRUE(log.contains("subrnn callback is nullptr"));
  }
}

}  // namespace
}  // namespace seqinfer_test
