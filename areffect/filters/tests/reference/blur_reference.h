#pragma once
// The blur and guided filters on the CPU, pass by pass as their shaders
// sample: each pass reads the previous one's 8-bit picture bilinearly.
#include <vector>

#include "areffect/filters/tests/reference/sampling.h"

namespace ae_reference {

// The optimised Gaussian pass along x (horizontal) or y, with the shader's
// weights `w` (w[0..R]) and its pair offsets.
Picture gaussian_pass(const Picture& in, const std::vector<float>& w, int radius, bool horizontal);
// The normalised kernel weights w[0..R], as float.
std::vector<float> gaussian_weights(int radius, double sigma);
Picture gaussian_blur(const Picture& in, int radius, float sigma);
// n + 1 equal taps centred on the pixel, along x then y.
Picture mean_blur(const Picture& in, int window);
// The guided coefficients (b.rgb, a) of every pixel.
Picture guided(const Picture& in, double smooth, int window);

}  // namespace ae_reference
