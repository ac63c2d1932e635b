/*
 * Runs the PKCS#12 import, certificate storage, and CRL and OCSP checks of the SDK against a real
 * store directory, with the openssl command line as the independent second opinion. The suite
 * builds one set of keys, certificates and .p12 files up front, and each test then initialises the
 * SDK on a store in its own scratch directory. Calls that take a user name and calls that take a
 * container name reach the same data, and XQ_Skf_GetContainerName leads from the first to the
 * second. The CRL and OCSP tests need XQ_InitCerts to have stored a CA chain before a check can
 * give results.
 */
#include "security/device/skf/skf_p12.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "security/crypto/certs/tests/spawned_server.h"
#include "security/crypto/key_encoding.h"
#include "security/device/skf/qzca.h"
#include "security/device/skf/sdk_state.h"
#include "security/device/skf/skf_pin.h"
#include "security/device/skf/skf_store.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::readFile;
using testing::run;
using testing::ScratchDir;

// Passed to the imports as the new container's PIN, so sign() and the decrypt call must present
// the same one.
constexpr const char* kPin = "pin-1234";
constexpr const char* kPassword = "p12-secret";

// One test PKI for the suite; each case has a store of its own.
class CertStoreTest : public ::testing::Test {
 protected:
  // An ASSERT in here only ends this function, so the steps below it are skipped.
  static void SetUpTestSuite() {
    // The leaves name their responder's port, so it is chosen before the PKI is made.
    const std::vector<int> ports = testing::freeLoopbackPorts(3);
    // Has to come before ports is indexed below.
    ASSERT_EQ(ports.size(), 3u);
    port_ = ports[0];
    pki_ = new ScratchDir;
    // The script gets the target directory and three ports. Only the first is kept, in port_,
    // where the OCSP test later starts its responder.
    run(std::string("sh ") + QZCA_MAKE_PKI + " " + pki_->path().string() + " " +
        std::to_string(ports[0]) + " " + std::to_string(ports[1]) + " " + std::to_string(ports[2]) +
        " >/dev/null 2>&1");
    const std::string d = pki_->path().string() + "/";
    // This certificate is self-signed and its .pem holds nothing but the PEM block, so tests can
    // compare an export with the file for equality.
    run("cd " + d + " && openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "
        "p256.key && openssl req -x509 -new -key p256.key -subj /CN=p256 -days 2 -out p256.pem");
    // With -legacy openssl uses its older PKCS#12 ciphers, so these three files and the AES one
    // below cover two generations of the format.
    for (const char* k : {"gm_leaf", "rsa_leaf", "p256"})
      run("cd " + d + " && openssl pkcs12 -export -legacy -inkey " + k + ".key -in " + k +
          ".pem -passout pass:" + kPassword + " -out " + k + ".p12");
    // The current default ciphers as well.
    run("cd " + d + " && openssl pkcs12 -export -inkey p256.key -in p256.pem -passout pass:" +
        kPassword + " -out p256_aes.p12");
    // A file of over a mebibyte: the key with 3,000 more copies of its certificate.
    run("cd " + d + " && for i in $(seq 3000); do cat p256.pem; done > many.pem && "
        "openssl pkcs12 -export -inkey p256.key -in p256.pem -certfile many.pem -passout pass:" +
        kPassword + " -out p256_big.p12");
  }
  // The directory is shared by the tests of the suite, so it goes only after the last of them has
  // run.
  static void TearDownTestSuite() {
    delete pki_;
    pki_ = nullptr;
  }
  // gtest builds a new fixture object for each test, so dir_ and the store under it start afresh
  // and no container carries over from one test to the next.
  void SetUp() override {
    store_ = (dir_.path() / "store").string();
    ASSERT_EQ(XQ_InitSDK(store_.c_str(), "device-0002"), 0);
  }
  static std::string pki(const std::string& n) { return (pki_->path() / n).string(); }
  std::string path(const std::string& n) const { return (dir_.path() / n).string(); }
  std::string write(const std::string& n, const Bytes& b) const { return dir_.write(n, b).string(); }
  static std::string text(const std::string& file) {
    const Bytes b = readFile(file);
    return std::string(b.begin(), b.end());
  }
  // Counts the entries directly in the store directory. Initialising the SDK may leave some there,
  // so callers compare with a count taken at the start of the test instead of with zero.
  size_t storeFiles() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(store_),
                                             std::filesystem::directory_iterator()));
  }
  // len goes in as the buffer's room and comes back as the PEM's length without its terminating
  // zero. The string is also built when a failure is expected, because QZCA_CERT_VALIDITY still
  // delivers the PEM; callers that expect QZCA_FILE_OPEN ignore it.
  std::string exportPem(const char* user, int expect = 0) const {
    char pem[8192];
    int len = sizeof pem;
    EXPECT_EQ(XQ_ExportCertificate(user, pem, &len), expect);
    return std::string(pem, static_cast<size_t>(len));
  }
  // Checks the status itself, so a caller may drop the result when only success matters. On an
  // expected failure the returned signature is empty.
  Bytes sign(const char* user, const Bytes& msg, int hashType, int expect = 0) const {
    Bytes sig(512);
    int len = 512;
    EXPECT_EQ(XQ_Sign(user, kPin, msg.data(), static_cast<int>(msg.size()), sig.data(), &len,
                      hashType), expect);
    sig.resize(static_cast<size_t>(expect == 0 ? len : 0));
    return sig;
  }

  // Static because gtest calls the suite's set-up and tear-down without a fixture object.
  static ScratchDir* pki_;
  static int port_;
  ScratchDir dir_;
  std::string store_;
};

