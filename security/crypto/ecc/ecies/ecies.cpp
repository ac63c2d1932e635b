/*
 * Encrypts and decrypts with ECIES: an ephemeral ECDH secret goes through the KDF, whose output is
 * split into an XOR stream and an HMAC key. ecc_encrypt and ecc_decrypt parse DER keys and call
 * ECIES_encrypt and ECIES_decrypt, which handle the DER form of the cipher text around
 * ECIES_do_encrypt and ECIES_do_decrypt. Both directions take their lengths from the same
 * parameter record, so they split the key material alike. The record has its own DER coding, which
 * can name more schemes than the encryption carries out.
 */
#include "security/crypto/ecc/ecies/ecies.h"

#include <openssl/asn1.h>
#include <openssl/asn1t.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "security/crypto/ec_key_util.h"
#include "security/qzca_codes.h"

namespace qzca {

namespace {

using Bytes = std::vector<unsigned char>;

// Leaves a general EC error in OpenSSL's queue; the caller itself only sees 0 or null.
void raiseEc() { ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB); }

// Frees the key on every way out of a function. Copying one would free the key twice, so it is
// only used in place.
struct Pkey {
  EVP_PKEY* p = nullptr;
  ~Pkey() { EVP_PKEY_free(p); }
};

// K = KDF(Z) split into the cipher key and the MAC key.
bool deriveKeys(const ECIES_PARAMS* param, const Bytes& z, size_t encKeyLen, size_t macKeyLen,
                Bytes* k) {
  // With SHA-256 parameters and a 10-byte text the KDF yields 10 + 32 = 42 bytes: the first 10 are
  // the XOR stream, the rest is the MAC key.
  const KdfFunction kdf = ECIES_PARAMS_get_kdf(param);
  if (!kdf) return false;
  k->resize(encKeyLen + macKeyLen);
  size_t len = k->size();
  return kdf(z.data(), z.size(), k->data(), &len) != nullptr;
}

// Gives the leftmost tagLen bytes of the HMAC over data. With SHA-256 that can be 32 or 16 bytes;
// another length is refused.
bool hmacTag(const EVP_MD* md, const unsigned char* key, size_t keyLen, const Bytes& data,
             size_t tagLen, Bytes* tag) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // Stands in for the null pointer an empty vector may return.
  static const unsigned char empty = 0;
  if (!HMAC(md, key, static_cast<int>(keyLen), data.empty() ? &empty : data.data(), data.size(),
            mac, &n))
    return false;
  // Only a full or a half tag is defined.
  if (n != tagLen && n != 2 * tagLen) return false;
  tag->assign(mac, mac + tagLen);
  return true;
}

// Sizes in bytes for one message, filled by lengthsFor.
struct Lengths {
  size_t encKey = 0, cipherText = 0, macKey = 0, tag = 0;
  const EVP_MD* hmac = nullptr;
};

// m may be the length of the plaintext or of the cipher text, as the XOR stream keeps them equal.
// That is why decryption can call this with the cipher text's size and get the same key split.
bool lengthsFor(const ECIES_PARAMS* param, size_t m, Lengths* l) {
  const EVP_CIPHER* cipher = nullptr;
  const EVP_CIPHER* cmac = nullptr;
  if (ECIES_PARAMS_get_enc(param, m, &cipher, &l->encKey, &l->cipherText) != 1 ||
      ECIES_PARAMS_get_mac(param, &l->hmac, &cmac, &l->macKey, &l->tag) != 1)
    return false;
  // The schemes use the XOR stream and HMAC; nothing selects the block ciphers or CMAC.
  return param->enc_nid == ECIES_ENC_XOR && l->hmac;
}

