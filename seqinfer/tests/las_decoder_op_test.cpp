// The listen-attend-spell decoder and the CTC peak alignment: the attention
// window the peaks place, the peaks of streamed chunks, and a tiny
// self-made model (full and softmax for the CTC classes, then the decoder)
// fed chunk by chunk through the function interface and decoded greedily
// and by a beam of three, against the reference; then the refusals of
// set-up and of steps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "decoder_models.h"
#include "kesto_instance.h"
#include "model_writer.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/las_graph.h"
#include "seqinfer/mobile/operators/las_ops.h"
#include "stand_in_decoders.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi;
using mobile::LasGraph;
using mobile::LasWindow;

// Peaks 3, 7, 12, 20; delay 5, pull 2.
TEST(LasWindowTest, PlacesTheWindowByThePeaks) {
  const std::vector<int32_t> peaks = {3, 7, 12, 20};
  struct Case {
    int32_t step, frames, push;
    bool last;
    int32_t start, end;  // end 0: refused
    const char* report;
  } cases[] = {
      {0, 30, 10000, false, 0, 18, nullptr},
      {1, 30, 0, false, 9, 26, nullptr},
      {0, 17, 10000, false, 0, 0, "WARNING cur_frames : 17 , align_peak : 12"},
      {0, 18, 10000, false, 0, 18, nullptr},
      {2, 30, 10000, false, 0, 0, "WARNING cannot see forward 2 peak, step: 2, peak_num: 4"},
      {2, 30, 10000, true, 0, 30, nullptr},
      {5, 30, 0, true, 18, 30, nullptr},
      {5, 18, 0, true, 12, 18, nullptr},
      {1, 9, 0, true, 3, 9, nullptr},
      {0, 0, 10000, true, 0, 0, "WARNING error attention range 0 - 0"},
  };
  for (const Case& c : cases) {
    ReportCapture log;
    LasWindow w{-1, -1};
    const bool ok = mobile::las_attention_window(peaks, c.step, c.frames, c.push, 2, 5, c.last, &w);
    const std::string what = "step " + std::to_string(c.step) + " F " + std::to_string(c.frames);
    EXPECT_EQ(ok, c.end > 0) << what;
    if (ok) {
      EXPECT_EQ(w.start, c.start) << what;
      EXPECT_EQ(w.end, c.end) << what;
    } else {
      EXPECT_TRUE(log.contains("WARNING error attention range")) << what << log.all();
    }
    if (c.report) EXPECT_TRUE(log.contains(c.report)) << what << log.all();
  }
}

TEST(LasAttentionTest, WeighsOnlyTheWindowAndTiesGoLow) {
  // Two equal keys inside the window: the lower frame is the peak.
  const std::vector<float> keys = {5, 0, 1, 0, 1, 0, 9, 0};  // 4 frames of 2
  const std::vector<float> query = {1, 0};
  std::vector<float> scores(4, -1), context(2, -1);
  std::vector<int32_t> peaks;
  mobile::kesto_attention(
      mobile::make_matrix(query.data(), 1, 2), mobile::make_matrix(keys.data(), 4, 2), 1, 3,
      mobile::make_matrix(scores.data(), 1, 4), mobile::make_matrix(context.data(), 1, 2), peaks);
  EXPECT_EQ(scores, (std::vector<float>{0, 0.5f, 0.5f, 0}));
  EXPECT_EQ(peaks, (std::vector<int32_t>{1}));
  EXPECT_FLOAT_EQ(context[0], 1.0f);
}

// x [T, V] -> align_ctc_peak -> count, beside a stand-in decoder.
std::vector<uint8_t> peak_model(int32_t classes, float threshold) {
  ModelWriter w;
  for (int i = 0; i < 4; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, classes}, 1, 0);
  const int count = w.add_tensor("count", {1, 1}, 1, 1);
  const int scores = w.add_tensor("scores", {1, 3}, 1, 2);
  std::vector<AttrSpec> attrs;
  if (threshold != 0) attrs.push_back(AttrSpec::Float("peak_threshold", threshold));
  w.add_operator("peaks", "align_ctc_peak", {x}, {count}, 0, attrs);
  w.add_operator("dec", "las_decoder", {x, x}, {scores});
  w.set_inputs({x});
  w.set_outputs({count, x, scores});
  return w.build();
}

