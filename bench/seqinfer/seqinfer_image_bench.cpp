// The handwriting decoder step, the image convolution's three paths and the
// per-class suppression, each next to what it must not fall far behind: the
// step's projections as plain cblas_sgemm calls, a direct convolution loop,
// and a naive all-pairs suppression.
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "seqinfer/api/kesto_score.h"
#include "seqinfer/core/model_loader.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/graph/rpc_graph.h"
#include "seqinfer/mobile/operators/image_ops.h"
#include "seqinfer/tests/decoder_models.h"
#include "seqinfer/tests/model_writer.h"

namespace {

using namespace zur_eredi::mobile;
using seqinfer_test::AttrSpec;
using seqinfer_test::float_bytes;
using seqinfer_test::ModelWriter;

// scale is the standard deviation of the draws. Equal size, seed and scale give equal values,
// which lets an operator and its plain counterpart work on the same data.
std::vector<float> random_floats(size_t n, unsigned seed, float scale) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> d(0, scale);
  std::vector<float> v(n);
  for (auto& x : v) x = d(rng);
  return v;
}

constexpr int kBeam = 4, kBlocks = 2, kH = 256, kT = 100, kVocab = 128, kInner = 1024;
constexpr int kHistory = 40;

// One step of four hypotheses at a history of 40 steps over 100 encoder
// rows, through the interface.
void BM_OcrDecoderStep(benchmark::State& state) {
  seqinfer_test::OcrDecoderShape s;
  s.hidden = kH;
  s.vocab = kVocab;
  s.blocks = kBlocks;
  // The 256 hidden units split evenly over the heads, 64 for each.
  s.heads = 4;
  s.inner0 = s.inner1 = kInner;
  const auto bytes = seqinfer_test::ocr_decoder_model(s);
  void* model = nullptr;
  void* handle = nullptr;
  zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU,
                                          0, &model);
  zur_eredi::kesto_ocr_set_max_beam_size(model, kBeam);
  // The step limit has to leave room beyond the 40 steps of history that the loop sets.
  zur_eredi::kesto_ocr_set_max_step(model, 64);
  if (zur_eredi::kesto_create(model, &handle) != zur_eredi::KESTO_SUCCESS)
    return state.SkipWithError("model not created");
  // The feature width equals the hidden width, and the encoder output has the size of its input,
  // 100 x 256.
  const auto feats = random_floats(size_t{kT} * kH, 1, 1.0f);
  std::vector<float> enc(feats.size());
  zur_eredi::kesto_ocr_encode(handle, feats.data(), kT, kH, enc.data());
  std::vector<void*> refs(kBeam, nullptr), next(kBeam);
  std::vector<float> probs(kBeam * kVocab);
  const int32_t labels[kBeam] = {1, 2, 3, 4};
  // An untimed first step from null references fills next. The loop then always decodes from next
  // and writes to refs, whose contents are not used again, so each iteration extends the same
  // hypotheses.
  zur_eredi::kesto_ocr_decode(handle, refs.data(), labels, next.data(), probs.data(), kBeam);
  auto* g = static_cast<RpcGraph*>(handle);
  for (auto _ : state) {
    g->_step = kHistory;  // hold the history length
    if (zur_eredi::kesto_ocr_decode(handle, next.data(), labels, refs.data(), probs.data(),
                                    kBeam) != zur_eredi::KESTO_SUCCESS)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(probs.data());
  }
  // The handle was created from the model, so it is destroyed first.
  zur_eredi::kesto_destroy(handle);
  zur_eredi::kesto_unload_model(model);
}
BENCHMARK(BM_OcrDecoderStep);

