// Punctuation and translation models through the function interface, with
// the stand-in decoders.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine_fixture.h"
#include "kesto_instance.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/punc_transformer_graph.h"
#include "seqinfer/graph/transformer_graph.h"
#include "stand_in_decoders.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi;
using mobile::PuncTransformerGraph;
using mobile::TransformerGraph;

// x [T, 2] -> scale -> e; (punctuation) labels -> punc decoder -> p, or
// (translation) e -> transformer_decoder -> scores.
std::vector<uint8_t> family_model(bool punc) {
  ModelWriter w;
  // The decoder's output takes the last buffer, which the decoder commits.
  for (int i = 0; i < (punc ? 4 : 3); ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, 2}, 1, 0);
  const int e = w.add_tensor("e", {1, 2}, 1, 1);
  // A scale of 1 leaves the frames unchanged, so values in the encoder cache can be compared
  // directly with the input.
  w.add_operator("enc", "scale", {x}, {e}, 0, {AttrSpec::Float("scalar", 1.0f)});
  if (punc) {
    const int labels = w.add_tensor("labels", {1, 1}, 1, 2);
    const int p = w.add_tensor("p", {1, 1}, 1, 3);
    w.add_operator("punc", "punc_transformer_decoder", {labels}, {p});
    // 1 is the decoder's place in the order the operators were added, after enc at 0.
    w.add_subgraph("decoder", "punc_transformer_decoder", {1});
    // Labels are an input of their own because the decode call feeds them, apart from the encode
    // call that feeds x.
    w.set_inputs({x, labels});
    w.set_outputs({p});
  } else {
    const int scores = w.add_tensor("scores", {1, 3}, 1, 2);
    w.add_operator("dec", "transformer_decoder", {e}, {scores});
    w.set_inputs({x});
    // The graph's output is the encoder's result; the scores reach the caller through an argument
    // of the decode call.
    w.set_outputs({e});
  }
  return w.build();
}

struct Family : KestoInstance {
  ScopedStandIn transformer_stand_in{"transformer_decoder"};
  ScopedStandIn punc_stand_in{"punc_transformer_decoder"};
  explicit Family(bool punc) {
    register_stand_in_decoders();
    const auto bytes = family_model(punc);
    load(bytes);
    create();
  }
};

TEST(KestoTransformerTest, PunctuationBlocksAndState) {
  Family f(true);
  auto& g = *static_cast<PuncTransformerGraph*>(f.handle);
  const std::vector<float> x = {1, 2, 3, 4};
  ASSERT_EQ(kesto_punc_transformer_encode(f.handle, 0, x.data(), 2, 2), KESTO_SUCCESS);
  EXPECT_EQ(g._stream_frames, 2);
  const std::vector<float> labels = {1.9f, 2.0f, 7.0f};
  std::vector<float> out(3);
  ASSERT_EQ(kesto_punc_transformer_decode(f.handle, 0, labels.data(), 3, 1, out.data()),
            KESTO_SUCCESS);
  EXPECT_EQ(out, (std::vector<float>{1.9f + 2, 2.0f + 2, 7.0f + 2}));
  EXPECT_EQ(g._decoded_frames, 3);
  // Two of the three labels are counted, although all three are decoded and raise the decoded
  // frames to 3.
  EXPECT_EQ(g._punc_count, 2);
  EXPECT_EQ(g._encoder_frames, 2);
  int32_t dim = 0, state[4];
  ASSERT_EQ(kesto_punc_transformer_get_state_dim(f.handle, &dim), KESTO_SUCCESS);
  EXPECT_EQ(dim, 4);
  // The cells are stream frames, decoded frames, encoder frames and punctuation count, in that
  // order: here 2, 3, 2, 2.
  ASSERT_EQ(kesto_punc_transformer_store_state(f.handle, state, 4), KESTO_SUCCESS);
  // Moves the counters on so that the load has something to undo: the stream frames go from 2 to
  // 4.
  ASSERT_EQ(kesto_punc_transformer_encode(f.handle, 1, x.data(), 2, 2), KESTO_SUCCESS);
  ASSERT_EQ(kesto_punc_transformer_decode(f.handle, 1, labels.data(), 2, 1, out.data()),
            KESTO_SUCCESS);
  EXPECT_EQ(g._stream_frames, 4);
  // The block is four counters and holds no encoder output, so loading it sets the counts back but
  // brings no cached frames with it.
  ASSERT_EQ(kesto_punc_transformer_load_state(f.handle, state, 4), KESTO_SUCCESS);
  EXPECT_EQ(g._stream_frames, 2);
  EXPECT_EQ(g._decoded_frames, 3);
  EXPECT_EQ(g._encoder_frames, 2);
  EXPECT_EQ(g._punc_count, 2);
}

