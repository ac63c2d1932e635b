/*
 * Checks ECIES parameter records against DER that the tests build by hand from hex. Small helpers
 * nest tag, length and content strings into the expected encoding, and a reader based only on
 * OpenSSL's generic ASN.1 calls turns produced bytes back into text, so the encoder is checked
 * without relying on its own decoder. Records go out and back in, then malformed DER and
 * incomplete records are refused, and last the underlying ASN.1 type is tried alone, with looser
 * rules than the record functions that sit above it.
 */
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <string>

#include "security/crypto/ecc/ecies/ecies.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::hex;
using testing::unhex;

// Object identifiers in DER, from SEC 1's ASN.1 module (secg-scheme =
// 1.3.132.1) and the digests' own registrations.
const std::string kX963 = "06062b8104011100";         // x9-63-kdf {17 0}
const std::string kNistKdf = "06062b8104011101";      // nist-concatenation-kdf {17 1}
const std::string kXor = "06052b81040112";            // xor-in-ecies {18}
const std::string kAes128Cbc = "06062b8104011400";    // aes128-cbc-in-ecies {20 0}
const std::string kAes256Ctr = "06062b8104011502";    // aes256-ctr-in-ecies {21 2}
const std::string kHmacFull = "06052b81040116";       // hmac-full-ecies {22}
const std::string kHmacHalf = "06052b81040117";       // hmac-half-ecies {23}
const std::string kCmacAes256 = "06062b8104011802";   // cmacAES256-ecies {24 2}
const std::string kUnknownScheme = "06052b81040119";  // {25}: no ECIES algorithm
const std::string kSha1 = "06052b0e03021a";
const std::string kSha224 = "0609608648016503040204";
const std::string kSha256 = "0609608648016503040201";
const std::string kSha384 = "0609608648016503040202";
const std::string kSha512 = "0609608648016503040203";
const std::string kOther = "06032a0304";  // 1.2.3.4, no digest
const std::string kSha256WithRsa = "06092a864886f70d01010b";  // a signature, not a digest
const std::string kNull = "0500";

// One DER element with a short-form length, all in hex.
std::string tlv(const std::string& tag, const std::string& content) {
  // Two hex digits make one byte, so n counts bytes. The short form holds lengths up to 127 in one
  // byte. For kXor, seven bytes long, seq gives 3007 and its content, and sym wraps those nine
  // bytes as a109.
  const size_t n = content.size() / 2;
  EXPECT_LT(n, 128u);
  static const char* digits = "0123456789abcdef";
  return tag + digits[n >> 4] + digits[n & 15] + content;
}
std::string seq(const std::string& content) { return tlv("30", content); }
// The tags a0, a1 and a2 are context-specific, constructed and explicit: each wraps a whole
// AlgorithmIdentifier SEQUENCE instead of replacing its tag. The argument is therefore the
// algorithm's object identifier with its parameter, if it has one, joined straight on.
std::string kdf(const std::string& alg) { return tlv("a0", seq(alg)); }
std::string sym(const std::string& alg) { return tlv("a1", seq(alg)); }
std::string mac(const std::string& alg) { return tlv("a2", seq(alg)); }

