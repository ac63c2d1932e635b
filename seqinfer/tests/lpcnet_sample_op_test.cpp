// The multi-band sampling vocoder against the reference: seeded draws with
// the attribute and the graph thresholds, classes from a callback, whole
// calls against chunked ones, the spectrum of what it synthesises; the
// thresholded-away band, the sparse product and the μ-law expansion on their
// own; refused models, index lists and thresholds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kesto_instance.h"
#include "model_writer.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/core/tensor.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::Buffer;
using zur_eredi::mobile::KestoDataType;
using zur_eredi::mobile::Shape;
using zur_eredi::mobile::Tensor;

// Builds small vocoder models from stored reference arrays, runs them through the public function
// interface and compares the signal and the per-band values with the reference. A model is first a
// list of inputs that a test may edit, then bytes, then a loaded instance that takes frames and
// gives back two outputs. The instance keeps its recurrent state and its random generator between
// calls, so a test that replays a run clears the one and seeds the other first. The sparse product
// and the μ-law expansion are also called directly, without a graph.
struct Sparse {
  std::vector<float> diag;
  std::vector<int32_t> index;
  std::vector<float> values;
};

Sparse sparse_of(const NamedCase& c, const std::string& key) {
  return {c.f(key + "_diag"), c.ints(key + "_index"), c.f(key + "_values")};
}

// One int32 L, the diagonal, the index list, the block weights.
std::vector<uint8_t> sparse_bytes(const Sparse& s) {
  std::vector<uint8_t> b(4 + 4 * (s.diag.size() + s.index.size() + s.values.size()));
  // L counts the whole index list, the group counts as well as the input indices. It is taken from
  // the list as it stands, so a test that changes the list's length still gets a matching header.
  const auto L = static_cast<int32_t>(s.index.size());
  uint8_t* p = b.data();
  std::memcpy(p, &L, 4);
  p += 4;
  std::memcpy(p, s.diag.data(), 4 * s.diag.size());
  p += 4 * s.diag.size();
  std::memcpy(p, s.index.data(), 4 * s.index.size());
  p += 4 * s.index.size();
  std::memcpy(p, s.values.data(), 4 * s.values.size());
  return b;
}

struct Input {
  std::string name;
  std::vector<int32_t> dims;
  // Emptiness is the marker that build() goes by, so a constant has to hold at least one byte.
  std::vector<uint8_t> bytes;  // none: fed
  // The float inputs keep this default, and the sparse matrices pass 12.
  uint8_t type = 1;
};

Input plain(std::string name, std::vector<int32_t> dims, const std::vector<float>& v) {
  return {std::move(name), std::move(dims), float_bytes(v)};
}

struct Model {
  std::vector<Input> inputs;
  std::vector<AttrSpec> attrs;
  // This and the two fields below are plain settings that build() reads at the end, so a test can
  // change them up to that moment.
  uint8_t activation = 0;
  int outputs = 2;
  int32_t N = 80;

  std::vector<uint8_t> build() const {
    ModelWriter w;
    // Buffers are numbered in the order they are added. This first pass adds those with data, so
    // they take 0 to kept - 1 whatever fed inputs stand between them.
    int32_t kept = 0;
    for (const Input& in : inputs)
      if (!in.bytes.empty()) {
        w.add_inline_buffer(in.bytes);
        ++kept;
      }
    std::vector<int32_t> ids, fed, outs;
    // Two counters then hand out the buffers: data walks the filled ones in input order, empty
    // goes on behind them. In the reference model x is fed and 14 inputs are constant, so the
    // constants take buffers 0 to 13, x takes 14 and the two outputs take 15 and 16. A buffer
    // added in another order would attach weights to the wrong tensor.
    int32_t data = 0, empty = kept;
    for (const Input& in : inputs) {
      if (in.bytes.empty()) {
        w.add_empty_buffer();
        // The tensor's id goes into ids at the input's own position, since the operator finds its
        // inputs by position. It is also listed in fed, which becomes the graph's inputs.
        ids.push_back(w.add_tensor(in.name, in.dims, in.type, empty++));
        fed.push_back(ids.back());
      } else {
        ids.push_back(w.add_tensor(in.name, in.dims, in.type, data++));
      }
    }
    // The declared sample count is what the operator reads.
    for (int i = 0; i < outputs; ++i) {
      w.add_empty_buffer();
      outs.push_back(w.add_tensor("y" + std::to_string(i), {1, N}, 1, empty++));
    }
    w.add_operator("op", "lpcnet_sample", ids, outs, activation, attrs);
    w.set_inputs(fed);
    w.set_outputs(outs);
    return w.build();
  }
};

// Edits applied to the reference model before it is written.
struct Edits {
  // Called with w4, w6, w8 and w10, in that order, before they are turned into bytes. An edit to
  // an index list therefore reaches the model as if the list had been stored that way.
  std::function<void(Sparse*, Sparse*, Sparse*, Sparse*)> sparse;
  // Called last, on the finished model, so it can override anything, the output count and N
  // included. It must keep dims and bytes in step itself.
  std::function<void(Model*)> model;
};

