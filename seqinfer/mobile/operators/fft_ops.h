// Factories of the short-time transform operators ("fft", "ifft"), the
// filter-bank features of multichannel frames ("fft_fclp"), the mel
// filter bank over their spectra ("fbank") and the complex view of float
// pairs ("float_as_complex"), and the delay of streamed frames by a right
// context ("time_manipulate"), and the delta features of a frame sequence
// ("second_order_diff"); each class lives in its own source, the
// transforms in mobile/math/fft.
#pragma once

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_fft_op(const OperatorConfig& config);
Operator* create_fft_fclp_op(const OperatorConfig& config);
Operator* create_ifft_op(const OperatorConfig& config);
Operator* create_fbank_op(const OperatorConfig& config);
Operator* create_float_as_complex_op(const OperatorConfig& config);
Operator* create_time_manipulate_op(const OperatorConfig& config);
Operator* create_second_order_diff_op(const OperatorConfig& config);

}  // namespace zur_eredi::mobile