// SEC 1's object identifiers of the SDK's identifiers (its ASN.1 module).
struct SchemeObject {
  int32_t id;
  const char* oid;
};
// Searched by id when encoding and by oid when decoding, so both columns must stay free of
// duplicates for a record to survive the round trip.
constexpr SchemeObject kSchemeObjects[] = {
    {ECIES_KDF_X963, "1.3.132.1.17.0"},       {1066, "1.3.132.1.17.1"},
    {1067, "1.3.132.1.17.2"},                 {1068, "1.3.132.1.17.3"},
    {ECIES_ENC_XOR, "1.3.132.1.18"},          {ECIES_ENC_TDES_CBC, "1.3.132.1.19"},
    {ECIES_ENC_AES128_CBC, "1.3.132.1.20.0"}, {ECIES_ENC_AES192_CBC, "1.3.132.1.20.1"},
    {ECIES_ENC_AES256_CBC, "1.3.132.1.20.2"}, {ECIES_ENC_AES128_CTR, "1.3.132.1.21.0"},
    {ECIES_ENC_AES192_CTR, "1.3.132.1.21.1"}, {ECIES_ENC_AES256_CTR, "1.3.132.1.21.2"},
    {ECIES_MAC_HMAC_FULL, "1.3.132.1.22"},    {ECIES_MAC_HMAC_HALF, "1.3.132.1.23"},
    {ECIES_MAC_CMAC_AES128, "1.3.132.1.24.0"}, {ECIES_MAC_CMAC_AES192, "1.3.132.1.24.1"},
    {ECIES_MAC_CMAC_AES256, "1.3.132.1.24.2"},
};

// The identifier's algorithm with the digest's identifier as parameters, or
// none when md is null. False for an identifier outside [first, last].
bool fillAlgorithm(X509_ALGOR* alg, int32_t id, int32_t first, int32_t last, const EVP_MD* md) {
  // The range ties an identifier to its role, so a MAC identifier in the KDF field is refused even
  // though the table knows it.
  if (!alg || id < first || id > last) return false;
  const SchemeObject* scheme = nullptr;
  for (const SchemeObject& s : kSchemeObjects)
    if (s.id == id) scheme = &s;
  if (!scheme) return false;
  ASN1_OBJECT* digest = nullptr;
  if (md) {
    // A digest without an object identifier cannot be named in the parameters, so it is refused
    // before anything is allocated.
    const int nid = EVP_MD_get_type(md);
    digest = nid == NID_undef ? nullptr : OBJ_nid2obj(nid);
    if (!digest) return false;
  }
  ASN1_OBJECT* algorithm = OBJ_txt2obj(scheme->oid, 1);
  // On success alg owns both objects, so they are freed here only on failure. V_ASN1_UNDEF leaves
  // the parameters out of the encoding altogether.
  if (!algorithm || X509_ALGOR_set0(alg, algorithm, md ? V_ASN1_OBJECT : V_ASN1_UNDEF, digest) != 1) {
    ASN1_OBJECT_free(algorithm);
    ASN1_OBJECT_free(digest);
    return false;
  }
  return true;
}

// The identifier of the algorithm's object (0 for none of SEC 1's), and the
// digest its parameters name (null when they are no known digest's identifier).
int32_t readAlgorithm(const X509_ALGOR* alg, const EVP_MD** md) {
  const ASN1_OBJECT* object = nullptr;
  int ptype = V_ASN1_UNDEF;
  const void* pval = nullptr;
  X509_ALGOR_get0(&object, &ptype, &pval, alg);
  *md = nullptr;
  if (ptype == V_ASN1_OBJECT) {
    // The digest's own identifier, not one the library's names lead to it from
    // (a signature algorithm's).
    const auto* digest = static_cast<const ASN1_OBJECT*>(pval);
    const EVP_MD* found = EVP_get_digestbyobj(digest);
    if (found && EVP_MD_get_type(found) == OBJ_obj2nid(digest)) *md = found;
  }
  char text[64];
  // The final 1 asks for dotted digits instead of a name, which is how the table is written. The
  // return value is the full length even when the text was cut, so 64 or more means it did not fit
  // and cannot be compared.
  const int n = object ? OBJ_obj2txt(text, sizeof text, object, 1) : 0;
  if (n <= 0 || n >= static_cast<int>(sizeof text)) return 0;
  for (const SchemeObject& s : kSchemeObjects)
    if (std::strcmp(s.oid, text) == 0) return s.id;
  return 0;
}

