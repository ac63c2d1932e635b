#pragma once
// The control link's cipher: AES-CBC with PKCS#7 padding and Base64 text,
// keyed by the configured key text and the boxes' fixed IV.
#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

#include "app/casting/link/link_cipher.h"

class WirelessEncrypt {
 public:
  // The IV when no setting names one; the boxes use the same.
  static constexpr const char* kDefaultIv = kDefaultLinkIv;

  // Reads the key from the dynamic configuration; an empty answer keeps the
  // key it had.
  static QCoro::Task<void> initConfig();
  static bool existEncryptKey();
  // Base64 of the cipher text, or none (logged) on any failure.
  static std::optional<std::string> encryptAES(const std::string& text);
  // The plain text, malformed UTF-8 replaced by U+FFFD, or none (logged) on
  // any failure.
  static std::optional<std::string> decryptAES(const std::string& text);

  // VELACORD_CAST_LINK_IV when it has 16 bytes, else the default.
  static const std::string& iv();
  static void resetForTest();
};
