#pragma once
// The text that "print" writes for one tensor.

#include <cstdint>
#include <ostream>
#include <string>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels::host {

class TensorFormatter {
 public:
  // The name and message lines are left out when empty.
  std::string Format(const TensorLite& tensor, const std::string& name,
                     const std::string& message) const;
  // "  - data: [...]" with at most `summarize` elements (-1: all of them).
  template <typename T>
  void FormatData(const TensorLite& tensor, std::ostream& out) const;
  // Formats and writes the text to standard output under one process-wide
  // lock, so two prints never interleave.
  void Print(const TensorLite& tensor, const std::string& name, const std::string& message) const;

  void set_summarize(int64_t summarize) { summarize_ = summarize; }
  void set_print_tensor_type(bool on) { print_tensor_type_ = on; }
  void set_print_tensor_shape(bool on) { print_tensor_shape_ = on; }
  void set_print_tensor_lod(bool on) { print_tensor_lod_ = on; }
  void set_print_tensor_layout(bool on) { print_tensor_layout_ = on; }

 private:
  int64_t summarize_{-1};
  bool print_tensor_type_{true};
  bool print_tensor_shape_{true};
  bool print_tensor_lod_{true};
  bool print_tensor_layout_{true};
};

}  // namespace varsok::lite::kernels::host
