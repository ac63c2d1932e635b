// The search FC against a double loop, an empty batch, and the shapes
// refused before Out is written.
#include "visioninfer/x86math/search_fc.h"

#include <gtest/gtest.h>

#include <vector>

namespace varsok::lite::x86::math {
namespace {

constexpr TargetType kX86 = TargetType::kX86;

void Fill(TensorLite* t, const std::vector<int64_t>& dims, float scale) {
  t->Resize(dims);
  float* d = t->mutable_data<float>();
  for (int64_t i = 0; i < t->numel(); ++i) d[i] = scale * static_cast<float>(i % 5 - 2);
}

TEST(SearchFcFunctorTest, EachRowTimesWTransposedPlusBias) {
  X86Context context;
  for (int64_t batch : {0, 3}) {
    TensorLite x, w, b, out;
    Fill(&x, {batch, 2}, 0.5f);
    Fill(&w, {4, 2}, 0.25f);
    Fill(&b, {4}, 1.0f);
    out.Resize(std::vector<int64_t>{batch, 4});
    SearchFcFunctor<kX86, float>()(context, x, w, b, &out, 4);
    ASSERT_EQ(out.numel(), batch * 4);
    for (int64_t i = 0; i < batch; ++i) {
      for (int o = 0; o < 4; ++o) {
        double want = b.data<float>()[o];
        for (int k = 0; k < 2; ++k) {
          want += double{x.data<float>()[i * 2 + k]} * w.data<float>()[o * 2 + k];
        }
        EXPECT_NEAR(out.data<float>()[i * 4 + o], want, 1e-6) << i << " " << o;
      }
    }
  }
}

TEST(SearchFcFunctorTest, BiasIsAddedToTheFinishedProduct) {
  // Two products of 3 at the ends of a long row sum to 6 before the bias of
  // 1e8 is added (1e8 + 6 rounds to 1e8 + 8); added to the bias one at a
  // time each would be lost (1e8 + 3 rounds to 1e8).
  constexpr int64_t kIn = 4096;
  X86Context context;
  TensorLite x, w, b, out;
  x.Resize({1, kIn});
  w.Resize({1, kIn});
  float* xd = x.mutable_data<float>();
  float* wd = w.mutable_data<float>();
  for (int64_t k = 0; k < kIn; ++k) {
    xd[k] = 1.0f;
    wd[k] = 0.0f;
  }
  wd[0] = wd[kIn - 1] = 3.0f;
  b.Resize({1});
  b.mutable_data<float>()[0] = 1e8f;
  out.Resize({1, 1});
  SearchFcFunctor<kX86, float>()(context, x, w, b, &out, 1);
  EXPECT_EQ(out.data<float>()[0], 1e8f + 8.0f);
}

// The extents are the kernel's: X is read as rows of W's width and Out's
// storage takes batch × out values, whatever their own shapes.
TEST(SearchFcFunctorTest, ReadsTheValuesTheSizesAddress) {
  X86Context context;
  TensorLite x, w, b, out;
  Fill(&x, {3, 3}, 0.5f);
  Fill(&w, {4, 2}, 0.25f);
  Fill(&b, {5}, 1.0f);
  out.Resize(std::vector<int64_t>{3, 5});
  SearchFcFunctor<kX86, float>()(context, x, w, b, &out, 4);
  for (int64_t i = 0; i < 3; ++i) {
    for (int o = 0; o < 4; ++o) {
      double want = b.data<float>()[o];
      for (int k = 0; k < 2; ++k) {
        want += double{x.data<float>()[i * 2 + k]} * w.data<float>()[o * 2 + k];
      }
      EXPECT_NEAR(out.data<float>()[i * 4 + o], want, 1e-6) << i << " " << o;
    }
  }
}

// Storage short of what the sizes address would be read or written past.
TEST(SearchFcFunctorTest, RefusesTensorsShortOfTheirValues) {
  X86Context context;
  const struct {
    std::vector<int64_t> x, w, b, out;
  } cases[] = {{{3, 2}, {4, 2}, {3}, {3, 4}},
               {{6}, {4, 2}, {4}, {3, 4}},
               {{3, 2}, {4, 2}, {4}, {3, 3}},
               {{3, 2}, {4}, {4}, {3, 4}}};
  for (const auto& c : cases) {
    TensorLite x, w, b, out;
    Fill(&x, c.x, 1);
    Fill(&w, c.w, 1);
    Fill(&b, c.b, 1);
    out.Resize(c.out);
    EXPECT_ANY_THROW((SearchFcFunctor<kX86, float>()(context, x, w, b, &out, 4)));
    EXPECT_FALSE(out.IsInitialized());
  }
}

}  // namespace
}  // namespace varsok::lite::x86::math
