/*
 * Generates, imports, stores and uses SM2, RSA and ECC keys through the device's C functions and
 * checks the results against the openssl command line or against OpenSSL itself. The fixture makes
 * keys under one default container and reads the container file raw, as a run of tag, length and
 * value records. Later tests alter such records, on disk or through Container, and then use the
 * key to show how much of a record a read depends on. A generation replaces the container of its
 * name, so tests that need two keys at once use two names. The last test runs without the fixture,
 * on an uninitialised SDK.
 */
#include "security/device/skf/skf_keypair.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "security/crypto/key_encoding.h"
#include "security/crypto/sm2_split.h"
#include "security/device/skf/sdk_state.h"
#include "security/device/skf/skf_cert_files.h"
#include "security/device/skf/skf_keys.h"
#include "security/device/skf/skf_pin.h"
#include "security/device/skf/skf_store.h"
#include "security/device/skf/skf_util.h"
#include "security/device/skf/tests/fresh_sdk.h"
#include "security/device/skf/tests/store_fixture.h"
#include "security/tests/ber_forms.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::readFile;
using testing::run;

// Long enough for a new container to accept; the tests below use "short" as a PIN that is refused.
constexpr const char* kPin = "pin-1234";
// The container the fixture's helpers work on unless a test passes another name.
constexpr const char* kName = "keys-a";

// Files exchanged with the command line live in dir_, while store_ is the directory of the
// containers. The helpers read store_ directly, so that a test sees the bytes on disk and not what
// the library reports about them.
class KeyPairTest : public testing::StoreTest {
 protected:
  std::string path(const std::string& file) const { return (dir_.path() / file).string(); }
  std::string write(const std::string& file, const Bytes& data) const {
    return dir_.write(file, data).string();
  }
  // A SubjectPublicKeyInfo as a PEM file the command line reads.
  std::string publicPem(const Bytes& der, const std::string& file) const {
    // The DER copy stands beside the PEM under the same name with ".der" added. Calling this again
    // with the same file name overwrites both, which the loops over curves rely on.
    const std::string derFile = write(file + ".der", der);
    run("openssl pkey -pubin -inform DER -in " + derFile + " -out " + path(file));
    return path(file);
  }
  Bytes exportSm2(const char* name = kName) const {
    Bytes pub(128);
    int len = static_cast<int>(pub.size());
    EXPECT_EQ(XQ_Sof_ExportSM2PublicKey(name, pub.data(), &len), 0);
    // A negative length cast to size_t would ask for an enormous buffer. Clamped to 0 it gives an
    // empty vector, and the test goes on to report its own failure.
    pub.resize(static_cast<size_t>(std::max(len, 0)));
    return pub;
  }
  // Returns the public key as SubjectPublicKeyInfo. Whatever key stood under the name is replaced,
  // so a public key kept from an earlier call no longer matches the container afterwards.
  Bytes genSm2(const char* name = kName) const {
    Bytes pub(128);
    int len = static_cast<int>(pub.size());
    EXPECT_EQ(XQ_Sof_GenSM2SplitKeyPair(name, kPin, pub.data(), &len), 0);
    pub.resize(static_cast<size_t>(len));
    return pub;
  }
  // A key pair made in the container "source": its public key, its shares and the
  // uncompressed point that a CPK import takes.
  struct SourceKey {
    Bytes pub;
    Sm2Key key;
    Bytes point;
  };
  SourceKey sourceSm2() const {
    // The point starts as the single prefix byte 0x04. X and Y are appended below, which makes 1 +
    // 32 + 32 = 65 bytes.
    SourceKey s{genSm2("source"), {}, {0x04}};
    // Loading needs the PIN, as it opens the two private shares d1 and d2 along with the public
    // coordinates. The expectation does not stop the helper, so a failed load shows up here first
    // and then in the caller's checks.
    EXPECT_EQ(loadSm2Key("source", kPin, &s.key), 0);
    s.point.insert(s.point.end(), s.key.x, s.key.x + 32);
    s.point.insert(s.point.end(), s.key.y, s.key.y + 32);
    return s;
  }
  // The curve is the device's own number: the tests use 2 to 6, with 4 for P-256, 5 for the
  // 384-bit curve and 6 for the 521-bit one. As with genSm2, the container is made anew.
  Bytes genEcc(int curve, const char* name = kName) const {
    Bytes pub(256);
    int len = static_cast<int>(pub.size());
    EXPECT_EQ(XQ_Sof_GenECCSplitKeyPair(curve, name, kPin, pub.data(), &len), 0);
    pub.resize(static_cast<size_t>(len));
    return pub;
  }
  // Every store file's bytes, end to end.
  Bytes storeBytes() const {
    Bytes all;
    // The iterator promises no order of files, so the result is fit for searching for a secret but
    // not for comparing two states of the store.
    for (const auto& e : std::filesystem::directory_iterator(store_)) {
      const Bytes b = readFile(e.path());
      all.insert(all.end(), b.begin(), b.end());
    }
    return all;
  }
  // Counted before and after a call, this shows that a refused operation left no file behind.
  size_t storeFileCount() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(store_),
                                             std::filesystem::directory_iterator()));
  }
  // The file name is derived from the container name by the store's own function, so a test cannot
  // form the path by itself.
  std::filesystem::path containerFile(const char* name = kName) const {
    char p[kStorePathCapacity];
    EXPECT_EQ(Internal_GetConfusionContainerName(name, p), 0);
    return p;
  }
  // Offset and length of a record's value in the container file.
  std::pair<size_t, size_t> record(uint32_t tag, const char* name = kName) const {
    const Bytes f = readFile(containerFile(name));
    // Each record is a 4-byte tag, a 4-byte length and the value, without gaps. A record of length
    // 84 at offset 0 has its value at 8, and the next header stands at 92. The loop condition
    // keeps the header reads inside the file.
    for (size_t pos = 0; pos + 8 <= f.size();) {
      uint32_t t = 0, len = 0;
      std::memcpy(&t, f.data() + pos, 4);
      std::memcpy(&len, f.data() + pos + 4, 4);
      if (t == tag) return {pos + 8, len};
      pos += 8 + len;
    }
    // The pair of zeros lets the caller carry on; a test that would loop over the value asserts a
    // length above 0 first.
    ADD_FAILURE() << "no record " << std::hex << tag;
    return {0, 0};
  }
  // XOR with 1 undoes itself, so a second call at the same offset restores the file. The file
  // keeps its size, and the offsets found by record() stay good.
  void flipByte(size_t offset, const char* name = kName) const {
    std::fstream f(containerFile(name), std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(offset));
    char c = 0;
    f.read(&c, 1);
    c = static_cast<char>(c ^ 0x01);
    // The read moved the position on by one, and a file stream needs a seek between reading and
    // writing in any case.
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(&c, 1);
  }
};

bool contains(const Bytes& hay, const unsigned char* needle, size_t n) {
  return std::search(hay.begin(), hay.end(), needle, needle + n) != hay.end();
}

// With a status pointer the result is handed to the caller unjudged, for tests that expect a
// refusal; without one, anything but 0 fails the test. The returned buffer has 64 bytes in both
// cases, so its size says nothing about success.
Bytes sm2Sign(const Bytes& msg, const char* pin = kPin, int* status = nullptr) {
  Bytes sig(64);
  int len = 64;
  const int r = XQ_Sof_SM2Sign(kName, pin, msg.data(), static_cast<int>(msg.size()), sig.data(),
                               &len);
  if (status) *status = r;
  else EXPECT_EQ(r, 0);
  return sig;
}

// r ‖ s as the DER SEQUENCE the command line reads.
Bytes derOf(const Bytes& rs) {
  // Two 32-byte integers take at most 2 + 2 * (2 + 33) = 72 bytes as DER, with a sign byte on
  // both, so 80 is room enough.
  Bytes out(80);
  int len = static_cast<int>(out.size());
  EXPECT_EQ(der_sm2_encode_Signature(rs.data(), 32, rs.data() + 32, 32, out.data(), &len), 0);
  out.resize(static_cast<size_t>(len));
  return out;
}

TEST_F(KeyPairTest, Sm2ShareSignaturesVerifyOnTheCommandLineAndHere) {
  const Bytes pub = genSm2();
  // The 91 bytes are a header of 26 and the uncompressed point of 65. The check below that passes
  // the bare point relies on this split when it starts at offset 26.
  ASSERT_EQ(pub.size(), 91u);
  EXPECT_EQ(exportSm2(), pub);
  const Bytes msg = {'s', 'i', 'g', 'n', ' ', 'm', 'e'};
  const Bytes sig = sm2Sign(msg);
  // SM2 hashes the signer's identity and public key in front of the message, so the command line
  // must be given the same identity as the device uses. With -rawin openssl takes the message
  // itself and does the hashing.
  const std::string verified =
      run("openssl pkeyutl -verify -rawin -digest sm3 -pkeyopt distid:1234567812345678 -pubin "
          "-inkey " + publicPem(pub, "pub.pem") + " -in " + write("msg", msg) + " -sigfile " +
          write("sig", derOf(sig)) + " 2>&1");
  EXPECT_NE(verified.find("Signature Verified Successfully"), std::string::npos) << verified;

  // Starting from -1 shows that the call really wrote the verdict.
  int valid = -1;
  EXPECT_EQ(XQ_Sof_SM2Verify(msg.data(), 7, sig.data(), 64, pub.data(), 91, &valid), 0);
  EXPECT_EQ(valid, 1);
  // The bare point is taken too.
  EXPECT_EQ(XQ_Sof_SM2Verify(msg.data(), 7, sig.data(), 64, pub.data() + 26, 65, &valid), 0);
  // One letter differs. A signature that does not match is reported twice, by the status 5 and by
  // valid set to 0.
  const Bytes other = {'s', 'i', 'g', 'n', ' ', 'm', 'E'};
  EXPECT_EQ(XQ_Sof_SM2Verify(other.data(), 7, sig.data(), 64, pub.data(), 91, &valid), 5);
  EXPECT_EQ(valid, 0);
  // One byte less than a signature is a wrong argument, which has another status than a signature
  // that fails to verify.
  EXPECT_EQ(XQ_Sof_SM2Verify(msg.data(), 7, sig.data(), 63, pub.data(), 91, &valid),
            static_cast<int>(QZCA_INVALID_ARG));
}

// The opposite direction: the key and the signature come from openssl, so the device's
// verification is not merely tested against its own signing.
TEST_F(KeyPairTest, CommandLineSm2SignaturesVerifyInTheDevice) {
  testing::run("openssl genpkey -algorithm SM2 -out " + path("sm2.key"));
  run("openssl pkey -in " + path("sm2.key") + " -pubout -outform DER -out " + path("sm2.pub"));
  const Bytes pub = readFile(path("sm2.pub"));
  const Bytes msg = testing::randomBytes(100);
  run("openssl pkeyutl -sign -rawin -digest sm3 -pkeyopt distid:1234567812345678 -inkey " +
      path("sm2.key") + " -in " + write("m", msg) + " -out " + path("sig.der"));
  const Bytes der = readFile(path("sig.der"));
  unsigned char r[32], s[32];
  int rl = 32, sl = 32;
  ASSERT_EQ(der_sm2_decode_Signature(der.data(), static_cast<int>(der.size()), r, &rl, s, &sl), 0);
  // The DER drops leading zeros (one signature in 128 has a short r or s);
  // the device takes both as 32 bytes, right-aligned.
  Bytes rs(64, 0);
  // With rl = 31 the bytes go to rs[1] up to rs[31] and rs[0] stays 0; with rl = 32 they fill the
  // first half. Copying a short r to the start instead would shift its value by a byte.
  std::copy(r, r + rl, rs.begin() + (32 - rl));
  std::copy(s, s + sl, rs.begin() + (64 - sl));
  int valid = 0;
  EXPECT_EQ(XQ_Sof_SM2Verify(msg.data(), 100, rs.data(), 64, pub.data(),
                             static_cast<int>(pub.size()), &valid), 0);
  EXPECT_EQ(valid, 1);
}