ScratchDir* CertStoreTest::pki_ = nullptr;
int CertStoreTest::port_ = 0;

// DER of SEQUENCE { INTEGER x, INTEGER y, OCTET STRING C3, OCTET STRING C2 }
// from the device's C1x C1y C2 C3.
Bytes asn1Sm2Cipher(const Bytes& c) {
  // Wraps a value in its tag and length; for the INTEGER tag it first brings the bytes into DER's
  // shortest form.
  const auto tlv = [](unsigned char tag, Bytes v) {
    if (tag == 0x02) {
      while (v.size() > 1 && v[0] == 0 && !(v[1] & 0x80)) v.erase(v.begin());
      // DER integers are signed, so a set top bit needs a zero byte before it: 80 becomes 00 80,
      // while 00 00 7F was cut to 7F by the loop above. 00 80 passes both steps unchanged.
      if (v[0] & 0x80) v.insert(v.begin(), 0);
    }
    Bytes out{tag};
    // Lengths up to 127 take one byte, and 128 to 255 take 0x81 and one more; the value must stay
    // under 256 bytes. For a 20-byte plaintext the SEQUENCE body is at most 35 + 35 + 34 + 22 =
    // 126 bytes.
    if (v.size() < 128) out.push_back(static_cast<unsigned char>(v.size()));
    else out.insert(out.end(), {0x81, static_cast<unsigned char>(v.size())});
    out.insert(out.end(), v.begin(), v.end());
    return out;
  };
  // The input has no point-format byte in front, so x is bytes 0 to 31 and y bytes 32 to 63. With
  // 20 bytes of plaintext the whole input is 32 + 32 + 20 + 32 = 116 bytes.
  Bytes body = tlv(0x02, Bytes(c.begin(), c.begin() + 32));
  const auto add = [&body](const Bytes& b) { body.insert(body.end(), b.begin(), b.end()); };
  add(tlv(0x02, Bytes(c.begin() + 32, c.begin() + 64)));
  // The hash is the last 32 bytes of the input but comes before the ciphertext in the SEQUENCE, so
  // these two parts change places.
  add(tlv(0x04, Bytes(c.end() - 32, c.end())));
  add(tlv(0x04, Bytes(c.begin() + 64, c.end() - 32)));
  return tlv(0x30, body);
}

// Takes the device's 64 bytes, r then s, and gives the DER form openssl expects. 80 bytes are
// enough: two integers of at most 35 bytes and a 2-byte header make 72.
Bytes sm2SignatureDer(const Bytes& rs) {
  Bytes out(80);
  int len = static_cast<int>(out.size());
  EXPECT_EQ(der_sm2_encode_Signature(rs.data(), 32, rs.data() + 32, 32, out.data(), &len), 0);
  out.resize(static_cast<size_t>(len));
  return out;
}

// The search starts from the front again after each replacement, so the new text must not contain
// the old one or the loop would not end. The files put in for PUB, MSG and SIG have lower-case
// names, which do not match.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (size_t p; (p = s.find(from)) != std::string::npos;) s.replace(p, from.size(), to);
  return s;
}