bool isHmac(int32_t mac) { return mac == ECIES_MAC_HMAC_FULL || mac == ECIES_MAC_HMAC_HALF; }

// Copies the bytes out, so the decoded sequence can be freed afterwards. An empty octet string is
// accepted and gives an empty vector.
bool octets(const ASN1_TYPE* t, Bytes* out) {
  if (!t || t->type != V_ASN1_OCTET_STRING) return false;
  const ASN1_OCTET_STRING* o = t->value.octet_string;
  out->assign(o->data, o->data + o->length);
  return true;
}

}  // namespace

// Three explicitly tagged fields, each optional to the decoder. d2i_ECIESParameters is the place
// that insists on all three being present.
ASN1_SEQUENCE(ECIES_PARAMETERS) = {
    ASN1_EXP_OPT(ECIES_PARAMETERS, kdf, X509_ALGOR, 0),
    ASN1_EXP_OPT(ECIES_PARAMETERS, sym, X509_ALGOR, 1),
    ASN1_EXP_OPT(ECIES_PARAMETERS, mac, X509_ALGOR, 2),
} ASN1_SEQUENCE_END(ECIES_PARAMETERS)

IMPLEMENT_ASN1_FUNCTIONS(ECIES_PARAMETERS)

ECIES_PARAMETERS* ECIES_PARAMETERS_dup(const ECIES_PARAMETERS* p) {
  // Copies by encoding and decoding again, so the result shares nothing with p.
  return static_cast<ECIES_PARAMETERS*>(ASN1_item_dup(ECIES_PARAMETERS_it(), p));
}

// Builds a temporary structure, encodes it and frees it, whichever step failed. A null out only
// asks for the length, and 0 means failure.
int i2d_ECIESParameters(const ECIES_PARAMS* param, unsigned char** out) {
  if (!param) return 0;
  ECIES_PARAMETERS* der = ECIES_PARAMETERS_new();
  // The chain stops at the first failure, and the fields made so far go with der. An HMAC must
  // have its digest, while a CMAC is written without parameters.
  const bool ok =
      der && (der->kdf = X509_ALGOR_new()) && (der->sym = X509_ALGOR_new()) &&
      (der->mac = X509_ALGOR_new()) && param->kdf_md &&
      fillAlgorithm(der->kdf, param->kdf_nid, ECIES_KDF_X963, 1068, param->kdf_md) &&
      fillAlgorithm(der->sym, param->enc_nid, ECIES_ENC_XOR, ECIES_ENC_AES256_CTR, nullptr) &&
      (!isHmac(param->mac_nid) || param->hmac_md) &&
      fillAlgorithm(der->mac, param->mac_nid, ECIES_MAC_HMAC_FULL, ECIES_MAC_CMAC_AES256,
                    isHmac(param->mac_nid) ? param->hmac_md : nullptr);
  const int n = ok ? i2d_ECIES_PARAMETERS(der, out) : 0;
  ECIES_PARAMETERS_free(der);
  return n > 0 ? n : 0;
}

// Decodes into a local record first. *in is advanced and *param replaced only after all checks
// have passed, so a failed call leaves both as they were.
ECIES_PARAMS* d2i_ECIESParameters(ECIES_PARAMS** param, const unsigned char** in, long len) {
  if (!in || !*in || len <= 0) return nullptr;
  const unsigned char* p = *in;
  ECIES_PARAMETERS* der = d2i_ECIES_PARAMETERS(nullptr, &p, len);
  ECIES_PARAMS record;
  bool ok = der && der->kdf && der->sym && der->mac;
  if (ok) {
    // The cipher's parameters are read but play no part in the decision.
    const EVP_MD* unused = nullptr;
    record.kdf_nid = readAlgorithm(der->kdf, &record.kdf_md);
    record.enc_nid = readAlgorithm(der->sym, &unused);
    record.mac_nid = readAlgorithm(der->mac, &record.hmac_md);
    // A digest named beside a CMAC is dropped, so it does not turn up in the record.
    if (!isHmac(record.mac_nid)) record.hmac_md = nullptr;
    // Only the X9.63 KDF is carried out; an HMAC needs its digest.
    ok = record.kdf_nid == ECIES_KDF_X963 && record.kdf_md &&
         record.enc_nid >= ECIES_ENC_XOR && record.enc_nid <= ECIES_ENC_AES256_CTR &&
         (isHmac(record.mac_nid) ? record.hmac_md != nullptr
                                 : record.mac_nid >= ECIES_MAC_CMAC_AES128 &&
                                       record.mac_nid <= ECIES_MAC_CMAC_AES256);
  }
  ECIES_PARAMETERS_free(der);
  if (!ok) return nullptr;
  // The record comes from OPENSSL_malloc because an earlier *param is released with OPENSSL_free
  // below. A caller passing one in must have obtained it the same way.
  void* memory = OPENSSL_malloc(sizeof(ECIES_PARAMS));
  if (!memory) return nullptr;
  auto* out = new (memory) ECIES_PARAMS(record);
  *in = p;
  if (param) {
    OPENSSL_free(*param);
    *param = out;
  }
  return out;
}

