/*
 * Implements RSA in two families. One works on raw big-endian numbers and a private exponent split
 * into d1 and d2 with d1 * d2 = d modulo phi; it pads blocks itself and computes with BIGNUMs. The
 * other takes PKCS#1 DER keys and leaves padding and arithmetic to OpenSSL's EVP layer. Both
 * obtain digests from HashMessage. The success value is not uniform: some functions return 1 and
 * others 0, so a caller has to know the convention of the one it calls.
 */
#include "security/crypto/rsa_split.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>
#include <vector>

#include "security/crypto/bn_util.h"
#include "security/crypto/digest.h"
#include "security/crypto/random.h"
#include "security/qzca_codes.h"

namespace qzca {
namespace {

using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

// A big-endian input as a number; null for a negative length or no bytes.
Bn bnFrom(const unsigned char* b, int len) {
  // A length of 0 passes and gives the number 0, even with a null pointer. Callers therefore test
  // n for zero themselves before it serves as a modulus.
  if (len < 0 || (len > 0 && !b)) return nullptr;
  return Bn(BN_bin2bn(b, len, nullptr));
}

// Wipes on release: these buffers hold padded blocks and key material.
struct SecureBytes {
  // The vector keeps its first size. Growing it would move the contents and leave the old storage
  // unwiped.
  explicit SecureBytes(size_t n) : v(n) {}
  ~SecureBytes() {
    if (!v.empty()) OPENSSL_cleanse(v.data(), v.size());
  }
  unsigned char* data() { return v.data(); }
  std::vector<unsigned char> v;
};

// There is no capacity to check: *len is purely an output, and the caller's buffer must be large
// enough. Leading zero bytes are not written.
void put(const BIGNUM* x, unsigned char* out, int* len) {
  *len = BN_bn2bin(x, out);
}

// The prefix is everything of the DigestInfo in front of the digest. Prefix and digest add up to
// 34, 35 and 51 bytes for the three entries, which is where the 51-byte buffers come from.
struct DigestInfoPrefix {
  int id;
  int digestLen;
  int prefixLen;
  unsigned char prefix[19];
};

// RFC 8017 section 9.2, note 1.
constexpr DigestInfoPrefix kPrefixes[] = {
    {kDigestMd5, 16, 18, {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48, 0x86, 0xf7,
                          0x0d, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10}},
    {kDigestSha1, 20, 15, {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a,
                           0x05, 0x00, 0x04, 0x14}},
    {kDigestSha256, 32, 19, {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65,
                             0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20}},
};

const DigestInfoPrefix* prefixOf(int digestId) {
  for (const auto& p : kPrefixes)
    if (p.id == digestId) return &p;
  return nullptr;
}

// The DigestInfo of the message's digest; its length, or -1.
int digestInfo(int digestId, const unsigned char* msg, int msgLen, unsigned char out[51]) {
  unsigned char h[64];
  int hLen = 0;
  // The table is consulted before the message is hashed, so an identifier without a prefix is
  // refused whatever HashMessage supports.
  if (!prefixOf(digestId) || HashMessage(digestId, msg, msgLen, h, &hLen) != 1) return -1;
  int tLen = 0;
  return der_encode_pkcs1_5_digest(digestId, h, hLen, out, &tLen) == 1 ? tLen : -1;
}

// 0x00 0x01 FF..FF 0x00 T over k bytes; false when k leaves under eight FF.
bool padType1(const unsigned char* t, int tLen, unsigned char* em, int k) {
  // The 11 are three fixed bytes and at least eight of 0xFF. With k = 256 and tLen = 51 there are
  // 202 bytes of 0xFF, the zero sits at 204 and T fills 205 to 255.
  if (k < tLen + 11) return false;
  em[0] = 0x00;
  em[1] = 0x01;
  std::memset(em + 2, 0xff, static_cast<size_t>(k - tLen - 3));
  em[k - tLen - 1] = 0x00;
  std::memcpy(em + k - tLen, t, static_cast<size_t>(tLen));
  return true;
}

// x^d1 mod n, then ^d2: the private exponent in two steps, in constant time.
bool splitExp(BIGNUM* r, const BIGNUM* x, BIGNUM* d1, BIGNUM* d2, const BIGNUM* n, BN_CTX* ctx) {
  // The flag makes BN_mod_exp choose its constant-time routine for the secret exponents, which is
  // why d1 and d2 are not const.
  BN_set_flags(d1, BN_FLG_CONSTTIME);
  BN_set_flags(d2, BN_FLG_CONSTTIME);
  Bn t = bn();
  // (x^d1)^d2 equals x^(d1 * d2), and as d1 * d2 = d modulo phi this is x^d modulo n. The full
  // exponent is never put together.
  return t && BN_mod_exp(t.get(), x, d1, n, ctx) == 1 && BN_mod_exp(r, t.get(), d2, n, ctx) == 1;
}

// d1 from r of the size halved and rounded up, until 1 < d1 < phi and
// gcd(d1, phi) = 1; d2 = d1^-1 * d mod phi.
bool splitExponent(int bits, const BIGNUM* d, const BIGNUM* phi, BIGNUM* d1, BIGNUM* d2,
                   BN_CTX* ctx) {
  Bn r = bn(), g = bn(), inv = bn();
  if (!r || !g || !inv) return false;
  // The limit ends a search that cannot succeed: with bits below 8 the draw is 0, d1 becomes 0,
  // and each try is rejected.
  for (int tries = 0; tries < 10000; ++tries) {
    RandomBigNumber(r.get(), bits);
    // Adding one before halving rounds up, so 13 gives 7 and 14 gives 7 too.
    if (!BN_add_word(r.get(), 1) || !BN_rshift1(d1, r.get())) return false;
    if (BN_cmp(d1, BN_value_one()) <= 0 || BN_cmp(d1, phi) >= 0) continue;
    if (!BN_gcd(g.get(), d1, phi, ctx)) return false;
    if (!BN_is_one(g.get())) continue;
    // The inverse exists because the gcd was 1. With phi = 40 and d = 27, d1 = 7 has the inverse
    // 23, and d2 = 23 * 27 mod 40 = 21; back again, 7 * 21 = 147, which is 27 modulo 40.
    return BN_mod_inverse(inv.get(), d1, phi, ctx) && BN_mod_mul(d2, inv.get(), d, phi, ctx);
  }
  return false;
}

// A safe prime of the size with gcd(p - 1, e) = 1.
bool drawPrime(BIGNUM* p, int bits, const BIGNUM* e, BN_CTX* ctx) {
  Bn pm1 = bn(), g = bn();
  if (!pm1 || !g) return false;
  for (;;) {
    PrimeRandomBigNumber(p, bits);
    // phi is the product of the two values p - 1, so e can be inverted modulo phi when it shares
    // no factor with either. Testing each prime on its own discards one unsuitable prime and not
    // the pair.
    if (!BN_sub(pm1.get(), p, BN_value_one()) || !BN_gcd(g.get(), pm1.get(), e, ctx)) return false;
    if (BN_is_one(g.get())) return true;
  }
}

bool phiOf(BIGNUM* phi, const BIGNUM* p, const BIGNUM* q, BN_CTX* ctx) {
  // BN_sub_word changes its operand, so it works on copies and the primes stay intact. 5 and 11
  // give 4 * 10 = 40.
  Bn pm1(BN_dup(p)), qm1(BN_dup(q));
  return pm1 && qm1 && BN_sub_word(pm1.get(), 1) && BN_sub_word(qm1.get(), 1) &&
         BN_mul(phi, pm1.get(), qm1.get(), ctx);
}

Bn keyParam(const EVP_PKEY* key, const char* name) {
  // The pointer must start as null: that makes OpenSSL allocate the number, which the returned Bn
  // then owns. Null comes back for a parameter the key does not have, such as d in a public key.
  BIGNUM* b = nullptr;
  if (!key || EVP_PKEY_get_bn_param(key, name, &b) != 1) return nullptr;
  return Bn(b);
}

// The PKCS#1 DER key at the start of the input; null when none parses.
Pkey parseKey(bool isPrivate, const unsigned char* der, int len) {
  if (!der || len <= 0) return Pkey(nullptr, EVP_PKEY_free);
  // The d2i functions advance the pointer they are given, so they get a copy.
  const unsigned char* p = der;
  return Pkey(isPrivate ? d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, len)
                        : d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, len),
              EVP_PKEY_free);
}

}  // namespace