// The DER read back with the crypto library's generic reader: each field's
// tag, algorithm and parameters ("[0] 1.3.132.1.17.0 2.16.840.1.101.3.4.2.1 ...").
std::string readGenerically(const Bytes& der) {
  const unsigned char* p = der.data();
  STACK_OF(ASN1_TYPE)* fields = d2i_ASN1_SEQUENCE_ANY(nullptr, &p, static_cast<long>(der.size()));
  // The d2i call moves p past what it consumed, so a p short of the end means that bytes trail the
  // SEQUENCE.
  if (!fields || p != der.data() + der.size()) return "unreadable";
  std::string out;
  for (int i = 0; i < sk_ASN1_TYPE_num(fields); ++i) {
    const ASN1_TYPE* field = sk_ASN1_TYPE_value(fields, i);
    // A context-specific element is returned as V_ASN1_OTHER and keeps its complete encoding,
    // header included. That is why the header is parsed again below.
    if (field->type != V_ASN1_OTHER) return "not a tagged field";
    const unsigned char* q = field->value.asn1_string->data;
    long len = 0;
    int tag = 0, cls = 0;
    // Moves q over the tag header and sets len to the content length, leaving q at the inner
    // AlgorithmIdentifier. Bit 0x80 in the result reports a header that could not be parsed.
    const int flags = ASN1_get_object(&q, &len, &tag, &cls, field->value.asn1_string->length);
    if ((flags & 0x80) || !(flags & V_ASN1_CONSTRUCTED) || cls != V_ASN1_CONTEXT_SPECIFIC)
      return "not an explicit tag";
    X509_ALGOR* alg = d2i_X509_ALGOR(nullptr, &q, len);
    if (!alg) return "no algorithm identifier";
    const ASN1_OBJECT* object = nullptr;
    int ptype = 0;
    const void* pval = nullptr;
    X509_ALGOR_get0(&object, &ptype, &pval, alg);
    char text[80];
    // The final 1 asks for dotted numbers even where OpenSSL knows a name, so the expected texts
    // do not depend on its name table.
    OBJ_obj2txt(text, sizeof text, object, 1);
    out += (out.empty() ? "[" : " [") + std::to_string(tag) + "] " + text;
    // An absent parameter adds nothing to the text, while one of another type adds its number: an
    // explicit NULL would read " type 5". The two encodings can thus be told apart.
    if (ptype == V_ASN1_OBJECT) {
      OBJ_obj2txt(text, sizeof text, static_cast<const ASN1_OBJECT*>(pval), 1);
      out += std::string(" ") + text;
    } else if (ptype != V_ASN1_UNDEF) {
      out += " type " + std::to_string(ptype);
    }
    X509_ALGOR_free(alg);
  }
  sk_ASN1_TYPE_pop_free(fields, ASN1_TYPE_free);
  return out;
}

// One record with the two forms expected of it: der is the exact encoding in hex, fields is what
// readGenerically makes of the same bytes.
struct RoundTrip {
  const char* name;
  ECIES_PARAMS record;
  std::string der;
  std::string fields;
};

// The first two records come from ECIES_PARAMS_init_with_type, so their expected DER also pins
// down what those presets contain. The other two are filled by position: KDF, its digest, cipher,
// MAC, HMAC digest. CMAC takes no digest, so that record ends in nullptr and its MAC field carries
// no parameter.
std::vector<RoundTrip> roundTrips() {
  ECIES_PARAMS sha256, sha1;
  EXPECT_EQ(ECIES_PARAMS_init_with_type(&sha256, ECIES_SCHEME_SHA256), 1);
  EXPECT_EQ(ECIES_PARAMS_init_with_type(&sha1, ECIES_SCHEME_SHA1), 1);
  return {
      {"scheme 1085", sha256, seq(kdf(kX963 + kSha256) + sym(kXor) + mac(kHmacFull + kSha256)),
       "[0] 1.3.132.1.17.0 2.16.840.1.101.3.4.2.1 [1] 1.3.132.1.18 "
       "[2] 1.3.132.1.22 2.16.840.1.101.3.4.2.1"},
      {"scheme 1084", sha1, seq(kdf(kX963 + kSha1) + sym(kXor) + mac(kHmacFull + kSha1)),
       "[0] 1.3.132.1.17.0 1.3.14.3.2.26 [1] 1.3.132.1.18 [2] 1.3.132.1.22 1.3.14.3.2.26"},
      {"counter mode and CMAC",
       {ECIES_KDF_X963, EVP_sha384(), ECIES_ENC_AES256_CTR, ECIES_MAC_CMAC_AES256, nullptr},
       seq(kdf(kX963 + kSha384) + sym(kAes256Ctr) + mac(kCmacAes256)),
       "[0] 1.3.132.1.17.0 2.16.840.1.101.3.4.2.2 [1] 1.3.132.1.21.2 [2] 1.3.132.1.24.2"},
      {"CBC and a half HMAC",
       {ECIES_KDF_X963, EVP_sha512(), ECIES_ENC_AES128_CBC, ECIES_MAC_HMAC_HALF, EVP_sha224()},
       seq(kdf(kX963 + kSha512) + sym(kAes128Cbc) + mac(kHmacHalf + kSha224)),
       "[0] 1.3.132.1.17.0 2.16.840.1.101.3.4.2.3 [1] 1.3.132.1.20.0 "
       "[2] 1.3.132.1.23 2.16.840.1.101.3.4.2.4"},
  };
}