// Pairs with ECIES_CIPHERTEXT_VALUE_free. The value holds vectors, so it must be released through
// delete and not by a plain memory free.
ECIES_CIPHERTEXT_VALUE* ECIES_CIPHERTEXT_VALUE_new() { return new ECIES_CIPHERTEXT_VALUE; }

void ECIES_CIPHERTEXT_VALUE_free(ECIES_CIPHERTEXT_VALUE* v) { delete v; }

// The vectors are copied with the value, so the two can be changed and freed independently.
ECIES_CIPHERTEXT_VALUE* ECIES_CIPHERTEXT_VALUE_dup(const ECIES_CIPHERTEXT_VALUE* v) {
  return v ? new ECIES_CIPHERTEXT_VALUE(*v) : nullptr;
}

// Writes a SEQUENCE of three OCTET STRINGs in the order ephemeral point, cipher text, tag. The
// decoder relies on this order, as nothing else tells the fields apart.
int i2d_ECIES_CIPHERTEXT_VALUE(const ECIES_CIPHERTEXT_VALUE* v, unsigned char** out) {
  if (!v) return 0;
  STACK_OF(ASN1_TYPE)* seq = sk_ASN1_TYPE_new_null();
  bool ok = seq != nullptr;
  for (const Bytes* field : {&v->ephem_point, &v->ciphertext, &v->mactag}) {
    if (!ok) break;
    ASN1_OCTET_STRING* o = ASN1_OCTET_STRING_new();
    ASN1_TYPE* t = o ? ASN1_TYPE_new() : nullptr;
    // Until the string is handed to t, both must be freed separately, as the failure branch does.
    ok = t && ASN1_OCTET_STRING_set(o, field->data(), static_cast<int>(field->size())) == 1;
    if (!ok) {
      ASN1_OCTET_STRING_free(o);
      ASN1_TYPE_free(t);
      break;
    }
    // From here on t owns the string, and once pushed the stack owns t. Each failure after this
    // point therefore frees just the outermost object.
    ASN1_TYPE_set(t, V_ASN1_OCTET_STRING, o);
    ok = sk_ASN1_TYPE_push(seq, t) > 0;
    if (!ok) ASN1_TYPE_free(t);
  }
  const int n = ok ? i2d_ASN1_SEQUENCE_ANY(seq, out) : 0;
  sk_ASN1_TYPE_pop_free(seq, ASN1_TYPE_free);
  return n > 0 ? n : 0;
}

