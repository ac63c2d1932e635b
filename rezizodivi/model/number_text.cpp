#include "rezizodivi/model/number_text.h"

#include <fmt/format.h>

#include "platform/gfx/geom/sk_matrix.h"

namespace model {

std::string floatText(float v) { return fmt::format("{}", v); }

std::string matrixText(const SkMatrix& m) {
  return fmt::format("matrix({} {} {} {} {} {})", m.getScaleX(), m.getSkewY(), m.getSkewX(), m.getScaleY(),
                     m.getTranslateX(), m.getTranslateY());
}

}  // namespace model