// Compares digests by number, so a decoded record need not hold the same EVP_MD object as the
// original. A null digest maps to NID_undef, which makes two absent digests equal.
int mdType(const EVP_MD* md) { return md ? EVP_MD_get_type(md) : NID_undef; }

TEST(EciesParametersTest, RecordsRoundTripThroughTheirDer) {
  for (const RoundTrip& c : roundTrips()) {
    SCOPED_TRACE(c.name);
    // Without an output pointer the encoder only reports the size. For scheme 1085 the fields take
    // 23, 11 and 22 bytes, which with the two-byte outer header makes 58.
    const int n = i2d_ECIESParameters(&c.record, nullptr);
    ASSERT_EQ(n, static_cast<int>(c.der.size() / 2));
    Bytes der(static_cast<size_t>(n));
    // The encoder advances the pointer it is given, so a separate w is passed and der.data() still
    // marks the start for the comparisons.
    unsigned char* w = der.data();
    ASSERT_EQ(i2d_ECIESParameters(&c.record, &w), n);
    EXPECT_EQ(w, der.data() + n);
    EXPECT_EQ(hex(der), c.der);
    EXPECT_EQ(readGenerically(der), c.fields);

    const unsigned char* r = der.data();
    ECIES_PARAMS* back = d2i_ECIESParameters(nullptr, &r, n);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(r, der.data() + n);
    EXPECT_EQ(back->kdf_nid, c.record.kdf_nid);
    EXPECT_EQ(mdType(back->kdf_md), mdType(c.record.kdf_md));
    EXPECT_EQ(back->enc_nid, c.record.enc_nid);
    EXPECT_EQ(back->mac_nid, c.record.mac_nid);
    EXPECT_EQ(mdType(back->hmac_md), mdType(c.record.hmac_md));
    // The record is released as a single block; the digests it points to are not freed here.
    OPENSSL_free(back);
  }
}