ECIES_CIPHERTEXT_VALUE* d2i_ECIES_CIPHERTEXT_VALUE(ECIES_CIPHERTEXT_VALUE** v,
                                                   const unsigned char** in, long len) {
  if (!in || !*in || len <= 0) return nullptr;
  // A local cursor, so the caller's pointer moves only after a complete success.
  const unsigned char* p = *in;
  STACK_OF(ASN1_TYPE)* seq = d2i_ASN1_SEQUENCE_ANY(nullptr, &p, len);
  auto* value = new ECIES_CIPHERTEXT_VALUE;
  // Exactly three elements are required, each an OCTET STRING; a further element makes the value
  // invalid.
  const bool ok = seq && sk_ASN1_TYPE_num(seq) == 3 &&
                  octets(sk_ASN1_TYPE_value(seq, 0), &value->ephem_point) &&
                  octets(sk_ASN1_TYPE_value(seq, 1), &value->ciphertext) &&
                  octets(sk_ASN1_TYPE_value(seq, 2), &value->mactag);
  sk_ASN1_TYPE_pop_free(seq, ASN1_TYPE_free);
  if (!ok) {
    delete value;
    return nullptr;
  }
  *in = p;
  // The old value is deleted before its pointer is overwritten, so it must have come from
  // ECIES_CIPHERTEXT_VALUE_new or from a decoder or copy in this code.
  if (v) {
    delete *v;
    *v = value;
  }
  return value;
}

size_t ECIES_CIPHERTEXT_VALUE_ciphertext_length(const ECIES_CIPHERTEXT_VALUE* v) {
  return v ? v->ciphertext.size() : 0;
}

// Sets one digest for both the KDF and the HMAC, with a full-length tag. An unknown type returns 0
// and leaves the record untouched.
int ECIES_PARAMS_init_with_type(ECIES_PARAMS* param, int type) {
  if (!param) return 0;
  const EVP_MD* md = type == ECIES_SCHEME_SHA256 ? EVP_sha256()
                     : type == ECIES_SCHEME_SHA1 ? EVP_sha1()
                                                 : nullptr;
  if (!md) return 0;
  *param = {ECIES_KDF_X963, md, ECIES_ENC_XOR, ECIES_MAC_HMAC_FULL, md};
  return 1;
}

int ECIES_PARAMS_init_with_recommended(ECIES_PARAMS* param) {
  if (!param) return 0;
  *param = {};
  return ECIES_PARAMS_init_with_type(param, ECIES_SCHEME_SHA256);
}

// Null for a missing digest or another KDF, which lets ECIES_do_encrypt refuse such a record
// before it generates a key.
KdfFunction ECIES_PARAMS_get_kdf(const ECIES_PARAMS* param) {
  if (!param || !param->kdf_md || param->kdf_nid != ECIES_KDF_X963) return nullptr;
  return KDF_get_x9_63(EVP_MD_get_type(param->kdf_md));
}

int ECIES_PARAMS_get_enc(const ECIES_PARAMS* param, size_t inLen, const EVP_CIPHER** cipher,
                         size_t* keyLen, size_t* outLen) {
  if (!param || !cipher || !keyLen || !outLen) return 0;
  const EVP_CIPHER* c = nullptr;
  switch (param->enc_nid) {
    case ECIES_ENC_XOR:
      *cipher = nullptr;
      *keyLen = inLen;
      *outLen = inLen;
      return 1;
    case ECIES_ENC_TDES_CBC: c = EVP_des_ede_cbc(); break;
    case ECIES_ENC_AES128_CBC: c = EVP_aes_128_cbc(); break;
    case ECIES_ENC_AES192_CBC: c = EVP_aes_192_cbc(); break;
    case ECIES_ENC_AES256_CBC: c = EVP_aes_256_cbc(); break;
    case ECIES_ENC_AES128_CTR: c = EVP_aes_128_ctr(); break;
    case ECIES_ENC_AES192_CTR: c = EVP_aes_192_ctr(); break;
    case ECIES_ENC_AES256_CTR: c = EVP_aes_256_ctr(); break;
    default: return 0;
  }
  // A random IV, then the text, padded to whole blocks in CBC.
  const size_t block = static_cast<size_t>(EVP_CIPHER_get_block_size(c));
  // Traced for AES-128-CBC: 20 bytes take (20 / 16 + 1) * 16 = 32 plus a 16-byte IV, so 48. 16
  // bytes also take 48, since padding adds a full block. CTR reports a block size of 1 and gives
  // 16 + 20 = 36.
  const size_t iv = static_cast<size_t>(EVP_CIPHER_get_iv_length(c));
  *cipher = c;
  *keyLen = static_cast<size_t>(EVP_CIPHER_get_key_length(c));
  *outLen = iv + (block > 1 ? (inLen / block + 1) * block : inLen);
  return 1;
}

