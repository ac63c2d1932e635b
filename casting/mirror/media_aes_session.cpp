#include "casting/mirror/media_aes_session.h"

#include <mbedtls/platform_util.h>

#include "casting/link/session_cipher.h"

namespace casting {

MediaAesSession::MediaAesSession() { mbedtls_aes_init(&context_); }

MediaAesSession::~MediaAesSession() {
  mbedtls_aes_free(&context_);
  mbedtls_platform_zeroize(key_.data(), key_.size());
  mbedtls_platform_zeroize(iv_.data(), iv_.size());
}

std::shared_ptr<MediaAesSession> MediaAesSession::fromKeyIv(const uint8_t key[16],
                                                            const uint8_t iv[16]) {
  auto session = std::make_shared<MediaAesSession>();
  if (mbedtls_aes_setkey_enc(&session->context_, key, 128) != 0) return nullptr;
  std::copy(key, key + 16, session->key_.begin());
  std::copy(iv, iv + 16, session->iv_.begin());
  return session;
}

std::shared_ptr<MediaAesSession> MediaAesSession::fromStreamTime(const std::string& streamTime,
                                                                 const std::string& userAgent) {
  uint8_t key[16], iv[16];
  if (icrypt_get_key_iv(streamTime.data(), static_cast<int>(streamTime.size()), userAgent.data(),
                        static_cast<int>(userAgent.size()), key, sizeof key, iv, sizeof iv) != 1)
    return nullptr;
  auto session = fromKeyIv(key, iv);
  mbedtls_platform_zeroize(key, sizeof key);
  mbedtls_platform_zeroize(iv, sizeof iv);
  return session;
}

void MediaAesSession::encryptCbc(uint8_t* data, size_t length) {
  std::lock_guard lock(mutex_);
  if (length == 0) return;
  mbedtls_aes_crypt_cbc(&context_, MBEDTLS_AES_ENCRYPT, length, iv_.data(), data, data);
}

std::array<uint8_t, 16> MediaAesSession::iv() const {
  std::lock_guard lock(mutex_);
  return iv_;
}

}  // namespace casting