TEST_F(KeyPairTest, Sm2EncryptionRoundTripsAndSizesAreCheckedFirst) {
  const Bytes pub = genSm2();
  const Bytes plain = testing::randomBytes(45);
  // A cipher text is the plain text plus 96 bytes: 64 for the coordinates of C1 and 32 for the
  // digest C3. For 45 bytes that makes 141.
  Bytes cipher(45 + 96);
  // One byte short on purpose. The refusal writes the needed size into len, and the next call uses
  // that value as its capacity.
  int len = 45 + 95;
  EXPECT_EQ(XQ_Sof_SM2Encrypt(plain.data(), 45, pub.data(), 91, cipher.data(), &len),
            static_cast<int>(QZCA_BUFFER_SMALL));
  EXPECT_EQ(len, 45 + 96);
  ASSERT_EQ(XQ_Sof_SM2Encrypt(plain.data(), 45, pub.data(), 91, cipher.data(), &len), 0);
  EXPECT_EQ(len, 141);
  {
    // The key may come at the start of a larger buffer.
    Bytes buffer = pub;
    // The bytes after the key are filler, and the full 128 are passed as the key length. The round
    // trip shows that the filler did not become part of the key.
    buffer.resize(128, 0xA5);
    Bytes other(141);
    int otherLen = 141;
    ASSERT_EQ(XQ_Sof_SM2Encrypt(plain.data(), 45, buffer.data(), 128, other.data(), &otherLen), 0);
    Bytes back(45);
    int backLen = 45;
    ASSERT_EQ(XQ_Sof_SM2Decrypt(kName, kPin, other.data(), otherLen, back.data(), &backLen), 0);
    EXPECT_EQ(back, plain);
  }

  // A short output is the decryption's own failure, after the PIN has been checked.
  Bytes out(45, 0xAA);
  // One byte less than the plain text. With the wrong PIN the answer is the PIN's, so the PIN is
  // checked before the room; with the right one the decryption fails and leaves both the length
  // and the buffer alone.
  int outLen = 44;
  EXPECT_EQ(XQ_Sof_SM2Decrypt(kName, "wrong-pin", cipher.data(), 141, out.data(), &outLen),
            static_cast<int>(QZCA_PIN_WRONG));
  EXPECT_EQ(XQ_Sof_SM2Decrypt(kName, kPin, cipher.data(), 141, out.data(), &outLen),
            static_cast<int>(QZCA_PRIVKEY_DECRYPT));
  EXPECT_EQ(outLen, 44);
  EXPECT_EQ(out, Bytes(45, 0xAA));
  outLen = 45;
  ASSERT_EQ(XQ_Sof_SM2Decrypt(kName, kPin, cipher.data(), 141, out.data(), &outLen), 0);
  EXPECT_EQ(outLen, 45);
  EXPECT_EQ(out, plain);
  // C1 takes offsets 0 to 63 and C2 64 to 108, so offset 100 is in the encrypted text. The digest
  // C3 no longer fits what comes out, and the decryption fails.
  cipher[100] ^= 1;
  EXPECT_EQ(XQ_Sof_SM2Decrypt(kName, kPin, cipher.data(), 141, out.data(), &outLen),
            static_cast<int>(QZCA_PRIVKEY_DECRYPT));
  // 96 bytes would be C1 and C3 around an empty text, which is refused as an argument before it
  // comes to decryption.
  EXPECT_EQ(XQ_Sof_SM2Decrypt(kName, kPin, cipher.data(), 96, out.data(), &outLen),
            static_cast<int>(QZCA_INVALID_ARG));

  // Signing, unlike decryption, reports the size it needs when the room is short.
  int sigLen = 63;
  Bytes sig(64);
  EXPECT_EQ(XQ_Sof_SM2Sign(kName, kPin, plain.data(), 45, sig.data(), &sigLen),
            static_cast<int>(QZCA_BUFFER_SMALL));
  EXPECT_EQ(sigLen, 64);
}

TEST_F(KeyPairTest, CommandLineCipherTextsDecryptInTheDevice) {
  // The device's C1 C2 C3 against the command line's ASN.1 x, y, C3, C2.
  const Bytes pub = genSm2();
  const Bytes plain = testing::randomBytes(33);
  const std::string pem = publicPem(pub, "pub.pem");
  run("openssl pkeyutl -encrypt -pubin -inkey " + pem + " -in " + write("p", plain) + " -out " +
      path("c.der"));
  const std::string dump = run("openssl asn1parse -inform DER -in " + path("c.der"));
  // The four fields, in order, as hexadecimal dumps.
  std::vector<Bytes> fields;
  const Bytes der = readFile(path("c.der"));
  // The dump has one line per element, with its offset before the first colon, then the header
  // length after "hl=" and the value length after " l=". The value is cut out of the DER by these
  // numbers.
  for (size_t pos = 0; pos < dump.size();) {
    const size_t line = dump.find('\n', pos);
    const std::string l = dump.substr(pos, line - pos);
    pos = line == std::string::npos ? dump.size() : line + 1;
    // The enclosing SEQUENCE is a constructed element and is marked otherwise, so this leaves the
    // four values.
    if (l.find("prim:") == std::string::npos) continue;
    const size_t colon = l.find(':');
    const size_t off = std::stoul(l.substr(0, colon));
    const size_t hl = std::stoul(l.substr(l.find("hl=") + 3));
    // The blank in front keeps the search from stopping at the "hl=" of the same line. stoul skips
    // the blanks that pad the number.
    const size_t fl = std::stoul(l.substr(l.find(" l=") + 3));
    Bytes v(der.begin() + static_cast<long>(off + hl), der.begin() + static_cast<long>(off + hl + fl));
    // The first two fields are INTEGERs, and DER adds a zero before a high bit and drops other
    // leading zeros. Both are brought back to 32 bytes: 33 lose their first byte, 31 get a zero in
    // front.
    if (fields.size() < 2) {
      while (v.size() > 32 && v[0] == 0) v.erase(v.begin());
      v.insert(v.begin(), 32 - v.size(), 0);
    }
    fields.push_back(v);
  }
  // The indexing below needs all four fields, so another count ends the test here.
  ASSERT_EQ(fields.size(), 4u);
  Bytes c = fields[0];
  c.insert(c.end(), fields[1].begin(), fields[1].end());
  // Field 3, the encrypted text, goes before field 2, the digest. The result is 64 + 33 + 32 = 129
  // bytes.
  c.insert(c.end(), fields[3].begin(), fields[3].end());
  c.insert(c.end(), fields[2].begin(), fields[2].end());
  Bytes out(33);
  int outLen = 33;
  ASSERT_EQ(XQ_Sof_SM2Decrypt(kName, kPin, c.data(), static_cast<int>(c.size()), out.data(),
                              &outLen), 0);
  EXPECT_EQ(out, plain);
}

