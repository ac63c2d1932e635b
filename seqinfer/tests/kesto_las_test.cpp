// Listen-attend-spell recognition through the function interface, with the
// stand-in decoder and peak alignment.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine_fixture.h"
#include "kesto_instance.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/las_graph.h"
#include "stand_in_decoders.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi;
using mobile::LasGraph;

enum class Outputs { kCountFirst, kCountSecond, kTwo, kFour };

// x [T, 2] -> scale -> e -> align_ctc_peak -> count; e -> add_bias -> p;
// (e, p) -> las_decoder -> scores.
std::vector<uint8_t> las_api_model(Outputs o, bool prior_layer = true) {
  // The last argument of add_tensor is a buffer index, so the order of the buffers matters: 0
  // holds the bias values, and the five empty ones, 1 to 5, belong to x, e, count, p and scores.
  ModelWriter w;
  w.add_inline_buffer(float_bytes({0.5f, -0.5f}));
  for (int i = 0; i < 5; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, 2}, 1, 1);
  const int e = w.add_tensor("e", {1, 2}, 1, 2);
  const int count = w.add_tensor("count", {1, 1}, 1, 3);
  const int bias = w.add_tensor("bias", {2}, 1, 0);
  const int p = w.add_tensor("p", {1, 2}, 1, 4);
  const int scores = w.add_tensor("scores", {1, 3}, 1, 5);
  w.add_operator("enc", "scale", {x}, {e}, 0, {AttrSpec::Float("scalar", 1.0f)});
  w.add_operator("peaks", "align_ctc_peak", {e}, {count});
  // Without this layer the decoder gets e for both of its inputs. p stays declared and, in the
  // three-output forms, listed as an output, so the output count is the same with and without the
  // layer.
  if (prior_layer)
    w.add_operator("prior", "add_bias", {e, bias}, {p}, 0, {AttrSpec::Int("out_dim", 2)});
  w.add_operator("dec", "las_decoder", {e, prior_layer ? p : e}, {scores}, 0,
                 {AttrSpec::Int("out_dim", 3)});
  switch (o) {
    case Outputs::kCountFirst:
      w.set_outputs({count, e, p});
      break;
    case Outputs::kCountSecond:
      w.set_outputs({e, count, p});
      break;
    case Outputs::kTwo:
      w.set_outputs({e, count});
      break;
    case Outputs::kFour:
      w.set_outputs({e, count, p, scores});
      break;
  }
  w.set_inputs({x});
  return w.build();
}

// x [T, 2] (and a direction of arrival declared `doa_dims`) -> scale -> y: a
// plain model.
std::vector<uint8_t> plain_model(bool doa, std::vector<int32_t> doa_dims = {1, 1}) {
  // Tensor indices follow the order of the add_tensor calls: x is 0, y is 1 and the direction,
  // when there is one, is 2. The tests read _tensors[1] and _tensors[2] by these numbers, so a
  // tensor added earlier would shift them.
  ModelWriter w;
  for (int i = 0; i < 3; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, 2}, 1, 0);
  const int y = w.add_tensor("y", {1, 2}, 1, 1);
  w.add_operator("enc", "scale", {x}, {y}, 0, {AttrSpec::Float("scalar", 1.0f)});
  std::vector<int32_t> inputs = {x};
  // No operator reads the direction. It is an input of the model alone, which is enough for encode
  // to have to fill it.
  if (doa) inputs.push_back(w.add_tensor("doa", doa_dims, 1, 2));
  w.set_inputs(inputs);
  w.set_outputs({y});
  return w.build();
}

struct Api : KestoInstance {
  ScopedStandIn las_stand_in{"las_decoder"};
  ScopedStandIn peak_stand_in{"align_ctc_peak"};
  explicit Api(const std::vector<uint8_t>& bytes) {
    register_stand_in_decoders();
    load(bytes);
    create();
  }
  // The cast is unchecked, so use this on instances of las_api_model; for plain_model the tests
  // read the handle as mobile::Graph.
  LasGraph& las() const { return *static_cast<LasGraph*>(handle); }
  // Frames are two values wide, so six floats make a chunk of three frames. The vectors are
  // refilled with -1 before each call, which makes an entry the call did not write stand out and
  // drops the results of the chunk before. There is room for eight peaks per chunk.
  KestoStatus encode(const std::vector<float>& x, int32_t pos = 1) {
    peaks.assign(8, -1);
    labels.assign(8, -1);
    out.assign(x.size(), -1);
    return kesto_encode(handle, pos, x.data(), static_cast<int32_t>(x.size() / 2), 2, peaks.data(),
                        labels.data(), &peak_num, out.data());
  }
  std::vector<int32_t> peaks, labels;
  int32_t peak_num = -1;
  std::vector<float> out;
};

