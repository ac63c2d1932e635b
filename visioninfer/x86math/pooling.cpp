/*
 * Runs two- and three-dimensional pooling and its gradients through one set of loops, with the
 * functors supplying the rank. Except for the index gradient, each path has Shape turn the tensors
 * and lists into a checked Geometry, then ForEachWindow call a lambda for every output position of
 * a plane. Shape reads the output's extents, so the caller must shape that tensor first. The
 * gradients add to the input gradient, which must hold zeros or an earlier sum beforehand.
 */
#include "visioninfer/x86math/pooling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite::x86::math {

namespace {

// One spatial axis: extents, kernel, stride and the padding before it.
struct Axis {
  // The defaults describe an axis that changes nothing: one input, one output and the window [0,
  // 1). A two-dimensional pooling leaves its depth axis so.
  int in = 1, out = 1, k = 1, s = 1, p = 0;
};

// A two-dimensional pooling is a three-dimensional one of depth 1.
struct Geometry {
  int n = 0, c = 0;
  // Ordered depth, height, width.
  Axis a[3];
  bool adaptive = false;

  int plane() const { return a[0].in * a[1].in * a[2].in; }
  int out_plane() const { return a[0].out * a[1].out * a[2].out; }
  int64_t kernel_size() const { return int64_t{a[0].k} * a[1].k * a[2].k; }
};

int Extent(const TensorLite& t, int i) {
  const int64_t v = t.dims()[i];
  Check(v >= 0 && v <= std::numeric_limits<int>::max());
  return static_cast<int>(v);
}

// Whether a tensor holds the N · C planes of `plane` elements addressed.
bool HoldsPlanes(const TensorLite& t, const Geometry& g, int64_t plane) {
  return int64_t{g.n} * g.c * plane <= t.numel();
}

// Sizes from `in` (N and the spatial extents) and `out` (C and the output
// extents), with the lists' entries for `rank` spatial axes; every tensor
// must hold fewer than 2^31 elements for the 32-bit index arithmetic.
Geometry Shape(const TensorLite& in, const TensorLite& out, int rank, const std::vector<int>& ksize,
               const std::vector<int>& strides, const std::vector<int>& paddings, bool adaptive) {
  const size_t axes = static_cast<size_t>(rank + 2);
  Check(in.dims().size() >= axes && out.dims().size() >= axes);
  Check(in.numel() < std::numeric_limits<int>::max() && out.numel() < std::numeric_limits<int>::max());
  Geometry g;
  g.n = Extent(in, 0);
  g.c = Extent(out, 1);
  g.adaptive = adaptive;
  // Adaptive windows follow from the input and output extents alone, so strides and paddings may
  // be empty and ksize may be short.
  if (!adaptive) {
    Check(ksize.size() >= static_cast<size_t>(rank) && strides.size() >= static_cast<size_t>(rank));
    // Two-dimensional paddings are {top, bottom, left, right}: entry 2 is
    // the last one read, as it is for the three-dimensional form.
    Check(paddings.size() >= 3);
  }
  for (int i = 0; i < rank; ++i) {
    // Fills from the back: rank 2 writes height to a[1] and width to a[2], and leaves the depth in
    // a[0] at its defaults.
    Axis& axis = g.a[3 - rank + i];
    axis.in = Extent(in, 2 + i);
    axis.out = Extent(out, 2 + i);
    if (!adaptive) {
      axis.k = ksize[i];
      axis.s = strides[i];
      // Only the leading padding is kept: {1, 1, 2, 2} gives 1 for height and 2 for width.
      // Trailing padding needs no entry because Window cuts at the input's end and the number of
      // positions comes from the output's extent.
      axis.p = rank == 2 ? paddings[2 * i] : paddings[i];
    } else if (ksize.size() > static_cast<size_t>(i)) {
      axis.k = ksize[i];
    }
  }
  // N · C planes are read from the input and written to the output, each
  // extent from its own tensor: both must hold them.
  Check(HoldsPlanes(in, g, g.plane()) && HoldsPlanes(out, g, g.out_plane()));
  return g;
}

// The window [*s, *e) of output position p along an axis.
void Window(const Axis& axis, bool adaptive, int p, int* s, int* e) {
  // Adaptive windows run from floor(p * in / out) to ceil((p + 1) * in / out). With 5 inputs and 3
  // outputs they are [0, 2), [1, 4) and [3, 5): neighbours may overlap, but no input is left out.
  if (adaptive) {
    *s = static_cast<int>(std::floor(static_cast<double>(int64_t{p} * axis.in) / axis.out));
    *e = static_cast<int>(std::ceil(static_cast<double>(int64_t{p + 1} * axis.in) / axis.out));
    return;
  }
  // start may be negative inside the padding. With in = 5, k = 3, s = 2 and p = 1 the raw windows
  // start at -1, 1 and 3 and are cut to [0, 2), [1, 4) and [3, 5).
  const int64_t start = static_cast<int64_t>(p) * axis.s - axis.p;
  // The end is measured from the uncut start; measured from the cut one, the first window above
  // would reach to 3. A window wholly outside the input comes out empty, with *e equal to *s, so
  // the loops over it do nothing.
  const int64_t end = std::min<int64_t>(start + axis.k, axis.in);
  *s = static_cast<int>(std::clamp<int64_t>(start, 0, axis.in));
  *e = static_cast<int>(std::max<int64_t>(end, *s));
}

// Calls f(output index within the plane, ds, de, hs, he, ws, we) for every
// output position of a plane in row-major order.
template <typename F>
void ForEachWindow(const Geometry& g, F&& f) {
  // o rises by one for each position and so equals its row-major index. The depth and height
  // windows are found once for all positions that share them.
  int o = 0;
  for (int pd = 0; pd < g.a[0].out; ++pd) {
    int ds, de;
    Window(g.a[0], g.adaptive, pd, &ds, &de);
    for (int ph = 0; ph < g.a[1].out; ++ph) {
      int hs, he;
      Window(g.a[1], g.adaptive, ph, &hs, &he);
      for (int pw = 0; pw < g.a[2].out; ++pw) {
        int ws, we;
        Window(g.a[2], g.adaptive, pw, &ws, &we);
        f(o++, ds, de, hs, he, ws, we);
      }
    }
  }
}

template <typename T>
T* Written(TensorLite* t) {
  Check(t != nullptr);
  t->set_target(TargetType::kX86);
  return t->mutable_data<T>();
}

// The gradients add into what the input gradient holds: moving it to
// another target would hand them fresh storage, so it stays where it is.
template <typename T>
T* Accumulated(TensorLite* t) {
  Check(t != nullptr);
  return t->mutable_data<T>();
}

// Each window starts from pool.initial(), passes its elements to pool.compute in depth, height,
// width order, and ends with pool.finalize, which gets the element count converted to T.
template <typename PoolProcess, typename T>
void Forward(const TensorLite& input, const std::vector<int>& ksize,
             const std::vector<int>& strides, const std::vector<int>& paddings,
             PoolProcess pool, bool exclusive, bool adaptive, TensorLite* output, int rank) {
  Check(output != nullptr);
  const Geometry g = Shape(input, *output, rank, ksize, strides, paddings, adaptive);
  const T* in = ElementsHolding<T>(input);
  T* out = Written<T>(output);
  const int H = g.a[1].in, W = g.a[2].in;
  for (int k = 0; k < g.n * g.c; ++k) {
    const T* plane = in + static_cast<int64_t>(k) * g.plane();
    T* dst = out + static_cast<int64_t>(k) * g.out_plane();
    ForEachWindow(g, [&](int o, int ds, int de, int hs, int he, int ws, int we) {
      T ele = pool.initial();
      // Row-major position in the plane: with H = 4 and W = 5, the element d = 1, h = 2, w = 3 is
      // at (4 + 2) * 5 + 3 = 33. In two dimensions d is 0.
      for (int d = ds; d < de; ++d)
        for (int h = hs; h < he; ++h)
          for (int w = ws; w < we; ++w) pool.compute(plane[(d * H + h) * W + w], &ele);
      // A corner window cut from 3 by 3 to 2 by 2 counts 4 elements when exclusive and 9
      // otherwise, padding included. Adaptive windows vary in size, so they count their own
      // elements.
      const int64_t size =
          exclusive || adaptive ? int64_t{de - ds} * (he - hs) * (we - ws) : g.kernel_size();
      pool.finalize(static_cast<T>(size), &ele);
      dst[o] = ele;
    });
  }
}

// Visits the same windows as Forward, so sizes, lists and flags must be those of the forward run.
// Each input element of a window goes to grad.compute with the window's output, its gradient and
// the scale; an element under several windows is passed once for each.
template <typename PoolProcess, typename T>
void Backward(const TensorLite& input, const TensorLite& output, const TensorLite& output_grad,
              const std::vector<int>& ksize, const std::vector<int>& strides,
              const std::vector<int>& paddings, PoolProcess grad, bool exclusive, bool adaptive,
              TensorLite* input_grad, int rank) {
  Check(input_grad != nullptr);
  const Geometry g = Shape(input, output, rank, ksize, strides, paddings, adaptive);
  // Shape has measured input and output only; the two gradients are indexed with the same offsets
  // and so need their own test.
  Check(HoldsPlanes(output_grad, g, g.out_plane()) && HoldsPlanes(*input_grad, g, g.plane()));
  const T* in = ElementsHolding<T>(input);
  const T* out = ElementsHolding<T>(output);
  const T* dout = ElementsHolding<T>(output_grad);
  T* din = Accumulated<T>(input_grad);
  const int H = g.a[1].in, W = g.a[2].in;
  for (int k = 0; k < g.n * g.c; ++k) {
    const int64_t ip = static_cast<int64_t>(k) * g.plane();
    const int64_t op = static_cast<int64_t>(k) * g.out_plane();
    ForEachWindow(g, [&](int o, int ds, int de, int hs, int he, int ws, int we) {
      // Must stay the same choice as in Forward, or the gradient would be scaled by another count
      // than the one the output was made with.
      const int64_t size =
          exclusive || adaptive ? int64_t{de - ds} * (he - hs) * (we - ws) : g.kernel_size();
      // Rounded to float in both instances.
      const T scale = static_cast<T>(static_cast<float>(1.0 / size));
      for (int d = ds; d < de; ++d)
        for (int h = hs; h < he; ++h)
          for (int w = ws; w < we; ++w) {
            const int64_t at = ip + (d * H + h) * W + w;
            grad.compute(in[at], out[op + o], dout[op + o], scale, &din[at]);
          }
    });
  }
}

// Gives a window's whole output gradient to one input element, the first in depth, height, width
// order that equals the output. For a window {3, 7, 7} with gradient 2, the first 7 gets 2 and the
// second gets nothing. The output must come from this input, as the match is exact; a window with
// no match adds nothing.
template <typename T>
void FirstMatchBackward(const TensorLite& input, const TensorLite& output,
                        const TensorLite& output_grad, const std::vector<int>& ksize,
                        const std::vector<int>& strides, const std::vector<int>& paddings,
                        TensorLite* input_grad, int rank) {
  Check(input_grad != nullptr);
  const Geometry g = Shape(input, output, rank, ksize, strides, paddings, false);
  Check(HoldsPlanes(output_grad, g, g.out_plane()) && HoldsPlanes(*input_grad, g, g.plane()));
  const T* in = ElementsHolding<T>(input);
  const T* out = ElementsHolding<T>(output);
  const T* dout = ElementsHolding<T>(output_grad);
  T* din = Accumulated<T>(input_grad);
  const int H = g.a[1].in, W = g.a[2].in;
  for (int k = 0; k < g.n * g.c; ++k) {
    const int64_t ip = static_cast<int64_t>(k) * g.plane();
    const int64_t op = static_cast<int64_t>(k) * g.out_plane();
    ForEachWindow(g, [&](int o, int ds, int de, int hs, int he, int ws, int we) {
      for (int d = ds; d < de; ++d)
        for (int h = hs; h < he; ++h)
          for (int w = ws; w < we; ++w) {
            const int64_t at = ip + (d * H + h) * W + w;
            if (in[at] == out[op + o]) {
              din[at] += dout[op + o];
              // Leaves the lambda, which ends this window alone; the walk goes on with the next.
              return;
            }
          }
    });
  }
}

template <typename T>
void ForwardWithIndex(const TensorLite& input, const std::vector<int>& ksize,
                      const std::vector<int>& strides, const std::vector<int>& paddings,
                      bool adaptive, TensorLite* output, TensorLite* mask, int rank) {
  Check(output != nullptr && mask != nullptr);
  const Geometry g = Shape(input, *output, rank, ksize, strides, paddings, adaptive);
  Check(HoldsPlanes(*mask, g, g.out_plane()));
  const T* in = ElementsHolding<T>(input);
  T* out = Written<T>(output);
  int* pos = Written<int>(mask);
  const int H = g.a[1].in, W = g.a[2].in;
  for (int k = 0; k < g.n * g.c; ++k) {
    const T* plane = in + static_cast<int64_t>(k) * g.plane();
    const int64_t op = static_cast<int64_t>(k) * g.out_plane();
    ForEachWindow(g, [&](int o, int ds, int de, int hs, int he, int ws, int we) {
      // Only a strictly greater element replaces the current one, so the first of equal maxima
      // wins. If none exceeds kPoolLowest, as in an empty window, the output is that value and the
      // position -1.
      T ele = static_cast<T>(kPoolLowest);
      int at = -1;
      for (int d = ds; d < de; ++d)
        for (int h = hs; h < he; ++h)
          for (int w = ws; w < we; ++w) {
            // Counted within the whole plane, not within the window: row 1, column 2 of a plane 4
            // wide is 6. BackwardWithIndex relies on this.
            const int i = (d * H + h) * W + w;
            if (ele < plane[i]) {
              ele = plane[i];
              at = i;
            }
          }
      out[op + o] = ele;
      pos[op + o] = at;
    });
  }
}

// Needs neither kernel nor input values, since the mask already names the element behind each
// output. It therefore takes its extents directly from the two gradients and does not call Shape.
template <typename T>
void BackwardWithIndex(const TensorLite& output_grad, const TensorLite& mask,
                       TensorLite* input_grad, int rank) {
  Check(input_grad != nullptr);
  const size_t axes = static_cast<size_t>(rank + 2);
  Check(input_grad->dims().size() >= axes && output_grad.dims().size() >= axes);
  Check(input_grad->numel() < std::numeric_limits<int>::max() &&
        output_grad.numel() < std::numeric_limits<int>::max());
  const int n = Extent(*input_grad, 0), c = Extent(output_grad, 1);
  int64_t plane = 1, out_plane = 1;
  for (int i = 0; i < rank; ++i) {
    plane *= Extent(*input_grad, 2 + i);
    out_plane *= Extent(output_grad, 2 + i);
  }
  // N · C planes of each, every extent from its own tensor.
  const int64_t planes = int64_t{n} * c;
  Check(planes * out_plane <= output_grad.numel() && planes * out_plane <= mask.numel() &&
        planes * plane <= input_grad->numel());
  const T* dout = ElementsHolding<T>(output_grad);
  const int* pos = ElementsHolding<int>(mask);
  T* din = Accumulated<T>(input_grad);
  for (int64_t k = 0; k < static_cast<int64_t>(n) * c; ++k) {
    for (int64_t o = 0; o < out_plane; ++o) {
      const int at = pos[k * out_plane + o];
      // Skips the -1 of a window without a maximum and any position outside the plane. With plane
      // = 16, k = 1 and at = 6, the gradient is added to din[22]; a position named by several
      // windows collects their sum.
      if (at >= 0 && at < plane) din[k * plane + at] += dout[k * out_plane + o];
    }
  }
}

}  // namespace

