// Small vocoder models for fuzzers, benchmarks and the model corpus.
#pragma once

#include <cstdint>
#include <vector>

namespace seqinfer_test {

// A block-sparse [K, M] weight as stored: one int32 L, M diagonal floats,
// the index list (per group of 16 outputs a count of 0 to `most` entries,
// each an input below K), the entries' 16 weights each. `seed` picks them.
std::vector<uint8_t> sparse32_weight(int32_t K, int32_t M, int32_t most, uint32_t seed);

// An "lpcnet_sample" model fed "x" [F, 4]: both GRUs 16 wide, 256 classes,
// 80 samples a frame, block-sparse recurrent, input and output weights;
// `outputs` 1 ("y0") or 2 ("y0", "y1").
std::vector<uint8_t> lpcnet_model(int outputs);

}  // namespace seqinfer_test