// The same step's weight products alone: per block the two feed-forward
// modules, the self-attention projections and the cross-attention query
// and output, then the tied output projection.
void BM_OcrDecoderStepProjections(benchmark::State& state) {
  // k is the input width and n the output width of one weight matrix.
  struct Product {
    int k, n;
  };
  std::vector<Product> products;
  // Eight products per block, plus the output projection, make 17. The three-fold width is query,
  // key and value of the self-attention computed together. Cross-attention has no key or value
  // product here, as those depend on the encoder rows alone and not on the step. With four
  // hypotheses the list comes to about 11.7 million multiply-adds.
  for (int b = 0; b < kBlocks; ++b)
    products.insert(products.end(), {{kH, kInner}, {kInner, kH}, {kH, 3 * kH}, {kH, kH},
                                     {kH, kH}, {kH, kH}, {kH, kInner}, {kInner, kH}});
  products.push_back({kH, kVocab});
  std::vector<std::vector<float>> weights;
  for (size_t i = 0; i < products.size(); ++i)
    weights.push_back(random_floats(static_cast<size_t>(products[i].k) * products[i].n, 2 + i, 0.05f));
  // All products read the same input, sized for the largest k, 1024, and overwrite the same
  // output; no result feeds the next product, as only the cost matters.
  const auto a = random_floats(size_t{kBeam} * kInner, 9, 1.0f);
  std::vector<float> c(size_t{kBeam} * kInner * 3);
  for (auto _ : state) {
    // Each weight matrix is stored as n rows of k values and used transposed, so its leading
    // dimension is k. A beta of zero means old contents of c are overwritten rather than added to.
    for (size_t i = 0; i < products.size(); ++i)
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, kBeam, products[i].n, products[i].k,
                  1.0f, a.data(), products[i].k, weights[i].data(), products[i].k, 0.0f, c.data(),
                  products[i].n);
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_OcrDecoderStepProjections);

constexpr int kC = 32, kHW = 32, kK = 32;

// path is the name the operator has to report for this shape, and it also labels the result.
struct ConvShape {
  const char* path;
  int group, dilation, stride;
};
// The benchmark argument indexes this table, so DenseRange(0, 2), which includes both ends, must
// be kept in step with its length. A group count equal to the channel count makes the third entry
// depthwise.
const ConvShape kConvs[] = {{"run_gemm", 1, 2, 1}, {"run_gemm_pad", 1, 1, 1},
                            {"run_depthwise_3x3", kC, 1, 1}};

// x (1, 32, 32, 32), 32 maps of 3 × 3 with padding 1: dilation 2 (the
// general product), dilation 1 (the padded product), or depthwise.
void BM_ImageConv(benchmark::State& state) {
  const ConvShape& s = kConvs[state.range(0)];
  // Weights per output map: 32 * 9 = 288 without groups, and 9 when each map sees a single
  // channel.
  const int P = kC / s.group * 9;
  ModelWriter w;
  w.add_inline_buffer(float_bytes(random_floats(size_t{kK} * P, 3, 0.1f)));
  w.add_empty_buffer();
  w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, kC, kHW, kHW}, 1, 1);
  const int wt = w.add_tensor("w", {kK, P}, 1, 0);
  const int y = w.add_tensor("y", {1}, 1, 2);
  // The padding equals the dilation, which keeps the output at 32 x 32. With dilation 2 the three
  // taps span 5 pixels, and 32 + 2 * 2 - 5 + 1 = 32.
  w.add_operator("conv", "image_conv", {x, wt}, {y}, 0,
                 {AttrSpec::Int("group_num", s.group), AttrSpec::Int("output_maps", kK),
                  AttrSpec::Int("filter_height", 3), AttrSpec::Int("filter_width", 3),
                  AttrSpec::Int("padding_height", s.dilation),
                  AttrSpec::Int("padding_width", s.dilation),
                  AttrSpec::Int("dilation_height", s.dilation),
                  AttrSpec::Int("dilation_width", s.dilation)});
  w.set_inputs({x});
  w.set_outputs({y});
  const auto bytes = w.build();
  void* h = nullptr;
  zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU,
                                          0, &h);
  std::unique_ptr<Model> model(static_cast<Model*>(h));
  auto graph = std::make_unique<Graph>();
  if (!model || !Graph::create_graph(*model, false, 0, graph))
    return state.SkipWithError("model not created");
  // The operator picks its path itself, so this check stops a run that would report one path's
  // time under another's name. Wrapping the result in std::string compares the text rather than
  // the pointers.
  if (std::string(image_conv_path(graph->_operators[0].get())) != s.path)
    return state.SkipWithError("another path");
  const auto image = random_floats(size_t{kC} * kHW * kHW, 4, 1.0f);
  const char* names[] = {"x"};
  const void* datas[] = {image.data()};
  const int32_t types[] = {1}, ranks[] = {4}, dims[] = {1, kC, kHW, kHW};
  for (auto _ : state) {
    if (!graph->set_input_data(1, names, datas, types, ranks, dims) || !graph->run())
      state.SkipWithError("run failed");
  }
  state.SetLabel(s.path);
}
BENCHMARK(BM_ImageConv)->DenseRange(0, 2);

