/*
 * Formats floats and matrices as attribute text and converts floats to int within its range.
 */
#include "rezizodivi/model/number_text.h"

#include <cstdint>

#include <fmt/format.h>

#include "platform/gfx/geom/sk_matrix.h"

namespace model {

std::string floatText(float v) { return fmt::format("{}", v); }

std::string matrixText(const SkMatrix& m) {
  return fmt::format("matrix({} {} {} {} {} {})", m.getScaleX(), m.getSkewY(), m.getSkewX(), m.getScaleY(),
                     m.getTranslateX(), m.getTranslateY());
}

int truncated(float v) {
  // The negated test also catches NaN, which fails every ordered comparison.
  if (!(v > float(INT32_MIN))) return v != v ? 0 : INT32_MIN;
  // float(INT32_MAX) rounds up to 2147483648, so whatever passes this test fits an int.
  if (!(v < float(INT32_MAX))) return INT32_MAX;
  return int(v);
}

}  // namespace model
