// The sample vocoder per sample (halves of 448, 256 classes), in fast int8
// mode and in normal float mode, next to the same five products a sample
// as plain cblas_sgemv calls; overlap-add of 200 frames of 1024 at a step
// of 256 next to a naive loop over output samples and frames; a step of the
// residual two-stack stream decoder (memory of 100 rows) next to the same
// products as plain BLAS calls; the multi-band vocoder's block-sparse
// product (384 inputs, 1152 outputs, 8 of 384 inputs a group of 16) next to
// the dense cblas_sgemv of that shape.
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "seqinfer/api/kesto_score.h"
#include "seqinfer/core/tensor.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"
#include "seqinfer/tests/decoder_models.h"
#include "seqinfer/tests/model_writer.h"
#include "seqinfer/tests/vocoder_models.h"

namespace {

// A loaded model and one instance of it, both released at scope end;
// `handle` stays null when either fails.
struct Instance {
  // An instance is created only after the load has returned 0, so a failed load leaves the handle
  // at its initial null.
  explicit Instance(const std::vector<uint8_t>& bytes) {
    if (zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU, 0,
                                                &model) == 0)
      zur_eredi::kesto_create(model, &handle);
  }
  ~Instance() {
    // The instance is released before the model it was created from.
    zur_eredi::kesto_destroy(handle);
    zur_eredi::kesto_unload_model(model);
  }
  // A copy would hold the same two pointers and release them a second time.
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  void* model = nullptr;
  void* handle = nullptr;
};

constexpr int32_t kHalf = 448, kClasses = 256, kSamples = 64;

void BM_WavernnSamples(benchmark::State& state) {
  // The benchmark argument picks the model: 1 builds the int8 one, 0 the float one.
  const bool int8 = state.range(0) == 1;
  const auto bytes = seqinfer_test::wavernn_model(int8, kHalf, kClasses);
  const Instance instance(bytes);
  void* const handle = instance.handle;
  if (!handle) return state.SkipWithError("model not created");
  // The seed is set once, before timing, so separate runs of the benchmark begin from the same
  // one.
  zur_eredi::kesto_set_random_seed(handle, 1);
  // One row per sample, 6 * 448 = 2688 values wide, for 64 samples.
  std::vector<float> x(static_cast<size_t>(kSamples) * 6 * kHalf);
  for (size_t k = 0; k < x.size(); ++k) x[k] = 0.5f * std::sin(0.37f * static_cast<float>(k + 1));
  const char* names[] = {"x"};
  const void* datas[] = {x.data()};
  const int32_t types[] = {zur_eredi::kKestoFloat32}, ranks[] = {2}, dims[] = {kSamples, 6 * kHalf};
  for (auto _ : state)
    if (zur_eredi::kesto_inference(handle, 1, names, datas, types, ranks, dims) != zur_eredi::KESTO_SUCCESS)
      return state.SkipWithError("inference failed");
  // An item is one generated sample, as in the benchmark of the bare products, so the two rates
  // compare directly.
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_WavernnSamples)->Arg(0)->Arg(1)->ArgName("int8")->Unit(benchmark::kMillisecond);

