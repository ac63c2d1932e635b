/*
 * Ties the sealing inherited from AeadBaseEncrypter to ChaCha20-Poly1305 and its sizes.
 */
#include "quic/crypto/chacha20_poly1305_encrypter.h"

namespace net {

ChaCha20Poly1305Encrypter::ChaCha20Poly1305Encrypter()
    : AeadBaseEncrypter(qssl::EVP_aead_chacha20_poly1305(), kKeySize, kAuthTagSize,
                        kNoncePrefixSize) {}

}  // namespace net
