#include "security/device/skf/skf_keys.h"

#include <cstring>
#include <limits>

#include "security/device/skf/skf_cert_files.h"
#include "security/device/skf/skf_pin.h"
#include "security/qzca_codes.h"

namespace qzca {

namespace {

using Bytes = std::vector<unsigned char>;

void putLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t getLe32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Every record that belongs to a key, of any algorithm.
constexpr uint32_t kKeyTags[] = {
    kTagSm2PublicKey,      kTagSm2KeyPairId,      kTagSm2Share1,        kTagSm2Share2,
    kTagSm2SharesDigest,   kTagRsaPublicKey,      kTagRsaShare1,        kTagRsaShare2,
    kTagRsaSharesDigest,   kTagEccPublicKey,      kTagEccPublicKeyLength,
    kTagEccPrivateKeyLength, kTagEccPrivateKey,   kTagEccPrivateKeyDigest,
};

int putValue(Container* c, uint32_t tag, Bytes value) {
  if (value.empty()) return QZCA_CONTAINER_APPEND;
  c->set(tag, std::move(value));
  return QZCA_OK;
}

void putLength(Container* c, uint32_t tag, int len) {
  Bytes v(4);
  putLe32(v.data(), static_cast<uint32_t>(len));
  c->set(tag, std::move(v));
}

Bytes digestRecord(const Bytes& a, const Bytes* b) {
  Bytes d(32);
  sha256Of(a, b, d.data());
  return d;
}

// Scrambled values a and b, then the digest over both stored values.
int putSharePair(Container* c, const unsigned char* salt, uint32_t tagA, uint32_t tagB,
                 uint32_t tagDigest, const SecretBytes& a, const SecretBytes& b) {
  Bytes sa = scrambleUnderSalt(salt, a.data(), a.size());
  Bytes sb = scrambleUnderSalt(salt, b.data(), b.size());
  if (sa.empty() || sb.empty()) return QZCA_CONTAINER_APPEND;
  Bytes digest = digestRecord(sa, &sb);
  c->set(tagA, std::move(sa));
  c->set(tagB, std::move(sb));
  c->set(tagDigest, std::move(digest));
  return QZCA_OK;
}

int putKey(Container* c, const unsigned char* salt, const ContainerKey& key) {
  InfoRecord info;
  if (const int r = readInfo(*c, &info)) return r;
  info.bytes[InfoRecord::kOrigin] = info.bytes[InfoRecord::kOrigin] == 1 ? 1 : 2;
  info.bytes[InfoRecord::kAlg] = key.alg;
  info.setField(InfoRecord::kBits, key.bits);
  writeInfo(c, info);
  for (const uint32_t tag : kKeyTags) c->erase(tag);
  if (key.alg == kContainerAlgSm2) {
    if (const int r = putSharePair(c, salt, kTagSm2Share1, kTagSm2Share2, kTagSm2SharesDigest,
                                   key.sm2.d1, key.sm2.d2))
      return r;
    Bytes pub(key.sm2.x, key.sm2.x + 32);
    pub.insert(pub.end(), key.sm2.y, key.sm2.y + 32);
    if (key.sm2Padding) pub.insert(pub.end(), 64, 0xFF);
    return putValue(c, kTagSm2PublicKey, std::move(pub));
  }
  if (key.alg == kContainerAlgRsa) {
    const RsaKey& k = key.rsa;
    const size_t bytes = key.bits / 8;
    if (k.n.size() != bytes || k.e.size() != 3 || static_cast<size_t>(k.d1.size()) != bytes ||
        static_cast<size_t>(k.d2.size()) != bytes)
      return QZCA_INVALID_ARG;
    if (const int r = putSharePair(c, salt, kTagRsaShare1, kTagRsaShare2, kTagRsaSharesDigest,
                                   k.d1, k.d2))
      return r;
    Bytes pub(k.n);
    pub.insert(pub.end(), k.e.begin(), k.e.end());
    return putValue(c, kTagRsaPublicKey, std::move(pub));
  }
  if (key.alg == kContainerAlgEcc) {
    const EccKey& k = key.ecc;
    if (k.pub.empty() || k.pub.size() > kEccPublicKeyMaxLength || k.priv.size() <= 0)
      return QZCA_INVALID_ARG;
    Bytes stored = scrambleUnderSalt(salt, k.priv.data(), k.priv.size());
    if (stored.empty()) return QZCA_CONTAINER_APPEND;
    putLength(c, kTagEccPrivateKeyLength, k.priv.size());
    Bytes digest = digestRecord(stored, nullptr);
    c->set(kTagEccPrivateKey, std::move(stored));
    c->set(kTagEccPrivateKeyDigest, std::move(digest));
    putLength(c, kTagEccPublicKeyLength, static_cast<int>(k.pub.size()));
    return putValue(c, kTagEccPublicKey, k.pub);
  }
  return QZCA_INVALID_ARG;
}

// The first len bytes of a record; one shorter than that cannot be read.
int getRecord(const Container& c, uint32_t tag, Bytes* out, size_t len) {
  const Bytes* v = c.find(tag);
  if (!v || v->size() < len) return QZCA_RECORD_MISSING;
  out->assign(v->begin(), v->begin() + static_cast<long>(len));
  return QZCA_OK;
}

// The scrambled value of tag, unscrambled into plain (plainLen bytes).
int getSecret(const Container& c, const unsigned char* salt, uint32_t tag, int plainLen,
              SecretBytes* plain) {
  Bytes stored;
  if (const int r = getRecord(c, tag, &stored, static_cast<size_t>(plainLen) + kScrambleOverhead))
    return r;
  return unscrambleUnderSalt(salt, stored, plainLen, plain);
}

int readSm2Public(const Container& c, unsigned char x[32], unsigned char y[32]) {
  const Bytes* rec = c.find(kTagSm2PublicKey);
  // X and Y are its first 64 bytes, whatever follows them; a shorter record would be read past.
  if (!rec || rec->size() < 64) return QZCA_RECORD_MISSING;
  std::memcpy(x, rec->data(), 32);
  std::memcpy(y, rec->data() + 32, 32);
  return QZCA_OK;
}

int readRsaPublic(const Container& c, int bits, RsaKey* key) {
  const Bytes* rec = c.find(kTagRsaPublicKey);
  const size_t n = static_cast<size_t>(bits) / 8;
  // n and e are its first bits/8 + 3 bytes, whatever follows them. A shorter record, of a
  // smaller key, would have n and e read past its end.
  if (!rec || rec->size() < n + 3) return QZCA_RECORD_MISSING;
  key->n.assign(rec->begin(), rec->begin() + static_cast<long>(n));
  key->e.assign(rec->begin() + static_cast<long>(n), rec->begin() + static_cast<long>(n) + 3);
  return QZCA_OK;
}

int readLength(const Container& c, uint32_t tag, int* len) {
  Bytes rec;
  if (const int r = getRecord(c, tag, &rec, 4)) return r;
  const uint32_t v = getLe32(rec.data());
  // Any length the 32-bit field holds is read, up to what an int can count.
  if (v == 0 || v > static_cast<uint32_t>(std::numeric_limits<int>::max()))
    return QZCA_RECORD_MISSING;
  *len = static_cast<int>(v);
  return QZCA_OK;
}

int readEccPublic(const Container& c, Bytes* pub) {
  int len = 0;
  if (const int r = readLength(c, kTagEccPublicKeyLength, &len)) return r;
  if (len > kEccPublicKeyMaxLength) return QZCA_DIGEST_MISMATCH;
  return getRecord(c, kTagEccPublicKey, pub, static_cast<size_t>(len));
}

// The container and its salt for a private-key use.
int openWithPin(const char* name, const char* pin, Container* c, SecretBytes* salt) {
  if (!pin || std::strlen(pin) < kPinMinLength) return QZCA_PIN_INVALID;
  if (const int r = c->load(name)) return r;
  *salt = SecretBytes(kSaltLength);
  return Internal_CheckPin(name, c, pin, salt->data());
}

}  // namespace

int storeKey(const char* name, const char* pin, const ContainerKey& key) {
  Container c;
  SecretBytes salt;
  if (const int r = openWithPin(name, pin, &c, &salt)) return r;
  if (const int r = putKey(&c, salt.data(), key)) return r;
  return c.save(name);
}

int storeKeyInNewContainer(const char* name, const char* pin, unsigned char origin,
                           unsigned char byte6, const ContainerKey& key) {
  Container c;
  SecretBytes salt(kSaltLength);
  if (const int r = Internal_NewContainer(pin, origin, kContainerAlgNone, 0, byte6, &c,
                                          salt.data()))
    return r;
  if (const int r = putKey(&c, salt.data(), key)) return r;
  if (const int r = Internal_DeleteContainer(name)) return r;
  XQ_Skf_Delete_CSR(name);
  return c.save(name);
}

namespace {

// A key is read from the records as far as the reads take them; the digest
// records are not consulted.
int takeSm2(const Container& c, const unsigned char* salt, Sm2Key* key) {
  if (const int r = readSm2Public(c, key->x, key->y)) return r;
  if (const int r = getSecret(c, salt, kTagSm2Share1, kSm2ShareLength, &key->d1)) return r;
  return getSecret(c, salt, kTagSm2Share2, kSm2ShareLength, &key->d2);
}

int takeRsa(const Container& c, const unsigned char* salt, int bits, RsaKey* key) {
  if (const int r = readRsaPublic(c, bits, key)) return r;
  if (const int r = getSecret(c, salt, kTagRsaShare1, bits / 8, &key->d1)) return r;
  return getSecret(c, salt, kTagRsaShare2, bits / 8, &key->d2);
}

int takeEcc(const Container& c, const unsigned char* salt, EccKey* key) {
  int len = 0;
  if (const int r = readLength(c, kTagEccPublicKeyLength, &len)) return r;
  if (const int r = getRecord(c, kTagEccPublicKey, &key->pub, static_cast<size_t>(len))) return r;
  if (const int r = readLength(c, kTagEccPrivateKeyLength, &len)) return r;
  return getSecret(c, salt, kTagEccPrivateKey, len, &key->priv);
}

}  // namespace

int loadSm2Key(const char* name, const char* pin, Sm2Key* key) {
  Container c;
  SecretBytes salt;
  if (const int r = openWithPin(name, pin, &c, &salt)) return r;
  return takeSm2(c, salt.data(), key);
}

int loadRsaKey(const char* name, const char* pin, int bits, RsaKey* key) {
  Container c;
  SecretBytes salt;
  if (const int r = openWithPin(name, pin, &c, &salt)) return r;
  return takeRsa(c, salt.data(), bits, key);
}

int loadEccKey(const char* name, const char* pin, EccKey* key) {
  Container c;
  SecretBytes salt;
  if (const int r = openWithPin(name, pin, &c, &salt)) return r;
  return takeEcc(c, salt.data(), key);
}

int readSm2PublicKey(const char* name, unsigned char x[32], unsigned char y[32]) {
  Container c;
  if (const int r = c.load(name)) return r;
  return readSm2Public(c, x, y);
}

int readRsaPublicKey(const char* name, int bits, RsaKey* key) {
  Container c;
  if (const int r = c.load(name)) return r;
  // The export reads the record into bits/4 bytes.
  if (const Bytes* rec = c.find(kTagRsaPublicKey);
      rec && rec->size() > static_cast<size_t>(bits) / 4)
    return QZCA_BUFFER_SMALL;
  return readRsaPublic(c, bits, key);
}

int readEccPublicKey(const char* name, std::vector<unsigned char>* pub) {
  Container c;
  if (const int r = c.load(name)) return r;
  return readEccPublic(c, pub);
}

int readSm2KeyPairId(const char* name, unsigned char out[32], int* len) {
  *len = 0;
  Container c;
  if (const int r = c.load(name)) return r;
  Bytes rec;
  if (const int r = getRecord(c, kTagSm2KeyPairId, &rec, 32)) return r;
  std::memcpy(out, rec.data(), 32);
  *len = 32;
  return QZCA_OK;
}

}  // namespace qzca
