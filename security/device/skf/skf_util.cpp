/*
 * Runs SM4 through OpenSSL in single calls, hands SM3 to the digest layer, and encodes and decodes
 * Base64, with C exports for random bytes and for the Base64 codec. The four SM4 functions differ
 * in cipher, direction and IV alone and share one helper that does the work. The codec reports
 * status codes and sizes through outLen, which carries the capacity in and the length out. Each
 * export calls the internal function from within exportedCall, and no state is kept here between
 * calls.
 */
#include "security/device/skf/skf_util.h"

#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base64/base64.h"
#include "security/crypto/digest.h"
#include "security/device/skf/exported_call.h"
#include "security/device/skf/qzca.h"

namespace qzca {

namespace {

// Returns OpenSSL's result, or 0 for refused arguments; outLen is written on success alone. ECB
// passes a null iv. Encrypting 16 bytes gives 16 from the update and a padding block of 16 from
// the final step, so 32.
int sm4Oneshot(const EVP_CIPHER* cipher, int encrypt, const unsigned char* key,
               const unsigned char* iv, const unsigned char* in, int len, unsigned char* out,
               int* outLen) {
  if (!key || !in || len < 0 || !out || !outLen) return 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return 0;
  int n = 0, tail = 0;
  int r = EVP_CipherInit_ex(ctx, cipher, nullptr, key, iv, encrypt);
  // An empty text skips the update, and encryption then still yields one block of padding.
  if (r == 1 && len > 0) r = EVP_CipherUpdate(ctx, out, &n, in, len);
  if (r == 1) r = EVP_CipherFinal_ex(ctx, out + n, &tail);
  EVP_CIPHER_CTX_free(ctx);
  if (r == 1) *outLen = n + tail;
  return r;
}

int sextet(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

void sm3(const unsigned char* in, int len, unsigned char digest[32]) { SM3(in, len, digest); }

int sm4_encrypt_cbc(const unsigned char key[16], const unsigned char iv[16],
                    const unsigned char* in, int len, unsigned char* out, int* outLen) {
  return sm4Oneshot(EVP_sm4_cbc(), 1, key, iv, in, len, out, outLen);
}
int sm4_decrypt_cbc(const unsigned char key[16], const unsigned char iv[16],
                    const unsigned char* in, int len, unsigned char* out, int* outLen) {
  return sm4Oneshot(EVP_sm4_cbc(), 0, key, iv, in, len, out, outLen);
}
int sm4_encrypt_ecb(const unsigned char key[16], const unsigned char* in, int len,
                    unsigned char* out, int* outLen) {
  return sm4Oneshot(EVP_sm4_ecb(), 1, key, nullptr, in, len, out, outLen);
}
int sm4_decrypt_ecb(const unsigned char key[16], const unsigned char* in, int len,
                    unsigned char* out, int* outLen) {
  return sm4Oneshot(EVP_sm4_ecb(), 0, key, nullptr, in, len, out, outLen);
}

int base64_encode(const unsigned char* in, int inLen, char* out, int* outLen) {
  if (!outLen || inLen < 0 || (inLen > 0 && !in)) return QZCA_INVALID_ARG;
  if (inLen == 0) return QZCA_OK;
  const long long chars = 4LL * ((inLen + 2) / 3);
  // The capacity must exceed chars, as the terminator takes one more byte: 4 input bytes make 8
  // characters and need 9.
  if (!out || *outLen <= chars) {
    *outLen = static_cast<int>(chars + 1);
    return QZCA_BASE64_BUFFER_SMALL;
  }
  const std::string text =
      velacord::base64::encode(std::string_view(reinterpret_cast<const char*>(in), inLen));
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = 0;
  *outLen = static_cast<int>(chars);
  return QZCA_OK;
}

int base64_decode(const char* in, int inLen, unsigned char* out, int* outLen) {
  if (!outLen || inLen < 0 || (inLen > 0 && !in)) return QZCA_INVALID_ARG;
  const auto* s = reinterpret_cast<const unsigned char*>(in);
  // First pass: validate and count, so nothing is written for a bad text.
  long long chars = 0;
  int pads = 0;
  for (int i = 0; i < inLen; ++i) {
    const unsigned char c = s[i];
    if (c == '\n') continue;
    if (c == '\r') {
      if (i + 1 < inLen && s[i + 1] == '\n') {
        ++i;
        continue;
      }
      return QZCA_BASE64_BAD_INPUT;
    }
    if (c == '=') {
      if (++pads > 2) return QZCA_BASE64_BAD_INPUT;
    } else if (c >= 0x80 || sextet(c) < 0 || pads > 0) {
      return QZCA_BASE64_BAD_INPUT;
    }
    ++chars;
  }
  // Padding characters count too, so the demanded size can exceed the produced one: "QQ==" has 4
  // characters and asks for (24 + 7) / 8 = 3 bytes, though one is written.
  const long long need = (6 * chars + 7) / 8;
  if (!out || *outLen < need) {
    *outLen = static_cast<int>(need);
    return QZCA_BASE64_BUFFER_SMALL;
  }
  unsigned acc = 0;
  int bits = 0, n = 0;
  for (int i = 0; i < inLen; ++i) {
    const int v = sextet(s[i]);
    if (v < 0) continue;
    // Bits already written out stay above the pending ones and are cut off by the cast; unsigned
    // arithmetic lets them fall off the top.
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[n++] = static_cast<unsigned char>(acc >> bits);
    }
  }
  *outLen = n;
  return QZCA_OK;
}

}  // namespace qzca

using namespace qzca;

extern "C" {

int XQ_Sof_GetRandom(unsigned char* buf, int len) {
  return exportedCall([&]() -> int { return RandomBytes(buf, len); });
}

int XQ_Base64_Encode(const unsigned char* in, int inLen, char* out, int* outLen) {
  return exportedCall([&]() -> int { return base64_encode(in, inLen, out, outLen); });
}

int XQ_Base64_Decode(const char* in, int inLen, unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int { return base64_decode(in, inLen, out, outLen); });
}

}  // extern "C"
