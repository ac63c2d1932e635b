/*
 * Checks the certificate request encoders against OpenSSL, used both as a library and as a
 * command-line tool, and then the line formatter and the clock helpers. The encoder tests make a
 * fresh key, encode a request, turn the escaped text back into PEM with pemOf and let the tool
 * read it from a scratch directory. The SM2 signature is checked by big-number arithmetic, while
 * the RSA and EC ones go through the tool's own verification.
 */
#include "security/crypto/cert_request.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>

#include "security/crypto/ecc_key.h"
#include "security/crypto/sm2_split.h"
#include "security/qzca_codes.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::run;
using testing::ScratchDir;

// The request text back into PEM, as the server would read it.
std::string pemOf(const std::string& text) {
  std::string pem;
  for (size_t i = 0; i < text.size(); ++i) {
    // Line ends arrive as two characters, a backslash and an n, and each pair becomes one newline.
    // The i + 1 test keeps a backslash at the very end from being read past; it is copied as it
    // stands.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      pem += '\n';
      ++i;
    } else {
      pem += text[i];
    }
  }
  return pem;
}

std::string requestText(ScratchDir& dir, const std::string& text) {
  const std::string pem = pemOf(text);
  const auto f = dir.write("req.pem", Bytes(pem.begin(), pem.end()));
  return run("openssl req -in " + f.string() + " -noout -text");
}