int rsa_split_genKeyPair(int bits, unsigned char* e, int* eLen, unsigned char* n, int* nLen,
                         unsigned char* d, int* dLen, unsigned char* d1, int* d1Len,
                         unsigned char* d2, int* d2Len) {
  // A multiple of 16 makes each prime's size, bits / 2, a whole number of bytes. 2048 bits give
  // two primes of 1024.
  if (bits < 256 || bits % 16 != 0) return 0;
  Ctx ctx(BN_CTX_secure_new());
  Bn E = bn(), P = bn(), Q = bn(), N = bn(), phi = bn(), D = bn(), D1 = bn(), D2 = bn();
  if (!ctx || !E || !P || !Q || !N || !phi || !D || !D1 || !D2) return 0;
  if (!BN_set_word(E.get(), kRsaPublicExponent)) return 0;
  for (;;) {
    if (!drawPrime(P.get(), bits / 2, E.get(), ctx.get())) return 0;
    // Equal primes would make n a square, for which (p - 1)(q - 1) is not phi.
    do {
      if (!drawPrime(Q.get(), bits / 2, E.get(), ctx.get())) return 0;
    } while (BN_cmp(P.get(), Q.get()) == 0);
    if (!BN_mul(N.get(), P.get(), Q.get(), ctx.get())) return 0;
    // A product can be one bit short of the sum of its factors' sizes: 17 * 19 = 323 has 9 bits
    // although both factors have 5. Such a pair is dropped so that n has exactly the requested
    // size.
    if (BN_num_bits(N.get()) != bits) continue;
    if (!phiOf(phi.get(), P.get(), Q.get(), ctx.get())) return 0;
    // No inverse means gcd(e, phi) != 1: draw both primes again.
    if (BN_mod_inverse(D.get(), E.get(), phi.get(), ctx.get())) break;
  }
  if (!splitExponent(bits, D.get(), phi.get(), D1.get(), D2.get(), ctx.get())) return 0;
  // Output begins when nothing can fail any more, so a result of 0 leaves the buffers untouched. n
  // takes bits / 8 bytes; d, d1 and d2 are below phi and need at most as many.
  put(E.get(), e, eLen);
  put(N.get(), n, nLen);
  put(D.get(), d, dLen);
  put(D1.get(), d1, d1Len);
  put(D2.get(), d2, d2Len);
  return 1;
}

