/*
 * Converts boxes between corner form and codes relative to a prior box: centre offsets in units of
 * the prior's size, and logarithms of the size ratios. Both directions reduce the prior to size
 * and centre through one helper; encoding divides by the variances at the end, and decoding
 * multiplies by them first. Normalized prior [0, 0, 10, 10] and target [5, 0, 15, 20] encode,
 * before variances, to [0.5, 0.5, 0, 0.693], which decodes back to the target.
 */
#include "visioninfer/x86math/box_coder.h"

#include <cmath>

namespace varsok::lite::x86::math {

namespace {

struct Prior {
  float w, h, cx, cy;
};

// nz is 1 for pixel boxes, whose far corner is inclusive: corners 10 and 19 give size 10 and
// centre 15.
Prior PriorAt(const float* p, float nz) {
  const float w = (p[2] - p[0]) + nz;
  const float h = (p[3] - p[1]) + nz;
  return {w, h, p[0] + w * 0.5f, p[1] + h * 0.5f};
}

}  // namespace

void encode_center_size(int64_t row, int64_t col, int64_t len, const float* target_box_data,
                        const float* prior_box_data, const float* prior_box_var_data,
                        bool normalized, std::vector<float> variance, float* output) {
  const float nz = normalized ? 0.0f : 1.0f;
  for (int64_t i = 0; i < row; ++i) {
    const float* t = target_box_data + i * len;
    const float tcx = (t[2] + t[0]) * 0.5f, tcy = (t[3] + t[1]) * 0.5f;
    const float tw = (t[2] - t[0]) + nz, th = (t[3] - t[1]) + nz;
    for (int64_t j = 0; j < col; ++j) {
      const Prior p = PriorAt(prior_box_data + j * len, nz);
      float* o = output + (i * col + j) * len;
      o[0] = (tcx - p.cx) / p.w;
      o[1] = (tcy - p.cy) / p.h;
      // The absolute value keeps the logarithm defined for inverted corners; a zero target width
      // gives minus infinity.
      o[2] = std::log(std::fabs(tw / p.w));
      o[3] = std::log(std::fabs(th / p.h));
    }
  }
  if (prior_box_var_data == nullptr && variance.empty()) return;
  for (int64_t i = 0; i < row; ++i) {
    for (int64_t j = 0; j < col; ++j) {
      float* o = output + (i * col + j) * len;
      for (int64_t k = 0; k < len; ++k) {
        // All len components are divided, so variance, when used, needs at least len entries.
        o[k] /= prior_box_var_data ? prior_box_var_data[j * len + k] : variance[k];
      }
    }
  }
}

void decode_center_size(int axis, int var_size, int64_t row, int64_t col, int64_t len,
                        const float* target_box_data, const float* prior_box_data,
                        const float* prior_box_var_data, bool normalized,
                        std::vector<float> variance, float* output) {
  const float nz = normalized ? 0.0f : 1.0f;
  for (int64_t i = 0; i < row; ++i) {
    for (int64_t j = 0; j < col; ++j) {
      const int64_t po = (axis == 0 ? j : i) * len;
      const Prior p = PriorAt(prior_box_data + po, nz);
      float v[4] = {1.0f, 1.0f, 1.0f, 1.0f};
      for (int k = 0; k < 4; ++k) {
        // var_size 2 requires a non-null prior_box_var_data, and 1 at least four entries in
        // variance.
        if (var_size == 2) v[k] = prior_box_var_data[po + k];
        if (var_size == 1) v[k] = variance[k];
      }
      const float* t = target_box_data + (i * col + j) * len;
      const float cx = p.cx + p.w * (v[0] * t[0]);
      const float cy = p.cy + p.h * (v[1] * t[1]);
      const float w = std::exp(v[2] * t[2]) * p.w;
      const float h = std::exp(v[3] * t[3]) * p.h;
      float* o = output + (i * col + j) * len;
      o[0] = cx - w * 0.5f;
      o[1] = cy - h * 0.5f;
      // Taking nz off restores the inclusive far corner: size 10 about centre 15 ends at 19.
      o[2] = (cx + w * 0.5f) - nz;
      o[3] = (cy + h * 0.5f) - nz;
    }
  }
}

}  // namespace varsok::lite::x86::math
