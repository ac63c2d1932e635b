/*
 * Runs the OCSP check against real `openssl ocsp` processes on loopback ports, one with SM2 keys
 * and one with RSA keys. The suite picks a port from its process id and gives it to the script
 * that generates the PKI, because the check finds the responder through the certificates. A test
 * starts a Responder, whose constructor waits for the log to report readiness, and then calls
 * certs_check_with_ocsp; the process ends with the object. Certificates are kept in stacks that
 * TearDown frees along with their entries.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/x509.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "security/crypto/certs/certs.h"
#include "security/qzca_codes.h"
#include "security/tests/cli_reference.h"

extern char** environ;

namespace qzca {
namespace {

using testing::Bytes;
using testing::run;
using testing::ScratchDir;

// True once the responder's log says it accepts connections. (A probing
// connection would hold up `openssl ocsp`, which serves one at a time.)
bool ready(const std::string& log) {
  Bytes text = testing::readFile(log);
  return std::string(text.begin(), text.end()).find("waiting for OCSP client connections") !=
         std::string::npos;
}

// `openssl ocsp` answering on a loopback port until the object goes.
class Responder {
 public:
  Responder(const std::vector<std::string>& args, int port, const std::string& log) {
    std::vector<std::string> all{"openssl", "ocsp", "-port", std::to_string(port)};
    all.insert(all.end(), args.begin(), args.end());
    // argv points into the strings of all, so all must not change from here until the process is
    // spawned.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to the emptied log first and standard error is then joined to it, so
    // the readiness line is found whichever of the two carries it.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid_, "openssl", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Polls up to 100 times at 50 ms, about 5 seconds, and goes on even if the line has not
    // appeared. running() therefore tells that the process was started, not that it answers.
    for (int i = 0; i < 100 && pid_ > 0 && !ready(log); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~Responder() { stop(); }
  // May be called more than once: pid_ is cleared after the first time, so the destructor does
  // nothing after an explicit stop. Waiting for the process reaps it and ensures it has given up
  // the port.
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

class OcspCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Gives an even port from 20000 to 39998, which leaves port_ + 1 free for the second
    // responder. Process id 12345 gives 24690, then 4690 after the remainder, and so port 24690.
    port_ = 20000 + static_cast<int>(getpid() % 20000) * 2 % 20000;
    dir_ = new ScratchDir;
    run(std::string("sh ") + QZCA_MAKE_PKI + " " + dir_->path().string() + " " +
        std::to_string(port_) + " >/dev/null 2>&1");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void TearDown() override {
    for (auto* s : stacks_) sk_X509_pop_free(s, X509_free);
  }
  static std::string path(const std::string& n) { return (dir_->path() / n).string(); }
  X509* cert(const std::string& name) {
    X509* c = nullptr;
    EXPECT_EQ(load_cert(path(name).c_str(), 0, nullptr, &c), 1) << name;
    // Each certificate gets a stack of its own, so TearDown can free everything in one way.
    stacks_.push_back(sk_X509_new_null());
    sk_X509_push(stacks_.back(), c);
    return c;
  }
  STACK_OF(X509)* stack(const std::vector<std::string>& names) {
    STACK_OF(X509)* s = sk_X509_new_null();
    // The copy is needed because the original already belongs to the stack that cert() made;
    // sharing it would free it twice.
    for (const auto& n : names) sk_X509_push(s, X509_dup(cert(n)));
    stacks_.push_back(s);
    return s;
  }
  std::vector<std::string> gmResponder() const {
    // The sub-CA signs its own answers. The distid goes into the digest that SM2 signs, so it has
    // to match the one used in verification.
    return {"-index", path("gm_sub.db"), "-CA", path("gm_sub.pem"), "-rsigner", path("gm_sub.pem"),
            "-rkey", path("gm_sub.key"), "-rmd", "sm3", "-rsigopt", "distid:1234567812345678"};
  }
  std::vector<std::string> rsaResponder() const {
    return {"-index", path("rsa_root.db"), "-CA", path("rsa_root.pem"), "-rsigner",
            path("rsa_root.pem"), "-rkey", path("rsa_root.key")};
  }

  static ScratchDir* dir_;
  static int port_;
  std::vector<STACK_OF(X509)*> stacks_;
};

ScratchDir* OcspCheckTest::dir_ = nullptr;
int OcspCheckTest::port_ = 0;

TEST_F(OcspCheckTest, GmResponderStatusesAfterItsSignatureVerifies) {
  Responder responder(gmResponder(), port_, path("gm_ocsp.log"));
  ASSERT_TRUE(responder.running());
  // good, revoked, and one the responder does not know (another CA's serial).
  auto* certs = stack({"gm_leaf.pem", "gm_revoked.pem", "gm_direct.pem"});
  // -7 is no OCSP status, so a place that was not written can be told from good (0), revoked (1)
  // and unknown (2).
  int status[3] = {-7, -7, -7};
  EXPECT_EQ(certs_check_with_ocsp(cert("gm_sub.pem"), stack({"gm_root.pem", "gm_sub.pem"}), certs, status), 1);
  EXPECT_EQ(status[0], 0);
  EXPECT_EQ(status[1], 1);
  EXPECT_EQ(status[2], 2);

  // Signed by a key no trusted certificate holds: nothing is written.
  int untouched[3] = {-7, -7, -7};
  EXPECT_EQ(certs_check_with_ocsp(cert("gm_sub.pem"), stack({"gm_root.pem", "rsa_root.pem"}), certs, untouched),
            QZCA_OCSP_SIGNATURE);
  EXPECT_EQ(certs_check_with_ocsp(cert("gm_sub.pem"), stack({}), certs, untouched), QZCA_OCSP_SIGNATURE);
  for (int s : untouched) EXPECT_EQ(s, -7);
}

TEST_F(OcspCheckTest, RsaResponderGoesThroughOpenSslVerification) {
  // Listens on the odd port next to the SM2 responder's.
  Responder responder(rsaResponder(), port_ + 1, path("rsa_ocsp.log"));
  ASSERT_TRUE(responder.running());
  auto* certs = stack({"rsa_leaf.pem", "rsa_revoked.pem"});
  int status[2] = {-7, -7};
  EXPECT_EQ(certs_check_with_ocsp(cert("rsa_root.pem"), stack({"rsa_root.pem"}), certs, status), 1);
  EXPECT_EQ(status[0], 0);
  EXPECT_EQ(status[1], 1);
  int untouched[2] = {-7, -7};
  EXPECT_EQ(certs_check_with_ocsp(cert("rsa_root.pem"), stack({"rsa_other.pem"}), certs, untouched),
            QZCA_OCSP_SIGNATURE);
  EXPECT_EQ(untouched[0], -7);
  // Nobody answering at the location: no response.
  responder.stop();
  EXPECT_EQ(certs_check_with_ocsp(cert("rsa_root.pem"), stack({"rsa_root.pem"}), certs, untouched), -1);
}

TEST_F(OcspCheckTest, RefusedBeforeAnyTraffic) {
  // One more than the limit of 50. The count is checked before an address is looked up, so the
  // null issuer plays no part.
  std::vector<std::string> many(51, "gm_leaf.pem");
  std::vector<int> status(51, -7);
  EXPECT_EQ(certs_check_with_ocsp(nullptr, stack({"gm_sub.pem"}), stack(many), status.data()),
            QZCA_OCSP_TOO_MANY);
  int one = -7;
  EXPECT_EQ(certs_check_with_ocsp(cert("gm_sub.pem"), stack({"gm_sub.pem"}), stack({"gm_plain.pem"}), &one), -1);
  EXPECT_EQ(one, -7);
  EXPECT_EQ(OCSP_basic_verify_SM2withSM3(nullptr, cert("gm_sub.pem")), -1);
  EXPECT_EQ(process_responder(nullptr, "127.0.0.1", "/", "1", 0, nullptr, 1), nullptr);
}

}  // namespace
}  // namespace qzca
