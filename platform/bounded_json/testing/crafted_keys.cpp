#include "platform/bounded_json/testing/crafted_keys.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

namespace bounded_json::testing {
namespace {

// The standard library's string hash takes the text in 8-byte words w, each turned into
// T(w) = mix(w * kMul) * kMul, with mix(v) = v ^ (v >> 47), and folds them in as
// h = (h ^ T(w)) * kMul. Multiplying by the odd kMul turns a flip of the top bit into a flip of
// the top bit, so two words whose T differ only there leave h differing only there, and a second
// such pair in the next word flips it back: each 16-byte piece then has two forms that leave h
// as it was, whatever came before.
constexpr uint64_t kMul = (uint64_t{0xc6a4a793} << 32) + 0x5bd1e995;
constexpr uint64_t kTop = uint64_t{1} << 63;

uint64_t mix(uint64_t v) { return v ^ (v >> 47); }  // its own inverse
uint64_t inverseOf(uint64_t odd) {
  uint64_t inverse = odd;  // Newton's iteration doubles the right bits each time
  for (int i = 0; i < 6; ++i) inverse *= 2 - odd * inverse;
  return inverse;
}
uint64_t wordHash(uint64_t w) { return mix(w * kMul) * kMul; }
uint64_t wordOfHash(uint64_t t) {
  static const uint64_t inverse = inverseOf(kMul);
  return mix(t * inverse) * inverse;
}

// Words of ASCII bytes: a JSON text can give any of them (a control character, a quote, a
// backslash as an escape). Of the pairs below, at most one word can be printable: the second is
// the first plus one of two constants, whose top byte makes the pair's top bytes 0x80 apart.
bool ascii(uint64_t word) { return (word & 0x8080808080808080) == 0; }

uint64_t randomAscii(std::mt19937_64& random) { return random() & 0x7f7f7f7f7f7f7f7f; }

// Two ASCII words whose hashes differ only in the top bit.
std::pair<uint64_t, uint64_t> topBitPair(std::mt19937_64& random) {
  while (true) {
    const uint64_t a = randomAscii(random);
    const uint64_t b = wordOfHash(wordHash(a) ^ kTop);
    if (ascii(b)) return {a, b};
  }
}

void append(std::string& text, uint64_t word) {
  char bytes[8];
  std::memcpy(bytes, &word, sizeof bytes);  // little-endian, as the hash loads it
  text.append(bytes, sizeof bytes);
}

}  // namespace

std::vector<std::string> hashSharingKeys(int bits) {
  if (bits < 0 || bits > 24) throw std::invalid_argument("hashSharingKeys: bits outside 0..24");
  std::mt19937_64 random(20270102);
  // Each piece: its first form, and the second that leaves the hash where the first does.
  std::vector<std::pair<std::string, std::string>> pieces;
  for (int i = 0; i < bits; ++i) {
    const auto [a1, b1] = topBitPair(random);
    const auto [a2, b2] = topBitPair(random);
    std::string first, second;
    append(first, a1);
    append(first, a2);
    append(second, b1);
    append(second, b2);
    pieces.emplace_back(std::move(first), std::move(second));
  }
  std::vector<std::string> keys(size_t{1} << bits);
  for (size_t k = 0; k < keys.size(); ++k) {
    for (int i = 0; i < bits; ++i) keys[k] += (k >> i) & 1 ? pieces[i].second : pieces[i].first;
  }
  return keys;
}

std::vector<std::string> randomKeys(size_t count, size_t length, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::string> keys(count);
  for (size_t k = 0; k < count; ++k) {
    // The position first keeps the keys apart.
    keys[k] = std::to_string(k) + ":";
    while (keys[k].size() < length) keys[k] += static_cast<char>(random() & 0x7f);
  }
  return keys;
}

std::string objectOf(const std::vector<std::string>& keys) {
  std::string text = "{";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i) text += ',';
    text += '"';
    for (const char c : keys[i]) {
      if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
        text += escape;
      } else {
        text += c;
      }
    }
    text += "\":" + std::to_string(i);
  }
  return text + "}";
}

}  // namespace bounded_json::testing
