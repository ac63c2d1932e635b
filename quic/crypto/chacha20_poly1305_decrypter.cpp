/*
 * Supplies the algorithm, sizes and cipher names for ChaCha20-Poly1305; keying and opening packets
 * are inherited from AeadBaseDecrypter.
 */
#include "quic/crypto/chacha20_poly1305_decrypter.h"

namespace net {

ChaCha20Poly1305Decrypter::ChaCha20Poly1305Decrypter()
    : AeadBaseDecrypter(qssl::EVP_aead_chacha20_poly1305(), kKeySize, kAuthTagSize,
                        kNoncePrefixSize) {}

const char* ChaCha20Poly1305Decrypter::cipher_name() const { return "ECDHE-RSA-CHACHA20-POLY1305"; }

uint32_t ChaCha20Poly1305Decrypter::cipher_id() const { return 0x0300CCA8; }

}  // namespace net
