/*
 * Pads the depth, height and width of five-dimensional float tensors, with a constant or with
 * elements taken from the input. A layout is reduced to two numbers, planes and block, so the same
 * loops serve channel-first and channel-last data. The tensor entry points go through Dispatch,
 * which checks shapes and paddings against each other, takes the output memory and picks
 * PadConstant or PadMapped. The raw-pointer entry points call those two directly, so their callers
 * answer for the sizes of din and dout.
 */
#include "visioninfer/lite/backends/host/math/pad3d.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace varsok::lite::host::math {
namespace {

// Constant padding has no source coordinate and so no entry here. Dispatch turns its modes 1, 2
// and 3 into these, in this order.
enum class Mode { kReflect, kReplicate, kCircular };

// Source coordinate of output coordinate `o` on an axis with `p` elements of
// padding before an input of extent `s`.
inline int64_t MapCoordinate(Mode mode, int64_t o, int64_t p, int64_t s) {
  // Relative to the input's first element: negative in the padding before, s or more in the
  // padding after.
  const int64_t x = o - p;
  switch (mode) {
    case Mode::kReflect: {
      // Folds at element 0 and then at element s - 1, without repeating the edge. With s = 4 and p
      // = 2, o = 0 gives x = -2 and element 2; o = 6 gives x = 4 and min(4, 2) = 2.
      const int64_t a = x < 0 ? -x : x;
      return std::min(a, 2 * s - 2 - a);
    }
    case Mode::kReplicate:
      // With s = 3 and p = 2, o = 0 is clamped from -2 to 0 and o = 6 from 4 to 2.
      return std::clamp<int64_t>(x, 0, s - 1);
    case Mode::kCircular:
      // The % operator keeps the sign of x, so s is added before a second %: for s = 4, x = -1
      // gives -1, then 3. Padding wider than the input simply wraps again.
      return (x % s + s) % s;
  }
  return 0;
}

// One axis of a mapped mode: a non-empty input and a padding before it that
// is not negative. Reflect maps |o - p| inside the input only up to
// 2 x (extent - 1): the padding before may reach that (it mirrors back off the
// far edge), the padding after stays below the extent.
void CheckMappedAxis(Mode mode, int64_t in, int64_t out, int64_t before) {
  Check(in >= 1 && before >= 0);
  if (mode == Mode::kReflect) {
    Check(before <= 2 * (in - 1));
    // The left side is the padding after the input, derived because callers pass only the one
    // before. For an extent of 4 the limits are 6 before and 3 after; for an extent of 1 both are
    // 0.
    Check(out - before - in <= in - 1);
  }
}

// Both layouts share one loop: `planes` blocks of depth x height x width
// positions, each position `block` contiguous floats (1 in NCDHW, c in NDHWC).
void PadMapped(Mode mode, const float* din, float* dout, int64_t planes, int64_t block,
               int64_t in_d, int64_t in_h, int64_t in_w, int64_t out_d, int64_t out_h,
               int64_t out_w, int64_t pad_top, int64_t pad_left, int64_t pad_front) {
  // Must precede the axis checks: an empty output is accepted even when an input axis is empty, a
  // case MapCoordinate could not map.
  if (planes <= 0 || block <= 0 || out_d <= 0 || out_h <= 0 || out_w <= 0) return;
  CheckMappedAxis(mode, in_d, out_d, pad_front);
  CheckMappedAxis(mode, in_h, out_h, pad_top);
  CheckMappedAxis(mode, in_w, out_w, pad_left);
  // The width mapping is the same for each row, so it is worked out once.
  std::vector<int64_t> src_w(out_w);
  for (int64_t ow = 0; ow < out_w; ++ow) src_w[ow] = MapCoordinate(mode, ow, pad_left, in_w);
  for (int64_t q = 0; q < planes; ++q) {
    for (int64_t od = 0; od < out_d; ++od) {
      const int64_t sd = MapCoordinate(mode, od, pad_front, in_d);
      for (int64_t oh = 0; oh < out_h; ++oh) {
        const int64_t sh = MapCoordinate(mode, oh, pad_top, in_h);
        // Plane, depth and height fold into one row number. For a 2 x 3 x 4 input with block 1, q
        // = 1, sd = 1 and sh = 2 give row 11, which starts at float 44.
        const float* in_row = din + ((q * in_d + sd) * in_h + sh) * in_w * block;
        float* out_row = dout + ((q * out_d + od) * out_h + oh) * out_w * block;
        if (block == 1) {
          for (int64_t ow = 0; ow < out_w; ++ow) out_row[ow] = in_row[src_w[ow]];
        } else {
          for (int64_t ow = 0; ow < out_w; ++ow) {
            // All the channels of a position move together, so they keep their order.
            std::memcpy(out_row + ow * block, in_row + src_w[ow] * block, block * sizeof(float));
          }
        }
      }
    }
  }
}

void PadConstant(const float* din, float* dout, int64_t planes, int64_t block, int64_t in_d,
                 int64_t in_h, int64_t in_w, int64_t out_d, int64_t out_h, int64_t out_w,
                 int64_t top, int64_t bottom, int64_t left, int64_t right, int64_t front,
                 int64_t back, float value) {
  // The output is written in order, so its extents must be exactly the input's
  // plus both paddings.
  Check(top >= 0 && bottom >= 0 && left >= 0 && right >= 0 && front >= 0 && back >= 0);
  Check(in_d >= 0 && in_h >= 0 && in_w >= 0);
  Check(out_d == in_d + front + back && out_h == in_h + top + bottom &&
        out_w == in_w + left + right);
  if (planes <= 0 || block <= 0) return;
  const int64_t row = out_w * block;
  const int64_t slice = out_h * row;
  for (int64_t q = 0; q < planes; ++q) {
    // dd and hh are input coordinates that run through the padding on both sides, so a value
    // outside the input means a padded slice or row. dout only moves forward, with each fill or
    // copy returning where the next one starts.
    for (int64_t dd = -front; dd < in_d + back; ++dd) {
      if (dd < 0 || dd >= in_d) {
        dout = std::fill_n(dout, slice, value);
        continue;
      }
      for (int64_t hh = -top; hh < in_h + bottom; ++hh) {
        if (hh < 0 || hh >= in_h) {
          dout = std::fill_n(dout, row, value);
          continue;
        }
        // With in_w = 3, left = 1, right = 2 and block = 1, a row is one fill, three copied floats
        // and two fills, which is out_w = 6.
        dout = std::fill_n(dout, left * block, value);
        const float* in_row = din + ((q * in_d + dd) * in_h + hh) * in_w * block;
        dout = std::copy_n(in_row, in_w * block, dout);
        dout = std::fill_n(dout, right * block, value);
      }
    }
  }
}

// Mode 0 is constant, 1 reflect, 2 replicate and 3 circular. Each padding vector holds the amount
// before the input, then the amount after it.
void Dispatch(const TensorLite* input, TensorLite* output, int64_t planes, int64_t block, int n,
              int c, int in_d, int in_h, int in_w, int out_d, int out_h, int out_w, int mode,
              const std::vector<int>& pad_h, const std::vector<int>& pad_w,
              const std::vector<int>& pad_d, float pad_value) {
  if (mode < 0 || mode > 3) {
    // The output is still taken as float at its shape; only no element is written.
    output->mutable_data<float>();
    return;
  }
  Check(pad_h.size() >= 2 && pad_w.size() >= 2 && pad_d.size() >= 2);
  Check(n >= 0 && c >= 0 && in_d >= 0 && in_h >= 0 && in_w >= 0);
  // Widened before adding, so a large extent plus its padding cannot wrap around in 32 bits.
  Check(out_d == static_cast<int64_t>(in_d) + pad_d[0] + pad_d[1] &&
        out_h == static_cast<int64_t>(in_h) + pad_h[0] + pad_h[1] &&
        out_w == static_cast<int64_t>(in_w) + pad_w[0] + pad_w[1]);
  // Five 32-bit extents can overflow 64 bits; the shape's own product checks it.
  const int64_t in_count = DDimLite(std::vector<int64_t>{n, c, in_d, in_h, in_w}).production();
  const int64_t out_count =
      DDimLite(std::vector<int64_t>{n, c, out_d, out_h, out_w}).production();
  // Only the counts are compared. They do not depend on where the channels sit, so one test fits
  // both layouts.
  Check(input->numel() == in_count && output->numel() == out_count);
  Check(input->memory_size() >= static_cast<size_t>(in_count) * sizeof(float));
  if (mode != 0) {
    // Checked here so that a refused padding leaves the output untouched.
    const Mode mapped = mode == 1 ? Mode::kReflect : mode == 2 ? Mode::kReplicate : Mode::kCircular;
    // CheckMappedAxis tests the sign of the padding before only, so the paddings after are tested
    // here.
    Check(pad_h[1] >= 0 && pad_w[1] >= 0 && pad_d[1] >= 0);
    // Matches the early return in PadMapped: with nothing to write, the axis rules do not apply.
    if (out_count > 0) {
      CheckMappedAxis(mapped, in_d, out_d, pad_d[0]);
      CheckMappedAxis(mapped, in_h, out_h, pad_h[0]);
      CheckMappedAxis(mapped, in_w, out_w, pad_w[0]);
    }
  }
  float* dout = output->mutable_data<float>();
  const float* din = input->data<float>();
  if (mode == 0) {
    PadConstant(din, dout, planes, block, in_d, in_h, in_w, out_d, out_h, out_w, pad_h[0], pad_h[1],
                pad_w[0], pad_w[1], pad_d[0], pad_d[1], pad_value);
    return;
  }
  const Mode mapped = mode == 1 ? Mode::kReflect : mode == 2 ? Mode::kReplicate : Mode::kCircular;
  PadMapped(mapped, din, dout, planes, block, in_d, in_h, in_w, out_d, out_h, out_w, pad_h[0],
            pad_w[0], pad_d[0]);
}

}  // namespace

