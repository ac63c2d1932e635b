/*
 * Computes a logical AND over chosen axes of a four-dimensional block in one shared loop,
 * ReduceAxes. The macro-generated functions differ only in the axis flags they pass to it. The
 * destination is set to true before the source is read, so the two buffers must not overlap.
 */
#include "visioninfer/lite/backends/host/math/reduce_all.h"

#include <array>
#include <cstdint>

namespace varsok::lite::host::math {
namespace {

// One pass for any set of reduced axes: every destination element starts true
// and is ANDed with the source elements that map onto it.
template <typename T>
void ReduceAxes(const T* src, T* dst, std::array<int64_t, 4> dims, std::array<bool, 4> reduced) {
  // A reduced axis gets extent 1 and so drops out of the destination's strides: dims {2, 3, 4, 5}
  // reduced over c and h keep {2, 1, 1, 5}, 10 elements.
  std::array<int64_t, 4> kept{};
  int64_t total = 1;
  for (int i = 0; i < 4; ++i) {
    kept[i] = reduced[i] ? 1 : dims[i];
    total *= kept[i];
  }
  for (int64_t i = 0; i < total; ++i) dst[i] = true;
  for (int64_t n = 0; n < dims[0]; ++n) {
    for (int64_t c = 0; c < dims[1]; ++c) {
      for (int64_t h = 0; h < dims[2]; ++h) {
        for (int64_t w = 0; w < dims[3]; ++w) {
          const int64_t s = ((n * dims[1] + c) * dims[2] + h) * dims[3] + w;
          // With those extents, source (1, 2, 3, 4) lands on ((1 * 1 + 0) * 1 + 0) * 5 + 4 = 9,
          // whatever c and h are.
          const int64_t d = (((reduced[0] ? 0 : n) * kept[1] + (reduced[1] ? 0 : c)) * kept[2] +
                             (reduced[2] ? 0 : h)) *
                                kept[3] +
                            (reduced[3] ? 0 : w);
          dst[d] = dst[d] && src[s];
        }
      }
    }
  }
}

}  // namespace

// The template bodies stay in this source file, so another element type needs its own explicit
// instantiation here.
#define VISIONINFER_REDUCE_ALL(name, rn, rc, rh, rw)                                       \
  template <typename T>                                                                    \
  void name(const T* src, T* dst, int num_in, int channel_in, int height_in, int width_in) { \
    ReduceAxes(src, dst, {num_in, channel_in, height_in, width_in}, {rn, rc, rh, rw});     \
  }                                                                                        \
  template void name<bool>(const bool*, bool*, int, int, int, int);
VISIONINFER_REDUCE_ALL(reduce_all_n, true, false, false, false)
VISIONINFER_REDUCE_ALL(reduce_all_c, false, true, false, false)
VISIONINFER_REDUCE_ALL(reduce_all_h, false, false, true, false)
VISIONINFER_REDUCE_ALL(reduce_all_w, false, false, false, true)
VISIONINFER_REDUCE_ALL(reduce_all_all, true, true, true, true)
VISIONINFER_REDUCE_ALL(reduce_all_nc, true, true, false, false)
VISIONINFER_REDUCE_ALL(reduce_all_ch, false, true, true, false)
VISIONINFER_REDUCE_ALL(reduce_all_hw, false, false, true, true)
#undef VISIONINFER_REDUCE_ALL

}  // namespace varsok::lite::host::math