// A generation deletes the container and its certificate and makes the
// container anew before its own checks: a failure from then on leaves an
// empty container (algorithm 0xF0) and no certificate.
TEST_F(KeyPairTest, AGenerationMakesTheContainerAnewFirst) {
  // The import takes these few bytes as they are. The test asks no more than whether a certificate
  // is stored.
  const unsigned char cert[] = {0x30, 0x03, 0x02, 0x01, 0x07};
  // Gives each case a key and a certificate to lose, so that the state found afterwards was caused
  // by the generation under test and not left over from the case before.
  const auto oldKeyWithCertificate = [&] {
    genSm2();
    ASSERT_EQ(XQ_Sof_Import_Certificate(kName, cert, sizeof cert), 0);
  };
  const auto isEmptyWithoutCertificate = [&] {
    unsigned char alg = 0;
    // Starts at 1 so that the expected 0 must have been written by the call.
    uint32_t bits = 1;
    EXPECT_EQ(XQ_Skf_GetAlgorithmInfo(kName, &alg, &bits), 0);
    EXPECT_EQ(alg, kContainerAlgNone);
    EXPECT_EQ(bits, 0u);
    Bytes der(64);
    int derLen = 64;
    EXPECT_EQ(XQ_Sof_Export_Certificate(kName, der.data(), &derLen),
              static_cast<int>(QZCA_FILE_OPEN));
  };
  Bytes out(400);
  // capacity is the length passed in, and written is what it must hold afterwards. For SM2, 63 is
  // below the smallest room looked at and stays 63, while 64 gets as far as the key and becomes
  // its size of 91. A wrong curve, a wrong key size or a missing buffer leaves the 400 as it was.
  const struct {
    const char* what;
    std::function<int(int*)> generate;
    int capacity, status, written;
  } cases[] = {
      {"SM2 below 64 bytes of room",
       [&](int* len) { return XQ_Sof_GenSM2SplitKeyPair(kName, kPin, out.data(), len); }, 63,
       static_cast<int>(QZCA_BUFFER_SMALL), 63},
      {"SM2 key of 91 bytes in 64", [&](int* len) {
         return XQ_Sof_GenSM2SplitKeyPair(kName, kPin, out.data(), len);
       }, 64, static_cast<int>(QZCA_BUFFER_SMALL), 91},
      {"RSA of 1536 bits",
       [&](int* len) { return XQ_Sof_GenRSASplitKeyPair(1536, kName, kPin, out.data(), len); },
       400, static_cast<int>(QZCA_INVALID_ARG), 400},
      {"RSA-2048 in 100 bytes",
       [&](int* len) { return XQ_Sof_GenRSASplitKeyPair(2048, kName, kPin, out.data(), len); },
       100, static_cast<int>(QZCA_BUFFER_SMALL), 260},
      {"ECC curve 7",
       [&](int* len) { return XQ_Sof_GenECCSplitKeyPair(7, kName, kPin, out.data(), len); }, 400,
       static_cast<int>(QZCA_INVALID_ARG), 400},
      {"P-256 below 64 bytes of room",
       [&](int* len) { return XQ_Sof_GenECCSplitKeyPair(4, kName, kPin, out.data(), len); }, 63,
       static_cast<int>(QZCA_BUFFER_SMALL), 63},
      {"P-256 key of 91 bytes in 64",
       [&](int* len) { return XQ_Sof_GenECCSplitKeyPair(4, kName, kPin, out.data(), len); }, 64,
       static_cast<int>(QZCA_BUFFER_SMALL), 91},
      {"no output", [&](int* len) { return XQ_Sof_GenSM2SplitKeyPair(kName, kPin, nullptr, len); },
       400, static_cast<int>(QZCA_INVALID_ARG), 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    oldKeyWithCertificate();
    // The length goes in as the capacity and comes out changed in some cases, so every case sets
    // it anew.
    int len = c.capacity;
    EXPECT_EQ(c.generate(&len), c.status);
    EXPECT_EQ(len, c.written);
    isEmptyWithoutCertificate();
  }
  // A PIN the new container cannot take: the old one is gone all the same.
  oldKeyWithCertificate();
  int len = 400;
  EXPECT_EQ(XQ_Sof_GenSM2SplitKeyPair(kName, "short", out.data(), &len),
            static_cast<int>(QZCA_PIN_INVALID));
  unsigned char alg = 0;
  uint32_t bits = 0;
  // Here not even an empty container is left: opening it fails, whereas the cases above could
  // still read an algorithm of none from theirs.
  EXPECT_EQ(XQ_Skf_GetAlgorithmInfo(kName, &alg, &bits), static_cast<int>(QZCA_CONTAINER_OPEN));
  // A new key goes into the empty container.
  EXPECT_EQ(genSm2().size(), 91u);
}

// A generated key's records follow the information record in the order they
// are written, the digest record over the two stored shares after them.
TEST_F(KeyPairTest, GeneratedKeyRecordsStandInTheirOrder) {
  // Walks the file as record() does but collects the tags, so the order on disk is compared and
  // not the order in which Container keeps them.
  const auto tags = [&] {
    std::vector<uint32_t> t;
    const Bytes f = readFile(containerFile());
    for (size_t pos = 0; pos + 8 <= f.size();) {
      uint32_t tag = 0, len = 0;
      std::memcpy(&tag, f.data() + pos, 4);
      std::memcpy(&len, f.data() + pos + 4, 4);
      t.push_back(tag);
      pos += 8 + len;
    }
    return t;
  };
  genSm2();
  EXPECT_EQ(tags(), (std::vector<uint32_t>{kTagContainerMark, kTagInfo, kTagSm2Share1,
                                           kTagSm2Share2, kTagSm2SharesDigest, kTagSm2PublicKey}));
  Container c;
  ASSERT_EQ(c.load(kName), 0);
  // The digest is SHA-256 over the two values as stored, the first share followed by the second.
  // It covers the scrambled bytes, so it can be recomputed without the PIN.
  Bytes both = *c.find(kTagSm2Share1);
  both.insert(both.end(), c.find(kTagSm2Share2)->begin(), c.find(kTagSm2Share2)->end());
  unsigned char digest[32];
  unsigned int n = 0;
  ASSERT_EQ(EVP_Digest(both.data(), both.size(), digest, &n, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(*c.find(kTagSm2SharesDigest), Bytes(digest, digest + 32));
  // 192 bytes of cover and 48 more; the damage test further down treats the two parts differently.
  EXPECT_EQ(c.find(kTagSm2Share1)->size(), 240u);
  EXPECT_EQ(c.find(kTagSm2PublicKey)->size(), 128u);
  Bytes out(400);
  int len = 400;
  // Made under the same name, the RSA key leaves no SM2 record behind, which the exact list of
  // tags below would show.
  ASSERT_EQ(XQ_Sof_GenRSASplitKeyPair(1024, kName, kPin, out.data(), &len), 0);
  EXPECT_EQ(tags(), (std::vector<uint32_t>{kTagContainerMark, kTagInfo, kTagRsaShare1,
                                           kTagRsaShare2, kTagRsaSharesDigest, kTagRsaPublicKey}));
  // ECC keys are stored as one private key and not as two shares. Both the private and the public
  // value have a record of their own for the length, written before the value.
  genEcc(4);
  EXPECT_EQ(tags(), (std::vector<uint32_t>{kTagContainerMark, kTagInfo, kTagEccPrivateKeyLength,
                                           kTagEccPrivateKey, kTagEccPrivateKeyDigest,
                                           kTagEccPublicKeyLength, kTagEccPublicKey}));
}

// Every operation forms a certificate's file name in the same 256 bytes: the
// generation deletes the certificate that the import of a long name stored.
TEST_F(KeyPairTest, ALongContainerNamesCertificateGoesWithIt) {
  // Longer than the 256 bytes in which the certificate's file name is formed. An operation that
  // shortened the name in another way would look for another file.
  const std::string name(300, 'n');
  const unsigned char cert[] = {0x30, 0x03, 0x02, 0x01, 0x07};
  Bytes out(400);
  int len = 400;
  ASSERT_EQ(XQ_Sof_GenSM2SplitKeyPair(name.c_str(), kPin, out.data(), &len), 0);
  ASSERT_EQ(XQ_Sof_Import_Certificate(name.c_str(), cert, sizeof cert), 0);
  // The first generation wrote the key's size into len, so the capacity has to be set again.
  len = 400;
  ASSERT_EQ(XQ_Sof_GenSM2SplitKeyPair(name.c_str(), kPin, out.data(), &len), 0);
  Bytes der(64);
  int derLen = 64;
  EXPECT_EQ(XQ_Sof_Export_Certificate(name.c_str(), der.data(), &derLen),
            static_cast<int>(QZCA_FILE_OPEN));
}

TEST_F(KeyPairTest, WrongPinsLockPrivateKeyUse) {
  genSm2();
  const Bytes msg = {'m'};
  int status = 0;
  // Five is the number of wrong tries a container allows. After them the right PIN is refused too,
  // with a status that tells a lock from a wrong PIN.
  for (int i = 0; i < 5; ++i) {
    sm2Sign(msg, "wrong-pin", &status);
    EXPECT_EQ(status, static_cast<int>(QZCA_PIN_WRONG));
  }
  sm2Sign(msg, kPin, &status);
  EXPECT_EQ(status, static_cast<int>(QZCA_PIN_LOCKED));
  Bytes out(64);
  int len = 64;
  // Random bytes will do: 100 is more than the overhead of 96, so the length passes, and the lock
  // is met before the bytes would matter.
  const Bytes c = testing::randomBytes(100);
  EXPECT_EQ(XQ_Sof_SM2Decrypt(kName, kPin, c.data(), 100, out.data(), &len),
            static_cast<int>(QZCA_PIN_LOCKED));
  ASSERT_EQ(XQ_Sof_UnLockPIN(kName), 0);
  sm2Sign(msg, kPin, &status);
  EXPECT_EQ(status, 0);
  // Each private-key use through the device layer counts (five wrong PINs and
  // the last), a refused one on a locked container does not.
  int flag = 0, locked = 0;
  uint32_t counter = 0;
  // Five wrong signatures and the one after the unlocking make 6. The signature and the decryption
  // refused in between on the locked container are not in the count.
  ASSERT_EQ(XQ_Skf_GetContainerStatus(kName, &flag, &locked, &counter), 0);
  EXPECT_EQ(counter, 6u);
  // A PIN change keeps the key usable.
  ASSERT_EQ(XQ_Sof_ModifyUserPIN(kName, kPin, "new-pin-99"), 0);
  sm2Sign(msg, "new-pin-99", &status);
  EXPECT_EQ(status, 0);
}

// A share whose scramble no longer opens (its data key, cipher text or tag
// changed) is refused rather than signed with; the cover's filler and the
// digest record are not read, so a change there leaves the key as it is.
TEST_F(KeyPairTest, ADamagedShareIsRefused) {
  for (const uint32_t tag : {kTagSm2Share1, kTagSm2Share2, kTagSm2SharesDigest}) {
    SCOPED_TRACE(tag);
    // A new key for each record, so that the three rounds are independent. The offset is taken
    // once and used for all bytes, which holds because signing does not move the records.
    const Bytes pub = genSm2();
    const auto [offset, length] = record(tag);
    ASSERT_GT(length, 0u);
    size_t refused = 0;
    for (size_t i = 0; i < length; ++i) {
      flipByte(offset + i);
      // -1 is neither success nor the expected refusal, so a status that was not written would be
      // noticed.
      int status = -1;
      const Bytes sig = sm2Sign({'x'}, kPin, &status);
      if (tag == kTagSm2SharesDigest || i < 192) {
        // The digest, or a cover byte: filler, or one of the 32 that hold the data key.
        EXPECT_TRUE(status == 0 || (tag != kTagSm2SharesDigest &&
                                    status == static_cast<int>(QZCA_DIGEST_MISMATCH)))
            << "byte " << i << ": " << status;
      } else {
        EXPECT_EQ(status, static_cast<int>(QZCA_DIGEST_MISMATCH)) << "byte " << i;
      }
      // A signature that was made in spite of the flipped byte must belong to the same key. If a
      // change in the filler altered the share, signing would succeed but this check would fail.
      if (status == 0) {
        int valid = 0;
        const Bytes x = {'x'};
        EXPECT_EQ(XQ_Sof_SM2Verify(x.data(), 1, sig.data(), 64, pub.data(), 91, &valid), 0);
        EXPECT_EQ(valid, 1) << "byte " << i;
      } else if (i < 192) {
        // Counts refusals within the first 192 bytes alone; the bytes after them must all be
        // refused and are checked one by one above.
        ++refused;
      }
      // Puts the byte back, so that the next round sees a single changed byte.
      flipByte(offset + i);
    }
    // Of the 192 cover bytes 32 hold the data key and break the share when changed, and the other
    // 160 do not matter. A flip in the digest record must not cause a refusal at all.
    EXPECT_EQ(refused, tag == kTagSm2SharesDigest ? 0u : 32u);
  }
}

TEST_F(KeyPairTest, NoStoreFileHoldsASecret) {
  genSm2();
  // The shares are opened with the PIN to learn what to look for. Their 32 bytes must not occur in
  // any store file as they stand.
  Sm2Key sm2;
  ASSERT_EQ(loadSm2Key(kName, kPin, &sm2), 0);
  const Bytes all = storeBytes();
  EXPECT_FALSE(contains(all, sm2.d1.data(), 32));
  EXPECT_FALSE(contains(all, sm2.d2.data(), 32));
  EXPECT_FALSE(contains(all, reinterpret_cast<const unsigned char*>(kPin), std::strlen(kPin)));

  genEcc(4, "ecc-b");
  Bytes priv(512);
  int len = 512;
  ASSERT_EQ(XQ_Skf_ExportECCPrivateKey("ecc-b", kPin, priv.data(), &len), 0);
  priv.resize(static_cast<size_t>(len));
  // The private scalar sits at offset 7 of the ECPrivateKey (30 77 02 01 01 04 20).
  ASSERT_EQ(priv[5], 0x04);
  // Reads the store again, since the copy taken above does not yet have this container.
  EXPECT_FALSE(contains(storeBytes(), priv.data() + 7, priv[6]));
}

TEST_F(KeyPairTest, RsaKeysSignEncryptAndDecryptWithTheCommandLine) {
  Bytes pub(400);
  int len = 400;
  ASSERT_EQ(XQ_Sof_GenRSASplitKeyPair(1024, kName, kPin, pub.data(), &len), 0);
  pub.resize(static_cast<size_t>(len));
  // The length of a SubjectPublicKeyInfo for 1024 bits with the usual exponent; the Base64 step
  // below turns it into 216 characters.
  EXPECT_EQ(len, 162);
  Bytes exported(400);
  int exportedLen = 400;
  ASSERT_EQ(XQ_Sof_ExportRSAPublicKey(1024, kName, exported.data(), &exportedLen), 0);
  exported.resize(static_cast<size_t>(exportedLen));
  EXPECT_EQ(exported, pub);
  const std::string pem = publicPem(pub, "rsa.pem");

  const Bytes msg = testing::randomBytes(300);
  // Pairs the device's hash numbers for RSA with the names openssl knows them by. ECC has other
  // numbers for the same two digests.
  for (const auto& [hashType, digest] : {std::pair{0, "sha1"}, std::pair{1, "sha256"}}) {
    Bytes sig(128);
    // One byte less than the modulus of 128 bytes. The refusal writes 128 back, and the next call
    // takes that as its capacity.
    int sigLen = 127;
    EXPECT_EQ(XQ_Sof_RSASign(1024, hashType, kName, kPin, msg.data(), 300, sig.data(), &sigLen),
              static_cast<int>(QZCA_BUFFER_SMALL));
    EXPECT_EQ(sigLen, 128);
    ASSERT_EQ(XQ_Sof_RSASign(1024, hashType, kName, kPin, msg.data(), 300, sig.data(), &sigLen), 0);
    const std::string out = run(std::string("openssl dgst -") + digest + " -verify " + pem +
                                " -signature " + write("sig", sig) + " " + write("msg", msg));
    EXPECT_NE(out.find("Verified OK"), std::string::npos) << digest;
    int valid = -1;
    // A key size of 0 is accepted here, as the size follows from the key itself.
    EXPECT_EQ(XQ_Sof_RSAVerify(0, hashType, msg.data(), 300, sig.data(), 128, pub.data(), len,
                               &valid), 0);
    EXPECT_EQ(valid, 1);
    // 1 - hashType swaps 0 and 1, so a good signature is checked with the other digest. It must
    // fail with -1 and set valid back to 0.
    EXPECT_EQ(XQ_Sof_RSAVerify(0, 1 - hashType, msg.data(), 300, sig.data(), 128, pub.data(), len,
                               &valid), static_cast<int>(QZCA_FAIL_MINUS_ONE));
    EXPECT_EQ(valid, 0);
    // The key as Base64 text.
    char b64[400];
    int b64Len = sizeof b64;
    // b64Len goes in as 400 and comes back as 4 * ((162 + 2) / 3) = 216, the characters without
    // the terminator. That is the length the verification wants.
    ASSERT_EQ(XQ_Base64_Encode(pub.data(), len, b64, &b64Len), 0);
    EXPECT_EQ(XQ_Sof_RSAVerifyByCertificate(0, hashType, msg.data(), 300, sig.data(), 128, b64,
                                            b64Len, &valid), 0);
    EXPECT_EQ(valid, 1);
    // The signature is 128 bytes long; a stated length of 200 does not fit the modulus and is
    // refused as an argument.
    EXPECT_EQ(XQ_Sof_RSAVerifyByCertificate(0, hashType, msg.data(), 300, sig.data(), 200, b64,
                                            b64Len, &valid), static_cast<int>(QZCA_INVALID_ARG));
    // An empty key text decodes to no key: the key decoding's failure.
    EXPECT_EQ(XQ_Sof_RSAVerifyByCertificate(0, hashType, msg.data(), 300, sig.data(), 128, b64, 0,
                                            &valid),
              static_cast<int>(QZCA_DECODE));
  }
  // The hash type is looked at once the key is read: after the PIN check.
  Bytes sig(128);
  int sigLen = 128;
  // Both the PIN and the hash type 2 are wrong, and the answer names the PIN. If the order were
  // turned round, the try would not be counted and left would stay 5.
  EXPECT_EQ(XQ_Sof_RSASign(1024, 2, kName, "wrong-pin", msg.data(), 300, sig.data(), &sigLen),
            static_cast<int>(QZCA_PIN_WRONG));
  uint32_t limit = 0, left = 0;
  ASSERT_EQ(XQ_Skf_GetUserPINInfo(kName, &limit, &left), 0);
  EXPECT_EQ(left, 4u);
  // With the right PIN the same call gets as far as the hash type.
  EXPECT_EQ(XQ_Sof_RSASign(1024, 2, kName, kPin, msg.data(), 300, sig.data(), &sigLen),
            static_cast<int>(QZCA_INVALID_ARG));
  // Verification by certificate decodes the key before it looks at the hash type.
  int valid = 5;
  EXPECT_EQ(XQ_Sof_RSAVerifyByCertificate(0, 2, msg.data(), 300, sig.data(), 128, "", 0, &valid),
            static_cast<int>(QZCA_DECODE));

  // The command line's cipher text opens on the device, and the device's in the command line
  // is not possible (no private key leaves it), so the device's opens on the device.
  const Bytes plain = testing::randomBytes(50);
  // The padding is named outright because the device undoes PKCS#1 v1.5 padding.
  run("openssl pkeyutl -encrypt -pkeyopt rsa_padding_mode:pkcs1 -pubin -inkey " + pem + " -in " +
      write("p", plain) + " -out " + path("c"));
  const Bytes cliCipher = readFile(path("c"));
  ASSERT_EQ(cliCipher.size(), 128u);
  Bytes out(128, 0xAA);
  // The plain text has 50 bytes. The needed size becomes known by decrypting, and yet nothing is
  // written to the buffer, as the 0xAA bytes show.
  int outLen = 49;
  EXPECT_EQ(XQ_Sof_RSADec(kName, kPin, cliCipher.data(), 128, out.data(), &outLen),
            static_cast<int>(QZCA_BUFFER_SMALL));
  EXPECT_EQ(outLen, 50);
  EXPECT_EQ(out, Bytes(128, 0xAA));
  ASSERT_EQ(XQ_Sof_RSADec(kName, kPin, cliCipher.data(), 128, out.data(), &outLen), 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 50), plain);

  Bytes cipher(128);
  // Room for less than the modulus: the encryption's own -1, the length as it was.
  int cipherLen = 127;
  EXPECT_EQ(XQ_Sof_RSAEnc(pub.data(), len, plain.data(), 50, cipher.data(), &cipherLen),
            static_cast<int>(QZCA_FAIL_MINUS_ONE));
  EXPECT_EQ(cipherLen, 127);
  cipherLen = 128;
  ASSERT_EQ(XQ_Sof_RSAEnc(pub.data(), len, plain.data(), 50, cipher.data(), &cipherLen), 0);
  // A larger capacity than needed is fine; the call replaces it by the real length, which the
  // comparison then uses.
  outLen = 128;
  ASSERT_EQ(XQ_Sof_RSADec(kName, kPin, cipher.data(), 128, out.data(), &outLen), 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + outLen), plain);
  // Over k - 11 bytes cannot be encrypted, and must not look done.
  const Bytes tooLong = testing::randomBytes(118);
  // The padding takes 11 of the 128 bytes, so 117 is the longest text that fits and 118 is one too
  // many.
  cipherLen = 128;
  EXPECT_EQ(XQ_Sof_RSAEnc(pub.data(), len, tooLong.data(), 118, cipher.data(), &cipherLen),
            static_cast<int>(QZCA_PUBKEY_ENCRYPT));
  // Longer than the modulus itself: the encryption's own -1.
  const Bytes overModulus = testing::randomBytes(129);
  cipherLen = 128;
  EXPECT_EQ(XQ_Sof_RSAEnc(pub.data(), len, overModulus.data(), 129, cipher.data(), &cipherLen),
            static_cast<int>(QZCA_FAIL_MINUS_ONE));
  // A cipher text whose padding is broken: 0x0D00006C, not a length of -1.
  Bytes raw(128, 0);
  // A PKCS#1 v1.5 block for encryption begins with 0x00 0x02, so 0x55 in second place breaks it.
  // The leading zero stays, which keeps the number below the modulus as unpadded encryption
  // requires.
  raw[1] = 0x55;
  outLen = 128;
  const std::string rawCipher = path("raw");
  run("openssl pkeyutl -encrypt -pkeyopt rsa_padding_mode:none -pubin -inkey " + pem + " -in " +
      write("raw.in", raw) + " -out " + rawCipher);
  const Bytes broken = readFile(rawCipher);
  EXPECT_EQ(XQ_Sof_RSADec(kName, kPin, broken.data(), 128, out.data(), &outLen),
            static_cast<int>(QZCA_PRIVKEY_DECRYPT));
  // The key of another size is not read as this one.
  outLen = 256;
  // The call takes no key size. 256 bytes of cipher text belong to a 2048-bit key, and the
  // container holds a key of 1024 bits.
  Bytes big(256, 1);
  EXPECT_EQ(XQ_Sof_RSADec(kName, kPin, big.data(), 256, out.data(), &outLen),
            static_cast<int>(QZCA_RECORD_MISSING));
}

TEST_F(KeyPairTest, EccKeysOnEveryCurve) {
  for (int curve = 2; curve <= 6; ++curve) {
    SCOPED_TRACE(curve);
    const Bytes pub = genEcc(curve);
    Bytes exported(kEccPublicKeyMaxLength);
    // The export does not take the length as a capacity, since 0 is accepted. The buffer must
    // therefore have the largest size from the start.
    int exportedLen = 0;
    ASSERT_EQ(XQ_Sof_ExportECCPublicKey(kName, exported.data(), &exportedLen), 0);
    exported.resize(static_cast<size_t>(exportedLen));
    EXPECT_EQ(exported, pub);
    const std::string pem = publicPem(pub, "ecc.pem");
    const std::string text = run("openssl pkey -pubin -in " + pem + " -text -noout");
    // openssl prints the size of the curve it recognised, such as "(256 bit)". This ties the
    // device's curve number to a real curve and not just to a key that can be parsed.
    EXPECT_NE(text.find(std::to_string(eccCurveBits(curve)) + " bit"), std::string::npos) << text;

    const Bytes msg = testing::randomBytes(77);
    // For ECC the numbers 3 and 4 stand for SHA-1 and SHA-256.
    for (const auto& [hashType, digest] : {std::pair{3, "sha1"}, std::pair{4, "sha256"}}) {
      Bytes sig(160);
      int sigLen = 160;
      ASSERT_EQ(XQ_Sof_ECCSign(curve, hashType, kName, kPin, msg.data(), 77, sig.data(), &sigLen), 0);
      // The signature is DER, whose length changes from one signature to the next, so the buffer
      // is cut to what was written.
      sig.resize(static_cast<size_t>(sigLen));
      const std::string out = run(std::string("openssl dgst -") + digest + " -verify " + pem +
                                  " -signature " + write("sig", sig) + " " + write("msg", msg));
      EXPECT_NE(out.find("Verified OK"), std::string::npos);
      int valid = 0;
      EXPECT_EQ(XQ_Sof_ECCVerify(curve, hashType, msg.data(), 77, sig.data(), sigLen, pub.data(),
                                 static_cast<int>(pub.size()), &valid), 0);
      EXPECT_EQ(valid, 1);
      // A failed verification leaves valid as it was.
      valid = 7;
      // 7 - hashType swaps 3 and 4, which gives the wrong digest for a good signature.
      EXPECT_EQ(XQ_Sof_ECCVerify(curve, 7 - hashType, msg.data(), 77, sig.data(), sigLen,
                                 pub.data(), static_cast<int>(pub.size()), &valid),
                static_cast<int>(QZCA_ECC_PUBLIC_KEY));
      EXPECT_EQ(valid, 7);
    }
    const Bytes plain = testing::randomBytes(40);
    // Both encryption schemes go through the same checks, the first through the ECIES functions
    // and the second through the ECC ones.
    for (const bool gcm : {true, false}) {
      Bytes cipher(400);
      int cipherLen = 10;
      // The two functions take key and text in opposite order, so they are wrapped to one
      // signature. The plus sign turns the lambdas into function pointers; without it the two
      // branches would have different types and not compile.
      const auto encrypt = gcm ? +[](const unsigned char* k, int kl, const unsigned char* i, int il,
                                     unsigned char* o, int* ol) {
        return XQ_Sof_ECIES_Encrypt(k, kl, i, il, o, ol);
      } : +[](const unsigned char* k, int kl, const unsigned char* i, int il, unsigned char* o,
              int* ol) { return XQ_Sof_ECCEncrypt(i, il, k, kl, o, ol); };
      const auto decrypt = gcm ? XQ_Sof_ECIES_Decrypt : XQ_Sof_ECCDecrypt;
      // Too little room: the encryption's failure, the length left as it was.
      ASSERT_EQ(encrypt(pub.data(), static_cast<int>(pub.size()), plain.data(), 40, cipher.data(),
                        &cipherLen), static_cast<int>(QZCA_PUBKEY_ENCRYPT));
      EXPECT_EQ(cipherLen, 10);
      cipherLen = static_cast<int>(cipher.size());
      ASSERT_EQ(encrypt(pub.data(), static_cast<int>(pub.size()), plain.data(), 40, cipher.data(),
                        &cipherLen), 0);
      ASSERT_GT(cipherLen, 40);
      Bytes out(40);
      // One byte short. Here the failure is the decryption's own and the needed size is not
      // reported, unlike RSA decryption above.
      int outLen = 39;
      EXPECT_EQ(decrypt(kName, kPin, cipher.data(), cipherLen, out.data(), &outLen),
                static_cast<int>(QZCA_PRIVKEY_DECRYPT));
      EXPECT_EQ(outLen, 39);
      outLen = 40;
      ASSERT_EQ(decrypt(kName, kPin, cipher.data(), cipherLen, out.data(), &outLen), 0);
      EXPECT_EQ(out, plain);
      // The end of the cipher text is covered by its authentication in both schemes, so a single
      // changed bit there must make the decryption fail.
      cipher[static_cast<size_t>(cipherLen) - 1] ^= 1;
      EXPECT_EQ(decrypt(kName, kPin, cipher.data(), cipherLen, out.data(), &outLen),
                static_cast<int>(QZCA_PRIVKEY_DECRYPT));
    }
    // A key length below 0 is no refused argument: the key does not parse.
    Bytes cipher(400);
    int cipherLen = 400;
    EXPECT_EQ(XQ_Sof_ECCEncrypt(plain.data(), 40, pub.data(), -1, cipher.data(), &cipherLen),
              static_cast<int>(QZCA_PUBKEY_ENCRYPT));
    // 0 is caught by the argument check, so the two lengths end in different statuses.
    EXPECT_EQ(XQ_Sof_ECCEncrypt(plain.data(), 40, pub.data(), 0, cipher.data(), &cipherLen),
              static_cast<int>(QZCA_INVALID_ARG));
  }
}

// A cipher text in a form a BER reader takes, but no DER, is refused by the device as by the
// library.
TEST_F(KeyPairTest, EccDecryptionTakesOnlyDer) {
  // The cipher text is first decrypted as it was made. The refusals below are then due to the
  // encoding alone.
  const Bytes pub = genEcc(4);
  const Bytes plain = testing::randomBytes(200);
  Bytes cipher(600);
  int cipherLen = static_cast<int>(cipher.size());
  ASSERT_EQ(XQ_Sof_ECCEncrypt(plain.data(), 200, pub.data(), static_cast<int>(pub.size()), cipher.data(),
                              &cipherLen), 0);
  cipher.resize(static_cast<size_t>(cipherLen));
  Bytes out(200);
  int outLen = 200;
  ASSERT_EQ(XQ_Sof_ECCDecrypt(kName, kPin, cipher.data(), cipherLen, out.data(), &outLen), 0);
  EXPECT_EQ(out, plain);
  const auto forms = testing::nonDerFormsOfSequence(cipher);
  // The loop would pass without checking anything if the helper returned no forms.
  ASSERT_EQ(forms.size(), 2u);
  for (const auto& [name, form] : forms) {
    SCOPED_TRACE(name);
    // Room enough again, so that a refusal cannot come from the length.
    outLen = 200;
    EXPECT_EQ(XQ_Sof_ECCDecrypt(kName, kPin, form.data(), static_cast<int>(form.size()), out.data(), &outLen),
              static_cast<int>(QZCA_PRIVKEY_DECRYPT));
  }
}

TEST_F(KeyPairTest, TopLayerGeneratesSignsAndDecryptsByUser) {
  Bytes out(400);
  int len = 400;
  // Each of the three requests below has a bad algorithm or size: SM2 and P-256 with 384 bits, and
  // an algorithm 9. The top layer refuses them before it makes a container, whereas a generation
  // in the layer below has by then replaced the old one.
  const size_t before = storeFileCount();
  EXPECT_EQ(XQ_GenerateApplyCerByDER("alice", kPin, 0, 384, out.data(), &len),
            static_cast<int>(QZCA_INVALID_ARG));
  EXPECT_EQ(XQ_GenerateApplyCerByDER("alice", kPin, 4, 384, out.data(), &len),
            static_cast<int>(QZCA_INVALID_ARG));
  EXPECT_EQ(XQ_GenerateApplyCerByDER("alice", kPin, 9, 256, out.data(), &len),
            static_cast<int>(QZCA_INVALID_ARG));
  EXPECT_EQ(storeFileCount(), before);

  const Bytes msg = {'t', 'o', 'p'};
  // 0 is SM2 and 4 is P-256. Both are made for the same user, so the second round also shows that
  // one kind of key can replace the other.
  for (const int alg : {0, 4}) {
    len = 400;
    ASSERT_EQ(XQ_GenerateApplyCerByDER("alice", kPin, alg, 256, out.data(), &len), 0);
    const Bytes pub(out.begin(), out.begin() + len);
    Bytes sig(128);
    int sigLen = 128;
    // The hash numbers depend on the algorithm: SM2 goes with 0, and this ECC key with 4.
    const int hashType = alg == 0 ? 0 : 4;
    ASSERT_EQ(XQ_Sign("alice", kPin, msg.data(), 3, sig.data(), &sigLen, hashType), 0);
    int valid = 0;
    EXPECT_EQ(XQ_VerifyByPubkey(msg.data(), 3, sig.data(), sigLen, pub.data(), len, alg, hashType,
                                &valid), 0);
    EXPECT_EQ(valid, 1);
  }
  // ECC takes hash types 3 and 4 only.
  Bytes sig(128);
  int sigLen = 128;
  // After the loop the user holds the ECC key of its last round. Hash type 1, good for RSA, is
  // refused for it.
  EXPECT_EQ(XQ_Sign("alice", kPin, msg.data(), 3, sig.data(), &sigLen, 1),
            static_cast<int>(QZCA_INVALID_ARG));
  // No key was made for this user, so there is no container to open.
  EXPECT_EQ(XQ_Sign("nobody", kPin, msg.data(), 3, sig.data(), &sigLen, 4),
            static_cast<int>(QZCA_CONTAINER_OPEN));
}

TEST_F(KeyPairTest, RequestsAreMadeOnceAndHandedOutAgain) {
  // Starts with all fields zero, so the ones not filled in below are empty strings.
  STRUCT_SUBJECTINFO subject{};
  std::strcpy(subject.country, "CN");
  std::strcpy(subject.commonName, "device user");
  Bytes out(4096);
  int len = 4096;
  ASSERT_EQ(XQ_GenerateApplyCerByCSR("bob", kPin, 4, 256, &subject, out.data(), &len), 0);
  const std::string first(reinterpret_cast<char*>(out.data()), static_cast<size_t>(len));
  // The length does not count the terminator, which stands right after the text.
  EXPECT_EQ(out[static_cast<size_t>(len)], 0);
  // The request's lines are joined by backslash-n; as PEM it verifies.
  std::string pem = first;
  // Replaces the two characters backslash and n by a real line break, until none is left. The
  // command line cannot read the PEM without its lines.
  for (size_t p; (p = pem.find("\\n")) != std::string::npos;) pem.replace(p, 2, "\n");
  write("req.pem", Bytes(pem.begin(), pem.end()));
  const std::string verified = run("openssl req -verify -noout -in " + path("req.pem") + " 2>&1");
  EXPECT_NE(verified.find("verify OK"), std::string::npos) << verified;

  // Too little room for the stored request: the size, and the key stays.
  Bytes pub(256);
  int pubLen = 256;
  char name[kContainerNameCapacity];
  // The user name is not the container name. The Sof functions need the latter, so it is asked for
  // here.
  ASSERT_EQ(XQ_Skf_GetContainerName("bob", name), 0);
  ASSERT_EQ(XQ_Sof_ExportECCPublicKey(name, pub.data(), &pubLen), 0);
  int small = 100;
  EXPECT_EQ(XQ_GenerateApplyCerByCSR("bob", kPin, 4, 256, &subject, out.data(), &small),
            static_cast<int>(QZCA_BUFFER_SMALL));
  // The needed size is the text and its terminator. len still has the value of the first request.
  EXPECT_EQ(small, len + 1);
  len = 4096;
  ASSERT_EQ(XQ_GenerateApplyCerByCSR("bob", kPin, 4, 256, &subject, out.data(), &len), 0);
  // The same text as before. A new key would have given a new request, and the public key compared
  // below confirms that none was made.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(len)), first);
  Bytes again(256);
  int againLen = 256;
  ASSERT_EQ(XQ_Sof_ExportECCPublicKey(name, again.data(), &againLen), 0);
  EXPECT_EQ(again, pub);
}

// Certificates for device keys: a command-line CA signs a certificate whose
// key is the device's public key.
TEST_F(KeyPairTest, CertificatesCarryTheDeviceKeys) {
  run("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + path("ca.key") + " -out " +
      path("ca.pem") + " -subj /CN=ca -days 2 2>/dev/null");
  // openssl cannot sign a request with a key that stays in the device. The request is therefore
  // made with the CA's key, and -force_pubkey then puts the device's public key into the
  // certificate in place of the requested one.
  const auto certify = [&](const Bytes& spki, const std::string& tag) {
    const std::string pem = publicPem(spki, tag + ".pub");
    run("openssl req -new -key " + path("ca.key") + " -subj /CN=" + tag + " -out " +
        path(tag + ".csr"));
    run("openssl x509 -req -in " + path(tag + ".csr") + " -force_pubkey " + pem + " -CA " +
        path("ca.pem") + " -CAkey " + path("ca.key") + " -CAcreateserial -days 1 -out " +
        path(tag + ".crt") + " 2>/dev/null");
    return path(tag + ".crt");
  };
  const Bytes msg = {'c', 'e', 'r', 't'};
  const Bytes plain = testing::randomBytes(24);
  struct Case { int alg, bits, hashType; };
  // One case per kind of key, with a hash type that it accepts: SM2, RSA, P-256 and the 521-bit
  // curve.
  for (const Case c : {Case{0, 256, 0}, Case{1, 1024, 1}, Case{4, 256, 4}, Case{6, 521, 3}}) {
    SCOPED_TRACE(c.alg);
    Bytes pub(400);
    int len = 400;
    ASSERT_EQ(XQ_GenerateApplyCerByDER("carol", kPin, c.alg, c.bits, pub.data(), &len), 0);
    pub.resize(static_cast<size_t>(len));
    const std::string file = certify(pub, "k" + std::to_string(c.alg));
    const Bytes pemBytes = readFile(file);
    const std::string pemText(pemBytes.begin(), pemBytes.end());

    unsigned char key[2048];
    int keyLen = sizeof key, alg = -1, bits = 0;
    // Success is 1 for this function, not 0 as for most others. It must find the algorithm and
    // size that the key was generated with.
    ASSERT_EQ(XQ_Skf_Decode_X509Cer(file.c_str(), static_cast<int>(file.size()), key, &keyLen, &alg,
                                    &bits), 1);
    EXPECT_EQ(alg, c.alg);
    EXPECT_EQ(bits, c.bits);

    Bytes sig(256);
    int sigLen = 256;
    ASSERT_EQ(XQ_Sign("carol", kPin, msg.data(), 4, sig.data(), &sigLen, c.hashType), 0);
    // A certificate may be given as the path of a file or as the PEM text itself, and both forms
    // must lead to the same key.
    for (const std::string& cert : {file, pemText}) {
      int valid = 0;
      EXPECT_EQ(XQ_VerifyByCertificate(msg.data(), 4, sig.data(), sigLen, cert.c_str(),
                                       static_cast<int>(cert.size()), c.hashType, &valid), 0);
      EXPECT_EQ(valid, 1);
      Bytes cipher(512), out(64);
      int cipherLen = 512, outLen = 64;
      ASSERT_EQ(XQ_ASymmEncrypt(cert.c_str(), static_cast<int>(cert.size()), plain.data(), 24,
                                cipher.data(), &cipherLen), 0);
      // The top layer is not told the algorithm; the user's container decides which decryption is
      // run.
      ASSERT_EQ(XQ_ASymmDecrypt("carol", kPin, cipher.data(), cipherLen, out.data(), &outLen), 0);
      EXPECT_EQ(Bytes(out.begin(), out.begin() + outLen), plain);
    }
    // Algorithms from 2 up are ECC curves. SM2 and RSA have no use for this function.
    if (c.alg >= 2) {
      int valid = 0;
      EXPECT_EQ(XQ_Sof_ECCVerifyByCertificate(c.alg, c.hashType, msg.data(), 4, sig.data(), sigLen,
                                              pemText.c_str(), static_cast<int>(pemText.size()),
                                              &valid),
                0);
      EXPECT_EQ(valid, 1);
    }
  }
  // A text that is no certificate: 1 (not readable).
  const std::string junk(100, 'x');
  int valid = 0;
  EXPECT_EQ(XQ_VerifyByCertificate(msg.data(), 4, msg.data(), 64, junk.c_str(), 100, 0, &valid),
            static_cast<int>(QZCA_FAIL_GENERIC));
}

TEST_F(KeyPairTest, ImportedSm2KeyPairsSignAsTheirSource) {
  const SourceKey made = sourceSm2();
  const Bytes& sourcePub = made.pub;
  const Sm2Key& source = made.key;
  const Bytes& point = made.point;
  // Leaving out d1 takes the source's first share, and d2 is the source's in all calls. A refusal
  // is thus due to the one thing that its row changes.
  const auto import = [&](const char* name, const char* pin, const Bytes& p, int d1Len,
                          const unsigned char* d1 = nullptr) {
    return XQ_Skf_ImportCPKKeyPair(name, pin, p.data(), static_cast<int>(p.size()),
                                   d1 ? d1 : source.d1.data(), d1Len, source.d2.data(), 32);
  };
  // Refusals leave the container as it was.
  genSm2();
  // The container needs a key of its own before the refusals, both to see that it survives and to
  // have a valid point that does not fit the imported shares.
  Sm2Key other{};
  ASSERT_EQ(loadSm2Key(kName, kPin, &other), 0);
  Bytes otherPoint = {0x04};
  otherPoint.insert(otherPoint.end(), other.x, other.x + 32);
  otherPoint.insert(otherPoint.end(), other.y, other.y + 32);
  // One point is a byte short at 64, the other has its full 65 bytes but the prefix of a
  // compressed point. Length and prefix are therefore tested apart.
  Bytes shortPoint(point.begin(), point.end() - 1), compressed = point;
  compressed[0] = 0x02;
  // A point off the curve, and the container's own key's point, with the
  // source's shares: neither is the key those shares make up.
  Bytes offCurve(65, 0x11);
  offCurve[0] = 0x04;
  // A share of zero has the right length, so the length check does not catch it, but it cannot be
  // part of a valid key.
  const unsigned char zero[32] = {};
  const struct { const char* pin; const Bytes* point; int d1Len; const unsigned char* d1; int status; }
      refusals[] = {
          {"short", &point, 32, nullptr, static_cast<int>(QZCA_PIN_INVALID)},
          {nullptr, &point, 32, nullptr, static_cast<int>(QZCA_PIN_INVALID)},
          {kPin, &shortPoint, 32, nullptr, static_cast<int>(QZCA_INVALID_ARG)},
          {kPin, &compressed, 32, nullptr, static_cast<int>(QZCA_INVALID_ARG)},
          {kPin, &point, 31, nullptr, static_cast<int>(QZCA_INVALID_ARG)},
          {kPin, &offCurve, 32, nullptr, static_cast<int>(QZCA_INVALID_ARG)},
          {kPin, &otherPoint, 32, nullptr, static_cast<int>(QZCA_INVALID_ARG)},
          {kPin, &point, 32, zero, static_cast<int>(QZCA_INVALID_ARG)},
      };
  const Bytes before = exportSm2();
  for (size_t i = 0; i < std::size(refusals); ++i) {
    const auto& r = refusals[i];
    // The number in the message tells the rows apart, as they have no names.
    EXPECT_EQ(import(kName, r.pin, *r.point, r.d1Len, r.d1), r.status) << "refusal " << i;
  }
  // The public key is the same after all refusals: an import checks its arguments before it
  // replaces anything, unlike a generation.
  EXPECT_EQ(exportSm2(), before);

  ASSERT_EQ(import(kName, kPin, point, 32), 0);
  EXPECT_EQ(exportSm2(), sourcePub);
  // Origin 1 in the information record, SM2 as its algorithm.
  const auto [infoOffset, infoLength] = record(kTagInfo);
  ASSERT_EQ(infoLength, static_cast<size_t>(kInfoRecordLength));
  // The origin is the first byte of the record's value, at the offset just found.
  EXPECT_EQ(readFile(containerFile())[infoOffset], 1);
  unsigned char alg = 0;
  uint32_t bits = 7;
  ASSERT_EQ(XQ_Skf_GetAlgorithmInfo(kName, &alg, &bits), 0);
  EXPECT_EQ(alg, kContainerAlgSm2);
  const Bytes msg = {'c', 'p', 'k'};
  // Signing uses the imported shares. That the source's public key verifies the signature shows
  // that they were stored whole and in their roles.
  const Bytes sig = sm2Sign(msg);
  int valid = 0;
  EXPECT_EQ(XQ_Sof_SM2Verify(msg.data(), 3, sig.data(), 64, sourcePub.data(),
                             static_cast<int>(sourcePub.size()), &valid), 0);
  EXPECT_EQ(valid, 1);
}

// An imported key is stored as a generated one is: the old key's certificate and request go
// with the old key, so no certificate is handed out for a key the container no longer holds.
TEST_F(KeyPairTest, AnImportedKeyTakesTheOldKeysCertificateAndRequestAway) {
  // Made first and in another container, so that the import into kName has a key that is not there
  // yet.
  const SourceKey source = sourceSm2();
  const Bytes oldPub = genSm2();
  // The certificate is for a key of openssl's own, as the test is about the file going away and
  // not about whom it names. The change of directory puts c.key and c.der beside the other scratch
  // files.
  run("cd " + dir_.path().string() + " && openssl req -x509 -newkey ec -pkeyopt "
      "ec_paramgen_curve:P-256 -nodes -keyout c.key -outform DER -out c.der -subj /CN=old -days 2 "
      "2>/dev/null");
  const Bytes cert = readFile(dir_.path() / "c.der");
  ASSERT_EQ(XQ_Sof_Import_Certificate(kName, cert.data(), static_cast<int>(cert.size())), 0);
  // The first line of a request is enough for the import to store it.
  const std::string request = "-----BEGIN CERTIFICATE REQUEST-----";
  ASSERT_EQ(XQ_Sof_Import_CSR(kName, reinterpret_cast<const unsigned char*>(request.data()),
                              static_cast<int>(request.size())), 0);
  Bytes out(8192);
  int len = static_cast<int>(out.size());
  // Without this a certificate that had not been stored at all would make the check after the
  // import pass.
  ASSERT_EQ(XQ_Sof_Export_Certificate(kName, out.data(), &len), 0) << "the old key's certificate";

  ASSERT_EQ(XQ_Skf_ImportCPKKeyPair(kName, kPin, source.point.data(), static_cast<int>(source.point.size()),
                                    source.key.d1.data(), 32, source.key.d2.data(), 32), 0);
  EXPECT_EQ(exportSm2(), source.pub);
  EXPECT_NE(source.pub, oldPub);
  // The capacity is set again before each export, so that neither can fail for want of room
  // because of a length written by an earlier call.
  len = static_cast<int>(out.size());
  EXPECT_NE(XQ_Sof_Export_Certificate(kName, out.data(), &len), 0);
  len = static_cast<int>(out.size());
  EXPECT_NE(XQ_Sof_Export_CSR(kName, out.data(), &len), 0);
}

TEST_F(KeyPairTest, SmallOperationsWithoutAKey) {
  const Bytes abc = {'a', 'b', 'c'};
  // The expected digests of "abc", one for each of the device's digest numbers.
  const struct { int id; const char* hex; } digests[] = {
      {672, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {1143, "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0"},
      {64, "a9993e364706816aba3e25717850c26c9cd0d89d"},
  };
  for (const auto& d : digests) {
    Bytes out(64, 0xEE);
    int len = 64;
    ASSERT_EQ(XQ_Skf_MessageDigest(d.id, abc.data(), 3, out.data(), &len), 0) << d.id;
    std::string hex;
    // Two digits per byte, the high half first: 0xba gives "b" and then "a".
    for (int i = 0; i < len; ++i) hex += "0123456789abcdef"[out[i] >> 4], hex += "0123456789abcdef"[out[i] & 15];
    EXPECT_EQ(hex, d.hex);
    // One byte short: the size comes back and nothing is written.
    Bytes small(64, 0xEE);
    // One less than the size the full call has just reported, so the test needs no table of digest
    // sizes.
    int smallLen = len - 1;
    EXPECT_EQ(XQ_Skf_MessageDigest(d.id, abc.data(), 3, small.data(), &smallLen),
              static_cast<int>(QZCA_BUFFER_SMALL));
    EXPECT_EQ(smallLen, len);
    EXPECT_EQ(small, Bytes(64, 0xEE));
  }
  Bytes out(64);
  int len = 64;
  // An unknown digest number is answered with -1, a missing message with the status for a wrong
  // argument.
  EXPECT_EQ(XQ_Skf_MessageDigest(675, abc.data(), 3, out.data(), &len), -1);
  EXPECT_EQ(XQ_Skf_MessageDigest(672, nullptr, 3, out.data(), &len),
            static_cast<int>(QZCA_INVALID_ARG));

  const size_t files = storeFileCount();
  // The call returns 1 and must not leave a container behind.
  EXPECT_EQ(XQ_Skf_GenSM2ThresholdKeyPair(), 1);
  EXPECT_EQ(storeFileCount(), files);
  STRUCT_SUBJECTINFO s{};
  // The distance is signed and counts from the first address to the second, so with the arguments
  // swapped it is the negative of the offset.
  EXPECT_EQ(Internal_CalStructElementDistance(&s, &s.commonName),
            static_cast<long>(offsetof(STRUCT_SUBJECTINFO, commonName)));
  EXPECT_EQ(Internal_CalStructElementDistance(&s.commonName, &s), -Internal_CalStructElementDistance(&s, &s.commonName));
}

// A length below 0 is no refused argument where only 0 is: the step that reads
// the message fails, with that operation's own failure.
TEST_F(KeyPairTest, ANegativeMessageLengthFailsItsStep) {
  // The SM2 generator point as a public key.
  const Bytes gx = testing::unhex(
                  "32C4AE2C1F1981195F9904466A39C9948FE30BBFF2660BE1715A4589334C74C7"),
              gy = testing::unhex(
                  "BC3736A2F4F6779C59BDCEE36B692153D0A9877CC62A474002DF32E52139F0A0");
  unsigned char sm2[128];
  int sm2Len = sizeof sm2;
  ASSERT_EQ(der_sm2_encode_PubKey(gx.data(), 32, gy.data(), 32, sm2, &sm2Len), 0);
  const Bytes msg(16, 'm');
  Bytes out(256);
  int outLen = static_cast<int>(out.size());
  // -5 gets past the argument check and fails in the encryption, while 0 is stopped by the check.
  // The two statuses tell which step refused.
  EXPECT_EQ(XQ_Sof_SM2Encrypt(msg.data(), -5, sm2, sm2Len, out.data(), &outLen),
            static_cast<int>(QZCA_PUBKEY_ENCRYPT));
  EXPECT_EQ(XQ_Sof_SM2Encrypt(msg.data(), 0, sm2, sm2Len, out.data(), &outLen),
            static_cast<int>(QZCA_INVALID_ARG));

  // Made by OpenSSL outside the device, since a verification needs no more than the public key.
  EVP_PKEY* rsa = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
  ASSERT_NE(rsa, nullptr);
  // A null pointer asks i2d_PUBKEY to allocate the buffer itself, which is why it is given back
  // with OPENSSL_free at the end.
  unsigned char* der = nullptr;
  const int derLen = i2d_PUBKEY(rsa, &der);
  EVP_PKEY_free(rsa);
  ASSERT_GT(derLen, 64);
  const Bytes sig(128, 1);
  // Any value but 0 and 1 will do: the failing verification must set it to 0, whereas the ECC one
  // leaves it alone.
  int valid = 7;
  EXPECT_EQ(XQ_Sof_RSAVerify(1024, 0, msg.data(), -5, sig.data(), 128, der, derLen, &valid), -1);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(XQ_Sof_RSAVerify(1024, 0, msg.data(), 0, sig.data(), 128, der, derLen, &valid),
            static_cast<int>(QZCA_INVALID_ARG));
  OPENSSL_free(der);
}

// A stored private key is read at the length its record gives, past 64 KiB:
// the device's own key, made that long by an attribute of its PKCS#8
// encoding, signs; bytes that are no key fail as a key that does not parse.
TEST_F(KeyPairTest, EccPrivateKeysLongerThan64KibAreRead) {
  const Bytes pub = genEcc(4);
  Bytes der(512);
  int derLen = static_cast<int>(der.size());
  ASSERT_EQ(XQ_Skf_ExportECCPrivateKey(kName, kPin, der.data(), &derLen), 0);
  // d2i_AutoPrivateKey moves the pointer it is given past the key, so it gets a copy and der stays
  // usable.
  const unsigned char* p = der.data();
  EVP_PKEY* pkey = d2i_AutoPrivateKey(nullptr, &p, derLen);
  ASSERT_NE(pkey, nullptr);
  PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(pkey);
  EVP_PKEY_free(pkey);
  ASSERT_NE(info, nullptr);
  // 70000 bytes are more than 65536 on their own, so the encoded key is past the limit whatever
  // the rest adds.
  const Bytes filler(70000, 0x6b);
  // An attribute makes the encoding longer without touching the key in it, so signatures still
  // verify with the public key exported above.
  ASSERT_EQ(PKCS8_pkey_add1_attr_by_NID(info, NID_localKeyID, V_ASN1_OCTET_STRING, filler.data(),
                                        static_cast<int>(filler.size())), 1);
  unsigned char* encoded = nullptr;
  const int encodedLen = i2d_PKCS8_PRIV_KEY_INFO(info, &encoded);
  PKCS8_PRIV_KEY_INFO_free(info);
  ASSERT_GT(encodedLen, 65536);
  const Bytes longKey(encoded, encoded + encodedLen);
  OPENSSL_free(encoded);

  // Filled by hand and stored with storeKey, because a generated key would not have this length.
  // The public key is the real one, as the verification below uses it.
  ContainerKey key;
  key.alg = kContainerAlgEcc;
  key.bits = 256;
  key.ecc.pub = pub;
  // Takes the encoding as plain bytes; nothing is parsed before the key is used.
  key.ecc.priv = SecretBytes(longKey.data(), longKey.size());
  ASSERT_EQ(storeKey(kName, kPin, key), 0);
  Bytes back(longKey.size());
  int backLen = static_cast<int>(back.size());
  ASSERT_EQ(XQ_Skf_ExportECCPrivateKey(kName, kPin, back.data(), &backLen), 0);
  EXPECT_EQ(backLen, encodedLen);
  EXPECT_EQ(back, longKey);
  const Bytes msg = {'l', 'o', 'n', 'g'};
  Bytes sig(160);
  int sigLen = static_cast<int>(sig.size());
  ASSERT_EQ(XQ_Sof_ECCSign(4, 4, kName, kPin, msg.data(), 4, sig.data(), &sigLen), 0);
  int valid = 0;
  EXPECT_EQ(XQ_Sof_ECCVerify(4, 4, msg.data(), 4, sig.data(), sigLen, pub.data(),
                             static_cast<int>(pub.size()), &valid), 0);
  EXPECT_EQ(valid, 1);

  // Longer again than the key before, so the export must follow the new length and cannot get by
  // with the old one.
  const Bytes noKey = testing::randomBytes(100000);
  key.ecc.priv = SecretBytes(noKey.data(), noKey.size());
  ASSERT_EQ(storeKey(kName, kPin, key), 0);
  back.assign(noKey.size(), 0);
  backLen = static_cast<int>(back.size());
  // The export hands out the stored bytes without reading them as a key, so it succeeds. Signing
  // has to parse them and fails.
  ASSERT_EQ(XQ_Skf_ExportECCPrivateKey(kName, kPin, back.data(), &backLen), 0);
  EXPECT_EQ(back, noKey);
  sigLen = static_cast<int>(sig.size());
  EXPECT_EQ(XQ_Sof_ECCSign(4, 4, kName, kPin, msg.data(), 4, sig.data(), &sigLen),
            static_cast<int>(QZCA_ECC_PRIVATE_KEY));
}

// An older container's records of other lengths than its writer gives them are read as far as
// the reads take them: X and Y are the public record's first 64 bytes (here between and beyond
// the 64 and 128 of its two forms), n and e the RSA record's first bits/8 + 3 bytes (the export
// reads it into bits/4 bytes), the fields the information record's first 84 bytes, written in
// place. Only records too short for what is read from them are refused.
TEST_F(KeyPairTest, RecordsOfAnOlderContainerAreReadAsFarAsTheyAreRead) {
  // Gives a record another length by changing both its value and its length field. Cutting 128
  // bytes to 100 drops the last 28; growing to 200 appends 72 bytes of 0xA5.
  const auto resize = [&](uint32_t tag, size_t to) {
    const auto [offset, length] = record(tag);
    Bytes file = readFile(containerFile());
    const auto end = file.begin() + static_cast<long>(offset + length);
    if (to > length)
      file.insert(end, to - length, 0xA5);
    else file.erase(file.begin() + static_cast<long>(offset + to), end);
    const uint32_t value = static_cast<uint32_t>(to);
    // The length field is the four bytes just before the value. Left unchanged, it would make
    // every later record be read from the wrong place.
    std::memcpy(file.data() + offset - 4, &value, 4);
    // All records after the changed one have moved, so the whole file is written again.
    std::ofstream(containerFile(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  };
  installContainer(kName, "legacy_sm2.container");
  const Bytes pub = exportSm2();
  ASSERT_FALSE(pub.empty());
  // The lengths build on one another: the cut to 64 leaves X and Y alone, and the later growth
  // adds filler. The export must not let the filler into the key.
  for (const size_t length : {64, 100, 200}) {
    SCOPED_TRACE(length);
    resize(kTagSm2PublicKey, length);
    EXPECT_EQ(exportSm2(), pub);
  }
  // One byte less than X and Y together.
  resize(kTagSm2PublicKey, 63);
  Bytes out(128);
  int len = static_cast<int>(out.size());
  EXPECT_EQ(XQ_Sof_ExportSM2PublicKey(kName, out.data(), &len),
            static_cast<int>(QZCA_RECORD_MISSING));

  // Starts again from the unchanged file, since the record cut to 63 bytes cannot be restored by
  // growing it.
  installContainer(kName, "legacy_sm2.container");
  resize(kTagInfo, kInfoRecordLength + 6);
  // A wrong PIN changes the count of remaining tries, so the information record is written. The
  // point is what happens to the six bytes behind its known fields.
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, "wrong-pin"), static_cast<int>(QZCA_PIN_WRONG));
  uint32_t limit = 0, left = 0;
  ASSERT_EQ(XQ_Skf_GetUserPINInfo(kName, &limit, &left), 0);
  EXPECT_EQ(left, limit - 1);
  const auto [infoOffset, infoLength] = record(kTagInfo);
  ASSERT_EQ(infoLength, kInfoRecordLength + 6u);
  const Bytes file = readFile(containerFile());
  // The filler is still there after the write, and the record has kept its longer length.
  EXPECT_EQ(Bytes(file.begin() + static_cast<long>(infoOffset + kInfoRecordLength),
                  file.begin() + static_cast<long>(infoOffset + infoLength)),
            Bytes(6, 0xA5));
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, kPin), 0);
  EXPECT_EQ(sm2Sign({'x'}).size(), 64u);
  installContainer(kName, "legacy_sm2.container");
  // The last byte of the known fields is missing, so the container cannot be used even with the
  // right PIN.
  resize(kTagInfo, kInfoRecordLength - 1);
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, kPin), static_cast<int>(QZCA_RECORD_MISSING));

  installContainer(kName, "legacy_rsa.container");
  // Returns an empty vector when the export fails, so that an old or half-filled buffer cannot be
  // taken for a key.
  const auto exportRsa = [&](int* status) {
    Bytes der(400);
    int derLen = static_cast<int>(der.size());
    *status = XQ_Sof_ExportRSAPublicKey(1024, kName, der.data(), &derLen);
    der.resize(*status == 0 ? static_cast<size_t>(derLen) : 0);
    return der;
  };
  int status = -1;
  const Bytes rsaPub = exportRsa(&status);
  ASSERT_EQ(status, 0);
  // 1024 / 4 = 256 bytes, just as much as the export has room for; one more is refused below
  // although the key at the front is intact.
  resize(kTagRsaPublicKey, 1024 / 4);
  EXPECT_EQ(exportRsa(&status), rsaPub);
  EXPECT_EQ(status, 0);
  resize(kTagRsaPublicKey, 1024 / 4 + 1);
  exportRsa(&status);
  EXPECT_EQ(status, static_cast<int>(QZCA_BUFFER_SMALL));
  const Bytes msg = {'o', 'l', 'd'};
  Bytes sig(128);
  int sigLen = static_cast<int>(sig.size());
  // The public record still has its 257 bytes. Signing works all the same, as that limit is the
  // export's.
  ASSERT_EQ(XQ_Sof_RSASign(1024, 1, kName, kPin, msg.data(), 3, sig.data(), &sigLen), 0);
  int valid = 0;
  EXPECT_EQ(XQ_VerifyByPubkey(msg.data(), 3, sig.data(), sigLen, rsaPub.data(),
                              static_cast<int>(rsaPub.size()), 1, 1, &valid),
            0);
  EXPECT_EQ(valid, 1);
  installContainer(kName, "legacy_rsa.container");
  // 1024 / 8 + 3 = 131 bytes are read for n and e, so 130 is one too few.
  resize(kTagRsaPublicKey, 1024 / 8 + 2);
  exportRsa(&status);
  EXPECT_EQ(status, static_cast<int>(QZCA_RECORD_MISSING));
}

