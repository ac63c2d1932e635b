// x86 "softmax" and "search_seq_softmax" along every axis against a double
// softmax over [outer, axis, inner], with the tensors' shapes untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

// The axis a splits the shape into outer, n and inner, and entry k of a group lies at (o*n +
// k)*inner + j. For {2, 3, 4} and axis 1, element [1, 2, 3] is (1*3 + 2)*4 + 3 = 23. The axis must
// already be non-negative, since it indexes dims directly.
std::vector<double> Reference(const std::vector<float>& x, const std::vector<int64_t>& dims,
                              int a) {
  int64_t outer = 1, inner = 1;
  for (int i = 0; i < a; ++i) outer *= dims[i];
  for (size_t i = a + 1; i < dims.size(); ++i) inner *= dims[i];
  const int64_t n = dims[a];
  std::vector<double> y(x.size());
  for (int64_t o = 0; o < outer; ++o)
    for (int64_t j = 0; j < inner; ++j) {
      // Subtracting the group's maximum leaves the quotient unchanged but keeps each exponent at
      // or below 0, so exp cannot overflow and the sum is at least 1.
      double max = -INFINITY, sum = 0;
      for (int64_t k = 0; k < n; ++k) max = std::max<double>(max, x[(o * n + k) * inner + j]);
      for (int64_t k = 0; k < n; ++k) sum += std::exp(x[(o * n + k) * inner + j] - max);
      for (int64_t k = 0; k < n; ++k) {
        y[(o * n + k) * inner + j] = std::exp(x[(o * n + k) * inner + j] - max) / sum;
      }
    }
  return y;
}

TEST(X86SoftmaxTest, EveryAxisAgainstTheDefinition) {
  // The axis goes to the kernel as given, and resolved is the same axis counted from the front for
  // Reference: -3 at rank 3 is 0, and -1 is 2.
  const struct {
    std::string op;
    std::vector<int64_t> dims;
    int axis, resolved;
  } cases[] = {
      {"softmax", {2, 5}, -1, 1},    {"softmax", {2, 5}, 1, 1},
      {"softmax", {2, 5}, 0, 0},     {"softmax", {2, 3, 4}, -1, 2},
      {"softmax", {2, 3, 4}, 1, 1},  {"softmax", {2, 3, 4}, -3, 0},
      {"softmax", {7}, 0, 0},        {"softmax", {7}, -1, 0},
      {"search_seq_softmax", {4, 6, 8}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.op << " rank " << c.dims.size() << " axis " << c.axis);
    TensorLite x, out;
    int64_t count = 1;
    for (int64_t d : c.dims) count *= d;
    std::vector<float> values;
    // The inputs run from -2 to 1.6 and repeat after 13 entries. No stride used in the table is a
    // multiple of 13, so values along the tested axis differ and a softmax over the wrong axis
    // does not pass as a uniform result.
    for (int64_t i = 0; i < count; ++i) values.push_back(0.3f * static_cast<float>((i * 5) % 13) - 2);
    Fill(&x, c.dims, values);
    out.Resize(c.dims);
    operators::SoftmaxParam p;
    p.x = &x;
    p.output = &out;
    p.axis = c.axis;
    auto kernel = X86Kernel(c.op);
    kernel->SetParam(p);
    kernel->Run();
    EXPECT_EQ(x.dims().Vectorize(), c.dims);
    EXPECT_EQ(out.dims().Vectorize(), c.dims);
    const auto want = Reference(values, c.dims, c.resolved);
    const auto got = Floats(out);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-6) << i;
  }
}

// The axis is out of range in two cases, 1 at rank 1 and 2 at rank 2. In the third it exists but
// has length 0, which leaves nothing to normalise.
TEST(X86SoftmaxTest, RefusesAMissingAxisOrAnEmptyOne) {
  const struct {
    std::string op;
    std::vector<int64_t> dims;
    int axis;
  } cases[] = {{"search_seq_softmax", {6}, 1}, {"softmax", {3, 0, 2}, 1}, {"softmax", {2, 3}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    TensorLite x, out;
    x.Resize(c.dims);
    x.mutable_data<float>();
    out.Resize(c.dims);
    operators::SoftmaxParam p;
    p.x = &x;
    p.output = &out;
    p.axis = c.axis;
    auto kernel = X86Kernel(c.op);
    kernel->SetParam(p);
    EXPECT_THROW(kernel->Run(), std::exception);
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