// Exactly one of *hmac and *cmac is set on success. An unknown MAC leaves both null.
int ECIES_PARAMS_get_mac(const ECIES_PARAMS* param, const EVP_MD** hmac,
                         const EVP_CIPHER** cmac, size_t* keyLen, size_t* tagLen) {
  if (!param || !hmac || !cmac || !keyLen || !tagLen) return 0;
  *hmac = nullptr;
  *cmac = nullptr;
  switch (param->mac_nid) {
    case ECIES_MAC_HMAC_FULL:
    case ECIES_MAC_HMAC_HALF: {
      if (!param->hmac_md) return 0;
      // The HMAC key is as long as the digest. For SHA-256 that is 32 bytes, with a tag of 32
      // bytes in full or 16 in half.
      const size_t n = static_cast<size_t>(EVP_MD_get_size(param->hmac_md));
      *hmac = param->hmac_md;
      *keyLen = n;
      *tagLen = param->mac_nid == ECIES_MAC_HMAC_FULL ? n : n / 2;
      return 1;
    }
    // For CMAC the cipher fixes the key length, and the tag is one AES block.
    case ECIES_MAC_CMAC_AES128: *cmac = EVP_aes_128_cbc(); break;
    case ECIES_MAC_CMAC_AES192: *cmac = EVP_aes_192_cbc(); break;
    case ECIES_MAC_CMAC_AES256: *cmac = EVP_aes_256_cbc(); break;
    default: return 0;
  }
  *keyLen = static_cast<size_t>(EVP_CIPHER_get_key_length(*cmac));
  *tagLen = 16;
  return 1;
}

ECIES_CIPHERTEXT_VALUE* ECIES_do_encrypt(const ECIES_PARAMS* param, const unsigned char* in,
                                         size_t inLen, EVP_PKEY* pub) {
  char curve[64];
  Lengths l;
  // All that can be judged from the arguments is checked here, before an ephemeral key is made. An
  // empty plaintext is refused.
  if (!param || !in || inLen == 0 || !pub || !curveName(pub, curve, sizeof curve) ||
      !lengthsFor(param, inLen, &l) || !ECIES_PARAMS_get_kdf(param)) {
    raiseEc();
    return nullptr;
  }
  // A new key for each message, on the recipient's curve, since ECDH needs both keys on the same
  // one. Equal plaintexts thus give different cipher texts.
  Pkey eph{EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve)};
  unsigned char point[160];
  size_t pointLen = 0;
  Bytes z, k;
  // The point has to come uncompressed (prefix 0x04), because the code below needs the last byte
  // of Y. 160 bytes leave room for the 133 of P-521.
  if (!eph.p ||
      EVP_PKEY_get_octet_string_param(eph.p, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point,
                                      &pointLen) != 1 ||
      pointLen < 3 || point[0] != 0x04 || !ecdhSecret(eph.p, pub, &z) ||
      !deriveKeys(param, z, l.encKey, l.macKey, &k)) {
    // The shared secret may already have been derived when a later step fails, so it is wiped on
    // this way out too.
    OPENSSL_cleanse(z.data(), z.size());
    raiseEc();
    return nullptr;
  }
  auto value = std::make_unique<ECIES_CIPHERTEXT_VALUE>();
  // On P-256 the point has 65 bytes, so a coordinate has (65 - 1) / 2 = 32 and the compressed form
  // 33.
  const size_t coord = (pointLen - 1) / 2;
  // Compressed: the parity of Y in the prefix, then X.
  value->ephem_point.assign(point, point + 1 + coord);
  // Replaces the copied 0x04 by 0x02 for an even Y and 0x03 for an odd one.
  value->ephem_point[0] = static_cast<unsigned char>(0x02 | (point[pointLen - 1] & 1));
  value->ciphertext.resize(inLen);
  // The stream is the first inLen bytes of k; the MAC key begins right after it.
  for (size_t i = 0; i < inLen; ++i) value->ciphertext[i] = in[i] ^ k[i];
  // The tag covers the cipher text and not the plaintext, so decryption can check it before
  // producing any output.
  const bool ok = hmacTag(l.hmac, k.data() + l.encKey, l.macKey, value->ciphertext, l.tag,
                          &value->mactag);
  // Either buffer would be enough to recover the text, so both are wiped whether or not the tag
  // succeeded.
  OPENSSL_cleanse(z.data(), z.size());
  OPENSSL_cleanse(k.data(), k.size());
  if (!ok) {
    raiseEc();
    return nullptr;
  }
  return value.release();
}

