/*
 * Tests ECIES encryption and decryption on P-256, first against a separate Python implementation
 * in both directions, then by themselves. Key pairs are made afresh in each test and passed around
 * as DER, and most calls use a length argument that carries the buffer's capacity in and the used
 * size out. The later tests fix the exact sizes, then change, cut or re-encode cipher texts and
 * expect each variant to be refused.
 */
#include "security/crypto/ecc/ecies/ecies.h"

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>
#include <openssl/x509.h>

#include "security/crypto/ecc_key.h"
#include "security/qzca_codes.h"
#include "security/tests/ber_forms.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::hex;
using testing::run;
using testing::unhex;

// SEC 1 ECIES with X9.63/SHA-256, XOR and HMAC-SHA-256, written from the
// standard with python3-cryptography; DER of three short OCTET STRINGs.
const char* kPython =
    "import sys, hmac, hashlib\n"
    "from cryptography.hazmat.primitives.asymmetric import ec\n"
    "from cryptography.hazmat.primitives import hashes\n"
    "from cryptography.hazmat.primitives.kdf.x963kdf import X963KDF\n"
    "from cryptography.hazmat.primitives.serialization import load_der_private_key, "
    "load_der_public_key, Encoding, PublicFormat\n"
    "def keys(z, m): return X963KDF(hashes.SHA256(), m + 32, None).derive(z)\n"
    "def octet(b): return bytes([4, len(b)]) + b\n"
    "mode, der, data = sys.argv[1], bytes.fromhex(sys.argv[2]), bytes.fromhex(sys.argv[3])\n"
    "if mode == 'open':\n"
    "  own = load_der_private_key(der, None)\n"
    "  assert data[0] == 0x30 and data[1] == len(data) - 2\n"
    "  f = []; i = 2\n"
    "  while i < len(data):\n"
    "    assert data[i] == 4; n = data[i+1]; f.append(data[i+2:i+2+n]); i += 2 + n\n"
    "  point, ct, tag = f\n"
    "  peer = ec.EllipticCurvePublicKey.from_encoded_point(own.curve, point)\n"
    "  k = keys(own.exchange(ec.ECDH(), peer), len(ct))\n"
    "  assert hmac.new(k[len(ct):], ct, hashlib.sha256).digest() == tag\n"
    "  sys.stdout.write(bytes(a ^ b for a, b in zip(ct, k)).hex())\n"
    "else:\n"
    "  peer = load_der_public_key(der)\n"
    "  eph = ec.generate_private_key(peer.curve)\n"
    "  k = keys(eph.exchange(ec.ECDH(), peer), len(data))\n"
    "  ct = bytes(a ^ b for a, b in zip(data, k))\n"
    "  body = octet(eph.public_key().public_bytes(Encoding.X962, PublicFormat.CompressedPoint)) + "
    "octet(ct) + octet(hmac.new(k[len(data):], ct, hashlib.sha256).digest())\n"
    "  sys.stdout.write((bytes([0x30, len(body)]) + body).hex())\n";

// In "open" mode der is the private key and data the cipher text, and the plain text comes back in
// hex. In "seal" mode der is the public key and data the plain text, and the DER cipher text comes
// back. Both derive len(data) or len(ct) plus 32 bytes: the first part is XORed with the text, the
// last 32 bytes key the HMAC.
std::string python(const std::string& mode, const Bytes& der, const Bytes& data) {
  return testing::runPython(kPython, mode + " " + hex(der) + " " + hex(data));
}

struct Keys {
  Bytes pub, priv;
};

Keys p256() {
  unsigned char pub[200], priv[300];
  // The lengths go in as buffer capacities and come back as the sizes written, which then cut the
  // returned keys to length.
  int pubLen = sizeof pub, privLen = sizeof priv;
  EXPECT_EQ(ecc_keygen(NID_X9_62_prime256v1, pub, &pubLen, priv, &privLen), 1);
  return {Bytes(pub, pub + pubLen), Bytes(priv, priv + privLen)};
}

