/*
 * Prints a Perspective by name; a value other than IS_SERVER prints as IS_CLIENT.
 */
#include "quic/core/quic_types.h"

namespace net {

std::ostream& operator<<(std::ostream& os, const Perspective& perspective) {
  return os << (perspective == Perspective::IS_SERVER ? "IS_SERVER" : "IS_CLIENT");
}

}  // namespace net
