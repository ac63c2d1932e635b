#pragma once
// Centre-size box coding against prior boxes: targets as centre offsets and
// log size ratios, and back. The caller checks sizes and shapes the output.

#include <cstdint>
#include <vector>

namespace varsok::lite::x86::math {

// Output record (i · col + j) · len codes target i against prior j, each
// component divided by the prior's variance record when prior_box_var_data
// is given, else by variance[k] when the list is not empty.
void encode_center_size(int64_t row, int64_t col, int64_t len, const float* target_box_data,
                        const float* prior_box_data, const float* prior_box_var_data,
                        bool normalized, std::vector<float> variance, float* output);

// Target (i, j) of a [row, col, len] array decoded against prior j (axis 0)
// or prior i (otherwise); var_size 2 reads the prior's variance record, 1 the
// list, 0 uses 1s. Only the first four components of a record are written.
void decode_center_size(int axis, int var_size, int64_t row, int64_t col, int64_t len,
                        const float* target_box_data, const float* prior_box_data,
                        const float* prior_box_var_data, bool normalized,
                        std::vector<float> variance, float* output);

}  // namespace varsok::lite::x86::math