template <TargetType Target, typename PoolProcess, typename T>
void Pool2dFunctor<Target, PoolProcess, T>::operator()(
    const Context<Target>&, const TensorLite* input, const std::vector<int>& ksize,
    const std::vector<int>& strides, const std::vector<int>& paddings, PoolProcess pool_process,
    bool exclusive, bool adaptive, TensorLite* output) const {
  // This functor alone takes its input by pointer, so null has to be refused before it is
  // dereferenced.
  Check(input != nullptr);
  Forward<PoolProcess, T>(*input, ksize, strides, paddings, pool_process, exclusive, adaptive,
                          output, 2);
}

// Rank 3 reads paddings as one entry for each of depth, height and width, unlike the paired form
// of rank 2.
template <TargetType Target, typename PoolProcess, typename T>
void Pool3dFunctor<Target, PoolProcess, T>::operator()(
    const Context<Target>&, const TensorLite& input, const std::vector<int>& ksize,
    const std::vector<int>& strides, const std::vector<int>& paddings, PoolProcess pool_process,
    bool exclusive, bool adaptive, TensorLite* output) const {
  Forward<PoolProcess, T>(input, ksize, strides, paddings, pool_process, exclusive, adaptive,
                          output, 3);
}

template <TargetType Target, typename PoolProcess, typename T>
void Pool2dGradFunctor<Target, PoolProcess, T>::operator()(
    const Context<Target>&, const TensorLite& input, const TensorLite& output,
    const TensorLite& output_grad, const std::vector<int>& ksize, const std::vector<int>& strides,
    const std::vector<int>& paddings, PoolProcess pool_grad_process, bool exclusive,
    bool adaptive, TensorLite* input_grad) const {
  Backward<PoolProcess, T>(input, output, output_grad, ksize, strides, paddings,
                           pool_grad_process, exclusive, adaptive, input_grad, 2);
}

