#pragma once
// The host's security module as the dev host offers it, on the host message
// "meeting_encrypt_manager". The client's certificate is the Base64 text of
// an X25519 public key whose secret half lives only in this process; a media
// key is 32 random bytes as Base64 text, encrypted for a certificate as a
// sealed box, so only the holder of that certificate's secret opens it.
//
// Parameters are a JSON object with "method" first:
//   exportPublicCert -> true           getPublicCert -> certificate text
//   generateConfKey -> key text        verifyPublicCert(publicCert) -> bool
//   encryptConfKey(confKey, publicCert) -> cipher text, or null
//   decryptConfCipherKey(confCipherKey) -> key text, or null
// An unknown method or parameters that are no object fail with
// "bad_parameters".
#include <optional>
#include <string>

#include "platform/channels/encodable_value.h"

namespace devhost {

class HostApiService;

inline constexpr const char* kMediaSecurityEvent = "meeting_encrypt_manager";

class MediaSecurityStandin {
 public:
  // A fresh certificate for this host run.
  MediaSecurityStandin();
  ~MediaSecurityStandin();
  MediaSecurityStandin(const MediaSecurityStandin&) = delete;
  MediaSecurityStandin& operator=(const MediaSecurityStandin&) = delete;

  // Answers one request; throws std::invalid_argument for bad parameters.
  channels::EncodableValue answer(const std::string& paramsJson) const;

  std::string publicCert() const;
  std::string generateConfKey() const;
  std::optional<std::string> encryptConfKey(const std::string& confKey,
                                            const std::string& publicCert) const;
  std::optional<std::string> decryptConfCipherKey(const std::string& cipher) const;
  static bool verifyPublicCert(const std::string& publicCert);

 private:
  unsigned char publicKey_[32];
  unsigned char secretKey_[32];
};

// Serves `standin` (which must outlive `api`'s use of it) on the event.
void installMediaSecurityStandin(HostApiService& api, const MediaSecurityStandin& standin);

}  // namespace devhost
