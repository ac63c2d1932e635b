#pragma once
// Density prior boxes of one feature map: per position, for every fixed size
// and ratio, a density × density grid of boxes inside the cell, cut to the
// unit square, and their variances.

#include <cstdint>
#include <vector>

namespace varsok::lite::x86::math {

// boxes and box variances hold feature_height × feature_width × num_priors
// × 4 floats; num_priors must be the sum over sizes of density² × ratios,
// densities as many as fixed_sizes and none 0, variances at least 4 (the
// caller checks). input_data and image_data are not read.
void density_prior_box(int64_t img_width, int64_t img_height, int64_t feature_width,
                       int64_t feature_height, const float* input_data, const float* image_data,
                       bool clip, std::vector<float> variances, std::vector<float> fixed_sizes,
                       std::vector<float> fixed_ratios, std::vector<int> densities,
                       float step_width, float step_height, float offset, int num_priors,
                       float* boxes_data, float* vars_data);

}  // namespace varsok::lite::x86::math