// Each key goes through the same round: import, compare the certificate, sign here and verify with
// openssl, then encrypt to the certificate and decrypt. hashType is the value XQ_Sign needs for
// that key, and it has to agree with the digest in the verify command.
TEST_F(CertStoreTest, Pkcs12KeysImportAndWorkWithTheCommandLine) {
  struct Case { const char* base; int hashType; const char* verify; };
  const Case cases[] = {
      {"gm_leaf", 0, "openssl pkeyutl -verify -rawin -digest sm3 -pkeyopt distid:1234567812345678 "
                     "-pubin -inkey PUB -in MSG -sigfile SIG"},
      {"rsa_leaf", 1, "openssl dgst -sha256 -verify PUB -signature SIG MSG"},
      {"p256", 4, "openssl dgst -sha256 -verify PUB -signature SIG MSG"},
  };
  const Bytes msg = {'i', 'm', 'p', 'o', 'r', 't', 'e', 'd'};
  const Bytes plain = testing::randomBytes(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    const std::string base = c.base;
    ASSERT_EQ(XQ_ImportP12Certificate(pki(base + ".p12").c_str(), kPassword, c.base, kPin), 0);
    const std::string cert = pki(base + ".pem");
    const std::string pem = exportPem(c.base);
    // A search and not a comparison, so the file may hold other text around the PEM block.
    EXPECT_NE(text(cert).find(pem), std::string::npos) << pem;

    const Bytes sig = sign(c.base, msg, c.hashType);
    run("openssl x509 -in " + cert + " -pubkey -noout -out " + path("pub.pem"));
    // Only the SM2 signature comes as bare r and s and needs converting; the RSA and P-256 ones go
    // to openssl as they are.
    const std::string cmd = replaced(
        replaced(replaced(c.verify, "PUB", path("pub.pem")), "MSG", write("msg", msg)), "SIG",
        write("sig", base == "gm_leaf" ? sm2SignatureDer(sig) : sig));
    const std::string out = run(cmd + " 2>&1");
    // This word is in the success message of both pkeyutl and dgst, so one check serves the three
    // commands.
    EXPECT_NE(out.find("Verified"), std::string::npos) << out;

    // Encrypted to the certificate here, opened by the command line with the key file.
    Bytes cipher(512);
    int cipherLen = 512;
    // openssl pkeyutl has no decryption for P-256 keys, so that key is covered only by the
    // device's own round trip below.
    if (base != "p256") {
      // The certificate is given by its file path, and the length is that of the path.
      ASSERT_EQ(XQ_ASymmEncrypt(cert.c_str(), static_cast<int>(cert.size()), plain.data(), 20,
                                cipher.data(), &cipherLen), 0);
      cipher.resize(static_cast<size_t>(cipherLen));
      const Bytes cli = base == "gm_leaf" ? asn1Sm2Cipher(cipher) : cipher;
      const std::string padding = base == "rsa_leaf" ? " -pkeyopt rsa_padding_mode:pkcs1" : "";
      run("openssl pkeyutl -decrypt" + padding + " -inkey " + pki(base + ".key") + " -in " +
          write("c", cli) + " -out " + path("p"));
      EXPECT_EQ(readFile(path("p")), plain);
    }
    // And the device opens what it encrypted.
    cipher.assign(512, 0);
    // The length is both input and output. The call above left the ciphertext's size in it, so the
    // full room has to be set again.
    cipherLen = 512;
    ASSERT_EQ(XQ_ASymmEncrypt(cert.c_str(), static_cast<int>(cert.size()), plain.data(), 20,
                              cipher.data(), &cipherLen), 0);
    Bytes back(64);
    int backLen = 64;
    ASSERT_EQ(XQ_ASymmDecrypt(c.base, kPin, cipher.data(), cipherLen, back.data(), &backLen), 0);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + backLen), plain);
  }
  // PKCS#12 of today's ciphers (AES, PBKDF2) import as well.
  EXPECT_EQ(XQ_ImportP12Certificate(pki("p256_aes.p12").c_str(), kPassword, "aes", kPin), 0);
  // The signature itself is not needed; sign() checks that the imported key works under the PIN.
  sign("aes", msg, 4);
}

