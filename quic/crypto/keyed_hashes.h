// The library's own keyed hashes: the payload cookie stamped on every encrypted
// datagram, the proof cookie a server returns in place of a signature, the
// client token hidden in the client nonce, and the one-byte check codes. The
// client and our test server both take their constants from here; they are
// protocol configuration, not secrets.
//
// Inputs from the peer (signatures, nonces, server configs, source-address
// tokens) are taken with their lengths and checked before any byte is read.
#ifndef QUIC_CRYPTO_KEYED_HASHES_H_
#define QUIC_CRYPTO_KEYED_HASHES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keyed_hashes {

// Seeds and constants of the 64-bit multiply-rotate-xor mix (two 32-bit lanes,
// a block mix per 32-bit word and a finaliser per lane).
struct MixKey {
  uint32_t seed_a;
  uint32_t seed_b;
  uint32_t block_c1;
  uint32_t block_c2;
  uint32_t add_a;
  uint32_t add_b;
  uint32_t final_c1;
  uint32_t final_c2;
};

inline constexpr MixKey kPayloadCookieKey{0x96fc4d0b, 0x585294f5, 0xdc6a2bc3, 0x9805366d,
                                          0xb5ee0fc7, 0x86ff7d3f, 0x82daa89b, 0x514c3cf5};
inline constexpr MixKey kProofCookieKey{0x8a85dfc5, 0x280faf49, 0xaf91cb59, 0x9e846caf,
                                        0xe2c2434f, 0x2d4bc005, 0x347ea985, 0x5f704521};

// Seed and round constant of the 32-bit rotate-xor client-token hash.
struct TokenKey {
  uint32_t seed;
  uint32_t round_constant;
};
inline constexpr TokenKey kClientTokenKey{0x6a09e667, 0xbb67ae85};

inline constexpr size_t kProofCookieLabelLength = 32;  // 28 characters and 4 zero bytes
inline constexpr std::array<uint8_t, kProofCookieLabelLength> kProofCookieLabel = {
    'v', 'e', 'l', 'a', 'c', 'o', 'r', 'd', '-', 'b', 'r', 'a', 'n', 's', 'k', ' ',
    'p', 'r', 'o', 'o', 'f', ' ', 'c', 'o', 'o', 'k', 'i', 'e', 0,   0,   0,   0};
inline constexpr size_t kClientTokenLabelLength = 12;
inline constexpr std::array<uint8_t, kClientTokenLabelLength> kClientTokenLabel = {
    'b', 'r', 'a', 'n', 's', 'k', '-', 't', 'o', 'k', 'e', 'n'};

// Seed and modulus of the connection-id check code; mask of the trailer byte.
inline constexpr uint32_t kConnectionIdCheckSeed = 0x3c6ef372;
inline constexpr uint32_t kConnectionIdCheckModulus = 251;
inline constexpr uint8_t kTrailerMask = 0xa7;

// Lengths the proof and token checks need from the peer's values.
inline constexpr size_t kNonceLength = 32;
inline constexpr size_t kProofServerConfigBytes = 132;
inline constexpr size_t kProofSignatureLength = 10;

// --- payload cookie ---

// Keyed mix of the connection id's two halves, two 16-bit values and a flag.
uint64_t PayloadCookieHash(uint64_t connection_id, uint16_t a, uint16_t b, int flag,
                           const MixKey& key = kPayloadCookieKey);

// The cookie of one packet: p from the packet number, v from the first two
// encrypted bytes (the connection decides which).
uint64_t GeneratePayloadCookie(uint64_t connection_id, uint16_t p, uint16_t v,
                               const MixKey& key = kPayloadCookieKey);

// The ninth trailer byte, derived from the most significant byte of the cookie
// value the writer sends.
uint8_t TrailerCheckByte(uint64_t cookie);

// One-byte check code of a connection id (over the decimal text of the id with
// its bytes reversed).
uint8_t ConnectionIdCheckCode(uint64_t connection_id);

// --- proof cookie ---

// The keyed hash over the label, the first 32 bytes of the nonce with token,
// the first 132 bytes of the serialised server config (as big-endian words), a
// 16-bit value and a flag. Nothing when the nonce or config is too short.
std::optional<uint64_t> ProofCookieHash(const std::array<uint8_t, kProofCookieLabelLength>& label,
                                        std::string_view server_config, std::string_view nonce,
                                        uint16_t value, int flag,
                                        const MixKey& key = kProofCookieKey);

enum class ProofCookieResult {
  kValid,
  kMalformed,
  kRandSivMismatch,
  kVersionMismatch,
  kClientTokenMismatch
};

// Checks a server's 10-byte proof cookie against the config, the connection's
// version and the client's nonce with token.
ProofCookieResult CheckProofCookie(std::string_view server_config, uint32_t version,
                                   std::string_view signature, std::string_view nonce,
                                   const MixKey& key = kProofCookieKey);

// The detail text of a failed check, as the handshake reports it.
const char* ProofCookieResultToString(ProofCookieResult result);

// Server side: the proof cookie for a config, a version, the client's nonce and
// a random 16-bit value. Nothing when the inputs are too short.
std::optional<std::string> MakeProofCookie(std::string_view server_config, uint32_t version,
                                           std::string_view nonce, uint16_t rand_siv,
                                           const MixKey& key = kProofCookieKey);

// --- client token ---

// 32-bit hash over the label, the rand count, bytes 4 to 31 of the nonce, a
// time and a flag. nonce_tail must be 28 bytes.
uint32_t ClientTokenHash(const std::array<uint8_t, kClientTokenLabelLength>& label,
                         uint64_t rand_count, const uint8_t* nonce_tail, uint64_t time,
                         uint32_t flag, const TokenKey& key = kClientTokenKey);

// Hides the time and the token key in the first four bytes of a 32-byte nonce
// whose other bytes are already random.
void SealClientToken(uint64_t rand_count, uint16_t token_key, uint64_t now_seconds,
                     std::array<uint8_t, kNonceLength>& nonce,
                     const TokenKey& key = kClientTokenKey);

// Server side of the token: 0 when valid, 1 with the error text when not.
int CheckClientToken(std::string_view nonce, uint64_t rand_count, uint16_t token_key,
                     uint64_t now_seconds, std::string* error_details,
                     const TokenKey& key = kClientTokenKey);

// --- source-address token ---

// The token with its per-use counter (bytes 10 and 11) advanced: its first 12
// bytes for a token of 12 to 100 bytes, else the token unchanged.
std::string StkCookie(std::string_view token);

// Adds the byte-swapped connection id value into bytes 0 to 11; tokens shorter
// than 12 or of 100 bytes and more are returned unchanged.
std::string StkWithConnectionId(std::string_view token, uint64_t value);

// Bit 7 of byte 8 marks a token issued by a gateway; shorter tokens have none.
bool HasGatewayMark(std::string_view token);

}  // namespace keyed_hashes

#endif  // QUIC_CRYPTO_KEYED_HASHES_H_
