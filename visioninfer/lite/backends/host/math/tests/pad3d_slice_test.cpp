#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>

#include "visioninfer/lite/backends/host/math/pad3d.h"
#include "visioninfer/lite/backends/host/math/slice.h"

namespace varsok::lite::host::math {
namespace {

using F = std::vector<float>;

struct Pads {
  int front = 0, back = 0, top = 0, bottom = 0, left = 0, right = 0;
};

// Runs a dispatch function on [n, c, d, h, w] (or [n, d, h, w, c]) with an
// output pre-filled by a marker; nullopt when it throws.
std::optional<F> Pad3d(bool ndhwc, int mode, int n, int c, int d, int h, int w, const F& in, Pads p,
                       float value = 0, F* left = nullptr) {
  const int od = d + p.front + p.back, oh = h + p.top + p.bottom, ow = w + p.left + p.right;
  TensorLite input;
  input.Resize(ndhwc ? std::vector<int64_t>{n, d, h, w, c} : std::vector<int64_t>{n, c, d, h, w});
  std::copy(in.begin(), in.end(), input.mutable_data<float>());
  TensorLite output;
  output.Resize(std::vector<int64_t>{n, c, std::max(od, 0), std::max(oh, 0), std::max(ow, 0)});
  std::fill_n(output.mutable_data<float>(), output.numel(), -99.0f);
  auto func = ndhwc ? pad3d_ndhwc_func : pad3d_ncdhw_func;
  try {
    func(&input, &output, n, c, d, h, w, od, oh, ow, mode, {p.top, p.bottom}, {p.left, p.right},
         {p.front, p.back}, value);
  } catch (const std::exception&) {
    if (left) *left = F(output.data<float>(), output.data<float>() + output.numel());
    return std::nullopt;
  }
  return F(output.data<float>(), output.data<float>() + output.numel());
}

TEST(Pad3dTest, FourModesAlongEachAxis) {
  // [a, b, c] with 2 before and 2 after, padded along w, h and d in turn.
  const F in = {1, 2, 3};
  struct Case {
    int mode;
    F expected;
  } cases[] = {
      {0, {9, 9, 1, 2, 3, 9, 9}},
      {1, {3, 2, 1, 2, 3, 2, 1}},
      {2, {1, 1, 1, 2, 3, 3, 3}},
      {3, {2, 3, 1, 2, 3, 1, 2}},
  };
  for (const Case& c : cases) {
    for (const bool ndhwc : {false, true}) {
      EXPECT_EQ(Pad3d(ndhwc, c.mode, 1, 1, 1, 1, 3, in, {.left = 2, .right = 2}, 9), c.expected)
          << c.mode;
      EXPECT_EQ(Pad3d(ndhwc, c.mode, 1, 1, 1, 3, 1, in, {.top = 2, .bottom = 2}, 9), c.expected)
          << c.mode;
      EXPECT_EQ(Pad3d(ndhwc, c.mode, 1, 1, 3, 1, 1, in, {.front = 2, .back = 2}, 9), c.expected)
          << c.mode;
    }
  }
  // Circular wider than the input wraps several times; replicate repeats the edge.
  EXPECT_EQ(Pad3d(false, 3, 1, 1, 1, 1, 2, {1, 2}, {.left = 5}), F({2, 1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(Pad3d(false, 2, 1, 1, 1, 1, 2, {1, 2}, {.left = 4, .right = 3}),
            F({1, 1, 1, 1, 1, 2, 2, 2, 2}));
  // An unknown mode writes nothing.
  for (const int mode : {4, -1}) {
    EXPECT_EQ(Pad3d(false, mode, 1, 1, 1, 1, 3, in, {.left = 1}), F(4, -99)) << mode;
  }
}

TEST(Pad3dTest, AnUnknownModeStillTakesTheOutputAsFloat) {
  for (const bool ndhwc : {false, true}) {
    for (const int mode : {4, -1}) {
      TensorLite input;
      input.Resize(std::vector<int64_t>{1, 1, 1, 1, 3});
      std::fill_n(input.mutable_data<float>(), 3, 1.0f);
      TensorLite output;
      output.Resize(std::vector<int64_t>{1, 1, 1, 1, 5});
      auto func = ndhwc ? pad3d_ndhwc_func : pad3d_ncdhw_func;
      func(&input, &output, 1, 1, 1, 1, 3, 1, 1, 5, mode, {0, 0}, {1, 1}, {0, 0}, 0.0f);
      EXPECT_EQ(output.precision(), PrecisionType::kFloat) << ndhwc << " " << mode;
      EXPECT_EQ(output.memory_size(), 5 * sizeof(float)) << ndhwc << " " << mode;
    }
  }
}

TEST(Pad3dTest, ConstantFillsEveryBorderElement) {
  // A 2x2x2 cube in a 4x4x4 one: 8 inner elements, 56 of the pad value.
  const F cube = {1, 2, 3, 4, 5, 6, 7, 8};
  for (const float value : {1.5f, 0.0f}) {
    const auto out =
        Pad3d(false, 0, 1, 1, 2, 2, 2, cube,
              {.front = 1, .back = 1, .top = 1, .bottom = 1, .left = 1, .right = 1}, value);
    ASSERT_TRUE(out);
    for (int d = 0; d < 4; ++d) {
      for (int h = 0; h < 4; ++h) {
        for (int w = 0; w < 4; ++w) {
          const bool inside = d >= 1 && d <= 2 && h >= 1 && h <= 2 && w >= 1 && w <= 2;
          const float want = inside ? cube[((d - 1) * 2 + h - 1) * 2 + w - 1] : value;
          EXPECT_EQ((*out)[(d * 4 + h) * 4 + w], want) << d << h << w;
        }
      }
    }
  }
}

// Every mode in random shapes: NDHWC equals NCDHW with the channels moved
// innermost, and both equal a per-element reference of the axis mappings.
TEST(Pad3dTest, LayoutsAgreeWithAReference) {
  std::mt19937 rng(7);
  auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto map = [](int mode, int o, int p, int s) -> int {
    const int x = o - p;
    if (mode == 1) return std::min(std::abs(x), 2 * s - 2 - std::abs(x));
    if (mode == 2) return std::clamp(x, 0, s - 1);
    return ((x % s) + s) % s;
  };
  for (int trial = 0; trial < 60; ++trial) {
    const int mode = trial % 4;
    const int n = draw(1, 2), c = draw(1, 3), d = draw(1, 3), h = draw(1, 4), w = draw(1, 4);
    const auto pad = [&](int s) { return mode == 1 ? draw(0, s - 1) : draw(0, 5); };
    const Pads p{pad(d), pad(d), pad(h), pad(h), pad(w), pad(w)};
    const int od = d + p.front + p.back, oh = h + p.top + p.bottom, ow = w + p.left + p.right;
    F ncdhw(n * c * d * h * w);
    for (float& v : ncdhw) v = static_cast<float>(draw(-50, 50));
    F ndhwc(ncdhw.size());
    for (int b = 0; b < n; ++b)
      for (int ch = 0; ch < c; ++ch)
        for (int k = 0; k < d * h * w; ++k)
          ndhwc[(b * d * h * w + k) * c + ch] = ncdhw[(b * c + ch) * d * h * w + k];
    const auto a = Pad3d(false, mode, n, c, d, h, w, ncdhw, p, 0.25f);
    const auto b = Pad3d(true, mode, n, c, d, h, w, ndhwc, p, 0.25f);
    ASSERT_TRUE(a && b) << trial;
    for (int q = 0; q < n * c; ++q) {
      for (int z = 0; z < od; ++z) {
        for (int y = 0; y < oh; ++y) {
          for (int x = 0; x < ow; ++x) {
            float want;
            if (mode == 0) {
              const int sz = z - p.front, sy = y - p.top, sx = x - p.left;
              const bool inside = sz >= 0 && sz < d && sy >= 0 && sy < h && sx >= 0 && sx < w;
              want = inside ? ncdhw[((q * d + sz) * h + sy) * w + sx] : 0.25f;
            } else {
              want = ncdhw[((q * d + map(mode, z, p.front, d)) * h + map(mode, y, p.top, h)) * w +
                           map(mode, x, p.left, w)];
            }
            const int k = (z * oh + y) * ow + x;
            ASSERT_EQ((*a)[q * od * oh * ow + k], want) << trial;
            const int batch = q / c, ch = q % c;
            ASSERT_EQ((*b)[(batch * od * oh * ow + k) * c + ch], want) << trial;
          }
        }
      }
    }
  }
}

TEST(Pad3dTest, RefusesPaddingsItCannotMapBeforeWriting) {
  const F in = {1, 2, 3};
  struct Case {
    const char* what;
    int mode;
    Pads pads;
  } refused[] = {
      {"reflect padding before past twice the extent less one", 1, {.left = 5}},
      {"reflect padding equal to the extent after", 1, {.right = 3}},
      {"reflect along depth", 1, {.front = 5}},
      {"negative padding, constant", 0, {.left = -1, .right = 2}},
      {"negative padding, replicate", 2, {.top = -1, .bottom = 1}},
      {"negative padding after, circular", 3, {.left = 2, .right = -1}},
  };
  for (const Case& c : refused) {
    const bool depth = c.pads.front != 0, height = c.pads.top != 0 || c.pads.bottom != 0;
    F left;
    EXPECT_FALSE(Pad3d(false, c.mode, 1, 1, depth ? 3 : 1, height ? 3 : 1, depth || height ? 1 : 3,
                       in, c.pads, 0, &left))
        << c.what;
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == -99; })) << c.what;
  }
  // An empty axis can only be padded with the constant.
  EXPECT_EQ(Pad3d(false, 0, 1, 1, 1, 1, 0, {}, {.left = 1, .right = 1}, 4), F({4, 4}));
  EXPECT_FALSE(Pad3d(false, 3, 1, 1, 1, 1, 0, {}, {.left = 1, .right = 1}));
  // The widest reflect still allowed mirrors back to the far edge.
  EXPECT_EQ(Pad3d(false, 1, 1, 1, 1, 1, 3, in, {.left = 2, .right = 2}), F({3, 2, 1, 2, 3, 2, 1}));
  // Before the input, |o - p| may reach 2 x (extent - 1): the mirror goes back
  // off the far edge (x = 3 gives min(3, 2 x 3 - 2 - 3) = 1, x = 4 gives 0).
  EXPECT_EQ(Pad3d(false, 1, 1, 1, 1, 1, 3, in, {.left = 3}), F({2, 3, 2, 1, 2, 3}));
  EXPECT_EQ(Pad3d(false, 1, 1, 1, 1, 1, 3, in, {.left = 4}), F({1, 2, 3, 2, 1, 2, 3}));
  EXPECT_EQ(Pad3d(false, 1, 1, 1, 3, 1, 1, in, {.front = 3}), F({2, 3, 2, 1, 2, 3}));
}

TEST(Pad3dTest, DataFunctionsRefuseWhatTheyWouldMisplace) {
  const F in = {1, 2, 3};
  F out(7, -99);
  // Constant output extents that are not input plus paddings.
  EXPECT_ANY_THROW(
      pad_ncdhw_constant(in.data(), out.data(), 1, 1, 1, 1, 3, 1, 1, 6, 0, 0, 2, 2, 0, 0, 0));
  EXPECT_ANY_THROW(
      pad_ncdhw_reflect(in.data(), out.data(), 1, 1, 1, 1, 3, 1, 1, 7, 0, 0, 5, 0, 0, 0));
  EXPECT_EQ(out, F(7, -99));
  // The mapped modes run over the extents given and read only the paddings
  // before each axis.
  pad_ndhwc_replicate(in.data(), out.data(), 1, 1, 1, 1, 3, 1, 1, 5, 0, 77, 1, 77, 0, 77);
  EXPECT_EQ(F(out.begin(), out.begin() + 5), F({1, 1, 2, 3, 3}));
}

TEST(Pad3dTest, ExtentsWhoseCountOverflowsAreRefused) {
  TensorLite input, output;
  input.Resize(std::vector<int64_t>{1});
  output.Resize(std::vector<int64_t>{1});
  input.mutable_data<float>()[0] = 1;
  const int big = std::numeric_limits<int>::max();
  for (auto func : {pad3d_ncdhw_func, pad3d_ndhwc_func}) {
    EXPECT_ANY_THROW(func(&input, &output, big, big, big, big, big, big, big, big, 0, {0, 0},
                          {0, 0}, {0, 0}, 0));
    // The input's count fits; the output's, grown by the paddings, does not.
    EXPECT_ANY_THROW(func(&input, &output, 1, 1, 1, 1, 1, big, big, big, 0, {0, big - 1},
                          {0, big - 1}, {0, big - 1}, 0));
  }
}

template <typename T>
std::vector<T> Slice(const std::vector<T>& in, std::vector<int64_t> dims, std::vector<int> axes,
                     std::vector<int> starts, std::vector<int> ends, size_t out_size) {
  std::vector<T> out(out_size, T(-1));
  slice<T>(in.data(), dims, axes, starts, ends, out.data());
  return out;
}

TEST(SliceTest, CopiesTheBox) {
  // [2, 3], axis 1 from 1 to 3: (0,1), (0,2), (1,1), (1,2).
  const std::vector<int32_t> m = {0, 1, 2, 10, 11, 12};
  EXPECT_EQ(Slice(m, {2, 3}, {1}, {1}, {3}, 4), (std::vector<int32_t>{1, 2, 11, 12}));
  struct Case {
    int start, end;
    std::vector<float> expected;
  } bounds[] = {
      {-2, 3, {1, 2}},       // start -2 on 3 starts at 1
      {0, 100, {0, 1, 2}},   // end 100 ends at 3
      {0, -1, {0, 1}},       // end -1 ends at 2
      {-10, 3, {0, 1, 2}},   // start -10 starts at 0
      {1, 1, {-1, -1, -1}},  // empty: nothing written
      {5, 3, {-1, -1, -1}},  // start past the end: nothing written
  };
  const F row = {0, 1, 2};
  for (const Case& c : bounds) {
    F out = Slice(row, {3}, {0}, {c.start}, {c.end}, 3);
    out.resize(c.expected.size());
    EXPECT_EQ(out, c.expected) << c.start << ".." << c.end;
  }
  // An axis named twice takes its last entry; a rank-3 box against a
  // reference loop.
  EXPECT_EQ(Slice(m, {2, 3}, {1, 1}, {0, 2}, {1, 3}, 2), (std::vector<int32_t>{2, 12}));
  std::vector<float> cube(4 * 5 * 6);
  for (size_t i = 0; i < cube.size(); ++i) cube[i] = static_cast<float>(i);
  const F box = Slice(cube, {4, 5, 6}, {2, 0}, {1, -3}, {-1, 4}, 3 * 5 * 4);
  size_t k = 0;
  for (int a = 1; a < 4; ++a)
    for (int b = 0; b < 5; ++b)
      for (int c = 1; c < 5; ++c) EXPECT_EQ(box[k++], cube[(a * 5 + b) * 6 + c]);
}

TEST(SliceTest, OddInput) {
  const F row = {0, 1, 2, 3};
  // Two inverted axes would give a positive product of negative extents.
  EXPECT_EQ(Slice(row, {2, 2}, {0, 1}, {2, 2}, {0, 0}, 4), F(4, -1));
  // An axis of extent 0 is left alone (and the box is empty).
  EXPECT_EQ(Slice(row, {0, 4}, {0}, {1}, {2}, 4), F(4, -1));
  EXPECT_ANY_THROW(Slice(row, {4}, {1}, {0}, {1}, 4));
  EXPECT_ANY_THROW(Slice(row, {4}, {0}, {}, {1}, 4));
  EXPECT_ANY_THROW(Slice(row, {}, {}, {}, {}, 4));
}

}  // namespace
}  // namespace varsok::lite::host::math