// The import deletes the container and its certificate and makes the
// container anew under the PIN before it looks at the file: a wrong password
// or a broken file leaves a fresh empty container (algorithm 0xF0).
TEST_F(CertStoreTest, AFailedImportLeavesAFreshEmptyContainer) {
  char name[kContainerNameCapacity];
  ASSERT_EQ(XQ_Skf_GetContainerName("dave", name), 0);
  // Puts an SM2 key and certificate in place, so that an empty container afterwards shows that the
  // import removed them. A failed ASSERT leaves only the lambda, not the test.
  const auto oldKey = [&] {
    ASSERT_EQ(XQ_ImportP12Certificate(pki("gm_leaf.p12").c_str(), kPassword, "dave", kPin), 0);
    ASSERT_FALSE(exportPem("dave").empty());
  };
  // bits starts at 1 and alg at 0, both different from the expected values, so a call that wrote
  // nothing would be noticed. The PIN check shows that the container was made anew under kPin.
  const auto isEmpty = [&] {
    unsigned char alg = 0;
    uint32_t bits = 1;
    EXPECT_EQ(XQ_Skf_GetAlgorithmInfo(name, &alg, &bits), 0);
    EXPECT_EQ(alg, kContainerAlgNone);
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(XQ_Skf_CheckUserPIN(name, kPin), 0);
    exportPem("dave", static_cast<int>(QZCA_FILE_OPEN));
  };
  const Bytes p12 = readFile(pki("p256.p12"));
  const struct {
    const char* what;
    std::function<int()> import;
    int status;
  } cases[] = {
      {"wrong password",
       [&] { return XQ_ImportP12Certificate(pki("p256.p12").c_str(), "wrong", "dave", kPin); },
       static_cast<int>(QZCA_DECODE)},
      {"no such file",
       [&] { return XQ_ImportP12Certificate(pki("absent.p12").c_str(), kPassword, "dave", kPin); },
       static_cast<int>(QZCA_FILE_OPEN)},
      {"empty password",
       [&] { return XQ_ImportP12Certificate(pki("p256.p12").c_str(), "", "dave", kPin); },
       static_cast<int>(QZCA_INVALID_ARG)},
      {"wrong password, as data",
       [&] {
         return XQ_Sof_Import_P12Cer(p12.data(), static_cast<int>(p12.size()), "wrong", name, kPin);
       },
       static_cast<int>(QZCA_DECODE)},
      {"half the file",
       [&] {
         return XQ_Sof_Import_P12Cer(p12.data(), static_cast<int>(p12.size() / 2), kPassword, name,
                                     kPin);
       },
       static_cast<int>(QZCA_DECODE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    oldKey();
    EXPECT_EQ(c.import(), c.status);
    isEmpty();
  }
  // A PIN the new container cannot take: the old one is gone all the same.
  oldKey();
  // Here the PIN is refused after the old container is deleted, so no new one takes its place and
  // opening it fails below, unlike in the cases above.
  EXPECT_EQ(XQ_ImportP12Certificate(pki("p256.p12").c_str(), kPassword, "dave", "short"),
            static_cast<int>(QZCA_PIN_INVALID));
  unsigned char alg = 0;
  uint32_t bits = 0;
  EXPECT_EQ(XQ_Skf_GetAlgorithmInfo(name, &alg, &bits), static_cast<int>(QZCA_CONTAINER_OPEN));
  // Every prefix of the file is refused.
  for (size_t n = 1; n < p12.size(); n += 7)
    ASSERT_EQ(XQ_Sof_Import_P12Cer(p12.data(), static_cast<int>(n), kPassword, name, kPin),
              static_cast<int>(QZCA_DECODE)) << n;
  // Bytes after the PKCS#12 are not read.
  Bytes longer = p12;
  // Five zero bytes follow the complete structure. The DER length at its start says where it ends,
  // so the import succeeds where a cut-off file gives QZCA_DECODE.
  longer.insert(longer.end(), 5, 0);
  EXPECT_EQ(XQ_Sof_Import_P12Cer(longer.data(), static_cast<int>(longer.size()), kPassword, name,
                                 kPin), 0);
  EXPECT_EQ(exportPem("dave"), text(pki("p256.pem")));
  // The inspection gives the key's kind.
  int a = -1, b = 0;
  // Gives the algorithm and the key size without a container or PIN: 4 and 256 for P-256, 1 and
  // 2048 for RSA.
  EXPECT_EQ(XQ_Skf_Decode_P12Cer(p12.data(), static_cast<int>(p12.size()), kPassword, &a, &b), 0);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 256);
  // a and b still hold 4 and 256 from the call before, so the RSA values can only come from this
  // one.
  EXPECT_EQ(XQ_Skf_Decode_P12CerPath(pki("rsa_leaf.p12").c_str(), kPassword, &a, &b), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2048);
}

// The certificate goes into its file before the key into the container: a key
// the container cannot take leaves the certificate stored.
TEST_F(CertStoreTest, TheCertificateIsStoredBeforeTheKey) {
  const std::string d = dir_.path().string() + "/";
  // An RSA key of 1025 bits is valid for openssl and for the .p12, so the import gets as far as
  // storing the key before it fails.
  run("cd " + d + " && openssl genrsa -out odd.key 1025 2>/dev/null && openssl req -x509 -new "
      "-key odd.key -subj /CN=odd -days 2 -out odd.pem && openssl pkcs12 -export -inkey odd.key "
      "-in odd.pem -passout pass:" + std::string(kPassword) + " -out odd.p12");
  EXPECT_NE(XQ_ImportP12Certificate((d + "odd.p12").c_str(), kPassword, "fay", kPin), 0);
  EXPECT_EQ(exportPem("fay"), text(d + "odd.pem"));
}

// The certificate's DER has 8192 bytes of room in an import of data and 4096
// in an import of a file: one between the two imports only as data.
TEST_F(CertStoreTest, TheCertificateHasTheRoomOfItsImport) {
  const std::string d = dir_.path().string() + "/";
  std::string names;
  // The alternative names alone pass the smaller limit: 10 names of 15 bytes, 90 of 16 and 200 of
  // 17, each with its 2-byte header, make 4990 bytes.
  for (int i = 0; i < 300; ++i) names += (i ? ",DNS:host" : "DNS:host") + std::to_string(i) + ".example";
  run("cd " + d + " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes "
      "-keyout big.key -out big.pem -subj /CN=big -days 2 -addext subjectAltName=" + names +
      " 2>/dev/null && openssl x509 -in big.pem -outform DER -out big.der && openssl pkcs12 "
      "-export -inkey big.key -in big.pem -passout pass:" + std::string(kPassword) +
      " -out big.p12");
  const size_t der = std::filesystem::file_size(d + "big.der");
  // The two checks keep the test meaningful: outside 4097 to 8192 bytes both imports would be
  // expected to act alike.
  ASSERT_GT(der, 4096u);
  ASSERT_LE(der, 8192u);
  EXPECT_EQ(XQ_ImportP12Certificate((d + "big.p12").c_str(), kPassword, "gus", kPin),
            static_cast<int>(QZCA_BUFFER_SMALL));
  // Unlike the odd RSA key, a certificate that is too long fails before anything is stored for the
  // user.
  exportPem("gus", static_cast<int>(QZCA_FILE_OPEN));
  char name[kContainerNameCapacity];
  ASSERT_EQ(XQ_Skf_GetContainerName("gus", name), 0);
  const Bytes p12 = readFile(d + "big.p12");
  // The same file now goes in as data, to the same user's container, so only the way of import
  // differs.
  ASSERT_EQ(XQ_Sof_Import_P12Cer(p12.data(), static_cast<int>(p12.size()), kPassword, name, kPin),
            0);
  Bytes stored(8192);
  int len = static_cast<int>(stored.size());
  ASSERT_EQ(XQ_Sof_Export_Certificate(name, stored.data(), &len), 0);
  stored.resize(static_cast<size_t>(len));
  EXPECT_EQ(stored, readFile(d + "big.der"));
}

// A PKCS#12 file is read whole whatever its size.
TEST_F(CertStoreTest, ALargePkcs12FileImports) {
  // Makes sure the file is really over 1,048,576 bytes, since a smaller one would prove nothing
  // about size.
  ASSERT_GT(std::filesystem::file_size(pki("p256_big.p12")), 1u << 20);
  int a = -1, b = 0;
  EXPECT_EQ(XQ_Skf_Decode_P12CerPath(pki("p256_big.p12").c_str(), kPassword, &a, &b), 0);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 256);
  ASSERT_EQ(XQ_ImportP12Certificate(pki("p256_big.p12").c_str(), kPassword, "erin", kPin), 0);
  const std::string pem = exportPem("erin");
  EXPECT_NE(text(pki("p256.pem")).find(pem), std::string::npos) << pem;
}

