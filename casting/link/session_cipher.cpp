#include "casting/link/session_cipher.h"

#include <mbedtls/md5.h>
#include <sodium.h>

#include <cstdlib>
#include <cstring>

#include "casting/link/link_settings.h"

namespace {

// libsodium picks its fastest implementations once initialised.
[[maybe_unused]] const int kSodiumReady = sodium_init();

bool digest(const uint8_t* first, int firstLength, const uint8_t* second, int secondLength,
            uint8_t* output, int outputLength) {
  if (!first || !second || !output || firstLength < 0 || secondLength < 0 || outputLength < 0 ||
      outputLength > 64)
    return false;
  crypto_hash_sha512_state st;
  crypto_hash_sha512_init(&st);
  crypto_hash_sha512_update(&st, first, static_cast<unsigned long long>(firstLength));
  crypto_hash_sha512_update(&st, second, static_cast<unsigned long long>(secondLength));
  uint8_t out[64];
  crypto_hash_sha512_final(&st, out);
  std::memcpy(output, out, static_cast<size_t>(outputLength));
  sodium_memzero(out, sizeof out);
  return true;
}

uint32_t load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void store32(uint8_t* p, uint32_t v) {
  p[0] = v & 0xff;
  p[1] = (v >> 8) & 0xff;
  p[2] = (v >> 16) & 0xff;
  p[3] = (v >> 24) & 0xff;
}

void keyOf(const ssl_chacha_ctx* ctx, uint8_t key[32]) {
  for (int i = 0; i < 8; ++i) store32(key + 4 * i, ctx->state[4 + i]);
}

void nonceOf(const ssl_chacha_ctx* ctx, uint8_t nonce[8]) {
  store32(nonce, ctx->state[14]);
  store32(nonce + 4, ctx->state[15]);
}

// Moves the counter on by `blocks`; a carry out of the 64-bit counter runs
// on into the nonce words.
void advance(ssl_chacha_ctx* ctx, uint64_t blocks) {
  uint64_t counter = ssl_chacha_block_counter(ctx);
  uint64_t next = counter + blocks;
  if (next < counter) {
    uint64_t nonce = static_cast<uint64_t>(ctx->state[15]) << 32 | ctx->state[14];
    ++nonce;
    ctx->state[14] = static_cast<uint32_t>(nonce);
    ctx->state[15] = static_cast<uint32_t>(nonce >> 32);
  }
  ctx->state[12] = static_cast<uint32_t>(next);
  ctx->state[13] = static_cast<uint32_t>(next >> 32);
}

// Runs the keystream over `length` bytes from the context's next block.
void crypt(ssl_chacha_ctx* ctx, uint8_t* data, size_t length) {
  uint8_t key[32], nonce[8];
  keyOf(ctx, key);
  nonceOf(ctx, nonce);
  chacha20_xor_from_block(data, data, length, nonce, ssl_chacha_block_counter(ctx), key);
  sodium_memzero(key, sizeof key);
  uint64_t blocks = (length + 63) / 64;
  advance(ctx, blocks);
  ctx->leftover = static_cast<uint32_t>(length % 64 == 0 ? 0 : 64 - length % 64);
}

// One block of keystream: its first 32 bytes are the one-time Poly1305 key.
void polyKey(ssl_chacha_ctx* ctx, uint8_t out[32]) {
  std::memset(ctx->block, 0, sizeof ctx->block);
  crypt(ctx, ctx->block, sizeof ctx->block);
  std::memcpy(out, ctx->block, 32);
  sodium_memzero(ctx->block, sizeof ctx->block);
}

}  // namespace

int hdkf_sha512(const uint8_t* input, int input_length, const uint8_t* label, int label_length,
                uint8_t* output, int output_length) {
  return digest(input, input_length, label, label_length, output, output_length) ? 1 : 0;
}

int derive_shared_key(const uint8_t* input, int input_length, const uint8_t* label,
                      int label_length, uint8_t* output, int output_length) {
  if (!input || !label) return 0;
  return digest(label, label_length, input, input_length, output, output_length) ? 1 : 0;
}