int rsa_split_PrivateKey(int bits, const EVP_PKEY* key, unsigned char* d1, int* d1Len,
                         unsigned char* d2, int* d2Len) {
  // bits sets the width of the random draw for d1 and is not compared with the key, so it should
  // be the key's size.
  if (bits <= 0 || !key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) return -1;
  Bn p = keyParam(key, OSSL_PKEY_PARAM_RSA_FACTOR1), q = keyParam(key, OSSL_PKEY_PARAM_RSA_FACTOR2);
  Bn d = keyParam(key, OSSL_PKEY_PARAM_RSA_D);
  // phi = (p - 1)(q - 1) holds for two primes only.
  if (!p || !q || !d || keyParam(key, OSSL_PKEY_PARAM_RSA_FACTOR3)) return -1;
  Ctx ctx(BN_CTX_secure_new());
  Bn phi = bn(), D1 = bn(), D2 = bn();
  if (!ctx || !phi || !D1 || !D2 || !phiOf(phi.get(), p.get(), q.get(), ctx.get()) ||
      !splitExponent(bits, d.get(), phi.get(), D1.get(), D2.get(), ctx.get()))
    return -1;
  put(D1.get(), d1, d1Len);
  put(D2.get(), d2, d2Len);
  return 0;
}

int rsa_getPublicKey(const EVP_PKEY* key, unsigned char* out, int* outLen) {
  Bn n = keyParam(key, OSSL_PKEY_PARAM_RSA_N), e = keyParam(key, OSSL_PKEY_PARAM_RSA_E);
  if (!n || !e || !outLen) return -1;
  // n and e are written back to back without a length between them, so the reader must know the
  // size of n. A 2048-bit n with e = 65537 takes 256 + 3 bytes.
  int total = BN_num_bytes(n.get()) + BN_num_bytes(e.get());
  if (!out || *outLen < total) return QZCA_BUFFER_SMALL;
  int nl = BN_bn2bin(n.get(), out);
  BN_bn2bin(e.get(), out + nl);
  *outLen = total;
  return 0;
}