TEST_F(CertStoreTest, CertificatesOfAUser) {
  EXPECT_EQ(XQ_RemoveFiles("nobody"), 0);
  // The text is neither a readable file nor a PEM certificate, so the import has nothing to parse.
  EXPECT_EQ(XQ_ImportCertificate("erin", "not a certificate"), static_cast<int>(QZCA_FAIL_GENERIC));
  // DER file, PEM file and PEM text alike.
  for (const std::string& cert : {pki("gm_leaf.der"), pki("gm_leaf.pem"), text(pki("gm_leaf.pem"))}) {
    // Each import goes over the certificate stored by the one before, without a removal in
    // between.
    ASSERT_EQ(XQ_ImportCertificate("erin", cert.c_str()), 0);
    EXPECT_NE(text(pki("gm_leaf.pem")).find(exportPem("erin")), std::string::npos);
  }
  char pem[4096];
  // Too little room, so the call fails and puts the needed size in len, counting the terminating
  // zero. For a PEM of 800 characters that is 801: room for 800 is refused, 801 succeeds, and len
  // then comes back as 800.
  int len = 100;
  EXPECT_EQ(XQ_ExportCertificate("erin", pem, &len), static_cast<int>(QZCA_BUFFER_SMALL));
  const int need = len;
  len = need - 1;
  EXPECT_EQ(XQ_ExportCertificate("erin", pem, &len), static_cast<int>(QZCA_BUFFER_SMALL));
  len = need;
  EXPECT_EQ(XQ_ExportCertificate("erin", pem, &len), 0);
  EXPECT_EQ(len, need - 1);
  EXPECT_EQ(pem[len], 0);
  // Outside its validity period: the PEM all the same, and 0x0D020005.
  ASSERT_EQ(XQ_ImportCertificate("erin", pki("gm_expired.pem").c_str()), 0);
  EXPECT_NE(text(pki("gm_expired.pem")).find(exportPem("erin", QZCA_CERT_VALIDITY)),
            std::string::npos);
  EXPECT_EQ(XQ_RemoveFiles("erin"), 0);
  len = sizeof pem;
  EXPECT_EQ(XQ_ExportCertificate("erin", pem, &len), static_cast<int>(QZCA_FILE_OPEN));
}

