#pragma once
// The control link's cipher, shared by the app's end and the box's end:
// AES-CBC with PKCS#7 padding on OpenSSL, and the Base64 text it travels in.
#include <string>

// Raw AES-CBC over bytes; the key's length picks AES-128/-192/-256. Throws
// std::runtime_error for another key or IV length and for a bad cipher text.
std::string aesCbcEncrypt(const std::string& key, const std::string& iv, const std::string& plain);
std::string aesCbcDecrypt(const std::string& key, const std::string& iv, const std::string& cipher);
// Standard Base64 with padding; decoding throws std::runtime_error for text
// that is not Base64.
std::string base64Encode(const std::string& bytes);
std::string base64Decode(const std::string& text);

// The IV of the link when no setting names one; the boxes use the same.
inline constexpr char kDefaultLinkIv[] = "Kq_RwLm_TzXv_NbP";
// VELACORD_CAST_LINK_IV when it has 16 bytes, else the default; read once.
const std::string& configuredLinkIv();