void chacha20_xor_from_block(uint8_t* out, const uint8_t* in, size_t length, const uint8_t* nonce,
                             uint64_t block, const uint8_t* key) {
  if (length == 0) return;
  crypto_stream_chacha20_xor_ic(out, in, length, nonce, block, key);
}

ssl_chacha_ctx* ssl_chacha_setup(const uint8_t* key, int key_length, const uint8_t* nonce) {
  // The context takes the key's first 32 bytes; a shorter key would be read past its end.
  if (!key || !nonce || key_length < 32) return nullptr;
  auto* ctx = static_cast<ssl_chacha_ctx*>(std::calloc(1, sizeof(ssl_chacha_ctx)));
  if (!ctx) return nullptr;
  static const uint8_t sigma[] = "expand 32-byte k";
  for (int i = 0; i < 4; ++i) ctx->state[i] = load32(sigma + 4 * i);
  for (int i = 0; i < 8; ++i) ctx->state[4 + i] = load32(key + 4 * i);
  ctx->state[12] = ctx->state[13] = 0;
  ctx->state[14] = load32(nonce);
  ctx->state[15] = load32(nonce + 4);
  return ctx;
}

uint64_t ssl_chacha_block_counter(const ssl_chacha_ctx* ctx) {
  return static_cast<uint64_t>(ctx->state[13]) << 32 | ctx->state[12];
}

int ssl_chacha_encrypt(ssl_chacha_ctx* ctx, uint8_t* data, int length, uint8_t* tag,
                       int tag_capacity) {
  if (!ctx || !data || length < 1 || !tag || tag_capacity < 16) return -1;
  uint8_t key[32];
  polyKey(ctx, key);
  crypto_onetimeauth_poly1305(tag, data, static_cast<unsigned long long>(length), key);
  sodium_memzero(key, sizeof key);
  crypt(ctx, data, static_cast<size_t>(length));
  return 0;
}

int ssl_chacha_decrypt(ssl_chacha_ctx* ctx, uint8_t* data, int length, const uint8_t* tag) {
  if (!ctx || !data || length < 1 || !tag) return -1;
  uint8_t key[32];
  polyKey(ctx, key);
  crypt(ctx, data, static_cast<size_t>(length));
  uint8_t computed[16];
  crypto_onetimeauth_poly1305(computed, data, static_cast<unsigned long long>(length), key);
  sodium_memzero(key, sizeof key);
  return sodium_memcmp(computed, tag, 16) == 0 ? 0 : -1;
}

void ssl_chacha_cleanup(ssl_chacha_ctx* ctx) {
  if (!ctx) return;
  sodium_memzero(ctx, sizeof *ctx);
  std::free(ctx);
}

int generate_hash_key_with_mask(uint8_t* output, int capacity, const char* input, int input_length,
                                uint8_t mask) {
  if (!output || capacity < 16 || !input || input_length < 1) return 0;
  uint8_t d[16];
  mbedtls_md5_ret(reinterpret_cast<const unsigned char*>(input), static_cast<size_t>(input_length),
                  d);
  for (int i = 0; i < 16; ++i) output[i] = d[i] ^ mask;
  return 1;
}

int generate_hash_key(uint8_t* output, int capacity, const char* input, int input_length) {
  return generate_hash_key_with_mask(output, capacity, input, input_length,
                                     casting::LinkSettings::current().mediaKeyMask);
}

int icrypt_get_key_iv(const char* iv_input, int iv_input_length, const char* key_input,
                      int key_input_length, uint8_t* key_output, int key_capacity,
                      uint8_t* iv_output, int iv_capacity) {
  // Both outputs take 16 bytes whatever capacity is passed.
  (void)key_capacity;
  (void)iv_capacity;
  if (!generate_hash_key(key_output, 16, key_input, key_input_length)) return 0;
  if (!generate_hash_key(iv_output, 16, iv_input, iv_input_length)) return 0;
  return 1;
}

int mv_aes_crypt_cbc(mbedtls_aes_context* context, const uint8_t* key, uint8_t* iv,
                     const uint8_t* input, size_t length, uint8_t* output) {
  if (!context || !key || !iv || !input || !output) return 0;
  if (length % 16 != 0) return 0;
  mbedtls_aes_crypt_cbc(context, MBEDTLS_AES_ENCRYPT, length, iv, input, output);
  return 1;
}
