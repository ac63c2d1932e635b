/*
 * Builds the client's request bodies and checks the box's replies for two pairings, with a session
 * struct carrying what one step leaves for the next. The calls have to run as M1 client, M1
 * server, then M2 and M3 alike, because later steps read keys, seeds and proofs stored by earlier
 * ones. The method value is 1 for the key agreement and 2 for the password pairing, and the
 * client's stages are 1, 3 and 5. Both pairings end in deriveSessionContexts, which turns the two
 * seeds and the shared secret into the socket's ciphers.
 */
#include "casting/link/pairing.h"

#include <mbedtls/aes.h>
#include <sodium.h>

#include <cstring>

#include "casting/link/link_settings.h"
#include "casting/link/tlv_box.h"
#include "casting/session/miv_log.h"

namespace casting {

namespace {

// Lets a unique_ptr own the box, so the early returns below release it; a null box never reaches
// the deleter.
struct TlvFree {
  void operator()(tlv_box* b) const { tlv_box_destroy_mv(b); }
};
using Tlv = std::unique_ptr<tlv_box, TlvFree>;

// A reply check's common part: the body parses, and types 1 (method) and 2
// (stage) are there. Their values are not compared.
Tlv openReply(const char* op, const Bytes& reply) {
  // The size is tested before the cast, as a length above INT32_MAX would not survive the
  // conversion to int32_t.
  Tlv box(reply.size() <= static_cast<size_t>(INT32_MAX)
              ? tlv_box_parse_mv(reply.data(), static_cast<int32_t>(reply.size()))
              : nullptr);
  if (!box) {
    MIV_ERROR(std::string(op) + ",data content check failed!!");
    return nullptr;
  }
  // One byte of room is enough for method and stage; a longer value fails the reply just as a
  // missing one does.
  uint8_t b[1];
  int32_t cap = 1;
  if (tlv_box_get_bytes_mv(box.get(), 1, b, &cap) != 0) {
    MIV_ERROR(std::string(op) + ",data get type failed!!");
    return nullptr;
  }
  // The call writes a length back through cap, so the room has to be set again before the second
  // read.
  cap = 1;
  if (tlv_box_get_bytes_mv(box.get(), 2, b, &cap) != 0) {
    MIV_ERROR(std::string(op) + ",data get stage failed!!");
    return nullptr;
  }
  return box;
}

// Reads a payload type into `out` (zero-filled to `capacity`); false, with
// the parse failure logged, when absent or larger.
bool readPayload(const char* op, const tlv_box* box, int32_t type, uint8_t* out, int32_t capacity,
                 int32_t* length = nullptr) {
  int32_t cap = capacity;
  if (tlv_box_get_bytes_mv(box, type, out, &cap) != 0) {
    MIV_ERROR(std::string(op) + ",data parse data failed!!");
    return false;
  }
  // cap went in as the room and comes back as the payload's length, which callers need for values
  // of varying size such as B and the salt.
  if (length) *length = cap;
  return true;
}

void random32(uint8_t* out) { randombytes_buf(out, 32); }

}  // namespace

// Wiping the whole object works because it holds nothing but plain byte arrays. A member that owns
// memory, such as a vector, would have its pointers zeroed before its own destructor ran.
PairSession::~PairSession() { sodium_memzero(this, sizeof *this); }

// Wipes field by field, since the vectors and the client pointer must stay intact for their own
// destructors. An empty K is skipped because its data pointer may be null.
SrpAuthSession::~SrpAuthSession() {
  sodium_memzero(password.data(), password.size());
  if (!K.empty()) sodium_memzero(K.data(), K.size());
}

// Any failed step gives nullopt, so a partly filled body is never returned. The bytes are copied
// out because the box is destroyed on return.
std::optional<Bytes> buildTlv(const std::vector<TlvItem>& items) {
  Tlv box(tlv_box_create());
  if (!box) return std::nullopt;
  for (auto& item : items)
    if (tlv_box_putobject(box.get(), item.type, item.value.data(),
                          static_cast<int32_t>(item.value.size())) != 0)
      return std::nullopt;
  if (tlv_box_serialize(box.get()) != 0) return std::nullopt;
  const uint8_t* buf = tlv_box_get_buffer(box.get());
  return Bytes(buf, buf + tlv_box_get_size(box.get()));
}

// The label goes in without its terminating zero, and the library's result of 1 becomes true.
bool deriveLabelled(const uint8_t* input, int length, const char* label, uint8_t* out,
                    int outLength) {
  return derive_shared_key(input, length, reinterpret_cast<const uint8_t*>(label),
                           static_cast<int>(std::strlen(label)), out, outLength) == 1;
}

// Key and nonce come from the same t and differ by label alone. The client's seed goes in before
// the box's; swapping them would give other keys than the box has.
bool deriveSessionKeys(const uint8_t clientSeed[32], const uint8_t boxSeed[32],
                       const uint8_t secret[32], const char* keyLabel, const char* nonceLabel,
                       uint8_t key[32], uint8_t nonce[32]) {
  uint8_t t[32], t2[32];
  if (hdkf_sha512(clientSeed, 32, boxSeed, 32, t, 32) != 1) return false;
  for (int i = 0; i < 2; ++i) {
    // The result goes to t2 first so that the call does not write over the t it is reading.
    if (hdkf_sha512(secret, 32, t, 32, t2, 32) != 1) return false;
    std::memcpy(t, t2, 32);
  }
  bool ok = hdkf_sha512(t, 32, reinterpret_cast<const uint8_t*>(keyLabel),
                        static_cast<int>(std::strlen(keyLabel)), key, 32) == 1 &&
            hdkf_sha512(t, 32, reinterpret_cast<const uint8_t*>(nonceLabel),
                        static_cast<int>(std::strlen(nonceLabel)), nonce, 32) == 1;
  sodium_memzero(t, sizeof t);
  sodium_memzero(t2, sizeof t2);
  return ok;
}

// The outputs are assigned only after both contexts exist, so a failure leaves the caller's
// contexts as they were. Either output pointer may be null, and that context is then freed here.
bool deriveSessionContexts(const uint8_t clientSeed[32], const uint8_t boxSeed[32],
                           const uint8_t secret[32], const char* keyLabel, const char* nonceLabel,
                           ChachaContext* ctx, ChachaContext* dctx) {
  uint8_t key[32], nonce[32];
  if (!deriveSessionKeys(clientSeed, boxSeed, secret, keyLabel, nonceLabel, key, nonce))
    return false;
  ChachaContext send(ssl_chacha_setup(key, 32, nonce)), receive(ssl_chacha_setup(key, 32, nonce));
  sodium_memzero(key, sizeof key);
  sodium_memzero(nonce, sizeof nonce);
  if (!send || !receive) return false;
  if (ctx) *ctx = std::move(send);
  if (dctx) *dctx = std::move(receive);
  return true;
}

// There is no padding: the length has to be a multiple of 16, which mbedtls checks, and the output
// is as long as the input. Both callers pass a 64-byte signature, which is four blocks.
bool aes128Cbc(bool encrypt, const uint8_t key[16], const uint8_t iv[16], const uint8_t* in,
               uint8_t* out, size_t length) {
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  // mbedtls advances the IV in place while chaining, so it works on a copy and the caller's IV
  // stays unchanged.
  uint8_t ivCopy[16];
  std::memcpy(ivCopy, iv, 16);
  int rc =
      encrypt ? mbedtls_aes_setkey_enc(&aes, key, 128) : mbedtls_aes_setkey_dec(&aes, key, 128);
  if (rc == 0)
    rc = mbedtls_aes_crypt_cbc(&aes, encrypt ? MBEDTLS_AES_ENCRYPT : MBEDTLS_AES_DECRYPT, length,
                               ivCopy, in, out);
  mbedtls_aes_free(&aes);
  return rc == 0;
}

// Starts the key agreement with a fresh signing pair and client seed, both kept in the state for
// later steps. Item 3 is 64 bytes: the public key in bytes 0 to 31 and the seed in bytes 32 to 63.
std::optional<Bytes> MVShakeHandsTool::shakeHandsEcdhM1Client(PairSession& s) {
  uint8_t seed[32];
  random32(seed);
  crypto_sign_seed_keypair(s.clientEdPublic.data(), s.clientEdPrivate.data(), seed);
  // The signing key can be rebuilt from this seed, so it is wiped as soon as the pair exists.
  sodium_memzero(seed, sizeof seed);
  random32(s.clientSeed.data());
  Bytes key(s.clientEdPublic.begin(), s.clientEdPublic.end());
  key.insert(key.end(), s.clientSeed.begin(), s.clientSeed.end());
  return buildTlv({{0, {0x00, 0x01, 0x00, 0x01}}, {1, {1}}, {2, {1}}, {3, key}});
}

// Splits the 64-byte payload the way M1 client builds its own. M2 server verifies the signature
// with boxEdPublic, and M3 server expects boxSeed to come back.
bool MVShakeHandsTool::shakeHandsEcdhM1Server(PairSession& s, const Bytes& reply) {
  const char* op = "shakeHandsEcdhM1Server";
  Tlv box = openReply(op, reply);
  if (!box) return false;
  uint8_t v[64];
  if (!readPayload(op, box.get(), 3, v, 64)) return false;
  std::memcpy(s.boxEdPublic.data(), v, 32);
  std::memcpy(s.boxSeed.data(), v + 32, 32);
  return true;
}

// Makes the second key pair, the one for the key agreement. clientXPrivate has to stay in the
// state until M2 server has computed the shared secret.
std::optional<Bytes> MVShakeHandsTool::shakeHandsEcdhM2Client(PairSession& s) {
  random32(s.clientXPrivate.data());
  crypto_scalarmult_base(s.clientXPublic.data(), s.clientXPrivate.data());
  Bytes keys(s.clientXPublic.begin(), s.clientXPublic.end());
  keys.insert(keys.end(), s.clientEdPublic.begin(), s.clientEdPublic.end());
  return buildTlv({{1, {1}}, {2, {3}}, {4, keys}});
}

// Payload 4 is 96 bytes: the box's X25519 key, then its encrypted 64-byte signature. The shared
// secret must be computed first, because the key and IV that open the signature are derived from
// it.
bool MVShakeHandsTool::shakeHandsEcdhM2Server(PairSession& s, const Bytes& reply) {
  const char* op = "shakeHandsEcdhM2Server";
  Tlv box = openReply(op, reply);
  if (!box) return false;
  uint8_t v[96];
  if (!readPayload(op, box.get(), 4, v, 96)) return false;
  std::memcpy(s.boxXPublic.data(), v, 32);
  // X25519 of a small-order key is the all-zero value; the library says so
  // by its result instead of writing it.
  if (crypto_scalarmult(s.sharedSecret.data(), s.clientXPrivate.data(), s.boxXPublic.data()) != 0)
    s.sharedSecret.fill(0);
  uint8_t key[16], iv[16], signature[64];
  bool ok = deriveLabelled(s.sharedSecret.data(), 32, "TOLM-VERIFY_SIGNATURE-KEY", key, 16) &&
            deriveLabelled(s.sharedSecret.data(), 32, "TOLM-VERIFY-SIGNATURE-NONCE", iv, 16) &&
            aes128Cbc(false, key, iv, v + 32, signature, 64);
  if (ok) {
    uint8_t message[64];
    // The box signs its own X25519 key followed by the client's. M3 client signs the same two keys
    // in the opposite order, so neither signature can stand in for the other.
    std::memcpy(message, s.boxXPublic.data(), 32);
    std::memcpy(message + 32, s.clientXPublic.data(), 32);
    ok = crypto_sign_verify_detached(signature, message, 64, s.boxEdPublic.data()) == 0;
    if (ok) MIV_INFO("verify_signature,check ok!!");
  }
  sodium_memzero(key, sizeof key);
  if (!ok) MIV_ERROR("shakeHandsEcdhM2Server,data Verify signature failed");
  return ok;
}

// Needs boxXPublic and sharedSecret from M2 server. The signature over both X25519 keys proves
// possession of the signing key sent in M1, and it travels encrypted under a key from the shared
// secret.
std::optional<Bytes> MVShakeHandsTool::shakeHandsEcdhM3Client(PairSession& s) {
  uint8_t message[64], signature[64], key[16], iv[16];
  std::memcpy(message, s.clientXPublic.data(), 32);
  std::memcpy(message + 32, s.boxXPublic.data(), 32);
  crypto_sign_detached(signature, nullptr, message, 64, s.clientEdPrivate.data());
  Bytes sealed(64);
  // The label bytes are input to the derivation, so their uneven spelling has to stay: evening out
  // a prefix or an underscore would change the key or the IV.
  bool ok = deriveLabelled(s.sharedSecret.data(), 32, "TOLM-VERIFY_IDENTITY-KEY", key, 16) &&
            deriveLabelled(s.sharedSecret.data(), 32, "TOLN-VERIFY-IDENTITY-NONCE", iv, 16) &&
            aes128Cbc(true, key, iv, signature, sealed.data(), 64);
  sodium_memzero(key, sizeof key);
  if (!ok) return std::nullopt;
  return buildTlv({{1, {1}}, {2, {5}}, {5, sealed}});
}

// The box must return the seed it sent in M1. On a match, both seeds and the shared secret yield
// the contexts.
bool MVShakeHandsTool::shakeHandsEcdhM3Server(PairSession& s, const Bytes& reply,
                                              ChachaContext* ctx, ChachaContext* dctx) {
  const char* op = "shakeHandsEcdhM3Server";
  Tlv box = openReply(op, reply);
  if (!box) return false;
  uint8_t seed[32];
  if (!readPayload(op, box.get(), 5, seed, 32)) return false;
  // sodium_memcmp takes the same time wherever the first difference lies.
  if (sodium_memcmp(seed, s.boxSeed.data(), 32) != 0) {
    MIV_ERROR("shakeHandsEcdhM3Server,data salt parse Verify failed!!");
    return false;
  }
  return deriveSessionContexts(s.clientSeed.data(), s.boxSeed.data(), s.sharedSecret.data(),
                               "TOLM-IDENTITY-KEY", "TOLM-IDENTITY-NONCE", ctx, dctx);
}

// Modes 1 and 2 expect the caller to have filled in the password already, and it is left alone.
// Other modes take the default password. The mode is also the third byte of item 0: mode 2 sends
// 00 02 02 01, mode 0 sends 00 02 00 01.
std::optional<Bytes> MVAuthHandsTool::shakeHandsSrpM1Client(SrpAuthSession& s) {
  uint8_t m = 0;
  if (s.passwordMode == 1 || s.passwordMode == 2) {
    m = static_cast<uint8_t>(s.passwordMode);
  } else {
    std::string pw = LinkSettings::current().defaultPairingPassword;
    s.password.fill(0);
    // Copying at most 63 bytes into the zeroed field keeps the terminating zero that setPassword
    // relies on.
    std::memcpy(s.password.data(), pw.data(), std::min(pw.size(), s.password.size() - 1));
  }
  s.user.fill(0);
  std::memcpy(s.user.data(), kSrpUser, std::strlen(kSrpUser));
  Bytes pin{'p', 'i', 'n', 0};
  // The terminating zero is sent too, so the nine-character name takes ten bytes.
  Bytes user(kSrpUser, kSrpUser + std::strlen(kSrpUser) + 1);
  return buildTlv({{0, {0x00, 0x02, m, 0x01}}, {1, {2}}, {2, {1}}, {3, pin}, {4, user}});
}

// Takes the box's public value and salt and does the whole client calculation here, leaving A, K
// and clientProof for the next steps. The user name and password must already be set by M1 client.
bool MVAuthHandsTool::shakeHandsSrpM1Server(SrpAuthSession& s, const Bytes& reply) {
  const char* op = "shakeHandsSrpM1Server";
  Tlv box = openReply(op, reply);
  if (!box) return false;
  uint8_t B[512], salt[32];
  int32_t bLength = 0, saltLength = 0;
  if (!readPayload(op, box.get(), 5, B, 512, &bLength) ||
      !readPayload(op, box.get(), 6, salt, 32, &saltLength))
    return false;
  s.B.assign(B, B + bLength);
  s.salt.assign(salt, salt + saltLength);
  s.client = std::make_unique<srp::Client>();
  if (!s.client->setUsername(s.user.data())) {
    MIV_ERROR("auth_session_setup,set username failed!!\n");
    return false;
  }
  if (!s.client->setParams(srp::group2048(), s.salt)) {
    MIV_ERROR("auth_session_setup,set params failed!!\n");
    return false;
  }
  if (!s.client->setPassword(s.password.data())) {
    MIV_ERROR("auth_session_setup,set password failed!!\n");
    return false;
  }
  auto A = s.client->genPub();
  if (!A) {
    MIV_ERROR("SRP_gen_pub failed\n");
    return false;
  }
  s.A = *A;
  if (!s.client->computeKey(s.B)) {
    MIV_ERROR("compute_key (client) failed\n");
    return false;
  }
  // K and the proof are taken only after computeKey has accepted the box's public value.
  s.K = s.client->K();
  auto M1 = s.client->respond();
  if (!M1) {
    MIV_ERROR("auth_session_verify_m1,create response failed!!\n");
    return false;
  }
  s.clientProof = *M1;
  return true;
}

// Empty fields mean M1 server has not succeeded, so there is nothing to send.
std::optional<Bytes> MVAuthHandsTool::shakeHandsSrpM2Client(SrpAuthSession& s) {
  if (s.A.empty() || s.clientProof.empty()) return std::nullopt;
  return buildTlv({{1, {2}}, {2, {3}}, {5, s.A}, {8, s.clientProof}});
}

// Checks the box's proof with the client object made in M1 server; without that object the result
// is false.
bool MVAuthHandsTool::shakeHandsSrpM2Server(SrpAuthSession& s, const Bytes& reply) {
  const char* op = "shakeHandsSrpM2Server";
  Tlv box = openReply(op, reply);
  if (!box) return false;
  uint8_t proof[64];
  int32_t length = 0;
  if (!readPayload(op, box.get(), 8, proof, 64, &length)) return false;
  s.boxProof.assign(proof, proof + length);
  return s.client && s.client->verify(s.boxProof);
}

namespace {
// The key-confirmation key and nonce, from the whole session key K.
bool atvKeys(const Bytes& K, uint8_t key[32], uint8_t nonce[32]) {
  return !K.empty() &&
         deriveLabelled(K.data(), static_cast<int>(K.size()), "TOLM-VERIFY_ATV-KEY", key, 32) &&
         deriveLabelled(K.data(), static_cast<int>(K.size()), "TOLN-VERIFY-ATV-NONCE", nonce, 32);
}

// Takes up to 32 bytes from each side. Callers check both sizes first, because they then treat the
// result as exactly 64 bytes.
Bytes first32(const Bytes& a, const Bytes& b) {
  Bytes out(a.begin(), a.begin() + std::min<size_t>(32, a.size()));
  out.insert(out.end(), b.begin(), b.begin() + std::min<size_t>(32, b.size()));
  return out;
}
}  // namespace

// Seals the first 32 bytes of A and of B under keys from K. The encryption works in place, so
// message holds the ciphertext when it goes out as item 9.
std::optional<Bytes> MVAuthHandsTool::shakeHandsSrpM3Client(SrpAuthSession& s) {
  uint8_t key[32], nonce[32];
  if (s.A.size() < 32 || s.B.size() < 32 || !atvKeys(s.K, key, nonce)) return std::nullopt;
  Bytes message = first32(s.A, s.B);
  ChachaContext ctx(ssl_chacha_setup(key, 32, nonce));
  sodium_memzero(key, sizeof key);
  Bytes tag(16);
  if (!ctx || ssl_chacha_encrypt(ctx.get(), message.data(), 64, tag.data(), 16) != 0)
    return std::nullopt;
  // This seed is drawn here, not in M1, so M3 server depends on this call having run.
  random32(s.clientSeed.data());
  return buildTlv({{1, {2}},
                   {2, {5}},
                   {9, message},
                   {10, tag},
                   {11, Bytes(s.clientSeed.begin(), s.clientSeed.end())}});
}

bool MVAuthHandsTool::shakeHandsSrpM3Server(SrpAuthSession& s, const Bytes& reply,
                                            ChachaContext* ctx, ChachaContext* dctx) {
  const char* op = "shakeHandsSrpM3Server";
  Tlv box = openReply(op, reply);
  if (!box) return false;
  uint8_t sealed[64], tag[16], seed[32];
  int32_t sealedLength = 0;
  if (!readPayload(op, box.get(), 9, sealed, 64, &sealedLength) ||
      !readPayload(op, box.get(), 10, tag, 16) || !readPayload(op, box.get(), 11, seed, 32))
    return false;
  uint8_t key[32], nonce[32];
  // K must have 32 bytes here, as deriveSessionContexts reads that many from it as the secret.
  if (s.A.size() < 32 || s.B.size() < 32 || s.K.size() < 32 || !atvKeys(s.K, key, nonce))
    return false;
  ChachaContext check(ssl_chacha_setup(key, 32, nonce));
  if (!check || ssl_chacha_decrypt(check.get(), sealed, 64, tag) != 0) {
    MIV_ERROR("auth_session_verify_m2,sig_message decrypt failed!!");
    return false;
  }
  // The box's message has B first and A second, the reverse of the client's, so a plain echo of
  // the client's message does not match.
  Bytes expected = first32(s.B, s.A);
  if (sodium_memcmp(sealed, expected.data(), 64) != 0) return false;
  // The box's seed is stored only once its message has been decrypted and compared.
  std::memcpy(s.boxSeed.data(), seed, 32);
  sodium_memzero(key, sizeof key);
  return deriveSessionContexts(s.clientSeed.data(), s.boxSeed.data(), s.K.data(),
                               "TOLM-AUTH_IDENTITY-KEY", "TOLM-AUTH_IDENTITY-NONCE", ctx, dctx);
}

}  // namespace casting
