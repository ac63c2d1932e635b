#pragma once
// Base64 of the signalling envelope's "data": standard alphabet, '=' padding.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace livenet {

std::string base64_encode(const uint8_t* data, size_t length);
// The bytes, or nullopt for a character outside the alphabet, padding anywhere but at the
// end of the last group, or a single character left over. A final group without its padding
// is accepted.
std::optional<std::vector<uint8_t>> base64_decode(const std::string& text);
// The bytes of the text's leading run of alphabet characters, as the signalling server's data
// is read: decoding stops at the first '=' or the first character outside the alphabet; a last
// group of 2 or 3 characters gives 1 or 2 bytes, a single leftover character none.
std::vector<uint8_t> base64_decode_prefix(const std::string& text);

}  // namespace livenet
