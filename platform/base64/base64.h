#pragma once
// Base64 as every part of the client writes and reads it (RFC 4648). Callers
// keep their own error types; this says only what is wrong and where.
#include <cstddef>
#include <string>
#include <string_view>

namespace velacord::base64 {

enum class Alphabet {
  kStandard,  // "+" and "/"
  kUrl,       // "-" and "_"
  kEither,    // both read; used where senders differ
};

enum class Padding {
  kRequired,  // the text is whole groups of four
  kOptional,  // the last group may stop short of its "="
};

enum class DecodeError {
  kNone,
  kBadCharacter,      // outside the alphabet, or "=" before the end
  kMisplacedPadding,  // "=" closing a text that is not whole groups
  kBadLength,         // a single character left over, or a short group where padding is due
};

struct DecodeResult {
  std::string bytes;  // empty unless error is kNone
  DecodeError error = DecodeError::kNone;
  size_t at = 0;  // index of the bad character for kBadCharacter
  bool ok() const { return error == DecodeError::kNone; }
};

// Padded unless `pad` is false. Encoding "+/" or "-_" as the alphabet says; kEither
// writes the standard one.
std::string encode(std::string_view bytes, Alphabet alphabet = Alphabet::kStandard,
                   bool pad = true);
size_t encodedSize(size_t byteCount, bool pad = true);

// Bits of a last short group that no byte holds are not checked: senders that
// leave them set are still read.
DecodeResult decode(std::string_view text, Alphabet alphabet = Alphabet::kStandard,
                    Padding padding = Padding::kOptional);

}  // namespace velacord::base64
