#pragma once
// The score order and the box overlap that every suppression kernel shares.

#include <algorithm>
#include <utility>

namespace varsok::lite::kernels::host {

// Strictly greater, so a NaN score orders before nothing; used with stable
// sorts, so equal scores keep their earlier order.
template <typename P>
bool SortScorePairDescend(const std::pair<float, P>& a, const std::pair<float, P>& b) {
  return a.first > b.first;
}

// Unnormalized boxes count the end pixel: n is 1 for them, 0 for normalized.
inline float BoxArea(const float* b, float n) {
  if (b[2] < b[0] || b[3] < b[1]) return 0.0f;
  return (b[2] - b[0] + n) * (b[3] - b[1] + n);
}

// Intersection over union of [xmin, ymin, xmax, ymax] boxes.
inline float BoxOverlap(const float* a, const float* b, bool normalized) {
  if (b[0] > a[2] || a[0] > b[2] || b[1] > a[3] || a[1] > b[3]) return 0.0f;
  const float n = normalized ? 0.0f : 1.0f;
  const float inter = (std::min(a[2], b[2]) - std::max(a[0], b[0]) + n) *
                      (std::min(a[3], b[3]) - std::max(a[1], b[1]) + n);
  return inter / (BoxArea(a, n) + BoxArea(b, n) - inter);
}

}  // namespace varsok::lite::kernels::host
