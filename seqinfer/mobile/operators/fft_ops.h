// Factories of the short-time transform operators ("fft", "ifft"), the
// filter-bank features of multichannel frames ("fft_fclp"), the mel
// filter bank over their spectra ("fbank") and the complex view of float
// pairs ("float_as_complex"), and the delay of streamed frames by a right
// context ("time_manipulate"), and the delta features of a frame sequence
// ("second_order_diff"); each class lives in its own source, the
// transforms in mobile/math/fft.
#pragma once

#include <cstdint>
#include <vector>

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_fft_op(const OperatorConfig& config);
Operator* create_fft_fclp_op(const OperatorConfig& config);
Operator* create_ifft_op(const OperatorConfig& config);
Operator* create_fbank_op(const OperatorConfig& config);
Operator* create_float_as_complex_op(const OperatorConfig& config);
Operator* create_time_manipulate_op(const OperatorConfig& config);
Operator* create_second_order_diff_op(const OperatorConfig& config);

// The F + 2 integer bin edges of the "tts" mel filter bank for F =
// `num_filters` filters evenly spaced on the mel scale from 0 to
// `upper_mel` (the mel of half the sample rate): edge i is the truncated
// bin position of mel point i, the last one nfft / 2 + 1, one past the
// last bin. Filter m rises from edge m - 1 to edge m and falls to edge m + 1.
std::vector<int32_t> tts_mel_edges(double upper_mel, int32_t num_filters, int32_t nfft,
                                   int32_t sample_freq);

}  // namespace zur_eredi::mobile
