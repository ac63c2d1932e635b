// Bilinear and nearest resizing against double-precision definitions, the
// Part's coordinate examples, the order of the size sources, and refusals
// that leave Out as it was.
#include "visioninfer/x86math/interpolate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace varsok::lite::x86::math {
namespace {

void Fill(TensorLite* t, const std::vector<int64_t>& dims, const std::vector<float>& v) {
  t->Resize(dims);
  float* d = t->mutable_data<float>();
  for (size_t i = 0; i < v.size(); ++i) d[i] = v[i];
}

void Ints(TensorLite* t, const std::vector<int32_t>& v) {
  t->Resize(std::vector<int64_t>{static_cast<int64_t>(v.size())});
  int32_t* d = t->mutable_data<int32_t>();
  for (size_t i = 0; i < v.size(); ++i) d[i] = v[i];
}

std::vector<float> Image(int64_t n) {
  std::vector<float> v(n);
  for (int64_t i = 0; i < n; ++i) v[i] = static_cast<float>((i * 37) % 23) * 0.5f - 3.0f;
  return v;
}

// The source coordinate of output index k, as a real number, and its taps.
void Coordinate(int k, int in, int out, bool align_corners, bool half_pixel, int* i0, int* i1,
                double* d) {
  double ratio = 0;
  if (out > 1) ratio = align_corners ? double(in - 1) / (out - 1) : double(in) / out;
  double s = half_pixel ? (k + 0.5) * ratio - 0.5 : k * ratio;
  if (s < 0) s = 0;
  *i0 = static_cast<int>(std::floor(s));
  *i1 = std::min(*i0 + 1, in - 1);
  *d = s - *i0;
}

TEST(InterpolateTest, BilinearAndNearestAgainstTheDefinitions) {
  const struct {
    int n, c, in_h, in_w, out_h, out_w;
    bool align_corners;
    int align_mode;
  } cases[] = {
      {1, 2, 4, 5, 8, 10, false, 0}, {2, 1, 5, 3, 3, 7, false, 0}, {1, 1, 3, 3, 5, 5, true, 0},
      {1, 3, 6, 4, 3, 9, false, 1},  {1, 1, 1, 4, 3, 2, false, 0}, {1, 1, 7, 7, 1, 1, true, 1},
      {1, 1, 2, 9, 5, 4, true, 1},
  };
  for (const auto& c : cases) {
    TensorLite x, out;
    Fill(&x, {c.n, c.c, c.in_h, c.in_w}, Image(int64_t{c.n} * c.c * c.in_h * c.in_w));
    const float* xs = x.data<float>();
    const bool half = !c.align_corners && c.align_mode == 0;
    interpolate(&x, nullptr, {}, nullptr, &out, 0.0f, c.out_h, c.out_w, c.align_mode,
                c.align_corners, "Bilinear");
    ASSERT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{c.n, c.c, c.out_h, c.out_w}));
    for (int p = 0; p < c.n * c.c; ++p) {
      const float* s = xs + p * c.in_h * c.in_w;
      for (int k = 0; k < c.out_h; ++k) {
        int y0, y1, x0, x1;
        double dy, dx;
        Coordinate(k, c.in_h, c.out_h, c.align_corners, half, &y0, &y1, &dy);
        for (int l = 0; l < c.out_w; ++l) {
          Coordinate(l, c.in_w, c.out_w, c.align_corners, half, &x0, &x1, &dx);
          const double want = (1 - dy) * (1 - dx) * s[y0 * c.in_w + x0] +
                              dy * (1 - dx) * s[y1 * c.in_w + x0] +
                              (1 - dy) * dx * s[y0 * c.in_w + x1] + dy * dx * s[y1 * c.in_w + x1];
          EXPECT_NEAR(out.data<float>()[(p * c.out_h + k) * c.out_w + l], want, 1e-5)
              << c.in_h << "x" << c.in_w << "->" << c.out_h << "x" << c.out_w << " at " << k << ","
              << l;
        }
      }
    }
    interpolate(&x, nullptr, {}, nullptr, &out, 0.0f, c.out_h, c.out_w, c.align_mode,
                c.align_corners, "Nearest");
    for (int p = 0; p < c.n * c.c; ++p) {
      const float* s = xs + p * c.in_h * c.in_w;
      for (int k = 0; k < c.out_h; ++k) {
        for (int l = 0; l < c.out_w; ++l) {
          int r, q;
          if (c.align_corners) {
            r = c.out_h > 1 ? static_cast<int>(std::floor(k * double(c.in_h - 1) / (c.out_h - 1) + 0.5)) : 0;
            q = c.out_w > 1 ? static_cast<int>(std::floor(l * double(c.in_w - 1) / (c.out_w - 1) + 0.5)) : 0;
          } else {
            r = c.out_h > 1 ? static_cast<int>(std::floor(k * double(c.in_h) / c.out_h)) : 0;
            q = c.out_w > 1 ? static_cast<int>(std::floor(l * double(c.in_w) / c.out_w)) : 0;
          }
          EXPECT_EQ(out.data<float>()[(p * c.out_h + k) * c.out_w + l], s[r * c.in_w + q]);
        }
      }
    }
  }
}