int rsa_splite_sign(int digestId, const unsigned char* msg, int msgLen, const unsigned char* n,
                    int nLen, const unsigned char* d1, int d1Len, const unsigned char* d2,
                    int d2Len, unsigned char* sig, int* sigLen) {
  Bn N = bnFrom(n, nLen), D1 = bnFrom(d1, d1Len), D2 = bnFrom(d2, d2Len);
  if (!N || !D1 || !D2 || BN_is_zero(N.get()) || !sigLen) return -1;
  // k is counted from the number, so leading zero bytes in the caller's n do not lengthen the
  // signature.
  const int k = BN_num_bytes(N.get());
  if (!sig || *sigLen < k) return -1;
  unsigned char t[51];
  const int tLen = digestInfo(digestId, msg, msgLen, t);
  if (tLen < 0) return -1;
  SecureBytes em(static_cast<size_t>(k));
  // A SHA-256 DigestInfo needs a modulus of at least 51 + 11 = 62 bytes. A shorter one gives 0
  // here, while unusable arguments gave -1 above.
  if (!padType1(t, tLen, em.data(), k)) return 0;
  Ctx ctx(BN_CTX_secure_new());
  // The padded block begins with 0x00, so as a number it is below n and the exponentiation loses
  // nothing.
  Bn m(BN_bin2bn(em.data(), k, nullptr)), s = bn();
  if (!ctx || !m || !s || !splitExp(s.get(), m.get(), D1.get(), D2.get(), N.get(), ctx.get()) ||
      BN_bn2binpad(s.get(), sig, k) != k)
    return 0;
  *sigLen = k;
  return 1;
}

int rsa_splite_verify(int digestId, const unsigned char* msg, int msgLen, const unsigned char* sig,
                      int sigLen, const unsigned char* n, int nLen, const unsigned char* e,
                      int eLen) {
  Bn N = bnFrom(n, nLen), E = bnFrom(e, eLen), S = bnFrom(sig, sigLen);
  if (!N || !E || !S || BN_is_zero(N.get())) return -1;
  const int k = BN_num_bytes(N.get());
  // s and s + n give the same result modulo n. Refusing values from n upwards leaves a signature
  // with a single numeric value.
  if (sigLen > k || BN_cmp(S.get(), N.get()) >= 0) return -1;
  unsigned char t[51];
  const int tLen = digestInfo(digestId, msg, msgLen, t);
  if (tLen < 0) return -1;
  // The block is fixed by k and T: comparing against the expected one refuses
  // another digest's prefix, short padding and trailing bytes alike.
  std::vector<unsigned char> expected(static_cast<size_t>(k)), got(static_cast<size_t>(k));
  if (!padType1(t, tLen, expected.data(), k)) return -1;
  Ctx ctx(BN_CTX_new());
  Bn m = bn();
  if (!ctx || !m || BN_mod_exp(m.get(), S.get(), E.get(), N.get(), ctx.get()) != 1 ||
      BN_bn2binpad(m.get(), got.data(), k) != k)
    return -1;
  // Here 0 means a valid signature and -1 any other outcome, unlike rsa_verify, which returns 1
  // for a valid one.
  return CRYPTO_memcmp(got.data(), expected.data(), static_cast<size_t>(k)) == 0 ? 0 : -1;
}