int ECIES_do_decrypt(const ECIES_PARAMS* param, const ECIES_CIPHERTEXT_VALUE* value,
                     unsigned char* out, size_t* outLen, EVP_PKEY* priv) {
  if (!param || !value || !outLen || !priv) {
    raiseEc();
    return 0;
  }
  const size_t m = value->ciphertext.size();
  // A null out asks for the length. This answers from the cipher text's size alone, before the tag
  // is checked, so success here says nothing about the message being genuine.
  if (!out) {
    *outLen = m;
    return 1;
  }
  char curve[64];
  Lengths l;
  // *outLen is the capacity on entry. If it is too small the call fails without changing it.
  if (*outLen < m || !curveName(priv, curve, sizeof curve) || !lengthsFor(param, m, &l) ||
      value->ephem_point.empty()) {
    raiseEc();
    return 0;
  }
  // The point comes from the message, so it is checked to lie on the private key's curve before it
  // meets that key.
  Pkey peer{publicKeyFromPoint("EC", curve, value->ephem_point.data(),
                                 value->ephem_point.size(), true)};
  Bytes z, k, tag;
  // Runs the sender's steps again and stops at the first failure. The tag's size is compared
  // before its bytes, which keeps the comparison within mactag, and CRYPTO_memcmp takes the same
  // time wherever the bytes differ.
  bool ok = peer.p && ecdhSecret(priv, peer.p, &z) && deriveKeys(param, z, l.encKey, l.macKey, &k) &&
            hmacTag(l.hmac, k.data() + l.encKey, l.macKey, value->ciphertext, l.tag, &tag) &&
            value->mactag.size() == l.tag &&
            CRYPTO_memcmp(tag.data(), value->mactag.data(), l.tag) == 0;
  if (ok) {
    // Reached only with a matching tag, so out stays unwritten for a refused message.
    for (size_t i = 0; i < m; ++i) out[i] = value->ciphertext[i] ^ k[i];
    *outLen = m;
  } else {
    raiseEc();
  }
  OPENSSL_cleanse(z.data(), z.size());
  OPENSSL_cleanse(k.data(), k.size());
  return ok ? 1 : 0;
}

// Encrypts under the scheme named by type and returns DER. On P-256 with SHA-256, 10 bytes become
// 35 + 12 + 34 = 81 bytes of fields and a 2-byte header, 83 in all.
int ECIES_encrypt(int type, const unsigned char* in, size_t inLen, unsigned char* out,
                  size_t* outLen, EVP_PKEY* pub) {
  ECIES_PARAMS param;
  if (!outLen || ECIES_PARAMS_init_with_type(&param, type) != 1) {
    raiseEc();
    return 0;
  }
  // The plaintext joins the seed pool without being counted as entropy.
  if (in && inLen > 0 && inLen <= INT_MAX) RAND_add(in, static_cast<int>(inLen), 0.0);
  // A length query runs the whole encryption as well, and the later call makes a new ephemeral
  // key. The length still agrees, since the compressed point has a fixed size for the curve.
  std::unique_ptr<ECIES_CIPHERTEXT_VALUE> value(ECIES_do_encrypt(&param, in, inLen, pub));
  if (!value) return 0;
  const int n = i2d_ECIES_CIPHERTEXT_VALUE(value.get(), nullptr);
  if (n <= 0) return 0;
  if (!out) {
    *outLen = static_cast<size_t>(n);
    return 1;
  }
  // Too small a buffer reports the length needed in *outLen along with the failure.
  if (*outLen < static_cast<size_t>(n)) {
    *outLen = static_cast<size_t>(n);
    raiseEc();
    return 0;
  }
  // The encoder advances the pointer it is given, so it gets a copy of out.
  unsigned char* p = out;
  i2d_ECIES_CIPHERTEXT_VALUE(value.get(), &p);
  *outLen = static_cast<size_t>(n);
  return 1;
}

