#include <cmath>
#include <limits>

#include "visioninfer/lite/kernels/host/fill_compute.h"

namespace varsok::lite::kernels::host {
namespace {

template <typename I>
I Saturate(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  if (t <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  if (t >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  return static_cast<I>(t);
}

}  // namespace

template <>
bool ConvertFillValue<bool>(double value) {
  return value != 0;
}
template <>
int32_t ConvertFillValue<int32_t>(double value) {
  return Saturate<int32_t>(value);
}
template <>
int64_t ConvertFillValue<int64_t>(double value) {
  return Saturate<int64_t>(value);
}
template <>
float ConvertFillValue<float>(double value) {
  return static_cast<float>(value);
}
template <>
int8_t ConvertFillValue<int8_t>(double value) {
  return static_cast<int8_t>(static_cast<uint8_t>(Saturate<int32_t>(value) & 0xff));
}

}  // namespace varsok::lite::kernels::host
