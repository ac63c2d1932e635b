/*
 * Unfolds images and volumes into column tensors that hold one value per kernel position and
 * output position, and folds such columns back by summing them. The entry points check ranks, step
 * vectors and extents before they touch elements, then map each column position to a source
 * position of output · stride − padding + kernel · dilation. Positions outside the source become
 * zero when unfolding and are dropped when folding. The channels-first unfolding switches to
 * whole-row copies when strides and dilations are 1 and the padding is 0 or 1 on both axes.
 * Folding adds to what the destination already holds, so the caller decides its starting contents.
 */
#include "visioninfer/x86math/im2col.h"

#include <cstring>
#include <limits>

#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite::x86::math {

namespace {

// Extents as ints, for tensors of fewer than 2^31 elements.
std::vector<int> Extents(const TensorLite& t, size_t rank) {
  // The callers index the returned vector with fixed positions, so the rank has to be settled
  // before anything else.
  Check(t.dims().size() == rank);
  const int64_t count = t.numel();
  // The bound lets element offsets inside the tensor be computed as int in the loops below.
  Check(count >= 0 && count < std::numeric_limits<int>::max());
  std::vector<int> e;
  for (size_t i = 0; i < rank; ++i) e.push_back(static_cast<int>(t.dims()[i]));
  return e;
}

// The entries each routine reads, and strides that the size relation can
// divide by; every position is tested against the image, so any other step
// is safe.
void CheckSteps(const std::vector<int>& dilation, const std::vector<int>& stride,
                const std::vector<int>& padding, size_t axes, size_t paddings) {
  // The number of paddings differs by caller: the image fold passes 4, a leading and a trailing
  // one per axis, while the volume routines pass 3 and use each for both sides.
  Check(dilation.size() >= axes && stride.size() >= axes && padding.size() >= paddings);
  for (size_t a = 0; a < axes; ++a) Check(stride[a] != 0);
}

// An unfolding tests every read against the image, so any step is safe; it
// only needs the entries it reads (the output-first layout reads no dilation).
void CheckUnfoldEntries(const std::vector<int>& dilation, const std::vector<int>& stride,
                        const std::vector<int>& padding, bool reads_dilation) {
  Check((!reads_dilation || dilation.size() >= 2) && stride.size() >= 2 && padding.size() >= 2);
}

// The fold's output extent along an axis, truncating toward zero.
int64_t FoldedExtent(int64_t in, int64_t pad_before, int64_t pad_after, int64_t dilation,
                     int64_t k, int64_t stride) {
  // With in = 5, paddings of 1, dilation 1, k = 3 and stride 2 this is (7 − 3) / 2 + 1 = 3.
  // Truncation shows when the kernel is slightly too large: in = 2, no padding, k = 3 and stride 2
  // give −1 / 2 = 0, hence an extent of 1 and not 0. The walks therefore still have to test each
  // position.
  return (in + pad_before + pad_after - (dilation * (k - 1) + 1)) / stride + 1;
}

}  // namespace

template <typename T>
void im2col_common(const TensorLite& im, const std::vector<int>& dilation,
                   const std::vector<int>& stride, const std::vector<int>& padding,
                   TensorLite* col) {
  const auto i3 = Extents(im, 3);
  const auto c5 = Extents(*col, 5);
  const int C = i3[0], H = i3[1], W = i3[2];
  const int KH = c5[1], KW = c5[2], OH = c5[3], OW = c5[4];
  // The channel count comes from the image, so the column tensor is tested for room for that many
  // channels. The cast on the first factor makes the whole product 64-bit.
  Check(static_cast<int64_t>(C) * KH * KW * OH * OW <= col->numel());
  const T* src = ElementsHolding<T>(im);
  T* dst = col->mutable_data<T>();
  for (int r = 0; r < C * KH * KW; ++r) {
    // Splits the flat index into kernel column, kernel row and channel. With KH = 2 and KW = 3, r
    // = 10 gives j = 1, i = 3 % 2 = 1 and c = 10 / 6 = 1, and back again (1 · 2 + 1) · 3 + 1 = 10.
    const int j = r % KW, i = (r / KW) % KH, c = r / (KW * KH);
    for (int y = 0; y < OH; ++y) {
      // May be negative or past the image: with padding 1, the first output row and first kernel
      // row give −1. It is computed in 64 bits so that large steps do not wrap before the range
      // test.
      const int64_t iy = int64_t{y} * stride[0] - padding[0] + int64_t{i} * dilation[0];
      for (int x = 0; x < OW; ++x) {
        const int64_t ix = int64_t{x} * stride[1] - padding[1] + int64_t{j} * dilation[1];
        dst[(r * OH + y) * OW + x] =
            iy >= 0 && iy < H && ix >= 0 && ix < W ? src[(c * H + iy) * W + ix] : T(0);
      }
    }
  }
}

