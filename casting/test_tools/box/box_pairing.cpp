#include "casting/test_tools/box/box_pairing.h"

#include <sodium.h>

#include <cstring>
#include <memory>

#include "casting/link/tlv_box.h"

namespace casting::box {

namespace {
struct TlvFree {
  void operator()(tlv_box* b) const { tlv_box_destroy_mv(b); }
};
using Tlv = std::unique_ptr<tlv_box, TlvFree>;

Tlv parse(const Bytes& body) {
  return Tlv(tlv_box_parse_mv(body.data(), static_cast<int32_t>(body.size())));
}

std::optional<Bytes> value(const tlv_box* box, int32_t type) {
  const uint8_t* p = nullptr;
  int32_t n = 0;
  if (tlv_box_get_bytes_mv_ptr(box, type, &p, &n) != 0) return std::nullopt;
  return Bytes(p, p + n);
}

Bytes first32(const Bytes& a, const Bytes& b) {
  Bytes out(a.begin(), a.begin() + 32);
  out.insert(out.end(), b.begin(), b.begin() + 32);
  return out;
}

bool atvKeys(const Bytes& K, uint8_t key[32], uint8_t nonce[32]) {
  return deriveLabelled(K.data(), static_cast<int>(K.size()), "TOLM-VERIFY_ATV-KEY", key, 32) &&
         deriveLabelled(K.data(), static_cast<int>(K.size()), "TOLN-VERIFY-ATV-NONCE", nonce, 32);
}
}  // namespace

BoxPairing::BoxPairing(std::string screenCode, std::string defaultPassword, PairingFaults faults)
    : screenCode_(std::move(screenCode)),
      defaultPassword_(std::move(defaultPassword)),
      faults_(faults) {}

std::optional<Bytes> BoxPairing::handleSetup(const Bytes& body) {
  Tlv box = parse(body);
  if (!box) return std::nullopt;
  auto method = value(box.get(), 1);
  auto head = value(box.get(), 0);
  if (!method || method->size() != 1 || !head || head->size() != 4) return std::nullopt;
  if ((*method)[0] == 2) {
    srp_ = true;
    uint8_t mode = (*head)[2];
    password_ = (mode == 1 || mode == 2) ? screenCode_ : defaultPassword_;
    auto user = value(box.get(), 4);
    if (!user || user->empty() || user->back() != 0) return std::nullopt;
    std::string name(reinterpret_cast<const char*>(user->data()));
    salt_.assign(16, 0);
    randombytes_buf(salt_.data(), salt_.size());
    verifier_ = srp::computeVerifier(srp::group2048(), srp::computeX(salt_, name, password_));
    b_.assign(32, 0);
    randombytes_buf(b_.data(), b_.size());
    B_ = srp::computePublicB(srp::group2048(), verifier_, b_);
    return buildTlv({{1, {2}}, {2, {2}}, {5, B_}, {6, salt_}});
  }
  auto key = value(box.get(), 3);
  if (!key || key->size() != 64) return std::nullopt;
  std::memcpy(clientEdPublic_.data(), key->data(), 32);
  std::memcpy(clientSeed_.data(), key->data() + 32, 32);
  uint8_t seed[32];
  randombytes_buf(seed, 32);
  crypto_sign_seed_keypair(boxEdPublic_.data(), boxEdPrivate_.data(), seed);
  randombytes_buf(boxSeed_.data(), 32);
  Bytes reply(boxEdPublic_.begin(), boxEdPublic_.end());
  reply.insert(reply.end(), boxSeed_.begin(), boxSeed_.end());
  return buildTlv({{1, {1}}, {2, {2}}, {3, reply}});
}

std::optional<Bytes> BoxPairing::handleVerify(const Bytes& body) {
  Tlv box = parse(body);
  if (!box) return std::nullopt;
  if (srp_) {
    auto A = value(box.get(), 5);
    auto M1 = value(box.get(), 8);
    if (!A || !M1 || srp::unsafePublicValue(srp::group2048(), *A)) return std::nullopt;
    A_ = *A;
    Bytes u = srp::computeU(srp::group2048(), A_, B_);
    K_ = srp::interleaveKey(srp::serverPremaster(srp::group2048(), A_, verifier_, u, b_));
    // With a wrong code the box's own proof simply does not match the
    // sender's, which the sender finds when it checks M2.
    Bytes M2 = srp::proofM2(A_, *M1, K_);
    return buildTlv({{1, {2}}, {2, {4}}, {8, M2}});
  }
  auto keys = value(box.get(), 4);
  if (!keys || keys->size() != 64) return std::nullopt;
  std::memcpy(clientXPublic_.data(), keys->data(), 32);
  randombytes_buf(boxXPrivate_.data(), 32);
  crypto_scalarmult_base(boxXPublic_.data(), boxXPrivate_.data());
  if (crypto_scalarmult(shared_.data(), boxXPrivate_.data(), clientXPublic_.data()) != 0)
    return std::nullopt;
  uint8_t message[64], signature[64], key[16], iv[16];
  const auto& firstKey = faults_.signOtherOrder ? clientXPublic_ : boxXPublic_;
  const auto& secondKey = faults_.signOtherOrder ? boxXPublic_ : clientXPublic_;
  std::memcpy(message, firstKey.data(), 32);
  std::memcpy(message + 32, secondKey.data(), 32);
  crypto_sign_detached(signature, nullptr, message, 64, boxEdPrivate_.data());
  Bytes reply(boxXPublic_.begin(), boxXPublic_.end());
  reply.resize(96);
  if (!deriveLabelled(shared_.data(), 32, "TOLM-VERIFY_SIGNATURE-KEY", key, 16) ||
      !deriveLabelled(shared_.data(), 32, "TOLM-VERIFY-SIGNATURE-NONCE", iv, 16) ||
      !aes128Cbc(true, key, iv, signature, reply.data() + 32, 64))
    return std::nullopt;
  return buildTlv({{1, {1}}, {2, {4}}, {4, reply}});
}

std::optional<Bytes> BoxPairing::handleVerifySecond(const Bytes& body) {
  Tlv box = parse(body);
  if (!box) return std::nullopt;
  uint8_t key[32], nonce[32];
  if (srp_) {
    auto sealed = value(box.get(), 9);
    auto tag = value(box.get(), 10);
    auto seed = value(box.get(), 11);
    // The confirmation holds the first 32 bytes of each public value: a
    // shorter A (the sender's a = 1 gives A = g) has none to compare.
    if (!sealed || sealed->size() != 64 || !tag || tag->size() != 16 || !seed ||
        seed->size() != 32 || A_.size() < 32 || B_.size() < 32 || K_.empty() ||
        !atvKeys(K_, key, nonce))
      return std::nullopt;
    ChachaContext open(ssl_chacha_setup(key, 32, nonce));
    Bytes plain = *sealed;
    if (ssl_chacha_decrypt(open.get(), plain.data(), 64, tag->data()) != 0 ||
        plain != first32(A_, B_))
      return std::nullopt;
    Bytes mine = first32(B_, A_), myTag(16);
    ChachaContext seal(ssl_chacha_setup(key, 32, nonce));
    ssl_chacha_encrypt(seal.get(), mine.data(), 64, myTag.data(), 16);
    randombytes_buf(boxSeed_.data(), 32);
    if (!deriveSessionContexts(seed->data(), boxSeed_.data(), K_.data(), "TOLM-AUTH_IDENTITY-KEY",
                               "TOLM-AUTH_IDENTITY-NONCE", &send_, &receive_))
      return std::nullopt;
    Bytes seedOut(boxSeed_.begin(), boxSeed_.end());
    return buildTlv({{1, {2}}, {2, {6}}, {9, mine}, {10, myTag}, {11, seedOut}});
  }
  auto sealed = value(box.get(), 5);
  if (!sealed || sealed->size() != 64) return std::nullopt;
  uint8_t aesKey[16], iv[16], signature[64], message[64];
  if (!deriveLabelled(shared_.data(), 32, "TOLM-VERIFY_IDENTITY-KEY", aesKey, 16) ||
      !deriveLabelled(shared_.data(), 32, "TOLN-VERIFY-IDENTITY-NONCE", iv, 16) ||
      !aes128Cbc(false, aesKey, iv, sealed->data(), signature, 64))
    return std::nullopt;
  std::memcpy(message, clientXPublic_.data(), 32);
  std::memcpy(message + 32, boxXPublic_.data(), 32);
  if (crypto_sign_verify_detached(signature, message, 64, clientEdPublic_.data()) != 0)
    return std::nullopt;
  if (!deriveSessionContexts(clientSeed_.data(), boxSeed_.data(), shared_.data(),
                             "TOLM-IDENTITY-KEY", "TOLM-IDENTITY-NONCE", &send_, &receive_))
    return std::nullopt;
  Bytes seedOut(boxSeed_.begin(), boxSeed_.end());
  if (faults_.wrongLastSeed) seedOut.back() ^= 1;
  return buildTlv({{1, {1}}, {2, {6}}, {5, seedOut}});
}

}  // namespace casting::box
