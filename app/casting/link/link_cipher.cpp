/*
 * Encrypts and decrypts byte strings with AES-CBC through OpenSSL's EVP calls and turns bytes into
 * Base64 and back with Qt. Both cipher directions go through one routine, which checks the key and
 * IV lengths, then runs init, update and final on a fresh context, so no state is shared between
 * calls. What fails on the way leaves as std::runtime_error. The link's IV is looked up once and
 * kept for the life of the process.
 */
#include "app/casting/link/link_cipher.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

const EVP_CIPHER* cipherFor(size_t keyBytes) {
  switch (keyBytes) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: throw std::runtime_error("the key has " + std::to_string(keyBytes) + " bytes, not 16, 24 or 32");
  }
}

std::string run(bool encrypt, const std::string& key, const std::string& iv, const std::string& in) {
  const EVP_CIPHER* cipher = cipherFor(key.size());
  if (iv.size() != 16) throw std::runtime_error("the IV has " + std::to_string(iv.size()) + " bytes, not 16");
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx) throw std::runtime_error("no cipher context");
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, v, encrypt ? 1 : 0) != 1)
    throw std::runtime_error("the cipher did not start");
  // Padding adds 1 to 16 bytes, so 16 bytes of plain text become 32; the 32 spare bytes leave room
  // for that extra block.
  std::string out(in.size() + 32, '\0');
  int written = 0;
  int last = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  // Final writes behind what update wrote. On decryption it also checks the padding, which is
  // where a wrong key usually shows.
  if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(in.data()),
                       static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), o + written, &last) != 1)
    throw std::runtime_error(encrypt ? "encryption failed" : "bad cipher text or padding");
  // Decrypting the 16 bytes made from "hello" gives 5 in total.
  out.resize(static_cast<size_t>(written + last));
  return out;
}

}  // namespace

std::string aesCbcEncrypt(const std::string& key, const std::string& iv, const std::string& plain) {
  return run(true, key, iv, plain);
}

std::string aesCbcDecrypt(const std::string& key, const std::string& iv, const std::string& cipher) {
  return run(false, key, iv, cipher);
}

std::string base64Encode(const std::string& bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

std::string base64Decode(const std::string& text) {
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw std::runtime_error("the text is not Base64");
  return decoded.decoded.toStdString();
}

const std::string& configuredLinkIv() {
  // The string is never freed, so the reference stays valid while other statics are destroyed.
  static const std::string* value = [] {
    const char* set = std::getenv("VELACORD_CAST_LINK_IV");
    return new std::string(set && std::string(set).size() == 16 ? set : kDefaultLinkIv);
  }();
  return *value;
}
