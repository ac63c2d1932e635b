/*
 * Checks the sharpening through its C interface against a slow reference mask computed in double
 * precision, and against small pictures whose results can be worked out by hand. Further tests
 * cover output written over its input, refused calls, an unread configuration and a frame of more
 * than a gigabyte. The last one inspects the built shared library itself, listing its symbols and
 * loading it at run time. Pictures are plain byte vectors that the frame records merely point
 * into, so the vectors must outlive each call.
 */
#include "mediautil/enhancer/enhance.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mediautil/enhancer/processor.h"

namespace {

using Plane = std::vector<uint8_t>;

// Mirrors an index without repeating the edge: -1 becomes 1, and for n = 4 index 4 becomes 2. It
// holds for one step outside the range, all a 3 x 3 mask needs. A single row or column has nothing
// to mirror, and the formula would give -1 there, hence the first case.
int reflect(int i, int n) {
  if (n == 1) return 0;
  if (i < 0) return -i;
  if (i >= n) return 2 * n - 2 - i;
  return i;
}

// The unsharp mask of amount 2 in double precision: 21/13 at the centre,
// -1/13 around it, reflect-101 borders, one channel of a packed image.
Plane naive(const Plane& src, int rows, int cols, int channels) {
  Plane out(src.size());
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      for (int k = 0; k < channels; ++k) {
        double sum = 0;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc) {
            const double w = dr == 0 && dc == 0 ? 21.0 / 13.0 : -1.0 / 13.0;
            sum += w *
                   src[(static_cast<size_t>(reflect(r + dr, rows)) * cols + reflect(c + dc, cols)) *
                           channels +
                       k];
          }
        // Clamping comes before the rounding and the cast, because a sum such as 411.9 or -19.6
        // does not fit a byte.
        out[(static_cast<size_t>(r) * cols + c) * channels + k] =
            static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, sum))));
      }
  return out;
}

// The tolerance leaves room for the filter's arithmetic to differ from the reference by one level.
// The sizes are compared first so that the loop cannot run past b. A failed ASSERT leaves only
// this helper, and the calling test goes on.
void expectNear(const Plane& a, const Plane& b, int tolerance = 1) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    ASSERT_LE(std::abs(int{a[i]} - int{b[i]}), tolerance) << "at " << i;
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated.
Plane randomPlane(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Plane p(n);
  for (auto& v : p) v = static_cast<uint8_t>(gen());
  return p;
}

// Closes the processor even when an ASSERT returns early from the test. A copy would close the
// same processor twice, so keep it a plain local.
struct Handle {
  Handle() : h(ocu_velacord_enhance_init("")) {}
  ~Handle() { ocu_velacord_enhance_close(h); }
  void* h;
};

// Height comes before width, as in the record. Output frames are built with sizes 0, 0, since the
// processor takes the sizes from the input.
EnhanceFrame lumaFrame(Plane& y, Plane& u, Plane& v, int h, int w) {
  EnhanceFrame f{};
  f.luma = {y.data(), u.data(), v.data(), h, w};
  return f;
}

TEST(EnhanceTest, BgrAndLumaMatchTheNaiveMask) {
  Handle p;
  ASSERT_NE(p.h, nullptr);
  // At 1 x 1 all nine weights fall on the same pixel and the value must come back unchanged; 2 x 3
  // is nearly all border; 37 x 53 has odd sizes with rows packed at 159 bytes.
  for (const auto [rows, cols] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{37, 53}}) {
    Plane src = randomPlane(static_cast<size_t>(rows) * cols * 3, 7), out(src.size());
    EnhanceFrame in{}, o{};
    in.head.bgr = {src.data(), rows, cols};
    o.head.bgr.data = out.data();
    ASSERT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &in, 1, 0, &o), 0);
    expectNear(out, naive(src, rows, cols, 3));
  }
  const int h = 30, w = 44;
  Plane y = randomPlane(h * w, 3), u = randomPlane(h * w / 4, 4), v = randomPlane(h * w / 4, 5);
  Plane results[3];
  // The three luma formats must agree byte for byte, not just within the tolerance, so each result
  // is kept for the comparison after the loop.
  for (int format : {2, 3, 4}) {
    Plane oy(y.size()), ou(u.size()), ov(v.size());
    EnhanceFrame in = lumaFrame(y, u, v, h, w), o = lumaFrame(oy, ou, ov, 0, 0);
    ASSERT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &in, 1, format, &o), 0);
    expectNear(oy, naive(y, h, w, 1));
    EXPECT_EQ(ou, u);
    EXPECT_EQ(ov, v);
    results[format - 2] = oy;
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0], results[2]);
}

