// Text dumps of byte strings for logs.
#ifndef QUIC_NET_QUIC_TEXT_UTILS_H_
#define QUIC_NET_QUIC_TEXT_UTILS_H_

#include <string>

#include "quic/base/string_piece.h"

namespace net {

class QuicTextUtils {
 public:
  // Two upper-case hex digits per byte, no separators.
  static std::string HexEncode(base::StringPiece data);
  // One line per 16 bytes: offset, hex pairs, printable characters.
  static std::string HexDump(base::StringPiece binary_data);
};

}  // namespace net

#endif  // QUIC_NET_QUIC_TEXT_UTILS_H_
