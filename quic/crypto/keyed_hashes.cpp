/*
 * Makes and checks short keyed values carried in handshake and packet fields. Payload and proof
 * cookies rest on the 64-bit Mix64, client tokens on the 32-bit TokenRound chain. Fields are
 * hidden by adding a hash to them, so a checker recomputes the hash, subtracts it and compares
 * what is left; maker and checker must feed identical words in identical order. The Stk functions
 * use no key and only edit or inspect token bytes. Nothing is kept between calls.
 */
#include "quic/crypto/keyed_hashes.h"

#include <bit>
#include <cstring>
#include <vector>

namespace keyed_hashes {

namespace {

constexpr size_t kNonceTailLength = kNonceLength - 4;
constexpr uint32_t kMaxTokenAgeSeconds = 120;

uint32_t Rotl(uint32_t x, int r) { return std::rotl(x, r); }

uint32_t Final(uint32_t h, const MixKey& key) {
  h ^= h >> 16;
  h *= key.final_c1;
  h ^= h >> 13;
  h *= key.final_c2;
  h ^= h >> 16;
  return h;
}

// Runs two 32-bit lanes over the words. Lane b takes in the freshly updated a, so the lanes depend
// on each other and the order of words matters. The byte length (16 for four words) is mixed in
// before the final scrambling, and the result has b in the high half and a in the low half.
uint64_t Mix64(const MixKey& key, const uint32_t* words, size_t count) {
  uint32_t a = key.seed_a;
  uint32_t b = key.seed_b;
  for (size_t i = 0; i < count; ++i) {
    uint32_t k = words[i];
    k *= key.block_c1;
    k = Rotl(k, 15);
    k *= key.block_c2;
    a ^= k;
    a = Rotl(a, 13);
    a = a * 5 + key.add_a;
    b ^= Rotl(k, 7) ^ a;
    b = Rotl(b, 17);
    b = b * 5 + key.add_b;
  }
  const auto length = static_cast<uint32_t>(count * 4);
  a ^= length;
  b ^= length;
  a += b;
  b += a;
  a = Final(a, key);
  b = Final(b, key);
  a += b;
  b += a;
  return static_cast<uint64_t>(b) << 32 | a;
}

uint32_t ReadBigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// For n up to 8; with more, the leading bytes would be shifted out.
uint64_t ReadBigEndian(const uint8_t* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// Stores the low n bytes of v and drops the rest, so with n = 2 the value 0x10000 is written as 00
// 00.
void WriteBigEndian(uint64_t v, uint8_t* p, size_t n) {
  for (size_t i = n; i-- > 0;) {
    p[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
}

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

uint32_t TokenRound(uint32_t h, uint32_t word, uint32_t constant) {
  h ^= word ^ constant;
  // An odd number of rotations keeps the step invertible, so no input bit is lost.
  return h ^ Rotl(h, 7) ^ Rotl(h, 19);
}

}  // namespace

// Packs a into the low and b into the high half of one word: a = 1, b = 2 gives 0x00020001. The
// flag separates the two hashes that GeneratePayloadCookie takes under one key.
uint64_t PayloadCookieHash(uint64_t connection_id, uint16_t a, uint16_t b, int flag,
                           const MixKey& key) {
  const uint32_t words[] = {
      static_cast<uint32_t>(connection_id >> 32), static_cast<uint32_t>(connection_id),
      static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 16, static_cast<uint32_t>(flag)};
  return Mix64(key, words, 4);
}

uint64_t GeneratePayloadCookie(uint64_t connection_id, uint16_t p, uint16_t v, const MixKey& key) {
  const uint64_t h1 = PayloadCookieHash(connection_id, p, 0, 0, key);
  const uint64_t h2 = PayloadCookieHash(connection_id, p, p, 1, key);
  constexpr uint64_t kLow48 = (uint64_t{1} << 48) - 1;
  // The sum is cut to 48 bits so that it cannot carry into p, which sits at bit 48. Subtracting h1
  // and p from the cookie thus leaves p in the top 16 bits and this field below.
  const uint64_t field =
      ((static_cast<uint64_t>(v) << 32) + (connection_id & 0xffffffffu) + h2) & kLow48;
  return h1 + (static_cast<uint64_t>(p) << 48) + p + field;
}

uint8_t TrailerCheckByte(uint64_t cookie) {
  const auto msb = static_cast<uint8_t>(cookie >> 56);
  return static_cast<uint8_t>(msb ^ kTrailerMask);
}

uint8_t ConnectionIdCheckCode(uint64_t connection_id) {
  // The hash runs over decimal digits, not raw bytes: an ID of 0x0100000000000000 swaps to 1 and
  // is hashed as the single character "1".
  const std::string text = std::to_string(__builtin_bswap64(connection_id));
  uint32_t h = kConnectionIdCheckSeed;
  for (char c : text) h = Rotl(h, 5) ^ static_cast<uint8_t>(c);
  return static_cast<uint8_t>(h % kConnectionIdCheckModulus);
}

// Only the first kNonceLength and kProofServerConfigBytes bytes count; longer inputs are accepted
// and shorter ones give nullopt. The label, nonce and config lengths must be multiples of 4, since
// the loops read whole words and the array is sized by division.
std::optional<uint64_t> ProofCookieHash(const std::array<uint8_t, kProofCookieLabelLength>& label,
                                        std::string_view server_config, std::string_view nonce,
                                        uint16_t value, int flag, const MixKey& key) {
  if (nonce.size() < kNonceLength || server_config.size() < kProofServerConfigBytes) {
    return std::nullopt;
  }
  constexpr size_t kWords =
      kProofCookieLabelLength / 4 + kNonceLength / 4 + kProofServerConfigBytes / 4 + 2;
  uint32_t words[kWords];
  size_t n = 0;
  for (size_t i = 0; i < kProofCookieLabelLength; i += 4) words[n++] = ReadBigEndian32(&label[i]);
  for (size_t i = 0; i < kNonceLength; i += 4) words[n++] = ReadBigEndian32(Bytes(nonce) + i);
  for (size_t i = 0; i < kProofServerConfigBytes; i += 4) {
    words[n++] = ReadBigEndian32(Bytes(server_config) + i);
  }
  words[n++] = value;
  words[n++] = static_cast<uint32_t>(flag);
  return Mix64(key, words, n);
}

// Undoes MakeProofCookie from the outside in. The first hash does not depend on r, so it can be
// removed at once; the top 16 bits must then match the r sent in bytes 8 and 9, and only then does
// r key the second subtraction.
ProofCookieResult CheckProofCookie(std::string_view server_config, uint32_t version,
                                   std::string_view signature, std::string_view nonce,
                                   const MixKey& key) {
  if (signature.size() < kProofSignatureLength) return ProofCookieResult::kMalformed;
  const auto h0 = ProofCookieHash(kProofCookieLabel, server_config, nonce, 0, 0, key);
  if (!h0) return ProofCookieResult::kMalformed;
  const uint64_t b = ReadBigEndian(Bytes(signature), 8);
  const auto r = static_cast<uint16_t>(ReadBigEndian(Bytes(signature) + 8, 2));
  const uint32_t c = ReadBigEndian32(Bytes(nonce));
  const uint64_t d = b - *h0;
  if ((d >> 48) != r) return ProofCookieResult::kRandSivMismatch;
  // The dereference cannot fail, because the same inputs passed the length test for h0. Bits 48 to
  // 63 of e are leftovers of the 48-bit cut made when sealing, so only the low 48 are compared.
  const uint64_t e = d - *ProofCookieHash(kProofCookieLabel, server_config, nonce, r, 1, key);
  if (((e >> 32) & 0xffff) != (version & 0xffff)) return ProofCookieResult::kVersionMismatch;
  if (static_cast<uint32_t>(e) != c) return ProofCookieResult::kClientTokenMismatch;
  return ProofCookieResult::kValid;
}

const char* ProofCookieResultToString(ProofCookieResult result) {
  switch (result) {
    case ProofCookieResult::kValid:
      return "valid";
    case ProofCookieResult::kMalformed:
      return "proof cookie malformed";
    case ProofCookieResult::kRandSivMismatch:
      return "rand_siv mismatch";
    case ProofCookieResult::kVersionMismatch:
      return "quic_version mismatch";
    case ProofCookieResult::kClientTokenMismatch:
      return "client_token mismatch";
  }
  return "proof cookie malformed";
}

std::optional<std::string> MakeProofCookie(std::string_view server_config, uint32_t version,
                                           std::string_view nonce, uint16_t rand_siv,
                                           const MixKey& key) {
  const auto h0 = ProofCookieHash(kProofCookieLabel, server_config, nonce, 0, 0, key);
  if (!h0) return std::nullopt;
  const uint64_t h1 = *ProofCookieHash(kProofCookieLabel, server_config, nonce, rand_siv, 1, key);
  constexpr uint64_t kLow48 = (uint64_t{1} << 48) - 1;
  // Version 39 with a nonce starting 01 02 03 04 gives 0x2701020304. The whole nonce is hashed
  // too, so its token bytes must be final before this call.
  const uint64_t e = static_cast<uint64_t>(version & 0xffff) << 32 | ReadBigEndian32(Bytes(nonce));
  const uint64_t d = static_cast<uint64_t>(rand_siv) << 48 | ((e + h1) & kLow48);
  std::string signature(kProofSignatureLength, '\0');
  auto* out = reinterpret_cast<uint8_t*>(signature.data());
  // Ten bytes are filled, so kProofSignatureLength must be at least 10; further bytes stay zero.
  WriteBigEndian(d + *h0, out, 8);
  WriteBigEndian(rand_siv, out + 8, 2);
  return signature;
}

uint32_t ClientTokenHash(const std::array<uint8_t, kClientTokenLabelLength>& label,
                         uint64_t rand_count, const uint8_t* nonce_tail, uint64_t time,
                         uint32_t flag, const TokenKey& key) {
  uint32_t words[kClientTokenLabelLength / 4 + 2 + kNonceTailLength / 4 + 3];
  size_t n = 0;
  for (size_t i = 0; i < kClientTokenLabelLength; i += 4) words[n++] = ReadBigEndian32(&label[i]);
  // The 64-bit numbers go in low word first, unlike the byte strings, which are read big-endian.
  words[n++] = static_cast<uint32_t>(rand_count);
  words[n++] = static_cast<uint32_t>(rand_count >> 32);
  for (size_t i = 0; i < kNonceTailLength; i += 4) words[n++] = ReadBigEndian32(nonce_tail + i);
  words[n++] = static_cast<uint32_t>(time);
  words[n++] = static_cast<uint32_t>(time >> 32);
  words[n++] = flag;
  uint32_t h = key.seed;
  // Rotating the constant by the index makes the same word count differently at different
  // positions.
  for (size_t i = 0; i < n; ++i) h = TokenRound(h, words[i], Rotl(key.round_constant, int(i)));
  return h ^ Rotl(h, 11) ^ Rotl(h, 26);
}

// Fills the first 4 bytes of the nonce from the other 28, which must be set beforehand because
// they are hashed. The upper 16 bits carry the time modulo 65536 (70000 becomes 4464), the lower
// 16 carry token_key masked by h2, and h1 is added over both.
void SealClientToken(uint64_t rand_count, uint16_t token_key, uint64_t now_seconds,
                     std::array<uint8_t, kNonceLength>& nonce, const TokenKey& key) {
  const uint8_t* tail = nonce.data() + 4;
  const uint32_t h1 = ClientTokenHash(kClientTokenLabel, rand_count, tail, 0, 0, key);
  const uint32_t h2 = ClientTokenHash(kClientTokenLabel, rand_count, tail, now_seconds, 1, key);
  const uint32_t v = static_cast<uint32_t>(now_seconds) * 65536u + h1 + ((h2 + token_key) % 65536u);
  WriteBigEndian(v, nonce.data(), 4);
}

int CheckClientToken(std::string_view nonce, uint64_t rand_count, uint16_t token_key,
                     uint64_t now_seconds, std::string* error_details, const TokenKey& key) {
  auto fail = [error_details](const char* text) {
    if (error_details != nullptr) *error_details = text;
    return 1;
  };
  // The check reads the nonce's first 32 bytes; a shorter one would be read past its end.
  if (nonce.size() < kNonceLength) return fail("client token malformed");
  const uint8_t* tail = Bytes(nonce) + 4;
  const uint32_t v = ReadBigEndian32(Bytes(nonce));
  const uint32_t a = v - ClientTokenHash(kClientTokenLabel, rand_count, tail, 0, 0, key);
  // Only 16 bits of the time travel, so the age is taken modulo 65536: sealed at 70000 and checked
  // at 70010, (70010 - 4464) % 65536 = 10. A token one second ahead of the clock gets age 65535
  // and times out; an age of exactly 120 still passes.
  const uint32_t age = (static_cast<uint32_t>(now_seconds) - a / 65536u) % 65536u;
  if (age > kMaxTokenAgeSeconds) return fail("client token timeout");
  // now_seconds - age restores the full sealing time that h2 was made from. A token replayed 65536
  // seconds later shows the same age but restores another time, so h2 differs.
  const uint32_t h2 =
      ClientTokenHash(kClientTokenLabel, rand_count, tail, now_seconds - age, 1, key);
  if ((a - h2) % 65536u != token_key) return fail("client_token_key mismatch");
  return 0;
}

// Reduces a token of 12 to 100 bytes to its first 12, with the last two raised by one as a
// big-endian number: 01 ff becomes 02 00, and ff ff wraps to 00 00 without touching byte 9. Other
// lengths come back unchanged.
std::string StkCookie(std::string_view token) {
  if (token.size() < 12 || token.size() > 100) return std::string(token);
  std::string out(token.substr(0, 12));
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  WriteBigEndian(ReadBigEndian(p + 10, 2) + 1, p + 10, 2);
  return out;
}

// Adds the value, byte-swapped, to bytes 0 to 7 and its swapped upper half to bytes 8 to 11. A
// value of 1 raises byte 0 by one; 1 << 32 raises bytes 4 and 8. Each sum wraps within its own
// field, and the rest of the token is kept.
std::string StkWithConnectionId(std::string_view token, uint64_t value) {
  std::string out(token);
  if (token.size() < 12 || token.size() >= 100) return out;
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  const uint64_t swapped = __builtin_bswap64(value);
  WriteBigEndian(ReadBigEndian(p, 8) + swapped, p, 8);
  const uint32_t high = __builtin_bswap32(static_cast<uint32_t>(value >> 32));
  WriteBigEndian(static_cast<uint32_t>(ReadBigEndian(p + 8, 4) + high), p + 8, 4);
  return out;
}

// Tests the top bit of the ninth byte. StkWithConnectionId adds into that byte, so the answer can
// differ before and after it.
bool HasGatewayMark(std::string_view token) {
  return token.size() > 8 && (static_cast<uint8_t>(token[8]) & 0x80) != 0;
}

}  // namespace keyed_hashes
