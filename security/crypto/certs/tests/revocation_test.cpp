/*
 * Exercises OCSP status checks and CRL loading against live servers on loopback. A generated PKI
 * and its chosen ports are shared by a whole suite, because the certificates carry those ports,
 * while loaded certificates belong to one test. The OCSP tests start a responder on the matching
 * port, call the check and compare both the result code and the status array. The CRL tests add a
 * fresh store directory per test and compare the cache file with what was served. The last test
 * runs in child processes, since it is about a signal that would end the process.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/conf.h>
#include <openssl/ocsp.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "security/crypto/certs/certs.h"
#include "security/crypto/certs/tests/spawned_server.h"
#include "security/device/skf/sdk_state.h"
#include "security/device/skf/skf_store.h"
#include "security/qzca_codes.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::freeLoopbackPorts;
using testing::run;
using testing::ScratchDir;
using testing::SpawnedServer;

// The port is put before the responder's own options, so port 4711 with gmResponder() gives
// openssl ocsp -port 4711 -index and so on.
std::vector<std::string> ocspCommand(std::vector<std::string> args, int port) {
  std::vector<std::string> all{"openssl", "ocsp", "-port", std::to_string(port)};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// GoogleTest calls the static set-up and tear-down once per suite, and CrlFetchTest inherits them
// as a suite of its own. The PKI and the ports are therefore made anew for that suite, and no test
// may rely on files another suite left behind.
class RevocationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The certificates name their responders' ports, so these are chosen first.
    const std::vector<int> ports = freeLoopbackPorts(3);
    // freeLoopbackPorts returns fewer ports when a socket or bind fails, so the count is checked
    // before the vector is indexed.
    ASSERT_EQ(ports.size(), 3u);
    port_ = ports[0];
    rsaPort_ = ports[1];
    crlPort_ = ports[2];
    dir_ = new ScratchDir;
    // The script takes the directory and then the three ports, in the order GM responder, RSA
    // responder, CRL server. Swapping two of them would put the wrong port into the certificates.
    run(std::string("sh ") + QZCA_MAKE_PKI + " " + dir_->path().string() + " " +
        std::to_string(port_) + " " + std::to_string(rsaPort_) + " " + std::to_string(crlPort_) +
        " >/dev/null 2>&1");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Frees each stack together with the certificates in it, so pointers from cert() and stack() are
  // good until the end of the test and must not be freed by the test itself.
  void TearDown() override {
    for (auto* s : stacks_) sk_X509_pop_free(s, X509_free);
  }
  // Needs the directory made by SetUpTestSuite, so it cannot be used in static initialisers.
  static std::string path(const std::string& n) { return (dir_->path() / n).string(); }
  // Loads a certificate and parks it in a stack of its own, which hands its ownership to TearDown.
  // A failed load is recorded with the file's name but does not stop the test.
  X509* cert(const std::string& name) {
    X509* c = nullptr;
    EXPECT_EQ(load_cert(path(name).c_str(), 0, nullptr, &c), 1) << name;
    stacks_.push_back(sk_X509_new_null());
    sk_X509_push(stacks_.back(), c);
    return c;
  }
  // Builds a stack in the order of the names, which is also the order of the status slots a check
  // fills. An empty list gives an empty stack, not a null one.
  STACK_OF(X509) * stack(const std::vector<std::string>& names) {
    STACK_OF(X509)* s = sk_X509_new_null();
    // cert() already has its certificate freed by TearDown, so the stack gets a duplicate. Pushing
    // the same pointer would free it twice.
    for (const auto& n : names) sk_X509_push(s, X509_dup(cert(n)));
    stacks_.push_back(s);
    return s;
  }
  // The sub CA signs the responses itself, being both -CA and -rsigner. The distid is hashed into
  // an SM2 signature, so the responder and the verifying side must use the same one.
  std::vector<std::string> gmResponder() const {
    return {"-index",   path("gm_sub.db"),
            "-CA",      path("gm_sub.pem"),
            "-rsigner", path("gm_sub.pem"),
            "-rkey",    path("gm_sub.key"),
            "-rmd",     "sm3",
            "-rsigopt", "distid:1234567812345678"};
  }
  // Here the root answers for its own leaves, and the digest is left to the openssl tool's
  // default.
  std::vector<std::string> rsaResponder() const {
    return {"-index",   path("rsa_root.db"),  "-CA",   path("rsa_root.pem"),
            "-rsigner", path("rsa_root.pem"), "-rkey", path("rsa_root.key")};
  }

  static ScratchDir* dir_;
  static int port_, rsaPort_, crlPort_;
  // Each stack owns its certificates, those holding a single one from cert() included.
  std::vector<STACK_OF(X509)*> stacks_;
};

ScratchDir* RevocationTest::dir_ = nullptr;
int RevocationTest::port_ = 0;
int RevocationTest::rsaPort_ = 0;
int RevocationTest::crlPort_ = 0;

TEST_F(RevocationTest, GmResponderStatusesAfterItsSignatureVerifies) {
  // The constructor returns once the log shows the ready text or the wait runs out, so the first
  // request does not race the responder's start.
  SpawnedServer responder(ocspCommand(gmResponder(), port_), path("gm_ocsp.log"),
                          "waiting for OCSP client connections");
  ASSERT_TRUE(responder.running());
  // good, revoked, and one the responder does not know (another CA's serial).
  auto* certs = stack({"gm_leaf.pem", "gm_revoked.pem", "gm_direct.pem"});
  // -7 differs from every status expected below, so a slot that was never written fails its check.
  // Slots go by index: gm_leaf is 0, gm_revoked 1 and gm_direct 2.
  int status[3] = {-7, -7, -7};
  EXPECT_EQ(certs_check_with_ocsp(cert("gm_sub.pem"), stack({"gm_root.pem", "gm_sub.pem"}), certs,
                                  status),
            1);
  EXPECT_EQ(status[0], 0);
  EXPECT_EQ(status[1], 1);
  EXPECT_EQ(status[2], 2);

  // Signed by a key no trusted certificate holds: the result says so, and the statuses are the
  // response's all the same.
  for (bool none : {false, true}) {
    // A fresh array for each pass proves that this call wrote the statuses. The first pass trusts
    // two roots but not the signer gm_sub, the second trusts nothing at all.
    int unverified[3] = {-7, -7, -7};
    EXPECT_EQ(certs_check_with_ocsp(cert("gm_sub.pem"),
                                    none ? stack({}) : stack({"gm_root.pem", "rsa_root.pem"}),
                                    certs, unverified),
              QZCA_OCSP_SIGNATURE);
    EXPECT_EQ(unverified[0], 0);
    EXPECT_EQ(unverified[1], 1);
    EXPECT_EQ(unverified[2], 2);
  }
}

// Same pattern as the GM test, with an RSA signer: the signer trusted, then another certificate
// trusted in its place, then no responder at all.
TEST_F(RevocationTest, RsaResponderGoesThroughOpenSslVerification) {
  SpawnedServer responder(ocspCommand(rsaResponder(), rsaPort_), path("rsa_ocsp.log"),
                          "waiting for OCSP client connections");
  ASSERT_TRUE(responder.running());
  auto* certs = stack({"rsa_leaf.pem", "rsa_revoked.pem"});
  int status[2] = {-7, -7};
  EXPECT_EQ(certs_check_with_ocsp(cert("rsa_root.pem"), stack({"rsa_root.pem"}), certs, status), 1);
  EXPECT_EQ(status[0], 0);
  EXPECT_EQ(status[1], 1);
  // Trusting only rsa_other makes the signature check fail, yet both statuses must still be filled
  // in from the response.
  int unverified[2] = {-7, -7};
  EXPECT_EQ(
      certs_check_with_ocsp(cert("rsa_root.pem"), stack({"rsa_other.pem"}), certs, unverified),
      QZCA_OCSP_SIGNATURE);
  EXPECT_EQ(unverified[0], 0);
  EXPECT_EQ(unverified[1], 1);
  int untouched[2] = {-7, -7};
  // Nobody answering at the location: no response.
  responder.stop();
  // stop() waits for the process to end, so nothing listens on rsaPort_ any more when this call
  // connects.
  EXPECT_EQ(certs_check_with_ocsp(cert("rsa_root.pem"), stack({"rsa_root.pem"}), certs, untouched),
            -1);
}

// A responder that answers every POST with the same OCSPResponse bytes.
SpawnedServer fixedResponder(int port, const std::string& responseFile, const std::string& log) {
  // With -c, sys.argv[1] is the port and sys.argv[2] the file. The file is read once at start, so
  // it must exist before the server is spawned. The ready text is printed after HTTPServer has
  // bound its port, which means a client that waited for it can connect.
  static const char* kScript =
      "import http.server, sys\n"
      "body = open(sys.argv[2], 'rb').read()\n"
      "class H(http.server.BaseHTTPRequestHandler):\n"
      "    def do_POST(self):\n"
      "        self.rfile.read(int(self.headers['Content-Length']))\n"
      "        self.send_response(200)\n"
      "        self.send_header('Content-Type', 'application/ocsp-response')\n"
      "        self.send_header('Content-Length', str(len(body)))\n"
      "        self.end_headers()\n"
      "        self.wfile.write(body)\n"
      "    def log_message(self, *args):\n"
      "        pass\n"
      "server = http.server.HTTPServer(('127.0.0.1', int(sys.argv[1])), H)\n"
      "print('answering', flush=True)\n"
      "server.serve_forever()\n";
  // SpawnedServer can be neither copied nor moved. Returning the temporary builds it directly in
  // the caller's variable, so the process is stopped once, when that variable goes.
  return SpawnedServer({"python3", "-u", "-c", kScript, std::to_string(port), responseFile}, log,
                       "answering");
}

// A response that is not successful: without a basic response inside it there is nothing to
// read (-1); with one, the status decides after the signature (0x0D020012), and no status is
// written either way.
TEST_F(RevocationTest, UnsuccessfulResponses) {
  auto* certs = stack({"rsa_leaf.pem", "rsa_revoked.pem"});
  // tryLater (3), as a responder sends it: the status alone.
  const auto tryLater = dir_->write("try_later.der", Bytes{0x30, 0x03, 0x0A, 0x01, 0x03});
  {
    // Three servers use rsaPort_ in turn in this test. The blocks around the first two stop each
    // one before the next has to bind the port.
    SpawnedServer responder = fixedResponder(rsaPort_, tryLater.string(), path("fixed_ocsp.log"));
    ASSERT_TRUE(responder.running());
    int status[2] = {-7, -7};
    EXPECT_EQ(certs_check_with_ocsp(cert("rsa_root.pem"), stack({"rsa_root.pem"}), certs, status),
              -1);
    EXPECT_EQ(status[0], -7);
    EXPECT_EQ(status[1], -7);
  }

  // A signed basic response under the status internalError (2).
  {
    SpawnedServer real(ocspCommand(rsaResponder(), rsaPort_), path("rsa_ocsp.log"),
                       "waiting for OCSP client connections");
    ASSERT_TRUE(real.running());
    // Lets the real responder sign an answer and saves it as DER. Without a nonce the answer is
    // not tied to this one request, and -noverify keeps the tool's own trust check out of it.
    run("openssl ocsp -issuer " + path("rsa_root.pem") + " -cert " + path("rsa_leaf.pem") +
        " -url http://127.0.0.1:" + std::to_string(rsaPort_) + " -no_nonce -noverify -respout " +
        path("rsa_resp.der") + " >/dev/null 2>&1");
  }
  Bytes signed_ = testing::readFile(path("rsa_resp.der"));
  // The status is read at index header + 2, and more than 8 bytes covers that for a header of up
  // to 6 bytes.
  ASSERT_GT(signed_.size(), 8u);
  // Skips the outer SEQUENCE's tag and length. In the long form the low seven bits count the
  // length bytes: 30 82 xx xx gives 2 + 2 = 4, so the status tag is at 4, its length at 5 and its
  // value at 6.
  const size_t header = (signed_[1] & 0x80) ? 2 + (signed_[1] & 0x7F) : 2;
  // The tag must be ENUMERATED and the status successful (0) before the byte is changed, or the
  // patch would hit something else.
  ASSERT_EQ(signed_[header], 0x0A);
  ASSERT_EQ(signed_[header + 2], 0x00);
  // Only the outer status changes. It lies outside the signed data and keeps its length, so the
  // inner signature still verifies and no DER length needs adjusting.
  signed_[header + 2] = 0x02;
  const auto internalError = dir_->write("internal_error.der", signed_);
  SpawnedServer responder = fixedResponder(rsaPort_, internalError.string(), path("fixed_ocsp.log"));
  ASSERT_TRUE(responder.running());
  // The first trust verifies the signature and the second does not. Both must give
  // QZCA_OCSP_STATUS, so an unsuccessful status takes precedence over QZCA_OCSP_SIGNATURE.
  for (const char* trust : {"rsa_root.pem", "rsa_other.pem"}) {
    SCOPED_TRACE(trust);
    int status[2] = {-7, -7};
    EXPECT_EQ(certs_check_with_ocsp(cert("rsa_root.pem"), stack({trust}), certs, status),
              QZCA_OCSP_STATUS);
    EXPECT_EQ(status[0], -7);
    EXPECT_EQ(status[1], -7);
  }
}

// No server is started here, so each result has to come without an answer from a responder.
TEST_F(RevocationTest, RefusedBeforeAnyTraffic) {
  // The issuer is null as well in this call, so expecting QZCA_OCSP_TOO_MANY also fixes that the
  // count is reported ahead of the missing issuer.
  std::vector<std::string> many(51, "gm_leaf.pem");
  std::vector<int> status(51, -7);
  EXPECT_EQ(certs_check_with_ocsp(nullptr, stack({"gm_sub.pem"}), stack(many), status.data()),
            QZCA_OCSP_TOO_MANY);
  int one = -7;
  EXPECT_EQ(certs_check_with_ocsp(cert("gm_sub.pem"), stack({"gm_sub.pem"}),
                                  stack({"gm_plain.pem"}), &one),
            -1);
  EXPECT_EQ(one, -7);
  EXPECT_EQ(OCSP_basic_verify_SM2withSM3(nullptr, cert("gm_sub.pem")), -1);
  EXPECT_EQ(process_responder(nullptr, "127.0.0.1", "/", "1", 0, nullptr, 1), nullptr);
}

// Adds a store directory that starts new for each test, so no test finds a CRL cached by another
// one. The inherited TearDown still frees the certificates.
class CrlFetchTest : public RevocationTest {
 protected:
  // The store is pointed at the new directory before any test body runs, because both load_crl's
  // cache and cachePath depend on it.
  void SetUp() override {
    store_ = std::make_unique<ScratchDir>();
    ASSERT_EQ(XQ_Skf_InitCryptDevice(store_->path().c_str()), 0);
  }
  // Serves the PKI directory, so url(n) and path(n) name the same file. The -u option keeps Python
  // from buffering the ready line the constructor looks for in the log.
  SpawnedServer crlServer() {
    return SpawnedServer({"python3", "-u", "-m", "http.server", std::to_string(crlPort_), "--bind",
                          "127.0.0.1", "--directory", dir_->path().string()},
                         path("crl_http.log"), "Serving HTTP");
  }
  std::string url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(crlPort_) + "/" + name;
  }
  // Gives the file in which load_crl caches the list of URL u: the store's name for the URL with
  // .crl added.
  std::string cachePath(const std::string& u) const {
    char p[kStorePathCapacity];
    EXPECT_EQ(XQ_Skf_GetConfusionFileName(u.c_str(), p), 0);
    return std::string(p) + ".crl";
  }
  // With a null buffer i2d_X509_CRL allocates one, which is copied and released here. A failed
  // encoding gives empty bytes.
  static Bytes der(X509_CRL* crl) {
    unsigned char* buf = nullptr;
    int n = i2d_X509_CRL(crl, &buf);
    Bytes out(buf, buf + (n > 0 ? n : 0));
    OPENSSL_free(buf);
    return out;
  }
  std::unique_ptr<ScratchDir> store_;
};

TEST_F(CrlFetchTest, FetchesThroughTheCacheUntilNextUpdate) {
  const std::string u = url("gm_sub_crl.der");
  const Bytes expected = testing::readFile(path("gm_sub_crl.der"));
  {
    // The block ends the server, so the second load below can only be answered from the cache.
    SpawnedServer server = crlServer();
    ASSERT_TRUE(server.running());
    X509_CRL* crl = nullptr;
    EXPECT_EQ(load_crl(u.c_str(), kFormatCrlUrl, &crl), 1);
    ASSERT_NE(crl, nullptr);
    EXPECT_EQ(der(crl), expected);
    X509_CRL_free(crl);
    EXPECT_EQ(testing::readFile(cachePath(u)), expected);
  }
  // No server: the cached CRL is still before its nextUpdate.
  X509_CRL* crl = nullptr;
  // The URL is the same as before, which leads to the same cache file and makes the bytes
  // comparable with the first fetch.
  EXPECT_EQ(load_crl(u.c_str(), kFormatCrlUrl, &crl), 1);
  ASSERT_NE(crl, nullptr);
  EXPECT_EQ(der(crl), expected);
  X509_CRL_free(crl);

  // Nothing cached and nobody answering: no CRL, and the cache file made empty.
  const std::string missing = url("absent.der");
  crl = nullptr;
  // The result is 1 although there is no list, so a caller has to look at the pointer and not just
  // at the result.
  EXPECT_EQ(load_crl(missing.c_str(), kFormatCrlUrl, &crl), 1);
  EXPECT_EQ(crl, nullptr);
  ASSERT_TRUE(std::filesystem::exists(cachePath(missing)));
  EXPECT_EQ(std::filesystem::file_size(cachePath(missing)), 0u);
}

TEST_F(CrlFetchTest, PassedNextUpdateFetchesAgainAndAFailureEmptiesTheFile) {
  const std::string u = url("gm_sub_crl.der");
  const Bytes stale = testing::readFile(path("gm_sub_crl_stale.der"));
  // Plants the stale list under the very name load_crl will look up. Only the file name is passed,
  // since write places it in the store directory.
  store_->write(std::filesystem::path(cachePath(u)).filename().string(), stale);
  X509_CRL* crl = nullptr;
  // Due again and no server: nothing comes back and the stale list is dropped from the file.
  EXPECT_EQ(load_crl(u.c_str(), kFormatCrlUrl, &crl), 1);
  EXPECT_EQ(crl, nullptr);
  EXPECT_EQ(testing::readFile(cachePath(u)), Bytes());

  SpawnedServer server = crlServer();
  ASSERT_TRUE(server.running());
  // The emptied cache file must count as nothing cached, so this load goes to the server and fills
  // the file again.
  EXPECT_EQ(load_crl(u.c_str(), kFormatCrlUrl, &crl), 1);
  ASSERT_NE(crl, nullptr);
  X509_CRL_free(crl);
  EXPECT_EQ(testing::readFile(cachePath(u)), testing::readFile(path("gm_sub_crl.der")));
}

// A list far beyond the crypto library's own 100 KiB default, and beyond 16 MiB, is fetched whole.
TEST_F(CrlFetchTest, AListOfAnyLengthIsFetchedWhole) {
  const Bytes small = testing::readFile(path("gm_sub_crl.der"));
  const unsigned char* at = small.data();
  // d2i moves the pointer it is given, hence the separate variable at.
  X509_CRL* grown = d2i_X509_CRL(nullptr, &at, static_cast<long>(small.size()));
  ASSERT_NE(grown, nullptr);
  // An extension nobody reads, of 17 MiB, makes the list long; its old signature is not checked
  // by loading.
  ASN1_OCTET_STRING* filler = ASN1_OCTET_STRING_new();
  // 17 << 20 is 17,825,792 bytes, so the filler alone is already over 16 MiB.
  const std::string bytes(17 << 20, 'f');
  ASSERT_EQ(ASN1_OCTET_STRING_set(filler, reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size())),
            1);
  ASN1_OBJECT* oid = OBJ_txt2obj("1.3.6.1.4.1.55555.1", 1);
  X509_EXTENSION* ext = X509_EXTENSION_create_by_OBJ(nullptr, oid, 0, filler);
  ASSERT_NE(ext, nullptr);
  // The list takes a copy of the extension, which in turn copied the identifier and the octets, so
  // all three are freed here.
  ASSERT_EQ(X509_CRL_add_ext(grown, ext, -1), 1);
  X509_EXTENSION_free(ext);
  ASN1_OBJECT_free(oid);
  ASN1_OCTET_STRING_free(filler);
  // A decoded CRL keeps its original encoding, and der() could give those old bytes back. This
  // call forces the signed part to be encoded again.
  ASSERT_GT(i2d_re_X509_CRL_tbs(grown, nullptr), 17 << 20);  // encoded anew with the extension
  const Bytes large = der(grown);
  X509_CRL_free(grown);
  ASSERT_GT(large.size(), size_t(17) << 20);
  {
    // The stream is closed at the end of this block, so the whole file is on disk before the
    // server hands it out.
    std::ofstream out(path("large_crl.der"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(large.data()),
              static_cast<std::streamsize>(large.size()));
  }

  SpawnedServer server = crlServer();
  ASSERT_TRUE(server.running());
  const std::string u = url("large_crl.der");
  X509_CRL* crl = nullptr;
  EXPECT_EQ(load_crl(u.c_str(), kFormatCrlUrl, &crl), 1);
  ASSERT_NE(crl, nullptr);
  EXPECT_EQ(der(crl), large);
  X509_CRL_free(crl);
  EXPECT_EQ(testing::readFile(cachePath(u)), large);
}

TEST_F(CrlFetchTest, DistributionPointsOfACertificate) {
  SpawnedServer server = crlServer();
  ASSERT_TRUE(server.running());
  // load_crls_http_cb adds to this stack, and the test owns the lists it receives.
  STACK_OF(X509_CRL)* crls = sk_X509_CRL_new_null();
  // The ldap point is passed over; the http one is fetched.
  EXPECT_EQ(load_crls_http_cb(cert("gm_revoked.pem"), nullptr, crls), 1);
  ASSERT_EQ(sk_X509_CRL_num(crls), 1);
  EXPECT_EQ(der(sk_X509_CRL_value(crls, 0)), testing::readFile(path("gm_sub_crl.der")));
  // The list just fetched is fed to the CRL check, which ties both halves together: gm_sub issued
  // the list and gm_revoked is on it.
  EXPECT_EQ(
      certs_check_with_crls(cert("gm_root.pem"), cert("gm_sub.pem"), crls, cert("gm_revoked.pem")),
      QZCA_CERT_REVOKED);
  // No distribution points: nothing added.
  EXPECT_EQ(load_crls_http_cb(cert("gm_sub.pem"), nullptr, crls), 1);
  EXPECT_EQ(sk_X509_CRL_num(crls), 1);
  EXPECT_EQ(load_crls_http_cb(nullptr, nullptr, crls), 0);
  sk_X509_CRL_pop_free(crls, X509_CRL_free);
}

// A server that ends its side in the middle of a long request, reads on a
// little and closes: the client's next write meets a peer that has gone.
class HalfClosingServer {
 public:
  // Binds port 0, so the system picks one, and reads it back with getsockname. The socket listens
  // before the constructor returns, so a client may connect even if the thread has not reached
  // accept yet.
  HalfClosingServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // A small window keeps the client's request waiting in its write.
    const int window = 16 << 10;
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port = std::to_string(ntohs(a.sin_port));
    // Serves a single connection. It reads 65,536 bytes, ends its sending side, reads at most
    // 65,536 more and closes. The requests used here are over 3 MiB, so the client is still
    // writing by then.
    thread_ = std::thread([this] {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      if (readBytes(fd, 64 << 10)) {
        ::shutdown(fd, SHUT_WR);
        readBytes(fd, 64 << 10);
      }
      ::close(fd);
    });
  }
  // Shutting the listener down wakes a thread still waiting in accept. Only after the join is the
  // descriptor closed, as the thread uses it too.
  ~HalfClosingServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::string port;

 private:
  // Reads exactly count bytes across as many recv calls as it takes; 65,536 wanted and 16,384
  // received leaves 49,152. False means the peer ended or failed first.
  static bool readBytes(int fd, size_t count) {
    std::vector<char> chunk(65536);
    while (count > 0) {
      const ssize_t n = ::recv(fd, chunk.data(), std::min(count, chunk.size()), 0);
      if (n <= 0) return false;
      count -= size_t(n);
    }
    return true;
  }
  int listener_ = -1;
  std::thread thread_;
};

// Each exchange with SIGPIPE at its default action; 0 when it failed as a
// closed connection and the process lived.
struct DroppedExchange {
  const char* name;
  // The result becomes the child's exit status, so 1 stands for an exchange that unexpectedly
  // brought something back.
  int (*run)(const std::string& port);
};

const DroppedExchange kDroppedExchanges[] = {
    {"an OCSP request with a long header",
     [](const std::string& port) {
       OCSP_REQUEST* req = OCSP_REQUEST_new();
       STACK_OF(CONF_VALUE)* headers = sk_CONF_VALUE_new_null();
       // The 4 MiB value cannot fit the server's small window, which keeps the client in its write
       // when the peer goes.
       std::string name = "X-Pad", value(4 << 20, 'p');
       CONF_VALUE pad{nullptr, name.data(), value.data()};
       sk_CONF_VALUE_push(headers, &pad);
       OCSP_RESPONSE* resp = process_responder(req, "127.0.0.1", "/", port.c_str(), 0, headers, -1);
       const int got = resp ? 1 : 0;
       OCSP_RESPONSE_free(resp);
       // Frees the stack alone. The entry and its strings are locals of this function, so a
       // freeing pop would release memory that is not on the heap.
       sk_CONF_VALUE_free(headers);
       OCSP_REQUEST_free(req);
       return got;
     }},
    {"a revocation list with a long path",
     [](const std::string& port) {
       X509_CRL* crl = nullptr;
       // The 3 MiB path puts the bulk into the request line, reaching the same state through the
       // CRL download.
       const std::string url =
           "http://127.0.0.1:" + port + "/" + std::string(3 << 20, 'c') + ".crl";
       load_crl_url(url.c_str(), &crl);
       return crl ? 1 : 0;
     }},
};

TEST(RevocationDeathTest, AServerThatGoesMidRequestDoesNotRaiseSigpipe) {
  // In this style the child starts the test program afresh instead of going on from a fork, which
  // matters because the statement creates a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const DroppedExchange& e : kDroppedExchanges) {
    SCOPED_TRACE(e.name);
    // A process ended by SIGPIPE has no exit code, so ExitedWithCode(0) fails for it. _Exit leaves
    // at once, without running the server's destructor or joining its thread.
    EXPECT_EXIT(
        {
          std::signal(SIGPIPE, SIG_DFL);
          HalfClosingServer server;
          std::_Exit(e.run(server.port));
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace qzca