TEST(EciesTest, CrossesWithASec1ReferenceAndHasTheExpectedShape) {
  const Keys k = p256();
  // With 40 bytes the KDF must supply 72, three SHA-256 blocks, and the HMAC key starts inside the
  // second one. With one byte it supplies 33, so the key starts at the second byte of the first
  // block.
  for (const Bytes& msg : {Bytes{0x5A}, Bytes(40, 0x11)}) {
    SCOPED_TRACE(msg.size());
    Bytes out(200);
    int outLen = static_cast<int>(out.size());
    ASSERT_EQ(ecc_encrypt(msg.data(), static_cast<int>(msg.size()), k.pub.data(),
                          static_cast<int>(k.pub.size()), out.data(), &outLen),
              1);
    out.resize(outLen);
    if (msg.size() == 1) {
      // The sum is 2 for the outer header, 35 for the 33-byte compressed point, 3 for the one-byte
      // text and 34 for the tag. The content is thus 72 bytes, 0x48, and the first field 33 bytes,
      // 0x21.
      EXPECT_EQ(outLen, 74);
      EXPECT_EQ(hex(Bytes(out.begin(), out.begin() + 4)), "30480421");
    }
    EXPECT_EQ(python("open", k.priv, out), hex(msg));

    const Bytes theirs = unhex(python("seal", k.pub, msg));
    Bytes back(msg.size());
    int backLen = static_cast<int>(back.size());
    ASSERT_EQ(ecc_decrypt(theirs.data(), static_cast<int>(theirs.size()), k.priv.data(),
                          static_cast<int>(k.priv.size()), back.data(), &backLen),
              1);
    EXPECT_EQ(back, msg);
  }
}

TEST(EciesTest, SizesChangedTextsAndKeys) {
  const Keys k = p256();
  const unsigned char* p = k.pub.data();
  EVP_PKEY* pub = d2i_PUBKEY(nullptr, &p, static_cast<long>(k.pub.size()));
  ASSERT_NE(pub, nullptr);
  const Bytes msg(10, 0x42);
  size_t need = 0;
  ASSERT_EQ(ECIES_encrypt(ECIES_SCHEME_SHA256, msg.data(), 10, nullptr, &need, pub), 1);
  // Outer header, point, ten-byte cipher text and tag with their headers: 83 bytes.
  EXPECT_EQ(need, 2u + 35 + 12 + 34);
  Bytes out(need);
  // One byte too few is refused, and n is set to the size needed so that the caller can try again.
  size_t n = need - 1;
  EXPECT_EQ(ECIES_encrypt(ECIES_SCHEME_SHA256, msg.data(), 10, out.data(), &n, pub), 0);
  EXPECT_EQ(n, need);
  EXPECT_EQ(ECIES_encrypt(1086, msg.data(), 10, out.data(), &n, pub), 0);
  EVP_PKEY_free(pub);

  int outLen = static_cast<int>(out.size());
  ASSERT_EQ(ecc_encrypt(msg.data(), 10, k.pub.data(), static_cast<int>(k.pub.size()), out.data(),
                        &outLen),
            1);
  Bytes plain(10);
  // Each call gets its own len, so a value written by one attempt cannot affect the capacity given
  // to the next.
  const auto open = [&](const Bytes& text) {
    int len = static_cast<int>(plain.size());
    return ecc_decrypt(text.data(), static_cast<int>(text.size()), k.priv.data(),
                       static_cast<int>(k.priv.size()), plain.data(), &len);
  };
  ASSERT_EQ(open(out), 1);
  Bytes trailing = out;
  trailing.push_back(0);
  EXPECT_EQ(open(trailing), 0);
  // Walks over headers, point, cipher text and tag alike, so a change in the framing must be
  // refused as surely as one in the protected data.
  for (size_t at = 0; at < out.size(); ++at) {
    Bytes bad = out;
    // Byte 4 is the point's 0x02/0x03 prefix: its low bit only negates the
    // ephemeral point, whose ECDH x-coordinate (and so every key) is the same.
    bad[at] ^= at == 4 ? 0x04 : 0x01;
    EXPECT_EQ(open(bad), 0) << at;
  }
  for (size_t prefix = 1; prefix < out.size(); ++prefix)
    EXPECT_EQ(open(Bytes(out.begin(), out.begin() + prefix)), 0) << prefix;

  // No output buffer asks for the lengths: the DER's, and the cipher text field's.
  int asked = 0;
  EXPECT_EQ(
      ecc_encrypt(msg.data(), 1, k.pub.data(), static_cast<int>(k.pub.size()), nullptr, &asked), 1);
  EXPECT_EQ(asked, 74);
  asked = 0;
  EXPECT_EQ(ecc_decrypt(out.data(), outLen, k.priv.data(), static_cast<int>(k.priv.size()), nullptr,
                        &asked),
            1);
  EXPECT_EQ(asked, 10);

  // Unlike ECIES_encrypt above, decryption into a buffer that is too small leaves the length as it
  // was and does not report the size needed.
  int small = 9;
  EXPECT_EQ(ecc_decrypt(out.data(), outLen, k.priv.data(), static_cast<int>(k.priv.size()),
                        plain.data(), &small),
            0);
  EXPECT_EQ(small, 9);
  // Ten is also too small for an 83-byte cipher text, so the wrong kind of key must be reported
  // ahead of the size.
  int len = 10;
  EXPECT_EQ(
      ecc_encrypt(msg.data(), 10, k.priv.data(), static_cast<int>(k.priv.size()), out.data(), &len),
      QZCA_ECC_PUBLIC_KEY);
  EXPECT_EQ(ecc_decrypt(out.data(), outLen, k.pub.data(), static_cast<int>(k.pub.size()),
                        plain.data(), &len),
            QZCA_ECC_PRIVATE_KEY);

  ECIES_PARAMS param;
  ASSERT_EQ(ECIES_PARAMS_init_with_recommended(&param), 1);
  EXPECT_EQ(param.mac_nid, ECIES_MAC_HMAC_FULL);
  EXPECT_NE(ECIES_PARAMS_get_kdf(&param), nullptr);
  // Changing the number alone is enough: the KDF function is looked up from kdf_nid when asked
  // for, and this one has none.
  param.kdf_nid = 1066;
  EXPECT_EQ(ECIES_PARAMS_get_kdf(&param), nullptr);
  EXPECT_EQ(ECIES_PARAMS_init_with_type(nullptr, ECIES_SCHEME_SHA1), 0);
}