struct PeakApi : KestoInstance {
  ScopedStandIn decoder{"las_decoder"};
  explicit PeakApi(int32_t classes, float threshold = 0) : classes(classes) {
    load(peak_model(classes, threshold));
    create();
  }
  // One chunk: the peaks (frame, class) handed out.
  std::vector<std::pair<int32_t, int32_t>> chunk(int32_t pos, const std::vector<float>& x) {
    const int32_t frames = static_cast<int32_t>(x.size()) / classes;
    std::vector<int32_t> at(frames + 1, -1), label(frames + 1, -1);
    std::vector<float> out(x.size() + 1);
    int32_t n = -1;
    EXPECT_EQ(kesto_encode(handle, pos, x.data(), frames, classes, at.data(), label.data(), &n,
                           out.data()),
              KESTO_SUCCESS);
    std::vector<std::pair<int32_t, int32_t>> peaks;
    for (int32_t i = 0; i < n; ++i) peaks.emplace_back(at[i], label[i]);
    return peaks;
  }
  int32_t classes;
};

// Rows of 9 classes whose best class is `best` (0: no peak).
std::vector<float> rows_of(const std::vector<int32_t>& best) {
  std::vector<float> x;
  for (int32_t b : best) {
    std::vector<float> row(9, 0.01f);
    row[0] = 0.5f;
    if (b > 0) row[b] = 0.9f;
    x.insert(x.end(), row.begin(), row.end());
  }
  return x;
}

TEST(AlignCtcPeakOpTest, RunsOfAClassAreOnePeakAtTheirLastFrame) {
  using Peaks = std::vector<std::pair<int32_t, int32_t>>;
  // A whole utterance (3): frames 10..12 of class 5; 5, 7 at 10, 11; 5 at
  // 10 and 12.
  std::vector<int32_t> lead(10, 0);
  const auto with = [&](std::vector<int32_t> tail) {
    std::vector<int32_t> v = lead;
    v.insert(v.end(), tail.begin(), tail.end());
    return rows_of(v);
  };
  EXPECT_EQ(PeakApi(9).chunk(3, with({5, 5, 5, 0})), (Peaks{{12, 5}}));
  EXPECT_EQ(PeakApi(9).chunk(3, with({5, 7, 0})), (Peaks{{10, 5}, {11, 7}}));
  EXPECT_EQ(PeakApi(9).chunk(3, with({5, 0, 5, 0})), (Peaks{{10, 5}, {12, 5}}));
  // The last frame of a whole utterance is handed out at once.
  EXPECT_EQ(PeakApi(9).chunk(3, with({0, 4})), (Peaks{{11, 4}}));
}

TEST(AlignCtcPeakOpTest, ARunAtTheChunkEndWaitsForTheNextChunk) {
  using Peaks = std::vector<std::pair<int32_t, int32_t>>;
  PeakApi a(9);
  EXPECT_EQ(a.chunk(0, rows_of({0, 3, 3})), Peaks{});
  // It goes on into this chunk and ends at frame 3.
  EXPECT_EQ(a.chunk(1, rows_of({3, 0, 6})), (Peaks{{3, 3}}));
  // The pending 6 at frame 5 does not go on: it comes out with no peak of
  // the chunk's own.
  EXPECT_EQ(a.chunk(1, rows_of({0, 0})), (Peaks{{5, 6}}));
  EXPECT_EQ(a.chunk(1, rows_of({0, 2})), Peaks{});
  // The last chunk hands out everything: the run of 2 from frame 9 on.
  EXPECT_EQ(a.chunk(2, rows_of({2, 2})), (Peaks{{11, 2}}));
  // Clearing drops a pending run.
  PeakApi b(9);
  EXPECT_EQ(b.chunk(0, rows_of({4})), Peaks{});
  ASSERT_EQ(kesto_clear_state(b.handle), KESTO_SUCCESS);
  EXPECT_EQ(b.chunk(2, rows_of({0})), Peaks{});
}

