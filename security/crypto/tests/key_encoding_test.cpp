/*
 * Checks the DER encoders and decoders for SM2 and RSA public keys, SM2 signatures and certificate
 * keys, together with ECC key generation, signing and verifying. Values are encoded, decoded again
 * and compared, and OpenSSL's library or command line serves as the independent reader or writer.
 * Truncated inputs are fed in to pin the refusal codes. The length arguments of most of these
 * calls work both ways, carrying the buffer's capacity in and the size used out, so the tests set
 * them again before reusing a buffer.
 */
#include "security/crypto/key_encoding.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstring>

#include "security/crypto/digest.h"
#include "security/crypto/ecc_key.h"
#include "security/qzca_codes.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::hex;
using testing::run;
using testing::ScratchDir;

TEST(KeyEncodingTest, Sm2PublicKeyKeepsAllSixtyFiveBytes) {
  unsigned char x[32], y[32];
  for (int i = 0; i < 32; ++i) x[i] = static_cast<unsigned char>(i + 1), y[i] = static_cast<unsigned char>(200 - i);
  // A key whose last byte is zero shows that the final byte is really encoded and counted: it
  // lands at der[90], which is checked below.
  y[31] = 0;
  unsigned char der[100];
  // A capacity of 90 is one byte short. The refusal writes the needed size, 91, back into len, so
  // a caller can size its buffer from it.
  int len = 90;
  EXPECT_EQ(der_sm2_encode_PubKey(x, 32, y, 32, der, &len), QZCA_BUFFER_SMALL);
  EXPECT_EQ(len, 91);
  len = sizeof der;
  ASSERT_EQ(der_sm2_encode_PubKey(x, 32, y, 32, der, &len), 0);
  ASSERT_EQ(len, kSm2PublicKeyDerLength);
  EXPECT_EQ(der[90], 0);
  ScratchDir dir;
  const auto f = dir.write("pub.der", Bytes(der, der + len));
  const std::string parsed = run("openssl asn1parse -inform DER -in " + f.string());
  EXPECT_NE(parsed.find("id-ecPublicKey"), std::string::npos);
  EXPECT_NE(parsed.find(":sm2"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("BIT STRING"), std::string::npos);

  unsigned char bx[32], by[32];
  int xl = 0, yl = 0;
  ASSERT_EQ(der_sm2_decode_PubKey(der, len, bx, &xl, by, &yl), 0);
  EXPECT_EQ(Bytes(bx, bx + 32), Bytes(x, x + 32));
  EXPECT_EQ(Bytes(by, by + 32), Bytes(y, y + 32));
  // The decoder also takes the bare uncompressed point: 0x04, then 32 bytes of x and 32 of y, 65
  // in all. At 64 bytes it is refused.
  Bytes bare = {0x04};
  bare.insert(bare.end(), x, x + 32);
  bare.insert(bare.end(), y, y + 32);
  ASSERT_EQ(der_sm2_decode_PubKey(bare.data(), 65, bx, &xl, by, &yl), 0);
  EXPECT_EQ(Bytes(by, by + 32), Bytes(y, y + 32));
  EXPECT_EQ(der_sm2_decode_PubKey(bare.data(), 64, bx, &xl, by, &yl), QZCA_DECODE);
  // A length of exactly 65 selects the bare-point form without regard to the first byte, so the
  // 65-byte prefix of the DER returns 0 while the other cuts return QZCA_DECODE.
  for (int prefix = 0; prefix < len; ++prefix)
    EXPECT_EQ(der_sm2_decode_PubKey(der, prefix, bx, &xl, by, &yl), prefix == 65 ? 0 : QZCA_DECODE)
        << prefix;
}

TEST(KeyEncodingTest, RsaPublicKeyEqualsOpensslsEncoding) {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
  ASSERT_NE(key, nullptr);
  BIGNUM *n = nullptr, *e = nullptr;
  // With a null BIGNUM pointer OpenSSL allocates the number, so n and e belong to this test and
  // are freed at its end.
  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n);
  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e);
  Bytes nb(BN_num_bytes(n)), eb(BN_num_bytes(e));
  BN_bn2bin(n, nb.data());
  BN_bn2bin(e, eb.data());
  unsigned char* spki = nullptr;
  // i2d_PUBKEY writes the SubjectPublicKeyInfo with its algorithm, i2d_PublicKey just the inner
  // RSAPublicKey. The encoder must produce the first byte for byte, and the decoder must accept
  // both.
  const int spkiLen = i2d_PUBKEY(key, &spki);
  unsigned char* bare = nullptr;
  const int bareLen = i2d_PublicKey(key, &bare);

  unsigned char der[400];
  int len = sizeof der;
  ASSERT_EQ(der_rsa_encode_PubKey(nb.data(), static_cast<int>(nb.size()), eb.data(),
                                  static_cast<int>(eb.size()), der, &len),
            0);
  EXPECT_EQ(hex(Bytes(der, der + len)), hex(Bytes(spki, spki + spkiLen)));

  for (const Bytes& input : {Bytes(spki, spki + spkiLen), Bytes(bare, bare + bareLen)}) {
    unsigned char on[200], oe[8];
    int onl = sizeof on, oel = sizeof oe;
    ASSERT_EQ(der_rsa_decode_PubKey(input.data(), static_cast<int>(input.size()), on, &onl, oe, &oel), 0);
    EXPECT_EQ(Bytes(on, on + onl), nb);
    EXPECT_EQ(Bytes(oe, oe + oel), eb);
    for (size_t prefix = 0; prefix < input.size(); ++prefix) {
      // The lengths are reset for each prefix because the previous call may have changed them, and
      // a small leftover value could turn the expected decode error into a buffer error.
      onl = sizeof on;
      oel = sizeof oe;
      EXPECT_EQ(der_rsa_decode_PubKey(input.data(), static_cast<int>(prefix), on, &onl, oe, &oel),
                QZCA_DECODE);
    }
  }
  {
    // The algorithm the key info names is not looked at: its BIT STRING is read.
    X509_PUBKEY* other = X509_PUBKEY_new();
    ASSERT_NE(other, nullptr);
    // On success the key info takes ownership of the bytes it is given. It gets a copy, so that
    // bare can still be used and freed separately below.
    ASSERT_EQ(
        X509_PUBKEY_set0_param(other, OBJ_nid2obj(NID_X9_62_id_ecPublicKey), V_ASN1_UNDEF, nullptr,
                               static_cast<unsigned char*>(OPENSSL_memdup(bare, bareLen)), bareLen),
        1);
    unsigned char* otherDer = nullptr;
    const int otherLen = i2d_X509_PUBKEY(other, &otherDer);
    X509_PUBKEY_free(other);
    ASSERT_GT(otherLen, bareLen);
    unsigned char on[200], oe[8];
    int onl = sizeof on, oel = sizeof oe;
    EXPECT_EQ(der_rsa_decode_PubKey(otherDer, otherLen, on, &onl, oe, &oel), 0);
    EXPECT_EQ(Bytes(on, on + onl), nb);
    EXPECT_EQ(Bytes(oe, oe + oel), eb);
    OPENSSL_free(otherDer);
  }
  // Ten bytes cannot hold a 1024-bit modulus. The call refuses and reports the 128 bytes it needs
  // in onl.
  unsigned char on[10], oe[8];
  int onl = sizeof on, oel = sizeof oe;
  EXPECT_EQ(der_rsa_decode_PubKey(spki, spkiLen, on, &onl, oe, &oel), QZCA_BUFFER_SMALL);
  EXPECT_EQ(onl, 128);
  OPENSSL_free(spki);
  OPENSSL_free(bare);
  BN_free(n);
  BN_free(e);
  EVP_PKEY_free(key);
}

