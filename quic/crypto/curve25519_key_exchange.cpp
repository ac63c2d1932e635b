/*
 * Runs the X25519 key exchange on a private key and the public value derived from it. New is the
 * way to get an instance, since the constructor is private, and it returns one only when both
 * halves are filled in. CalculateSharedKey then combines them with the peer's public value.
 */
#include "quic/crypto/curve25519_key_exchange.h"

#include <openssl/crypto.h>

#include <cstring>

namespace net {

namespace {

constexpr QuicTag kC255 = MakeQuicTag('C', '2', '5', '5');

}  // namespace

Curve25519KeyExchange::~Curve25519KeyExchange() {
  ::OPENSSL_cleanse(private_key_, sizeof(private_key_));
}

Curve25519KeyExchange* Curve25519KeyExchange::New(base::StringPiece private_key) {
  if (private_key.size() != crypto::curve25519::kScalarBytes) return nullptr;
  auto* ka = new Curve25519KeyExchange();
  std::memcpy(ka->private_key_, private_key.data(), sizeof(ka->private_key_));
  if (!crypto::curve25519::ScalarBaseMult(ka->private_key_, ka->public_key_)) {
    // The destructor also wipes the private key copied in above.
    delete ka;
    return nullptr;
  }
  return ka;
}

std::string Curve25519KeyExchange::NewPrivateKey(QuicRandom* rand) {
  std::string key(crypto::curve25519::kScalarBytes, '\0');
  rand->RandBytes(key.data(), key.size());
  return key;
}

KeyExchange* Curve25519KeyExchange::NewKeyPair(QuicRandom* rand) const {
  std::string private_key = NewPrivateKey(rand);
  // New copies the key into the object, so the local string can be wiped whether or not a pair was
  // made.
  KeyExchange* pair = New(private_key);
  ::OPENSSL_cleanse(private_key.data(), private_key.size());
  return pair;
}

bool Curve25519KeyExchange::CalculateSharedKey(base::StringPiece peer_public_value,
                                               std::string* shared_key) const {
  // The peer's value comes in at any length, and the fixed-size span below requires exactly 32
  // bytes.
  if (peer_public_value.size() != crypto::curve25519::kBytes) return false;
  uint8_t result[crypto::curve25519::kBytes];
  const auto* peer = reinterpret_cast<const uint8_t*>(peer_public_value.data());
  if (!crypto::curve25519::ScalarMult(
          private_key_, public_key_,
          std::span<const uint8_t, crypto::curve25519::kBytes>(peer, crypto::curve25519::kBytes),
          result)) {
    return false;
  }
  shared_key->assign(reinterpret_cast<const char*>(result), sizeof(result));
  ::OPENSSL_cleanse(result, sizeof(result));
  return true;
}

base::StringPiece Curve25519KeyExchange::public_value() const {
  // The view points into this object and must not outlive it.
  return base::StringPiece(reinterpret_cast<const char*>(public_key_), sizeof(public_key_));
}

QuicTag Curve25519KeyExchange::tag() const { return kC255; }

}  // namespace net
