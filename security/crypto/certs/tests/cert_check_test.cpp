/*
 * Tests the loading, writing and checking of certificates and CRLs against a PKI that a shell
 * script generates once for the suite. The tests name files in that shared directory, and the
 * fixture's cert and crl helpers load them and keep the pointers until TearDown, so a test can use
 * the results inline without freeing them. Stacks built from such pointers must therefore free
 * only themselves. Several tests start from a good file and alter its bytes, to reach encodings
 * and faults that the generated files do not have.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/base64/base64.h"
#include "security/crypto/certs/certs.h"
#include "security/qzca_codes.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::readFile;
using testing::run;
using testing::ScratchDir;

// The PKI made once by the openssl command line for every test here.
class CertCheckTest : public ::testing::Test {
 protected:
  // The script's output is discarded, so a failed generation first shows up as load failures in
  // the tests, which name the file.
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    run(std::string("sh ") + QZCA_MAKE_PKI + " " + dir_->path().string() + " >/dev/null 2>&1");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Runs after each test, so pointers from cert() and crl() must not be kept for another one. A
  // failed load leaves a null in the list, which both free functions accept.
  void TearDown() override {
    for (X509* c : certs_) X509_free(c);
    for (X509_CRL* c : crls_) X509_CRL_free(c);
  }

  static std::string path(const std::string& name) { return (dir_->path() / name).string(); }

  // Each call loads a new object, even for a name used before. A failure is recorded with the
  // file's name but does not stop the test, so the caller may get null.
  X509* cert(const std::string& name) {
    X509* c = nullptr;
    EXPECT_EQ(load_cert(path(name).c_str(), 0, nullptr, &c), 1) << name;
    certs_.push_back(c);
    return c;
  }
  X509_CRL* crl(const std::string& name) {
    X509_CRL* c = nullptr;
    EXPECT_EQ(load_crl(path(name).c_str(), 0, &c), 1) << name;
    crls_.push_back(c);
    return c;
  }
  // A stack that does not own its entries (the fixture frees them).
  using CrlStack = std::unique_ptr<STACK_OF(X509_CRL), void (*)(STACK_OF(X509_CRL)*)>;
  CrlStack crlStack(const std::vector<std::string>& names) {
    // sk_X509_CRL_free releases the stack alone; freeing the entries as well would free them a
    // second time in TearDown.
    CrlStack stack(sk_X509_CRL_new_null(), [](STACK_OF(X509_CRL) * s) { sk_X509_CRL_free(s); });
    for (const auto& n : names) sk_X509_CRL_push(stack.get(), crl(n));
    return stack;
  }

  static ScratchDir* dir_;
  std::vector<X509*> certs_;
  std::vector<X509_CRL*> crls_;
};

ScratchDir* CertCheckTest::dir_ = nullptr;

TEST_F(CertCheckTest, GmChainCases) {
  // A null sub means that root issues end directly, and an empty crls is passed on as a null
  // stack. expected is the exact result, so a case fails also when the chain is refused for
  // another reason.
  struct Case {
    const char* root;
    const char* sub;
    std::vector<std::string> crls;
    const char* end;
    int expected;
  };
  // The revoked certificate appears with and without a CRL: it gives 1 when no list is supplied,
  // so revocation depends on what the caller passes in. The CRL with a bad signature is used with
  // a leaf that is not revoked, to show that the list itself is what gets refused.
  const Case cases[] = {
      {"gm_root.pem", "gm_sub.pem", {}, "gm_leaf.pem", 1},
      {"gm_root.der", "gm_sub.der", {}, "gm_leaf.der", 1},
      {"gm_root.pem", nullptr, {}, "gm_direct.pem", 1},
      {"gm_root.pem", "gm_sub.pem", {"gm_sub_crl.der"}, "gm_leaf.pem", 1},
      {"gm_root.pem", "gm_sub.pem", {"gm_sub_crl.der"}, "gm_revoked.pem", QZCA_CERT_REVOKED},
      {"gm_root.pem", "gm_sub.pem", {"gm_sub_crl.pem"}, "gm_revoked.pem", QZCA_CERT_REVOKED},
      {"gm_root.pem", "gm_sub.pem", {}, "gm_revoked.pem", 1},
      {"gm_root.pem", "gm_sub.pem", {"gm_sub_crl_badsig.der"}, "gm_leaf.pem", QZCA_CERT_SIGNATURE},
      {"gm_root.pem", "gm_sub.pem", {}, "gm_expired.pem", 0},
      // Issued by another CA than the one named as its issuer.
      {"gm_root.pem", nullptr, {}, "gm_leaf.pem", QZCA_CERT_SIGNATURE},
      {"gm_root.pem", "gm_notself.pem", {}, "gm_leaf.pem", QZCA_CERT_SIGNATURE},
      // A root that did not sign itself.
      {"gm_notself.pem", nullptr, {}, "gm_direct.pem", QZCA_CERT_SIGNATURE},
      {"gm_sub.pem", nullptr, {}, "gm_leaf.pem", QZCA_CERT_SIGNATURE},
  };
  for (const Case& c : cases) {
    auto crls = crlStack(c.crls);
    EXPECT_EQ(certs_check_with_crls(cert(c.root), c.sub ? cert(c.sub) : nullptr,
                                    c.crls.empty() ? nullptr : crls.get(), cert(c.end)),
              c.expected)
        << c.root << " " << (c.sub ? c.sub : "-") << " " << c.end;
  }
  EXPECT_EQ(certs_check_with_crls(nullptr, nullptr, nullptr, cert("gm_leaf.pem")),
            QZCA_CHAIN_MISSING);
  EXPECT_EQ(certs_check_with_crls(cert("gm_root.pem"), nullptr, nullptr, nullptr),
            QZCA_CHAIN_MISSING);
}

TEST_F(CertCheckTest, RsaChainsGoToOpenSsl) {
  // An empty stack has to behave like a null one: the revoked certificate still passes with it and
  // fails only once the CRL is in the stack.
  auto none = crlStack({});
  auto crls = crlStack({"rsa_root_crl.pem"});
  EXPECT_EQ(certs_check_with_crls(cert("rsa_root.pem"), nullptr, nullptr, cert("rsa_leaf.pem")), 1);
  EXPECT_EQ(certs_check_with_crls(cert("rsa_other.pem"), nullptr, nullptr, cert("rsa_leaf.pem")),
            0);
  EXPECT_EQ(
      certs_check_with_crls(cert("rsa_root.pem"), nullptr, none.get(), cert("rsa_revoked.pem")), 1);
  EXPECT_EQ(
      certs_check_with_crls(cert("rsa_root.pem"), nullptr, crls.get(), cert("rsa_revoked.pem")), 0);
  EXPECT_EQ(certs_check_with_crls(cert("rsa_root.pem"), nullptr, crls.get(), cert("rsa_leaf.pem")),
            1);

  // The same stack grows through the calls: empty it gives -1, with only an unrelated root 0, and
  // with the right root added 1. The unrelated root stays in first place, so one that does not fit
  // must not end the search.
  STACK_OF(X509)* trusted = sk_X509_new_null();
  EXPECT_EQ(certs_check_inter_alg(trusted, nullptr, cert("rsa_leaf.pem")), -1);
  sk_X509_push(trusted, cert("rsa_other.pem"));
  EXPECT_EQ(certs_check_inter_alg(trusted, nullptr, cert("rsa_leaf.pem")), 0);
  sk_X509_push(trusted, cert("rsa_root.pem"));
  EXPECT_EQ(certs_check_inter_alg(trusted, nullptr, cert("rsa_leaf.pem")), 1);
  EXPECT_EQ(certs_check_inter_alg(trusted, crls.get(), cert("rsa_revoked.pem")), 0);
  EXPECT_EQ(certs_check_inter_alg(trusted, nullptr, nullptr), -1);
  // The certificates belong to the fixture, so only the stack is freed.
  sk_X509_free(trusted);
}

TEST_F(CertCheckTest, ServerCertificatesTakeTheirRolesByCount) {
  // Two certificates: the second is checked against the first as root.
  EXPECT_EQ(ocsp_check_server_certs(cert("gm_root.pem"), cert("gm_direct.pem"), nullptr), 1);
  EXPECT_EQ(ocsp_check_server_certs(cert("gm_root.pem"), cert("gm_leaf.pem"), nullptr),
            QZCA_CERT_SIGNATURE);
  // Three: the second is the sub-CA of the third.
  EXPECT_EQ(ocsp_check_server_certs(cert("gm_root.pem"), cert("gm_sub.pem"), cert("gm_leaf.pem")),
            1);
  EXPECT_EQ(ocsp_check_server_certs(cert("gm_root.pem"), cert("gm_sub.pem"), cert("gm_direct.pem")),
            QZCA_CERT_SIGNATURE);
  // The first certificate alone leaves nothing to check against it.
  EXPECT_EQ(ocsp_check_server_certs(cert("gm_root.pem"), nullptr, nullptr), QZCA_CHAIN_MISSING);
}

TEST_F(CertCheckTest, SignatureAndTimeChecks) {
  // The results tell the failures apart: 5 for a well-formed signature that does not fit the key,
  // 0 for one that cannot be decoded, and -1 for an issuer that is null or has an RSA key.
  EXPECT_EQ(cert_check_signature(cert("gm_sub.pem"), cert("gm_leaf.pem")), 1);
  // Right shape, other key: the equation fails.
  EXPECT_EQ(cert_check_signature(cert("gm_root.pem"), cert("gm_leaf.pem")), 5);
  EXPECT_EQ(cert_check_signature(cert("rsa_root.pem"), cert("gm_leaf.pem")), -1);
  EXPECT_EQ(cert_check_signature(nullptr, cert("gm_leaf.pem")), -1);
  // An RSA signature does not decode as SM2's.
  EXPECT_EQ(cert_check_signature(cert("gm_root.pem"), cert("rsa_leaf.pem")), 0);
  EXPECT_EQ(crl_check_signature(cert("gm_sub.pem"), crl("gm_sub_crl.der")), 1);
  // Only failure is required here, not a particular code.
  EXPECT_NE(crl_check_signature(cert("gm_sub.pem"), crl("gm_sub_crl_badsig.der")), 1);

  EXPECT_EQ(cert_check_time(cert("gm_leaf.pem")), 1);
  EXPECT_EQ(cert_check_time(cert("gm_expired.pem")), 0);
  EXPECT_EQ(cert_check_time(nullptr), 0);
  // The first argument may be null for a CRL that is current.
  EXPECT_EQ(crl_check_time(nullptr, crl("gm_sub_crl.der")), 1);
}

// The issuer's key counts by its point, not by how the certificate wrote it: a compressed point
// verifies what the uncompressed one does.
TEST_F(CertCheckTest, AnIssuerKeyWithACompressedPointVerifies) {
  X509* sub = cert("gm_sub.pem");
  // Its key's SubjectPublicKeyInfo with the point written compressed: the same algorithm
  // identifier, then 03 22 00, the sign byte of y and x.
  unsigned char* spki = nullptr;
  const int spkiLength = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(sub), &spki);
  // The fixed offsets below rest on this size: 2 bytes of outer header, 21 of algorithm
  // identifier, 3 of BIT STRING header, then 65 of point, which make 91. The point is 04, x at 27
  // to 58 and y at 59 to 90.
  ASSERT_EQ(spkiLength, 91);
  const Bytes full(spki, spki + spkiLength);
  OPENSSL_free(spki);
  ASSERT_EQ(full[23], 0x03);
  ASSERT_EQ(full[26], 0x04);
  // 0x39 is 57: the 21 bytes of algorithm identifier, 3 of BIT STRING header and 33 of compressed
  // point. With its own 2-byte header the new key info has 59 bytes, 32 fewer than 91.
  Bytes packed = {0x30, 0x39};
  packed.insert(packed.end(), full.begin() + 2, full.begin() + 23);
  // The lowest bit of y's last byte picks the prefix: an even y gives 02, an odd one 03. The
  // length 0x22 is 34, the unused-bits byte and the 33 bytes of point.
  packed.insert(packed.end(),
                {0x03, 0x22, 0x00, static_cast<unsigned char>(0x02 | (full[90] & 1))});
  packed.insert(packed.end(), full.begin() + 27, full.begin() + 59);
  // The certificate with that key info in place of its own; only its key matters here, so its
  // own signature need not hold. Both outer SEQUENCEs have two-byte lengths that shrink by 32.
  unsigned char* der = nullptr;
  const int n = i2d_X509(sub, &der);
  ASSERT_GT(n, 0);
  const Bytes original(der, der + n);
  OPENSSL_free(der);
  // The key info is looked up by its full encoding, so its offset need not be known. at points
  // into original, which stays unchanged while bytes is put together from it.
  const auto at = std::search(original.begin(), original.end(), full.begin(), full.end());
  ASSERT_NE(at, original.end());
  Bytes bytes(original.begin(), at);
  bytes.insert(bytes.end(), packed.begin(), packed.end());
  bytes.insert(bytes.end(), at + spkiLength, original.end());
  // The key info was 32 bytes longer: the TBS and the certificate SEQUENCEs get their new
  // lengths, each in the shortest DER form.
  auto sequence = [](const Bytes& content) {
    Bytes out = {0x30};
    const size_t n = content.size();
    if (n >= 256)
      out.insert(out.end(), {0x82, static_cast<unsigned char>(n >> 8)});
    else if (n >= 128)
      out.push_back(0x81);
    out.push_back(static_cast<unsigned char>(n & 0xFF));
    out.insert(out.end(), content.begin(), content.end());
    return out;
  };
  // Both headers must be in the four-byte form 30 82 hi lo; then the TBS length is in bytes 6 and
  // 7 and its content starts at byte 8.
  ASSERT_EQ(bytes[0], 0x30);
  ASSERT_EQ(bytes[1], 0x82);
  ASSERT_EQ(bytes[4], 0x30);
  ASSERT_EQ(bytes[5], 0x82);
  // Bytes 6 and 7 still hold the length from before the swap. With 01 90, which is 400, the
  // content is now 368 bytes long.
  const size_t tbsLength = (size_t{bytes[6]} << 8 | bytes[7]) - 32;
  Bytes tbs = sequence(Bytes(bytes.begin() + 8, bytes.begin() + 8 + static_cast<long>(tbsLength)));
  // What follows the TBS, the signature algorithm and the signature, is carried over unchanged.
  // The outer header can be made only after this, since its length covers both parts.
  tbs.insert(tbs.end(), bytes.begin() + 8 + static_cast<long>(tbsLength), bytes.end());
  bytes = sequence(tbs);
  // d2i_X509 moves the pointer it is given, so it gets a separate one.
  const unsigned char* p = bytes.data();
  std::unique_ptr<X509, decltype(&X509_free)> read(
      d2i_X509(nullptr, &p, static_cast<long>(bytes.size())), X509_free);
  ASSERT_TRUE(read);
  const unsigned char* point = nullptr;
  int pointLength = 0;
  ASSERT_EQ(X509_PUBKEY_get0_param(nullptr, &point, &pointLength, nullptr,
                                   X509_get_X509_PUBKEY(read.get())),
            1);
  // 33 bytes prove that the parsed certificate still holds the compressed form; had it been
  // expanded to 65, the checks below would say nothing about compressed points.
  ASSERT_EQ(pointLength, 33);
  EXPECT_EQ(cert_check_signature(read.get(), cert("gm_leaf.pem")), 1);
  // The root was not signed by this key. The result 5 shows that the compressed key was really
  // used in the check rather than refused earlier.
  EXPECT_EQ(cert_check_signature(read.get(), cert("gm_root.pem")), 5);
}

TEST_F(CertCheckTest, UnreadableCrlTimesAreRefused) {
  // UTCTime fields of 13 characters: the first is lastUpdate, the second nextUpdate.
  Bytes der = readFile(path("gm_sub_crl.der"));
  std::vector<size_t> times;
  // 0x17 is the UTCTime tag and 0x0D its length of 13, as in YYMMDDHHMMSSZ. The offset kept is
  // that of the first digit. Revocation dates further on can match too, so at least two hits are
  // required and only the first two used.
  for (size_t i = 0; i + 2 < der.size(); ++i)
    if (der[i] == 0x17 && der[i + 1] == 0x0D) times.push_back(i + 2);
  ASSERT_GE(times.size(), 2u);
  for (int which = 0; which < 2; ++which) {
    // Each round starts from the intact bytes, so just one of the two times is unreadable.
    Bytes broken = der;
    broken[times[which] + 2] = 'X';  // month "X?"
    X509_CRL* c = nullptr;
    // The loader still accepts the file: the time is not judged until the checks below.
    ASSERT_EQ(load_crl(dir_->write("broken.crl", broken).c_str(), 0, &c), 1);
    crls_.push_back(c);
    EXPECT_EQ(crl_check_time(nullptr, c), which == 0 ? QZCA_CRL_THIS_UPDATE : QZCA_CRL_NEXT_UPDATE);
    auto stack = crlStack({});
    sk_X509_CRL_push(stack.get(), c);
    // The changed byte lies in the signed part, so the CRL's signature no longer holds either.
    // Expecting the time codes thus fixes which of the two faults is reported.
    EXPECT_EQ(certs_check_with_crls(cert("gm_root.pem"), cert("gm_sub.pem"), stack.get(),
                                    cert("gm_leaf.pem")),
              which == 0 ? QZCA_CRL_THIS_UPDATE : QZCA_CRL_NEXT_UPDATE);
  }
}

TEST_F(CertCheckTest, LoadsFilesAndTextsInEitherEncoding) {
  Bytes der = readFile(path("gm_leaf.der"));
  Bytes pem = readFile(path("gm_leaf.pem"));
  std::string pemText(pem.begin(), pem.end());
  // The same argument may be a path or the PEM text itself, and all three forms must give the same
  // DER bytes.
  for (const std::string& text : {path("gm_leaf.der"), path("gm_leaf.pem"), pemText}) {
    X509* c = nullptr;
    ASSERT_EQ(load_cert(text.c_str(), 0, nullptr, &c), 1);
    certs_.push_back(c);
    Bytes out(2048);
    // len goes in as the buffer's size and comes back as the number of bytes written.
    int len = static_cast<int>(out.size());
    ASSERT_EQ(X509_to_DER(c, out.data(), &len), 1);
    out.resize(len);
    EXPECT_EQ(out, der);
  }
  X509* c = nullptr;
  EXPECT_EQ(load_cert(path("gm_leaf.der").c_str(), kFormatPemOnly, nullptr, &c), 0);
  EXPECT_EQ(load_cert(path("gm_leaf.pem").c_str(), kFormatPemOnly, nullptr, &c), 1);
  certs_.push_back(c);
  // Reset so that the last check can show that failed loads leave the output pointer alone.
  c = nullptr;
  EXPECT_EQ(load_cert("no such file, no certificate", 0, nullptr, &c), 0);
  EXPECT_EQ(load_cert(nullptr, 0, nullptr, &c), 0);
  EXPECT_EQ(c, nullptr);

  // A CRL in PEM loads like the same CRL in DER.
  Bytes fromPem(4096), fromDer(4096);
  // i2d_X509_CRL advances p past what it wrote, so p is set to the start of a buffer before each
  // call, and the returned length trims that buffer.
  unsigned char* p = fromPem.data();
  fromPem.resize(i2d_X509_CRL(crl("gm_sub_crl.pem"), &p));
  p = fromDer.data();
  fromDer.resize(i2d_X509_CRL(crl("gm_sub_crl.der"), &p));
  EXPECT_EQ(fromPem, fromDer);
  EXPECT_EQ(fromDer, readFile(path("gm_sub_crl.der")));
}

TEST_F(CertCheckTest, ListsKeepPlacesOrSkip) {
  // The key file exists and can be read but holds no certificate or CRL, so it stands for an entry
  // that fails to load.
  const std::string good = path("gm_leaf.pem"), bad = path("gm_leaf.key"),
                    crlFile = path("gm_sub_crl.der");
  const char* texts[] = {good.c_str(), bad.c_str(), good.c_str()};
  STACK_OF(X509)* certs = sk_X509_new_null();
  // Loading certificates succeeds despite the bad entry and leaves a null in its place, so index i
  // still belongs to texts[i]. Code that walks such a stack has to expect nulls.
  EXPECT_EQ(load_certs(texts, 3, 0, nullptr, certs), 1);
  ASSERT_EQ(sk_X509_num(certs), 3);
  EXPECT_NE(sk_X509_value(certs, 0), nullptr);
  EXPECT_EQ(sk_X509_value(certs, 1), nullptr);
  EXPECT_NE(sk_X509_value(certs, 2), nullptr);
  // These entries were not loaded through the fixture, so the stack's entries are freed along with
  // it.
  sk_X509_pop_free(certs, X509_free);

  const char* crlTexts[] = {bad.c_str(), crlFile.c_str()};
  STACK_OF(X509_CRL)* crls = sk_X509_CRL_new_null();
  // CRLs that fail are skipped without a placeholder: one bad text alone gives 0, while a bad and
  // a good one give 1 and a single entry.
  EXPECT_EQ(load_crls(crlTexts, 1, 0, nullptr, crls), 0);
  EXPECT_EQ(load_crls(crlTexts, 2, 0, nullptr, crls), 1);
  EXPECT_EQ(sk_X509_CRL_num(crls), 1);
  sk_X509_CRL_pop_free(crls, X509_CRL_free);
}

TEST_F(CertCheckTest, PemOutputNeedsItsWholeSize) {
  X509* c = cert("gm_leaf.pem");
  Bytes pem = readFile(path("gm_leaf.pem"));
  std::string out(4096, '\0');
  int len = static_cast<int>(out.size());
  ASSERT_EQ(X509_to_PEM(c, out.data(), &len), 1);
  out.resize(len);
  EXPECT_EQ(out, std::string(pem.begin(), pem.end()));
  // Searching backwards from position 0 can only match at the start, so this tests the prefix.
  EXPECT_EQ(out.rfind("-----BEGIN CERTIFICATE-----", 0), 0u);

  // One byte less than the text needs is the closest failing size. The call must fail and leave
  // the length as it was given.
  std::string shortBuf(len - 1, '\0');
  int shortLen = len - 1;
  EXPECT_EQ(X509_to_PEM(c, shortBuf.data(), &shortLen), 0);
  EXPECT_EQ(shortLen, len - 1);
  Bytes der(4096);
  // The buffer itself is large enough; only the stated size is one byte too small, so the refusal
  // must come from the length argument.
  int derLen = static_cast<int>(readFile(path("gm_leaf.der")).size()) - 1;
  EXPECT_EQ(X509_to_DER(c, der.data(), &derLen), 0);
  EXPECT_EQ(X509_to_DER(nullptr, der.data(), &derLen), 0);
}

TEST_F(CertCheckTest, EveryPrefixOfACertificateOrCrlIsRefused) {
  for (const char* name : {"gm_leaf.der", "gm_sub_crl.der"}) {
    Bytes der = readFile(path(name));
    bool isCrl = std::string(name).find("crl") != std::string::npos;
    // n stops one short of the full size, so the complete file is not among the inputs, while the
    // empty file at n = 0 is.
    for (size_t n = 0; n < der.size(); ++n) {
      std::string file = dir_->write("prefix", Bytes(der.begin(), der.begin() + n)).string();
      if (isCrl) {
        X509_CRL* c = nullptr;
        EXPECT_EQ(load_crl(file.c_str(), 0, &c), 0) << name << " " << n;
        // Null is the expected value here, which the free function accepts; should a prefix be
        // loaded after all, the object is still released.
        X509_CRL_free(c);
      } else {
        X509* c = nullptr;
        EXPECT_EQ(load_cert(file.c_str(), 0, nullptr, &c), 0) << name << " " << n;
        X509_free(c);
      }
    }
  }
}

TEST_F(CertCheckTest, Base64TextBecomesAStream) {
  Bytes der = readFile(path("gm_leaf.der"));
  std::string text = velacord::base64::encode(std::string(der.begin(), der.end()));
  // A line break after 64 characters, as PEM bodies have it, must not disturb the decoding.
  text.insert(64, "\n");
  BIO* bio = nullptr;
  ASSERT_EQ(bio_load_base64_info(&bio, text.c_str()), 1);
  X509* c = d2i_X509_bio(bio, nullptr);
  ASSERT_NE(c, nullptr);
  certs_.push_back(c);
  ASSERT_EQ(bio_load_base64_info(&bio, "QQ=="), 1);  // one byte: an empty stream
  EXPECT_EQ(BIO_pending(bio), 0);
  BIO_free(bio);
  EXPECT_EQ(bio_open_default(nullptr), nullptr);
  EXPECT_EQ(bio_open_default(path("missing").c_str()), nullptr);
}

}  // namespace
}  // namespace qzca
