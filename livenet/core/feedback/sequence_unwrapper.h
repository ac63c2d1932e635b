#pragma once
// Turns 32-bit packet numbers into 64-bit ones: the first is taken as it is, each later one
// moves from the last by the signed 32-bit difference (exactly 2^31 forward when the new number
// is the larger).
#include <cstdint>
#include <optional>

namespace zkrtn {

class SequenceUnwrapper {
 public:
  int64_t unwrap(uint32_t number) {
    if (!last_) {
      last_ = number;
      last_raw_ = number;
      return *last_;
    }
    const uint32_t diff = number - last_raw_;
    const bool forward = diff < 0x80000000u || (diff == 0x80000000u && number > last_raw_);
    *last_ += forward ? int64_t{diff} : int64_t{diff} - (int64_t{1} << 32);
    last_raw_ = number;
    return *last_;
  }

 private:
  std::optional<int64_t> last_;
  uint32_t last_raw_ = 0;
};

}  // namespace zkrtn
