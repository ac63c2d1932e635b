/*
 * Resamples every plane of a four-dimensional float tensor to a new height and width. interpolate
 * is the entry: it settles the size, checks the tensors, shapes Out and passes raw pointers to one
 * of two kernels. The kernels do not test their pointers or extents against a buffer, so a direct
 * caller must have done it. Both map output columns to source columns once, before the loops, and
 * reuse the result for every plane.
 */
#include "visioninfer/x86math/interpolate.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite::x86::math {

namespace {

// One output index's source pair and weights along one axis.
struct Tap {
  // Both indices lie in [0, in - 1] for an axis that has elements. d weighs i1 and d1 = 1 - d
  // weighs i0.
  int i0, i1;
  float d, d1;
};

// With direct set, position k samples at k * ratio; otherwise pixel centres are matched. Halving 4
// elements to 2 (ratio 2) gives source positions 0 and 2 directly, but 0.5 and 2.5 with centres,
// so that each output averages two neighbours.
std::vector<Tap> Taps(int out, int in, float ratio, bool direct) {
  std::vector<Tap> taps(static_cast<size_t>(out));
  for (int k = 0; k < out; ++k) {
    int i0 = 0;
    float d = 0;
    if (direct) {
      const float s = static_cast<float>(k) * ratio;
      i0 = std::max(static_cast<int>(s), 0);
      d = s - static_cast<float>(i0);
    } else {
      const double s = (k + 0.5) * static_cast<double>(ratio) - 0.5;
      // Enlarging puts the first centre before element 0: ratio 0.5 and k = 0 give s = -0.25.
      // Clamping both index and weight yields i0 = 0 and d = 0, the edge value itself.
      i0 = std::max(static_cast<int>(s), 0);
      d = std::max(static_cast<float>(s), 0.0f) - static_cast<float>(i0);
    }
    // Float rounding must not carry a tap past the last source element.
    i0 = std::min(i0, in - 1);
    // At the last element i1 equals i0, so the two weights fall on one value and d need not be
    // adjusted to the clamped index.
    taps[k] = {i0, std::min(i0 + 1, in - 1), d, 1.0f - d};
  }
  return taps;
}

// Rounds half up with align_corners and truncates without: k = 1 at ratio 1.5 gives 2 or 1. The
// half is added in double because in float a value just below 0.5 could sum to 1.
int NearestIndex(int k, float ratio, bool align_corners, int in) {
  const float s = static_cast<float>(k) * ratio;
  const int r = align_corners ? static_cast<int>(static_cast<double>(s) + 0.5) : static_cast<int>(s);
  return std::min(r, in - 1);
}

// With aligned corners the ends map to the ends: 4 to 7 gives 3 / 6 = 0.5, and position 6 lands on
// element 3. A single output position gets ratio 0, which avoids dividing by out - 1 = 0 and
// samples element 0.
float Ratio(int in, int out, bool align_corners) {
  if (out <= 1) return 0.0f;
  return align_corners ? static_cast<float>(in - 1) / static_cast<float>(out - 1)
                       : static_cast<float>(in) / static_cast<float>(out);
}

}  // namespace

std::vector<int> get_new_shape(const std::vector<const TensorLite*>& list_new_shape_tensor) {
  std::vector<int> shape;
  for (const TensorLite* t : list_new_shape_tensor) {
    Check(t != nullptr && t->numel() >= 1);
    Check(t->memory_size() >= sizeof(int32_t));
    shape.push_back(t->data<int32_t>()[0]);
  }
  return shape;
}

template <typename T>
std::vector<T> get_new_data_from_tensor(const TensorLite* new_data_tensor) {
  Check(new_data_tensor != nullptr);
  const T* data = ElementsHolding<T>(*new_data_tensor);
  return std::vector<T>(data, data + new_data_tensor->numel());
}

template std::vector<float> get_new_data_from_tensor<float>(const TensorLite*);
template std::vector<int32_t> get_new_data_from_tensor<int32_t>(const TensorLite*);

void bilinear_interp(const float* src, float* dst, float ratio_h, float ratio_w, int in_h,
                     int in_w, int n, int c, int out_h, int out_w, bool align_corners,
                     bool align_mode) {
  // Returns before the extents size the tap vectors, where a negative one would convert to a huge
  // count.
  if (out_h <= 0 || out_w <= 0) return;
  const bool direct = align_corners || align_mode;
  const auto rows = Taps(out_h, in_h, ratio_h, direct);
  const auto cols = Taps(out_w, in_w, ratio_w, direct);
  const int64_t in_plane = int64_t{in_h} * in_w, out_plane = int64_t{out_h} * out_w;
  for (int64_t p = 0; p < int64_t{n} * c; ++p) {
    const float* s = src + p * in_plane;
    float* o = dst + p * out_plane;
    for (int k = 0; k < out_h; ++k) {
      const Tap& y = rows[k];
      const float* r0 = s + int64_t{y.i0} * in_w;
      const float* r1 = s + int64_t{y.i1} * in_w;
      for (int l = 0; l < out_w; ++l) {
        const Tap& x = cols[l];
        // Weights y.d = 0.5 and x.d = 0.25 give 0.375 for each left neighbour and 0.125 for each
        // right one, 1 in total.
        o[int64_t{k} * out_w + l] = (y.d1 * r0[x.i0]) * x.d1 + (y.d * r1[x.i0]) * x.d1 +
                                    (y.d1 * r0[x.i1]) * x.d + (y.d * r1[x.i1]) * x.d;
      }
    }
  }
}

