#include "security/device/skf/skf_keys.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "security/device/skf/skf_store.h"
#include "security/qzca_codes.h"

namespace qzca {

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

int openContainer(const char* name, const char* mode, FilePtr* f) {
  char path[kStorePathCapacity];
  if (const int r = Internal_GetConfusionContainerName(name, path)) return r;
  f->reset(std::fopen(path, mode));
  return *f ? QZCA_OK : QZCA_CONTAINER_OPEN;
}

void putLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t getLe32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void sha256(const unsigned char* a, int aLen, const unsigned char* b, int bLen,
            unsigned char out[32]) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned int n = 0;
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  EVP_DigestUpdate(ctx, a, static_cast<size_t>(aLen));
  if (b) EVP_DigestUpdate(ctx, b, static_cast<size_t>(bLen));
  EVP_DigestFinal_ex(ctx, out, &n);
  EVP_MD_CTX_free(ctx);
}

std::vector<unsigned char> scramble(const unsigned char salt[kSaltLength],
                                    const unsigned char* data, int len) {
  std::vector<unsigned char> out(static_cast<size_t>(len) + kScrambleOverhead);
  int n = static_cast<int>(out.size());
  if (DoDataConfusion(salt, kSaltLength, data, len, out.data(), &n) != QZCA_OK) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

int put(FILE* f, uint32_t tag, const std::vector<unsigned char>& value) {
  if (value.empty()) return QZCA_CONTAINER_APPEND;
  return Internal_InsertOrUpdateContainerInfo(f, tag, value.data(), static_cast<int>(value.size()));
}

int putLength(FILE* f, uint32_t tag, int len) {
  std::vector<unsigned char> v(4);
  putLe32(v.data(), static_cast<uint32_t>(len));
  return put(f, tag, v);
}

// Salt from the PIN, the algorithm into the information record, the container open for writing.
int beginStore(const char* name, const char* pin, unsigned char alg, uint32_t bits,
               SecretBytes* salt, FilePtr* f) {
  *salt = SecretBytes(kSaltLength);
  if (const int r = XQ_Skf_CheckUserPIN(name, pin, salt->data())) return r;
  if (const int r = openContainer(name, "rb+", f)) return r;
  f->reset();  // the information record is rewritten through its own handle
  if (const int r = Internal_SetContainerAlgorithm(name, alg, bits)) return r;
  return openContainer(name, "rb+", f);
}

// Scrambled shares a and b, then the digest over both stored values.
int putSharePair(FILE* f, const unsigned char* salt, uint32_t tagA, uint32_t tagB,
                 uint32_t tagDigest, const SecretBytes& a, const SecretBytes& b) {
  const auto sa = scramble(salt, a.data(), a.size());
  const auto sb = scramble(salt, b.data(), b.size());
  std::vector<unsigned char> digest(32);
  if (!sa.empty() && !sb.empty())
    sha256(sa.data(), static_cast<int>(sa.size()), sb.data(), static_cast<int>(sb.size()),
           digest.data());
  int r = put(f, tagA, sa);
  if (r == QZCA_OK) r = put(f, tagB, sb);
  if (r == QZCA_OK) r = put(f, tagDigest, digest);
  return r;
}

int finish(FILE* f, int r) {
  if (r == QZCA_OK && std::fflush(f) != 0) r = QZCA_CONTAINER_APPEND;
  return r;
}

// A record of exactly len bytes (or up to len with exact false).
int getRecord(FILE* f, uint32_t tag, std::vector<unsigned char>* out, int len, bool exact) {
  out->assign(static_cast<size_t>(len), 0);
  int cap = len;
  const int r = Internal_SelectContainerInfo(f, tag, out->data(), &cap);
  if (r == QZCA_BUFFER_SMALL) return QZCA_RECORD_MISSING;
  if (r) return r;
  if (exact ? cap != len : cap <= 0) return QZCA_RECORD_MISSING;
  out->resize(static_cast<size_t>(cap));
  return QZCA_OK;
}

// The scrambled value of tag, unscrambled into plain (plainLen bytes).
int getSecret(FILE* f, const unsigned char* salt, uint32_t tag, int plainLen,
              std::vector<unsigned char>* stored, SecretBytes* plain) {
  if (const int r = getRecord(f, tag, stored, plainLen + kScrambleOverhead, true)) return r;
  *plain = SecretBytes(static_cast<size_t>(plainLen));
  int n = plainLen;
  if (UndoDataConfusion(salt, kSaltLength, stored->data(), static_cast<int>(stored->size()),
                        plain->data(), &n) != 1 ||
      n != plainLen)
    return QZCA_DIGEST_MISMATCH;
  return QZCA_OK;
}

int checkDigest(FILE* f, uint32_t tag, const std::vector<unsigned char>& a,
                const std::vector<unsigned char>* b) {
  std::vector<unsigned char> stored;
  if (const int r = getRecord(f, tag, &stored, 32, true)) return r;
  unsigned char actual[32];
  sha256(a.data(), static_cast<int>(a.size()), b ? b->data() : nullptr,
         b ? static_cast<int>(b->size()) : 0, actual);
  return CRYPTO_memcmp(actual, stored.data(), 32) == 0 ? QZCA_OK : QZCA_DIGEST_MISMATCH;
}

int loadShares(FILE* f, const unsigned char* salt, uint32_t tagA, uint32_t tagB,
               uint32_t tagDigest, int len, SecretBytes* a, SecretBytes* b) {
  std::vector<unsigned char> sa, sb;
  if (const int r = getSecret(f, salt, tagA, len, &sa, a)) return r;
  if (const int r = getSecret(f, salt, tagB, len, &sb, b)) return r;
  return checkDigest(f, tagDigest, sa, &sb);
}

int readSm2Public(FILE* f, unsigned char x[32], unsigned char y[32]) {
  std::vector<unsigned char> rec;
  if (const int r = getRecord(f, kTagSm2PublicKey, &rec, 128, false)) return r;
  if (rec.size() != 64 && rec.size() != 128) return QZCA_RECORD_MISSING;
  std::memcpy(x, rec.data(), 32);
  std::memcpy(y, rec.data() + 32, 32);
  return QZCA_OK;
}

int readRsaPublic(FILE* f, int bits, RsaKey* key) {
  std::vector<unsigned char> rec;
  // n and e of exactly this size: another size would cut a key of another length.
  if (const int r = getRecord(f, kTagRsaPublicKey, &rec, bits / 8 + 3, true)) return r;
  key->n.assign(rec.begin(), rec.begin() + bits / 8);
  key->e.assign(rec.begin() + bits / 8, rec.end());
  return QZCA_OK;
}

int readLength(FILE* f, uint32_t tag, int* len) {
  std::vector<unsigned char> rec;
  if (const int r = getRecord(f, tag, &rec, 4, true)) return r;
  const uint32_t v = getLe32(rec.data());
  if (v == 0 || v > 1u << 16) return QZCA_RECORD_MISSING;
  *len = static_cast<int>(v);
  return QZCA_OK;
}

int readEccPublic(FILE* f, std::vector<unsigned char>* pub) {
  int len = 0;
  if (const int r = readLength(f, kTagEccPublicKeyLength, &len)) return r;
  if (len > kEccPublicKeyMaxLength) return QZCA_DIGEST_MISMATCH;
  return getRecord(f, kTagEccPublicKey, pub, len, true);
}

}  // namespace

