// Layers of the sequence engine run as one-operator models, next to plain
// loops that compute the same thing with naive products and the C library.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "seqinfer/core/model_loader.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/tests/model_writer.h"

namespace {

using namespace zur_eredi::mobile;
using seqinfer_test::AttrSpec;
using seqinfer_test::float_bytes;
using seqinfer_test::ModelWriter;

// Normal values with standard deviation `scale`. Engine and plain-loop benchmarks pass the same
// seeds and scales, so each pair works on identical data.
std::vector<float> random_floats(size_t n, unsigned seed, float scale) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> d(0, scale);
  std::vector<float> v(n);
  for (auto& x : v) x = d(rng);
  return v;
}

// x fed, then constant weights, one output.
struct OneOp {
  // The graph is created from the model and declared after it, so it is destroyed first.
  std::unique_ptr<Model> model;
  std::unique_ptr<Graph> graph;

  OneOp(const std::string& type, std::vector<int32_t> x_dims,
        const std::vector<std::pair<std::vector<int32_t>, std::vector<float>>>& weights,
        std::vector<AttrSpec> attrs) {
    ModelWriter w;
    // Weight i goes into buffer i, and this numbering is what add_tensor refers to below.
    for (const auto& wt : weights) w.add_inline_buffer(float_bytes(wt.second));
    // Index of the first buffer after the weights. With two weights, buffers 0 and 1 hold them, 2
    // belongs to x and 3 to y.
    const int32_t kept = static_cast<int32_t>(weights.size());
    w.add_empty_buffer();
    w.add_empty_buffer();
    // x has to come first in the operator's inputs, with the weights behind it in the order given
    // by the caller.
    std::vector<int32_t> ins{w.add_tensor("x", x_dims, 1, kept)};
    for (size_t i = 0; i < weights.size(); ++i)
      ins.push_back(
          w.add_tensor("w" + std::to_string(i), weights[i].first, 1, static_cast<int32_t>(i)));
    const int y = w.add_tensor("y", {1}, 1, kept + 1);
    w.add_operator("op", type, ins, {y}, 0, std::move(attrs));
    w.set_inputs({ins[0]});
    w.set_outputs({y});
    const auto bytes = w.build();
    void* h = nullptr;
    // A non-zero result leaves both pointers null. Callers therefore have to test `graph` before
    // calling run.
    if (zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(),
                                                zur_eredi::KestoDevice::CPU, 0, &h) != 0)
      return;
    // From here on the unique_ptr owns the loaded model and deletes it with this object.
    model.reset(static_cast<Model*>(h));
    graph = std::make_unique<Graph>();
    // A failed creation also ends with a null graph, so one test covers both ways the constructor
    // can fail.
    if (!Graph::create_graph(*model, false, 0, graph)) graph.reset();
  }

  // Feeds x with the dimensions of this call and runs the graph. The second step is skipped when
  // the input is refused, and either failure returns false.
  bool run(const std::vector<float>& x, std::vector<int32_t> dims) {
    const char* names[] = {"x"};
    const void* datas[] = {x.data()};
    const int32_t types[] = {1};
    const int32_t ranks[] = {static_cast<int32_t>(dims.size())};
    return graph->set_input_data(1, names, datas, types, ranks, dims.data()) && graph->run();
  }
};

constexpr int kH = 256, kD = 256, kT = 100;

void BM_LstmTfCombine(benchmark::State& state) {
  // The weight has one row per input and one column per gate output: (256 + 256) x (4 * 256), or
  // 524,288 floats.
  const auto w = random_floats(size_t{kD + kH} * 4 * kH, 1, 0.05f);
  const auto b = random_floats(4 * kH, 2, 0.1f);
  const auto x = random_floats(size_t{kT} * kD, 3, 1.0f);
  OneOp op("lstm_tf_combine", {kT, kD}, {{{kD + kH, 4 * kH}, w}, {{4 * kH}, b}}, {});
  if (!op.graph) return state.SkipWithError("model not created");
  for (auto _ : state) {
    // Each iteration starts from a cleared state, as the plain loop does by zeroing h and c.
    // Otherwise one pass could carry over into the next.
    op.graph->clear_state();
    if (!op.run(x, {kT, kD})) return state.SkipWithError("run failed");
    // The output is not read here, so this keeps the compiler from treating the memory writes as
    // unneeded.
    benchmark::ClobberMemory();
  }
  // An item is one frame, so the rate is frames a second in both LSTM benchmarks.
  state.SetItemsProcessed(state.iterations() * kT);
}
BENCHMARK(BM_LstmTfCombine)->Unit(benchmark::kMillisecond);