// The products of one sample: h · w_r, then both halves' two output layers.
void BM_WavernnProductsAsSgemv(benchmark::State& state) {
  const int32_t H = kHalf, C = kClasses;
  // w_r has 2688 rows of 896, about 2.4 million floats, and makes up most of a sample's work:
  // 2,408,448 of 3,039,232 multiply-adds.
  std::vector<float> w_r(2 * H * 6 * H, 0.01f), w_o1(H * H, 0.01f), w_o2(H * C, 0.01f);
  std::vector<float> h(2 * H, 0.1f), rec(6 * H), hidden(H), logits(C);
  for (auto _ : state) {
    for (int32_t s = 0; s < kSamples; ++s) {
      // The matrix is stored one row per output, so no transpose is needed and each output is a
      // dot product with h.
      cblas_sgemv(CblasRowMajor, CblasNoTrans, 6 * H, 2 * H, 1.0f, w_r.data(), 2 * H, h.data(), 1, 0.0f,
                  rec.data(), 1);
      // Half 0 reads h from 0 and half 1 from 448. Both use the same two matrices and overwrite
      // the same results, since it is the cost that counts and not the values.
      for (int half = 0; half < 2; ++half) {
        cblas_sgemv(CblasRowMajor, CblasNoTrans, H, H, 1.0f, w_o1.data(), H, h.data() + half * H, 1, 0.0f,
                    hidden.data(), 1);
        cblas_sgemv(CblasRowMajor, CblasNoTrans, C, H, 1.0f, w_o2.data(), H, hidden.data(), 1, 0.0f,
                    logits.data(), 1);
      }
    }
    benchmark::DoNotOptimize(logits.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_WavernnProductsAsSgemv)->Unit(benchmark::kMillisecond);

constexpr int32_t kFrames = 200, kLength = 1024, kStep = 256;

// Frames come from a formula, so both overlap-add benchmarks get the same input.
std::vector<float> ola_frames() {
  std::vector<float> x(static_cast<size_t>(kFrames) * kLength);
  for (size_t k = 0; k < x.size(); ++k) x[k] = std::sin(0.01f * static_cast<float>(k + 1));
  return x;
}

void BM_OverlapAndAdd(benchmark::State& state) {
  seqinfer_test::ModelWriter w;
  w.add_empty_buffer();
  w.add_empty_buffer();
  // The model declares a single frame; the real number of rows, 200, arrives with the dimensions
  // of each inference call.
  const int x = w.add_tensor("x", {1, kLength}, 1, 0);
  const int y = w.add_tensor("y0", {1, 1}, 1, 1);
  w.add_operator("ola", "overlap_and_add", {x}, {y}, 0,
                 {seqinfer_test::AttrSpec::Int("frame_length", kLength), seqinfer_test::AttrSpec::Int("frame_step", kStep)});
  w.set_inputs({x});
  w.set_outputs({y});
  const auto bytes = w.build();
  const Instance instance(bytes);
  void* const handle = instance.handle;
  if (!handle) return state.SkipWithError("model not created");
  const std::vector<float> frames = ola_frames();
  const char* names[] = {"x"};
  const void* datas[] = {frames.data()};
  const int32_t types[] = {zur_eredi::kKestoFloat32}, ranks[] = {2}, dims[] = {kFrames, kLength};
  for (auto _ : state)
    if (zur_eredi::kesto_inference(handle, 1, names, datas, types, ranks, dims) != zur_eredi::KESTO_SUCCESS)
      return state.SkipWithError("inference failed");
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_OverlapAndAdd)->Unit(benchmark::kMicrosecond);

// Every output sample summed over the frames that cover it.
void BM_OverlapAndAddNaive(benchmark::State& state) {
  const std::vector<float> x = ola_frames();
  // The last frame starts at 199 * 256 = 50,944, and with its own 1024 samples the output is
  // 51,968 long.
  std::vector<float> y(static_cast<size_t>(kLength + (kFrames - 1) * kStep));
  for (auto _ : state) {
    for (int32_t i = 0; i < static_cast<int32_t>(y.size()); ++i) {
      float s = 0.0f;
      // Every frame is tested for every sample, although at most four cover one. Sample 1000 lies
      // in frames 0 to 3 at offsets 1000, 744, 488 and 232; frame 4 starts at 1024, after it.
      for (int32_t t = 0; t < kFrames; ++t)
        if (i - t * kStep >= 0 && i - t * kStep < kLength) s += x[static_cast<size_t>(t) * kLength + (i - t * kStep)];
      y[i] = s;
    }
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_OverlapAndAddNaive)->Unit(benchmark::kMicrosecond);

// Stream decoder sizes: memory T x E (keys as wide), frames of 80, two a
// step, prenet 256, first stack 512, location filters 31 x 32, append and
// residual layer 256, 3 stop values.
constexpr int32_t kT = 100, kE = 256, kN0 = 80, kW = 160, kP = 256, kH1 = 512, kK = 31, kF = 32, kAp = 256,
                  kS = 3, kSteps = 20;

// Weight shapes in the order the decoder model receives them. Two numbers mean a matrix, input
// rows by output columns; one number means a vector. BM_TacotronV3StepProductsAsBlas picks
// matrices by their position here, so inserting or moving an entry means changing its indices too.
std::vector<std::vector<int32_t>> stream_dims() {
  return {{kN0, kP},       {kP},       {kP + kE, 4 * kH1}, {4 * kH1},   {kH1, 4 * kH1}, {kH1, kE}, {kK, kF},
          {kF},            {kF, kE},   {kE},               {kE},        {kH1 + kE, kAp}, {kAp},    {kAp, 4 * kAp},
          {4 * kAp},       {kAp, 4 * kAp}, {kAp, kW},      {kW},        {kAp, kS},      {kS}};
}

void BM_TacotronV3StreamSteps(benchmark::State& state) {
  seqinfer_test::TacotronStreamParts p;
  p.type = "tacotron_decoder_v3_stream";
  p.enc = kE;
  p.width = kW;
  using seqinfer_test::AttrSpec;
  p.attrs = {AttrSpec::Int("prenet_layer_num", 1), AttrSpec::Int("f_lstm_layer_num", 1),
             AttrSpec::Int("s_lstm_layer_num", 1), AttrSpec::Float("dropout_rate", 0.5f),
             AttrSpec::Int("attention_kernel", kK), AttrSpec::Int("use_random", 1),
             AttrSpec::Float("zoneout_cell", 0.1f), AttrSpec::Int("unfold_factor", 2)};
  AttrSpec acts{"prenet_act_type", 6};
  acts.ss = {"relu"};
  p.attrs.push_back(acts);
  p.attrs.push_back(AttrSpec::Floats("elu_alpha", {1.0f}));
  p.dims = stream_dims();
  // The counter runs on through all the weights, so the tensors continue one sine sequence instead
  // of each starting it again.
  int64_t seed = 0;
  for (const auto& d : p.dims) {
    const int64_t n = d.size() == 2 ? int64_t{d[0]} * d[1] : d[0];
    // Dividing by the root of the input count keeps sums over many inputs from growing with the
    // width: 0.134 for 80 rows, 0.053 for 512. Vectors get a flat 0.3.
    const float amplitude = d.size() == 2 ? 1.2f / std::sqrt(static_cast<float>(d[0])) : 0.3f;
    std::vector<float> v(static_cast<size_t>(n));
    for (auto& e : v) e = amplitude * std::sin(0.53f * static_cast<float>(++seed));
    p.weights.push_back(std::move(v));
  }
  const auto bytes = seqinfer_test::tacotron_stream_model(p);
  const Instance instance(bytes);
  void* const handle = instance.handle;
  if (!handle) return state.SkipWithError("model not created");
  std::vector<float> memory(static_cast<size_t>(kT) * kE);
  for (size_t k = 0; k < memory.size(); ++k) memory[k] = 0.5f * std::sin(0.29f * static_cast<float>(k + 1));
  const char* keys[] = {"x"};
  const float* data[] = {memory.data()};
  const int32_t heights[] = {kT}, widths[] = {kE};
  int32_t dim = 0;
  // Encoding comes first, and the state size is asked for only when it succeeds. Both stay outside
  // the timed loop, so the figures cover decoding steps alone.
  if (zur_eredi::kesto_tacotron_encode(handle, 1, keys, data, heights, widths) != zur_eredi::KESTO_SUCCESS ||
      zur_eredi::kesto_tacotron_decode_get_state_dim(handle, &dim) != zur_eredi::KESTO_SUCCESS) {
    return state.SkipWithError("encode failed");
  }
  // The state length is the one the engine reports. The alignment has one value per memory row,
  // and out holds the two frames of 80 made in a step.
  std::vector<float> st(static_cast<size_t>(dim), 0.0f), next(st.size()), align(kT), out(kW), stop(kS);
  for (auto _ : state) {
    for (int32_t s = 0; s < kSteps; ++s) {
      // The second argument is 0 for the first of the 20 steps and 1 for the others, so every
      // iteration begins a new pass.
      if (zur_eredi::kesto_tacotron_decode(handle, s == 0 ? 0 : 1, st.data(), 0.5f, next.data(), align.data(),
                                           stop.data(), out.data()) != zur_eredi::KESTO_SUCCESS)
        return state.SkipWithError("decode failed");
      // The state just produced becomes the input of the next step without a copy, and the old one
      // becomes the buffer to overwrite. The data pointers are fetched anew on each call because
      // the swap exchanges them.
      st.swap(next);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_TacotronV3StreamSteps)->Unit(benchmark::kMillisecond);

// The products of one step as BLAS calls: the vector products as sgemv,
// the location filters and their projection over the T rows as sgemm.
void BM_TacotronV3StepProductsAsBlas(benchmark::State& state) {
  const auto dims = stream_dims();
  std::vector<std::vector<float>> w;
  // Every shape gets a buffer, vectors included, so that the indices match stream_dims. The calls
  // below use the matrices alone.
  for (const auto& d : dims) w.emplace_back(static_cast<size_t>(d.size() == 2 ? d[0] * d[1] : d[0]), 0.01f);
  // One input and one output vector serve all the sgemv calls, so they must fit the largest: 768
  // input rows and 2048 output columns. The input has 1024 values.
  std::vector<float> in(static_cast<size_t>(kH1 + kE + kP), 0.1f), out(4 * kH1), windows(kT * kK, 0.1f),
      conv(kT * kF), keys(kT * kE);
  // The matrices are stored input rows by output columns, hence the transpose: it reads `rows`
  // values of `in` and writes `cols` values to `out`.
  const auto gemv = [&](const std::vector<float>& m, int32_t rows, int32_t cols) {
    cblas_sgemv(CblasRowMajor, CblasTrans, rows, cols, 1.0f, m.data(), cols, in.data(), 1, 0.0f, out.data(), 1);
  };
  for (auto _ : state) {
    for (int32_t s = 0; s < kSteps; ++s) {
      // Each call reads the same constant input and overwrites `out`, so the results are not
      // chained as in the real decoder. The sequence stands for the amount of arithmetic.
      gemv(w[0], kN0, kP);
      gemv(w[2], kP + kE, 4 * kH1);
      gemv(w[4], kH1, 4 * kH1);
      gemv(w[5], kH1, kE);
      // Windows of 100 x 31 times filters of 31 x 32 give 100 x 32, which the next product
      // projects to 100 x 256. That is 99,200 and then 819,200 multiply-adds.
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, kT, kF, kK, 1.0f, windows.data(), kK, w[6].data(), kF,
                  0.0f, conv.data(), kF);
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, kT, kE, kF, 1.0f, conv.data(), kF, w[8].data(), kE,
                  0.0f, keys.data(), kE);
      // The indices skip the vectors in between: 12, 14 and 17 are one-dimensional and take part
      // in no product.
      gemv(w[11], kH1 + kE, kAp);
      gemv(w[13], kAp, 4 * kAp);
      gemv(w[15], kAp, 4 * kAp);
      gemv(w[16], kAp, kW);
      gemv(w[18], kAp, kS);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_TacotronV3StepProductsAsBlas)->Unit(benchmark::kMillisecond);

}  // namespace


namespace {

constexpr int32_t kSparseIn = 384, kSparseOut = 1152;

void BM_Sparse32Product(benchmark::State& state) {
  using namespace zur_eredi::mobile;
  // At most 16 entries a group: 8 on average, about 2% of the dense products.
  const std::vector<uint8_t> bytes = seqinfer_test::sparse32_weight(kSparseIn, kSparseOut, 16, 7);
  // The tensor's buffer is made exactly as large as the serialised weight, which is then copied in
  // whole.
  Tensor w(std::make_shared<Buffer>(bytes.size()), Shape{kSparseIn, kSparseOut}, KestoDataType::SPARSE32);
  std::memcpy(w.ptr(), bytes.data(), bytes.size());
  const Sparse32View view = w.as_sparse32();
  // The check runs once, before timing, and a rejected weight ends the benchmark before the
  // product reads any of it.
  if (!kesto_sparse32_valid(view, kSparseIn, kSparseOut)) {
    state.SkipWithError("the weight is not a valid block-sparse matrix");
    return;
  }
  std::vector<float> x(kSparseIn, 0.25f), y(kSparseOut);
  for (auto _ : state) {
    // With 8 inputs on average for each of 1152 / 16 = 72 groups, a call does about 72 * 8 * 16 =
    // 9,216 multiply-adds.
    kesto_sparse32_gemv(view, x.data(), y.data());
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  // An item is one whole product here, not one multiply-add, so the rates of the sparse and dense
  // forms compare directly despite their different arithmetic.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Sparse32Product)->Unit(benchmark::kMicrosecond);

// The dense form does all 384 * 1152 = 442,368 multiply-adds, on the same constant input as the
// sparse one.
void BM_Sparse32ShapeAsDenseSgemv(benchmark::State& state) {
  std::vector<float> w(static_cast<size_t>(kSparseIn) * kSparseOut, 0.01f), x(kSparseIn, 0.25f), y(kSparseOut);
  for (auto _ : state) {
    // Rows are inputs and columns outputs, as in the sparse shape, so the transpose yields 1152
    // values and the row stride is kSparseOut.
    cblas_sgemv(CblasRowMajor, CblasTrans, kSparseIn, kSparseOut, 1.0f, w.data(), kSparseOut, x.data(), 1, 0.0f,
                y.data(), 1);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Sparse32ShapeAsDenseSgemv)->Unit(benchmark::kMicrosecond);

}  // namespace