int rsa_splite_public_encrypt(const unsigned char* msg, int msgLen, const unsigned char* n,
                              int nLen, const unsigned char* e, int eLen, unsigned char* out,
                              int* outLen) {
  Bn N = bnFrom(n, nLen), E = bnFrom(e, eLen);
  if (!N || !E || BN_is_zero(N.get()) || msgLen < 0 || (msgLen > 0 && !msg) || !outLen) return -1;
  const int k = BN_num_bytes(N.get());
  if (k < msgLen || !out || *outLen < k) return -1;
  // A message that fits the modulus but leaves no room for the 11 bytes of padding gives 0. One
  // longer than the modulus has already given -1.
  if (msgLen > k - 11) return 0;
  SecureBytes em(static_cast<size_t>(k));
  unsigned char* p = em.data();
  p[0] = 0x00;
  p[1] = 0x02;
  // For k = 128 and a message of 20 bytes the filler has 105 bytes at 2 to 106, the zero sits at
  // 107 and the message starts at 108. The limit above keeps the filler at eight bytes or more.
  const int psLen = k - 3 - msgLen;
  RandomBytes(p + 2, psLen);
  // Decryption takes the first zero after the header as the separator, so a zero in the filler
  // would cut it short and add filler to the message. Such bytes are drawn again one at a time.
  for (int i = 0; i < psLen; ++i)
    while (p[2 + i] == 0) RandomBytes(p + 2 + i, 1);
  p[2 + psLen] = 0x00;
  if (msgLen > 0) std::memcpy(p + 3 + psLen, msg, static_cast<size_t>(msgLen));
  Ctx ctx(BN_CTX_new());
  Bn m(BN_bin2bn(p, k, nullptr)), c = bn();
  if (!ctx || !m || !c || BN_mod_exp(c.get(), m.get(), E.get(), N.get(), ctx.get()) != 1 ||
      BN_bn2binpad(c.get(), out, k) != k)
    return -1;
  *outLen = k;
  return 1;
}

int rsa_splite_private_decrypt(const unsigned char* in, int inLen, const unsigned char* n,
                               int nLen, const unsigned char* d1, int d1Len,
                               const unsigned char* d2, int d2Len, unsigned char* out,
                               int* outLen) {
  Bn N = bnFrom(n, nLen), D1 = bnFrom(d1, d1Len), D2 = bnFrom(d2, d2Len), C = bnFrom(in, inLen);
  if (!N || !D1 || !D2 || !C || BN_is_zero(N.get()) || !outLen) return -1;
  // out must hold k bytes however short the message is, because the whole padded block is
  // decrypted into it and then shifted.
  const int k = BN_num_bytes(N.get());
  // A value at or above n is taken modulo n by the exponentiation.
  if (inLen > k || !out || *outLen < k) return -1;
  Ctx ctx(BN_CTX_secure_new());
  Bn m = bn();
  if (!ctx || !m || !splitExp(m.get(), C.get(), D1.get(), D2.get(), N.get(), ctx.get()) ||
      BN_bn2binpad(m.get(), out, k) != k)
    return -1;
  // 0x00 0x02, at least eight non-zero PS bytes, 0x00, then the message.
  int sep = -1;
  if (out[0] == 0x00 && out[1] == 0x02)
    for (int i = 2; i < k; ++i)
      if (out[i] == 0x00) {
        sep = i;
        break;
      }
  // Eight filler bytes occupy 2 to 9, so 10 is the first valid separator. The initial -1 lets this
  // one test also cover a wrong header and a block without a separator.
  if (sep < 10) {
    OPENSSL_cleanse(out, static_cast<size_t>(k));
    *outLen = -1;
    // Bad padding and success both return 0; the caller tells them apart by *outLen, which is -1
    // here.
    return 0;
  }
  // With k = 128 and the separator at 107 the message has 20 bytes. A separator in the last byte
  // means an empty message.
  const int len = k - sep - 1;
  // Source and destination can overlap, hence memmove. The wipe after it removes what is left of
  // the block behind the message.
  std::memmove(out, out + sep + 1, static_cast<size_t>(len));
  OPENSSL_cleanse(out + len, static_cast<size_t>(k - len));
  *outLen = len;
  return 0;
}