float sigmoid(float v) { return 1.0f / (1.0f + std::exp(-v)); }

void BM_LstmPlainLoop(benchmark::State& state) {
  const auto w = random_floats(size_t{kD + kH} * 4 * kH, 1, 0.05f);
  const auto b = random_floats(4 * kH, 2, 0.1f);
  const auto x = random_floats(size_t{kT} * kD, 3, 1.0f);
  // All working memory is allocated before timing starts. `in` holds the current frame followed by
  // the previous output, and g the four gate blocks.
  std::vector<float> h(kH), c(kH), g(4 * kH), y(size_t{kT} * kH), in(kD + kH);
  for (auto _ : state) {
    std::fill(h.begin(), h.end(), 0.0f);
    std::fill(c.begin(), c.end(), 0.0f);
    for (int t = 0; t < kT; ++t) {
      // The frame fills the first kD places and h the rest. This order has to match the weight's
      // rows, kD for the frame and then kH for the state.
      std::copy(x.begin() + int64_t{t} * kD, x.begin() + int64_t{t + 1} * kD, in.begin());
      std::copy(h.begin(), h.end(), in.begin() + kD);
      for (int j = 0; j < 4 * kH; ++j) {
        float s = b[j];
        // The walk goes down column j of a row-major weight, so successive reads lie 4 * kH = 1024
        // floats apart.
        for (int k = 0; k < kD + kH; ++k) s += in[k] * w[static_cast<size_t>(k) * 4 * kH + j];
        g[j] = s;
      }
      for (int u = 0; u < kH; ++u) {
        // The four blocks of g are input gate, candidate, forget gate and output gate. For u=0
        // they are read at 0, 256, 512 and 768.
        const float i = sigmoid(g[u]), cand = std::tanh(g[kH + u]);
        const float f = sigmoid(g[2 * kH + u]), o = sigmoid(g[3 * kH + u]);
        // The right side reads the old c[u]. Writing h in this same loop is harmless because g was
        // completed from the previous h beforehand.
        c[u] = i * cand + f * c[u];
        h[u] = o * std::tanh(c[u]);
        y[static_cast<size_t>(t) * kH + u] = h[u];
      }
    }
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * kT);
}
BENCHMARK(BM_LstmPlainLoop)->Unit(benchmark::kMillisecond);

// A "same" convolution of 200 frames, 128 channels in and out, kernel 5.
constexpr int kConvT = 200, kConvC = 128, kConvO = 128, kConvK = 5;

void BM_Conv1dIm2colGemm(benchmark::State& state) {
  const auto w = random_floats(size_t{kConvK} * kConvC * kConvO, 4, 0.05f);
  const auto x = random_floats(size_t{kConvT} * kConvC, 5, 1.0f);
  // The weight has kernel * channels = 640 rows, one for each value in a window, and 128 columns,
  // one for each output channel.
  OneOp op("conv1d", {kConvT, kConvC}, {{{kConvK * kConvC, kConvO}, w}},
           {AttrSpec::Int("kernel", kConvK), AttrSpec::Int("stride", 1)});
  if (!op.graph) return state.SkipWithError("model not created");
  for (auto _ : state) {
    if (!op.run(x, {kConvT, kConvC})) return state.SkipWithError("run failed");
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kConvT);
}
BENCHMARK(BM_Conv1dIm2colGemm)->Unit(benchmark::kMillisecond);

void BM_Conv1dDirectLoop(benchmark::State& state) {
  const auto w = random_floats(size_t{kConvK} * kConvC * kConvO, 4, 0.05f);
  const auto x = random_floats(size_t{kConvT} * kConvC, 5, 1.0f);
  std::vector<float> y(size_t{kConvT} * kConvO);
  // Two frames of padding on each side for kernel 5, which keeps the output at 200 frames.
  const int pad = (kConvK - 1) / 2;
  for (auto _ : state) {
    for (int j = 0; j < kConvT; ++j)
      for (int o = 0; o < kConvO; ++o) {
        float s = 0;
        for (int t = 0; t < kConvK; ++t) {
          const int row = j + t - pad;
          // Skipping a row outside the input is the same as padding with zeros. For j=0, t=0 and
          // t=1 give rows -2 and -1 and are skipped, so the sum starts with t=2 at row 0.
          if (row < 0 || row >= kConvT) continue;
          for (int c = 0; c < kConvC; ++c)
            s += x[static_cast<size_t>(row) * kConvC + c] *
                 w[(static_cast<size_t>(t) * kConvC + c) * kConvO + o];
        }
        y[static_cast<size_t>(j) * kConvO + o] = s;
      }
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * kConvT);
}
BENCHMARK(BM_Conv1dDirectLoop)->Unit(benchmark::kMillisecond);