// Changes of a container's records, made in memory and saved.
using RecordChange = std::function<void(Container&)>;

// The lambda keeps its own copies of the tag and the value, because it runs after this function
// has returned.
RecordChange replaced(uint32_t tag, Bytes value) {
  return [tag, value](Container& c) { c.set(tag, value); };
}

// A negative number cuts bytes from the end and a positive one appends 0x5A: by -1 a share of 240
// bytes becomes 239. The tags must be in the container, as the record is used without a test.
RecordChange resized(std::vector<uint32_t> tags, long by) {
  return [tags, by](Container& c) {
    for (const uint32_t tag : tags) {
      Bytes v = *c.find(tag);
      if (by < 0)
        v.resize(v.size() - static_cast<size_t>(-by));
      else
        v.insert(v.end(), static_cast<size_t>(by), 0x5A);
      c.set(tag, v);
    }
  };
}

RecordChange erased(uint32_t tag) {
  return [tag](Container& c) { c.erase(tag); };
}

// A key is read from its records as far as the reads take them: longer
// records serve with their first bytes, the digest records are not consulted
// and an SM2 point is not compared with the shares. Only a record shorter
// than what is read is refused.
TEST_F(KeyPairTest, KeyReadsTakeTheBytesTheyReadAndNoDigest) {
  // status is what signing must return. verifies set to false means that the signature is not
  // looked at, not that it must be wrong.
  struct Change {
    const char* what;
    RecordChange change;
    int status;
    bool verifies;
  };
  const int missing = static_cast<int>(QZCA_RECORD_MISSING);
  const Bytes msg = {'r', 'e', 'a', 'd'};
  const auto tryAll = [&](const Bytes& pub, const std::vector<Change>& changes,
                          const std::function<int(Bytes*)>& sign,
                          const std::function<int(const Bytes&)>& verify) {
    // Kept as raw bytes, so that restoring brings back the file exactly, with the counters in it.
    const Bytes original = readFile(containerFile());
    for (const Change& ch : changes) {
      SCOPED_TRACE(ch.what);
      Container c;
      ASSERT_EQ(c.load(kName), 0);
      ch.change(c);
      // The change is made in memory and has no effect on the calls below until it is saved, as
      // they open the container themselves.
      ASSERT_EQ(c.save(kName), 0);
      Bytes sig;
      EXPECT_EQ(sign(&sig), ch.status);
      if (ch.verifies) EXPECT_EQ(verify(sig), 1);
      // Undoes the change and whatever signing wrote, so the next change starts from the original
      // container and they do not add up.
      std::ofstream(containerFile(), std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(original.data()),
                 static_cast<std::streamsize>(original.size()));
    }
    ASSERT_FALSE(pub.empty());
  };

  unsigned char ox[32], oy[32];
  genSm2("other");
  ASSERT_EQ(readSm2PublicKey("other", ox, oy), 0);
  // The point of the key "other" and 64 bytes of filler make 128, the size of the record it
  // replaces. Its length therefore gives no reason for a refusal.
  Bytes otherPoint(ox, ox + 32);
  otherPoint.insert(otherPoint.end(), oy, oy + 32);
  otherPoint.insert(otherPoint.end(), 64, 0xFF);
  const Bytes sm2Pub = genSm2();
  // With another key's point in place signing still succeeds, as the shares are not compared with
  // it. The point goes into the hash that is signed, so the result is not checked against the real
  // key.
  tryAll(
      sm2Pub,
      {{"digest changed", replaced(kTagSm2SharesDigest, Bytes(32, 0)), 0, true},
       {"digest gone", erased(kTagSm2SharesDigest), 0, true},
       {"shares longer", resized({kTagSm2Share1, kTagSm2Share2}, 16), 0, true},
       {"public record longer", resized({kTagSm2PublicKey}, 7), 0, true},
       {"another key's point", replaced(kTagSm2PublicKey, otherPoint), 0, false},
       {"share a byte short", resized({kTagSm2Share2}, -1), missing, false}},
      [&](Bytes* sig) {
        sig->assign(64, 0);
        int len = 64;
        return XQ_Sof_SM2Sign(kName, kPin, msg.data(), 4, sig->data(), &len);
      },
      [&](const Bytes& sig) {
        int valid = 0;
        // The status is ignored on purpose: valid starts at 0 and becomes 1 for a good signature,
        // which is what tryAll looks at.
        XQ_Sof_SM2Verify(msg.data(), 4, sig.data(), 64, sm2Pub.data(),
                         static_cast<int>(sm2Pub.size()), &valid);
        return valid;
      });

  Bytes rsaPub(400);
  int rsaLen = 400;
  ASSERT_EQ(XQ_Sof_GenRSASplitKeyPair(1024, kName, kPin, rsaPub.data(), &rsaLen), 0);
  rsaPub.resize(static_cast<size_t>(rsaLen));
  // The rows are those of SM2 without the ones for the public record. The short record is the
  // first share here and was the second there, so both are covered.
  tryAll(
      rsaPub,
      {{"digest changed", replaced(kTagRsaSharesDigest, Bytes(32, 0)), 0, true},
       {"digest gone", erased(kTagRsaSharesDigest), 0, true},
       {"shares longer", resized({kTagRsaShare1, kTagRsaShare2}, 3), 0, true},
       {"share a byte short", resized({kTagRsaShare1}, -1), missing, false}},
      [&](Bytes* sig) {
        sig->assign(128, 0);
        int len = 128;
        return XQ_Sof_RSASign(1024, 1, kName, kPin, msg.data(), 4, sig->data(), &len);
      },
      [&](const Bytes& sig) {
        int valid = 0;
        XQ_Sof_RSAVerify(0, 1, msg.data(), 4, sig.data(), 128, rsaPub.data(), rsaLen, &valid);
        return valid;
      });

  const Bytes eccPub = genEcc(4);
  // ECC gives the lengths of its two values in records of their own. A longer value serves with
  // the stated number of bytes, and one that is a byte shorter than stated is refused. Signing
  // asks for a whole public record too.
  tryAll(
      eccPub,
      {{"digest changed", replaced(kTagEccPrivateKeyDigest, Bytes(32, 0)), 0, true},
       {"digest gone", erased(kTagEccPrivateKeyDigest), 0, true},
       {"private record longer", resized({kTagEccPrivateKey}, 9), 0, true},
       {"length records longer", resized({kTagEccPublicKeyLength, kTagEccPrivateKeyLength}, 4), 0,
        true},
       {"public record longer", resized({kTagEccPublicKey}, 2), 0, true},
       {"private record a byte short", resized({kTagEccPrivateKey}, -1), missing, false},
       {"public record a byte short", resized({kTagEccPublicKey}, -1), missing, false}},
      [&](Bytes* sig) {
        sig->assign(160, 0);
        int len = 160;
        const int r = XQ_Sof_ECCSign(4, 4, kName, kPin, msg.data(), 4, sig->data(), &len);
        // The length is the one that signing wrote back, so the verification sees the DER
        // signature without the zeros after it.
        sig->resize(static_cast<size_t>(len));
        return r;
      },
      [&](const Bytes& sig) {
        int valid = 0;
        XQ_Sof_ECCVerify(4, 4, msg.data(), 4, sig.data(), static_cast<int>(sig.size()),
                         eccPub.data(), static_cast<int>(eccPub.size()), &valid);
        return valid;
      });
}