int der_encode_pkcs1_5_digest(int digestId, const unsigned char* digest, int digestLen,
                              unsigned char* out, int* outLen) {
  const DigestInfoPrefix* p = prefixOf(digestId);
  // The digest length must match the table exactly, since the prefix already states it. out needs
  // room for prefix and digest, up to 51 bytes.
  if (!p || !digest || digestLen != p->digestLen || !out || !outLen) return -1;
  std::memcpy(out, p->prefix, static_cast<size_t>(p->prefixLen));
  std::memcpy(out + p->prefixLen, digest, static_cast<size_t>(digestLen));
  *outLen = p->prefixLen + digestLen;
  return 1;
}

int der_decode_pkcs1_5_digest(int digestId, const unsigned char* info, int infoLen,
                              unsigned char* digest, int* digestLen) {
  const DigestInfoPrefix* p = prefixOf(digestId);
  // The digest sits at the type's prefix length; the prefix itself is the
  // verifier's to check.
  if (!p || !info || infoLen < p->prefixLen + p->digestLen || !digest || !digestLen) return -1;
  // Bytes after the digest are allowed and ignored; digest needs room for the table's digest
  // length.
  std::memcpy(digest, info + p->prefixLen, static_cast<size_t>(p->digestLen));
  *digestLen = p->digestLen;
  return 1;
}

int rsa_keygen(int bits, unsigned char* pub, int* pubLen, unsigned char* priv, int* privLen) {
  if (!pubLen || !privLen) return -1;
  // A size below 1 becomes 0, which key generation refuses, so it ends in the same result of 0 as
  // other generation failures.
  Pkey key(EVP_RSA_gen(static_cast<unsigned>(bits > 0 ? bits : 0)), EVP_PKEY_free);
  if (!key) return 0;
  unsigned char* pubDer = nullptr;
  unsigned char* privDer = nullptr;
  const int pl = i2d_PublicKey(key.get(), &pubDer);
  const int sl = i2d_PrivateKey(key.get(), &privDer);
  int rc = 1;
  if (pl <= 0 || sl <= 0) {
    rc = -1;
  } else if (!pub || !priv || *pubLen < pl || *privLen < sl) {
    *pubLen = pl;
    *privLen = sl;
    // Both needed lengths are reported, but the key just made is discarded. A second call with
    // larger buffers yields a different key.
    rc = -1;
  } else {
    std::memcpy(pub, pubDer, static_cast<size_t>(pl));
    std::memcpy(priv, privDer, static_cast<size_t>(sl));
    *pubLen = pl;
    *privLen = sl;
  }
  OPENSSL_free(pubDer);
  // The private DER is wiped before it is freed, on the failure paths too; the public one holds
  // nothing secret.
  if (privDer) OPENSSL_clear_free(privDer, static_cast<size_t>(sl));
  return rc;
}

int rsa_sign(int digestId, const unsigned char* msg, int msgLen, const unsigned char* priv,
             int privLen, unsigned char* sig, int* sigLen) {
  Pkey key = parseKey(true, priv, privLen);
  // One identifier serves twice: as the NID of the digest named in the signature and as
  // HashMessage's choice of algorithm. Both must know it.
  const EVP_MD* md = EVP_get_digestbynid(digestId);
  unsigned char h[64];
  int hLen = 0;
  if (!key || !md || !sigLen || HashMessage(digestId, msg, msgLen, h, &hLen) != 1) return -1;
  size_t cap = *sigLen > 0 ? static_cast<size_t>(*sigLen) : 0;
  // An RSA signature is as long as the modulus, so that much room is required at the outset. A
  // negative *sigLen counts as no room.
  if (!sig || cap < static_cast<size_t>(EVP_PKEY_get_size(key.get()))) return -1;
  PkeyCtx ctx(EVP_PKEY_CTX_new(key.get(), nullptr), EVP_PKEY_CTX_free);
  // The message is already hashed, so EVP only signs. Setting the digest makes it put the matching
  // DigestInfo around h; without it the bare digest would be padded.
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_CTX_set_signature_md(ctx.get(), md) != 1)
    return 0;
  const int rc = EVP_PKEY_sign(ctx.get(), sig, &cap, h, static_cast<size_t>(hLen));
  if (rc != 1) return 0;
  *sigLen = static_cast<int>(cap);
  return 1;
}