TEST(InterpolateTest, CoordinateExamples) {
  // A row of two, doubled in half-pixel mode: taps (0,0) (0,.25) (0,.75) (1,.25).
  const float row[] = {10.0f, 20.0f};
  float out[4];
  bilinear_interp(row, out, 0.0f, 0.5f, 1, 2, 1, 1, 1, 4, false, false);
  EXPECT_FLOAT_EQ(out[0], 10.0f);
  EXPECT_FLOAT_EQ(out[1], 12.5f);
  EXPECT_FLOAT_EQ(out[2], 17.5f);
  EXPECT_FLOAT_EQ(out[3], 20.0f);  // x0 1, x1 stays 1
  // align_corners 3 → 5: coordinates 0, .5, 1, 1.5, 2.
  const float three[] = {0.0f, 4.0f, 8.0f};
  float five[5];
  bilinear_interp(three, five, 0.0f, 0.5f, 1, 3, 1, 1, 1, 5, true, false);
  EXPECT_EQ(std::vector<float>(five, five + 5), (std::vector<float>{0, 2, 4, 6, 8}));
  // Nearest 3 → 5: 0,1,1,2,2 with align_corners, 0,0,1,1,2 without (ratio .6).
  nearest_interp(three, five, 0.0f, 0.5f, 1, 1, 1, 3, 1, 5, true);
  EXPECT_EQ(std::vector<float>(five, five + 5), (std::vector<float>{0, 4, 4, 8, 8}));
  nearest_interp(three, five, 0.0f, 0.6f, 1, 1, 1, 3, 1, 5, false);
  EXPECT_EQ(std::vector<float>(five, five + 5), (std::vector<float>{0, 0, 4, 4, 8}));
}

TEST(InterpolateTest, SizeSourcesInTheirOrder) {
  TensorLite x;
  Fill(&x, {1, 1, 3, 5}, Image(15));
  TensorLite seven, nine, scale2, out_size44;
  Ints(&seven, {7});
  Ints(&nine, {9});
  Fill(&scale2, {1}, {2.0f});
  Ints(&out_size44, {4, 4});
  const struct {
    const TensorLite* out_size;
    std::vector<const TensorLite*> sizes;
    const TensorLite* scale_tensor;
    float scale;
    int out_h, out_w;
    int64_t want_h, want_w;
  } cases[] = {
      {&out_size44, {&seven, &nine}, &scale2, 3.0f, 2, 2, 7, 9},
      {nullptr, {}, &scale2, 0.0f, -1, -1, 6, 10},
      {&out_size44, {}, &scale2, 0.0f, -1, -1, 4, 4},
      {nullptr, {}, nullptr, 1.5f, -1, -1, 4, 7},  // 1.5 × 3 → 4, 1.5 × 5 → 7
      {nullptr, {}, nullptr, 0.0f, 8, 8, 8, 8},
      {nullptr, {}, nullptr, 2.0f, 9, 9, 6, 10},  // a positive scale wins
  };
  for (const auto& c : cases) {
    TensorLite out;
    interpolate(&x, c.out_size, c.sizes, c.scale_tensor, &out, c.scale, c.out_h, c.out_w, 1,
                false, "Nearest");
    EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{1, 1, c.want_h, c.want_w}));
  }
}