TEST(EciesParametersTest, DecodingRefusesWhatTheSchemeCannotUse) {
  const std::string good = seq(kdf(kX963 + kSha256) + sym(kXor) + mac(kHmacFull + kSha256));
  struct Case {
    const char* name;
    std::string der;
  };
  // Most entries change one thing in the good encoding. "truncated" drops two hex digits, that is
  // the last byte. "length past the end" swaps the leading 3038 for 3040, claiming 64 content
  // bytes where 56 follow. Entries that put a known identifier in the wrong field show that it is
  // judged by the role it has there.
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() - 2)},
      {"not a sequence", "0400"},
      {"length past the end", "3040" + good.substr(4)},
      {"no mac field", seq(kdf(kX963 + kSha256) + sym(kXor))},
      {"no cipher field", seq(kdf(kX963 + kSha256) + mac(kHmacFull + kSha256))},
      {"no kdf field", seq(sym(kXor) + mac(kHmacFull + kSha256))},
      {"fields out of order", seq(sym(kXor) + kdf(kX963 + kSha256) + mac(kHmacFull + kSha256))},
      {"a KDF recognised but not carried out",
       seq(kdf(kNistKdf + kSha256) + sym(kXor) + mac(kHmacFull + kSha256))},
      {"an unknown KDF", seq(kdf(kOther + kSha256) + sym(kXor) + mac(kHmacFull + kSha256))},
      {"a KDF without digest", seq(kdf(kX963) + sym(kXor) + mac(kHmacFull + kSha256))},
      {"a KDF digest that is no object",
       seq(kdf(kX963 + kNull) + sym(kXor) + mac(kHmacFull + kSha256))},
      {"a KDF digest nobody knows", seq(kdf(kX963 + kOther) + sym(kXor) + mac(kHmacFull + kSha256))},
      {"a signature algorithm as the KDF digest",
       seq(kdf(kX963 + kSha256WithRsa) + sym(kXor) + mac(kHmacFull + kSha256))},
      {"a MAC as the cipher", seq(kdf(kX963 + kSha256) + sym(kHmacFull) + mac(kHmacFull + kSha256))},
      {"an unknown cipher", seq(kdf(kX963 + kSha256) + sym(kUnknownScheme) + mac(kCmacAes256))},
      {"an unknown MAC", seq(kdf(kX963 + kSha256) + sym(kXor) + mac(kUnknownScheme + kSha256))},
      {"a KDF as the MAC", seq(kdf(kX963 + kSha256) + sym(kXor) + mac(kX963 + kSha256))},
      {"an HMAC without digest", seq(kdf(kX963 + kSha256) + sym(kXor) + mac(kHmacFull))},
      {"an HMAC digest nobody knows",
       seq(kdf(kX963 + kSha256) + sym(kXor) + mac(kHmacHalf + kOther))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes der = unhex(c.der);
    // Null input with zero length must also give null, which leaves kept empty for the next call.
    ECIES_PARAMS* kept = d2i_ECIESParameters(nullptr, nullptr, 0);
    EXPECT_EQ(kept, nullptr);
    const unsigned char* r = der.data();
    EXPECT_EQ(d2i_ECIESParameters(&kept, &r, static_cast<long>(der.size())), nullptr);
    // A refusal must leave both the read position and the caller's record pointer as they were.
    EXPECT_EQ(r, der.data());
    EXPECT_EQ(kept, nullptr);
  }
  // The same fields in a good order decode, and the record takes the caller's place.
  const Bytes der = unhex(good);
  const unsigned char* r = der.data();
  ECIES_PARAMS* record = d2i_ECIESParameters(nullptr, &r, static_cast<long>(der.size()));
  ASSERT_NE(record, nullptr);
  // The successful decode moved r to the end of the input, so it is set back before the same bytes
  // are read again.
  r = der.data();
  // Here record already points to a structure. The decoder must reuse it and return the same
  // pointer, so the single free below releases everything.
  ECIES_PARAMS* again = d2i_ECIESParameters(&record, &r, static_cast<long>(der.size()));
  EXPECT_EQ(again, record);
  OPENSSL_free(record);
}

