// Curve files of the colour tuning: parsing, then every curve's spline table.
#include <cmath>
#include <cstdint>
#include <vector>

#include "areffect/filters/tune_color_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::vector<ae::Point2f>> curves;
  if (!ae::parse_acv_curves(data, size, &curves)) return 0;
  if (curves.size() != 4) __builtin_trap();
  for (const auto& curve : curves) {
    std::vector<float> table;
    ae::get_prepared_spline_curve(curve, &table);
    // Either no table or at least one entry per level the tone texture bakes
    // (values past 255 only lengthen it), each a finite offset.
    if (!table.empty() && table.size() < 256) __builtin_trap();
    for (const float v : table) {
      if (!std::isfinite(v)) __builtin_trap();
    }
  }
  return 0;
}