int storeSm2Key(const char* name, const char* pin, const Sm2Key& key, bool withPadding) {
  SecretBytes salt;
  FilePtr f;
  if (const int r = beginStore(name, pin, kContainerAlgSm2, 0, &salt, &f)) return r;
  int r = putSharePair(f.get(), salt.data(), kTagSm2Share1, kTagSm2Share2, kTagSm2SharesDigest,
                       key.d1, key.d2);
  std::vector<unsigned char> pub(key.x, key.x + 32);
  pub.insert(pub.end(), key.y, key.y + 32);
  if (withPadding) pub.insert(pub.end(), 64, 0xFF);
  if (r == QZCA_OK) r = put(f.get(), kTagSm2PublicKey, pub);
  return finish(f.get(), r);
}

int storeRsaKey(const char* name, const char* pin, int bits, const RsaKey& key) {
  if (static_cast<int>(key.n.size()) != bits / 8 || key.e.size() != 3 || key.d1.size() != bits / 8 ||
      key.d2.size() != bits / 8)
    return QZCA_INVALID_ARG;
  SecretBytes salt;
  FilePtr f;
  if (const int r = beginStore(name, pin, kContainerAlgRsa, static_cast<uint32_t>(bits), &salt, &f))
    return r;
  int r = putSharePair(f.get(), salt.data(), kTagRsaShare1, kTagRsaShare2, kTagRsaSharesDigest,
                       key.d1, key.d2);
  std::vector<unsigned char> pub(key.n);
  pub.insert(pub.end(), key.e.begin(), key.e.end());
  if (r == QZCA_OK) r = put(f.get(), kTagRsaPublicKey, pub);
  return finish(f.get(), r);
}

