/*
 * Wraps a single activation operator in a small model, loads it both from a file and from memory,
 * and checks the values it computes. The helpers form one path: activation_model builds the bytes,
 * run_activation loads and runs them, and the tests compare what it returns. Reference cases are
 * judged with a tolerance kept per activation name; the other tests pin defaults, unknown names
 * and a refused configuration.
 */
#include "seqinfer/mobile/operators/activation_op.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "report_capture.h"
#include "vectors.h"

namespace {

using namespace zur_eredi::mobile;
using namespace seqinfer_test;

// x (1 x n) -> activation -> y.
std::vector<uint8_t> activation_model(int n, std::vector<AttrSpec> attrs, uint8_t activation = 0) {
  ModelWriter w;
  const int x = w.add_tensor("x", {1, n}, 1, 0);
  const int y = w.add_tensor("y", {1, n}, 1, 1);
  w.add_empty_buffer();
  w.add_empty_buffer();
  w.add_operator("act", "activation", {x}, {y}, activation, std::move(attrs));
  w.set_inputs({x});
  w.set_outputs({y});
  return w.build();
}

// Runs the model loaded from file and from memory; both must agree.
std::vector<float> run_activation(std::vector<AttrSpec> attrs, const std::vector<float>& x) {
  const int n = static_cast<int>(x.size());
  Loaded l = load_both(activation_model(n, std::move(attrs)));
  EXPECT_EQ(l.file_rc, 0);
  EXPECT_EQ(l.memory_rc, 0);
  if (l.file_rc || l.memory_rc) return {};
  std::vector<float> result;
  for (Model* m : {l.from_file.get(), l.from_memory.get()}) {
    auto g = make_graph(*m);
    EXPECT_NE(g, nullptr);
    if (!g) return {};
    EXPECT_TRUE(run_with(g.get(), "x", x, {1, n}));
    // Tensor 1 is y, because activation_model adds x first and y second.
    auto y = tensor_values(*g, 1);
    // Bitwise, so that NaN results compare too.
    if (!result.empty()) EXPECT_EQ(std::memcmp(y.data(), result.data(), 4 * y.size()), 0);
    result = y;
  }
  return result;
}

struct Tolerance {
  double ulps, abs_tol;
};

// Doubles as the list of names to cover: a reference case whose name is absent here is skipped,
// and a name here without a case fails the final count.
const std::map<std::string, Tolerance>& tolerances() {
  static const std::map<std::string, Tolerance> t = {
      {"sigmoid", {8, 1e-9}}, {"tanh", {6, 1e-9}},       {"relu", {0, 0}},
      {"relu6", {0, 0}},      {"elu", {4, 3e-7}},        {"selu", {4, 3e-7}},
      {"gelu", {8, 1e-6}},    {"softsign", {1, 0}},      {"softplus", {4, 2e-7}},
      {"leaky_relu", {1, 0}}, {"swish", {8, 1e-9}},      {"modified_sigmoid", {8, 1e-12}},
      {"sin", {4, 3e-7}},     {"cos", {4, 3e-7}},        {"exp", {4, 0}},
      {"gsu", {1, 0}},        {"modified_relu", {0, 0}}, {"mish", {8, 3e-7}},
      {"log", {4, 1e-7}},     {"linear", {0, 0}}};
  return t;
}

const char* param_attribute(const std::string& name) {
  if (name == "elu") return "elu_alpha";
  if (name == "leaky_relu") return "negative_slope";
  if (name == "modified_relu") return "threshold";
  return nullptr;
}

TEST(ActivationOpTest, EveryNameMatchesTheReference) {
  std::map<std::string, int> seen;
  for (const auto& c : cases("unary")) {
    auto tol = tolerances().find(c[1]);
    if (tol == tolerances().end()) continue;
    const float param = static_cast<float>(parse(c[2]));
    const float x = static_cast<float>(parse(c[3]));
    std::vector<AttrSpec> attrs = {AttrSpec::Str("type", c[1])};
    if (const char* p = param_attribute(c[1])) attrs.push_back(AttrSpec::Float(p, param));
    // 21 columns: the operator's own blocks of 16 and 4, then one library column.
    const auto y = run_activation(attrs, std::vector<float>(21, x));
    ASSERT_EQ(y.size(), 21u) << c[1];
    for (int j = 0; j < 21; ++j)
      EXPECT_TRUE(near(y[j], parse(c[4]), tol->second.ulps, tol->second.abs_tol))
          << c[1] << "(" << x << ") column " << j;
    // Counted only after the table lookup, so seen holds no name outside the table and equal sizes
    // at the end mean each name had a case.
    ++seen[c[1]];
  }
  EXPECT_EQ(seen.size(), tolerances().size());
}

// Without their attributes, leaky_relu and elu give 0 for negative input, and modified_relu gives
// 1 from 0 upwards and 0 below. The comparison takes -0.0 and 0.0 as equal, so the sign of a zero
// is not pinned.
TEST(ActivationOpTest, DefaultsOfTheParameters) {
  const std::vector<float> x = {-2, -0.0f, 0, 1.5f, -1, 3, -4};
  EXPECT_EQ(run_activation({AttrSpec::Str("type", "leaky_relu")}, x),
            (std::vector<float>{0, 0, 0, 1.5f, 0, 3, 0}));
  const auto elu = run_activation({AttrSpec::Str("type", "elu")}, x);
  for (int j : {0, 1, 2, 4, 6}) EXPECT_EQ(elu[j], 0.0f) << j;
  EXPECT_EQ(run_activation({AttrSpec::Str("type", "modified_relu")}, x),
            (std::vector<float>{0, 1, 1, 1, 0, 1, 0}));
  // Without "type" the operator is the identity.
  EXPECT_EQ(run_activation({}, x), x);
}

TEST(ActivationOpTest, TanhBlocksAndLibraryColumn) {
  const auto y = run_activation({AttrSpec::Str("type", "tanh")}, std::vector<float>(21, 20.0f));
  for (int j = 0; j < 20; ++j) EXPECT_EQ(y[j], 1.0f) << j;
  EXPECT_EQ(y[20], std::tanh(20.0f));
}

// Names are matched by case, so "Relu" is unknown and -2 comes back as -2, not 0. A new capture
// for each name shows that the fallback stays silent.
TEST(ActivationOpTest, UnknownNamesActAsLinearWithoutAReport) {
  const std::vector<float> x = {-2, 0.5f, 3, -4};
  for (const char* name : {"Relu", "swishy", ""}) {
    ReportCapture log;
    EXPECT_EQ(run_activation({AttrSpec::Str("type", name)}, x), x) << name;
    EXPECT_EQ(log.all(), "") << name;
  }
}

// The trailing 1 fills the operator's own activation field, separate from the "type" attribute.
// Loading accepts it; the refusal comes when the graph is made, which gives null and reports the
// failed condition and the operator.
TEST(ActivationOpTest, InitRefusesConfiguredActivations) {
  Loaded l = load_both(activation_model(4, {AttrSpec::Str("type", "relu")}, 1));
  ASSERT_EQ(l.memory_rc, 0);
  ReportCapture log;
  EXPECT_EQ(make_graph(*l.from_memory), nullptr);
  EXPECT_TRUE(log.contains("_activation == KestoActivationType::NO_ACTIVATION_TYPE")) << log.all();
  EXPECT_TRUE(log.contains("op act init failed"));
}

}  // namespace
