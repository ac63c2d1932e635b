/*
 * Holds the key material of one AEAD direction in fixed buffers whose used lengths are set once,
 * at construction. SetKey and SetNoncePrefix may run in either order and may be repeated, but both
 * must succeed before the context and BuildNonce together can protect a packet. A value of the
 * wrong size is refused before any state changes.
 */
#include "quic/crypto/aead_key.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "quic/base/logging.h"
#include "quic/crypto/ssl_error.h"

namespace net {

AeadKey::AeadKey(const qssl::EVP_AEAD* aead_alg, size_t key_size, size_t auth_tag_size,
                 size_t nonce_prefix_size)
    : aead_alg_(aead_alg),
      key_size_(key_size),
      auth_tag_size_(auth_tag_size),
      nonce_prefix_size_(nonce_prefix_size) {
  QUIC_DCHECK_LE(key_size_, sizeof(key_));
  QUIC_DCHECK_LE(nonce_prefix_size_, sizeof(nonce_prefix_));
  std::memset(key_, 0, sizeof(key_));
  std::memset(nonce_prefix_, 0, sizeof(nonce_prefix_));
}

// A plain memset of memory that is about to die may be optimised away; OPENSSL_cleanse is not.
AeadKey::~AeadKey() { ::OPENSSL_cleanse(key_, sizeof(key_)); }

bool AeadKey::SetKey(base::StringPiece key) {
  QUIC_DCHECK_EQ(key.size(), key_size_);
  if (key.size() != key_size_ || key_size_ > sizeof(key_)) return false;
  std::memcpy(key_, key.data(), key.size());
  // The context may already be keyed, and init does not release what it held. If init then fails,
  // the previous key is gone too, so the object needs another successful SetKey.
  qssl::EVP_AEAD_CTX_cleanup(ctx_.get());
  if (!qssl::EVP_AEAD_CTX_init(ctx_.get(), aead_alg_, key_, key_size_, auth_tag_size_, nullptr)) {
    LogAndClearOpenSslErrors();
    return false;
  }
  return true;
}

bool AeadKey::SetNoncePrefix(base::StringPiece nonce_prefix) {
  QUIC_DCHECK_EQ(nonce_prefix.size(), nonce_prefix_size_);
  if (nonce_prefix.size() != nonce_prefix_size_ || nonce_prefix_size_ > sizeof(nonce_prefix_)) {
    return false;
  }
  std::memcpy(nonce_prefix_, nonce_prefix.data(), nonce_prefix.size());
  return true;
}

base::StringPiece AeadKey::key() const {
  // The constructor only checks the sizes, so the minimum keeps the view inside the buffer.
  return base::StringPiece(reinterpret_cast<const char*>(key_), std::min(key_size_, sizeof(key_)));
}

base::StringPiece AeadKey::nonce_prefix() const {
  if (nonce_prefix_size_ == 0) return base::StringPiece();
  return base::StringPiece(reinterpret_cast<const char*>(nonce_prefix_),
                           std::min(nonce_prefix_size_, sizeof(nonce_prefix_)));
}

size_t AeadKey::BuildNonce(QuicPacketNumber packet_number, unsigned char* out) const {
  const size_t prefix_size = nonce_prefix().size();
  std::memcpy(out, nonce_prefix_, prefix_size);
  // Both branches write the same bytes: with a 4-byte prefix, packet number 0x0102 gives the
  // prefix, then 02 01 and six zero bytes, 12 in total.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out + prefix_size, &packet_number, sizeof(packet_number));
  } else {
    for (size_t i = 0; i < sizeof(packet_number); ++i) {
      out[prefix_size + i] = static_cast<unsigned char>(packet_number >> (8 * i));
    }
  }
  return prefix_size + sizeof(packet_number);
}

void LogAndClearOpenSslErrors() {
  // ERR_get_error removes the oldest entry and returns 0 once the queue is empty. Draining it
  // keeps old errors from being blamed on a later call.
  while (unsigned long error = qssl::ERR_get_error()) {
    char buf[qssl::kErrorStringBufferSize];
    qssl::ERR_error_string_n(error, buf, sizeof(buf));
    QUIC_LOG(ERROR) << "OpenSSL error: " << buf;
  }
}

}  // namespace net
