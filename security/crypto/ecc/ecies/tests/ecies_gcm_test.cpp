/*
 * Checks the sealed format in both directions against a separate Python implementation on four
 * curves, then that damaged, truncated or mismatched input and short buffers are refused. Keys are
 * generated at run time, so the expected values are lengths, fixed header bytes and round trips,
 * not whole cipher texts. The first test needs a Python interpreter with the cryptography package.
 */
#include "security/crypto/ecc/ecies/ecies_gcm.h"

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>

#include "security/crypto/ecc_key.h"
#include "security/qzca_codes.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::hex;
using testing::run;
using testing::unhex;

struct Keys {
  Bytes pub, priv;
};

// EXPECT_EQ, because the ASSERT macros cannot be used in a function that returns a value; a failed
// keygen is reported and the test runs on.
Keys keysOn(int nid) {
  unsigned char pub[200], priv[300];
  int pubLen = sizeof pub, privLen = sizeof priv;
  EXPECT_EQ(ecc_keygen(nid, pub, &pubLen, priv, &privLen), 1);
  return {Bytes(pub, pub + pubLen), Bytes(priv, priv + privLen)};
}

// The layout read and written by python3-cryptography, from the format alone.
const char* kPython =
    "import sys\n"
    "from cryptography.hazmat.primitives.asymmetric import ec\n"
    "from cryptography.hazmat.primitives.serialization import load_der_private_key, "
    "load_der_public_key, Encoding, PublicFormat\n"
    "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
    "def key(x): return (x + bytes(32))[:32]\n"
    "mode, der, data = sys.argv[1], bytes.fromhex(sys.argv[2]), bytes.fromhex(sys.argv[3])\n"
    "if mode == 'open':\n"
    "  own = load_der_private_key(der, None)\n"
    "  l = int.from_bytes(data[:4], 'big')\n"
    "  peer = ec.EllipticCurvePublicKey.from_encoded_point(own.curve, data[4:4+l])\n"
    "  s = key(own.exchange(ec.ECDH(), peer))\n"
    "  sys.stdout.write(AESGCM(s).decrypt(s[:12], data[4+l:], s[12:16]).hex())\n"
    "else:\n"
    "  peer = load_der_public_key(der)\n"
    "  eph = ec.generate_private_key(peer.curve)\n"
    "  s = key(eph.exchange(ec.ECDH(), peer))\n"
    "  pt = eph.public_key().public_bytes(Encoding.X962, PublicFormat.UncompressedPoint)\n"
    "  sys.stdout.write((len(pt).to_bytes(4, 'big') + pt + AESGCM(s).encrypt(s[:12], data, "
    "s[12:16])).hex())\n";

// Hex carries the binary key and data inside one argument string; the script turns them back with
// bytes.fromhex.
std::string python(const std::string& mode, const Bytes& der, const Bytes& data) {
  return testing::runPython(kPython, mode + " " + hex(der) + " " + hex(data));
}

TEST(EciesGcmTest, LayoutCrossesWithPythonCryptography) {
  // The x-coordinates take 32, 48, 24 and 66 bytes, so the shared key is x whole, cut, zero-padded
  // and cut again.
  for (int nid : {NID_X9_62_prime256v1, NID_secp384r1, NID_X9_62_prime192v1, NID_secp521r1}) {
    SCOPED_TRACE(OBJ_nid2sn(nid));
    const Keys k = keysOn(nid);
    const Bytes msg = {'h', 'e', 'l', 'l', 'o', ' ', 'e', 'c', 'i', 'e', 's'};
    Bytes out(400);
    int outLen = static_cast<int>(out.size());
    ASSERT_EQ(ecies_encrypt(k.pub.data(), static_cast<int>(k.pub.size()), msg.data(),
                            static_cast<int>(msg.size()), out.data(), &outLen),
              1);
    // The script treats everything behind the point as cipher text and tag, so spare bytes would
    // make the tag fail.
    out.resize(outLen);
    EXPECT_EQ(python("open", k.priv, out), hex(msg));
    if (nid == NID_X9_62_prime256v1) {
      EXPECT_EQ(outLen, 4 + 65 + 11 + 16);
      // 0x41 is 65, the point's length, and 04 marks an uncompressed point.
      EXPECT_EQ(hex(Bytes(out.begin(), out.begin() + 5)), "0000004104");
    }

    const Bytes theirs = unhex(python("seal", k.pub, msg));
    // Sized to the text exactly, since the capacity need not cover the tag.
    Bytes back(msg.size());
    int backLen = static_cast<int>(back.size());
    ASSERT_EQ(ecies_decrypt(k.priv.data(), static_cast<int>(k.priv.size()), theirs.data(),
                            static_cast<int>(theirs.size()), back.data(), &backLen),
              1);
    EXPECT_EQ(back, msg);
  }
}

