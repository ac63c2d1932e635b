/*
 * Maps element kinds to byte sizes in one switch, whose default also gives 0 for COMPLEX_INT8,
 * KIND6 and KIND10.
 */
#include "seqinfer/core/array.h"

namespace zur_eredi::mobile {

size_t kesto_sizeof(KestoDataType type) {
  switch (type) {
    case KestoDataType::FLOAT32:
    case KestoDataType::INT32_LIKE:
      return 4;
    case KestoDataType::INT8:
    case KestoDataType::UINT8_LIKE:
      return 1;
    case KestoDataType::COMPLEX64:
      return 8;
    default:
      return 0;
  }
}

}  // namespace zur_eredi::mobile
