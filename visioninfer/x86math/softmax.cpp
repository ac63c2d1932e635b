/*
 * Computes softmax and its gradient over rows whose classes are interleaved groups, class c
 * belonging to group c % remain. Split validates the shapes and derives that group count for the
 * forward and gradient paths alike. SoftmaxFunctor sends float inference to a jit row routine and
 * the other forms through SoftmaxEigen to SoftmaxLoops, while SoftmaxGradFunctor forwards to
 * SoftmaxGradEigen, which needs the softmax output and not its input.
 */
#include "visioninfer/x86math/softmax.h"

#include <cmath>
#include <limits>
#include <vector>

#include "visioninfer/x86math/jit_kernel_lookup.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite::x86::math {

namespace {

// Keeps the jit registrations linked and the pools filled before the first
// softmax looks a row routine up.
[[maybe_unused]] const int kJitRegistrations = TouchJitKernelRegistrations();

// remain is the number of interleaved groups: 6 classes with an axis of 2 give 3 groups, pairing
// classes 0 and 3, 1 and 4, 2 and 5.
struct Rows {
  int batch, classes, remain;
};

// B and C of X (two-dimensional where `two_dimensional` asks), with C split
// by A; Y, which should have X's shape, must hold the B × C values written.
Rows Split(const TensorLite& x, const TensorLite& y, int axis_dim, bool two_dimensional) {
  if (two_dimensional) Check(x.dims().size() == 2 && y.dims().size() == 2);
  Check(x.dims().size() >= 2);
  const int64_t rows = x.dims()[0], classes = x.dims()[1];
  // Keeps the int casts below, and int products of the two extents, in range.
  Check(rows >= 0 && classes >= 0 && rows * classes < std::numeric_limits<int>::max());
  Check(y.numel() >= rows * classes);
  const int b = static_cast<int>(rows), c = static_cast<int>(classes);
  // A group size below 1 has no groups to divide the classes into, and one
  // above the classes leaves no position to take a class index modulo.
  Check(axis_dim >= 1 && (c == 0 || axis_dim <= c));
  return {b, c, c / axis_dim};
}

template <typename T>
void SoftmaxLoops(int axis_dim, const TensorLite& X, TensorLite* Y) {
  const Rows r = Split(X, *Y, axis_dim, true);
  const T* x = ElementsHolding<T>(X, int64_t{r.batch} * r.classes);
  T* y = Y->mutable_data<T>();
  const ValueClip<T> clip;
  // One slot per group, reused by each row: first the group's sum, then its reciprocal.
  std::vector<T> inv(static_cast<size_t>(r.remain));
  for (int b = 0; b < r.batch; ++b) {
    const T* xr = x + static_cast<int64_t>(b) * r.classes;
    T* yr = y + static_cast<int64_t>(b) * r.classes;
    // One maximum per row, over all its classes.
    T max = -std::numeric_limits<T>::infinity();
    for (int c = 0; c < r.classes; ++c) max = xr[c] > max ? xr[c] : max;
    // After the shift no exponent is above 0, so exp cannot overflow. The clip at -64 keeps each
    // term above zero, so a group lying far below the row's maximum still has a sum that can be
    // inverted.
    for (int c = 0; c < r.classes; ++c) yr[c] = std::exp(clip(xr[c] - max));
    std::fill(inv.begin(), inv.end(), static_cast<T>(0));
    for (int c = 0; c < r.classes; ++c) inv[c % r.remain] += yr[c];
    for (auto& v : inv) v = static_cast<T>(1) / v;
    // The shared shift cancels here, as it scales a group's terms and their sum alike. Equal
    // inputs in a group of two become 0.5 each.
    for (int c = 0; c < r.classes; ++c) yr[c] *= inv[c % r.remain];
  }
}

}  // namespace

template <TargetType Target, typename T, bool is_test>
void SoftmaxEigen<Target, T, is_test>::operator()(const Context<Target>&, int axis_dim,
                                                  const TensorLite* X, TensorLite* Y) const {
  Check(X != nullptr && Y != nullptr);
  SoftmaxLoops<T>(axis_dim, *X, Y);
}