// The same convolutions as a direct loop over outputs, channels and taps.
void BM_ImageConvDirectLoop(benchmark::State& state) {
  const ConvShape& s = kConvs[state.range(0)];
  // Cg input channels and Kg output maps belong to each group. For the depthwise entry both are 1,
  // so map 5 falls in group 5 and reads channel 5 alone.
  const int Cg = kC / s.group, Kg = kK / s.group, d = s.dilation;
  // Sizes, seeds and scales match the operator's benchmark, so both convolve the same image with
  // the same weights.
  const auto w = random_floats(size_t{kK} * Cg * 9, 3, 0.1f);
  const auto x = random_floats(size_t{kC} * kHW * kHW, 4, 1.0f);
  std::vector<float> y(size_t{kK} * kHW * kHW);
  for (auto _ : state) {
    for (int k = 0; k < kK; ++k) {
      const int g = k / Kg;
      for (int oh = 0; oh < kHW; ++oh)
        for (int ow = 0; ow < kHW; ++ow) {
          float sum = 0;
          for (int c = 0; c < Cg; ++c)
            for (int i = 0; i < 3; ++i) {
              // Taps lie at -d, 0 and +d around the output position. For output row 0 with
              // dilation 2 they are rows -2, 0 and 2; the first is outside the image and is
              // skipped, which equals padding with zeros.
              const int r = oh - d + i * d;
              if (r < 0 || r >= kHW) continue;
              for (int j = 0; j < 3; ++j) {
                const int col = ow - d + j * d;
                if (col < 0 || col >= kHW) continue;
                sum += w[(static_cast<size_t>(k) * Cg + c) * 9 + i * 3 + j] *
                       x[((static_cast<size_t>(g) * Cg + c) * kHW + r) * kHW + col];
              }
            }
          y[(static_cast<size_t>(k) * kHW + oh) * kHW + ow] = sum;
        }
    }
    benchmark::DoNotOptimize(y.data());
  }
  state.SetLabel(s.path);
}
BENCHMARK(BM_ImageConvDirectLoop)->DenseRange(0, 2);

constexpr int kProposals = 300, kClasses = 80;

// Input for both suppression benchmarks, identical in each because the seeds are fixed. Scores are
// uniform below 0.3, so with the naive loop's threshold of 0.05 about five in six, or 250 of 300
// proposals, become candidates in each class.
struct Detections {
  std::vector<float> bbox, score, props, info = {600, 800, 1};
  Detections() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0, 1);
    // Four box offsets for each of 81 classes, the background included: 324 floats per proposal.
    bbox = random_floats(size_t{kProposals} * 4 * (kClasses + 1), 5, 0.2f);
    score.resize(size_t{kProposals} * (kClasses + 1));
    for (auto& s : score) s = u(rng) * 0.3f;
    for (int j = 0; j < kProposals; ++j) {
      // Boxes are 20 to 100 pixels a side and start below 700 and 500, so they lie within the 800
      // x 600 image. The corners sit at positions 1 to 4 of each five-value row.
      const float x1 = u(rng) * 700, y1 = u(rng) * 500;
      props.insert(props.end(), {0, x1, y1, x1 + 20 + u(rng) * 80, y1 + 20 + u(rng) * 80});
    }
  }
};

// 300 proposals, 80 classes and the background, through the operator.
void BM_RestoreNms80Classes(benchmark::State& state) {
  ModelWriter w;
  for (int i = 0; i < 5; ++i) w.add_empty_buffer();
  // The declared shapes are mere placeholders; the real ones arrive with set_input_data.
  const int b = w.add_tensor("bbox", {1}, 1, 0), s = w.add_tensor("score", {1}, 1, 1),
            p = w.add_tensor("props", {1}, 1, 2), i = w.add_tensor("info", {1}, 1, 3),
            y = w.add_tensor("y", {1}, 1, 4);
  w.add_operator("restore", "restore_nms", {b, s, p, i}, {y});
  w.set_inputs({b, s, p, i});
  w.set_outputs({y});
  const auto bytes = w.build();
  void* h = nullptr;
  zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU,
                                          0, &h);
  std::unique_ptr<Model> model(static_cast<Model*>(h));
  auto graph = std::make_unique<Graph>();
  if (!model || !Graph::create_graph(*model, false, 0, graph))
    return state.SkipWithError("model not created");
  const Detections d;
  const char* names[] = {"bbox", "score", "props", "info"};
  const void* datas[] = {d.bbox.data(), d.score.data(), d.props.data(), d.info.data()};
  const int32_t types[] = {1, 1, 1, 1}, ranks[] = {2, 2, 2, 1};
  // The dimensions of all four inputs follow one another in a flat list, split by the ranks 2, 2,
  // 2 and 1: 300 x 324, 300 x 81, 300 x 5, and 3.
  const int32_t dims[] = {kProposals, 4 * (kClasses + 1), kProposals, kClasses + 1,
                          kProposals, 5, 3};
  for (auto _ : state) {
    if (!graph->set_input_data(4, names, datas, types, ranks, dims) || !graph->run())
      state.SkipWithError("run failed");
  }
}
BENCHMARK(BM_RestoreNms80Classes);

