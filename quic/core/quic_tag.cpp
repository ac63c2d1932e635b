/*
 * Searches tag lists and turns a tag into text. The searches are linear and compare whole 32-bit
 * values, while the text form takes bytes from the least significant end, undoing MakeQuicTag.
 */
#include "quic/core/quic_tag.h"

#include <algorithm>
#include <cctype>

#include "quic/base/string_number_conversions.h"

namespace net {

bool ContainsQuicTag(const QuicTagVector& tag_vector, QuicTag tag) {
  return std::find(tag_vector.begin(), tag_vector.end(), tag) != tag_vector.end();
}

// Our order decides: with ours {A, B} and theirs {B, A} the result is A with index 1. On false
// neither output is written.
bool FindMutualQuicTag(const QuicTagVector& our_tags, const QuicTag* their_tags,
                       size_t num_their_tags, QuicTag* out_result, size_t* out_index) {
  if (our_tags.empty() || num_their_tags == 0) return false;
  for (QuicTag ours : our_tags) {
    for (size_t j = 0; j < num_their_tags; ++j) {
      if (ours == their_tags[j]) {
        *out_result = ours;
        if (out_index) *out_index = j;
        return true;
      }
    }
  }
  return false;
}

std::string QuicTagToString(QuicTag tag) {
  char chars[sizeof(tag)];
  bool ascii = true;
  const QuicTag orig_tag = tag;
  for (size_t i = 0; i < sizeof(chars); ++i) {
    chars[i] = static_cast<char>(tag);
    // Only the last byte may be padding: 'S','H','A',0 prints as "SHA ", while a zero byte earlier
    // sends the whole tag to the decimal form.
    if ((chars[i] == 0 || chars[i] == '\xff') && i == sizeof(chars) - 1) chars[i] = ' ';
    if (!std::isprint(static_cast<unsigned char>(chars[i]))) {
      ascii = false;
      break;
    }
    tag >>= 8;
  }
  if (ascii) return std::string(chars, sizeof(chars));
  return base::Uint64ToString(orig_tag);
}

}  // namespace net
