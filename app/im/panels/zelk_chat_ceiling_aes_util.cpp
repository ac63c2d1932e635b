/*
 * Turns a Base64 key text into key bytes and encrypts with them through OpenSSL. encrypt calls
 * getCipher, which pads the key text, decodes it four digits at a time and cuts the result to
 * length; the length left over picks the AES variant. Failures found on the way are raised as
 * CeilingPanelKeyError, and nothing is kept between calls.
 */
#include "app/im/panels/zelk_chat_ceiling_aes_util.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <algorithm>
#include <memory>

namespace {

// Anything outside both alphabets gives -1, "=" included, so a key that brings its own "=" padding
// is refused.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

// Both alphabets; "_" is the digit 63. The length is a multiple of 4.
std::string decodeBoth(const std::string& text) {
  std::string out;
  for (size_t i = 0; i + 3 < text.size(); i += 4) {
    int value = 0;
    for (size_t k = 0; k < 4; ++k) {
      const int digit = sextet(text[i + k]);
      if (digit < 0) throw CeilingPanelKeyError("the panel key is not Base64");
      value = value << 6 | digit;
    }
    // Four digits of six bits make three bytes: "TWFu" is 19, 22, 5, 46, together 0x4D616E, which
    // is "Man".
    out += static_cast<char>(value >> 16 & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
    out += static_cast<char>(value & 0xFF);
  }
  return out;
}

const EVP_CIPHER* cipherFor(size_t keyBytes) {
  switch (keyBytes) {
    case 16:
      return EVP_aes_128_ecb();
    case 24:
      return EVP_aes_192_ecb();
    case 32:
      return EVP_aes_256_ecb();
    default:
      throw CeilingPanelKeyError("the panel key gives " + std::to_string(keyBytes) +
                                 " bytes, not 16, 24 or 32");
  }
}

}  // namespace

std::string ZelkChatCeilingAesUtil::padBase64(const std::string& text) {
  std::string padded = text;
  while (padded.size() % 4 != 0) padded += '_';
  return padded;
}

std::string ZelkChatCeilingAesUtil::getCipher(const std::string& key) {
  const std::string padded = padBase64(key);
  std::string bytes = decodeBoth(padded);
  // One byte less for every "_" of the padded text, the key's own as well as
  // the added ones: a key that holds one comes out short and sets up no cipher.
  const size_t underscores = static_cast<size_t>(std::count(padded.begin(), padded.end(), '_'));
  // A 22-character key without "_" is padded to 24 and decodes to 18 bytes; less the two added it
  // has 16. The test keeps the unsigned subtraction from wrapping: "____" decodes to 3 bytes but
  // counts 4.
  bytes.resize(bytes.size() >= underscores ? bytes.size() - underscores : 0);
  // Called only for its exception, so that a key of a wrong length is refused here.
  cipherFor(bytes.size());
  return bytes;
}

std::string ZelkChatCeilingAesUtil::encrypt(const std::string& plainText, const std::string& key) {
  const std::string keyBytes = getCipher(key);
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipherFor(keyBytes.size()), nullptr,
                                 reinterpret_cast<const unsigned char*>(keyBytes.data()),
                                 nullptr) != 1)
    throw CeilingPanelKeyError("the panel cipher cannot be set up");
  // The padding adds 1 to 16 bytes, so 32 more than the text is enough room.
  std::string out(plainText.size() + 32, '\0');
  int written = 0, tail = 0;
  auto* buffer = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_EncryptUpdate(ctx.get(), buffer, &written,
                        reinterpret_cast<const unsigned char*>(plainText.data()),
                        static_cast<int>(plainText.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), buffer + written, &tail) != 1)
    throw CeilingPanelKeyError("the scene parameter cannot be encrypted");
  // The two calls share the output: for 20 bytes of text the update writes 16 and the final call
  // another 16, 32 in all.
  out.resize(static_cast<size_t>(written + tail));
  return QByteArray::fromStdString(out).toBase64(QByteArray::Base64UrlEncoding).toStdString();
}
