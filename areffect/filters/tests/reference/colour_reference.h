#pragma once
// The colour-tuning stage and the haze removal on the CPU, stage by stage
// as their shaders compute and sample.
#include "areffect/filters/tests/reference/sampling.h"

namespace ae_reference {

struct Tuning {
  double brightness = 0, contrast = 1, saturation = 1, temperature = 0, tint = 0, hue = 0;
  double curve_intensity = 0;
};
// `curve` is the baked 256 × 1 tone-curve picture.
Picture tune_colour(const Picture& in, const Tuning& tuning, const Picture& curve);

// The output size of a pass at a texture scale: halves away from zero.
int scaled_size(int size, double scale);
Picture haze_removal(const Picture& in, double amount, double blend);
// The guided stage's transmission map alone (quarter size).
Picture haze_transmission(const Picture& in);

}  // namespace ae_reference