TEST(EciesGcmTest, RefusesShortBuffersAndChangedTexts) {
  const Keys k = keysOn(NID_X9_62_prime256v1);
  const Bytes msg(20, 0x33);
  Bytes out(4 + 65 + 20 + 16, 0xAA);
  // One byte under the 105 that the layout takes.
  int outLen = static_cast<int>(out.size()) - 1;
  EXPECT_EQ(ecies_encrypt(k.pub.data(), static_cast<int>(k.pub.size()), msg.data(), 20, out.data(),
                          &outLen),
            QZCA_BUFFER_SMALL);
  // The fill value is still there, because the size is checked before the first write.
  EXPECT_EQ(out[0], 0xAA);
  outLen = static_cast<int>(out.size());
  ASSERT_EQ(ecies_encrypt(k.pub.data(), static_cast<int>(k.pub.size()), msg.data(), 20, out.data(),
                          &outLen),
            1);
  Bytes plain(20);
  int plainLen = 19;
  EXPECT_EQ(ecies_decrypt(k.priv.data(), static_cast<int>(k.priv.size()), out.data(), outLen,
                          plain.data(), &plainLen),
            QZCA_BUFFER_SMALL);
  // The offsets hit the length prefix (65 becomes 321, more than the 101 bytes behind it), the
  // point, the cipher text at 69..88 and the tag's last byte.
  for (size_t at : {size_t{2}, size_t{10}, size_t{70}, out.size() - 1}) {
    Bytes bad = out;
    bad[at] ^= 0x01;
    plainLen = 20;
    EXPECT_NE(ecies_decrypt(k.priv.data(), static_cast<int>(k.priv.size()), bad.data(),
                            static_cast<int>(bad.size()), plain.data(), &plainLen),
              1)
        << at;
  }
  // Below 4 bytes the prefix is incomplete, up to 68 the point is cut, up to 84 fewer than 16
  // bytes are left for the tag, and from 85 on the tag is read from the wrong place.
  for (int prefix = 0; prefix < outLen; ++prefix) {
    plainLen = 20;
    EXPECT_NE(ecies_decrypt(k.priv.data(), static_cast<int>(k.priv.size()), out.data(), prefix,
                            plain.data(), &plainLen),
              1)
        << prefix;
  }
  // A key of another curve cannot open it, and keys that do not parse are refused.
  const Keys other = keysOn(NID_secp384r1);
  plainLen = 20;
  // The 65-byte point does not fit the P-384 key's curve, so the key agreement fails before any
  // decryption.
  EXPECT_EQ(ecies_decrypt(other.priv.data(), static_cast<int>(other.priv.size()), out.data(),
                          outLen, plain.data(), &plainLen),
            0);
  EXPECT_EQ(ecies_encrypt(k.priv.data(), static_cast<int>(k.priv.size()), msg.data(), 20,
                          out.data(), &outLen),
            0);

  // A key that is missing fails its key agreement (0); an empty message seals to
  // the point and the tag alone and opens to nothing.
  outLen = static_cast<int>(out.size());
  EXPECT_EQ(ecies_encrypt(nullptr, 0, msg.data(), 20, out.data(), &outLen), 0);
  EXPECT_EQ(
      ecies_decrypt(nullptr, 0, out.data(), static_cast<int>(out.size()), plain.data(), &plainLen),
      0);
  ASSERT_EQ(ecies_encrypt(k.pub.data(), static_cast<int>(k.pub.size()), msg.data(), 0, out.data(),
                          &outLen),
            1);
  EXPECT_EQ(outLen, 4 + 65 + 16);
  plainLen = 20;
  EXPECT_EQ(ecies_decrypt(k.priv.data(), static_cast<int>(k.priv.size()), out.data(), outLen,
                          plain.data(), &plainLen),
            1);
  EXPECT_EQ(plainLen, 0);

  unsigned char sk[32] = {1, 2, 3};
  // 36 is 20 bytes of text plus the tag, the smallest capacity accepted.
  Bytes sealed(36);
  int sealedLen = 36;
  ASSERT_EQ(aes_gcm_encrypt(sk, 256, msg.data(), 20, sealed.data(), &sealedLen), 1);
  int openLen = 19;
  EXPECT_EQ(aes_gcm_decrypt(sk, 256, sealed.data(), 36, plain.data(), &openLen), QZCA_BUFFER_SMALL);
  // Byte 35 is the last one of the tag.
  sealed[35] ^= 4;
  openLen = 20;
  EXPECT_EQ(aes_gcm_decrypt(sk, 256, sealed.data(), 36, plain.data(), &openLen), 0);
  // 100 bits is no AES key size, and it is refused before the cipher runs.
  EXPECT_EQ(aes_gcm_encrypt(sk, 100, msg.data(), 20, sealed.data(), &sealedLen), QZCA_INVALID_ARG);
}

}  // namespace
}  // namespace qzca