// The same work with every candidate compared against every other one of
// its class and the best remaining one picked by a scan each time.
void BM_RestoreNms80ClassesNaive(benchmark::State& state) {
  const Detections d;
  struct Box {
    float x1, y1, x2, y2, s;
  };
  // Corners are inclusive pixel positions, hence the + 1: a box from 10 to 19 is 10 wide.
  const auto area = [](const Box& b) { return (b.x2 - b.x1 + 1) * (b.y2 - b.y1 + 1); };
  for (auto _ : state) {
    // Counting the survivors gives the loop a result that DoNotOptimize can keep alive.
    size_t kept = 0;
    for (int k = 0; k < kClasses; ++k) {
      std::vector<Box> c;
      for (int j = 0; j < kProposals; ++j) {
        // Column 0 is the background, so class k reads column k + 1 here and in the offsets below.
        const float s = d.score[static_cast<size_t>(j) * (kClasses + 1) + k + 1];
        if (s <= 0.05f) continue;
        const float* p = &d.props[static_cast<size_t>(j) * 5];
        const float* t = &d.bbox[(static_cast<size_t>(j) * (kClasses + 1) + k + 1) * 4];
        const float w = p[3] - p[1] + 1, h = p[4] - p[2] + 1;
        // The first two offsets move the centre by a fraction of the proposal's size, the last two
        // scale width and height through exp. A proposal from 100 to 199 has width 100 and centre
        // 150; offsets of 0.1 and 0 move it to 160 and give 110 to 210.
        const float cx = p[1] + 0.5f * w + t[0] * w, cy = p[2] + 0.5f * h + t[1] * h;
        const float pw = std::exp(t[2]) * w, ph = std::exp(t[3]) * h;
        c.push_back({std::clamp(cx - pw / 2, 0.0f, 799.0f), std::clamp(cy - ph / 2, 0.0f, 599.0f),
                     std::clamp(cx + pw / 2, 0.0f, 799.0f), std::clamp(cy + ph / 2, 0.0f, 599.0f),
                     s});
      }
      // Marks candidates that are settled, whether kept or suppressed.
      std::vector<char> done(c.size(), 0);
      // Each round settles at least the box it picks, so the loop ends, at once if the class has
      // no candidates. The strict comparison lets the earlier box win a tie.
      for (;;) {
        int best = -1;
        for (size_t i = 0; i < c.size(); ++i)
          if (!done[i] && (best < 0 || c[i].s > c[best].s)) best = static_cast<int>(i);
        if (best < 0) break;
        done[best] = 1;
        ++kept;
        for (size_t l = 0; l < c.size(); ++l) {
          if (done[l]) continue;
          // The clamp matters for boxes apart in both directions, where two negative extents would
          // multiply to a positive overlap.
          const float ow = std::max(std::min(c[best].x2, c[l].x2) - std::max(c[best].x1, c[l].x1) + 1, 0.0f);
          const float oh = std::max(std::min(c[best].y2, c[l].y2) - std::max(c[best].y1, c[l].y1) + 1, 0.0f);
          const float inter = ow * oh;
          // Overlap over union: two 10 x 10 boxes shifted by 5 share 50 of 150 pixels, 0.33, and
          // the weaker is dropped; shifted by 6 they share 40 of 160, 0.25, and both stay. Every
          // box covers at least one pixel, so the divisor is positive.
          if (inter / (area(c[best]) + area(c[l]) - inter) > 0.3f) done[l] = 1;
        }
      }
    }
    benchmark::DoNotOptimize(kept);
  }
}
BENCHMARK(BM_RestoreNms80ClassesNaive);

}  // namespace
