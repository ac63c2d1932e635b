// The engine's own discrete Fourier transforms: mixed-radix, self-sorting
// passes (no bit reversal) over power-of-two sizes, with single-precision
// twiddles computed once per plan; the real forward transform of the "fft"
// layers, the inverse real transform of "ifft", their analysis windows and
// the adaptive dereverberation (WPE) of multichannel spectra.
#pragma once

#include <cstdint>
#include <vector>

#include "seqinfer/core/array.h"

namespace zur_eredi::mobile {

// Forward plan of n complex points (n a power of two). factors: the stage
// count, the first pass's group count, then (radix, remaining length) pairs
// in the order they were found; the first pass takes the last radix.
struct FftPlan {
  int32_t n = 0;
  std::vector<int32_t> factors;
  std::vector<complex64> twiddles;
  std::vector<complex64> scratch_a, scratch_b, input;
};

// The inverse real plan of N samples: a complex plan of c = N / 2 points
// and the super-twiddles that split the half-size spectrum.
struct IFftPlan {
  int32_t n = 0;
  FftPlan half;
  std::vector<complex64> super_twiddles;
  std::vector<complex64> scratch;
};

bool is_power_of_two(int64_t n);
// False (after a report) for a size that is not a power of two.
bool make_fft_plan(int32_t n, FftPlan* plan);
bool make_ifft_plan(int32_t n, IFftPlan* plan);

// X[k] = Σ x[j]·e^(−2πi·jk/N) for k = 0 .. N/2 into out (N/2 + 1 values).
void kesto_rfft(FftPlan& plan, const float* x, complex64* out);
// y[j] = (1/N)·Σ X'[k]·e^(+2πi·kj/N), X' the Hermitian extension of the
// N/2 + 1 bins of X whose first and last imaginary parts are taken as 0.
void kesto_irfft(IFftPlan& plan, const complex64* X, float* y);

// The analysis window of N coefficients: a periodic Hann window of W
// samples centred in N ("librosa"), or a Hamming window in the first W
// (periodic or symmetric; a symmetric one of one sample is 1), zeros after.
std::vector<float> fft_window(int32_t n, int32_t w, bool librosa, bool periodic);

// Complex values of the dereverberation state of C channels and B bins:
// the filters, then the observation buffers.
int64_t wpe_state_complex(int32_t channels, int32_t bins);
// Dereverberates y (T·C rows of B bins, row t·C + ch) in place, frame by
// frame and bin by bin, adapting the filters in `state` with step size miu.
void kesto_wpe(complex64* y, int32_t frames, int32_t channels, int32_t bins, complex64* state,
               float miu);

}  // namespace zur_eredi::mobile