// A container is used as its records stand. Its PIN check reads the
// information record alone, and a key read takes no digest record and no
// comparison of the SM2 point with the shares: a share digest that does not
// match or is gone, an SM2 point that is not the shares' own, or private
// records longer than read keep neither the PIN check nor the key from use.
// A PIN change (before the first PIN check or after it) leaves the key
// records as they are and the key usable.
TEST_F(KeyPairTest, AContainerServesItsKeyWithoutItsDigests) {
  constexpr const char* kNewPin = "new-pin-77";
  const RecordChange pointMoved = [](Container& c) {
    Bytes v = *c.find(kTagSm2PublicKey);
    // X takes bytes 0 to 31 and Y bytes 32 to 63, so byte 40 is in Y. The stored point is then no
    // longer the key's own.
    v[40] ^= 0x01;
    c.set(kTagSm2PublicKey, v);
  };
  // The shares are then taken whole, as they were written.
  const RecordChange otherBits = [](Container& c) {
    InfoRecord info;
    ASSERT_EQ(readInfo(c, &info), 0);
    // The container's key has 1024 bits, so the recorded size contradicts the shares.
    info.setField(InfoRecord::kBits, 2048);
    writeInfo(&c, info);
  };
  // alg picks the operations that useAsStored runs; what goes into the trace together with the
  // fixture's name.
  const struct {
    const char* fixture;
    unsigned char alg;
    const char* what;
    RecordChange change;
  } cases[] = {
      {"legacy_sm2", kContainerAlgSm2, "digest changed",
       replaced(kTagSm2SharesDigest, Bytes(32, 0))},
      {"legacy_sm2", kContainerAlgSm2, "digest gone", erased(kTagSm2SharesDigest)},
      {"legacy_sm2", kContainerAlgSm2, "point not the shares'", pointMoved},
      {"legacy_sm2", kContainerAlgSm2, "shares longer",
       resized({kTagSm2Share1, kTagSm2Share2}, 16)},
      {"legacy_rsa", kContainerAlgRsa, "digest changed",
       replaced(kTagRsaSharesDigest, Bytes(32, 0))},
      {"legacy_rsa", kContainerAlgRsa, "digest gone", erased(kTagRsaSharesDigest)},
      {"legacy_rsa", kContainerAlgRsa, "shares longer", resized({kTagRsaShare1, kTagRsaShare2}, 3)},
      {"legacy_rsa", kContainerAlgRsa, "recorded size not the key's", otherBits},
      {"legacy_ecc", kContainerAlgEcc, "digest changed",
       replaced(kTagEccPrivateKeyDigest, Bytes(32, 0))},
      {"legacy_ecc", kContainerAlgEcc, "digest gone", erased(kTagEccPrivateKeyDigest)},
      {"legacy_ecc", kContainerAlgEcc, "private record longer", resized({kTagEccPrivateKey}, 9)},
  };
  const Bytes msg = {'a', 's', ' ', 's', 't', 'o', 'r', 'e', 'd'};
  const Bytes plain = testing::randomBytes(40);
  // One case in one order; a failed assertion ends that case alone.
  const auto useAsStored = [&](const auto& k, bool pinChangeFirst) {
    // The public key comes from its own file and not from the container, so a changed record
    // cannot hide a wrong result.
    const Bytes pub = readFile(std::string(QZCA_SKF_TEST_DATA) + "/" + k.fixture + ".pub");
    installContainer(kName, std::string(k.fixture) + ".container");
    Container c;
    ASSERT_EQ(c.load(kName), 0);
    k.change(c);
    ASSERT_EQ(c.save(kName), 0);
    // A copy of the container before the PIN is used or changed, for the comparison of the key
    // records below.
    const Container stored = c;
    const char* pin = kPin;
    if (pinChangeFirst) {
      ASSERT_EQ(XQ_Sof_ModifyUserPIN(kName, kPin, kNewPin), 0);
      pin = kNewPin;
      // Shows that the change took effect; the count of tries has room for one wrong PIN.
      EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, kPin), static_cast<int>(QZCA_PIN_WRONG));
    } else {
      ASSERT_EQ(XQ_Skf_CheckUserPIN(kName, kPin), 0);
    }
    ASSERT_EQ(c.load(kName), 0);
    for (const uint32_t tag : {kTagSm2PublicKey, kTagSm2Share1, kTagSm2Share2, kTagSm2SharesDigest,
                               kTagRsaPublicKey, kTagRsaShare1, kTagRsaShare2, kTagRsaSharesDigest,
                               kTagEccPublicKey, kTagEccPrivateKey, kTagEccPrivateKeyDigest}) {
      // The list has the tags of all three algorithms, so most are missing from a given container.
      // A record must be present in both or absent from both before the values are compared.
      ASSERT_EQ(c.find(tag) != nullptr, stored.find(tag) != nullptr) << std::hex << tag;
      if (c.find(tag)) EXPECT_EQ(*c.find(tag), *stored.find(tag)) << std::hex << tag;
    }

    Bytes sig(256), cipher(400), out(400);
    int sigLen = 256, cipherLen = 400, outLen = 400;
    if (k.alg == kContainerAlgSm2) {
      ASSERT_EQ(
          XQ_Sof_SM2Sign(kName, pin, msg.data(), static_cast<int>(msg.size()), sig.data(), &sigLen),
          0);
      // e over the point as stored, the signature by the shares' own key.
      unsigned char x[32], y[32], e[32];
      // Signing hashes the stored point, which one case has changed, so the test has to take the
      // same one. With the real point the hash would differ and the signature would seem wrong.
      ASSERT_EQ(readSm2PublicKey(kName, x, y), 0);
      const unsigned char id[] = "1234567812345678";
      // 16 is the length of the identity without the terminator that the array also holds.
      ASSERT_EQ(sm3_e(id, 16, x, 32, y, 32, msg.data(), static_cast<int>(msg.size()), e), 0);
      // The last 64 bytes of the 91 are X and Y of the real key. The signature must verify with
      // these even where the stored point was moved.
      const unsigned char* real = pub.data() + pub.size() - 64;
      EXPECT_EQ(sm2_verify1(e, 32, sig.data(), 32, sig.data() + 32, 32, real, 32, real + 32, 32),
                1);
      // Exactly the size of the cipher text: 40 bytes and the overhead of 96.
      cipherLen = 40 + 96;
      ASSERT_EQ(XQ_Sof_SM2Encrypt(plain.data(), 40, pub.data(), static_cast<int>(pub.size()),
                                  cipher.data(), &cipherLen),
                0);
      EXPECT_EQ(XQ_Sof_SM2Decrypt(kName, pin, cipher.data(), cipherLen, out.data(), &outLen), 0);
    } else {
      if (k.alg == kContainerAlgRsa) {
        ASSERT_EQ(XQ_Sof_RSASign(1024, 1, kName, pin, msg.data(), static_cast<int>(msg.size()),
                                 sig.data(), &sigLen),
                  0);
        // RSA cipher texts have the size of the modulus, 128 bytes for this key.
        cipherLen = 128;
        ASSERT_EQ(XQ_Sof_RSAEnc(pub.data(), static_cast<int>(pub.size()), plain.data(), 40,
                                cipher.data(), &cipherLen),
                  0);
        EXPECT_EQ(XQ_Sof_RSADec(kName, pin, cipher.data(), cipherLen, out.data(), &outLen), 0);
      } else {
        ASSERT_EQ(XQ_Sof_ECCSign(4, 4, kName, pin, msg.data(), static_cast<int>(msg.size()),
                                 sig.data(), &sigLen),
                  0);
        ASSERT_EQ(XQ_Sof_ECIES_Encrypt(pub.data(), static_cast<int>(pub.size()), plain.data(), 40,
                                       cipher.data(), &cipherLen),
                  0);
        EXPECT_EQ(XQ_Sof_ECIES_Decrypt(kName, pin, cipher.data(), cipherLen, out.data(), &outLen),
                  0);
      }
      int valid = 0;
      // The algorithm and the hash type happen to be the same number in both cases: 1 and 1 for
      // RSA, 4 and 4 for P-256.
      EXPECT_EQ(XQ_VerifyByPubkey(msg.data(), static_cast<int>(msg.size()), sig.data(), sigLen,
                                  pub.data(), static_cast<int>(pub.size()),
                                  k.alg == kContainerAlgRsa ? 1 : 4,
                                  k.alg == kContainerAlgRsa ? 1 : 4, &valid),
                0);
      EXPECT_EQ(valid, 1);
    }
    // The decryptions above are expectations that do not stop the test. Clamping keeps the range
    // inside the 400 bytes of out if one of them left a strange length.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + std::clamp(outLen, 0, 400)), plain);
  };
  // The changes are run in both orders, the PIN checked first or changed first, each on a freshly
  // installed container.
  for (const auto& k : cases)
    for (const bool pinChangeFirst : {false, true}) {
      SCOPED_TRACE(std::string(k.fixture) + ", " + k.what +
                   (pinChangeFirst ? ", PIN changed first" : ""));
      useAsStored(k, pinChangeFirst);
    }

  // A share shorter than what is read: the PIN check and the PIN change are
  // the information record's, and the read refuses the key.
  for (const bool pinChangeFirst : {false, true}) {
    SCOPED_TRACE(pinChangeFirst ? "share short, PIN changed first" : "share short");
    installContainer(kName, "legacy_sm2.container");
    Container c;
    ASSERT_EQ(c.load(kName), 0);
    // Applies the change at once to the loaded container; saving it is still up to the next line.
    resized({kTagSm2Share2}, -1)(c);
    ASSERT_EQ(c.save(kName), 0);
    const char* pin = kPin;
    if (pinChangeFirst) {
      EXPECT_EQ(XQ_Sof_ModifyUserPIN(kName, kPin, kNewPin), 0);
      pin = kNewPin;
    } else {
      EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, kPin), 0);
    }
    Bytes sig(64);
    int sigLen = 64;
    // The PIN is accepted and the refusal comes from the key read, so its status names the record
    // and not the PIN.
    EXPECT_EQ(
        XQ_Sof_SM2Sign(kName, pin, msg.data(), static_cast<int>(msg.size()), sig.data(), &sigLen),
        static_cast<int>(QZCA_RECORD_MISSING));
  }
}

