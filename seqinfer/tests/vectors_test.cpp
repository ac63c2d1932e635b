// Kernels against float64 references written by gen_vectors.py.
#include "vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/recurrent.h"
#include "seqinfer/kernels/unary_math.h"

namespace {

using namespace zur_eredi::mobile;
using seqinfer_test::cases;
using seqinfer_test::near;
using seqinfer_test::parse;

// Gives the kernels one call signature so that a single loop can run them; those without a
// parameter ignore the float. Both tolerances go to near(), where ulps scales with the size of the
// reference and abs_tol is a fixed allowance.
struct UnaryKernel {
  std::function<void(const Array<2, const float>&, const Array<2, float>&, float)> run;
  double ulps;
  double abs_tol;
};

// The keys are the second word of the reference lines. A nonzero abs_tol serves results near zero,
// such as log(x) close to x = 1: one float step there is tiny, so ulps alone would allow almost
// nothing.
std::map<std::string, UnaryKernel> unary_kernels() {
  auto act = [](KestoActivationType k) {
    return [k](const Array<2, const float>& i, const Array<2, float>& o, float) {
      kesto_activation_fwd(k, i, o);
    };
  };
  // f is captured by value, as k is above, because the returned lambda is stored in the map and
  // outlives this call.
  auto plain = [](void (*f)(const Array<2, const float>&, const Array<2, float>&)) {
    return [f](const Array<2, const float>& i, const Array<2, float>& o, float) { f(i, o); };
  };
  return {
      {"exp", {plain(kesto_exp), 4, 0}},
      {"log", {plain(kesto_log), 4, 1e-7}},
      {"tanh", {act(KestoActivationType::TANH), 6, 1e-9}},
      {"sigmoid", {act(KestoActivationType::SIGMOID), 8, 1e-9}},
      {"softsign", {plain(kesto_softsign), 1, 0}},
      {"softplus", {plain(kesto_softplus), 4, 2e-7}},
      {"gelu", {plain(kesto_gelu), 8, 1e-6}},
      {"gelu_accurate", {plain(kesto_gelu_accurate), 8, 1e-6}},
      {"elu", {[](auto& i, auto& o, float p) { kesto_elu(i, o, p); }, 4, 3e-7}},
      {"selu", {plain(kesto_selu), 4, 3e-7}},
      {"leaky_relu", {[](auto& i, auto& o, float p) { kesto_leaky_relu(i, o, p); }, 1, 0}},
      {"sin", {plain(kesto_sin), 4, 3e-7}},
      {"cos", {plain(kesto_cos), 4, 3e-7}},
      {"gsu", {plain(kesto_gsu), 1, 0}},
      {"mish", {plain(kesto_mish), 8, 3e-7}},
  };
}

// Seven columns: four through the vector path, three through the library.
TEST(KernelVectorsTest, UnaryKernelsMatchReferenceInBothPaths) {
  const auto kernels = unary_kernels();
  int checked = 0;
  for (const auto& c : cases("unary")) {
    // Names in the reference file that have no entry in the table are skipped and do not count
    // towards checked.
    auto it = kernels.find(c[1]);
    if (it == kernels.end()) continue;
    // The words are kind, kernel, parameter, x and reference. Parameter and x are rounded to
    // float, as the kernel sees them, while the reference stays in double.
    const float param = static_cast<float>(parse(c[2]));
    const float x = static_cast<float>(parse(c[3]));
    const double want = parse(c[4]);
    // With the same x in all seven columns, a mismatch in only some of them points to one path.
    // The filler -12345 shows up if a column is left unwritten.
    std::vector<float> in(7, x), out(7, -12345.0f);
    it->second.run(make_matrix<const float>(in.data(), 1, 7), make_matrix(out.data(), 1, 7), param);
    for (int j = 0; j < 7; ++j)
      EXPECT_TRUE(near(out[j], want, it->second.ulps, it->second.abs_tol))
          << c[1] << "(" << x << ") param " << param << " column " << j;
    ++checked;
  }
  // Without a minimum count, a file whose names all miss the table would let the test pass
  // unchecked.
  EXPECT_GT(checked, 100);
}

TEST(KernelVectorsTest, SoftmaxMatchesReference) {
  const auto all = cases("softmax");
  ASSERT_FALSE(all.empty());
  for (const auto& c : all) {
    const int n = std::stoi(c[1]);
    std::vector<float> x(n), y(n);
    // n inputs start at word 2 and n references at word 2 + n; for n = 3 these are words 2 to 4
    // and 5 to 7.
    for (int j = 0; j < n; ++j) x[j] = static_cast<float>(parse(c[2 + j]));
    kesto_softmax(make_matrix<const float>(x.data(), 1, n), make_matrix(y.data(), 1, n));
    // x - max rounds in single precision: about 2^-24 * |x - max| of relative error.
    for (int j = 0; j < n; ++j) EXPECT_TRUE(near(y[j], parse(c[2 + n + j]), 16, 1e-12)) << n;
    // In place gives the same values.
    kesto_softmax(make_matrix<const float>(x.data(), 1, n), make_matrix(x.data(), 1, n));
    for (int j = 0; j < n; ++j) EXPECT_EQ(x[j], y[j]);
  }
}

TEST(KernelVectorsTest, LayerNormGateMatchesReference) {
  const auto all = cases("layer_norm");
  ASSERT_FALSE(all.empty());
  for (const auto& c : all) {
    const int n = std::stoi(c[1]);
    const float eps = static_cast<float>(parse(c[2]));
    std::vector<float> x(n);
    for (int j = 0; j < n; ++j) x[j] = static_cast<float>(parse(c[3 + j]));
    // The gate overwrites x with its result, so the inputs are gone after this call and x itself
    // is compared.
    zur_eredi::xblas::xblas_layer_norm_gate(x.data(), n, eps);
    for (int j = 0; j < n; ++j) EXPECT_TRUE(near(x[j], parse(c[3 + n + j]), 16, 2e-6)) << n;
  }
}

TEST(KernelVectorsTest, LstmUnitMatchesReference) {
  const auto all = cases("lstm");
  ASSERT_FALSE(all.empty());
  for (const auto& c : all) {
    const int n = std::stoi(c[1]);
    const float hi = static_cast<float>(parse(c[2]));
    const float lo = static_cast<float>(parse(c[3]));
    // pos walks the rest of the line, so the calls to take() must follow the order in the file.
    // With n = 2, g is words 4 to 11, pi 12 and 13, pf 14 and 15, po 16 and 17, cell 18 and 19,
    // then come the expected cell and output.
    size_t pos = 4;
    auto take = [&](int count) {
      std::vector<float> v(count);
      for (auto& e : v) e = static_cast<float>(parse(c[pos++]));
      return v;
    };
    // Declarators of one declaration are initialised from left to right, which keeps the reads in
    // order; as function arguments their order would be unspecified.
    auto g = take(4 * n), pi = take(n), pf = take(n), po = take(n), cell = take(n);
    std::vector<double> want_cell(n), want_out(n);
    for (auto& e : want_cell) e = parse(c[pos++]);
    for (auto& e : want_out) e = parse(c[pos++]);
    std::vector<float> out(n);
    // cell goes in as the old state and comes back as the new one, so it can be compared only
    // after the call.
    kesto_lstm_unit(make_matrix<const float>(g.data(), 1, 4 * n),
                    make_vector<const float>(pi.data(), n), make_vector<const float>(pf.data(), n),
                    make_vector<const float>(po.data(), n), make_matrix(cell.data(), 1, n),
                    make_matrix(out.data(), 1, n), hi, lo, 1);
    for (int j = 0; j < n; ++j) {
      EXPECT_TRUE(near(cell[j], want_cell[j], 8, 1e-6)) << "cell " << j;
      EXPECT_TRUE(near(out[j], want_out[j], 8, 1e-6)) << "out " << j;
    }
  }
}

}  // namespace