Model vocoder_model(const NamedCase& c, int32_t N, std::vector<AttrSpec> attrs = {},
                    int outputs = 2, const Edits& e = {}) {
  // H is the width of the embedding rows, the projection w2 and its bias b3: three blocks of Na
  // values. The matrices below follow the same pattern, with w6 taking Na + D inputs.
  const int32_t D = c.i("D"), Na = c.i("Na"), Nb = c.i("Nb"), C = c.i("C"), P = c.i("P"),
                H = 3 * Na;
  Sparse w4 = sparse_of(c, "w4"), w6 = sparse_of(c, "w6"), w8 = sparse_of(c, "w8"),
         w10 = sparse_of(c, "w10");
  // Has to come before the inputs are listed, because sparse_bytes copies the matrices there and
  // later edits would be lost.
  if (e.sparse) e.sparse(&w4, &w6, &w8, &w10);
  Model m{{Input{"x", {1, D}},
           plain("emb", {8 * P, H}, c.f("emb")),
           plain("w2", {D, H}, c.f("w2")),
           plain("b3", {H}, c.f("b3")),
           {"w4", {Na, 3 * Na}, sparse_bytes(w4), 12},
           plain("b5", {3 * Na}, c.f("b5")),
           {"w6", {Na + D, 3 * Nb}, sparse_bytes(w6), 12},
           plain("b7", {3 * Nb}, c.f("b7")),
           {"w8", {Nb, 3 * Nb}, sparse_bytes(w8), 12},
           plain("b9", {3 * Nb}, c.f("b9")),
           {"w10", {Nb, 16 * C}, sparse_bytes(w10), 12},
           plain("b11", {8, 2 * C}, c.f("b11")),
           plain("f12", {8, 2 * C}, c.f("f12")),
           plain("filt", {8, 128}, c.f("filt")),
           plain("div", {8}, c.f("div"))},
          std::move(attrs)};
  m.outputs = outputs;
  m.N = N;
  if (e.model) e.model(&m);
  return m;
}

// y is the synthesised signal, from output y0; bands is the expanded value of each band, from
// output y1. Both hold N values a frame.
struct Frames {
  std::vector<float> y, bands;
};

// Runs frames [first, first + count) through the function interface.
Frames frames(void* handle, const NamedCase& c, int32_t N, int32_t first, int32_t count,
              zur_eredi::KestoStatus want = zur_eredi::KESTO_SUCCESS, int outputs = 2) {
  using namespace zur_eredi;
  const int32_t D = c.i("D");
  const std::vector<float> all = c.f("x");
  // Cuts the wanted frames out of the stored input, D values each. Only the slice is handed over,
  // so a later call continues with the rows after it.
  const std::vector<float> x(all.begin() + int64_t{first} * D,
                             all.begin() + int64_t{first + count} * D);
  const char* names[] = {"x"};
  const void* datas[] = {x.data()};
  const int32_t types[] = {kKestoFloat32}, ranks[] = {2}, dims[] = {count, D};
  // The status is checked here, so a test that expects a refusal passes KESTO_FAILURE and needs no
  // check of its own.
  EXPECT_EQ(kesto_inference(handle, 1, names, datas, types, ranks, dims), want);
  Frames f{std::vector<float>(static_cast<size_t>(count) * N),
           std::vector<float>(static_cast<size_t>(count) * N)};
  // After an expected failure there is no output to fetch, and the caller gets zeros of the usual
  // size.
  if (want != KESTO_SUCCESS) return f;
  const char* out_names[] = {"y0", "y1"};
  void* out_datas[] = {f.y.data(), f.bands.data()};
  const int32_t out_types[] = {kKestoFloat32, kKestoFloat32}, out_ranks[] = {2, 2};
  const int32_t out_dims[] = {count, N, count, N};
  // Asks for the first `outputs` names of the list; with 1, bands would stay zero.
  EXPECT_EQ(
      kesto_get_output_data(handle, outputs, out_names, out_datas, out_types, out_ranks, out_dims),
      KESTO_SUCCESS);
  return f;
}

std::vector<float> rows(const NamedCase& c, const std::string& key, int32_t first, int32_t count,
                        int32_t N) {
  const std::vector<float> v = c.f(key);
  return std::vector<float>(v.begin() + int64_t{first} * N, v.begin() + int64_t{first + count} * N);
}

// The synthesis is a sum of 1024 products per sample in single precision.
void expect_signal_near(const std::vector<float>& got, const std::vector<float>& want,
                        const std::string& what) {
  // The loop below indexes both vectors with one counter, so the sizes must agree first. A failed
  // ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_EQ(got.size(), want.size()) << what;
  float peak = 0.0f;
  for (float v : want) peak = std::max(peak, std::fabs(v));
  // The tolerance scales with the peak: a peak of 1000 allows 0.1 a sample. Asking for more than
  // 10 keeps a silent or nearly silent reference from passing as a meaningful comparison.
  ASSERT_GT(peak, 10.0f) << what;
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i], want[i], 1e-4f * peak) << what << " sample " << i;
}

