/*
 * Reads the model key from the environment and runs AES-256 in counter mode over buffers through
 * OpenSSL. Creating a cipher binds mode and key to a context, and each run advances that context,
 * so successive runs continue one stream. A new payload therefore needs a new cipher.
 */
#include "vision/model_cipher.h"

#include <openssl/evp.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace qzface {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<ModelKey> model_key() {
  const char* text = std::getenv("QZFACE_MODEL_KEY");
  // Exactly 64 digits, so the index 2 * i + 1 below stays inside the text.
  if (text == nullptr || std::strlen(text) != 64) return std::nullopt;
  ModelKey key;
  for (size_t i = 0; i < key.size(); ++i) {
    const int hi = hex_digit(text[2 * i]);
    const int lo = hex_digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // The first digit is the high half: "af" gives 10 << 4 | 15 = 175.
    key[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return key;
}

struct ModelCipher::Impl {
  EVP_CIPHER_CTX* ctx = nullptr;
  ~Impl() { EVP_CIPHER_CTX_free(ctx); }
};

ModelCipher::ModelCipher(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
ModelCipher::~ModelCipher() = default;

std::unique_ptr<ModelCipher> ModelCipher::create(Mode mode, const std::optional<ModelKey>& key) {
  if (!key) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->ctx = EVP_CIPHER_CTX_new();
  if (impl->ctx == nullptr) return nullptr;
  // Every payload starts the counter at zero: the stream is only a function
  // of the key, as the container format has no room for a nonce.
  const unsigned char iv[16] = {};
  const int ok = mode == kDecipher
                     ? EVP_DecryptInit_ex(impl->ctx, EVP_aes_256_ctr(), nullptr, key->data(), iv)
                     : EVP_EncryptInit_ex(impl->ctx, EVP_aes_256_ctr(), nullptr, key->data(), iv);
  if (ok != 1) return nullptr;
  return std::unique_ptr<ModelCipher>(new ModelCipher(std::move(impl)));
}

int ModelCipher::run(int64_t n, const unsigned char* in, unsigned char* out) {
  if (n < 0 || (n > 0 && (in == nullptr || out == nullptr))) return -1;
  while (n > 0) {
    // OpenSSL takes an int length, so larger inputs go in pieces; in counter mode the split does
    // not change the output.
    const int chunk = n > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(n);
    int written = 0;
    // Counter mode has no padding, so each chunk must come out at full length. After a failure,
    // earlier chunks are already in out.
    if (EVP_CipherUpdate(impl_->ctx, out, &written, in, chunk) != 1 || written != chunk) return -1;
    in += chunk;
    out += chunk;
    n -= chunk;
  }
  return 0;
}

}  // namespace qzface
