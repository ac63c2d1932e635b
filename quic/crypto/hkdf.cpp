/*
 * Derives key material with HMAC-SHA-256 and cuts it into five consecutive views. All the work
 * happens in the longer constructor, to which the shorter one delegates: it sizes the output,
 * extracts a key from salt and secret, expands it block by block into output_, then points the
 * views into that buffer. The buffer must therefore keep its address until the destructor wipes
 * it.
 */
#include "quic/crypto/hkdf.h"

#include <openssl/crypto.h>

#include "quic/base/logging.h"
#include "quic/crypto/hmac.h"

namespace crypto {

namespace {

constexpr size_t kSha256HashLength = 32;
constexpr size_t kMaxBlocks = 255;

}  // namespace

HKDF::HKDF(base::StringPiece secret, base::StringPiece salt, base::StringPiece info,
           size_t key_bytes_to_generate, size_t iv_bytes_to_generate,
           size_t subkey_secret_bytes_to_generate)
    : HKDF(secret, salt, info, key_bytes_to_generate, key_bytes_to_generate, iv_bytes_to_generate,
           iv_bytes_to_generate, subkey_secret_bytes_to_generate) {}

HKDF::HKDF(base::StringPiece secret, base::StringPiece salt, base::StringPiece info,
           size_t client_key_bytes_to_generate, size_t server_key_bytes_to_generate,
           size_t client_iv_bytes_to_generate, size_t server_iv_bytes_to_generate,
           size_t subkey_secret_bytes_to_generate) {
  const size_t lengths[] = {client_key_bytes_to_generate, server_key_bytes_to_generate,
                            client_iv_bytes_to_generate, server_iv_bytes_to_generate,
                            subkey_secret_bytes_to_generate};
  size_t material_length = 0;
  bool too_long = false;
  for (size_t length : lengths) {
    // Bounding each length first keeps the sum from overflowing: five lengths of at most 8160 add
    // up to 40800. The sum can still exceed 255 blocks, which the test on n catches.
    if (length > kMaxBlocks * kSha256HashLength)
      too_long = true;
    else
      material_length += length;
  }
  // Rounds up to whole blocks: lengths 16, 16, 4, 4 and 0 make 40 bytes, and (40 + 31) / 32 gives
  // 2 blocks.
  const size_t n =
      too_long ? kMaxBlocks + 1 : (material_length + kSha256HashLength - 1) / kSha256HashLength;
  QUIC_CHECK(n < 256u);
  // A counter byte past 255 would repeat blocks; leave every view empty so that
  // installing them fails instead.
  if (n > kMaxBlocks) return;

  // An empty salt is the same as a block of zeros (HMAC pads short keys).
  HMAC prk_hmac(HMAC::SHA256);
  static const uint8_t kZeros[kSha256HashLength] = {};
  if (salt.empty()) {
    prk_hmac.Init(kZeros, sizeof(kZeros));
  } else {
    prk_hmac.Init(reinterpret_cast<const uint8_t*>(salt.data()), salt.size());
  }
  uint8_t prk[kSha256HashLength];
  bool result = prk_hmac.Sign(secret, prk, sizeof(prk));
  QUIC_CHECK(result);

  // Sized once before the loop, because previous and the final views point into this memory and a
  // later resize could leave them dangling.
  output_.resize(n * kSha256HashLength);
  HMAC hmac(HMAC::SHA256);
  // Init copies the key, so the local prk can be wiped right away.
  hmac.Init(prk, sizeof(prk));
  ::OPENSSL_cleanse(prk, sizeof(prk));
  std::vector<uint8_t> buf;
  // Room for the largest input, so buf does not reallocate and leave key material behind in freed
  // memory.
  buf.reserve(kSha256HashLength + info.size() + 1);
  base::StringPiece previous;
  for (size_t i = 0; i < n; ++i) {
    buf.assign(previous.begin(), previous.end());
    buf.insert(buf.end(), info.begin(), info.end());
    buf.push_back(static_cast<uint8_t>(i + 1));
    uint8_t* block = output_.data() + i * kSha256HashLength;
    result = hmac.Sign(base::StringPiece(reinterpret_cast<const char*>(buf.data()), buf.size()),
                       block, kSha256HashLength);
    QUIC_CHECK(result);
    previous = base::StringPiece(reinterpret_cast<const char*>(block), kSha256HashLength);
  }
  ::OPENSSL_cleanse(buf.data(), buf.size());

  base::StringPiece* views[] = {&client_write_key_, &server_write_key_, &client_write_iv_,
                                &server_write_iv_, &subkey_secret_};
  // For lengths 16, 16, 4, 4 and 0 the views start at 0, 16, 32 and 36, and the subkey view stays
  // empty.
  size_t offset = 0;
  for (size_t k = 0; k < 5; ++k) {
    if (lengths[k] > 0) {
      *views[k] =
          base::StringPiece(reinterpret_cast<const char*>(output_.data()) + offset, lengths[k]);
    }
    offset += lengths[k];
  }
}

HKDF::~HKDF() {
  if (!output_.empty()) ::OPENSSL_cleanse(output_.data(), output_.size());
}

}  // namespace crypto