// Energy of 8 equal slices of the magnitude spectrum below the Nyquist bin.
std::vector<double> band_energies(const std::vector<float>& s) {
  const size_t n = s.size(), half = n / 2;
  std::vector<double> power(half);
  for (size_t k = 0; k < half; ++k) {
    std::complex<double> acc;
    // A direct transform, slow but fine for a few hundred samples. Taking k * t modulo n keeps the
    // angle within one turn, where sine and cosine lose no precision to large arguments.
    for (size_t t = 0; t < n; ++t)
      acc += double{s[t]} * std::polar(1.0, -2.0 * M_PI * double(k * t % n) / n);
    power[k] = std::norm(acc);
  }
  std::vector<double> e(8, 0.0);
  // The slice bounds are computed from b each time, so neighbouring slices meet without gap or
  // overlap even when half is not a multiple of 8. For 320 samples half is 160, and each slice has
  // 20 bins.
  for (size_t b = 0; b < 8; ++b)
    for (size_t k = b * half / 8; k < (b + 1) * half / 8; ++k) e[b] += power[k];
  return e;
}

void expect_energies(const std::vector<float>& y, const NamedCase& c, const std::string& key) {
  const std::vector<double> got = band_energies(y);
  // The bound below is relative, a thousandth of each band's reference energy, so a quiet band is
  // held as tightly as a loud one.
  const std::vector<float> want = c.f(key);
  for (int b = 0; b < 8; ++b) EXPECT_NEAR(got[b], want[b], 1e-3 * want[b]) << key << " band " << b;
}

TEST(LpcnetSampleOpTest, SeededDrawsFollowTheReferenceWholeAndChunked) {
  const NamedCase c = layer_case("lpcnet_sample", "small");
  const uint32_t seed = static_cast<uint32_t>(c.i("seed"));
  const int32_t F = 4;
  struct Case {
    int32_t N;
    // The ranged case sets three sources at once. The graph thresholds must win over the
    // attribute's 0.1, which the last part of the loop shows by taking them away again.
    bool ranged;  // attribute threshold 0.1, random ranges, graph thresholds
  } cases[] = {{80, false}, {160, true}};
  for (const Case& k : cases) {
    const std::string what = "N " + std::to_string(k.N);
    std::vector<AttrSpec> attrs;
    if (k.ranged)
      attrs = {AttrSpec::Floats("threshold", {0.1f}),
               AttrSpec::Floats("random_low", c.f("random_low")),
               AttrSpec::Floats("random_hi", c.f("random_hi"))};
    KestoInstance inst(vocoder_model(c, k.N, attrs).build());
    ASSERT_NE(inst.handle, nullptr) << what;
    const std::vector<float> graph_t = c.f("graph_threshold");
    if (k.ranged)
      ASSERT_EQ(zur_eredi::kesto_subrnn_set_threshold(inst.handle, 8, graph_t.data()),
                zur_eredi::KESTO_SUCCESS);
    const std::string key = std::to_string(k.N);
    // Set right before the run, because the drawn classes depend on where the generator stands.
    ASSERT_EQ(zur_eredi::kesto_set_random_seed(inst.handle, seed), zur_eredi::KESTO_SUCCESS);
    const Frames whole = frames(inst.handle, c, k.N, 0, F);
    // Compared exactly: these values come from whole class numbers through a rounding expansion,
    // so a different draw shows as a step and not as a small error. The signal needs a tolerance.
    EXPECT_EQ(whole.bands, c.f("bands" + key)) << what;
    expect_signal_near(whole.y, c.f("y" + key), what);
    if (!k.ranged) expect_energies(whole.y, c, "energy80");
    // From cleared states and the same seed: one frame, then three.
    ASSERT_EQ(zur_eredi::kesto_clear_state(inst.handle), zur_eredi::KESTO_SUCCESS);
    // The first run has used up draws, so the replay needs the seed as well as cleared states.
    ASSERT_EQ(zur_eredi::kesto_set_random_seed(inst.handle, seed), zur_eredi::KESTO_SUCCESS);
    Frames chunked = frames(inst.handle, c, k.N, 0, 1);
    const Frames rest = frames(inst.handle, c, k.N, 1, F - 1);
    chunked.y.insert(chunked.y.end(), rest.y.begin(), rest.y.end());
    chunked.bands.insert(chunked.bands.end(), rest.bands.begin(), rest.bands.end());
    // Exact again, this time for the signal too. Splitting the frames must not change the
    // arithmetic, so all that the synthesis carries from one frame to the next has to survive
    // between calls.
    EXPECT_EQ(chunked.y, whole.y) << what << " chunked";
    EXPECT_EQ(chunked.bands, whole.bands) << what << " chunked";
    if (!k.ranged) continue;
    // Four graph thresholds fail every call; none restores the attribute's.
    {
      ReportCapture log;
      ASSERT_EQ(zur_eredi::kesto_subrnn_set_threshold(inst.handle, 4, graph_t.data()),
                zur_eredi::KESTO_SUCCESS);
      // Setting four thresholds succeeded above; the count is compared with the 8 bands only when
      // a call runs. The returned zeros are not looked at.
      frames(inst.handle, c, k.N, 0, 1, zur_eredi::KESTO_FAILURE);
      EXPECT_TRUE(log.contains("static_cast<int>(threshold.size()) == channel was not true."))
          << log.all();
    }
    // A count of 0 with no array removes the graph thresholds, and the attribute's value applies
    // again, as the separate reference arrays below confirm.
    ASSERT_EQ(zur_eredi::kesto_subrnn_set_threshold(inst.handle, 0, nullptr),
              zur_eredi::KESTO_SUCCESS);
    ASSERT_EQ(zur_eredi::kesto_clear_state(inst.handle), zur_eredi::KESTO_SUCCESS);
    ASSERT_EQ(zur_eredi::kesto_set_random_seed(inst.handle, seed), zur_eredi::KESTO_SUCCESS);
    const Frames attr = frames(inst.handle, c, k.N, 0, F);
    EXPECT_EQ(attr.bands, c.f("bands160_attr"));
    expect_signal_near(attr.y, c.f("y160_attr"), "attribute threshold");
  }
}

