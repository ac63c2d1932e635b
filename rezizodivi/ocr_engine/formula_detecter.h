#pragma once
// Formula recognition: the repair of a recognised token sequence (brackets matched, every
// token that takes groups given them) and the feature normalisation that the word, formula
// and shape recognisers share. Tokens here are formula dictionary indexes.
#include <vector>

namespace ocr_engine {

// Normalises count steps of `step` floats in place: the chord values of segment steps (pen
// flag, the last value, 1.0) and the move values of pen-up steps are each brought to mean 0
// and deviation 1 over their own kind. Always 0.
int feature_normalization(float* values, int count, int step);

class FormulaDetecter {
 public:
  // The repaired sequence into result; an empty ids leaves result untouched. Always 0.
  int deal_res(std::vector<int> ids, std::vector<int>& result);
  // ids without the close tokens that close nothing and the open tokens left open.
  std::vector<int> pair_ch(const std::vector<int>& ids, int open, int close);
};

}  // namespace ocr_engine
