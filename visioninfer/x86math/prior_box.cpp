/*
 * Walks the feature map position by position and writes boxes through one advancing pointer, so
 * the loop nesting (size, ratio, grid row, grid column) is the output order. Centres and half
 * extents are worked out in image units, then divided by the image size. The variances are filled
 * in a separate pass at the end.
 */
#include "visioninfer/x86math/prior_box.h"

#include <algorithm>
#include <cmath>

namespace varsok::lite::x86::math {

void density_prior_box(int64_t img_width, int64_t img_height, int64_t feature_width,
                       int64_t feature_height, const float* /*input_data*/,
                       const float* /*image_data*/, bool clip, std::vector<float> variances,
                       std::vector<float> fixed_sizes, std::vector<float> fixed_ratios,
                       std::vector<int> densities, float step_width, float step_height,
                       float offset, int num_priors, float* boxes_data, float* vars_data) {
  std::vector<float> sqrt_ratio;
  for (float r : fixed_ratios) sqrt_ratio.push_back(std::sqrt(r));
  // The mean of both steps, cut to a whole number, serves both axes: steps 16 and 17 give 16.
  const int step_average = static_cast<int>(static_cast<double>(step_width + step_height) * 0.5);
  const double half_step = step_average * 0.5;
  const double img_w = static_cast<double>(img_width), img_h = static_cast<double>(img_height);
  const int64_t count = feature_height * feature_width * num_priors * 4;
  float* b = boxes_data;
  for (int64_t h = 0; h < feature_height; ++h) {
    for (int64_t w = 0; w < feature_width; ++w) {
      const double base_y = double((static_cast<float>(h) + offset) * step_height) - half_step;
      const double base_x = double((static_cast<float>(w) + offset) * step_width) - half_step;
      for (size_t s = 0; s < fixed_sizes.size(); ++s) {
        const int density = densities[s];
        // Integer division. With steps of 16, offset 0.5 and density 2, cell 0 has base 0 and
        // shift 8, so the centres fall at 4 and 12, even about 8.
        const int shift = step_average / density;
        const float first_x = static_cast<float>(shift * 0.5 + base_x);
        const float first_y = static_cast<float>(shift * 0.5 + base_y);
        for (float root : sqrt_ratio) {
          // Multiplying and dividing by the root keeps the area: size 32 with ratio 4 gives 64 ×
          // 16.
          const double half_w = double(fixed_sizes[s] * root) * 0.5;
          const double half_h = double(fixed_sizes[s] / root) * 0.5;
          for (int di = 0; di < density; ++di) {
            const double cy = double(first_y + static_cast<float>(di * shift));
            const float ymin = static_cast<float>(std::max(0.0, (cy - half_h) / img_h));
            const float ymax = static_cast<float>(std::min(1.0, (half_h + cy) / img_h));
            for (int dj = 0; dj < density; ++dj) {
              const double cx = double(first_x + static_cast<float>(dj * shift));
              b[0] = static_cast<float>(std::max(0.0, (cx - half_w) / img_w));
              b[1] = ymin;
              b[2] = static_cast<float>(std::min(1.0, (half_w + cx) / img_w));
              b[3] = ymax;
              b += 4;
            }
          }
        }
      }
    }
  }
  // Minimums are already at least 0 and maximums at most 1; this bounds the other side, as for a
  // box wholly outside the image.
  if (clip) {
    for (int64_t i = 0; i < count; ++i) boxes_data[i] = std::min(std::max(boxes_data[i], 0.0f), 1.0f);
  }
  // Each box gets the same first four variances.
  for (int64_t k = 0; k < count / 4; ++k) std::copy(variances.begin(), variances.begin() + 4, vars_data + k * 4);
}

}  // namespace varsok::lite::x86::math