// Only DER is a cipher text: forms of the same value that a BER reader takes are as long as the
// DER, and are refused all the same.
TEST(EciesTest, OnlyTheDerFormOfACipherTextOpens) {
  const Keys k = p256();
  // The outer content is 72 bytes for the short message, which fits a one-byte length. For 200
  // bytes it is 35 + 203 + 34 = 272, encoded as 82 01 10, so both length forms are covered.
  for (const size_t size : {size_t(1), size_t(200)}) {
    SCOPED_TRACE(size);
    const Bytes msg(size, 0x61);
    Bytes out(400);
    int outLen = static_cast<int>(out.size());
    ASSERT_EQ(ecc_encrypt(msg.data(), static_cast<int>(msg.size()), k.pub.data(),
                          static_cast<int>(k.pub.size()), out.data(), &outLen),
              1);
    out.resize(outLen);
    const auto forms = testing::nonDerFormsOfSequence(out);
    ASSERT_EQ(forms.size(), size == 1 ? 1u : 2u) << "200 bytes take the long length form";
    Bytes plain(size);
    int plainLen = static_cast<int>(plain.size());
    // The DER form is opened first with the same key, so the refusals below can only come from the
    // changed encoding.
    ASSERT_EQ(ecc_decrypt(out.data(), outLen, k.priv.data(), static_cast<int>(k.priv.size()),
                          plain.data(), &plainLen),
              1);
    EXPECT_EQ(plain, msg);
    for (const auto& [name, form] : forms) {
      SCOPED_TRACE(name);
      EXPECT_EQ(form.size(), out.size());
      plainLen = static_cast<int>(plain.size());
      EXPECT_EQ(ecc_decrypt(form.data(), static_cast<int>(form.size()), k.priv.data(),
                            static_cast<int>(k.priv.size()), plain.data(), &plainLen),
                0);
      EXPECT_EQ(plainLen, static_cast<int>(size)) << "the length is left as it was";
    }
  }
}

}  // namespace
}  // namespace qzca
