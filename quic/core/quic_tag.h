// Four-character tags, first character in the least significant byte.
#ifndef QUIC_CORE_QUIC_TAG_H_
#define QUIC_CORE_QUIC_TAG_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace net {

using QuicTag = uint32_t;
using QuicTagVector = std::vector<QuicTag>;

constexpr QuicTag MakeQuicTag(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

bool ContainsQuicTag(const QuicTagVector& tag_vector, QuicTag tag);
// The first of our tags, in our order, found anywhere in theirs; its position in
// theirs goes to out_index when given.
bool FindMutualQuicTag(const QuicTagVector& our_tags, const QuicTag* their_tags,
                       size_t num_their_tags, QuicTag* out_result, size_t* out_index);
std::string QuicTagToString(QuicTag tag);

}  // namespace net

#endif  // QUIC_CORE_QUIC_TAG_H_