TEST(CertRequestTest, Sm2RequestIsEcdsaSignedVersionOne) {
  ScratchDir dir;
  unsigned char x[32], y[32], d[32], d1[32], d2[32];
  int l = 0;
  // One l serves all five lengths, since each output is 32 bytes.
  sm2_genSplitKeypair(x, &l, y, &l, d, &l, d1, &l, d2, &l);
  STRUCT_SUBJECTINFO subject{};
  std::strcpy(subject.commonName, "alice");
  // 0x04 marks an uncompressed point, with X at offset 1 and Y at offset 33; the key read back
  // from the request is compared in this same form.
  unsigned char point[65] = {0x04};
  std::memcpy(point + 1, x, 32);
  std::memcpy(point + 33, y, 32);
  char out[2048];
  int outLen = sizeof out;
  ASSERT_EQ(csr_sm2_encode(x, 32, y, 32, d, 32, &subject, out, &outLen), 1);
  const std::string text(out, outLen);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.substr(0, 37), "-----BEGIN CERTIFICATE REQUEST-----\\n");
  EXPECT_EQ(text.substr(text.size() - 35), "-----END CERTIFICATE REQUEST-----\\n");
  const std::string shown = requestText(dir, text);
  // OpenSSL 3.0 names no version beyond 0 and prints the field itself.
  EXPECT_NE(shown.find("Version: Unknown (1)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Subject: CN = alice"), std::string::npos) << shown;
  EXPECT_NE(shown.find("ecdsa-with-SHA256"), std::string::npos);
  EXPECT_NE(shown.find("SM2"), std::string::npos);

  // The signature is ECDSA over SHA-256 of the request body: check it by the
  // verification equation on OpenSSL's SM2 curve, since OpenSSL itself only
  // SM2-verifies keys of that curve.
  const std::string pem = pemOf(text);
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509_REQ* req = PEM_read_bio_X509_REQ(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  ASSERT_NE(req, nullptr);
  unsigned char* tbs = nullptr;
  // Encodes the request body again without the signature, as these are the bytes the signature
  // covers.
  const int tbsLen = i2d_re_X509_REQ_tbs(req, &tbs);
  unsigned char digest[32];
  unsigned int dl = 0;
  EVP_Digest(tbs, tbsLen, digest, &dl, EVP_sha256(), nullptr);
  OPENSSL_free(tbs);
  const ASN1_BIT_STRING* sigBits = nullptr;
  const X509_ALGOR* alg = nullptr;
  X509_REQ_get0_signature(req, &sigBits, &alg);
  EXPECT_EQ(OBJ_obj2nid(alg->algorithm), NID_ecdsa_with_SHA256);
  // d2i_ECDSA_SIG advances the pointer it is given, so it gets a copy. sigBits and alg belong to
  // req and are not freed.
  const unsigned char* sp = sigBits->data;
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &sp, sigBits->length);
  ASSERT_NE(sig, nullptr);
  EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_sm2);
  BN_CTX* bn = BN_CTX_new();
  const BIGNUM* order = EC_GROUP_get0_order(group);
  BIGNUM *w = BN_new(), *u1 = BN_new(), *u2 = BN_new(), *e = BN_bin2bn(digest, 32, nullptr),
         *vx = BN_new();
  // With w = s^-1 mod n, the point v = (e w) G + (r w) Q must have an x coordinate equal to r mod
  // n. EC_POINT_mul takes the generator's factor first, then the point and its factor.
  BN_mod_inverse(w, ECDSA_SIG_get0_s(sig), order, bn);
  BN_mod_mul(u1, e, w, order, bn);
  BN_mod_mul(u2, ECDSA_SIG_get0_r(sig), w, order, bn);
  EC_POINT* pub = EC_POINT_new(group);
  EC_POINT* v = EC_POINT_new(group);
  ASSERT_EQ(EC_POINT_oct2point(group, pub, point, 65, bn), 1);
  ASSERT_EQ(EC_POINT_mul(group, v, u1, pub, u2, bn), 1);
  EC_POINT_get_affine_coordinates(group, v, vx, nullptr, bn);
  // The x coordinate is a field element and can exceed the order, so it is reduced before the
  // comparison with r.
  BN_nnmod(vx, vx, order, bn);
  EXPECT_EQ(BN_cmp(vx, ECDSA_SIG_get0_r(sig)), 0);
  // The request carries the key of the split pair.
  EVP_PKEY* reqKey = X509_REQ_get0_pubkey(req);
  unsigned char reqPoint[65];
  size_t reqPointLen = 0;
  EVP_PKEY_get_octet_string_param(reqKey, OSSL_PKEY_PARAM_PUB_KEY, reqPoint, 65, &reqPointLen);
  EXPECT_EQ(Bytes(reqPoint, reqPoint + reqPointLen), Bytes(point, point + 65));
  for (BIGNUM* b : {w, u1, u2, e, vx}) BN_free(b);
  EC_POINT_free(pub);
  EC_POINT_free(v);
  BN_CTX_free(bn);
  EC_GROUP_free(group);
  ECDSA_SIG_free(sig);
  X509_REQ_free(req);

  // A capacity that is too small is refused, and outLen comes back larger than what was offered.
  outLen = 100;
  EXPECT_EQ(csr_sm2_encode(x, 32, y, 32, d, 32, &subject, out, &outLen), QZCA_BUFFER_SMALL);
  EXPECT_GT(outLen, 100);
}