template <TargetType Target, typename PoolProcess, typename T>
void Pool3dGradFunctor<Target, PoolProcess, T>::operator()(
    const Context<Target>&, const TensorLite& input, const TensorLite& output,
    const TensorLite& output_grad, const std::vector<int>& ksize, const std::vector<int>& strides,
    const std::vector<int>& paddings, PoolProcess pool_grad_process, bool exclusive,
    bool adaptive, TensorLite* input_grad) const {
  Backward<PoolProcess, T>(input, output, output_grad, ksize, strides, paddings,
                           pool_grad_process, exclusive, adaptive, input_grad, 3);
}

template <TargetType Target, typename T>
void MaxPool2dGradFunctor<Target, T>::operator()(
    const Context<Target>&, const TensorLite& input, const TensorLite& output,
    const TensorLite& output_grad, const std::vector<int>& ksize, const std::vector<int>& strides,
    const std::vector<int>& paddings, TensorLite* input_grad) const {
  FirstMatchBackward<T>(input, output, output_grad, ksize, strides, paddings, input_grad, 2);
}

template <TargetType Target, typename T>
void MaxPool3dGradFunctor<Target, T>::operator()(
    const Context<Target>&, const TensorLite& input, const TensorLite& output,
    const TensorLite& output_grad, const std::vector<int>& ksize, const std::vector<int>& strides,
    const std::vector<int>& paddings, TensorLite* input_grad) const {
  FirstMatchBackward<T>(input, output, output_grad, ksize, strides, paddings, input_grad, 3);
}