template <TargetType Target, typename T, bool is_test>
void SoftmaxFunctor<Target, T, is_test>::operator()(const Context<Target>& context, int axis_dim,
                                                    const TensorLite* X, TensorLite* Y) const {
  Check(X != nullptr && Y != nullptr);
  if constexpr (std::is_same_v<T, float> && is_test) {
    // The rank test is relaxed for this path: more than two dimensions are accepted, and the first
    // two extents supply the batch and the classes.
    const Rows r = Split(*X, *Y, axis_dim, false);
    const float* x = ElementsHolding<float>(*X, int64_t{r.batch} * r.classes);
    float* y = Y->mutable_data<float>();
    // The routine is chosen by class count; batch and group count are passed on the call.
    const auto row = jit::KernelFuncs<jit::SoftmaxTuple<float>, jit::CPUPlace>::Cache().At(
        r.classes);
    row(x, y, r.classes, r.batch, r.remain);
  } else {
    // SoftmaxEigen is instantiated below just with is_test false, so double inference takes that
    // form too.
    SoftmaxEigen<Target, T, false>()(context, axis_dim, X, Y);
  }
}

template <TargetType Target, typename T>
void SoftmaxGradEigen<Target, T>::operator()(const Context<Target>&, int axis_dim,
                                             const TensorLite* y, const TensorLite* y_grad,
                                             TensorLite* x_grad) const {
  Check(y != nullptr && y_grad != nullptr && x_grad != nullptr);
  Check(y_grad->dims().size() == 2);
  const Rows r = Split(*y, *x_grad, axis_dim, true);
  const T* ys = ElementsHolding<T>(*y, int64_t{r.batch} * r.classes);
  // y_grad is checked by element count, not by matching extents, and is then read with y's row
  // layout.
  Check(y_grad->numel() >= int64_t{r.batch} * r.classes);
  const T* dys = ElementsHolding<T>(*y_grad, int64_t{r.batch} * r.classes);
  T* dx = x_grad->mutable_data<T>();
  std::vector<T> dot(static_cast<size_t>(r.remain));
  for (int b = 0; b < r.batch; ++b) {
    const int64_t at = static_cast<int64_t>(b) * r.classes;
    std::fill(dot.begin(), dot.end(), static_cast<T>(0));
    // The whole row's group sums must be complete before the next loop, as each class's gradient
    // depends on all members of its group.
    for (int c = 0; c < r.classes; ++c) dot[c % r.remain] += ys[at + c] * dys[at + c];
    for (int c = 0; c < r.classes; ++c) {
      // For one group with y = {0.25, 0.75} and dy = {1, 0}, the sum is 0.25 and dx is {0.1875,
      // -0.1875}.
      dx[at + c] = (dys[at + c] - dot[c % r.remain]) * ys[at + c];
    }
  }
}

template <TargetType Target, typename T>
void SoftmaxGradFunctor<Target, T>::operator()(const Context<Target>& context, int axis_dim,
                                               const TensorLite* y, const TensorLite* y_grad,
                                               TensorLite* x_grad) const {
  SoftmaxGradEigen<Target, T>()(context, axis_dim, y, y_grad, x_grad);
}

// Definitions stay in this .cpp, so a new element type or mode has to be instantiated here to link
// elsewhere.
template class SoftmaxEigen<TargetType::kX86, float, false>;
template class SoftmaxEigen<TargetType::kX86, double, false>;
template class SoftmaxFunctor<TargetType::kX86, float, true>;
template class SoftmaxFunctor<TargetType::kX86, float, false>;
template class SoftmaxFunctor<TargetType::kX86, double, true>;
template class SoftmaxFunctor<TargetType::kX86, double, false>;
template class SoftmaxGradEigen<TargetType::kX86, float>;
template class SoftmaxGradEigen<TargetType::kX86, double>;
template class SoftmaxGradFunctor<TargetType::kX86, float>;
template class SoftmaxGradFunctor<TargetType::kX86, double>;

}  // namespace varsok::lite::x86::math