TEST(KestoTransformerTest, TranslationStepsAndState) {
  Family f(false);
  auto& g = *static_cast<TransformerGraph*>(f.handle);
  const std::vector<float> x = {1, 2, 3, 4};
  ASSERT_EQ(kesto_translate_transformer_encode(f.handle, 0, x.data(), 2, 2), KESTO_SUCCESS);
  // A first step has no earlier states, so a null is passed for each of the two hypotheses.
  void* none[2] = {};
  void* refs[2];
  void* next[2];
  // Two hypotheses times the 3 scores in a row of the model's [1, 3] output.
  float scores[6];
  const int32_t labels[] = {1, 2};
  ASSERT_EQ(kesto_translate_transformer_decode(f.handle, 0, none, labels, refs, scores, 2),
            KESTO_SUCCESS);
  // Both hypotheses go on from the state of the second, as when a beam search drops the first, so
  // one reference may be passed twice.
  void* both[] = {refs[1], refs[1]};
  ASSERT_EQ(kesto_translate_transformer_decode(f.handle, 1, both, labels, next, scores, 2),
            KESTO_SUCCESS);
  EXPECT_EQ(g._decode_step, 2);
  int32_t state[3];
  // Stream frames, decode steps and encoder frames, in that order. They are all 2 here because two
  // frames were encoded and two steps decoded.
  ASSERT_EQ(kesto_translate_transformer_store_state(f.handle, state, 3), KESTO_SUCCESS);
  EXPECT_EQ(state[0], 2);
  EXPECT_EQ(state[1], 2);
  EXPECT_EQ(state[2], 2);
  // A new stream resets the decoder counters.
  ASSERT_EQ(kesto_translate_transformer_decode(f.handle, 3, none, labels, refs, scores, 2),
            KESTO_SUCCESS);
  // 1 and not 3: the count of 2 is dropped before this step is added.
  EXPECT_EQ(g._decode_step, 1);
  ASSERT_EQ(kesto_translate_transformer_load_state(f.handle, state, 3), KESTO_SUCCESS);
  EXPECT_EQ(g._decode_step, 2);
}