// T2 names the mask's element type; the instances below use int, which is what ForwardWithIndex
// writes.
template <TargetType Target, typename T1, typename T2>
void MaxPool2dWithIndexFunctor<Target, T1, T2>::operator()(
    const Context<Target>&, const TensorLite& input, const std::vector<int>& ksize,
    const std::vector<int>& strides, const std::vector<int>& paddings, bool adaptive,
    TensorLite* output, TensorLite* mask) const {
  ForwardWithIndex<T1>(input, ksize, strides, paddings, adaptive, output, mask, 2);
}

template <TargetType Target, typename T1, typename T2>
void MaxPool3dWithIndexFunctor<Target, T1, T2>::operator()(
    const Context<Target>&, const TensorLite& input, const std::vector<int>& ksize,
    const std::vector<int>& strides, const std::vector<int>& paddings, bool adaptive,
    TensorLite* output, TensorLite* mask) const {
  ForwardWithIndex<T1>(input, ksize, strides, paddings, adaptive, output, mask, 3);
}

// The unnamed kernel, stride, padding and adaptive arguments are not needed, because the mask
// holds the outcome of the window search.
template <TargetType Target, typename T1, typename T2>
void MaxPool2dWithIndexGradFunctor<Target, T1, T2>::operator()(
    const Context<Target>&, const TensorLite& output_grad, const TensorLite& mask,
    const std::vector<int>&, const std::vector<int>&, const std::vector<int>&, bool,
    TensorLite* input_grad) const {
  BackwardWithIndex<T1>(output_grad, mask, input_grad, 2);
}