TEST(AlignCtcPeakOpTest, ComparisonsAreStrictAndNegativeScoresGiveClassMinusOne) {
  using Peaks = std::vector<std::pair<int32_t, int32_t>>;
  // The best class equals blank: no peak under threshold 0; a threshold
  // lifts it.
  const std::vector<float> tie = {0.4f, 0.4f, 0.1f, 0.1f};
  EXPECT_EQ(PeakApi(4).chunk(3, tie), Peaks{});
  EXPECT_EQ(PeakApi(4, 0.01f).chunk(3, tie), (Peaks{{0, 1}}));
  // Every candidate below the search's start: the class stays -1.
  EXPECT_EQ(PeakApi(4, 5.0f).chunk(3, {-2, -1, -1, -3}), (Peaks{{0, -1}}));
}

// With one class, blank is the last class too and no class is left to beat
// them: the best score stays just below zero, so only a frame that scores
// below it is a peak, of class -1.
TEST(AlignCtcPeakOpTest, OneClassGivesPeaksOnlyBelowTheSearchStart) {
  using Peaks = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(PeakApi(1).chunk(3, {0.5f, 0.0f}), Peaks{});
  EXPECT_EQ(PeakApi(1).chunk(3, {0.5f, -1.0f}), (Peaks{{1, -1}}));
}

TEST(AlignCtcPeakOpTest, RefusesOtherGraphs) {
  {
    ReportCapture log;
    ModelWriter w;
    for (int i = 0; i < 2; ++i) w.add_empty_buffer();
    const int x = w.add_tensor("x", {1, 3}, 1, 0);
    const int y = w.add_tensor("y", {1, 1}, 1, 1);
    w.add_operator("peaks", "align_ctc_peak", {x}, {y});
    w.set_inputs({x});
    w.set_outputs({y});
    KestoInstance plain;
    plain.load(w.build());
    EXPECT_NE(kesto_create(plain.model, &plain.handle), KESTO_SUCCESS);
    EXPECT_TRUE(log.contains("_las != nullptr")) << log.all();
  }
}

// The reference model of gen_layer_vectors.py.
LasModelParts reference_parts(const NamedCase& c) {
  LasModelParts p;
  p.enc = 5;
  p.ctc_w = c.f("ctc_w");
  p.ctc_b = c.f("ctc_b");
  const int inputs = c.a.count("inputs") ? c.i("inputs") : 50;
  for (int i = 1; i <= inputs; ++i) {
    p.inputs.push_back(c.f("in" + std::to_string(i)));
    p.dims.push_back(c.ints("in" + std::to_string(i) + "_dims"));
  }
  p.attrs = {
      AttrSpec::Int("peak_push_num", c.i("push")), AttrSpec::Int("peak_pull_num", c.i("pull")),
      AttrSpec::Int("time_delay", c.i("delay")),   AttrSpec::Str("rec_act1", "relu"),
      AttrSpec::Str("rec_act2", "sigmoid"),        AttrSpec::Int("out_dim", 7)};
  return p;
}

constexpr int32_t kVocab = 7;
constexpr int32_t kEnc = 5;

void expect_close(const float* got, const std::vector<double>& want, size_t from, size_t n,
                  const std::string& what) {
  ASSERT_LE(from + n, want.size()) << what;
  for (size_t k = 0; k < n; ++k)
    EXPECT_NEAR(got[k], want[from + k], 2e-4 + 2e-4 * std::fabs(want[from + k]))
        << what << " " << k;
}

struct LasApi : KestoInstance {
  explicit LasApi(const LasModelParts& p) : KestoInstance(las_decoder_model(p)) {}
  // One chunk; the peaks handed out.
  KestoStatus chunk(int32_t pos, const float* x, int32_t frames, bool ptqra = false) {
    positions.assign(frames + 1, -1);
    classes.assign(frames + 1, -1);
    out.assign(static_cast<size_t>(frames) * kEnc, -1);
    count = -1;
    if (ptqra) {
      float* outs[] = {out.data()};
      return kesto_ptqra_encode(handle, pos, x, frames, kEnc, positions.data(), classes.data(),
                                &count, 1, outs);
    }
    return kesto_encode(handle, pos, x, frames, kEnc, positions.data(), classes.data(), &count,
                        out.data());
  }
  KestoStatus step(const std::vector<int32_t>& labels, std::vector<void*> parents) {
    const int32_t b = static_cast<int32_t>(labels.size());
    parents.resize(b, nullptr);
    handles.assign(b, nullptr);
    scores.assign(static_cast<size_t>(b) * kVocab, -1);
    peaks.assign(b, -2);
    return kesto_decode(handle, parents.data(), labels.data(), handles.data(), scores.data(),
                        peaks.data(), b);
  }
  std::vector<int32_t> positions, classes, peaks;
  std::vector<float> out, scores;
  std::vector<void*> handles;
  int32_t count = -1;
};