// Unfolding for stride 1, dilation 1 and padding 1. The source row is y − 1 + i, so it spans −1 to
// H, and columns likewise span −1 to W. Only the outermost kernel rows and columns ever meet the
// padding, which lets the zeros be written first and the rest be copied by rows.
template <typename T>
void im2col_sh1sw1dh1dw1ph1pw1(const TensorLite& im, TensorLite* col) {
  const auto i3 = Extents(im, 3);
  const auto c5 = Extents(*col, 5);
  const int C = i3[0], H = i3[1], W = i3[2];
  const int KH = c5[1], KW = c5[2], OH = c5[3], OW = c5[4];
  // These extents are what keep the copies below within an image row. An output width of at least
  // 2 is needed because the edge copies are OW − 1 or OW − 2 values long.
  Check(OH == H + 2 - KH + 1 && OW == W + 2 - KW + 1 && OH >= 1 && OW >= 2);
  const T* src = ElementsHolding<T>(im);
  T* dst = col->mutable_data<T>();
  // Start of the OH × OW block that belongs to channel c and kernel position (i, j).
  const auto plane = [&](int c, int i, int j) { return dst + ((c * KH + i) * KW + j) * OH * OW; };
  const auto row = [&](int c, int iy) { return src + (c * H + iy) * W; };
  const size_t t = sizeof(T);
  for (int c = 0; c < C; ++c) {
    for (int j = 0; j < KW; ++j) {
      // Source row −1 is reached only by the first kernel row at the first output row, and source
      // row H only by the last kernel row at the last output row. Those two output rows are zeroed
      // for each kernel column.
      std::memset(plane(c, 0, j), 0, OW * t);
      std::memset(plane(c, KH - 1, j) + (OH - 1) * OW, 0, OW * t);
    }
  }
  for (int c = 0; c < C; ++c) {
    for (int i = 0; i < KH; ++i) {
      for (int y = 0; y < OH; ++y) {
        // The same for columns: the first kernel column at x = 0 falls on source column −1, and
        // the last one at x = OW − 1 falls on source column W.
        plane(c, i, 0)[y * OW] = T(0);
        plane(c, i, KW - 1)[y * OW + OW - 1] = T(0);
      }
    }
  }
  for (int y = 0; y < OH; ++y) {
    for (int c = 0; c < C; ++c) {
      for (int i = 0; i < KH; ++i) {
        // These rows were zeroed above and have no source row. Without the skip, row(c, −1) would
        // point at the last row of the previous channel, or before the image for channel 0.
        if ((y == 0 && i == 0) || (y == OH - 1 && i == KH - 1)) continue;
        const T* s = row(c, y - 1 + i);
        // A single kernel column is both first and last, so it has a zero at each end and the W =
        // OW − 2 image values between them.
        if (KW == 1) {
          std::memcpy(plane(c, i, 0) + y * OW + 1, s, (OW - 2) * t);
          continue;
        }
        // With W = 4 and KW = 3, OW is 4. Kernel column 0 puts s[0..2] at x = 1 to 3, column 1
        // copies s[0..3] whole, and column 2 puts s[1..3] at x = 0 to 2. The places left out are
        // the zeros written earlier.
        std::memcpy(plane(c, i, 0) + y * OW + 1, s, (OW - 1) * t);
        for (int j = 1; j <= KW - 2; ++j) std::memcpy(plane(c, i, j) + y * OW, s + j - 1, OW * t);
        std::memcpy(plane(c, i, KW - 1) + y * OW, s + KW - 2, (OW - 1) * t);
      }
    }
  }
}