TEST(EnhanceTest, TheMaskOnKnownPictures) {
  Handle p;
  const int h = 8, w = 8;
  Plane u(16, 90), v(16, 160);
  // Uniform: unchanged in BGR and luma, and close to it through I420.
  Plane y(h * w, 128), oy(h * w), ou(16), ov(16);
  EnhanceFrame in = lumaFrame(y, u, v, h, w), o = lumaFrame(oy, ou, ov, 0, 0);
  ASSERT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &in, 1, 2, &o), 0);
  EXPECT_EQ(oy, y);
  EnhanceFrame i420{}, o420{};
  // Chroma of 128 is neutral, so the picture is grey in BGR. The tolerance of 2 allows for
  // rounding in the two colour conversions.
  Plane cu(16, 128), cv(16, 128);
  i420.head.i420 = {y.data(), cu.data(), cv.data(), h, w};
  o420.head.i420 = {oy.data(), ou.data(), ov.data(), 0, 0};
  ASSERT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &i420, 1, 1, &o420), 0);
  expectNear(oy, y, 2);
  expectNear(ou, cu, 2);
  // A lone 255 on 0 stays 255; its neighbours go to 0.
  Plane dot(h * w, 0);
  // The centre comes to 21/13 x 255 = 411.9 and clamps to 255; each neighbour gets -255/13 = -19.6
  // and clamps to 0.
  dot[3 * w + 3] = 255;
  in = lumaFrame(dot, u, v, h, w);
  ASSERT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &in, 1, 3, &o), 0);
  EXPECT_EQ(oy[3 * w + 3], 255);
  EXPECT_EQ(oy[2 * w + 2], 0);
  EXPECT_EQ(oy[4 * w + 3], 0);
  // A step from 100 to 200 overshoots on both sides.
  Plane step(h * w);
  // Column 3 has three neighbours of 200: (2100 - 500 - 600)/13 = 76.9. Column 4 has three of 100:
  // (4200 - 1000 - 300)/13 = 223.1. Column 0 sees only 100s, even across the mirrored border, and
  // keeps its value.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) step[r * w + c] = c < 4 ? 100 : 200;
  in = lumaFrame(step, u, v, h, w);
  ASSERT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &in, 1, 4, &o), 0);
  EXPECT_LT(oy[2 * w + 3], 100);
  EXPECT_GT(oy[2 * w + 4], 200);
  EXPECT_EQ(oy[2 * w + 0], 100);
  // The first row mirrors the second: rows 0 and 2 equal means row 0 is flat.
  Plane rowsPlane(h * w);
  // This picture tells border modes apart: mirroring gives row 0 six neighbours of 160 and a
  // result of 72, while repeating the edge row would give three and a result of 86.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) rowsPlane[r * w + c] = static_cast<uint8_t>(r == 1 ? 160 : 100);
  in = lumaFrame(rowsPlane, u, v, h, w);
  ASSERT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &in, 1, 2, &o), 0);
  // Row 0 sees row 1 above and below: 21/13*100 - (3*160 + 2*100 + 3*160)/13.
  EXPECT_EQ(oy[3], static_cast<uint8_t>(std::lround((21 * 100.0 - 8 * 100.0 - 6 * 60.0) / 13.0)));
}

TEST(EnhanceTest, OutputMayBeTheInputItself) {
  Handle p;
  const int rows = 21, cols = 17;
  Plane bgr = randomPlane(rows * cols * 3, 11);
  // The reference has to be taken before the call, which overwrites its own source.
  const Plane expected = naive(bgr, rows, cols, 3);
  EnhanceFrame f{};
  f.head.bgr = {bgr.data(), rows, cols};
  ASSERT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &f, 1, 0, &f), 0);
  expectNear(bgr, expected);
  Plane y = randomPlane(rows * cols, 12), u(rows * cols / 4), v(rows * cols / 4);
  const Plane expectedY = naive(y, rows, cols, 1);
  EnhanceFrame l = lumaFrame(y, u, v, rows, cols);
  ASSERT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &l, 1, 3, &l), 0);
  expectNear(y, expectedY);
}

TEST(EnhanceTest, SharedChromaIsNotWritten) {
  Handle p;
  const int h = 4, w = 6;
  Plane y = randomPlane(h * w, 9), u(6, 1), v(6, 2), oy(h * w);
  // Luma gets a buffer of its own while both chroma pointers are the input's, the case between
  // fully separate and fully in-place frames.
  EnhanceFrame in = lumaFrame(y, u, v, h, w), o = lumaFrame(oy, u, v, 0, 0);
  ASSERT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &in, 1, 2, &o), 0);
  expectNear(oy, naive(y, h, w, 1));
}

