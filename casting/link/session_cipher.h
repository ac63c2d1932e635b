#pragma once
// The byte-level pieces under the pairing and the encrypted link: the SHA-512
// key derivations, the ChaCha20/Poly1305 sealing of link messages, and the
// media key and AES-CBC of the mirror stream.
//
// The sealing is the link's own, not the IETF AEAD: per message, one fresh
// ChaCha20 block (64-bit nonce, 64-bit block counter) gives the one-time
// Poly1305 key, the tag is Poly1305 over the plaintext alone, and the data is
// encrypted with the blocks after it. Every call starts at a fresh block, so a
// message of n bytes moves its context on by 1 + ceil(n / 64) blocks and both
// ends must seal and open the same messages in the same order.
#include <cstddef>
#include <cstdint>

#include <mbedtls/aes.h>

// Derivations: 1 success, 0 refusal (missing input or label, a negative
// length, an output above 64 bytes).
// output = the first n bytes of SHA-512(input || label)
int hdkf_sha512(const uint8_t* input, int input_length, const uint8_t* label, int label_length,
                uint8_t* output, int output_length);
// output = the first n bytes of SHA-512(label || input)
int derive_shared_key(const uint8_t* input, int input_length, const uint8_t* label,
                      int label_length, uint8_t* output, int output_length);

struct ssl_chacha_ctx {
  // "expand 32-byte k", the key, the 64-bit block counter in words 12 and 13
  // and the 64-bit nonce in words 14 and 15.
  uint32_t state[16];
  uint8_t block[64];
  // Bytes of the last block left unused by the last call; never consumed.
  uint32_t leftover;
};

// Uses the 32-byte key and the first 8 bytes of the nonce; the counter starts
// at 0. Null for a key that is not 32 bytes or when memory runs out.
ssl_chacha_ctx* ssl_chacha_setup(const uint8_t* key, int key_length, const uint8_t* nonce);
// 0, or -1 for a missing context or data, a length below 1 or a tag capacity
// below 16. Encrypts in place and writes the 16-byte tag.
int ssl_chacha_encrypt(ssl_chacha_ctx* ctx, uint8_t* data, int length, uint8_t* tag,
                       int tag_capacity);
// 0 when the tag matches (compared in constant time), else -1; the data is
// decrypted in place either way.
int ssl_chacha_decrypt(ssl_chacha_ctx* ctx, uint8_t* data, int length, const uint8_t* tag);
void ssl_chacha_cleanup(ssl_chacha_ctx* ctx);

// The 64-bit block counter of a context (for tests and the box).
uint64_t ssl_chacha_block_counter(const ssl_chacha_ctx* ctx);

// ChaCha20 keystream XOR from a given block (the block function under the
// sealing); `nonce` is 8 bytes.
void chacha20_xor_from_block(uint8_t* out, const uint8_t* in, size_t length, const uint8_t* nonce,
                             uint64_t block, const uint8_t* key);

// Media key and IV: each is the MD5 of its input text with every byte XORed
// with the mask byte of the link settings. 1 / 0.
int icrypt_get_key_iv(const char* iv_input, int iv_input_length, const char* key_input,
                      int key_input_length, uint8_t* key_output, int key_capacity,
                      uint8_t* iv_output, int iv_capacity);
int generate_hash_key(uint8_t* output, int capacity, const char* input, int input_length);
// The same with an explicit mask (the box side).
int generate_hash_key_with_mask(uint8_t* output, int capacity, const char* input,
                                int input_length, uint8_t mask);

// AES-CBC encryption of `length` bytes (a multiple of 16) with the context's
// key; the IV advances in place. 1, or 0 for a missing key, IV or input.
int mv_aes_crypt_cbc(mbedtls_aes_context* context, const uint8_t* key, uint8_t* iv,
                     const uint8_t* input, size_t length, uint8_t* output);