namespace {

// Stride 1, dilation 1, no padding: every output row is one block copy.
template <typename T>
void Im2ColUnpadded(const TensorLite& im, TensorLite* col) {
  const auto i3 = Extents(im, 3);
  const auto c5 = Extents(*col, 5);
  const int C = i3[0], H = i3[1], W = i3[2];
  const int KH = c5[1], KW = c5[2], OH = c5[3], OW = c5[4];
  const T* src = ElementsHolding<T>(im);
  T* dst = col->mutable_data<T>();
  for (int y = 0; y < OH; ++y) {
    for (int c = 0; c < C; ++c) {
      for (int i = 0; i < KH; ++i) {
        for (int j = 0; j < KW; ++j) {
          // The source position is simply (y + i, j + x), so x runs along consecutive image
          // values. With W = 5 and KW = 3, OW is 3 and the last kernel column copies image columns
          // 2 to 4, ending exactly at the row's end.
          std::memcpy(dst + (((c * KH + i) * KW + j) * OH + y) * OW, src + (c * H + y + i) * W + j,
                      OW * sizeof(T));
        }
      }
    }
  }
}

// Whether the column shape is the one the unit-stride paths rely on.
bool Consistent(const TensorLite& im, const TensorLite& col, int pad) {
  const auto& i = im.dims();
  const auto& c = col.dims();
  return i.size() == 3 && c.size() == 5 && c[3] == i[1] + 2 * pad - c[1] + 1 &&
         c[4] == i[2] + 2 * pad - c[2] + 1 && c[3] >= 1 && c[4] >= 1 + pad;
}

}  // namespace

template <ColFormat Format, TargetType Target, typename T>
void Im2ColFunctor<Format, Target, T>::operator()(const Context<Target>&, const TensorLite& im,
                                                  const std::vector<int>& dilation,
                                                  const std::vector<int>& stride,
                                                  const std::vector<int>& padding,
                                                  TensorLite* col) const {
  Check(col != nullptr && im.dims().size() == 3 && col->dims().size() == 5);
  // Runs before the strides, paddings and dilations are indexed below, whichever path is taken.
  CheckUnfoldEntries(dilation, stride, padding, Format == ColFormat::kChannelsFirst);
  if constexpr (Format == ColFormat::kChannelsFirst) {
    // The block-copy paths need the consistent column shape; any other
    // shape takes the bounds-tested general path.
    if (stride[0] == 1 && stride[1] == 1 && dilation[0] == 1 && dilation[1] == 1) {
      // Both fast paths assume these exact output extents. A mismatch is not rejected here but
      // falls through to im2col_common.
      if (padding[0] == 1 && padding[1] == 1 && Consistent(im, *col, 1)) {
        return im2col_sh1sw1dh1dw1ph1pw1<T>(im, col);
      }
      if (padding[0] == 0 && padding[1] == 0 && Consistent(im, *col, 0)) {
        return Im2ColUnpadded<T>(im, col);
      }
    }
    im2col_common<T>(im, dilation, stride, padding, col);
  } else {
    const auto i3 = Extents(im, 3);
    const auto c5 = Extents(*col, 5);
    const int C = i3[0], H = i3[1], W = i3[2];
    // In this layout the output position comes first, as (OH, OW, C, KH, KW), so each output
    // position owns one contiguous C · KH · KW patch.
    const int OH = c5[0], OW = c5[1], KH = c5[3], KW = c5[4];
    Check(static_cast<int64_t>(OH) * OW * C * KH * KW <= col->numel());
    const T* src = ElementsHolding<T>(im);
    T* dst = col->mutable_data<T>();
    for (int y = 0; y < OH; ++y) {
      for (int x = 0; x < OW; ++x) {
        for (int c = 0; c < C; ++c) {
          for (int i = 0; i < KH; ++i) {
            // The kernel offset is added without a dilation factor, so the window always covers
            // adjacent rows and columns.
            const int64_t iy = int64_t{y} * stride[0] + i - padding[0];
            for (int j = 0; j < KW; ++j) {
              const int64_t ix = int64_t{x} * stride[1] + j - padding[1];
              dst[(((y * OW + x) * C + c) * KH + i) * KW + j] =
                  iy >= 0 && iy < H && ix >= 0 && ix < W ? src[(c * H + iy) * W + ix] : T(0);
            }
          }
        }
      }
    }
  }
}