TEST(KestoTransformerTest, RefusedCalls) {
  Family punc(true), translate(false);
  const std::vector<float> x = {1, 2, 3, 4, 5, 6};
  float out[4];
  int32_t state[4] = {0, 0, 0, 0}, dim;
  // A stream frame count of 512 is accepted further down, while 600 lies past the end of the
  // cache.
  const int32_t too_many_frames[] = {600, 0, 0, 0};
  // The second cell is the decode step count for translation and the decoded frame count for
  // punctuation; a negative value is refused in both.
  const int32_t negative[] = {0, -1, 0};
  const int32_t negative_decoded[] = {0, -1, 0, 0};
  void* in[4] = {};
  void* refs[4];
  const int32_t labels[] = {0, 0, 0, 0};
  const int32_t bad_label[] = {0, -1};
  int32_t fixed, back_off;
  // The width rule of kesto_punc_transformer_encode_v1 depends on the number of frames. Two frames
  // must have exactly the model's width of 2, while a single frame may be wider but not narrower,
  // since one value cannot fill a row of two.
  const struct {
    const char* name;
    std::function<KestoStatus()> call;
    const char* report;
  } cases[] = {
      {"punc on translation",
       [&] { return kesto_punc_transformer_encode(translate.handle, 0, x.data(), 1, 2); },
       "not punc transformer model!"},
      {"translation on punc",
       [&] { return kesto_translate_transformer_encode(punc.handle, 0, x.data(), 1, 2); },
       "not transformer model!"},
      {"position 4", [&] { return kesto_punc_transformer_encode(punc.handle, 4, x.data(), 1, 2); },
       "input_stream_pos is invalid"},
      {"width", [&] { return kesto_punc_transformer_encode(punc.handle, 0, x.data(), 1, 3); },
       "feat_width is error 2 vs 3"},
      {"two frames of another width",
       [&] { return kesto_punc_transformer_encode_v1(punc.handle, 0, x.data(), 2, 3, x.data()); },
       "feat_width is error 2 vs 3"},
      {"one frame narrower than the model's",
       [&] { return kesto_punc_transformer_encode_v1(punc.handle, 0, x.data(), 1, 1, x.data()); },
       "feat_width is error 2 vs 1"},
      {"load negative decoded frames",
       [&] { return kesto_punc_transformer_load_state(punc.handle, negative_decoded, 4); },
       "state values are out of range"},
      {"decode width 2",
       [&] { return kesto_punc_transformer_decode(punc.handle, 0, x.data(), 1, 2, out); },
       "invalid input data"},
      {"store size 3", [&] { return kesto_punc_transformer_store_state(punc.handle, state, 3); },
       "state_dim is error"},
      {"load past the cache",
       [&] { return kesto_punc_transformer_load_state(punc.handle, too_many_frames, 4); },
       "state values are out of range"},
      {"translation store size 4",
       [&] { return kesto_translate_transformer_store_state(translate.handle, state, 4); },
       "state_dim is error"},
      {"translation negative steps",
       [&] { return kesto_translate_transformer_load_state(translate.handle, negative, 3); },
       "state values are out of range"},
      {"state dim on punc",
       [&] { return kesto_translate_transformer_get_state_dim(punc.handle, &dim); },
       "not transformer model!"},
      {"beam 4",
       [&] {
         // The state, label and reference arrays all have four entries, so the beam size itself is
         // what is refused.
         return kesto_translate_transformer_decode(translate.handle, 0, in, labels, refs, out, 4);
       },
       "invalid input data"},
      {"label -1",
       [&] {
         // The bad label comes second, so the check has to go past the first one.
         return kesto_translate_transformer_decode(translate.handle, 0, in, bad_label, refs, out,
                                                   2);
       },
       "error label"},
      {"not unidirectional",
       [&] {
         return kesto_get_transformer_fixed_step_and_back_off(translate.handle, &fixed, &back_off);
       },
       "model is not transformer_uni model"},
      {"no back off",
       [&] {
         // The model is not unidirectional here either, yet the report names the pointer, so the
         // pointer is checked ahead of the model kind.
         return kesto_get_transformer_fixed_step_and_back_off(translate.handle, &fixed, nullptr);
       },
       "back_off id nullptr"},
  };
  for (const auto& c : cases) {
    ReportCapture log;
    EXPECT_EQ(c.call(), KESTO_FAILURE) << c.name;
    EXPECT_TRUE(log.contains(c.report)) << c.name << ": " << log.all();
  }
  // One frame wider than the model's is read in the model's width.
  ASSERT_EQ(kesto_punc_transformer_encode_v1(punc.handle, 0, x.data(), 1, 3, x.data()),
            KESTO_SUCCESS);
  auto& p = *static_cast<PuncTransformerGraph*>(punc.handle);
  // Three values are passed for the one frame; the model's width takes 1 and 2, and the 3 is not
  // read into the row.
  EXPECT_EQ(p._tensors[0]->_shape, (mobile::Shape{1, 2}));
  EXPECT_EQ(p._encoder_cache->data<float>()[1], 2.0f);
  // Counters that only count are taken back as they come; the stream's
  // frames up to the cache's end.
  const int32_t counts[] = {512, 3, 600, 9};
  // The value 600 is refused as stream frames, in the first cell, but accepted as encoder frames,
  // in the third.
  ASSERT_EQ(kesto_punc_transformer_load_state(punc.handle, counts, 4), KESTO_SUCCESS);
  EXPECT_EQ(p._stream_frames, 512);
  EXPECT_EQ(p._encoder_frames, 600);
  EXPECT_EQ(p._punc_count, 9);
  const int32_t steps[] = {512, 7, -4};
  // Of the negative values, -1 is refused as a step count in the second cell, while -4 is accepted
  // as encoder frames in the third.
  ASSERT_EQ(kesto_translate_transformer_load_state(translate.handle, steps, 3), KESTO_SUCCESS);
  EXPECT_EQ(static_cast<TransformerGraph*>(translate.handle)->_encoder_frames, -4);
  // The built model is not unidirectional, so the flag and the two values are written straight
  // into the graph before the getter is called again.
  auto* g = static_cast<mobile::Graph*>(translate.handle);
  g->_transformer_uni = 1;
  g->_fixed_step = 8;
  g->_back_off = 2;
  ASSERT_EQ(kesto_get_transformer_fixed_step_and_back_off(translate.handle, &fixed, &back_off),
            KESTO_SUCCESS);
  EXPECT_EQ(fixed, 8);
  EXPECT_EQ(back_off, 2);
}

}  // namespace
}  // namespace seqinfer_test
