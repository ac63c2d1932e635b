#pragma once
// Byte counts of image instances, shared by the entries that build them.

#include <cstdint>

namespace qzface {

// Bytes an instance of the type holds for height x width pixels, computed in
// 64 bits: -1 for an unknown type, 0 for an empty size.
int64_t image_byte_count(int height, int width, int type);

}  // namespace qzface