template <TargetType Target, typename T1, typename T2>
void MaxPool3dWithIndexGradFunctor<Target, T1, T2>::operator()(
    const Context<Target>&, const TensorLite& output_grad, const TensorLite& mask,
    const std::vector<int>&, const std::vector<int>&, const std::vector<int>&, bool,
    TensorLite* input_grad) const {
  BackwardWithIndex<T1>(output_grad, mask, input_grad, 3);
}

// Users of these templates link only against the combinations listed here; another element type
// needs its own line after the macro.
#define VISIONINFER_POOLING_INSTANCES(T)                                       \
  template class Pool2dFunctor<TargetType::kX86, MaxPool<T>, T>;               \
  template class Pool2dFunctor<TargetType::kX86, AvgPool<T>, T>;               \
  template class Pool3dFunctor<TargetType::kX86, MaxPool<T>, T>;               \
  template class Pool3dFunctor<TargetType::kX86, AvgPool<T>, T>;               \
  template class Pool2dGradFunctor<TargetType::kX86, MaxPoolGrad<T>, T>;       \
  template class Pool2dGradFunctor<TargetType::kX86, AvgPoolGrad<T>, T>;       \
  template class Pool3dGradFunctor<TargetType::kX86, MaxPoolGrad<T>, T>;       \
  template class Pool3dGradFunctor<TargetType::kX86, AvgPoolGrad<T>, T>;       \
  template class MaxPool2dGradFunctor<TargetType::kX86, T>;                    \
  template class MaxPool3dGradFunctor<TargetType::kX86, T>;                    \
  template class MaxPool2dWithIndexFunctor<TargetType::kX86, T, int>;          \
  template class MaxPool3dWithIndexFunctor<TargetType::kX86, T, int>;          \
  template class MaxPool2dWithIndexGradFunctor<TargetType::kX86, T, int>;      \
  template class MaxPool3dWithIndexGradFunctor<TargetType::kX86, T, int>;

VISIONINFER_POOLING_INSTANCES(float)
VISIONINFER_POOLING_INSTANCES(double)

#undef VISIONINFER_POOLING_INSTANCES

}  // namespace varsok::lite::x86::math