// Chunk by chunk: the peaks each chunk hands out, and every step the peaks
// already allow, greedily from token 1; the first refused step waits for
// the next chunk and changes nothing.
void decode_greedily(const NamedCase& c, const LasModelParts& parts, bool ptqra) {
  {
    LasApi a(parts);
    ASSERT_NE(a.handle, nullptr);
    int32_t prior_size = 0;
    ASSERT_EQ(kesto_get_decode_prior_size(a.handle, &prior_size), KESTO_SUCCESS);
    ASSERT_EQ(prior_size, kVocab - 2);
    std::vector<float> prior(prior_size);
    ASSERT_EQ(kesto_get_decode_prior(a.handle, prior.data()), KESTO_SUCCESS);
    EXPECT_EQ(prior, c.f("in" + std::to_string(parts.inputs.size())));
    int32_t feat_size = 0;
    ASSERT_EQ(kesto_ptqra_get_decode_inner_feat_size(a.handle, &feat_size), KESTO_SUCCESS);
    EXPECT_EQ(feat_size, kEnc);  // V1: the context

    const std::vector<float> x = c.f("x");
    const auto chunks = c.ints("chunks");
    const auto greedy = c.ints("greedy");
    const auto after = c.ints("greedy_after");
    const auto peaks = c.ints("greedy_peaks");
    int32_t at = 0, token = 1;
    size_t t = 0;
    void* parent = nullptr;
    for (size_t k = 0; k < chunks.size(); ++k) {
      const int32_t pos = k == 0 ? 0 : k + 1 == chunks.size() ? 2 : 1;
      ASSERT_EQ(a.chunk(pos, x.data() + at * kEnc, chunks[k], ptqra), KESTO_SUCCESS);
      const auto want_at = c.ints("peaks" + std::to_string(k));
      const auto want_class = c.ints("classes" + std::to_string(k));
      ASSERT_EQ(a.count, c.i("count" + std::to_string(k))) << k;
      for (int32_t i = 0; i < a.count; ++i) {
        EXPECT_EQ(a.positions[i], want_at[i]) << k;
        EXPECT_EQ(a.classes[i], want_class[i]) << k;
      }
      EXPECT_EQ(std::vector<float>(a.out.begin(), a.out.end()),
                std::vector<float>(x.begin() + at * kEnc, x.begin() + (at + chunks[k]) * kEnc));
      at += chunks[k];
      while (t < greedy.size()) {
        ReportCapture log;
        if (a.step({token}, {parent}) != KESTO_SUCCESS) {
          EXPECT_TRUE(log.contains("WARNING error attention range")) << log.all();
          EXPECT_EQ(static_cast<LasGraph*>(a.handle)->_decode_step, static_cast<int32_t>(t));
          break;
        }
        ASSERT_EQ(after[t], static_cast<int32_t>(k)) << "step " << t;
        expect_close(a.scores.data(), c.a.at("greedy_out"), t * kVocab, kVocab,
                     "step " + std::to_string(t));
        EXPECT_EQ(a.peaks[0], peaks[t]) << "step " << t;
        std::vector<float> feat(kEnc);
        ASSERT_EQ(kesto_ptqra_get_decode_inner_feat(a.handle, feat.data()), KESTO_SUCCESS);
        expect_close(feat.data(), c.a.at("greedy_ctx"), t * kEnc, kEnc, "context");
        int32_t best = 0;
        for (int32_t v = 1; v < kVocab; ++v)
          if (a.scores[v] > a.scores[best]) best = v;
        EXPECT_EQ(best, greedy[t]) << "step " << t;
        token = best;
        parent = a.handles[0];
        ++t;
      }
    }
    EXPECT_EQ(t, greedy.size());
  }
}

TEST(LasDecoderOpTest, StreamedChunksDecodeTheReferenceGreedily) {
  const NamedCase c = layer_case("las_model", "tiny");
  for (bool ptqra : {false, true}) decode_greedily(c, reference_parts(c), ptqra);
}