void pad3d_ncdhw_func(const TensorLite* input, TensorLite* output, int n, int c, int in_d, int in_h,
                      int in_w, int out_d, int out_h, int out_w, int mode, std::vector<int> pad_h,
                      std::vector<int> pad_w, std::vector<int> pad_d, float pad_value) {
  // Channel-first: each channel of each batch item is a plane of its own, and the product is
  // widened before it is taken.
  Dispatch(input, output, int64_t{n} * c, 1, n, c, in_d, in_h, in_w, out_d, out_h, out_w, mode,
           pad_h, pad_w, pad_d, pad_value);
}

void pad3d_ndhwc_func(const TensorLite* input, TensorLite* output, int n, int c, int in_d, int in_h,
                      int in_w, int out_d, int out_h, int out_w, int mode, std::vector<int> pad_h,
                      std::vector<int> pad_w, std::vector<int> pad_d, float pad_value) {
  // Channel-last: a batch item is one plane and its c channels form the block.
  Dispatch(input, output, n, c, n, c, in_d, in_h, in_w, out_d, out_h, out_w, mode, pad_h, pad_w,
           pad_d, pad_value);
}

// din and dout must hold the full float count of their extents, since only the extents and
// paddings are checked against each other.
void pad_ncdhw_constant(const float* din, float* dout, int n, int c, int in_d, int in_h, int in_w,
                        int out_d, int out_h, int out_w, int pad_top, int pad_bottom, int pad_left,
                        int pad_right, int pad_front, int pad_back, float pad_value) {
  PadConstant(din, dout, int64_t{n} * c, 1, in_d, in_h, in_w, out_d, out_h, out_w, pad_top,
              pad_bottom, pad_left, pad_right, pad_front, pad_back, pad_value);
}

