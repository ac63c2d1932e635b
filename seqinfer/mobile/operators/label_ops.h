// Label decoding over per-position scores ("crf"): Viterbi search under a
// linear-chain transition matrix, optionally within the labels of the best
// domain; and the threshold adjustment of language-model scores
// ("poi_lm_threshold_combine").
#pragma once

#include "seqinfer/core/array.h"
#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_crf_op(const OperatorConfig& config);
Operator* create_poi_lm_threshold_combine_op(const OperatorConfig& config);

// Viterbi decoding of per-position label scores; with four inputs first
// within the labels of the best-scored domain.
class CrfOp : public Operator {
 public:
  bool inner_init() override;
  bool optimizatize() override;
  bool resize() override;
  bool run() override;

  // The best label sequence of T × L emissions under transitions held
  // transposed (element (j, i) scores a move from i to j): scores and back
  // pointers (T × L) are written, labels[t] in column 0 of each row. Of
  // equal sums the smaller previous label wins; a position no finite sum
  // reaches records label 0 as its predecessor. Always true.
  static bool kesto_crf(const Array<2, const float>& emissions,
                        const Array<2, const float>& transitions, const Array<2, float>& scores,
                        const Array<2, int32_t>& back, const Array<2, float>& labels);

 private:
  Tensor* transitions() const { return _inputs[_inputs.size() == 4u ? 2 : 1]; }
};
// Sets every column m with boundaries[0] <= m < L outside domain's range
// [boundaries[domain], boundaries[domain + 1]) to -100000 in every row.
void kesto_supress(const Array<2, float>& scores, const Array<1, const int32_t>& boundaries,
                   int32_t domain);

}  // namespace zur_eredi::mobile
