/*
 * Converts between raw big-endian numbers and the DER forms of SM2 and RSA public keys and SM2
 * signatures, and also extracts a certificate's key and expands compressed curve points. Encoders
 * build the inner value, wrap it where a SubjectPublicKeyInfo is wanted and pass the bytes to one
 * common output step that checks the capacity. The key decoders try the wrapped form first and
 * fall back to the bare one. The internal builders report failure by an empty vector, which the
 * public functions turn into a decode error.
 */
#include "security/crypto/key_encoding.h"

#include <openssl/asn1.h>
#include <openssl/ec.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstring>
#include <vector>

#include "security/qzca_codes.h"

namespace qzca {

namespace {

using Bytes = std::vector<unsigned char>;

// A null out works as a size query: the needed length is stored and the buffer-too-small code
// returned, just as for a short buffer.
int emit(const Bytes& der, unsigned char* out, int* outLen) {
  if (!outLen) return QZCA_INVALID_ARG;
  if (!out || *outLen < static_cast<int>(der.size())) {
    *outLen = static_cast<int>(der.size());
    return QZCA_BUFFER_SMALL;
  }
  std::memcpy(out, der.data(), der.size());
  *outLen = static_cast<int>(der.size());
  return QZCA_OK;
}

// BN_num_bytes counts no leading zeros, so a number with a zero top byte comes out shorter than
// its field, and the value 0 comes out as no bytes with length 0.
int emitInt(const BIGNUM* v, unsigned char* out, int* outLen) {
  Bytes b(static_cast<size_t>(BN_num_bytes(v)));
  BN_bn2bin(v, b.data());
  return emit(b, out, outLen);
}

Bytes spki(int algNid, int paramType, void* param, const unsigned char* key, int keyLen) {
  X509_PUBKEY* pub = X509_PUBKEY_new();
  Bytes out;
  // X509_PUBKEY_set0_param takes ownership of the key bytes when it succeeds, so it is given a
  // heap copy and not the caller's buffer.
  unsigned char* owned = static_cast<unsigned char*>(OPENSSL_memdup(key, keyLen));
  if (pub && owned &&
      X509_PUBKEY_set0_param(pub, OBJ_nid2obj(algNid), paramType, param, owned, keyLen) == 1) {
    unsigned char* der = nullptr;
    const int n = i2d_X509_PUBKEY(pub, &der);
    if (n > 0) out.assign(der, der + n);
    OPENSSL_free(der);
  } else {
    // Ownership did not pass on this path, so the copy is freed here. After a success
    // X509_PUBKEY_free releases it, and freeing it here as well would be a double free.
    OPENSSL_free(owned);
  }
  X509_PUBKEY_free(pub);
  return out;
}

// The key bytes of a SubjectPublicKeyInfo; false when der does not begin with
// one. Bytes after it are not looked at: a caller may hand in its whole buffer.
bool spkiKey(const unsigned char* der, int derLen, Bytes* key, int* algNid) {
  const unsigned char* p = der;
  X509_PUBKEY* pub = d2i_X509_PUBKEY(nullptr, &p, derLen);
  if (!pub) return false;
  const unsigned char* k = nullptr;
  int kLen = 0;
  X509_ALGOR* alg = nullptr;
  ASN1_OBJECT* obj = nullptr;
  const bool ok = X509_PUBKEY_get0_param(&obj, &k, &kLen, &alg, pub) == 1;
  if (ok) {
    // k points into pub, so the bytes are copied before pub is released.
    key->assign(k, k + kLen);
    if (algNid) *algNid = OBJ_obj2nid(obj);
  }
  X509_PUBKEY_free(pub);
  return ok;
}

// SEQUENCE { INTEGER a, INTEGER b }, the shape of RSAPublicKey and of an SM2 signature.
Bytes intPair(const unsigned char* a, int aLen, const unsigned char* b, int bLen) {
  STACK_OF(ASN1_TYPE)* seq = sk_ASN1_TYPE_new_null();
  Bytes out;
  bool ok = seq != nullptr;
  for (const auto& [v, len] : {std::pair{a, aLen}, std::pair{b, bLen}}) {
    if (!ok) break;
    // The input is read as unsigned, and leading zero bytes are dropped. The encoder puts a 0x00
    // in front when the top bit is set, so a 32-byte value beginning with 0x80 takes 33 content
    // bytes.
    BIGNUM* bn = BN_bin2bn(v, len, nullptr);
    ASN1_INTEGER* i = bn ? BN_to_ASN1_INTEGER(bn, nullptr) : nullptr;
    BN_free(bn);
    ASN1_TYPE* t = i ? ASN1_TYPE_new() : nullptr;
    // Until ASN1_TYPE_set hands the integer to t, nothing else owns it, so it is freed separately
    // when t cannot be made.
    if (!t) {
      ASN1_INTEGER_free(i);
      ok = false;
      break;
    }
    ASN1_TYPE_set(t, V_ASN1_INTEGER, i);
    ok = sk_ASN1_TYPE_push(seq, t) > 0;
    // A failed push leaves t outside the stack, where the final sk_ASN1_TYPE_pop_free would not
    // reach it.
    if (!ok) ASN1_TYPE_free(t);
  }
  unsigned char* der = nullptr;
  const int n = ok ? i2d_ASN1_SEQUENCE_ANY(seq, &der) : 0;
  if (n > 0) out.assign(der, der + n);
  OPENSSL_free(der);
  sk_ASN1_TYPE_pop_free(seq, ASN1_TYPE_free);
  return out;
}

// A signature must be the whole input: one with bytes appended would verify
// as well, and the same signature could then be sent in many forms. A key may
// be followed by the rest of its caller's buffer.
bool readIntPair(const unsigned char* der, int derLen, bool whole, BIGNUM** a, BIGNUM** b) {
  // Both *a and *b must be null on entry, because the failure path frees whatever they hold. On
  // success the caller owns the two numbers.
  const unsigned char* p = der;
  STACK_OF(ASN1_TYPE)* seq = d2i_ASN1_SEQUENCE_ANY(nullptr, &p, derLen);
  // The parser moves p to the end of the SEQUENCE, so p equals der + derLen exactly when nothing
  // follows it.
  bool ok = seq && (!whole || p == der + derLen) && sk_ASN1_TYPE_num(seq) == 2;
  for (int i = 0; ok && i < 2; ++i) {
    const ASN1_TYPE* t = sk_ASN1_TYPE_value(seq, i);
    ok = t->type == V_ASN1_INTEGER;
    if (ok) *(i == 0 ? a : b) = ASN1_INTEGER_to_BN(t->value.integer, nullptr);
    ok = ok && *(i == 0 ? a : b);
  }
  sk_ASN1_TYPE_pop_free(seq, ASN1_TYPE_free);
  if (!ok) {
    BN_free(*a);
    BN_free(*b);
    *a = *b = nullptr;
  }
  return ok;
}

}  // namespace

int der_sm2_encode_PubKey(const unsigned char* x, int xLen, const unsigned char* y, int yLen,
                          unsigned char* out, int* outLen) {
  // Each coordinate has a 32-byte slot in the point. A longer one would make the offsets below run
  // in front of its slot.
  if (!x || !y || xLen <= 0 || yLen <= 0 || xLen > 32 || yLen > 32) return QZCA_INVALID_ARG;
  unsigned char point[65] = {0x04};
  // Short coordinates are right-aligned and the zero-filled array supplies the leading zeros. With
  // xLen 31 the copy starts at index 2 and index 1 stays 0.
  std::memcpy(point + 1 + 32 - xLen, x, static_cast<size_t>(xLen));
  std::memcpy(point + 33 + 32 - yLen, y, static_cast<size_t>(yLen));
  const Bytes der = spki(NID_X9_62_id_ecPublicKey, V_ASN1_OBJECT, OBJ_nid2obj(NID_sm2), point, 65);
  if (der.empty()) return QZCA_DECODE;
  return emit(der, out, outLen);
}

int der_sm2_decode_PubKey(const unsigned char* der, int derLen, unsigned char* x, int* xLen,
                          unsigned char* y, int* yLen) {
  // An empty input is a key that is not 65 bytes; a negative length would read as a huge one.
  if (!der || derLen < 0 || !x || !y) return QZCA_INVALID_ARG;
  Bytes point;
  // Input that is no SubjectPublicKeyInfo is taken whole as the point. The length test then means
  // that a bare point, unlike a wrapped one, cannot have bytes after it.
  if (!spkiKey(der, derLen, &point, nullptr)) point.assign(der, der + derLen);
  if (point.size() != 65) return QZCA_DECODE;
  // Index 0 holds the form byte, X fills 1 to 32 and Y fills 33 to 64. The lengths are plain
  // outputs here and may be null; no capacity is read from them.
  std::memcpy(x, point.data() + 1, 32);
  std::memcpy(y, point.data() + 33, 32);
  if (xLen) *xLen = 32;
  if (yLen) *yLen = 32;
  return QZCA_OK;
}

int der_rsa_encode_PubKey(const unsigned char* n, int nLen, const unsigned char* e, int eLen,
                          unsigned char* out, int* outLen) {
  if (!n || !e || nLen <= 0 || eLen <= 0) return QZCA_INVALID_ARG;
  // The SEQUENCE of n and e is what the BIT STRING of the outer structure carries, so it is
  // encoded first.
  const Bytes inner = intPair(n, nLen, e, eLen);
  if (inner.empty()) return QZCA_DECODE;
  const Bytes der = spki(NID_rsaEncryption, V_ASN1_NULL, nullptr, inner.data(),
                         static_cast<int>(inner.size()));
  if (der.empty()) return QZCA_DECODE;
  return emit(der, out, outLen);
}

int der_rsa_decode_PubKey(const unsigned char* der, int derLen, unsigned char* n, int* nLen,
                          unsigned char* e, int* eLen) {
  // An empty input is one that parses in neither form.
  if (!der || derLen < 0 || !nLen || !eLen) return QZCA_INVALID_ARG;
  // The RSAPublicKey in the key's BIT STRING, whatever algorithm it names, or the input itself.
  Bytes inner;
  if (!spkiKey(der, derLen, &inner, nullptr)) inner.assign(der, der + derLen);
  BIGNUM *bn = nullptr, *be = nullptr;
  if (!readIntPair(inner.data(), static_cast<int>(inner.size()), false, &bn, &be))
    return QZCA_DECODE;
  int r = QZCA_OK;
  // Both capacities are checked before either number is written, and both needed sizes are
  // reported together, so one retry can correct both buffers.
  if (*nLen < BN_num_bytes(bn) || *eLen < BN_num_bytes(be)) {
    *nLen = BN_num_bytes(bn);
    *eLen = BN_num_bytes(be);
    r = QZCA_BUFFER_SMALL;
  } else {
    r = emitInt(bn, n, nLen);
    if (r == QZCA_OK) r = emitInt(be, e, eLen);
  }
  BN_free(bn);
  BN_free(be);
  return r;
}

int der_sm2_encode_Signature(const unsigned char* r, int rLen, const unsigned char* s, int sLen,
                             unsigned char* out, int* outLen) {
  if (!r || !s || rLen <= 0 || sLen <= 0) return QZCA_INVALID_ARG;
  // With two 32-byte values whose top bits are set, each INTEGER takes 2 + 33 bytes and the
  // SEQUENCE 2 + 70, which makes 72 bytes.
  const Bytes der = intPair(r, rLen, s, sLen);
  if (der.empty()) return QZCA_DECODE;
  return emit(der, out, outLen);
}

int der_sm2_decode_Signature(const unsigned char* der, int derLen, unsigned char* r, int* rLen,
                             unsigned char* s, int* sLen) {
  if (!der || derLen <= 0 || !r || !s) return QZCA_INVALID_ARG;
  BIGNUM *br = nullptr, *bs = nullptr;
  if (!readIntPair(der, derLen, true, &br, &bs)) return QZCA_DECODE;
  int result = QZCA_OK;
  // The outputs hold 32 bytes each and carry no sign, so larger or negative integers are refused
  // before anything is written.
  if (BN_num_bytes(br) > 32 || BN_num_bytes(bs) > 32 || BN_is_negative(br) || BN_is_negative(bs)) {
    result = QZCA_DECODE;
  } else {
    // These serve as capacities on the way in and lengths on the way out. The check above makes
    // both numbers fit. A value below 32 bytes is written from the start of the buffer without
    // padding, and its length tells the caller how much to read.
    int cr = 32, cs = 32;
    emitInt(br, r, &cr);
    emitInt(bs, s, &cs);
    if (rLen) *rLen = cr;
    if (sLen) *sLen = cs;
  }
  BN_free(br);
  BN_free(bs);
  return result;
}

int der_ecc_decode_PubKeyCert(const unsigned char* cert, int certLen, unsigned char* out,
                              int* outLen) {
  if (!cert || certLen <= 0) return QZCA_INVALID_ARG;
  const unsigned char* p = cert;
  X509* x = d2i_X509(nullptr, &p, certLen);
  if (!x) return QZCA_DECODE;
  // The key is borrowed from the certificate: it is not freed separately and must not be used
  // after X509_free. It is null when the certificate's key cannot be decoded.
  EVP_PKEY* key = X509_get0_pubkey(x);
  unsigned char* der = nullptr;
  const int n = key ? i2d_PublicKey(key, &der) : 0;
  int r = QZCA_DECODE;
  if (n > 0) r = emit(Bytes(der, der + n), out, outLen);
  OPENSSL_free(der);
  X509_free(x);
  return r;
}

int uncompressed_coordinates_publickey(int curveNid, const unsigned char* x, int xLen,
                                       int parity, unsigned char* out, int* outLen) {
  if (!x || xLen <= 0) return -1;
  EC_GROUP* group = EC_GROUP_new_by_curve_name(curveNid);
  if (!group) return -1;
  BN_CTX* ctx = BN_CTX_new();
  EC_POINT* pt = EC_POINT_new(group);
  BIGNUM* bx = BN_bin2bn(x, xLen, nullptr);
  // Zero also remains the result when one of the allocations fails, not just for an X without a
  // point on the curve.
  int r = 0;
  // Only the low bit of parity counts, so the prefix byte of a compressed point can be passed as
  // it is: 0x02 selects the even Y and 0x03 the odd one.
  if (ctx && pt && bx &&
      EC_POINT_set_compressed_coordinates(group, pt, bx, parity & 1, ctx) == 1) {
    // The first call with a null buffer returns the size, 1 + 2 * 32 = 65 on a 256-bit curve.
    const size_t need = EC_POINT_point2oct(group, pt, POINT_CONVERSION_UNCOMPRESSED, nullptr, 0, ctx);
    if (out && outLen && *outLen >= static_cast<int>(need)) {
      EC_POINT_point2oct(group, pt, POINT_CONVERSION_UNCOMPRESSED, out, need, ctx);
      *outLen = static_cast<int>(need);
      r = 1;
    } else {
      // This still counts as success because the point was found; the caller has to look at
      // *outLen to learn that nothing was written.
      if (outLen) *outLen = 0;
      r = 1;
    }
  }
  BN_free(bx);
  EC_POINT_free(pt);
  BN_CTX_free(ctx);
  EC_GROUP_free(group);
  return r;
}

}  // namespace qzca