// Inputs past the version's layout load: the steps read the layout's
// inputs by position, and the prior is the decoder's last input, so it is
// the further one.
TEST(LasDecoderOpTest, InputsPastTheLayoutLoadAndTheLastIsThePrior) {
  const NamedCase c = layer_case("las_model", "tiny");
  LasModelParts p = reference_parts(c);
  p.inputs.push_back({7.0f, 8.0f});
  p.dims.push_back({2});
  LasApi a(p);
  ASSERT_NE(a.handle, nullptr);
  int32_t prior_size = 0;
  ASSERT_EQ(kesto_get_decode_prior_size(a.handle, &prior_size), KESTO_SUCCESS);
  ASSERT_EQ(prior_size, 2);
  std::vector<float> prior(2);
  ASSERT_EQ(kesto_get_decode_prior(a.handle, prior.data()), KESTO_SUCCESS);
  EXPECT_EQ(prior, (std::vector<float>{7.0f, 8.0f}));
}

// Version 1's attention, then one full layer (relu by "full_act0") in place
// of the two LSTMs.
TEST(LasDecoderOpTest, VersionThreeReadsOneFullLayerAfterTheAttention) {
  const NamedCase c = layer_case("las_model", "v3");
  LasModelParts p = reference_parts(c);
  p.decoder = "las_decoder_v3";
  p.attrs = {AttrSpec::Int("peak_push_num", c.i("push")),
             AttrSpec::Int("peak_pull_num", c.i("pull")), AttrSpec::Int("time_delay", c.i("delay")),
             AttrSpec::Str("full_act0", "relu"), AttrSpec::Str("rec_act1", "sigmoid")};
  decode_greedily(c, p, false);
  LasApi a(p);
  ASSERT_NE(a.handle, nullptr);
  // The state keeps the attention vector, LSTM0's projection and cell only.
  EXPECT_EQ(static_cast<LasGraph*>(a.handle)->_decoder_states[0]->size(1), 4 + 3 + 4);
  ReportCapture log;
  EXPECT_NE(kesto_ptqra_set_decode_inner_feat_type(a.handle, LasGraph::V3), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("0 != _inner_feat_dim_vec[feattype]")) << log.all();
}

// Version 1 without its third LSTM: the output layer reads LSTM1.
TEST(LasDecoderOpTest, VersionFourReadsLstmOneDirectly) {
  const NamedCase c = layer_case("las_model", "v4");
  LasModelParts p = reference_parts(c);
  p.decoder = "las_decoder_v4";
  for (auto& at : p.attrs)
    if (at.name == "rec_act2") at = AttrSpec::Str("rec_act2", "relu");  // not read
  decode_greedily(c, p, false);
  LasApi a(p);
  ASSERT_NE(a.handle, nullptr);
  EXPECT_EQ(static_cast<LasGraph*>(a.handle)->_decoder_states[0]->size(1), 4 + 3 + 4 + 3 + 3);
  EXPECT_EQ(static_cast<LasGraph*>(a.handle)->_inner_feat_dim_vec,
            (std::vector<int32_t>{kEnc, 0, 0, 0, 0, 0}));
}

LasModelParts sub_attention_parts(const NamedCase& c, const char* decoder) {
  LasModelParts p = reference_parts(c);
  p.decoder = decoder;
  const auto push = c.ints("push"), pull = c.ints("pull");
  p.attrs = {AttrSpec::Int("time_delay", c.i("delay")), AttrSpec::Str("rec_act1", "relu"),
             AttrSpec::Str("rec_act2", "sigmoid"), AttrSpec::Float("scalar", c.d("scalar"))};
  for (int k = 0; k < 3; ++k) {
    p.attrs.push_back(AttrSpec::Int("peak_push_num_" + std::to_string(k), push[k]));
    p.attrs.push_back(AttrSpec::Int("peak_pull_num_" + std::to_string(k), pull[k]));
  }
  return p;
}