// A caller may hand in its whole buffer: the bytes after a key's DER are not
// read. A signature is only ever the whole input.
TEST(KeyEncodingTest, KeysAreReadFromTheStartOfTheirBuffer) {
  const Bytes tail = {0xA5, 0x00, 0x30, 0x03, 0x02, 0x01, 0x05, 0xFF};
  // Returns a copy of the DER with the tail appended and the full length, as a caller would pass a
  // buffer larger than its key.
  const auto withTail = [&](const unsigned char* der, int len) {
    Bytes b(der, der + len);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  unsigned char x[32], y[32];
  for (int i = 0; i < 32; ++i)
    x[i] = static_cast<unsigned char>(3 * i + 1), y[i] = static_cast<unsigned char>(90 + i);
  unsigned char sm2[100];
  int sm2Len = sizeof sm2;
  ASSERT_EQ(der_sm2_encode_PubKey(x, 32, y, 32, sm2, &sm2Len), 0);
  const Bytes sm2Buffer = withTail(sm2, sm2Len);
  unsigned char bx[32], by[32];
  int xl = 0, yl = 0;
  ASSERT_EQ(
      der_sm2_decode_PubKey(sm2Buffer.data(), static_cast<int>(sm2Buffer.size()), bx, &xl, by, &yl),
      0);
  EXPECT_EQ(Bytes(bx, bx + 32), Bytes(x, x + 32));
  EXPECT_EQ(Bytes(by, by + 32), Bytes(y, y + 32));

  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
  ASSERT_NE(key, nullptr);
  unsigned char* spki = nullptr;
  const int spkiLen = i2d_PUBKEY(key, &spki);
  unsigned char* bare = nullptr;
  const int bareLen = i2d_PublicKey(key, &bare);
  unsigned char wantN[200], wantE[8];
  int wantNLen = sizeof wantN, wantELen = sizeof wantE;
  // The key decoded without a tail is the reference. Both the key info and the bare form must give
  // the same n and e once the tail is added.
  ASSERT_EQ(der_rsa_decode_PubKey(spki, spkiLen, wantN, &wantNLen, wantE, &wantELen), 0);
  for (const Bytes& buffer : {withTail(spki, spkiLen), withTail(bare, bareLen)}) {
    unsigned char n[200], e[8];
    int nl = sizeof n, el = sizeof e;
    ASSERT_EQ(der_rsa_decode_PubKey(buffer.data(), static_cast<int>(buffer.size()), n, &nl, e, &el),
              0);
    EXPECT_EQ(Bytes(n, n + nl), Bytes(wantN, wantN + wantNLen));
    EXPECT_EQ(Bytes(e, e + el), Bytes(wantE, wantE + wantELen));
  }
  OPENSSL_free(spki);
  OPENSSL_free(bare);
  EVP_PKEY_free(key);

  unsigned char r[32] = {9}, s[32] = {7};
  unsigned char sig[80];
  int sigLen = sizeof sig;
  ASSERT_EQ(der_sm2_encode_Signature(r, 32, s, 32, sig, &sigLen), 0);
  const Bytes sigBuffer = withTail(sig, sigLen);
  int rl = 0, sl = 0;
  // The same tail that a key tolerates makes a signature fail, so callers must pass the
  // signature's exact length.
  EXPECT_EQ(der_sm2_decode_Signature(sigBuffer.data(), static_cast<int>(sigBuffer.size()), bx, &rl,
                                     by, &sl),
            QZCA_DECODE);
}

TEST(KeyEncodingTest, Sm2SignatureRoundTripsAndRefusesBadDer) {
  // Two leading zeros make r a 30-byte INTEGER. The high bit of 0xEE makes DER put a zero sign
  // byte before s, which must be dropped again for sl to be 32.
  unsigned char r[32] = {0, 0, 5}, s[32];
  std::memset(s, 0xEE, 32);
  unsigned char der[80];
  int len = sizeof der;
  ASSERT_EQ(der_sm2_encode_Signature(r, 32, s, 32, der, &len), 0);
  unsigned char rr[32], ss[32];
  std::memset(rr, 0x77, 32);
  int rl = 0, sl = 0;
  ASSERT_EQ(der_sm2_decode_Signature(der, len, rr, &rl, ss, &sl), 0);
  EXPECT_EQ(rl, 30);  // minimal INTEGERs: the leading zeros are gone
  EXPECT_EQ(sl, 32);
  EXPECT_EQ(Bytes(rr, rr + rl), Bytes(r + 2, r + 32));
  for (int prefix = 1; prefix < len; ++prefix) {
    // The 0x77 fill is a marker: if it is still there after a refusal, the decoder did not start
    // writing r from a truncated signature.
    std::memset(rr, 0x77, 32);
    EXPECT_EQ(der_sm2_decode_Signature(der, prefix, rr, &rl, ss, &sl), QZCA_DECODE);
    EXPECT_EQ(rr[0], 0x77);
  }
}

TEST(KeyEncodingTest, EccKeysSignAndVerifyWithTheCommandLine) {
  ScratchDir dir;
  for (int nid : {NID_X9_62_prime192v1, NID_secp224r1, NID_X9_62_prime256v1, NID_secp384r1,
                  NID_secp521r1}) {
    SCOPED_TRACE(OBJ_nid2sn(nid));
    unsigned char pub[200], priv[300];
    int pubLen = sizeof pub, privLen = sizeof priv;
    ASSERT_EQ(ecc_keygen(nid, pub, &pubLen, priv, &privLen), 1);
    const Bytes msg = {'e', 'c', 'c'};
    // The largest case is P-521: two INTEGERs of up to 68 bytes with their headers, plus a 3-byte
    // SEQUENCE header, make 139 bytes.
    unsigned char sig[160];
    int sigLen = sizeof sig;
    ASSERT_EQ(ecc_sign(kDigestSha256, msg.data(), 3, priv, privLen, sig, &sigLen), 1);
    EXPECT_EQ(ecc_verify(kDigestSha256, msg.data(), 3, sig, sigLen, pub, pubLen), 1);
    const Bytes changed = {'e', 'c', 'd'};
    // A signature that does not match returns the same code as an unreadable public key, so this
    // code alone does not tell a caller which of the two happened.
    EXPECT_EQ(ecc_verify(kDigestSha256, changed.data(), 3, sig, sigLen, pub, pubLen),
              QZCA_ECC_PUBLIC_KEY);

    const auto pubFile = dir.write("pub.der", Bytes(pub, pub + pubLen));
    const auto privFile = dir.write("priv.der", Bytes(priv, priv + privLen));
    const auto msgFile = dir.write("msg", msg);
    const auto sigFile = dir.write("sig", Bytes(sig, sig + sigLen));
    EXPECT_NE(run("openssl dgst -sha256 -verify " + pubFile.string() + " -keyform DER -signature " +
                  sigFile.string() + " " + msgFile.string())
                  .find("Verified OK"),
              std::string::npos);
    // The other direction: the command line signs with our private key and ecc_verify checks the
    // result. Using SHA-1 here also exercises a second digest id.
    run("openssl dgst -sha1 -sign " + privFile.string() + " -keyform DER -out " +
        (dir.path() / "cli.sig").string() + " " + msgFile.string());
    const Bytes cliSig = testing::readFile(dir.path() / "cli.sig");
    EXPECT_EQ(ecc_verify(kDigestSha1, msg.data(), 3, cliSig.data(), static_cast<int>(cliSig.size()),
                         pub, pubLen),
              1);
  }
  unsigned char pub[200], priv[300], sig[100];
  int pubLen = sizeof pub, privLen = sizeof priv, sigLen = sizeof sig;
  ASSERT_EQ(ecc_keygen(NID_X9_62_prime256v1, pub, &pubLen, priv, &privLen), 1);
  // The first four bytes of pub merely serve as a message. With a readable key, the unknown digest
  // id 675 is what gets refused.
  EXPECT_EQ(ecc_sign(675, pub, 4, priv, privLen, sig, &sigLen), QZCA_INVALID_ARG);
  EXPECT_EQ(ecc_verify(675, pub, 4, sig, sigLen, pub, pubLen), QZCA_INVALID_ARG);
  // The key is read before the digest is taken: a bad key with an unknown digest is a bad key.
  EXPECT_EQ(ecc_sign(675, pub, 4, pub, pubLen, sig, &sigLen), QZCA_ECC_PRIVATE_KEY);
  EXPECT_EQ(ecc_verify(675, pub, 4, sig, sigLen, priv, privLen), QZCA_ECC_PUBLIC_KEY);
  EXPECT_EQ(ecc_sign(kDigestSha256, pub, 4, pub, pubLen, sig, &sigLen), QZCA_ECC_PRIVATE_KEY);
  EXPECT_EQ(ecc_verify(kDigestSha256, pub, 4, sig, sigLen, priv, privLen), QZCA_ECC_PUBLIC_KEY);
  // Eight bytes cannot hold a P-256 signature in DER, so the capacity passed in sigLen is what
  // fails here, not the key.
  sigLen = 8;
  EXPECT_EQ(ecc_sign(kDigestSha256, pub, 4, priv, privLen, sig, &sigLen), QZCA_BUFFER_SMALL);
  for (int prefix = 1; prefix < privLen; ++prefix) {
    sigLen = sizeof sig;
    EXPECT_EQ(ecc_sign(kDigestSha256, pub, 4, priv, prefix, sig, &sigLen), QZCA_ECC_PRIVATE_KEY);
  }
}

TEST(KeyEncodingTest, CertificateKeyAndDecompressedPoint) {
  ScratchDir dir;
  const std::string key = (dir.path() / "k.pem").string(), cert = (dir.path() / "c.der").string();
  // -nodes leaves the private key unencrypted, so the later pkey command can read it without
  // asking for a passphrase.
  run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=t -days 1 "
      "-keyout " + key + " -outform DER -out " + cert + " 2>/dev/null");
  const Bytes der = testing::readFile(cert);
  unsigned char point[140];
  int len = sizeof point;
  ASSERT_EQ(der_ecc_decode_PubKeyCert(der.data(), static_cast<int>(der.size()), point, &len), 0);
  ASSERT_EQ(len, 65);
  EXPECT_EQ(point[0], 0x04);
  std::string text = run("openssl pkey -in " + key + " -pubout -outform DER | openssl pkey -pubin -inform DER -text -noout");
  std::string digits;
  // The point is printed after "pub:" as lower-case hex pairs with colons and line breaks. The
  // scan keeps the hex digits and stops at the capital A of the "ASN1 OID" line, which cannot
  // occur among lower-case digits.
  for (size_t at = text.find("pub:") + 4; at < text.size() && text[at] != 'A'; ++at)
    if (std::isxdigit(static_cast<unsigned char>(text[at]))) digits += text[at];
  EXPECT_EQ(digits, hex(Bytes(point, point + 65)));
  for (size_t prefix = 1; prefix < der.size(); prefix += 7) {
    len = sizeof point;
    EXPECT_EQ(der_ecc_decode_PubKeyCert(der.data(), static_cast<int>(prefix), point + 0, &len),
              QZCA_DECODE);
  }

  unsigned char again[65];
  int againLen = 65;
  len = sizeof point;
  // The refused calls above were given point as their output buffer, so it is decoded afresh
  // before it is used as the reference.
  ASSERT_EQ(der_ecc_decode_PubKeyCert(der.data(), static_cast<int>(der.size()), point, &len), 0);
  // An x coordinate fits two points whose y values differ in parity. The low bit of the last byte
  // of y picks the right one, and the result must equal the certificate's point.
  ASSERT_EQ(uncompressed_coordinates_publickey(NID_X9_62_prime256v1, point + 1, 32, point[64] & 1,
                                               again, &againLen),
            1);
  EXPECT_EQ(Bytes(again, again + 65), Bytes(point, point + 65));
  // One byte less than the 65 needed still returns 1 but sets the length to 0. A caller must
  // therefore check the length as well as the return value.
  againLen = 64;
  EXPECT_EQ(uncompressed_coordinates_publickey(NID_X9_62_prime256v1, point + 1, 32, 0, again, &againLen), 1);
  EXPECT_EQ(againLen, 0);
  EXPECT_EQ(uncompressed_coordinates_publickey(12345, point + 1, 32, 0, again, &againLen), -1);
}

}  // namespace
}  // namespace qzca
