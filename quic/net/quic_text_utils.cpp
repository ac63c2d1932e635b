/*
 * Turns raw bytes into log text, either as a plain hex string from the base library or as a dump
 * built line by line from a moving pointer, a running offset and a count of bytes left.
 */
#include "quic/net/quic_text_utils.h"

#include <algorithm>

#include "quic/base/string_number_conversions.h"
#include "quic/base/string_printf.h"

namespace net {

std::string QuicTextUtils::HexEncode(base::StringPiece data) {
  return base::HexEncode(data.data(), data.size());
}

std::string QuicTextUtils::HexDump(base::StringPiece binary_input) {
  const int kBytesPerLine = 16;
  int offset = 0;
  const char* p = binary_input.data();
  int bytes_remaining = static_cast<int>(binary_input.size());
  std::string s;
  while (bytes_remaining > 0) {
    const int line_bytes = std::min(bytes_remaining, kBytesPerLine);
    base::StringAppendF(&s, "0x%04x:  ", offset);
    for (int i = 0; i < kBytesPerLine; ++i) {
      if (i < line_bytes) {
        // The cast stops a byte such as 0xff from being sign-extended and printed as ffffffff.
        base::StringAppendF(&s, "%02x", static_cast<unsigned char>(p[i]));
      } else {
        // Blanks stand in for absent bytes so that the text column lines up on a short last line.
        s += "  ";
      }
      if (i % 2) s += ' ';
    }
    s += ' ';
    for (int i = 0; i < line_bytes; ++i) {
      unsigned char c = static_cast<unsigned char>(p[i]);
      s += (c > 32 && c < 127) ? static_cast<char>(c) : '.';
    }
    bytes_remaining -= line_bytes;
    offset += line_bytes;
    p += line_bytes;
    s += '\n';
  }
  return s;
}

}  // namespace net