TEST(EnhanceTest, RefusalsLeaveTheOutputUntouched) {
  Handle p;
  // The outputs start as 7, a value the input planes do not hold, and are compared once at the
  // end, after the refused calls have had their chance to write.
  Plane y(16, 50), u(4, 1), v(4, 1), oy(16, 7), ou(4, 7), ov(4, 7);
  EnhanceFrame in = lumaFrame(y, u, v, 4, 4), o = lumaFrame(oy, ou, ov, 0, 0);
  for (int count : {0, 2})
    EXPECT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &in, count, 2, &o), -2);
  for (int format : {5, -1})
    EXPECT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &in, 1, format, &o), -1);
  // Sizes the frame cannot have, odd I420 sizes and missing planes.
  for (const auto [hh, ww] : {std::pair{0, 4}, std::pair{4, -2}}) {
    EnhanceFrame bad = lumaFrame(y, u, v, hh, ww);
    EXPECT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &bad, 1, 2, &o), -1);
  }
  EnhanceFrame odd{};
  odd.head.i420 = {y.data(), u.data(), v.data(), 3, 4};
  EnhanceFrame o420{};
  o420.head.i420 = {oy.data(), ou.data(), ov.data(), 0, 0};
  EXPECT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &odd, 1, 1, &o420), -1);
  // Stacked, the planes of an I420 frame this tall would count more rows
  // than an int holds.
  EnhanceFrame tall{};
  // 1431655766 x 3 / 2 is 2147483649, two more than INT32_MAX. The height is even, so the parity
  // check lets it through and the row limit must refuse it. That happens before a plane is read,
  // so the 16-byte buffers are enough.
  tall.head.i420 = {y.data(), u.data(), v.data(), 1431655766, 2};
  EXPECT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &tall, 1, 1, &o420), -1);
  EnhanceFrame noU = lumaFrame(y, u, v, 4, 4);
  noU.luma.u = nullptr;
  EXPECT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &noU, 1, 2, &o), -1);
  EnhanceFrame bgr{}, obgr{};
  bgr.head.bgr = {nullptr, 2, 2};
  obgr.head.bgr.data = oy.data();
  EXPECT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &bgr, 1, 0, &obgr), -1);
  EXPECT_EQ(ocu_velacord_enhance_process_frame_ptr(nullptr, &in, 1, 2, &o), -1);
  EXPECT_EQ(oy, Plane(16, 7));
  EXPECT_EQ(ou, Plane(4, 7));
  EXPECT_EQ(ocu_velacord_enhance_close(nullptr), 0);
  EXPECT_FLOAT_EQ(static_cast<ocu::Processor*>(p.h)->amount(), 2.0f);
}

TEST(EnhanceTest, TheConfigurationIsNotRead) {
  // A null configuration must work like a text one, so init may not dereference it.
  void* h = ocu_velacord_enhance_init(nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_FLOAT_EQ(static_cast<ocu::Processor*>(h)->amount(), 2.0f);
  EXPECT_EQ(ocu_velacord_enhance_close(h), 0);
}

// A BGR frame of 21846 x 21846 pixels, 1.43 GB, is sharpened whole. The
// input is untouched zero pages but for one dot near each end; each dot
// stays 255 (21/13 x 255, clamped) in the output.
TEST(EnhanceTest, LargeFramesAreSharpenedWhole) {
  const int side = 21846;
  const size_t bytes = size_t{side} * side * 3;
  const auto map = [bytes] {
    // Anonymous pages read as zero and take memory of their own only once written, so the input
    // stays cheap although the output is written whole.
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
  };
  uint8_t* in = map();
  uint8_t* out = map();
  if (in == nullptr || out == nullptr) GTEST_SKIP() << "no address space for the frame";
  // Byte offset of a pixel's blue value, computed in size_t. The dots therefore light the blue
  // channel alone.
  const auto at = [side](int r, int c) { return (size_t{static_cast<size_t>(r)} * side + c) * 3; };
  in[at(1, 1)] = 255;
  in[at(side - 2, side - 2)] = 255;
  Handle p;
  EnhanceFrame f{}, o{};
  f.head.bgr = {in, side, side};
  o.head.bgr.data = out;
  // EXPECT rather than ASSERT, so that a failure still reaches the munmap calls.
  EXPECT_EQ(ocu_velacord_enhance_process_frame_ptr(p.h, &f, 1, 0, &o), 0);
  EXPECT_EQ(out[at(1, 1)], 255);
  EXPECT_EQ(out[at(side - 2, side - 2)], 255);
  munmap(in, bytes);
  munmap(out, bytes);
}

TEST(EnhanceTest, TheLibraryExportsItsThreeFunctions) {
  FILE* f =
      popen(("nm -D --defined-only --format=posix " + std::string(ENHANCE_LIBRARY)).c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::set<std::string> names;
  char line[512];
  while (fgets(line, sizeof line, f)) {
    std::string s(line);
    // In the posix format the symbol's name comes first on the line, up to a space. Names carrying
    // a version after '@' are left out of the set.
    s = s.substr(0, s.find(' '));
    if (s.find('@') == std::string::npos) names.insert(s);
  }
  pclose(f);
  names.erase("");
  EXPECT_EQ(names, (std::set<std::string>{"ocu_velacord_enhance_close", "ocu_velacord_enhance_init",
                                          "ocu_velacord_enhance_process_frame_ptr"}));
  // RTLD_NOW resolves the library's undefined functions while loading, so a missing one fails here
  // and not in a later call.
  void* lib = dlopen(ENHANCE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Init = void* (*)(const char*);
  using Close = int (*)(void*);
  auto init = reinterpret_cast<Init>(dlsym(lib, "ocu_velacord_enhance_init"));
  auto close = reinterpret_cast<Close>(dlsym(lib, "ocu_velacord_enhance_close"));
  ASSERT_TRUE(init && close);
  EXPECT_EQ(close(init("{}")), 0);
  // Unloading comes after close, since the code that destroys the processor lives in the library.
  dlclose(lib);
}

}  // namespace