// Both output orders go through the same checks, so the result must not depend on whether the
// count is output 0 or 1.
TEST(KestoLasTest, EncodeReturnsPeaksAndDecodeSteps) {
  for (Outputs o : {Outputs::kCountFirst, Outputs::kCountSecond}) {
    Api a(las_api_model(o));
    ASSERT_NE(a.handle, nullptr);
    // Position 0 is used for the first chunk, the default 1 for the one that follows. The frames
    // with 0.9 and 0.7 in the first column come back as peaks 1 and 2, and their second columns, 5
    // and 2, as the labels; the 0.1 frame gives no peak.
    ASSERT_EQ(a.encode({0.1f, 0, 0.9f, 5, 0.7f, 2}, 0), KESTO_SUCCESS);
    EXPECT_EQ(a.peak_num, 2);
    EXPECT_EQ(std::vector<int32_t>(a.peaks.begin(), a.peaks.begin() + 2),
              (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(std::vector<int32_t>(a.labels.begin(), a.labels.begin() + 2),
              (std::vector<int32_t>{5, 2}));
    // The scale is 1, so e equals x. Getting x back shows that e is returned and not p, which
    // would carry the bias.
    EXPECT_EQ(a.out, (std::vector<float>{0.1f, 0, 0.9f, 5, 0.7f, 2}));
    // One more frame after three: its index within the chunk is 0, but the peak is reported as 0 +
    // 3 = 3 and the frame count becomes 4.
    ASSERT_EQ(a.encode({0.95f, 4}), KESTO_SUCCESS);
    EXPECT_EQ(a.peak_num, 1);
    EXPECT_EQ(a.peaks[0], 3);  // absolute frame
    EXPECT_EQ(a.las()._cur_frames, 4);
    EXPECT_EQ(a.las()._peak_positions, (std::vector<int32_t>{1, 2, 3}));
    // Two steps of two hypotheses, the second both continuing the first.
    void* none[2] = {};
    void* refs[2];
    void* next[2];
    // Three scores for each of the two hypotheses, so the second one starts at scores[3].
    float scores[6];
    int32_t attended[2];
    const int32_t first[] = {1, 2};
    // Null states start both hypotheses afresh. The states returned in refs are the parents of the
    // next step, so this call has to come first.
    ASSERT_EQ(kesto_decode(a.handle, none, first, refs, scores, attended, 2), KESTO_SUCCESS);
    EXPECT_EQ(attended[0], 3);  // the cached row with the largest first column
    void* both[] = {refs[0], refs[0]};
    ASSERT_EQ(kesto_decode_v2(a.handle, both, first, next, scores, 2, 0), KESTO_SUCCESS);
    // Same parent, a label one higher: each of the two state values is one more.
    EXPECT_FLOAT_EQ(scores[3], scores[0] + 2);
    int32_t size = 0;
    ASSERT_EQ(kesto_get_decode_prior_size(a.handle, &size), KESTO_SUCCESS);
    EXPECT_EQ(size, 2);
    std::vector<float> prior(2);
    ASSERT_EQ(kesto_get_decode_prior(a.handle, prior.data()), KESTO_SUCCESS);
    // The prior is p of the last chunk, which had the single frame {0.95, 4}; the bias adds 0.5 to
    // the first value and takes 0.5 from the second.
    EXPECT_EQ(prior, (std::vector<float>{0.95f + 0.5f, 4 - 0.5f}));
    ASSERT_EQ(kesto_ptqra_get_encode_last_bn_size(a.handle, &size), KESTO_SUCCESS);
    EXPECT_EQ(size, 2);
    ASSERT_EQ(kesto_ptqra_set_decode_inner_feat_type(a.handle, KESTO_PTQRA_V4), KESTO_SUCCESS);
    ASSERT_EQ(kesto_ptqra_get_decode_inner_feat_size(a.handle, &size), KESTO_SUCCESS);
    EXPECT_EQ(size, 1);
    // One element more than the four expected values, so that a write past them would replace the
    // -9 at index 4.
    std::vector<float> feat(5, -9);
    ASSERT_EQ(kesto_ptqra_get_decode_inner_feat(a.handle, feat.data()), KESTO_SUCCESS);
    EXPECT_EQ(feat[4], -9.0f);  // four rows of one value
  }
}

TEST(KestoLasTest, ChunksThatReachTheCacheEndAreCountedButNotCached) {
  Api a(las_api_model(Outputs::kCountFirst));
  // Setting the count by hand stands for 2198 frames already encoded. The cache rows before that
  // are not filled, and the test reads none of them.
  a.las()._cur_frames = 2198;
  // 2198 + 1 input frame stays below 2200: the chunk is cached.
  ASSERT_EQ(a.encode({0.9f, 1}), KESTO_SUCCESS);
  EXPECT_EQ(a.las()._cur_frames, 2199);
  EXPECT_EQ(a.las()._peak_positions, (std::vector<int32_t>{2198}));
  // Rows are two floats wide, so row r starts at 2 * r. The pointer is used again after the next
  // encode, which relies on the cache buffer staying where it is.
  const float* cache = a.las()._encoder_cache->data<float>();
  EXPECT_EQ(cache[2 * 2198], 0.9f);
  // 2199 + 1 reaches 2200: neither cached nor added to the running peaks,
  // but counted, and its peaks are still returned.
  ASSERT_EQ(a.encode({0.8f, 3}), KESTO_SUCCESS);
  EXPECT_EQ(a.peak_num, 1);
  EXPECT_EQ(a.peaks[0], 2199);
  EXPECT_EQ(a.labels[0], 3);
  EXPECT_EQ(a.las()._cur_frames, 2200);
  EXPECT_EQ(a.las()._peak_positions, (std::vector<int32_t>{2198}));
  // Row 2199 would start with 0.8 if the chunk had been cached.
  EXPECT_EQ(cache[2 * 2199], 0.0f);
  // Past the end every chunk only counts.
  ASSERT_EQ(a.encode({0.9f, 1, 0.9f, 1}), KESTO_SUCCESS);
  EXPECT_EQ(a.las()._cur_frames, 2202);
  EXPECT_EQ(a.peak_num, 2);
  EXPECT_EQ(a.las()._peak_positions, (std::vector<int32_t>{2198}));
}

// The sum is checked before the count changes: INT32_MAX - 1 plus two frames is refused and the
// count keeps its value, while plus one frame lands exactly on INT32_MAX and is accepted. Both
// counts lie far past the cache end, so nothing is cached here.
TEST(KestoLasTest, TheFrameCountStaysAnInt32) {
  ReportCapture log;
  Api a(las_api_model(Outputs::kCountFirst));
  a.las()._cur_frames = INT32_MAX - 1;
  EXPECT_EQ(a.encode({0.1f, 1, 0.1f, 1}), KESTO_FAILURE);
  EXPECT_TRUE(log.contains("encoder frames 2147483646 + 2 pass the int32 range")) << log.all();
  EXPECT_EQ(a.las()._cur_frames, INT32_MAX - 1);
  ASSERT_EQ(a.encode({0.1f, 1}), KESTO_SUCCESS);
  EXPECT_EQ(a.las()._cur_frames, INT32_MAX);
}

TEST(KestoLasTest, DirectionOfArrival) {
  ReportCapture log;
  Api two(plain_model(true));
  float x[2] = {1, 2}, y[2];
  int32_t p[1], v[1], n;
  // The model has two inputs and no direction has been set yet, so encode refuses before the later
  // steps set one.
  EXPECT_EQ(kesto_encode(two.handle, 0, x, 1, 2, p, v, &n, y), KESTO_FAILURE);
  EXPECT_TRUE(log.contains("doa info not set"));
  // A direction of exactly 0 counts as none: the model has one input too many.
  ASSERT_EQ(kesto_asr_set_doa(two.handle, 0.0f), KESTO_SUCCESS);
  EXPECT_EQ(kesto_encode(two.handle, 0, x, 1, 2, p, v, &n, y), KESTO_FAILURE);
  EXPECT_TRUE(log.reported("not only one input")) << log.all();
  ASSERT_EQ(kesto_asr_set_doa(two.handle, 0.5f), KESTO_SUCCESS);
  EXPECT_EQ(kesto_encode(two.handle, 0, x, 1, 2, p, v, &n, y), KESTO_SUCCESS);
  EXPECT_EQ(static_cast<mobile::Graph*>(two.handle)->_tensors[2]->data<float>()[0], 0.5f);
  // A run that fails is reported by the run alone for two inputs, and named as such for one.
  EXPECT_EQ(kesto_encode(two.handle, 0, x, 0, 2, p, v, &n, y), KESTO_FAILURE);
  EXPECT_TRUE(log.contains("set_input failed"));
  EXPECT_FALSE(log.contains("kesto_inference_stream error"));
  Api one(plain_model(false));
  EXPECT_EQ(kesto_encode(one.handle, 0, x, 0, 2, p, v, &n, y), KESTO_FAILURE);
  EXPECT_TRUE(log.contains("kesto_inference_stream error"));
  // Setting a direction is refused right away where the model takes none, with a different report
  // for a plain model and for a recognition model.
  EXPECT_EQ(kesto_asr_set_doa(one.handle, 1.0f), KESTO_FAILURE);
  EXPECT_TRUE(log.contains("ctc model not need doa info"));
  Api las(las_api_model(Outputs::kCountFirst));
  EXPECT_EQ(kesto_asr_set_doa(las.handle, 1.0f), KESTO_FAILURE);
  EXPECT_TRUE(log.contains("ptqra model not need doa info"));
}

TEST(KestoLasTest, TheDirectionTakesTheRankTheModelDeclares) {
  float x[2] = {1, 2}, y[2];
  int32_t p[1], v[1], n;
  // The leading dimension may be declared larger than 1: {4, 1, 1, 1} is accepted and runs with
  // size(0) equal to 1, keeping its rank of 4.
  for (const std::vector<int32_t>& dims :
       {std::vector<int32_t>{1, 1, 1}, std::vector<int32_t>{4, 1, 1, 1}}) {
    Api a(plain_model(true, dims));
    ASSERT_EQ(kesto_asr_set_doa(a.handle, 0.5f), KESTO_SUCCESS);
    ASSERT_EQ(kesto_encode(a.handle, 0, x, 1, 2, p, v, &n, y), KESTO_SUCCESS) << dims.size();
    const mobile::Tensor& doa = *static_cast<mobile::Graph*>(a.handle)->_tensors[2];
    EXPECT_EQ(doa.ndim(), static_cast<int32_t>(dims.size()));
    EXPECT_EQ(doa.size(0), 1);
    EXPECT_EQ(doa.data<float>()[0], 0.5f);
    // A plain model's output stays in the graph.
    EXPECT_EQ(static_cast<mobile::Graph*>(a.handle)->_tensors[1]->data<float>()[1], 2.0f);
  }
  // A shape of more than the one value the direction is.
  ReportCapture log;
  // The direction itself is accepted here and in the next case; the shape is judged when encode
  // runs. {1, 1, 3} fails on its dimension 2, while the two-dimensional {1, 2} is refused with
  // another report.
  Api wide(plain_model(true, {1, 1, 3}));
  ASSERT_EQ(kesto_asr_set_doa(wide.handle, 0.5f), KESTO_SUCCESS);
  EXPECT_EQ(kesto_encode(wide.handle, 0, x, 1, 2, p, v, &n, y), KESTO_FAILURE);
  EXPECT_TRUE(log.contains("doa input dimension 2 is 3, not 1")) << log.all();
  Api row(plain_model(true, {1, 2}));
  ASSERT_EQ(kesto_asr_set_doa(row.handle, 0.5f), KESTO_SUCCESS);
  EXPECT_EQ(kesto_encode(row.handle, 0, x, 1, 2, p, v, &n, y), KESTO_FAILURE);
  EXPECT_TRUE(log.contains("invalid doa model")) << log.all();
}

// The instances are shared by all cases, so a refused call must leave them usable for the cases
// and checks after it.
TEST(KestoLasTest, RefusedCalls) {
  Api a(las_api_model(Outputs::kCountFirst));
  Api two_outputs(las_api_model(Outputs::kTwo));
  Api four_outputs(las_api_model(Outputs::kFour));
  Api plain(plain_model(false));
  Api no_prior(las_api_model(Outputs::kCountFirst, false));
  const std::vector<float> x = {0.9f, 1};
  float y[4], f[8];
  float* ys[] = {y, y};
  int32_t p[4], v[4], n = 0, dim = 0;
  void* in[4] = {};
  void* out[4];
  // Five labels serve the beam of 5, while in and out have four entries: that beam has to be
  // refused before the states are touched.
  const int32_t labels[] = {0, 0, 0, 0, 0};
  const int32_t negative[] = {0, -1};
  // The lambdas capture by reference and run in the loop below, so they see the variables as they
  // are at that moment, not as they were when the table was built.
  const struct {
    const char* name;
    std::function<KestoStatus()> call;
    const char* report;
  } cases[] = {
      {"position 4", [&] { return kesto_encode(a.handle, 4, x.data(), 1, 2, p, v, &n, y); },
       "input_stream_pos is invalid"},
      {"width", [&] { return kesto_encode(a.handle, 0, x.data(), 1, 1, p, v, &n, y); },
       "feat_width is error 2 vs 1"},
      {"no output", [&] { return kesto_encode(a.handle, 0, x.data(), 1, 2, p, v, &n, nullptr); },
       "feat or peak_value or peak_num or output is nullptr"},
      {"two outputs",
       [&] { return kesto_encode(two_outputs.handle, 0, x.data(), 1, 2, p, v, &n, y); },
       "not support 3 outputs Las model"},
      {"four outputs",
       [&] { return kesto_encode(four_outputs.handle, 0, x.data(), 1, 2, p, v, &n, y); },
       "not support 3 outputs Las model"},
      {"ptqra outputs",
       [&] { return kesto_ptqra_encode(a.handle, 0, x.data(), 1, 2, p, v, &n, 2, ys); },
       "output_num only support 1\n"},
      {"beam 5", [&] { return kesto_decode(a.handle, in, labels, out, y, 5); },
       "invalid input data"},
      {"beam 0", [&] { return kesto_decode(a.handle, in, labels, out, y, 0); },
       "invalid input data"},
      {"label -1", [&] { return kesto_decode(a.handle, in, negative, out, y, 2); }, "error label"},
      {"which 2", [&] { return kesto_ptqra_decode(a.handle, in, labels, out, y, 1, 2); },
       "which only support 1\n"},
      {"feat type 5", [&] { return kesto_ptqra_set_decode_inner_feat_type(plain.handle, 5); },
       "feat_type is error"},
      {"feat type on a plain model",
       [&] { return kesto_ptqra_set_decode_inner_feat_type(plain.handle, 0); },
       "kesto_ptqra_set_decode_inner_feat_type is not support in this model"},
      {"feat on a plain model", [&] { return kesto_ptqra_get_decode_inner_feat(plain.handle, f); },
       "kesto_ptqra_get_decode_inner_feat is not support in this model"},
      {"bn on a plain model", [&] { return kesto_ptqra_get_encode_last_bn(plain.handle, f); },
       "kesto_ptqra_get_encode_last_bn is not support in this model"},
      {"prior on a plain model", [&] { return kesto_get_decode_prior(plain.handle, f); },
       "kesto_get_decode_prior is not support in this model"},
      {"encode dim without a prior layer",
       [&] {
         // The outcome depends on the value dim holds on entry: 0 is reported as an error, while
         // the 7 used further down is kept and the call succeeds. Setting it here keeps the case
         // independent of the ones before it.
         dim = 0;
         return kesto_get_encode_dim_from_model(no_prior.model, &dim);
       },
       "out_dim less than 0"},
      {"encode dim on a plain model",
       [&] { return kesto_get_encode_dim_from_model(plain.model, &dim); },
       "kesto_get_encode_dim is not support in this model"},
      {"encode dim index 1",
       [&] { return kesto_ptqra_get_encode_output_dim_from_model(a.model, 1, &dim); },
       "index only support 0 now\n"},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case, so that a report from an earlier case cannot satisfy this
    // one.
    ReportCapture log;
    EXPECT_EQ(c.call(), KESTO_FAILURE) << c.name;
    EXPECT_TRUE(log.contains(c.report)) << c.name << ": " << log.all();
  }
  // The four-output model ran and cached its chunk before it was refused.
  EXPECT_EQ(four_outputs.las()._cur_frames, 1);
  dim = 0;
  // The encode dimension is the out_dim of the prior layer, 2, and the decode dimension that of
  // las_decoder, 3.
  ASSERT_EQ(kesto_get_encode_dim_from_model(a.model, &dim), KESTO_SUCCESS);
  EXPECT_EQ(dim, 2);
  ASSERT_EQ(kesto_ptqra_get_decode_output_dim_from_model(a.model, &dim), KESTO_SUCCESS);
  EXPECT_EQ(dim, 3);
  dim = 7;  // kept where the model has no prior layer
  ASSERT_EQ(kesto_get_encode_dim_from_model(no_prior.model, &dim), KESTO_SUCCESS);
  EXPECT_EQ(dim, 7);
  ASSERT_EQ(kesto_ptqra_get_encode_output_num_from_model(a.model, &n), KESTO_SUCCESS);
  EXPECT_EQ(n, 1);
}

}  // namespace
}  // namespace seqinfer_test
