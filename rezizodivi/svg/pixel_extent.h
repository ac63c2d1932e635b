#pragma once

#include <cmath>

namespace SkPlainTextEditor {

// Text sizes come from documents and can be anything a float holds. An extent
// in whole pixels is held far beyond any screen, so that margins can still be
// added to it in int, and is 0 for no extent at all (zero, negative or NaN).
constexpr int kMaxPixelExtent = 1 << 24;

inline int ceilToPixelExtent(float v) {
  if (!(v > 0)) return 0;
  const float c = std::ceil(v);
  return c >= float(kMaxPixelExtent) ? kMaxPixelExtent : int(c);
}

// A coordinate or margin from a document, in whole pixels (towards zero),
// held within the same bound either side; NaN is 0.
inline int toPixel(float v) {
  if (!(v == v)) return 0;
  if (v >= float(kMaxPixelExtent)) return kMaxPixelExtent;
  if (v <= -float(kMaxPixelExtent)) return -kMaxPixelExtent;
  return int(v);
}

}  // namespace SkPlainTextEditor
