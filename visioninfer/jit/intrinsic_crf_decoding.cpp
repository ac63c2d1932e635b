// Viterbi decoding eight destination tags at a time.
#include <immintrin.h>

#include "visioninfer/jit/anchors.h"
#include "visioninfer/jit/cpu_info.h"
#include "visioninfer/jit/helper.h"
#include "visioninfer/jit/intrinsic.h"

namespace varsok::lite::jit::more::intrinsic {

// alpha and track hold seq_len rows of tag_num values. Row 0 of w is added to the first step's
// scores, and row 2 + i holds the weights for moving from tag i; row 1 is not read here. Row 0 of
// track is left unwritten, as the first step has no predecessor.
VISIONINFER_AVX void CRFDecoding(int seq_len, const float* x, const float* w, float* alpha,
                                 int* track, int tag_num) {
  const int rest = tag_num % 8;
  const int blocks = tag_num / 8 + (rest > 0 ? 1 : 0);
  const int whole = tag_num / 8;
  for (int b = 0; b < blocks; ++b) {
    // With 11 tags the blocks start at 0 and 3; tags 3 to 7 are computed twice from unchanged
    // inputs and get the same values.
    const int o = b < whole ? b * 8 : tag_num - 8;
    _mm256_storeu_ps(alpha + o, _mm256_add_ps(_mm256_loadu_ps(w + o), _mm256_loadu_ps(x + o)));
  }
  for (int k = 1; k < seq_len; ++k) {
    const float* prev = alpha + (k - 1) * tag_num;
    for (int b = 0; b < blocks; ++b) {
      const int o = b < whole ? b * 8 : tag_num - 8;
      // If no score exceeds this start value, the recorded tag stays 0.
      __m256 best = _mm256_set1_ps(-3.4028235e38f);
      __m256i arg = _mm256_setzero_si256();
      for (int i = 0; i < tag_num; ++i) {
        const __m256 score =
            _mm256_add_ps(_mm256_set1_ps(prev[i]), _mm256_loadu_ps(w + (2 + i) * tag_num + o));
        // Must be taken before best is raised below. The comparison is strict, so on a tie the
        // lower tag i stays recorded.
        const __m256 better = _mm256_cmp_ps(best, score, _CMP_LT_OS);
        // AVX has no 256-bit integer blend, so the indices pass through the float one; the casts
        // keep their bits unchanged.
        arg = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(arg),
                                                   _mm256_castsi256_ps(_mm256_set1_epi32(i)),
                                                   better));
        best = _mm256_max_ps(best, score);
      }
      const int row = k * tag_num + o;
      _mm256_storeu_ps(alpha + row, _mm256_add_ps(best, _mm256_loadu_ps(x + row)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(track + row), arg);
    }
  }
}

namespace {

class CRFDecodingKernel : public KernelMore<CRFDecodingTuple<float>> {
 public:
  CRFDecodingKernel() : KernelMore(CRFDecoding) {}
  const char* ImplType() const override { return "Intrinsic"; }
  bool CanBeUsed(const int& tag_num) const override {
    // With 7 tags the last block would start at offset -1, ahead of the row.
    return x86::MayIUse(x86::isa_avx) && tag_num > 7;
  }
};

const bool kRegistered = (LiteTouchJitKernelReg_kCRFDecoding_refer_CPUPlace_(),
                          JitKernelRegistrarFunctor<KernelPool, CPUPlace, CRFDecodingKernel>()(
                              KernelKey(kCRFDecoding, CPUPlace())));

}  // namespace
}  // namespace varsok::lite::jit::more::intrinsic

// A call from another file makes the linker keep this object file, and kRegistered with it.
int LiteTouchJitKernelReg_kCRFDecoding_intrinsic_CPUPlace_() { return 0; }
