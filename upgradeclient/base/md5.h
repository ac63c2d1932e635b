// MD5 as published in RFC 1321, with which parameter and resource files are checked.
#ifndef UPGRADECLIENT_BASE_MD5_H_
#define UPGRADECLIENT_BASE_MD5_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace md5_comm {

class MD5 {
 public:
  MD5();
  void update(const void* bytes, size_t length);
  // Pads and stores the digest; later updates continue from the state before the padding.
  void final();
  // The digest of everything taken in, as 32 lower-case hexadecimal characters.
  std::string toString();
  const uint8_t* digest() const { return digest_; }
  static std::string bytesToHexString(const uint8_t* bytes, size_t length);

 private:
  void transform(const uint8_t block[64]);

  uint32_t state_[4];
  uint64_t bit_count_ = 0;
  uint8_t buffer_[64];
  uint8_t digest_[16];
  bool finished_ = false;
};

// The file's digest, read in 1,024-byte blocks; empty when the file cannot be opened.
std::string FileDigest(const std::string& path);

}  // namespace md5_comm

#endif  // UPGRADECLIENT_BASE_MD5_H_