// Version 2's sub-attentions and one LSTM after them; the attention vector
// is the second feature (V3).
TEST(LasDecoderOpTest, VersionFiveDecodesWithOneLstmAfterTheAttention) {
  const NamedCase c = layer_case("las_model", "v5");
  const LasModelParts p = sub_attention_parts(c, "las_decoder_v5");
  decode_greedily(c, p, false);
  LasApi a(p);
  ASSERT_NE(a.handle, nullptr);
  ASSERT_EQ(kesto_ptqra_set_decode_inner_feat_type(a.handle, LasGraph::V3), KESTO_SUCCESS);
  // The chunks up to the one after which the greedy run took its first
  // step, then that step.
  const std::vector<float> x = c.f("x");
  const auto chunks = c.ints("chunks");
  const int32_t first = c.ints("greedy_after")[0];
  int32_t at = 0;
  for (int32_t k = 0; k <= first; ++k) {
    const int32_t pos = k == 0 ? 0 : k + 1 == static_cast<int32_t>(chunks.size()) ? 2 : 1;
    ASSERT_EQ(a.chunk(pos, x.data() + at * kEnc, chunks[k]), KESTO_SUCCESS);
    at += chunks[k];
  }
  ASSERT_EQ(a.step({1}, {}), KESTO_SUCCESS);
  std::vector<float> attention(kEnc);
  ASSERT_EQ(kesto_ptqra_get_decode_inner_feat(a.handle, attention.data()), KESTO_SUCCESS);
  expect_close(attention.data(), c.a.at("greedy_attention"), 0, kEnc, "V3");
  ReportCapture log;
  EXPECT_NE(kesto_ptqra_set_decode_inner_feat_type(a.handle, LasGraph::V5), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("0 != _inner_feat_dim_vec[feattype]")) << log.all();
}

// Three windows, each with its push and pull numbers, mixed per row; the
// attended value is the dominant sub-attention and the feature the mixed
// context.
TEST(LasDecoderOpTest, VersionTwoMixesThreeWindowedSubAttentions) {
  const NamedCase c = layer_case("las_model", "v2");
  const LasModelParts p = sub_attention_parts(c, "las_decoder_v2");
  decode_greedily(c, p, false);
  LasApi a(p);
  ASSERT_NE(a.handle, nullptr);
  ReportCapture log;
  EXPECT_NE(kesto_ptqra_set_decode_inner_feat_type(a.handle, LasGraph::V4), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("0 != _inner_feat_dim_vec[feattype]")) << log.all();
  // A scalar of 0 and a negative pull number are refused.
  for (const AttrSpec& bad : {AttrSpec::Float("scalar", 0), AttrSpec::Int("peak_pull_num_2", -1)}) {
    LasModelParts q = p;
    for (auto& at : q.attrs)
      if (at.name == bad.name) at = bad;
    ReportCapture refused;
    KestoInstance m;
    m.load(las_decoder_model(q));
    EXPECT_NE(kesto_create(m.model, &m.handle), KESTO_SUCCESS);
    EXPECT_TRUE(refused.contains(bad.name == "scalar"
                                     ? "_scalar > 0.f"
                                     : "_peak_push_num[i] >= 0 && _peak_pull_num[i] >= 0"))
        << refused.all();
  }
}

TEST(LasDecoderOpTest, ABeamOfThreeFollowsItsParentsWithBothFeatures) {
  const NamedCase c = layer_case("las_model", "tiny");
  LasApi a(reference_parts(c));
  ASSERT_NE(a.handle, nullptr);
  // Stale hypotheses of an earlier utterance must not leak into this one.
  const std::vector<float> x = c.f("x");
  ASSERT_EQ(a.chunk(2, x.data(), 12), KESTO_SUCCESS);
  ASSERT_EQ(a.step({3, 3}, {}), KESTO_SUCCESS);
  ASSERT_EQ(kesto_clear_state(a.handle), KESTO_SUCCESS);
  ASSERT_EQ(kesto_ptqra_set_decode_inner_feat_type(a.handle, LasGraph::V5), KESTO_SUCCESS);
  int32_t feat_size = 0;
  ASSERT_EQ(kesto_ptqra_get_decode_inner_feat_size(a.handle, &feat_size), KESTO_SUCCESS);
  ASSERT_EQ(feat_size, kEnc + 3);
  ASSERT_EQ(a.chunk(2, x.data(), static_cast<int32_t>(x.size()) / kEnc), KESTO_SUCCESS);
  const auto labels = c.ints("beam_labels");
  const auto parents = c.ints("beam_parents");
  const auto peaks = c.ints("beam_peaks");
  std::vector<void*> previous;
  for (int32_t t = 0; t < 4; ++t) {
    std::vector<void*> in;
    if (t > 0)
      for (int j = 0; j < 3; ++j) in.push_back(previous[parents[(t - 1) * 3 + j]]);
    ASSERT_EQ(a.step({labels[t * 3], labels[t * 3 + 1], labels[t * 3 + 2]}, in), KESTO_SUCCESS);
    expect_close(a.scores.data(), c.a.at("beam_out"), t * 3 * kVocab, 3 * kVocab,
                 "step " + std::to_string(t));
    std::vector<float> feat(3 * feat_size);
    ASSERT_EQ(kesto_ptqra_get_decode_inner_feat(a.handle, feat.data()), KESTO_SUCCESS);
    expect_close(feat.data(), c.a.at("beam_feat"), t * 3 * feat_size, 3 * feat_size, "feature");
    for (int j = 0; j < 3; ++j) EXPECT_EQ(a.peaks[j], peaks[t * 3 + j]) << t << " " << j;
    previous = a.handles;
  }
  // V2 is not a feature of this version.
  ReportCapture log;
  EXPECT_NE(kesto_ptqra_set_decode_inner_feat_type(a.handle, LasGraph::V2), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("0 != _inner_feat_dim_vec[feattype]")) << log.all();
}