TEST(EciesParametersTest, EncodingRefusesRecordsWithoutTheirObjects) {
  ECIES_PARAMS good;
  ASSERT_EQ(ECIES_PARAMS_init_with_type(&good, ECIES_SCHEME_SHA256), 1);
  struct Case {
    const char* name;
    ECIES_PARAMS record;
  };
  // Several entries use a number that is valid elsewhere in the record, such as the XOR cipher in
  // the KDF position, so the encoder has to check each number against its role.
  const Case cases[] = {
      {"no identifiers", ECIES_PARAMS{}},
      {"no KDF digest", {ECIES_KDF_X963, nullptr, ECIES_ENC_XOR, ECIES_MAC_HMAC_FULL, EVP_sha256()}},
      {"a cipher as the KDF", {ECIES_ENC_XOR, EVP_sha256(), ECIES_ENC_XOR, ECIES_MAC_HMAC_FULL, EVP_sha256()}},
      {"a MAC as the cipher", {ECIES_KDF_X963, EVP_sha256(), ECIES_MAC_HMAC_FULL, ECIES_MAC_HMAC_FULL, EVP_sha256()}},
      {"an HMAC without digest", {ECIES_KDF_X963, EVP_sha256(), ECIES_ENC_XOR, ECIES_MAC_HMAC_HALF, nullptr}},
      {"a MAC past the last", {ECIES_KDF_X963, EVP_sha256(), ECIES_ENC_XOR, 1082, EVP_sha256()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The refusal must already show in the size query, before a caller would allocate a buffer.
    // Zero is the failure result.
    EXPECT_EQ(i2d_ECIESParameters(&c.record, nullptr), 0);
  }
  EXPECT_EQ(i2d_ECIESParameters(nullptr, nullptr), 0);
  // A KDF the decoder refuses is still written as its object.
  ECIES_PARAMS nist = good;
  // These expected bytes are the same ones that the decoding test refuses as "a KDF recognised but
  // not carried out", so encoding success does not imply that the result can be decoded.
  nist.kdf_nid = 1066;
  // Starting from null makes the encoder allocate the buffer itself, and the caller then owns it.
  unsigned char* der = nullptr;
  const int n = i2d_ECIESParameters(&nist, &der);
  ASSERT_GT(n, 0);
  EXPECT_EQ(hex(Bytes(der, der + n)),
            seq(kdf(kNistKdf + kSha256) + sym(kXor) + mac(kHmacFull + kSha256)));
  OPENSSL_free(der);
}

// The ASN.1 type itself: every field optional, the usual five functions.
TEST(EciesParametersTest, TheAsn1TypeHasTheUsualFunctions) {
  ECIES_PARAMETERS* empty = ECIES_PARAMETERS_new();
  ASSERT_NE(empty, nullptr);
  unsigned char* der = nullptr;
  ASSERT_EQ(i2d_ECIES_PARAMETERS(empty, &der), 2);
  EXPECT_EQ(hex(Bytes(der, der + 2)), "3000");
  OPENSSL_free(der);
  ECIES_PARAMETERS_free(empty);

  // The cipher field is left out. The plain ASN.1 type accepts this and leaves sym null, whereas
  // d2i_ECIESParameters refuses a missing cipher.
  const Bytes partial = unhex(seq(kdf(kX963 + kSha256) + mac(kCmacAes256)));
  const unsigned char* r = partial.data();
  ECIES_PARAMETERS* decoded = d2i_ECIES_PARAMETERS(nullptr, &r, static_cast<long>(partial.size()));
  ASSERT_NE(decoded, nullptr);
  EXPECT_NE(decoded->kdf, nullptr);
  EXPECT_EQ(decoded->sym, nullptr);
  EXPECT_NE(decoded->mac, nullptr);
  ECIES_PARAMETERS* copy = ECIES_PARAMETERS_dup(decoded);
  // The original is freed before the copy is used, so the copy has to own its fields instead of
  // sharing them.
  ECIES_PARAMETERS_free(decoded);
  ASSERT_NE(copy, nullptr);
  // The old buffer is gone. A pointer that is not null would make the encoder write there instead
  // of allocating.
  der = nullptr;
  const int n = i2d_ECIES_PARAMETERS(copy, &der);
  ASSERT_GT(n, 0);
  EXPECT_EQ(Bytes(der, der + n), partial);
  OPENSSL_free(der);
  ECIES_PARAMETERS_free(copy);

  // The SEQUENCE announces three content bytes but only two follow, and the inner a001 announces
  // one byte that is absent too.
  const Bytes broken = unhex("3003a001");
  r = broken.data();
  EXPECT_EQ(d2i_ECIES_PARAMETERS(nullptr, &r, static_cast<long>(broken.size())), nullptr);
}

}  // namespace
}  // namespace qzca