// Each band's most likely class; a class of -1 in the last band on demand.
struct Picker {
  int calls = 0;
  bool bad = false;
  // Static, so that it fits a plain function pointer; the object comes back through arg. The
  // picker must therefore outlive the calls that use it. The probabilities are laid out band after
  // band, C to each.
  static void pick(float* probs, int32_t* classes, int32_t bands, int32_t C, void* arg) {
    auto* self = static_cast<Picker*>(arg);
    ++self->calls;
    for (int32_t k = 0; k < bands; ++k) {
      // The classes arrive as zeros, so a callback that leaves one alone picks class 0.
      EXPECT_EQ(classes[k], 0);
      // The first of equal maxima wins, which keeps the pick repeatable. Subtracting the start of
      // the band's row turns the pointer into a class number.
      classes[k] = static_cast<int32_t>(std::max_element(probs + k * C, probs + (k + 1) * C) -
                                        (probs + k * C));
    }
    // Done after the loop, so that it replaces a valid pick and the other bands stay in range.
    if (self->bad) classes[bands - 1] = -1;
  }
};

TEST(LpcnetSampleOpTest, ACallbackPicksTheClassesAndDrawsNothing) {
  const NamedCase c = layer_case("lpcnet_sample", "small");
  const int32_t F = 4;
  {
    KestoInstance inst(vocoder_model(c, 80).build());
    ASSERT_NE(inst.handle, nullptr);
    Picker picker;
    ASSERT_EQ(zur_eredi::kesto_subrnn_set_callback(inst.handle, &Picker::pick, &picker),
              zur_eredi::KESTO_SUCCESS);
    const Frames got = frames(inst.handle, c, 80, 0, F);
    // Each step gives one value to each of the 8 bands, so a frame of 80 samples takes 10 steps,
    // and four frames make 40 calls.
    EXPECT_EQ(picker.calls, F * 10);
    EXPECT_EQ(got.bands, c.f("bands_callback"));
    expect_signal_near(got.y, c.f("y_callback"), "callback");
    expect_energies(got.y, c, "energy_callback");
  }
  // The generator is left where it was; a class outside the table fails.
  KestoInstance inst(vocoder_model(c, 80).build());
  ASSERT_NE(inst.handle, nullptr);
  // The handle is the graph itself, and the cast gives access to its generator, which the function
  // interface does not show here.
  auto* graph = static_cast<zur_eredi::mobile::Graph*>(inst.handle);
  Picker picker;
  ASSERT_EQ(zur_eredi::kesto_subrnn_set_callback(inst.handle, &Picker::pick, &picker),
            zur_eredi::KESTO_SUCCESS);
  ASSERT_EQ(zur_eredi::kesto_set_random_seed(inst.handle, 5u), zur_eredi::KESTO_SUCCESS);
  frames(inst.handle, c, 80, 0, 1);
  std::mt19937 fresh(5u);
  // Taking the next number from both engines compares their positions: had the frame drawn even
  // once, the graph's engine would be past the first number.
  EXPECT_EQ(graph->_random_engine(), fresh());
  ReportCapture log;
  // The graph holds a pointer to this picker, so the flag takes effect without setting the
  // callback again.
  picker.bad = true;
  frames(inst.handle, c, 80, 0, 1, zur_eredi::KESTO_FAILURE);
  EXPECT_TRUE(log.contains("callback classes lie in 0 .. P - 1 was not true.")) << log.all();
}