template <ColFormat Format, TargetType Target, typename T>
void Col2ImFunctor<Format, Target, T>::operator()(const Context<Target>&, const TensorLite& col,
                                                  const std::vector<int>& dilation,
                                                  const std::vector<int>& stride,
                                                  const std::vector<int>& padding,
                                                  TensorLite* im) const {
  Check(im != nullptr);
  const auto i3 = Extents(*im, 3);
  const auto c5 = Extents(col, 5);
  // Has to come before the dilations are read and before FoldedExtent divides by the strides.
  CheckSteps(dilation, stride, padding, 2, 4);
  const int C = i3[0], H = i3[1], W = i3[2];
  constexpr bool kFirst = Format == ColFormat::kChannelsFirst;
  const int OH = kFirst ? c5[3] : c5[0], OW = kFirst ? c5[4] : c5[1];
  const int KH = kFirst ? c5[1] : c5[3], KW = kFirst ? c5[2] : c5[4];
  // The output-first layout samples neighbours whatever the dilation.
  const int dh = kFirst ? dilation[0] : 1, dw = kFirst ? dilation[1] : 1;
  // The paddings are ordered top, left, bottom, right. All four count towards the expected
  // extents, but only the leading two shift positions in the loops below.
  Check(FoldedExtent(H, padding[0], padding[2], dh, KH, stride[0]) == OH);
  Check(FoldedExtent(W, padding[1], padding[3], dw, KW, stride[1]) == OW);
  Check(static_cast<int64_t>(C) * KH * KW * OH * OW <= col.numel());
  const T* src = ElementsHolding<T>(col);
  ElementsHolding<T>(*im);  // the sums go into what the image holds
  T* dst = im->mutable_data<T>();
  for (int c = 0; c < C; ++c) {
    for (int i = 0; i < KH; ++i) {
      for (int j = 0; j < KW; ++j) {
        for (int y = 0; y < OH; ++y) {
          const int64_t iy = int64_t{y} * stride[0] - padding[0] + int64_t{i} * dh;
          // Column values that lie over the padding have no place in the image and are dropped,
          // here a whole output row at once.
          if (iy < 0 || iy >= H) continue;
          for (int x = 0; x < OW; ++x) {
            const int64_t ix = int64_t{x} * stride[1] - padding[1] + int64_t{j} * dw;
            if (ix < 0 || ix >= W) continue;
            const int at = kFirst ? (((c * KH + i) * KW + j) * OH + y) * OW + x
                                  : (((y * OW + x) * C + c) * KH + i) * KW + j;
            // Overlapping windows add up, so folding does not invert unfolding. A row of three
            // ones, unfolded with a kernel of width 2 and stride 1, folds back to 1, 2, 1 on a
            // zeroed image.
            dst[(c * H + iy) * W + ix] += src[at];
          }
        }
      }
    }
  }
}

namespace {

// The volume routines' shape checks, and the walk over every in-range pair
// of column and volume positions.
template <typename Visit>
void WalkVolume(const TensorLite& vol, const TensorLite& col, const std::vector<int>& dilations,
                const std::vector<int>& strides, const std::vector<int>& paddings, Visit visit) {
  const auto v4 = Extents(vol, 4);
  const auto c7 = Extents(col, 7);
  CheckSteps(dilations, strides, paddings, 3, 3);
  for (int a = 0; a < 3; ++a) {
    // The same padding is passed for both sides of an axis. Volume axis 1 + a, kernel axis 1 + a
    // and output axis 4 + a belong together, in the order depth, height, width.
    Check(FoldedExtent(v4[1 + a], paddings[a], paddings[a], dilations[a], c7[1 + a], strides[a]) ==
          c7[4 + a]);
  }
  const int C = v4[0], D = v4[1], H = v4[2], W = v4[3];
  const int KD = c7[1], KH = c7[2], KW = c7[3], OD = c7[4], OH = c7[5], OW = c7[6];
  Check(static_cast<int64_t>(C) * KD * KH * KW * OD * OH * OW <= col.numel());
  for (int r = 0; r < C * KD * KH * KW; ++r) {
    // Peels the flat index from the innermost kernel axis outwards. With KD = 2, KH = 2 and KW =
    // 3, r = 17 gives j = 2, i = 5 % 2 = 1, p = 2 % 2 = 0 and c = 1.
    const int j = r % KW, i = (r / KW) % KH, p = (r / KW / KH) % KD, c = r / KW / KH / KD;
    for (int z = 0; z < OD; ++z) {
      const int64_t iz = int64_t{z} * strides[0] - paddings[0] + int64_t{p} * dilations[0];
      for (int y = 0; y < OH; ++y) {
        const int64_t iy = int64_t{y} * strides[1] - paddings[1] + int64_t{i} * dilations[1];
        for (int x = 0; x < OW; ++x) {
          const int64_t ix = int64_t{x} * strides[2] - paddings[2] + int64_t{j} * dilations[2];
          const bool inside = iz >= 0 && iz < D && iy >= 0 && iy < H && ix >= 0 && ix < W;
          // The volume offset is 64-bit here but fits the visitors' int parameters, since Extents
          // limits the element count.
          visit(((r * OD + z) * OH + y) * OW + x, inside ? ((c * D + iz) * H + iy) * W + ix : -1);
        }
      }
    }
  }
}

}  // namespace

