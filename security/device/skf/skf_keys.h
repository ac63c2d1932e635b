#ifndef SECURITY_DEVICE_SKF_SKF_KEYS_H_
#define SECURITY_DEVICE_SKF_SKF_KEYS_H_

// The key records of a container: written once after a key is made or
// imported, read back (PIN first) for every private-key use. Private parts are
// scrambled under the container's salt; each one's tag and the SHA-256 record
// beside it are checked on reading, so a damaged key is refused (0x0D000034)
// rather than used.

#include <openssl/crypto.h>

#include <cstdint>
#include <vector>

namespace qzca {

// Bytes that held a share, a key or a salt: cleared when they go.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(size_t n) : bytes_(n) {}
  SecretBytes(const unsigned char* p, size_t n) : bytes_(p, p + n) {}
  SecretBytes(SecretBytes&& o) noexcept = default;
  SecretBytes& operator=(SecretBytes&& o) noexcept {
    wipe();
    bytes_ = std::move(o.bytes_);
    return *this;
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() { wipe(); }
  unsigned char* data() { return bytes_.data(); }
  const unsigned char* data() const { return bytes_.data(); }
  int size() const { return static_cast<int>(bytes_.size()); }
  void resize(size_t n) {
    if (n < bytes_.size()) OPENSSL_cleanse(bytes_.data() + n, bytes_.size() - n);
    bytes_.resize(n);
  }

 private:
  void wipe() {
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
  }
  std::vector<unsigned char> bytes_;
};

inline constexpr int kSm2ShareLength = 32;
// The longest ECC public key the device stores: SubjectPublicKeyInfo on secp521r1.
inline constexpr int kEccPublicKeyMaxLength = 158;

struct Sm2Key {
  unsigned char x[32] = {}, y[32] = {};
  SecretBytes d1{kSm2ShareLength}, d2{kSm2ShareLength};
};

struct RsaKey {
  std::vector<unsigned char> n, e;  // n is bits/8 bytes, e 3
  SecretBytes d1, d2;               // bits/8 bytes each, left-padded
};

struct EccKey {
  std::vector<unsigned char> pub;  // SubjectPublicKeyInfo DER
  SecretBytes priv;                // private key DER
};

// Each takes the PIN (checked, and the salt recovered with it), rewrites the
// information record's algorithm and size, then the records. The first failing
// step's status ends it. withPadding: the SM2 public record is followed by 64
// bytes of 0xFF (generated keys; imported ones store X, Y alone).
int storeSm2Key(const char* name, const char* pin, const Sm2Key& key, bool withPadding);
int storeRsaKey(const char* name, const char* pin, int bits, const RsaKey& key);
int storeEccKey(const char* name, const char* pin, int bits, const EccKey& key);

// PIN check, then the key records; 0x0D000034 when a private record fails its
// tag or digest, 0x0D000035 when a record is missing or of another size than
// the key (for RSA: than bits).
int loadSm2Key(const char* name, const char* pin, Sm2Key* key);
int loadRsaKey(const char* name, const char* pin, int bits, RsaKey* key);
int loadEccKey(const char* name, const char* pin, EccKey* key);

// The public records alone (no PIN).
int readSm2PublicKey(const char* name, unsigned char x[32], unsigned char y[32]);
int readRsaPublicKey(const char* name, int bits, RsaKey* key);
int readEccPublicKey(const char* name, std::vector<unsigned char>* pub);
// The 32-byte record 0x0C303005 (*len 0 when it cannot be had).
int readSm2KeyPairId(const char* name, unsigned char out[32], int* len);

}  // namespace qzca

#endif  // SECURITY_DEVICE_SKF_SKF_KEYS_H_