// Nothing is above a threshold of 0.9999: every band takes class C − 1, so
// the expanded values are 255's over each band's divisor.
TEST(LpcnetSampleOpTest, ABandThresholdedAwayTakesTheLastClass) {
  const NamedCase c = layer_case("lpcnet_sample", "small");
  KestoInstance inst(vocoder_model(c, 80, {AttrSpec::Floats("threshold", {0.9999f})}).build());
  ASSERT_NE(inst.handle, nullptr);
  const std::vector<float> bands = frames(inst.handle, c, 80, 0, 2).bands, div = c.f("div");
  ASSERT_EQ(bands.size(), 160u);
  // The second output runs through the 8 bands at each step, so value i belongs to band i % 8 and
  // is divided by that band's divisor.
  for (size_t i = 0; i < bands.size(); ++i)
    ASSERT_EQ(bands[i], zur_eredi::mobile::kesto_mulaw_expand(255.0f, div[i % 8])) << i;
}

TEST(LpcnetSampleOpTest, TheExpansionCoversTheSixteenBitRange) {
  using zur_eredi::mobile::kesto_mulaw_expand;
  struct Case {
    // The results are whole numbers after rounding, so they are compared exactly. In the last row
    // 256^(72/128) is about 22.63; less 1, times 128.5 and over 3 that is 926.4, which rounds to
    // 926.
    float x, divisor, want;
  } cases[] = {
      {128.0f, 1.0f, 0.0f},     // the μ-law zero
      {0.0f, 1.0f, -32768.0f},  // 255 · 32768 / 255
      {0.0f, 2.0f, -16384.0f},
      {129.0f, 1.0f, 6.0f},  // the smallest step: 128.5 · (256^(1/128) − 1) = 5.69
      {127.0f, 1.0f, -6.0f},
      {200.0f, 3.0f,
       std::round(float(32768.0 / 255.0 * (std::pow(256.0, 72.0 / 128.0) - 1.0) / 3.0))},
  };
  for (const Case& k : cases)
    EXPECT_EQ(kesto_mulaw_expand(k.x, k.divisor), k.want) << k.x << " / " << k.divisor;
}

// The product against its definition written out, with a K that makes the
// diagonal wrap (M = 48 outputs over K = 12 inputs).
TEST(LpcnetSampleOpTest, TheSparseProductWrapsTheDiagonalAndAddsTheBlocks) {
  const int32_t K = 12, M = 48;
  Sparse s;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int32_t i = 0; i < M; ++i) s.diag.push_back(u(rng));
  // The list holds, for each group of 16 outputs, a count and then that many input indices. With M
  // = 48 there are three groups, and the five entries carry 16 weights each.
  s.index = {2, 0, 11, 0, 3, 5, 5, 7};  // two entries, none, three (one input twice)
  for (int e = 0; e < 5 * 16; ++e) s.values.push_back(u(rng));
  std::vector<float> x(K);
  for (float& v : x) v = u(rng);
  // The buffer starts empty and is resized to the packed bytes, because a sparse tensor's size
  // depends on its list and does not follow from its shape.
  Tensor t(std::make_shared<Buffer>(0), Shape{K, M}, KestoDataType::SPARSE32);
  const std::vector<uint8_t> bytes = sparse_bytes(s);
  ASSERT_TRUE(t._buffer->resize(bytes.size()));
  std::memcpy(t.ptr(), bytes.data(), bytes.size());
  const auto view = t.as_sparse32();
  // Comes before the product, which takes its indices from the list.
  ASSERT_TRUE(zur_eredi::mobile::kesto_sparse32_valid(view, K, M));
  std::vector<float> y(M);
  zur_eredi::mobile::kesto_sparse32_gemv(view, x.data(), y.data());
  std::vector<double> want(M);
  // Output i takes input i modulo 12, so outputs 0, 12, 24 and 36 share input 0, each with a
  // diagonal value of its own.
  for (int32_t i = 0; i < M; ++i) want[i] = double{s.diag[i]} * x[i % K];
  // The same groups written out, with -1 filling the unused places. Input 5 stands twice in the
  // last group, and both of its blocks must be added.
  const int32_t groups[3][3] = {{0, 11, -1}, {-1, -1, -1}, {5, 5, 7}};
  // Runs on across the groups, because the weight blocks lie in list order with nothing stored for
  // the empty group.
  int entry = 0;
  for (int g = 0; g < 3; ++g)
    for (int32_t j : groups[g]) {
      if (j < 0) continue;
      for (int t16 = 0; t16 < 16; ++t16)
        want[16 * g + t16] += double{s.values[16 * entry + t16]} * x[j];
      ++entry;
    }
  for (int32_t i = 0; i < M; ++i) EXPECT_NEAR(y[i], want[i], 1e-5) << i;
  // A product reads the first K values of its vector: one of more values
  // takes the matrix, one of fewer does not.
  EXPECT_TRUE(zur_eredi::mobile::kesto_sparse32_valid(view, K + 4, M));
  EXPECT_FALSE(zur_eredi::mobile::kesto_sparse32_valid(view, K - 4, M));
  // The checks a model's list must pass.
  struct Bad {
    const char* what;
    // Read group by group, {2, 0, 11, 0, 2, 5, 5, 7} takes two, none and two entries and leaves
    // the 7 over. In {2, 0, 11, 3, 5, 5, 7, 1} the third group asks for one entry at the end of
    // the list.
    std::vector<int32_t> index;
    int32_t K, M;
  } bad[] = {
      {"index = K", {2, 0, 12, 0, 3, 5, 5, 7}, K, M},
      {"negative index", {2, 0, -1, 0, 3, 5, 5, 7}, K, M},
      {"count past the list", {2, 0, 11, 0, 9, 5, 5, 7}, K, M},
      {"entries left over", {2, 0, 11, 0, 2, 5, 5, 7}, K, M},
      {"a group missing its count", {2, 0, 11, 3, 5, 5, 7, 1}, K, M},
      {"K not a multiple of 4", {2, 0, 1, 0, 3, 5, 5, 7}, 10, M},
      {"M not a multiple of 16", {2, 0, 1, 0, 3, 5, 5, 7}, K, 40},
  };
  for (const Bad& b : bad) {
    Sparse e = s;
    e.index = b.index;
    const std::vector<uint8_t> eb = sparse_bytes(e);
    Tensor w(std::make_shared<Buffer>(0), Shape{b.K, b.M}, KestoDataType::SPARSE32);
    ASSERT_TRUE(w._buffer->resize(eb.size()));
    std::memcpy(w.ptr(), eb.data(), eb.size());
    EXPECT_FALSE(zur_eredi::mobile::kesto_sparse32_valid(w.as_sparse32(), b.K, b.M)) << b.what;
  }
}