// Containers written by another build sign as they did.
TEST_F(KeyPairTest, KeysOfTheOlderFormStillSign) {
  // alg and hashType go to the verification; the name picks the container and the public key file
  // that belongs to it.
  const struct {
    const char* fixture;
    int alg, hashType;
  } cases[] = {{"legacy_sm2", 0, 0}, {"legacy_ecc", 4, 4}, {"legacy_rsa", 1, 1}};
  const Bytes msg = {'o', 'l', 'd'};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.fixture);
    installContainer(kName, std::string(k.fixture) + ".container");
    const Bytes pub = readFile(std::string(QZCA_SKF_TEST_DATA) + "/" + k.fixture + ".pub");
    // The first signature raises the use counter in the container, so the second is made from a
    // file that this device has written to.
    for (int round = 0; round < 2; ++round) {
      Bytes sig(256);
      int sigLen = 256, r = -1;
      // Just one of the three lines fits a case. r stays -1 if none does, and the assertion
      // catches it.
      if (k.alg == 0) r = XQ_Sof_SM2Sign(kName, kPin, msg.data(), 3, sig.data(), &sigLen);
      if (k.alg == 4) r = XQ_Sof_ECCSign(4, 4, kName, kPin, msg.data(), 3, sig.data(), &sigLen);
      if (k.alg == 1) r = XQ_Sof_RSASign(1024, 1, kName, kPin, msg.data(), 3, sig.data(), &sigLen);
      ASSERT_EQ(r, 0);
      int valid = 0;
      EXPECT_EQ(XQ_VerifyByPubkey(msg.data(), 3, sig.data(), sigLen, pub.data(),
                                  static_cast<int>(pub.size()), k.alg, k.hashType, &valid), 0);
      EXPECT_EQ(valid, 1);
    }
  }
}

