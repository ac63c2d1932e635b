#pragma once
// Pooling every sequence of a sequence tensor (LoD level 0 of row offsets)
// into one row: "SUM", "AVERAGE", "SQRT", "MAX", "LAST" or "FIRST", with the
// gradients that spread a pooled row back over its sequence. An empty
// sequence gives a row of the pad value. The offsets, the output's rows and
// the row widths are checked before anything is written.

#include <string>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

// Sums run through the jit library's seq-pool routine for the row width.
template <TargetType Target, typename T>
class SequencePoolFunctor {
 public:
  // index (int32, the pooled shape) receives the row of each maximum; it is
  // needed for "MAX" outside test mode.
  void operator()(const Context<Target>& context, const std::string pooltype, T pad_value,
                  const TensorLite& input, TensorLite* output, bool is_test = false,
                  TensorLite* index = nullptr) const;
};

template <TargetType Target, typename T>
class SequencePoolGradFunctor {
 public:
  // in_grad carries the input's shape and LoD.
  void operator()(const Context<Target>& context, const std::string pooltype,
                  const TensorLite& out_grad, TensorLite* in_grad,
                  const TensorLite* index = nullptr) const;
};

// The maximum of each element over a sequence; outside test mode also the
// input row that held it, the earliest on ties, −1 for an empty sequence.
template <typename T, bool is_test>
class MaxSeqPoolFunctor {
 public:
  void operator()(const X86Context& context, const TensorLite& input, T pad_value,
                  TensorLite* output, TensorLite* index) const;
};

template <typename T>
class LastSeqPoolFunctor {
 public:
  void operator()(const X86Context& context, const TensorLite& input, T pad_value,
                  TensorLite* output) const;
};

template <typename T>
class FirstSeqPoolFunctor {
 public:
  void operator()(const X86Context& context, const TensorLite& input, T pad_value,
                  TensorLite* output) const;
};

// Each pooled gradient element goes to the row that held the maximum; the
// other rows get 0.
template <typename T>
class MaxSeqPoolGradFunctor {
 public:
  void operator()(const X86Context& context, const TensorLite& out_grad, const TensorLite& index,
                  TensorLite* in_grad) const;
};

// Every row of a sequence receives its pooled gradient row.
template <typename T>
class SumSeqPoolGradFunctor {
 public:
  void operator()(const X86Context& context, const TensorLite& out_grad,
                  TensorLite* in_grad) const;
};

}  // namespace varsok::lite::x86::math
