#pragma once
// The cipher of the ceiling panel's scene parameter: AES in ECB mode with
// PKCS#7 padding, the key given as unpadded Base64 (either alphabet), the
// cipher text written as URL-safe Base64 with "=" padding.
#include <stdexcept>
#include <string>

// A key that does not give 16, 24 or 32 bytes, or does not decode.
class CeilingPanelKeyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ZelkChatCeilingAesUtil {
 public:
  // Appends "_" until the length is a multiple of 4.
  static std::string padBase64(const std::string& text);
  // The key bytes of `key`: the padded text decoded, less the bytes that the
  // added padding made. Raises CeilingPanelKeyError.
  static std::string getCipher(const std::string& key);
  static std::string encrypt(const std::string& plainText, const std::string& key);
};