// Multi-head attention: 100 queries over 100 keys, width 256 in 4 heads.
constexpr int kAttT = 100, kAttD = 256, kAttHeads = 4;

void BM_AttentionV3(benchmark::State& state) {
  const auto q = random_floats(size_t{kAttT} * kAttD, 6, 1.0f);
  const auto k = random_floats(size_t{kAttT} * kAttD, 7, 1.0f);
  const auto v = random_floats(size_t{kAttT} * kAttD, 8, 1.0f);
  ModelWriter w;
  std::vector<int32_t> ins;
  // The three inputs get the empty buffers 0 to 2, which leaves index 3 for the output. No weights
  // are added.
  for (int i = 0; i < 3; ++i) {
    w.add_empty_buffer();
    ins.push_back(w.add_tensor("x" + std::to_string(i), {kAttT, kAttD}, 1, i));
  }
  w.add_empty_buffer();
  const int y = w.add_tensor("y", {1}, 1, 3);
  w.add_operator("op", "attention", ins, {y}, 0,
                 {AttrSpec::Str("version", "v3"), AttrSpec::Int("num_heads", kAttHeads),
                  AttrSpec::Int("hidden_dim", kAttD)});
  w.set_inputs(ins);
  w.set_outputs({y});
  const auto bytes = w.build();
  void* h = nullptr;
  if (zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(),
                                              zur_eredi::KestoDevice::CPU, 0, &h) != 0)
    return state.SkipWithError("model not loaded");
  // The model is declared before the graph created from it, so the graph goes first at scope end,
  // on the early returns too.
  std::unique_ptr<Model> model(static_cast<Model*>(h));
  auto graph = std::make_unique<Graph>();
  if (!Graph::create_graph(*model, false, 0, graph)) return state.SkipWithError("no graph");
  const char* names[] = {"x0", "x1", "x2"};
  const void* datas[] = {q.data(), k.data(), v.data()};
  const int32_t types[] = {1, 1, 1}, ranks[] = {2, 2, 2};
  // The shapes are laid end to end, and the ranks tell how many entries belong to each input, here
  // two apiece.
  const int32_t dims[] = {kAttT, kAttD, kAttT, kAttD, kAttT, kAttD};
  for (auto _ : state) {
    if (!graph->set_input_data(3, names, datas, types, ranks, dims) || !graph->run())
      return state.SkipWithError("run failed");
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kAttT);
}
BENCHMARK(BM_AttentionV3)->Unit(benchmark::kMillisecond);

void BM_AttentionNaiveLoop(benchmark::State& state) {
  const auto q = random_floats(size_t{kAttT} * kAttD, 6, 1.0f);
  const auto k = random_floats(size_t{kAttT} * kAttD, 7, 1.0f);
  const auto v = random_floats(size_t{kAttT} * kAttD, 8, 1.0f);
  std::vector<float> y(size_t{kAttT} * kAttD), s(kAttT);
  const int d = kAttD / kAttHeads;
  // Each head is 256 / 4 = 64 wide, so the scores are multiplied by 1 / 8 = 0.125.
  const float alpha = 1.0f / std::sqrt(static_cast<float>(d));
  for (auto _ : state) {
    for (int h = 0; h < kAttHeads; ++h)
      for (int i = 0; i < kAttT; ++i) {
        float m = -INFINITY, sum = 0;
        for (int j = 0; j < kAttT; ++j) {
          float dot = 0;
          // Each head works on its own slice of columns: head 1 reads 64 to 127 of both query and
          // key.
          for (int c = h * d; c < (h + 1) * d; ++c)
            dot += q[static_cast<size_t>(i) * kAttD + c] * k[static_cast<size_t>(j) * kAttD + c];
          s[j] = dot * alpha;
          m = std::max(m, s[j]);
        }
        // Subtracting the maximum makes the largest exponential exactly 1, so nothing overflows
        // and the sum is at least 1. s then holds unnormalised weights.
        for (int j = 0; j < kAttT; ++j) sum += s[j] = std::exp(s[j] - m);
        for (int c = h * d; c < (h + 1) * d; ++c) {
          float acc = 0;
          for (int j = 0; j < kAttT; ++j) acc += s[j] * v[static_cast<size_t>(j) * kAttD + c];
          // The division by the sum happens here, once per output value, instead of in a separate
          // pass over s.
          y[static_cast<size_t>(i) * kAttD + c] = acc / sum;
        }
      }
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * kAttT);
}
BENCHMARK(BM_AttentionNaiveLoop)->Unit(benchmark::kMillisecond);

}  // namespace
