// Reads the float64 reference cases that gen_vectors.py writes, and compares
// single-precision results with them in units in the last place.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace seqinfer_test {

inline double parse(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// The lines of `kind` in a reference file, gen_vectors.py's by default.
inline std::vector<std::vector<std::string>> cases(
    const std::string& kind, const std::string& file = std::string(VELACORD_TEST_DATA) +
                                                       "/vectors.txt") {
  std::ifstream in(file);
  EXPECT_TRUE(in.good()) << file;
  std::vector<std::vector<std::string>> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ss(line);
    std::vector<std::string> w;
    std::string t;
    while (ss >> t) w.push_back(t);
    if (!w.empty() && w[0] == kind) out.push_back(w);
  }
  return out;
}

// An operator case: named arrays, scalars as arrays of one.
struct NamedCase {
  std::string name;
  std::map<std::string, std::vector<double>> a;
  int i(const std::string& key) const { return static_cast<int>(a.at(key).at(0)); }
  double d(const std::string& key) const { return a.at(key).at(0); }
  std::vector<float> f(const std::string& key) const {
    const auto& v = a.at(key);
    return std::vector<float>(v.begin(), v.end());
  }
  std::vector<int32_t> ints(const std::string& key) const {
    std::vector<int32_t> out;
    for (double v : a.at(key)) out.push_back(static_cast<int32_t>(v));
    return out;
  }
};

inline std::vector<NamedCase> named_cases(const std::string& kind, const std::string& file) {
  std::vector<NamedCase> out;
  for (const auto& w : cases(kind, file)) {
    NamedCase c;
    c.name = w.at(1);
    for (size_t k = 2; k < w.size();) {
      const auto colon = w[k].find(':');
      const std::string key = w[k].substr(0, colon);
      const size_t n = std::stoul(w[k].substr(colon + 1));
      auto& v = c.a[key];
      for (size_t j = 0; j < n; ++j) v.push_back(parse(w.at(k + 1 + j)));
      k += 1 + n;
    }
    out.push_back(std::move(c));
  }
  return out;
}

inline std::vector<NamedCase> named_cases(const std::string& kind) {
  return named_cases(kind, std::string(VELACORD_TEST_DATA) + "/vectors.txt");
}

#ifdef SEQINFER_LAYER_VECTORS
// The cases gen_layer_vectors.py writes into the build tree.
inline std::vector<NamedCase> layer_cases(const std::string& kind) {
  auto all = named_cases(kind, SEQINFER_LAYER_VECTORS);
  EXPECT_FALSE(all.empty()) << kind;
  return all;
}
inline NamedCase layer_case(const std::string& kind, const std::string& name) {
  for (auto& c : layer_cases(kind))
    if (c.name == name) return c;
  ADD_FAILURE() << kind << " " << name << " missing";
  return {};
}
#endif

// Passes when got is within `ulps` single-precision steps of want, plus an
// absolute allowance for results that come out of a cancellation.
inline ::testing::AssertionResult near(float got, double want, double ulps, double abs_tol) {
  if (std::isnan(want))
    return std::isnan(got) ? ::testing::AssertionSuccess()
                           : ::testing::AssertionFailure() << got << " is not NaN";
  if (std::isinf(want))
    return (static_cast<double>(got) == want)
               ? ::testing::AssertionSuccess()
               : ::testing::AssertionFailure() << got << " != " << want;
  const float w = static_cast<float>(want);
  const double step = std::nextafter(std::fabs(w), INFINITY) - std::fabs(w);
  const double tol = ulps * step + abs_tol;
  const double diff = std::fabs(static_cast<double>(got) - want);
  if (diff <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << got << " want " << want << " diff " << diff << " > " << tol;
}

// Every element within 64 steps (plus 2e-5 for cancellations) of its
// reference; `what` names the case in failures.
inline void expect_all_near(const std::vector<float>& got, const std::vector<double>& want,
                            const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < got.size(); ++k) EXPECT_TRUE(near(got[k], want[k], 64, 2e-5)) << what << k;
}

// Rows from ... from + n - 1 of a row-major matrix `width` wide.
inline std::vector<float> rows_of(const std::vector<float>& v, int32_t width, int32_t from,
                                  int32_t n) {
  return std::vector<float>(v.begin() + int64_t{from} * width, v.begin() + int64_t{from + n} * width);
}

// A layer's output against its float64 reference, within single precision.
inline void expect_layer_near(const std::vector<float>& got, const std::vector<float>& want,
                              const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < got.size(); ++k)
    EXPECT_NEAR(got[k], want[k], 2e-4 + 1e-5 * std::fabs(want[k])) << what << " " << k;
}

}  // namespace seqinfer_test