int storeEccKey(const char* name, const char* pin, int bits, const EccKey& key) {
  if (key.pub.empty() || key.pub.size() > kEccPublicKeyMaxLength || key.priv.size() <= 0)
    return QZCA_INVALID_ARG;
  SecretBytes salt;
  FilePtr f;
  if (const int r = beginStore(name, pin, kContainerAlgEcc, static_cast<uint32_t>(bits), &salt, &f))
    return r;
  const auto stored = scramble(salt.data(), key.priv.data(), key.priv.size());
  std::vector<unsigned char> digest(32);
  if (!stored.empty()) sha256(stored.data(), static_cast<int>(stored.size()), nullptr, 0, digest.data());
  int r = putLength(f.get(), kTagEccPrivateKeyLength, key.priv.size());
  if (r == QZCA_OK) r = put(f.get(), kTagEccPrivateKey, stored);
  if (r == QZCA_OK) r = put(f.get(), kTagEccPrivateKeyDigest, digest);
  if (r == QZCA_OK) r = putLength(f.get(), kTagEccPublicKeyLength, static_cast<int>(key.pub.size()));
  if (r == QZCA_OK) r = put(f.get(), kTagEccPublicKey, key.pub);
  return finish(f.get(), r);
}

int loadSm2Key(const char* name, const char* pin, Sm2Key* key) {
  SecretBytes salt(kSaltLength);
  if (const int r = XQ_Skf_CheckUserPIN(name, pin, salt.data())) return r;
  FilePtr f;
  if (const int r = openContainer(name, "rb", &f)) return r;
  if (const int r = readSm2Public(f.get(), key->x, key->y)) return r;
  return loadShares(f.get(), salt.data(), kTagSm2Share1, kTagSm2Share2, kTagSm2SharesDigest,
                    kSm2ShareLength, &key->d1, &key->d2);
}

int loadRsaKey(const char* name, const char* pin, int bits, RsaKey* key) {
  SecretBytes salt(kSaltLength);
  if (const int r = XQ_Skf_CheckUserPIN(name, pin, salt.data())) return r;
  FilePtr f;
  if (const int r = openContainer(name, "rb", &f)) return r;
  if (const int r = readRsaPublic(f.get(), bits, key)) return r;
  return loadShares(f.get(), salt.data(), kTagRsaShare1, kTagRsaShare2, kTagRsaSharesDigest,
                    bits / 8, &key->d1, &key->d2);
}

int loadEccKey(const char* name, const char* pin, EccKey* key) {
  SecretBytes salt(kSaltLength);
  if (const int r = XQ_Skf_CheckUserPIN(name, pin, salt.data())) return r;
  FilePtr f;
  if (const int r = openContainer(name, "rb", &f)) return r;
  if (const int r = readEccPublic(f.get(), &key->pub)) return r;
  int len = 0;
  if (const int r = readLength(f.get(), kTagEccPrivateKeyLength, &len)) return r;
  std::vector<unsigned char> stored;
  if (const int r = getSecret(f.get(), salt.data(), kTagEccPrivateKey, len, &stored, &key->priv))
    return r;
  return checkDigest(f.get(), kTagEccPrivateKeyDigest, stored, nullptr);
}

int readSm2PublicKey(const char* name, unsigned char x[32], unsigned char y[32]) {
  FilePtr f;
  if (const int r = openContainer(name, "rb", &f)) return r;
  return readSm2Public(f.get(), x, y);
}

int readRsaPublicKey(const char* name, int bits, RsaKey* key) {
  FilePtr f;
  if (const int r = openContainer(name, "rb", &f)) return r;
  return readRsaPublic(f.get(), bits, key);
}

int readEccPublicKey(const char* name, std::vector<unsigned char>* pub) {
  FilePtr f;
  if (const int r = openContainer(name, "rb", &f)) return r;
  return readEccPublic(f.get(), pub);
}

int readSm2KeyPairId(const char* name, unsigned char out[32], int* len) {
  *len = 0;
  FilePtr f;
  if (const int r = openContainer(name, "rb", &f)) return r;
  std::vector<unsigned char> rec;
  if (const int r = getRecord(f.get(), kTagSm2KeyPairId, &rec, 32, true)) return r;
  std::memcpy(out, rec.data(), 32);
  *len = 32;
  return QZCA_OK;
}

}  // namespace qzca