template <TargetType Target, typename T>
void Vol2ColFunctor<Target, T>::operator()(const Context<Target>&, const TensorLite& vol,
                                           const std::vector<int>& dilations,
                                           const std::vector<int>& strides,
                                           const std::vector<int>& paddings,
                                           TensorLite* col) const {
  Check(col != nullptr && vol.dims().size() == 4 && col->dims().size() == 7);
  const T* src = ElementsHolding<T>(vol);
  // Shapes first: nothing is allocated or written when they disagree.
  WalkVolume(vol, *col, dilations, strides, paddings, [](int, int) {});
  T* dst = col->mutable_data<T>();
  // The second walk stores a value at each visited position, a zero for the padding, so the
  // columns need no clearing beforehand.
  WalkVolume(vol, *col, dilations, strides, paddings,
             [&](int at, int from) { dst[at] = from < 0 ? T(0) : src[from]; });
}

template <TargetType Target, typename T>
void Col2VolFunctor<Target, T>::operator()(const Context<Target>&, const TensorLite& col,
                                           const std::vector<int>& dilations,
                                           const std::vector<int>& strides,
                                           const std::vector<int>& paddings,
                                           TensorLite* vol) const {
  Check(vol != nullptr && vol->dims().size() == 4 && col.dims().size() == 7);
  const T* src = ElementsHolding<T>(col);
  ElementsHolding<T>(*vol);
  // A dry walk with an empty visitor, run for its shape checks before the destination is requested
  // for writing.
  WalkVolume(*vol, col, dilations, strides, paddings, [](int, int) {});
  T* dst = vol->mutable_data<T>();
  WalkVolume(*vol, col, dilations, strides, paddings, [&](int at, int to) {
    // Skips the −1 that marks padding; other values are added to the volume, so overlapping
    // windows accumulate.
    if (to >= 0) dst[to] += src[at];
  });
}

// The templates are defined only in this source file, so these instantiations fix which element
// types and layouts other code can link against.
template void im2col_common<float>(const TensorLite&, const std::vector<int>&,
                                   const std::vector<int>&, const std::vector<int>&, TensorLite*);
template void im2col_common<double>(const TensorLite&, const std::vector<int>&,
                                    const std::vector<int>&, const std::vector<int>&, TensorLite*);
template void im2col_sh1sw1dh1dw1ph1pw1<float>(const TensorLite&, TensorLite*);
template void im2col_sh1sw1dh1dw1ph1pw1<double>(const TensorLite&, TensorLite*);
template class Im2ColFunctor<ColFormat::kChannelsFirst, TargetType::kX86, float>;
template class Im2ColFunctor<ColFormat::kChannelsFirst, TargetType::kX86, double>;
template class Im2ColFunctor<ColFormat::kOutputFirst, TargetType::kX86, float>;
template class Im2ColFunctor<ColFormat::kOutputFirst, TargetType::kX86, double>;
template class Col2ImFunctor<ColFormat::kChannelsFirst, TargetType::kX86, float>;
template class Col2ImFunctor<ColFormat::kChannelsFirst, TargetType::kX86, double>;
template class Col2ImFunctor<ColFormat::kOutputFirst, TargetType::kX86, float>;
template class Col2ImFunctor<ColFormat::kOutputFirst, TargetType::kX86, double>;
template class Vol2ColFunctor<TargetType::kX86, float>;
template class Vol2ColFunctor<TargetType::kX86, double>;
template class Col2VolFunctor<TargetType::kX86, float>;
template class Col2VolFunctor<TargetType::kX86, double>;

}  // namespace varsok::lite::x86::math