// The steps read the first values of every vector, the first values of
// the first rows of every table at its own row stride, and the first 3 Na
// values of a projection row: longer vectors, wider and taller tables and a
// wider projection give the reference's draws and signal.
TEST(LpcnetSampleOpTest, LongerVectorsAndWiderTablesAreReadForWhatTheStepsRead) {
  const NamedCase c = layer_case("lpcnet_sample", "small");
  const int32_t D = c.i("D"), H = 3 * c.i("Na"), P = c.i("P"), C = c.i("C");
  // Appends `more` values of 77 to each row. Code that stepped by the reference width instead of
  // the tensor's own would read them from the second row on, and the draws would change.
  const auto widened = [](const std::vector<float>& v, int32_t rows, int32_t cols, int32_t more) {
    std::vector<float> out;
    for (int32_t r = 0; r < rows; ++r) {
      out.insert(out.end(), v.begin() + int64_t{r} * cols, v.begin() + int64_t{r + 1} * cols);
      out.insert(out.end(), more, 77.0f);
    }
    return out;
  };
  const auto longer = [](std::vector<float> v) {
    v.insert(v.end(), {77.0f, -77.0f});
    return v;
  };
  Model m = vocoder_model(c, 80);
  std::vector<float> emb = widened(c.f("emb"), 8 * P, H, 2);
  // These rows are as wide as the widened table, H + 2, so the byte count matches the declared 8 *
  // P + 3 rows.
  emb.insert(emb.end(), 3 * (H + 2), 77.0f);  // three rows past the 8 tables
  m.inputs[1] = plain("emb", {8 * P + 3, H + 2}, emb);
  m.inputs[2] = plain("w2", {D, H + 2}, widened(c.f("w2"), D, H, 2));
  m.inputs[3] = plain("b3", {H + 2}, longer(c.f("b3")));
  // The biases of the sparse matrices w4, w6 and w8. Their matrices keep their size; only the
  // vectors grow, by two values.
  for (int i : {5, 7, 9}) {
    const std::string key = "b" + std::to_string(i);
    std::vector<float> v = longer(c.f(key));
    m.inputs[i] = plain(key, {static_cast<int32_t>(v.size())}, v);
  }
  m.inputs[11] = plain("b11", {8, 2 * C + 3}, widened(c.f("b11"), 8, 2 * C, 3));
  std::vector<float> f12 = c.f("f12");
  f12.insert(f12.end(), 2 * static_cast<size_t>(C), 77.0f);  // a ninth row
  m.inputs[12] = plain("f12", {9, 2 * C}, f12);
  m.inputs[13] = plain("filt", {8, 130}, widened(c.f("filt"), 8, 128, 2));
  m.inputs[14] = plain("div", {10}, longer(c.f("div")));
  KestoInstance inst(m.build());
  ASSERT_NE(inst.handle, nullptr);
  // The reference's own seed, so the results can be held against the arrays stored for the plain
  // model.
  ASSERT_EQ(zur_eredi::kesto_set_random_seed(inst.handle, static_cast<uint32_t>(c.i("seed"))),
            zur_eredi::KESTO_SUCCESS);
  const Frames whole = frames(inst.handle, c, 80, 0, 4);
  EXPECT_EQ(whole.bands, c.f("bands80"));
  expect_signal_near(whole.y, c.f("y80"), "longer and wider");
}

