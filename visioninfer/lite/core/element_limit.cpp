/*
 * Holds one process-wide bound in an atomic and multiplies a shape's extents under it.
 * CheckedShapeElements reads the bound once, so one shape is judged by one value.
 */
#include "visioninfer/lite/core/element_limit.h"

#include <atomic>

#include "visioninfer/lite/core/place.h"

namespace varsok::lite {
namespace {
std::atomic<int64_t> g_max_elements{kDefaultMaxShapeElements};
}  // namespace

int64_t MaxShapeElements() { return g_max_elements.load(std::memory_order_relaxed); }

void SetMaxShapeElements(int64_t elements) {
  g_max_elements.store(elements < 1 ? kDefaultMaxShapeElements : elements,
                       std::memory_order_relaxed);
}

int64_t CheckedShapeElements(const DDimLite& dims) {
  const int64_t limit = MaxShapeElements();
  int64_t count = 1;
  // With a limit of 100, {5, 30} fails at 30: 100 / 30 is 3, below 5. An empty shape counts 1.
  for (int i = 0; i < static_cast<int>(dims.size()); ++i) {
    const int64_t d = dims[i];
    Check(d >= 0);
    // Dividing first keeps the product from overflowing.
    Check(d == 0 || count <= limit / d);
    count *= d;
  }
  return count;
}

}  // namespace varsok::lite