TEST(CertRequestTest, RsaAndEccRequestsVerifyOnTheCommandLine) {
  ScratchDir dir;
  STRUCT_SUBJECTINFO subject{};
  std::strcpy(subject.country, "CN");
  std::strcpy(subject.stateOrProvince, "Zhejiang");
  std::strcpy(subject.locality, "Hangzhou");
  std::strcpy(subject.organization, "Velacord");
  std::strcpy(subject.organizationUnit, "Desk");
  std::strcpy(subject.commonName, "bob");
  std::strcpy(subject.domainComponent1, "example");
  std::strcpy(subject.domainComponent3, "com");
  std::memset(subject.uid, 'u', sizeof subject.uid);  // full width, no terminator

  // EVP_PKEY_Q_keygen is variadic and reads the RSA size as a size_t, so a plain int would be the
  // wrong type.
  EVP_PKEY* rsa = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
  BIGNUM *n = nullptr, *e = nullptr, *d = nullptr;
  EVP_PKEY_get_bn_param(rsa, OSSL_PKEY_PARAM_RSA_N, &n);
  EVP_PKEY_get_bn_param(rsa, OSSL_PKEY_PARAM_RSA_E, &e);
  EVP_PKEY_get_bn_param(rsa, OSSL_PKEY_PARAM_RSA_D, &d);
  Bytes nb(BN_num_bytes(n)), eb(BN_num_bytes(e)), db(BN_num_bytes(d));
  BN_bn2bin(n, nb.data());
  BN_bn2bin(e, eb.data());
  BN_bn2bin(d, db.data());
  BN_free(n);
  BN_free(e);
  BN_clear_free(d);
  EVP_PKEY_free(rsa);
  char out[4096];
  int outLen = sizeof out;
  ASSERT_EQ(csr_rsa_encode(nb.data(), static_cast<int>(nb.size()), eb.data(),
                           static_cast<int>(eb.size()), db.data(), static_cast<int>(db.size()),
                           &subject, out, &outLen),
            1);
  std::string pem = pemOf(std::string(out, outLen));
  auto f = dir.write("rsa.pem", Bytes(pem.begin(), pem.end()));
  // The tool checks the signature with the key inside the request; 2>&1 also catches a verdict
  // printed to stderr.
  EXPECT_NE(run("openssl req -in " + f.string() + " -verify -noout 2>&1").find("verify OK"),
            std::string::npos);
  const std::string shown = run("openssl req -in " + f.string() + " -noout -subject -nameopt RFC2253");
  // RFC2253 output runs from last to first, so the encoded name starts with the country and ends
  // with the uid. The unset second domain component leaves no empty entry.
  EXPECT_NE(shown.find("UID=" + std::string(32, 'u') + ",DC=com,DC=example,CN=bob,OU=Desk,"
                       "O=Velacord,L=Hangzhou,ST=Zhejiang,C=CN"),
            std::string::npos)
      << shown;

  unsigned char pub[200], priv[300];
  int pubLen = sizeof pub, privLen = sizeof priv;
  ASSERT_EQ(ecc_keygen(NID_X9_62_prime256v1, pub, &pubLen, priv, &privLen), 1);
  // The RSA call replaced outLen with the produced length, so the capacity is set again before
  // each encoding.
  outLen = sizeof out;
  ASSERT_EQ(csr_ecc_encode(pub, pubLen, priv, privLen, &subject, out, &outLen), 1);
  pem = pemOf(std::string(out, outLen));
  f = dir.write("ecc.pem", Bytes(pem.begin(), pem.end()));
  EXPECT_NE(run("openssl req -in " + f.string() + " -verify -noout 2>&1").find("verify OK"),
            std::string::npos);
  // A public key that is not the private key's is refused.
  unsigned char pub2[200], priv2[300];
  int pub2Len = sizeof pub2, priv2Len = sizeof priv2;
  ASSERT_EQ(ecc_keygen(NID_X9_62_prime256v1, pub2, &pub2Len, priv2, &priv2Len), 1);
  outLen = sizeof out;
  EXPECT_EQ(csr_ecc_encode(pub2, pub2Len, priv, privLen, &subject, out, &outLen), QZCA_DECODE);
}

TEST(CertRequestTest, LineFormattingAndTime) {
  char out[32];
  int len = sizeof out;
  // The empty line and the carriage return vanish and the last line gains an end: three lines of 4
  // characters make 12. Success is 0 here, not 1 as for the encoders.
  ASSERT_EQ(formart_str("ab\n\ncd\r\nef", 10, out, &len), 0);
  EXPECT_EQ(std::string(out, len), "ab\\ncd\\nef\\n");
  len = 12;
  EXPECT_EQ(formart_str("ab\n\ncd\r\nef", 10, out, &len), QZCA_BUFFER_SMALL);
  // The 12 characters need a capacity of 13, while on success len counts the text alone.
  EXPECT_EQ(len, 13);
  const int64_t ms = GetTime2MillSecond();
  const int64_t s = GetTime2Second();
  // The milliseconds are read first, so the second may tick over in between and s may be one
  // ahead.
  EXPECT_TRUE(s == ms / 1000 || s == ms / 1000 + 1);
  EXPECT_GT(s, 1700000000);
}

}  // namespace
}  // namespace qzca