// The openssl command line's reading of a request's public key, and of a
// SubjectPublicKeyInfo.
std::string requestKey(const std::string& request) {
  std::string pem = request;
  for (size_t p; (p = pem.find("\\n")) != std::string::npos;) pem.replace(p, 2, "\n");
  // The quotes and the %s format pass the text on unchanged, line breaks included. The answer is a
  // PEM public key, the same form in which the callers have openssl print the device's key.
  return run("printf '%s' '" + pem + "' | openssl req -pubkey -noout");
}

// The certificate is deleted first, whatever follows. A stored request is
// handed out without a new key and without the PIN, while it is for the key
// the container holds; a request left behind by an older key is not.
TEST_F(KeyPairTest, StoredRequestsServeTheirKey) {
  STRUCT_SUBJECTINFO subject{};
  std::strcpy(subject.commonName, "bob");
  char name[kContainerNameCapacity];
  ASSERT_EQ(XQ_Skf_GetContainerName("bob", name), 0);
  // Asks for a request with room to spare and checks the status; a call that was expected to fail
  // gives an empty string, which no caller compares.
  const auto request = [&](int alg, int bits, const char* pin, int expect) {
    Bytes out(8192);
    int len = 8192;
    EXPECT_EQ(XQ_GenerateApplyCerByCSR("bob", pin, alg, bits, &subject, out.data(), &len), expect);
    return expect == 0 ? std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(len))
                       : std::string();
  };
  // The buffer is larger than the test's certificate, so a failure here means that none is stored.
  const auto hasCertificate = [&] {
    unsigned char der[64];
    int len = sizeof der;
    return XQ_Sof_Export_Certificate(name, der, &len) == 0;
  };
  // The number of PIN tries left, which shows whether a call has looked at the PIN.
  const auto left = [&] {
    uint32_t limit = 0, l = 0;
    EXPECT_EQ(XQ_Skf_GetUserPINInfo(name, &limit, &l), 0);
    return l;
  };
  const unsigned char cert[] = {0x30, 0x03, 0x02, 0x01, 0x07};
  const std::string first = request(4, 256, kPin, 0);

  // Any PIN, and any algorithm asked for, gets the stored request; no retry goes.
  ASSERT_EQ(XQ_Sof_Import_Certificate(name, cert, sizeof cert), 0);
  // A wrong PIN gets the same text, yet the certificate imported above is gone.
  EXPECT_EQ(request(4, 256, "wrong-pin", 0), first);
  EXPECT_FALSE(hasCertificate());
  // 9 is no known algorithm and would be refused if a key had to be made.
  EXPECT_EQ(request(9, 256, kPin, 0), first);
  EXPECT_EQ(left(), 5u);
  // Uses up all five tries and locks the container; the stored request is still handed out after
  // that.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(XQ_Skf_CheckUserPIN(name, "wrong-pin"), QZCA_PIN_WRONG);
  EXPECT_EQ(request(4, 256, kPin, 0), first);

  // Without a stored request an argument that is wrong still costs the certificate.
  ASSERT_EQ(XQ_Sof_Delete_CSR(name), 0);
  // Without the unlocking the failure below could be put down to the lock instead of the
  // algorithm.
  ASSERT_EQ(XQ_Sof_UnLockPIN(name), 0);
  ASSERT_EQ(XQ_Sof_Import_Certificate(name, cert, sizeof cert), 0);
  request(9, 256, kPin, static_cast<int>(QZCA_INVALID_ARG));
  EXPECT_FALSE(hasCertificate());

  // Another curve is another key, with its own request.
  const std::string p384 = request(5, 384, kPin, 0);
  EXPECT_NE(p384, first);
  Bytes pub(kEccPublicKeyMaxLength);
  int pubLen = 0;
  ASSERT_EQ(XQ_Sof_ExportECCPublicKey(name, pub.data(), &pubLen), 0);
  pub.resize(static_cast<size_t>(pubLen));
  // Both sides are openssl's rendering of a public key, one taken from the request and one from
  // the container, so equal text means the same key.
  EXPECT_EQ(requestKey(p384), run("openssl pkey -pubin -in " + publicPem(pub, "p384.pem")));

  // A key made without a request leaves the old request in its file; it is not
  // handed out for the new key.
  Bytes der(400);
  int derLen = 400;
  // The same user and the same container name, so the key changes while the file of the request is
  // left.
  ASSERT_EQ(XQ_GenerateApplyCerByDER("bob", kPin, 4, 256, der.data(), &derLen), 0);
  Bytes csr(8192);
  int csrLen = 8192;
  ASSERT_EQ(XQ_Sof_Export_CSR(name, csr.data(), &csrLen), 0);
  EXPECT_EQ(std::string(csr.begin(), csr.begin() + csrLen), p384);
  // The stored request has the public key of the replaced 384-bit key. The mismatch with the
  // container's key is what makes the device write a new one.
  const std::string fresh = request(4, 256, kPin, 0);
  EXPECT_NE(fresh, p384);
  // The vector was cut to the length of the earlier key; the export needs the full room again, as
  // it is not told the capacity.
  pub.assign(kEccPublicKeyMaxLength, 0);
  ASSERT_EQ(XQ_Sof_ExportECCPublicKey(name, pub.data(), &pubLen), 0);
  pub.resize(static_cast<size_t>(pubLen));
  EXPECT_EQ(requestKey(fresh), run("openssl pkey -pubin -in " + publicPem(pub, "p256.pem")));
}

TEST(KeyPairUninitialisedTest, TopLayerNeedsTheDevice) {
  // Must live until the end of the test: its destructor puts back the state that other tests of
  // the process may depend on.
  const testing::FreshSdk fresh;
  Bytes out(128);
  int len = 128, valid = 0;
  EXPECT_EQ(XQ_GenerateApplyCerByDER("u", kPin, 0, 256, out.data(), &len),
            static_cast<int>(QZCA_NOT_INITIALISED));
  // The data and key are empty bytes, but the missing initialisation is reported before they are
  // looked at.
  EXPECT_EQ(XQ_VerifyByPubkey(out.data(), 1, out.data(), 64, out.data(), 91, 0, 0, &valid),
            static_cast<int>(QZCA_NOT_INITIALISED));
  EXPECT_EQ(XQ_Sof_GenSM2SplitKeyPair("c", kPin, out.data(), &len),
            static_cast<int>(QZCA_NOT_INITIALISED));
}

}  // namespace
}  // namespace qzca
