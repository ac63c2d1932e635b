// Reads the float64 reference cases that gen_vectors.py writes, and compares
// single-precision results with them in units in the last place.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace seqinfer_test {

inline double parse(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

inline std::vector<std::vector<std::string>> cases(const std::string& kind) {
  std::ifstream in(std::string(VELACORD_TEST_DATA) + "/vectors.txt");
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

}  // namespace seqinfer_test
