#pragma once
// The three-step pairings of a link socket and the states they work on:
// X25519 key agreement with Ed25519 signatures (MVShakeHandsTool) and SRP-6a
// on the box's screen code (MVAuthHandsTool). The client operations build the
// request bodies (TLV buffers); the server operations check the box's replies,
// and the last check yields the socket's two cipher contexts. Every failed
// check logs its text at error level and returns false.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "casting/link/session_cipher.h"
#include "casting/link/srp6a.h"

namespace casting {

using Bytes = std::vector<uint8_t>;

// Frees a context on scope exit; the sockets hold theirs this way.
struct ChachaContextFree {
  void operator()(ssl_chacha_ctx* ctx) const { ssl_chacha_cleanup(ctx); }
};
using ChachaContext = std::unique_ptr<ssl_chacha_ctx, ChachaContextFree>;

// X25519/Ed25519 pairing state, made zeroed at every TCP connect.
struct PairSession {
  std::array<uint8_t, 64> clientEdPrivate{};
  std::array<uint8_t, 32> clientEdPublic{};
  std::array<uint8_t, 32> boxEdPublic{};
  std::array<uint8_t, 32> clientSeed{};
  std::array<uint8_t, 32> boxSeed{};
  std::array<uint8_t, 32> clientXPublic{};
  std::array<uint8_t, 32> boxXPublic{};
  std::array<uint8_t, 32> clientXPrivate{};
  std::array<uint8_t, 32> sharedSecret{};
  ~PairSession();
};

// SRP pairing state, made zeroed at every TCP connect.
struct SrpAuthSession {
  std::unique_ptr<srp::Client> client;
  Bytes B, salt, boxProof, A, K, clientProof;
  std::array<uint8_t, 32> clientSeed{};
  std::array<uint8_t, 32> boxSeed{};
  std::array<char, 64> user{};
  std::array<char, 64> password{};
  int64_t passwordMode = 0;
  ~SrpAuthSession();
};

inline constexpr const char* kSrpUser = "TOLM_USER";

// The TLV helpers of the pairing bodies.
struct TlvItem {
  int32_t type;
  Bytes value;
};
// Items in the order they are added; laid out in reverse.
std::optional<Bytes> buildTlv(const std::vector<TlvItem>& items);

class MVShakeHandsTool {
 public:
  static std::optional<Bytes> shakeHandsEcdhM1Client(PairSession& state);
  static std::optional<Bytes> shakeHandsEcdhM2Client(PairSession& state);
  static std::optional<Bytes> shakeHandsEcdhM3Client(PairSession& state);
  static bool shakeHandsEcdhM1Server(PairSession& state, const Bytes& reply);
  static bool shakeHandsEcdhM2Server(PairSession& state, const Bytes& reply);
  static bool shakeHandsEcdhM3Server(PairSession& state, const Bytes& reply, ChachaContext* ctx,
                                     ChachaContext* dctx);
};

class MVAuthHandsTool {
 public:
  static std::optional<Bytes> shakeHandsSrpM1Client(SrpAuthSession& state);
  static std::optional<Bytes> shakeHandsSrpM2Client(SrpAuthSession& state);
  static std::optional<Bytes> shakeHandsSrpM3Client(SrpAuthSession& state);
  static bool shakeHandsSrpM1Server(SrpAuthSession& state, const Bytes& reply);
  static bool shakeHandsSrpM2Server(SrpAuthSession& state, const Bytes& reply);
  static bool shakeHandsSrpM3Server(SrpAuthSession& state, const Bytes& reply, ChachaContext* ctx,
                                    ChachaContext* dctx);
};

// Session key and nonce from the two seeds and a shared secret, as both
// methods derive them (the box derives the same): t = H(cs, bs),
// t = H(secret, t) twice, key = H(t, keyLabel), nonce = H(t, nonceLabel).
bool deriveSessionKeys(const uint8_t clientSeed[32], const uint8_t boxSeed[32],
                       const uint8_t secret[32], const char* keyLabel, const char* nonceLabel,
                       uint8_t key[32], uint8_t nonce[32]);
// The same key and nonce made into the two contexts of a socket, one to seal
// and one to open.
bool deriveSessionContexts(const uint8_t clientSeed[32], const uint8_t boxSeed[32],
                           const uint8_t secret[32], const char* keyLabel, const char* nonceLabel,
                           ChachaContext* ctx, ChachaContext* dctx);
// derive_shared_key with a text label.
bool deriveLabelled(const uint8_t* input, int length, const char* label, uint8_t* out, int outLength);
bool aes128Cbc(bool encrypt, const uint8_t key[16], const uint8_t iv[16], const uint8_t* in,
               uint8_t* out, size_t length);

}  // namespace casting
