#pragma once
// The handshake's cryptography and the decoding of received data messages.
// The server's hello carries its session RSA key, wrapped block by block under
// one of eight built-in 1024-bit server keys (PKCS#1 v1.5, public decrypt);
// the plug-in answers with its own fresh 1024-bit public key wrapped for that
// session key; the server's key message gives the AES key wrapped for the
// plug-in. After that the server's data may be AES-ECB encrypted and
// zlib-compressed; the plug-in's own data goes out plain.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qemedia/net/transport_message.h"

namespace qemedia::net {

// The eight built-in server keys (PKCS#1 RSAPublicKey DER, index 0 to 7) come
// from the deployment: QEMEDIA_SERVER_KEYS names a file of eight lines, each
// one key in Base64. Missing or unreadable: no keys (every handshake fails).
std::vector<Bytes> loadBuiltInServerKeys();

// The two zeroed buffers a socket decodes received data into.
struct DecodeBuffers {
  DecodeBuffers() : decrypted(kDecodeBufferSize), inflated(kDecodeBufferSize) {}
  Bytes decrypted;
  Bytes inflated;
};

struct DecodedData {
  const uint8_t* data = nullptr;  // into the message or a decode buffer
  size_t length = 0;
  uint32_t flagWord = 0;
  bool deliver = true;  // false: a message marked not to be delivered
};

class SessionCrypto {
 public:
  // Generates the plug-in's key pair. Keys that do not parse leave their index empty.
  explicit SessionCrypto(const std::vector<Bytes>& builtInKeys);
  ~SessionCrypto();
  SessionCrypto(const SessionCrypto&) = delete;
  SessionCrypto& operator=(const SessionCrypto&) = delete;

  // False when the own key pair could not be made.
  bool usable() const;
  // The own public key, PKCS#1 RSAPublicKey DER.
  const Bytes& publicKeyDer() const;

  static Bytes buildClientHello();
  // Each false fails the handshake.
  bool readServerHello(std::span<const uint8_t> message);
  // Empty when the wrapping failed (no session key, or RSA failed).
  Bytes buildClientKey() const;
  bool readServerKey(std::span<const uint8_t> message);
  // The AES key of the last server key message (tests).
  const Bytes& aesKey() const;

  // One complete received message: nothing when it is dropped.
  std::optional<DecodedData> decodeData(std::span<const uint8_t> message,
                                        DecodeBuffers& buffers) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// RSA helpers shared with the test server (PKCS#1 v1.5 throughout).
namespace rsa {
struct Key;
struct KeyDeleter {
  void operator()(Key* key) const;
};
using KeyPtr = std::unique_ptr<Key, KeyDeleter>;

KeyPtr generate(int bits);
KeyPtr fromPublicDer(std::span<const uint8_t> der);
Bytes publicDer(const Key& key);
int sizeBytes(const Key& key);
// Empty on failure (an encrypted block is never empty).
Bytes publicEncrypt(const Key& key, std::span<const uint8_t> data);
Bytes privateEncrypt(const Key& key, std::span<const uint8_t> data);  // sign without digest
// Nothing on failure; a block may open to no bytes.
std::optional<Bytes> privateDecrypt(const Key& key, std::span<const uint8_t> block);
std::optional<Bytes> publicDecrypt(const Key& key, std::span<const uint8_t> block);  // recover
}  // namespace rsa

}  // namespace qemedia::net