TEST(LasDecoderOpTest, RefusedStepsChangeNothing) {
  const NamedCase c = layer_case("las_model", "tiny");
  LasModelParts p = reference_parts(c);
  // A fill value for the encoder's states: the decoder's still start at 0.
  p.model_attrs = {AttrSpec::Int("init_state", 1)};
  LasApi a(p);
  ASSERT_NE(a.handle, nullptr);
  auto& g = *static_cast<LasGraph*>(a.handle);
  const std::vector<float> x = c.f("x");
  ASSERT_EQ(a.chunk(2, x.data(), static_cast<int32_t>(x.size()) / kEnc), KESTO_SUCCESS);
  ASSERT_EQ(a.step({1, 2}, {}), KESTO_SUCCESS);
  const std::vector<void*> first = a.handles;
  const auto state_of = [&g] {
    const auto& s = *g._decoder_states[0];
    return std::vector<float>(s.data<const float>(), s.data<const float>() + s.size());
  };
  const std::vector<float> before = state_of();
  mobile::LasGraph::StateRef forged{7, 0};
  struct Case {
    std::vector<int32_t> labels;
    std::vector<void*> parents;
    const char* report;
  } cases[] = {
      {{1, kVocab}, {first[0], first[1]}, "token 7 is beyond the 7 rows of w_embedding"},
      {{1, 1}, {first[0], &forged}, "handle 1 names no state row (7)"},
  };
  for (const Case& k : cases) {
    ReportCapture log;
    EXPECT_NE(a.step(k.labels, k.parents), KESTO_SUCCESS) << k.report;
    EXPECT_TRUE(log.contains(k.report)) << log.all();
    EXPECT_EQ(g._decode_step, 1);
    EXPECT_EQ(state_of(), before);
    EXPECT_EQ(g._state_refs[0].ref, 0);
    EXPECT_EQ(g._state_refs[1].ref, 1);
    EXPECT_EQ(a.handles, (std::vector<void*>{nullptr, nullptr}));
  }
  // The handles of the first step still work.
  ASSERT_EQ(a.step({2, 2}, {first[1], first[1]}), KESTO_SUCCESS);
  EXPECT_EQ(g._state_refs[0].value, 2);
  ASSERT_EQ(kesto_clear_state(a.handle), KESTO_SUCCESS);
  for (float v : state_of()) ASSERT_EQ(v, 0.0f);
}

// Every version reports under the source of its own type key, and the
// graph reports the failed decoder under its own.
TEST(LasDecoderOpTest, EveryVersionReportsUnderItsOwnSource) {
  const NamedCase c = layer_case("las_model", "tiny");
  for (const char* key :
       {"las_decoder", "las_decoder_v2", "las_decoder_v3", "las_decoder_v4", "las_decoder_v5"}) {
    LasModelParts p = reference_parts(c);
    p.decoder = key;
    // No version has 20 inputs.
    p.inputs.resize(20);
    p.dims.resize(20);
    ReportCapture log;
    KestoInstance m;
    m.load(las_decoder_model(p));
    EXPECT_NE(kesto_create(m.model, &m.handle), KESTO_SUCCESS) << key;
    EXPECT_TRUE(log.contains("[FATAL] kesto_score " + std::string(key) + "_op:")) << log.all();
    EXPECT_TRUE(log.contains("input_num >= L.count was not true.")) << log.all();
    EXPECT_TRUE(log.contains("[FATAL] kesto_score las_graph:")) << log.all();
    EXPECT_TRUE(log.contains(" init failed")) << log.all();
  }
}

