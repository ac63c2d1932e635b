#pragma once
// How the model-run fuzzer feeds a model: every input its declared shape
// (made safe to allocate) and type, small values, and one LoD level from the
// input's trailing bytes so that fed offsets reach the sequence kernels.
// Tests replay a seed through the same feeding.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "visioninfer/lite/api/light_api.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/fuzz/declared_shape.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"

namespace varsok::lite::fuzzing {

// The input's declared type: -3 to 3 for numbers, a pattern of both for bools.
template <typename T>
void FillRunInput(TensorLite* input) {
  T* values = input->mutable_data<T>();
  for (int64_t j = 0; j < input->numel(); ++j) {
    if constexpr (std::is_same_v<T, bool>) {
      values[j] = j % 5 != 2;
    } else {
      values[j] = static_cast<T>(j % 7) - 3;
    }
  }
}

// Input i's LoD comes from the eight bytes that end 8·i bytes before the
// end: the first byte's low bits give the offset count (none leaves the
// input without LoD), its top bit makes them cumulative (non-decreasing);
// every offset is capped to the input's rows.
inline void FeedLod(const uint8_t* data, size_t size, size_t i, TensorLite* input) {
  constexpr size_t kWindow = 8;
  if (input->dims().empty() || size < kWindow * (i + 1)) return;
  const uint8_t* window = data + size - kWindow * (i + 1);
  const size_t count = window[0] % kWindow;
  if (count == 0) return;
  const bool cumulative = (window[0] & 0x80) != 0;
  const uint64_t rows = static_cast<uint64_t>(input->dims()[0]);
  std::vector<uint64_t> offsets;
  uint64_t at = 0;
  for (size_t k = 1; k <= count; ++k) {
    const uint64_t v = cumulative ? at + window[k] % 4 : window[k];
    at = v < rows ? v : rows;
    offsets.push_back(at);
  }
  input->set_lod({offsets});
}

inline void FeedRunInputs(const general::ProgramDesc& program, const uint8_t* data, size_t size,
                          LightPredictor* predictor) {
  const auto names = predictor->GetInputNames();
  for (size_t i = 0; i < names.size(); ++i) {
    TensorLite* input = predictor->GetInput(i);
    input->Resize(DeclaredShape(program, names[i]));
    const auto* var = DeclaredVar(program, names[i]);
    switch (var != nullptr ? var->GetDataType() : VarDataType::FP32) {
      case VarDataType::BOOL:
        FillRunInput<bool>(input);
        break;
      case VarDataType::INT32:
        FillRunInput<int32_t>(input);
        break;
      case VarDataType::INT64:
        FillRunInput<int64_t>(input);
        break;
      default:
        FillRunInput<float>(input);
    }
    FeedLod(data, size, i, input);
  }
}

}  // namespace varsok::lite::fuzzing
