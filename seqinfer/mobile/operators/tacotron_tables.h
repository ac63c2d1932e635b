// The fixed random tables of the synthesis decoders: their prenet dropout
// stays on at inference with masks drawn once, so an utterance always
// decodes the same way.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace zur_eredi::mobile {

// The next generator output as a float in [0, 1]: rounded to nearest, times
// 2^-32.
inline float mt_uniform(std::mt19937& gen) {
  return static_cast<float>(static_cast<uint32_t>(gen())) * 2.3283064365386963e-10f;
}

// `rows` x `cols` keep masks (0 where the draw falls below `rate`, else 1),
// row by row from `gen`.
inline std::vector<float> dropout_mask_table(std::mt19937& gen, int64_t rows, int64_t cols, float rate) {
  std::vector<float> mask(static_cast<size_t>(rows * cols));
  for (float& m : mask) m = mt_uniform(gen) < rate ? 0.0f : 1.0f;
  return mask;
}

}  // namespace zur_eredi::mobile
