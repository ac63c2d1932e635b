/*
 * Fills weights from a seeded integer stream, packs the block-sparse ones into their stored bytes
 * and writes a model with a single operator around them. A draw advances the seed it is given by
 * reference, so the order of draws is part of the result: moving one changes the values after it.
 * The dense weights share one stream, while a sparse weight runs its own from the seed passed in.
 * One table of weights sets the order of buffers, tensors and operator inputs alike.
 */
#include "vocoder_models.h"

#include <cmath>
#include <cstring>
#include <string>

#include "model_writer.h"

namespace seqinfer_test {

namespace {

// Values in [-0.5, 0.5) from a linear congruential stream.
uint32_t next(uint32_t& seed) { return seed = seed * 1664525u + 1013904223u; }
// The shift keeps the upper 24 bits, which a float holds exactly. A draw of 2^31 becomes 8388608 /
// 16777216 - 0.5 = 0.
float value(uint32_t& seed) { return static_cast<float>(next(seed) >> 8) / 16777216.0f - 0.5f; }

std::vector<float> values(uint32_t& seed, int64_t n, float scale) {
  std::vector<float> v(static_cast<size_t>(n));
  for (auto& x : v) x = scale * value(seed);
  return v;
}

void append(std::vector<uint8_t>& out, const void* p, size_t bytes) {
  const auto* b = static_cast<const uint8_t*>(p);
  out.insert(out.end(), b, b + bytes);
}

}  // namespace

std::vector<uint8_t> sparse32_weight(int32_t K, int32_t M, int32_t most, uint32_t seed) {
  const std::vector<float> diag = values(seed, M, 0.6f);
  std::vector<int32_t> index;
  std::vector<float> blocks;
  // Outputs are covered in groups of 16, so M has to be a multiple of 16.
  for (int32_t g = 0; g < M / 16; ++g) {
    const int32_t n = static_cast<int32_t>(next(seed) >> 16) % (most + 1);
    index.push_back(n);
    for (int32_t e = 0; e < n; ++e) {
      index.push_back(static_cast<int32_t>((next(seed) >> 16) % static_cast<uint32_t>(K)));
      const std::vector<float> w = values(seed, 16, 2.0f / std::sqrt(static_cast<float>(K)));
      blocks.insert(blocks.end(), w.begin(), w.end());
    }
  }
  // L counts the whole index list, group counts and entries together, and is known only now.
  // Groups with 2, 0 and 1 entries give L = 3 + 3 = 6 and 3 * 16 block weights.
  const auto L = static_cast<int32_t>(index.size());
  std::vector<uint8_t> out;
  append(out, &L, 4);
  append(out, diag.data(), 4 * diag.size());
  append(out, index.data(), 4 * index.size());
  append(out, blocks.data(), 4 * blocks.size());
  return out;
}

std::vector<uint8_t> lpcnet_model(int outputs) {
  constexpr int32_t D = 4, Na = 16, Nb = 16, C = 256, P = 256, H = 3 * Na;
  uint32_t seed = 29;
  struct Weight {
    std::vector<int32_t> dims;
    std::vector<uint8_t> bytes;
    uint8_t type;
  };
  const auto plain = [&](std::vector<int32_t> dims, float scale) {
    int64_t n = 1;
    for (int32_t d : dims) n *= d;
    return Weight{std::move(dims), float_bytes(values(seed, n, scale)), 1};
  };
  std::vector<float> filters(8 * 128);
  for (int k = 0; k < 8; ++k)
    for (int t = 0; t < 128; ++t)
      filters[k * 128 + t] = std::cos(3.14159265f * (k + 0.5f) * (t - 63.5f) / 8.0f) / 16.0f;
  // A braced list is evaluated in order, so the draws made by plain() follow the order of the
  // entries.
  const std::vector<Weight> weights = {
      plain({8 * P, H}, 0.6f),
      plain({D, H}, 1.0f),
      plain({H}, 0.4f),
      {{Na, 3 * Na}, sparse32_weight(Na, 3 * Na, 2, 1), 12},
      plain({3 * Na}, 0.4f),
      {{Na + D, 3 * Nb}, sparse32_weight(Na + D, 3 * Nb, 3, 2), 12},
      plain({3 * Nb}, 0.4f),
      {{Nb, 3 * Nb}, sparse32_weight(Nb, 3 * Nb, 2, 3), 12},
      plain({3 * Nb}, 0.4f),
      {{Nb, 16 * C}, sparse32_weight(Nb, 16 * C, 3, 4), 12},
      plain({8, 2 * C}, 1.0f),
      {{8, 2 * C}, float_bytes(std::vector<float>(16 * C, 3.0f)), 1},
      {{8, 128}, float_bytes(filters), 1},
      {{8}, float_bytes(std::vector<float>(8, 1.5f)), 1},
  };
  ModelWriter w;
  for (const Weight& k : weights) w.add_inline_buffer(k.bytes);
  const auto n = static_cast<int32_t>(weights.size());
  // The 14 weights take buffers 0 to 13, x takes 14 and the outputs start at 15, hence one empty
  // buffer more than there are outputs.
  for (int k = 0; k <= outputs; ++k) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, D}, 1, n);
  std::vector<int32_t> ins = {x}, outs;
  for (int32_t i = 0; i < n; ++i)
    ins.push_back(w.add_tensor("w" + std::to_string(i + 1), weights[i].dims, weights[i].type, i));
  for (int k = 0; k < outputs; ++k) outs.push_back(w.add_tensor("y" + std::to_string(k), {1, 80}, 1, n + 1 + k));
  w.add_operator("voc", "lpcnet_sample", ins, outs, 0, {});
  w.set_inputs({x});
  w.set_outputs(outs);
  return w.build();
}

}  // namespace seqinfer_test
