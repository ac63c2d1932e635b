#pragma once
// The control link's cipher: AES-CBC with PKCS#7 padding and Base64 text,
// keyed by the configured key text and the boxes' fixed IV.
#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

// Raw AES-CBC over bytes; the key's length picks AES-128/-192/-256. Throws
// std::runtime_error for another key or IV length and for a bad cipher text.
std::string aesCbcEncrypt(const std::string& key, const std::string& iv, const std::string& plain);
std::string aesCbcDecrypt(const std::string& key, const std::string& iv, const std::string& cipher);
// Standard Base64 with padding; decoding throws std::runtime_error for text
// that is not Base64.
std::string base64Encode(const std::string& bytes);
std::string base64Decode(const std::string& text);

class WirelessEncrypt {
 public:
  // The IV when no setting names one; the boxes use the same.
  static constexpr char kDefaultIv[] = "Kq_RwLm_TzXv_NbP";

  // Reads the key from the dynamic configuration; an empty answer keeps the
  // key it had.
  static QCoro::Task<void> initConfig();
  static bool existEncryptKey();
  // Base64 of the cipher text, or none (logged) on any failure.
  static std::optional<std::string> encryptAES(const std::string& text);
  // The plain text (malformed UTF-8 replaced), or none (logged).
  static std::optional<std::string> decryptAES(const std::string& text);

  // VELACORD_CAST_LINK_IV when it has 16 bytes, else the default.
  static const std::string& iv();
  static void resetForTest();
};