int rsa_verify(int digestId, const unsigned char* msg, int msgLen, const unsigned char* sig,
               int sigLen, const unsigned char* pub, int pubLen) {
  Pkey key = parseKey(false, pub, pubLen);
  const EVP_MD* md = EVP_get_digestbynid(digestId);
  unsigned char h[64];
  int hLen = 0;
  if (!key || !md || HashMessage(digestId, msg, msgLen, h, &hLen) != 1) return -1;
  // A missing or empty signature counts as one that does not verify and gives 0, while an unusable
  // key or digest gives -1.
  if (!sig || sigLen <= 0) return 0;
  PkeyCtx ctx(EVP_PKEY_CTX_new(key.get(), nullptr), EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_CTX_set_signature_md(ctx.get(), md) != 1)
    return 0;
  return EVP_PKEY_verify(ctx.get(), sig, static_cast<size_t>(sigLen), h,
                         static_cast<size_t>(hLen)) == 1
             ? 1
             : 0;
}

int rsa_public_encrypt(int padding, const unsigned char* msg, int msgLen, const unsigned char* pub,
                       int pubLen, unsigned char* out, int* outLen) {
  Pkey key = parseKey(false, pub, pubLen);
  if (!key || !outLen || msgLen < 0 || (msgLen > 0 && !msg)) return -1;
  const int k = EVP_PKEY_get_size(key.get());
  int limit = 0;
  // The limit can be negative for a small key, and then even an empty message is refused. For a
  // 256-byte modulus v1.5 padding allows 245 bytes.
  if (rsa_paddinglen(padding, k, &limit) != 1 || msgLen > limit || !out || *outLen < k) return -1;
  PkeyCtx ctx(EVP_PKEY_CTX_new(key.get(), nullptr), EVP_PKEY_CTX_free);
  size_t cap = static_cast<size_t>(*outLen);
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), padding) != 1 ||
      EVP_PKEY_encrypt(ctx.get(), out, &cap, msg, static_cast<size_t>(msgLen)) != 1)
    return -1;
  *outLen = static_cast<int>(cap);
  return 1;
}

int rsa_private_decrypt(int padding, const unsigned char* in, int inLen,
                        const unsigned char* priv, int privLen, unsigned char* out, int* outLen) {
  if (!outLen) return -1;
  // The capacity is saved and *outLen cleared first, so the caller finds length 0 after any later
  // failure.
  const int cap = *outLen;
  *outLen = 0;
  Pkey key = parseKey(true, priv, privLen);
  if (!key || !in || inLen <= 0 || !out || cap <= 0) return -1;
  PkeyCtx ctx(EVP_PKEY_CTX_new(key.get(), nullptr), EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), padding) != 1)
    return -1;
  // The library writes up to k bytes whatever the message length: decrypt into
  // a scratch block and copy only what fits.
  SecureBytes block(static_cast<size_t>(EVP_PKEY_get_size(key.get())));
  size_t len = block.v.size();
  if (EVP_PKEY_decrypt(ctx.get(), block.data(), &len, in, static_cast<size_t>(inLen)) != 1 ||
      len > static_cast<size_t>(cap))
    return -1;
  if (len) std::memcpy(out, block.data(), len);
  *outLen = static_cast<int>(len);
  return 1;
}

// Gives the longest message for a modulus of k bytes, or -1 for an unknown mode. out may be null
// when just the mode is to be checked.
int rsa_paddinglen(int padding, int k, int* out) {
  int limit;
  switch (padding) {
    case 1:  // PKCS#1 v1.5
    case 2:  // SSLv23
      limit = k - 11;
      break;
    case 3:  // none
      limit = k;
      break;
    case 4:  // OAEP with SHA-1
      // OAEP takes two hash lengths and two bytes, 2 * 20 + 2 = 42 with SHA-1, which leaves 214 of
      // 256 bytes.
      limit = k - 42;
      break;
    case 5:  // X9.31
      limit = k - 2;
      break;
    default:
      return -1;
  }
  if (out) *out = limit;
  return 1;
}

}  // namespace qzca
