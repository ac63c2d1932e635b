#pragma once
// The media AES session of one cast connection: an AES-128 encryption key
// schedule, the 16-byte media key and the 16-byte initialisation vector,
// which the key-frame encryptor advances with every key frame. The cast
// connection makes it after pairing; the encoder holds a reference while it
// encrypts, so a disconnect cannot free it under a frame. Key frames of one
// connection are encrypted one at a time in sending order (the lock only
// keeps a second encoder thread from breaking the chain).
#include <mbedtls/aes.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace casting {

class MediaAesSession {
 public:
  // Null when the key cannot be derived or loaded.
  static std::shared_ptr<MediaAesSession> fromKeyIv(const uint8_t key[16], const uint8_t iv[16]);
  // The cast connection's derivation: the IV from the stream-time text, the
  // key from the link's User-Agent text (masked MD5 of each).
  static std::shared_ptr<MediaAesSession> fromStreamTime(const std::string& streamTime,
                                                         const std::string& userAgent);

  MediaAesSession();
  ~MediaAesSession();
  MediaAesSession(const MediaAesSession&) = delete;
  MediaAesSession& operator=(const MediaAesSession&) = delete;

  // AES-128-CBC encryption in place of `length` bytes (a multiple of 16),
  // advancing the vector.
  void encryptCbc(uint8_t* data, size_t length);
  std::array<uint8_t, 16> iv() const;
  const std::array<uint8_t, 16>& key() const { return key_; }

 private:
  mutable std::mutex mutex_;
  mbedtls_aes_context context_;
  std::array<uint8_t, 16> key_{};
  std::array<uint8_t, 16> iv_{};
};

}  // namespace casting
