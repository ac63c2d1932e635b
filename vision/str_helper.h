#pragma once
// String search, split and number reading of the model reader and abilities.

#include <cstdint>
#include <string>
#include <vector>

namespace qzface {

class StrHelper {
 public:
  // Offset of the first occurrence of the (non-empty) pattern in the text,
  // or -1.
  static int64_t find(int64_t pattern_len, const unsigned char* pattern, int64_t text_len,
                      const unsigned char* text);
  // Appends every piece that ends at a separator, empty ones included; then,
  // unless drop_tail is set, the piece after the last separator.
  static void split(char separator, const std::string& text, bool drop_tail,
                    std::vector<std::string>& pieces);
  // Reads a number as formatted stream input does; 0 when none can be read.
  template <typename T>
  static void convert(const std::string& text, T& value);
};

}  // namespace qzface