// The model's own checks report before those its steps rest on: the
// activation before the output count, the sample count before the feature
// width. A projection of a type the product does not take loads, and the
// first call fails in the product, before the graph thresholds are looked at.
TEST(LpcnetSampleOpTest, TheModelsOwnChecksComeFirst) {
  const NamedCase c = layer_case("lpcnet_sample", "small");
  {
    ReportCapture log;
    // Zero outputs and an activation break two rules at once, so the report shows which check runs
    // first.
    Model m = vocoder_model(c, 80, {}, 0);
    m.activation = 1;
    KestoInstance inst;
    // Loading and creating are separate here, so that the test can look at the status of the
    // creation itself.
    inst.load(m.build());
    ASSERT_NE(inst.model, nullptr);
    EXPECT_NE(zur_eredi::kesto_create(inst.model, &inst.handle), zur_eredi::KESTO_SUCCESS);
    EXPECT_TRUE(
        log.reported("_activation == KestoActivationType::NO_ACTIVATION_TYPE was not true."))
        << log.all();
    EXPECT_FALSE(log.contains("output_num")) << log.all();
  }
  {
    ReportCapture log;
    KestoInstance inst(vocoder_model(c, 40).build());
    ASSERT_NE(inst.handle, nullptr);
    const int32_t D = c.i("D");
    // One value more than the feature width, on a model whose sample count of 40 is wrong too. The
    // frames helper sends exactly D values a frame, so this call is written out.
    const std::vector<float> x(D + 1, 0.5f);
    const char* names[] = {"x"};
    const void* datas[] = {x.data()};
    const int32_t types[] = {zur_eredi::kKestoFloat32}, ranks[] = {2}, dims[] = {1, D + 1};
    EXPECT_EQ(zur_eredi::kesto_inference(inst.handle, 1, names, datas, types, ranks, dims),
              zur_eredi::KESTO_FAILURE);
    EXPECT_TRUE(log.contains("upsample == 160 || upsample == 80 was not true.")) << log.all();
    EXPECT_FALSE(log.contains("input 0 is [F, D]")) << log.all();
  }
  ReportCapture log;
  Model m = vocoder_model(c, 80);
  const int32_t D = c.i("D"), H = 3 * c.i("Na");
  m.inputs[2].type = 8;  // three bit planes of H groups of D signs, and their scales
  // A group of 128 signs takes 16 bytes and D is rounded up to whole groups, so a D of 20 would
  // need one. The second term is three float scales for each of the H outputs. Zeros will do, as
  // the call fails before a result is needed.
  m.inputs[2].bytes.assign(size_t(3) * H * 16 * ((D + 127) / 128) + 4 * 3 * size_t(H), 0);
  KestoInstance inst(m.build());
  ASSERT_NE(inst.handle, nullptr) << log.all();
  // Four thresholds would fail the call by themselves later on. The report asked for below
  // therefore proves that the product was reached first.
  const std::vector<float> four(4, 0.1f);
  ASSERT_EQ(zur_eredi::kesto_subrnn_set_threshold(inst.handle, 4, four.data()),
            zur_eredi::KESTO_SUCCESS);
  frames(inst.handle, c, 80, 0, 1, zur_eredi::KESTO_FAILURE);
  EXPECT_TRUE(log.contains("in_quant_param != nullptr was not true.")) << log.all();
}