TEST(LasDecoderOpTest, RefusedModels) {
  const NamedCase c = layer_case("las_model", "tiny");
  const auto with = [&](const std::function<void(LasModelParts&)>& edit) {
    LasModelParts p = reference_parts(c);
    edit(p);
    return p;
  };
  const auto set = [](LasModelParts& p, AttrSpec a) {
    for (auto& b : p.attrs)
      if (b.name == a.name) b = a;
  };
  const auto drop_vector = [](LasModelParts& p, int input, int32_t n) {
    p.inputs[input - 1].resize(n);
    p.dims[input - 1] = {n};
  };
  struct Case {
    const char* name;
    LasModelParts parts;
    const char* report;
  } cases[] = {
      {"time delay", with([&](LasModelParts& p) { set(p, AttrSpec::Int("time_delay", -1)); }),
       "_time_delay >= 0"},
      {"pull", with([&](LasModelParts& p) { set(p, AttrSpec::Int("peak_pull_num", -1)); }),
       "_peak_pull_num >= 0"},
      {"push",
       with([](LasModelParts& p) { p.attrs.push_back(AttrSpec::Int("push_pull_num", -1)); }),
       "_peak_push_num >= 0"},
      {"inputs", with([](LasModelParts& p) {
         p.inputs.pop_back();
         p.dims.pop_back();
       }),
       "input_num >= L.count"},
      {"embedding", with([&](LasModelParts& p) { drop_vector(p, 2, 2); }),
       "w_embedding->size(1) == s_embedding->size()"},
      {"gates", with([](LasModelParts& p) {
         p.dims[3] = {7, 15};
         p.inputs[3].resize(7 * 15);
       }),
       "wx_ifoc_lstm0->size(1) % 4 == 0"},
      {"peephole", with([&](LasModelParts& p) { drop_vector(p, 33, 2); }),
       "wc_i_lstm1->size() == cell_dim_lstm1"},
      {"query", with([](LasModelParts& p) {
         p.dims[22] = {3, 4};
         p.inputs[22].resize(12);
         p.inputs[23].resize(4);
         p.dims[23] = {4};
         p.inputs[24].resize(4);
         p.dims[24] = {4};
       }),
       "s_dim == enc_dim"},
      {"lstm1 input", with([&](LasModelParts& p) {
         drop_vector(p, 29, 11);
         drop_vector(p, 30, 11);
       }),
       "s_x_lstm1->size() == in1 && b_x_lstm1->size() == in1"},
      {"prior", with([&](LasModelParts& p) { drop_vector(p, 50, 4); }),
       "vocab >= 2 && prior->size() >= vocab - 2"},
      {"recurrence", with([](LasModelParts& p) {
         p.dims[5] = {2, 16};
         p.inputs[5].resize(32);
       }),
       "wr_ifoc_lstm0 is [proj0, 4 cell0]"},
      // The model's own checks come before the ranks the products rest on.
      {"peephole before the table's rank", with([&](LasModelParts& p) {
         p.dims[0].push_back(1);
         drop_vector(p, 33, 2);
       }),
       "wc_i_lstm1->size() == cell_dim_lstm1"},
      {"fed vector", with([](LasModelParts& p) { p.fed = 9; }), "input 9: a FLOAT32 constant"},
      {"fed weight", with([](LasModelParts& p) { p.fed = 23; }), "w_s is [proj0, s_dim]"},
  };
  for (const Case& k : cases) {
    ReportCapture log;
    KestoInstance m;
    m.load(las_decoder_model(k.parts));
    EXPECT_NE(kesto_create(m.model, &m.handle), KESTO_SUCCESS) << k.name;
    EXPECT_TRUE(log.contains(k.report)) << k.name << ": " << log.all();
  }
}

}  // namespace
}  // namespace seqinfer_test