// A size of 0 resizes Out to nothing and writes nothing, also from a plane
// of nothing.
TEST(InterpolateTest, ASizeOfNoRowsGivesAnEmptyOut) {
  TensorLite x, sizes_h, sizes_w, empty_plane;
  Fill(&x, {1, 2, 3, 5}, Image(30));
  Fill(&empty_plane, {1, 1, 0, 5}, {});
  Ints(&sizes_h, {0});
  Ints(&sizes_w, {3});
  for (const char* method : {"Bilinear", "Nearest"}) {
    TensorLite out;
    interpolate(&x, nullptr, {}, nullptr, &out, -2.0f, 0, 4, 1, false, method);
    EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{1, 2, 0, 4})) << method;
    interpolate(&x, nullptr, {&sizes_h, &sizes_w}, nullptr, &out, 0.0f, 4, 4, 0, true, method);
    EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{1, 2, 0, 3})) << method;
    interpolate(&empty_plane, nullptr, {}, nullptr, &out, 0.0f, 4, 0, 0, false, method);
    EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{1, 1, 4, 0})) << method;
  }
}

TEST(InterpolateTest, RefusesAndLeavesOutAlone) {
  TensorLite x, one, short_size, empty_scale, x3, empty_plane;
  Fill(&x, {1, 1, 3, 5}, Image(15));
  Fill(&x3, {1, 3, 5}, Image(15));
  Fill(&empty_plane, {1, 1, 0, 5}, {});
  Ints(&one, {4});
  Ints(&short_size, {4});
  empty_scale.Resize(std::vector<int64_t>{0});
  empty_scale.mutable_data<float>();
  TensorLite unbacked;  // a shape with no buffer behind it
  unbacked.Resize(std::vector<int64_t>{2});
  const struct {
    const TensorLite* x;
    const TensorLite* out_size;
    std::vector<const TensorLite*> sizes;
    const TensorLite* scale_tensor;
    float scale;
    int out_h, out_w;
    const char* method;
  } cases[] = {
      {&x, nullptr, {}, nullptr, 0.0f, -1, -1, "Nearest"},     // no size anywhere
      {&x, nullptr, {}, nullptr, -2.0f, 0, -4, "Bilinear"},
      {&x, nullptr, {&one}, nullptr, 0.0f, 4, 4, "Nearest"},   // one size tensor
      {&x, &short_size, {}, nullptr, 0.0f, 4, 4, "Nearest"},   // OutSize of one element
      {&x, &unbacked, {}, nullptr, 0.0f, 4, 4, "Nearest"},     // OutSize without its data
      {&x, nullptr, {}, &empty_scale, 0.0f, 4, 4, "Nearest"},  // an empty Scale
      {&x, nullptr, {}, nullptr, 1e12f, -1, -1, "Nearest"},    // a size past 32 bits
      {&x3, nullptr, {}, nullptr, 0.0f, 4, 4, "Nearest"},      // not NCHW
      {&empty_plane, nullptr, {}, nullptr, 0.0f, 4, 4, "Bilinear"},
  };
  for (const auto& c : cases) {
    TensorLite out;
    out.Resize(std::vector<int64_t>{2, 2});
    EXPECT_THROW(interpolate(c.x, c.out_size, c.sizes, c.scale_tensor, &out, c.scale, c.out_h,
                             c.out_w, 1, false, c.method),
                 std::exception)
        << c.method << " " << c.out_h;
    EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{2, 2}));
    EXPECT_EQ(out.memory_size(), 0u);
  }
  // Methods are compared exactly; an unknown one fails once Out is shaped
  // and its storage obtained.
  for (const char* method : {"bilinear", "NEAREST", "Bicubic", ""}) {
    TensorLite out;
    out.Resize(std::vector<int64_t>{2, 2});
    EXPECT_THROW(interpolate(&x, nullptr, {}, nullptr, &out, 0.0f, 4, 6, 1, false, method),
                 std::exception)
        << method;
    const std::vector<int64_t> want = {x.dims()[0], x.dims()[1], 4, 6};
    EXPECT_EQ(out.dims().Vectorize(), want) << method;
    EXPECT_EQ(out.memory_size(), static_cast<size_t>(want[0] * want[1] * 24) * sizeof(float))
        << method;
  }
}

}  // namespace
}  // namespace varsok::lite::x86::math