int ECIES_decrypt(int type, const unsigned char* in, size_t inLen, unsigned char* out,
                  size_t* outLen, EVP_PKEY* priv) {
  ECIES_PARAMS param;
  // The upper bound lets the length pass through long and int below without changing its value.
  if (!in || inLen == 0 || inLen > 0x7FFFFFFF || ECIES_PARAMS_init_with_type(&param, type) != 1) {
    raiseEc();
    return 0;
  }
  const unsigned char* p = in;
  std::unique_ptr<ECIES_CIPHERTEXT_VALUE> value(
      d2i_ECIES_CIPHERTEXT_VALUE(nullptr, &p, static_cast<long>(inLen)));
  // Only DER is a cipher text: the value must re-encode to the input byte for byte, so trailing
  // bytes, a primitive-form SEQUENCE (0x10) or an indefinite length, which the decoder takes,
  // are refused like any other changed byte.
  std::vector<unsigned char> der(value ? inLen : 0);
  unsigned char* q = der.data();
  // The length is compared first, with no output written. Only when it equals inLen does the
  // second call fill der, which has exactly that size.
  if (!value || i2d_ECIES_CIPHERTEXT_VALUE(value.get(), nullptr) != static_cast<int>(inLen) ||
      i2d_ECIES_CIPHERTEXT_VALUE(value.get(), &q) != static_cast<int>(inLen) ||
      std::memcmp(der.data(), in, inLen) != 0) {
    raiseEc();
    return 0;
  }
  return ECIES_do_decrypt(&param, value.get(), out, outLen, priv);
}

// Takes the public key as DER SubjectPublicKeyInfo. A key that does not parse or is not EC has its
// own result code, while other failures give 0.
int ecc_encrypt(const unsigned char* in, int inLen, const unsigned char* pub, int pubLen,
                unsigned char* out, int* outLen) {
  const unsigned char* p = pub;
  Pkey key{pub && pubLen > 0 ? d2i_PUBKEY(nullptr, &p, pubLen) : nullptr};
  if (!key.p || EVP_PKEY_get_base_id(key.p) != EVP_PKEY_EC) return QZCA_ECC_PUBLIC_KEY;
  // No output buffer asks for the length; a negative capacity would read as a huge one.
  if (!in || inLen <= 0 || !outLen || *outLen < 0) return 0;
  // *outLen is read even for a length query, so it must be initialised to zero or more. It is
  // written only on success; too small a buffer leaves it as it was.
  size_t n = static_cast<size_t>(*outLen);
  if (ECIES_encrypt(ECIES_SCHEME_SHA256, in, static_cast<size_t>(inLen), out, &n, key.p) != 1)
    return 0;
  *outLen = static_cast<int>(n);
  return 1;
}

// Mirrors ecc_encrypt with the same fixed scheme, so both must change together.
int ecc_decrypt(const unsigned char* in, int inLen, const unsigned char* priv, int privLen,
                unsigned char* out, int* outLen) {
  const unsigned char* p = priv;
  // The decoder works out the private key's format by itself, so the caller need not say which DER
  // form it passes.
  Pkey key{priv && privLen > 0 ? d2i_AutoPrivateKey(nullptr, &p, privLen) : nullptr};
  if (!key.p || EVP_PKEY_get_base_id(key.p) != EVP_PKEY_EC) return QZCA_ECC_PRIVATE_KEY;
  // No output buffer asks for the length; a negative capacity would read as a huge one.
  if (!in || inLen <= 0 || !outLen || *outLen < 0) return 0;
  size_t n = static_cast<size_t>(*outLen);
  if (ECIES_decrypt(ECIES_SCHEME_SHA256, in, static_cast<size_t>(inLen), out, &n, key.p) != 1)
    return 0;
  *outLen = static_cast<int>(n);
  return 1;
}

}  // namespace qzca