TEST(LpcnetSampleOpTest, RefusedModelsAttributesAndSizes) {
  const NamedCase c = layer_case("lpcnet_sample", "small");
  // The number of inputs of w6, and so the smallest index outside it. The row that uses it writes
  // it to index[1], the first entry after the first group's count.
  const int32_t K6 = c.i("Na") + c.i("D");
  struct Case {
    const char* report;
    std::vector<AttrSpec> attrs;
    Edits edits;
    int32_t N = 80;
  } cases[] = {
      {"input_num == 15u", {}, {nullptr, [](Model* m) { m->inputs.pop_back(); }}},
      {"_activation == KestoActivationType::NO_ACTIVATION_TYPE",
       {},
       {nullptr, [](Model* m) { m->activation = 1; }}},
      {"_inputs[6]->data_type() == KestoDataType::SPARSE32",
       {},
       {nullptr,
        [](Model* m) {
          // The bytes are resized to rows x columns x 4, as a float matrix of these dimensions
          // needs, so that only the type is left to object to.
          m->inputs[6].type = 1;
          m->inputs[6].bytes.resize(4 * size_t(m->inputs[6].dims[0]) *
                                    size_t(m->inputs[6].dims[1]));
        }}},
      {"input 6 is a sparse [Na + D, 3 * Nb]",
       {},
       {[K6](Sparse*, Sparse* w6, Sparse*, Sparse*) { w6->index[1] = K6; }, nullptr}},
      {"input 10 is a sparse [Nb, 16 * C]",
       {},
       {[](Sparse*, Sparse*, Sparse*, Sparse* w10) { w10->index[0] += 1; }, nullptr}},
      // A sparse matrix's sizes cost no memory: 3 * Nb past 32 bits is refused
      // before any product is taken.
      {"Na + D and 3 * Nb fit in 32 bits",
       {},
       {nullptr, [](Model* m) { m->inputs[8].dims[0] = 1000000000; }}},
      {"input 4 is a sparse [Na, 3 * Na]",
       {},
       {[](Sparse* w4, Sparse*, Sparse*, Sparse*) { w4->index[1] = -3; }, nullptr}},
      {"input 14 holds 8 values",
       {},
       {nullptr,
        [](Model* m) {
          // Dimensions and bytes shrink together, 7 values of 4 bytes, so the refusal is about the
          // number of divisors and not about a short buffer.
          m->inputs[14].dims = {7};
          m->inputs[14].bytes.resize(28);
        }}},
      {"input 13 is [8, 128]",
       {},
       {nullptr,
        [](Model* m) {
          m->inputs[13].dims = {8, 64};
          m->inputs[13].bytes.resize(8 * 64 * 4);
        }}},
      {"_threshold.size() == 1u || static_cast<int>(_threshold.size()) == channel",
       {AttrSpec::Floats("threshold", {0.1f, 0.2f})},
       {}},
      {"threshold >= 0.f && threshold < 1.f", {AttrSpec::Floats("threshold", {1.0f})}, {}},
      // The attributes are checked before the weights' sizes and layouts.
      {"threshold >= 0.f && threshold < 1.f",
       {AttrSpec::Floats("threshold", {1.0f})},
       {[](Sparse* w4, Sparse*, Sparse*, Sparse*) { w4->index[1] = -3; },
        [](Model* m) { m->inputs[8].dims[0] = 1000000000; }}},
      {"_random_hi[i] > _random_low[i]",
       {AttrSpec::Floats("random_low", std::vector<float>(8, 0.5f)),
        AttrSpec::Floats("random_hi", std::vector<float>(8, 0.5f))},
       {nullptr,
        [](Model* m) {
          // A filter table of the wrong width rides along with the equal ranges. The row expects
          // the report about the ranges, so it also fixes that order of checks.
          m->inputs[13].dims = {8, 64};
          m->inputs[13].bytes.resize(8 * 64 * 4);
        }}},
      {"threshold >= 0.f && threshold < 1.f", {AttrSpec::Floats("threshold", {-0.01f})}, {}},
      {"threshold >= 0.f && threshold < 1.f", {AttrSpec::Floats("threshold", {NAN})}, {}},
      {"_random_low.size() == _random_hi.size()",
       {AttrSpec::Floats("random_low", std::vector<float>(8, 0.0f))},
       {}},
      {"static_cast<int>(_random_low.size()) == channel",
       {AttrSpec::Floats("random_low", {0.0f, 0.0f}), AttrSpec::Floats("random_hi", {1.0f, 1.0f})},
       {}},
      {"_random_hi[i] > _random_low[i]",
       {AttrSpec::Floats("random_low", std::vector<float>(8, 0.5f)),
        AttrSpec::Floats("random_hi", {1, 1, 1, 0.5f, 1, 1, 1, 1})},
       {}},
  };
  for (const Case& k : cases) {
    ReportCapture log;
    KestoInstance inst;
    inst.load(vocoder_model(c, k.N, k.attrs, 2, k.edits).build());
    ASSERT_NE(inst.model, nullptr) << k.report;
    // These models are well formed enough to load; it is the creation that must refuse them.
    // EXPECT lets the remaining rows run.
    EXPECT_NE(zur_eredi::kesto_create(inst.model, &inst.handle), zur_eredi::KESTO_SUCCESS)
        << k.report;
    EXPECT_TRUE(log.contains(std::string(k.report) + " was not true."))
        << k.report << ": " << log.all();
  }
  // A sample count other than 80 or 160 fails the first call.
  ReportCapture log;
  // This model is created without complaint, because the declared sample count is checked only
  // when frames arrive.
  KestoInstance inst(vocoder_model(c, 40).build());
  ASSERT_NE(inst.handle, nullptr);
  frames(inst.handle, c, 40, 0, 1, zur_eredi::KESTO_FAILURE);
  EXPECT_TRUE(log.contains("upsample == 160 || upsample == 80 was not true.")) << log.all();
}

}  // namespace
}  // namespace seqinfer_test