void nearest_interp(const float* src, float* dst, float ratio_h, float ratio_w, int n, int c,
                    int in_h, int in_w, int out_h, int out_w, bool align_corners) {
  if (out_h <= 0 || out_w <= 0) return;
  std::vector<int> cols(static_cast<size_t>(out_w));
  for (int l = 0; l < out_w; ++l) cols[l] = NearestIndex(l, ratio_w, align_corners, in_w);
  const int64_t in_plane = int64_t{in_h} * in_w, out_plane = int64_t{out_h} * out_w;
  for (int64_t p = 0; p < int64_t{n} * c; ++p) {
    const float* s = src + p * in_plane;
    float* o = dst + p * out_plane;
    for (int k = 0; k < out_h; ++k) {
      const float* row = s + int64_t{NearestIndex(k, ratio_h, align_corners, in_h)} * in_w;
      for (int l = 0; l < out_w; ++l) o[int64_t{k} * out_w + l] = row[cols[l]];
    }
  }
}

void interpolate(const TensorLite* X, const TensorLite* OutSize,
                 std::vector<const TensorLite*> SizeTensor, const TensorLite* Scale,
                 TensorLite* Out, float scale, int out_h, int out_w, int align_mode,
                 bool align_corners, const std::string& interp_method) {
  Check(X != nullptr && Out != nullptr && X->dims().size() == 4);
  constexpr int64_t kMax = std::numeric_limits<int>::max();
  for (int i = 0; i < 4; ++i) Check(X->dims()[i] >= 0 && X->dims()[i] <= kMax);
  const int n = static_cast<int>(X->dims()[0]), c = static_cast<int>(X->dims()[1]);
  const int in_h = static_cast<int>(X->dims()[2]), in_w = static_cast<int>(X->dims()[3]);
  if (!SizeTensor.empty()) {
    Check(SizeTensor.size() >= 2);
    const auto size = get_new_shape(SizeTensor);
    out_h = size[0];
    out_w = size[1];
  } else {
    if (Scale != nullptr) {
      const auto scales = get_new_data_from_tensor<float>(Scale);
      Check(!scales.empty());
      scale = scales[0];
    }
    if (scale > 0) {
      // Products past the int range (or NaN) are refused below, not wrapped.
      const float h = scale * static_cast<float>(in_h), w = scale * static_cast<float>(in_w);
      // The limit becomes 2147483648 as a float, so the strict comparison keeps the casts below
      // within the int range.
      Check(h < static_cast<float>(kMax) && w < static_cast<float>(kMax));
      out_h = static_cast<int>(h);
      out_w = static_cast<int>(w);
    }
    if (OutSize != nullptr) {
      const auto size = get_new_data_from_tensor<int32_t>(OutSize);
      Check(size.size() >= 2);
      out_h = size[0];
      out_w = size[1];
    }
  }
  // No source gave a size that a tensor can have. A size of 0 resizes to
  // nothing.
  Check(out_h >= 0 && out_w >= 0);
  const float* src = ElementsHolding<float>(*X);
  // A plane of nothing has no element to resample from.
  Check(n == 0 || c == 0 || out_h == 0 || out_w == 0 || (in_h > 0 && in_w > 0));
  const DDimLite out_dims(std::vector<int64_t>{n, c, out_h, out_w});
  Out->Resize(out_dims);
  float* dst = Out->mutable_data<float>();
  // An unknown method fails with Out shaped and its storage obtained.
  Check(interp_method == "Bilinear" || interp_method == "Nearest");
  // Taken from the final whole sizes, not from scale: 5 rows at scale 0.5 become 2, and the
  // unaligned ratio is 2.5.
  const float ratio_h = Ratio(in_h, out_h, align_corners);
  const float ratio_w = Ratio(in_w, out_w, align_corners);
  if (interp_method == "Bilinear") {
    bilinear_interp(src, dst, ratio_h, ratio_w, in_h, in_w, n, c, out_h, out_w, align_corners,
                    align_mode != 0);
  } else {
    nearest_interp(src, dst, ratio_h, ratio_w, n, c, in_h, in_w, out_h, out_w, align_corners);
  }
}

}  // namespace varsok::lite::x86::math