TEST_F(CertStoreTest, TrustAnchorsAreCheckedBeforeTheyAreStored) {
  // The arguments of XQ_InitCerts used here are two pairs, root then sub-CA: the first two for
  // OCSP, the last two for the CA chain. Each accepted pair adds two files to this starting count.
  const size_t empty = storeFiles();
  EXPECT_EQ(XQ_InitCerts(nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(storeFiles(), empty);
  // A CA that did not issue the sub-CA, and a missing half: refused, nothing stored.
  EXPECT_NE(XQ_InitCerts(nullptr, nullptr, nullptr, pki("rsa_other.pem").c_str(),
                         pki("gm_sub.pem").c_str()), 0);
  EXPECT_EQ(XQ_InitCerts(nullptr, nullptr, nullptr, pki("gm_root.pem").c_str(), nullptr), 1);
  EXPECT_EQ(storeFiles(), empty);
  // The OCSP pair alone: two aliases.
  EXPECT_EQ(XQ_InitCerts(pki("gm_root.pem").c_str(), pki("gm_sub.pem").c_str(), nullptr, nullptr,
                         nullptr), 0);
  EXPECT_EQ(storeFiles(), empty + 2);
  unsigned char der[4096];
  int len = sizeof der;
  // Despite its name, this alias holds the sub-CA and not the root, as the comparison with
  // gm_sub.der shows.
  EXPECT_EQ(XQ_Sof_Export_Certificate("OCSP_ROOT_CERT_ALIAS", der, &len), 0);
  EXPECT_EQ(Bytes(der, der + len), readFile(pki("gm_sub.der")));
  EXPECT_EQ(XQ_InitCerts(nullptr, nullptr, nullptr, pki("gm_root.pem").c_str(),
                         pki("gm_sub.pem").c_str()), 0);
  // The second pair adds its own two files and leaves the OCSP pair in place.
  EXPECT_EQ(storeFiles(), empty + 4);
}

TEST_F(CertStoreTest, CrlChecksAgainstTheStoredCaChain) {
  const std::string leaf = pki("gm_leaf.pem"), revoked = pki("gm_revoked.pem"),
                    expired = pki("gm_expired.pem");
  const char* certs[] = {leaf.c_str(), revoked.c_str(), expired.c_str(), "junk"};
  // -7 is none of the results expected below, so an entry the call did not fill would show up.
  int results[4] = {-7, -7, -7, -7};
  EXPECT_EQ(XQ_CertsCheckWithCrls(certs, 0, nullptr, 0, results), 1);
  // No CA chain stored yet.
  EXPECT_EQ(XQ_CertsCheckWithCrls(certs, 4, nullptr, 0, results), static_cast<int>(QZCA_FILE_OPEN));
  ASSERT_EQ(XQ_InitCerts(nullptr, nullptr, nullptr, pki("gm_root.pem").c_str(),
                         pki("gm_sub.pem").c_str()), 0);
  const std::string crl = pki("gm_sub_crl.der"), crlPem = text(pki("gm_sub_crl.pem"));
  // A CRL may be given as the path of a file or as PEM text, and both must lead to the same
  // results.
  for (const char* list : {crl.c_str(), crlPem.c_str()}) {
    const char* crls[] = {list};
    EXPECT_EQ(XQ_CertsCheckWithCrls(certs, 4, crls, 1, results), 0);
    // The call returns 0 although three entries are bad: the verdict on each certificate is only
    // in results, and the unreadable "junk" does not stop the others from being checked.
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 1);
    EXPECT_EQ(results[2], 1);
    EXPECT_EQ(results[3], 1);
  }
  // results[0] is still 0 from the loop, so the 1 below comes from this call: with a CRL whose
  // signature is wrong, even the good leaf is not accepted.
  const std::string bad = pki("gm_sub_crl_badsig.der");
  const char* badCrls[] = {bad.c_str()};
  EXPECT_EQ(XQ_CertsCheckWithCrls(certs, 1, badCrls, 1, results), 0);
  EXPECT_EQ(results[0], 1);
}

TEST_F(CertStoreTest, OcspChecksAgainstTheStoredResponderChain) {
  const std::string leaf = pki("gm_leaf.pem"), revoked = pki("gm_revoked.pem"),
                    direct = pki("gm_direct.pem");
  const char* certs[] = {leaf.c_str(), revoked.c_str(), direct.c_str()};
  // Has 51 entries so that the oversized batch at the end has a place for each of its results.
  int status[51] = {};
  EXPECT_EQ(XQ_CertsCheckWithOCSP(certs, 0, status), 1);
  EXPECT_EQ(XQ_CertsCheckWithOCSP(nullptr, 3, status), static_cast<int>(QZCA_INVALID_ARG));
  EXPECT_EQ(XQ_CertsCheckWithOCSP(certs, 3, status), static_cast<int>(QZCA_FILE_OPEN));
  ASSERT_EQ(XQ_InitCerts(pki("gm_root.pem").c_str(), pki("gm_sub.pem").c_str(), nullptr, nullptr,
                         nullptr), 0);
  // Listens on the port that was written into the leaves when the PKI was made. It signs with the
  // sub-CA's own key, the certificate stored just above, and the last argument is the line openssl
  // prints once it is listening.
  testing::SpawnedServer responder(
      {"openssl", "ocsp", "-port", std::to_string(port_), "-index", pki("gm_sub.db"), "-CA",
       pki("gm_sub.pem"), "-rsigner", pki("gm_sub.pem"), "-rkey", pki("gm_sub.key"), "-rmd", "sm3",
       "-rsigopt", "distid:1234567812345678"},
      path("ocsp.log"), "waiting for OCSP client connections");
  ASSERT_TRUE(responder.running());
  status[0] = status[1] = status[2] = -7;
  EXPECT_EQ(XQ_CertsCheckWithOCSP(certs, 3, status), 0);
  // As with CRLs, the call's 0 only says that the check ran; the three certificates get three
  // different results.
  EXPECT_EQ(status[0], 0);
  EXPECT_EQ(status[1], 1);
  EXPECT_EQ(status[2], 2);
  // The responder is still running here, so the refusal is due to the number of certificates and
  // not to a failed connection.
  std::vector<const char*> many(51, leaf.c_str());
  EXPECT_EQ(XQ_CertsCheckWithOCSP(many.data(), 51, status), static_cast<int>(QZCA_OCSP_TOO_MANY));
  // With the responder gone the call itself fails with -1, in contrast to the 0 it returned for
  // the same three certificates.
  responder.stop();
  EXPECT_EQ(XQ_CertsCheckWithOCSP(certs, 3, status), -1);
}

}  // namespace
}  // namespace qzca
