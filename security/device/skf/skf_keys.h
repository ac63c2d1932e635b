#ifndef SECURITY_DEVICE_SKF_SKF_KEYS_H_
#define SECURITY_DEVICE_SKF_SKF_KEYS_H_

// The key records of a container: written once after a key is made or
// imported, read back (PIN first) for every private-key use. Private parts are
// scrambled under the container's salt, with a SHA-256 record beside them.
// A key is read from its records as far as the reads take them; the digest
// records are written and kept, never consulted.

#include <cstdint>
#include <vector>

#include "security/device/skf/skf_store.h"

namespace qzca {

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

// One key as it goes into a container: alg says which of the three it is.
struct ContainerKey {
  unsigned char alg = kContainerAlgNone;
  uint32_t bits = 0;  // RSA and ECC; 0 for SM2
  Sm2Key sm2;
  // The SM2 public record is followed by 64 bytes of 0xFF (generated keys;
  // imported ones store X, Y alone).
  bool sm2Padding = true;
  RsaKey rsa;
  EccKey ecc;
};

// The key into name's existing container: the PIN checked (and the salt
// recovered with it), the information record's algorithm and size and the key
// records written. The first failing step's status ends it.
int storeKey(const char* name, const char* pin, const ContainerKey& key);
// The container, its certificate files and its request deleted, then a new
// container of the given origin and byte 6 holding the key under pin written
// in its place.
int storeKeyInNewContainer(const char* name, const char* pin, unsigned char origin,
                           unsigned char byte6, const ContainerKey& key);

// PIN check, then the key records, each read for its first bytes as the key
// needs them (for RSA: as bits gives them); 0x0D000035 when a record is
// missing or shorter than that, 0x0D000034 when a private record fails its
// tag.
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