void pad_ndhwc_constant(const float* din, float* dout, int n, int c, int in_d, int in_h, int in_w,
                        int out_d, int out_h, int out_w, int pad_top, int pad_bottom, int pad_left,
                        int pad_right, int pad_front, int pad_back, float pad_value) {
  PadConstant(din, dout, n, c, in_d, in_h, in_w, out_d, out_h, out_w, pad_top, pad_bottom, pad_left,
              pad_right, pad_front, pad_back, pad_value);
}

// The unnamed parameters are the bottom, right and back paddings. They are not read, because the
// output extents already imply them.
#define VISIONINFER_PAD3D_MAPPED(name, mode, planes, block)                                       \
  void name(const float* din, float* dout, int n, int c, int in_d, int in_h, int in_w, int out_d, \
            int out_h, int out_w, int pad_top, int, int pad_left, int, int pad_front, int) {      \
    PadMapped(mode, din, dout, planes, block, in_d, in_h, in_w, out_d, out_h, out_w, pad_top,     \
              pad_left, pad_front);                                                               \
  }
// The planes and block arguments are expressions in n and c that take their values inside the
// generated function.
VISIONINFER_PAD3D_MAPPED(pad_ncdhw_reflect, Mode::kReflect, int64_t{n} * c, 1)
VISIONINFER_PAD3D_MAPPED(pad_ndhwc_reflect, Mode::kReflect, n, c)
VISIONINFER_PAD3D_MAPPED(pad_ncdhw_replicate, Mode::kReplicate, int64_t{n} * c, 1)
VISIONINFER_PAD3D_MAPPED(pad_ndhwc_replicate, Mode::kReplicate, n, c)
VISIONINFER_PAD3D_MAPPED(pad_ncdhw_circular, Mode::kCircular, int64_t{n} * c, 1)
VISIONINFER_PAD3D_MAPPED(pad_ndhwc_circular, Mode::kCircular, n, c)
#undef VISIONINFER_PAD3D_MAPPED

}  // namespace varsok::lite::host::math
