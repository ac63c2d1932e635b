// The engine's own discrete Fourier transforms: mixed-radix, self-sorting
// passes (no bit reversal) over power-of-two sizes, with single-precision
// twiddles computed once per plan; the real forward transform of the "fft"
// layers, the inverse real transform of "ifft", their analysis windows and
// the adaptive dereverberation (WPE) of multichannel spectra. Above eight
// points every pass computes four butterflies at a time on four-wide SSE
// vectors (part of every x86-64 CPU); smaller sizes take scalar passes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "seqinfer/core/array.h"

namespace zur_eredi::mobile {

// Forward plan of n complex points (n a power of two), one heap block: this
// header, then the factor array, the twiddle table and the two scratch
// arrays the passes write in turns. factors: 64 values, the stage count, the
// first pass's group count, then (radix, remaining length) pairs in the
// order they were found; the first pass takes the last radix. twiddles: n
// slots, the tables of the passes after the first in the order they run.
struct FftPlan {
  int32_t n = 0;
  int32_t* factors = nullptr;
  complex64* twiddles = nullptr;
  complex64* scratch_a = nullptr;
  complex64* scratch_b = nullptr;
};

// The inverse real plan of N samples, one heap block: the factor array and
// twiddles of a complex transform of c = N / 2 points, the c / 2
// super-twiddles that split the half-size spectrum, and N complex values of
// scratch (the split spectrum in the first c, a pass buffer in the next c).
struct IFftPlan {
  int32_t n = 0;
  int32_t* factors = nullptr;
  complex64* twiddles = nullptr;
  complex64* super_twiddles = nullptr;
  complex64* scratch = nullptr;
  int32_t c = 0;
};

struct FftPlanDeleter {
  void operator()(FftPlan* plan) const noexcept;
  void operator()(IFftPlan* plan) const noexcept;
};
using FftPlanPtr = std::unique_ptr<FftPlan, FftPlanDeleter>;
using IFftPlanPtr = std::unique_ptr<IFftPlan, FftPlanDeleter>;

bool is_power_of_two(int64_t n);
// Null (after a report) for a size that is not a power of two or a block
// that cannot be allocated.
FftPlanPtr make_fft_plan(int32_t n);
IFftPlanPtr make_ifft_plan(int32_t n);

// X[k] = Σ x[j]·e^(−2πi·jk/N) for k = 0 .. N/2 into out (N/2 + 1 values).
void kesto_rfft(FftPlan& plan, const float* x, complex64* out);
// y[j] = (1/N)·Σ X'[k]·e^(+2πi·kj/N), X' the Hermitian extension of the
// N/2 + 1 bins of X whose first and last imaginary parts are taken as 0.
// y (N floats) serves as one of the pass buffers.
void kesto_irfft(IFftPlan& plan, const complex64* X, float* y);
// The same two transforms through scalar passes at every size, one
// butterfly at a time: the form the vector passes are measured against.
void kesto_rfft_scalar(FftPlan& plan, const float* x, complex64* out);
void kesto_irfft_scalar(IFftPlan& plan, const complex64* X, float* y);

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
