#include "quic/crypto/x509_proof_verifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quic/test_tools/test_certificates.h"

namespace net {
namespace test {
namespace {

const char kConfig[] = "a serialised server config";

struct ProofCase {
  const char* name;
  std::string host;
  std::vector<std::string> chain;
  std::string signature;
  bool ok;
  std::string detail;  // prefix of the reason
};

std::vector<ProofCase> ProofCases() {
  static const TestCertificateAuthority other_authority;
  const TestProofSource& good = DefaultTestProofSource();
  const std::string signature = good.SignServerConfig(kConfig);
  std::string flipped = signature;
  flipped[flipped.size() / 2] ^= 0x40;
  TestCertificateOptions expired;
  expired.valid_from = -7200;
  expired.valid_until = -60;
  TestCertificateOptions future;
  future.valid_from = 3600;
  const std::unique_ptr<TestProofSource> expired_leaf = DefaultTestAuthority().Issue(expired);
  const std::unique_ptr<TestProofSource> future_leaf = DefaultTestAuthority().Issue(future);
  const std::unique_ptr<TestProofSource> stranger = other_authority.Issue();
  std::vector<std::string> leaf_only = {good.chain()[0]};
  std::vector<std::string> garbage = {"not a certificate"};
  std::vector<std::string> trailing = good.chain();
  trailing[0] += "x";
  return {
      {"good, by name", "server.example", good.chain(), signature, true, ""},
      {"good, by address", "127.0.0.1", good.chain(), signature, true, ""},
      {"leaf alone, root trusted", "server.example", leaf_only, signature, true, ""},
      {"flipped signature", "server.example", good.chain(), flipped, false,
       "server config signature invalid"},
      {"signature over another config", "server.example", good.chain(),
       good.SignServerConfig("another config"), false, "server config signature invalid"},
      {"no signature", "server.example", good.chain(), "", false,
       "server config signature missing"},
      {"untrusted chain", "server.example", stranger->chain(), stranger->SignServerConfig(kConfig),
       false, "certificate chain not trusted"},
      {"expired", "server.example", expired_leaf->chain(), expired_leaf->SignServerConfig(kConfig),
       false, "certificate expired or not yet valid"},
      {"not yet valid", "server.example", future_leaf->chain(),
       future_leaf->SignServerConfig(kConfig), false, "certificate expired or not yet valid"},
      {"wrong host", "other.example", good.chain(), signature, false,
       "certificate does not match other.example"},
      {"wrong address", "127.0.0.2", good.chain(), signature, false,
       "certificate does not match 127.0.0.2"},
      {"no chain", "server.example", {}, signature, false, "certificate chain missing"},
      {"garbage", "server.example", garbage, signature, false, "certificate unparsable"},
      {"trailing bytes", "server.example", trailing, signature, false, "certificate unparsable"},
  };
}

void ExpectProofCases(ProofVerifier* verifier) {
  for (const ProofCase& c : ProofCases()) {
    SCOPED_TRACE(c.name);
    std::string detail;
    EXPECT_EQ(verifier->VerifyProof(c.host, kConfig, c.chain, c.signature, &detail), c.ok);
    if (!c.ok) EXPECT_EQ(detail.rfind(c.detail, 0), 0u) << detail;
  }
}

TEST(X509ProofVerifierTest, ChecksChainHostValidityAndSignature) {
  ExpectProofCases(NewTestProofVerifier().get());
}

TEST(X509ProofVerifierTest, TrustedRootsComeFromAPemFileOrTheSystem) {
  std::string error;
  EXPECT_EQ(X509ProofVerifier::FromPemFile("/nonexistent/roots.pem", &error), nullptr);
  EXPECT_EQ(error, "cannot read trusted roots from /nonexistent/roots.pem");
  EXPECT_EQ(X509ProofVerifier::FromPem("no pem here", &error), nullptr);
  EXPECT_EQ(error, "no trusted root certificate");

  ScopedTrustedTestRoots roots;
  std::unique_ptr<X509ProofVerifier> from_file =
      X509ProofVerifier::FromPemFile(roots.path(), &error);
  ASSERT_NE(from_file, nullptr) << error;
  const TestProofSource& good = DefaultTestProofSource();
  std::string detail;
  EXPECT_TRUE(from_file->VerifyProof("server.example", kConfig, good.chain(),
                                     good.SignServerConfig(kConfig), &detail))
      << detail;

  // Our test root is in no system store.
  std::unique_ptr<X509ProofVerifier> system = X509ProofVerifier::WithSystemRoots(&error);
  ASSERT_NE(system, nullptr) << error;
  EXPECT_FALSE(system->VerifyProof("server.example", kConfig, good.chain(),
                                   good.SignServerConfig(kConfig), &detail));
  EXPECT_EQ(detail.rfind("certificate chain not trusted", 0), 0u) << detail;
}

// Verifiers of the system's roots share one store: each keeps it while it lives, whichever goes
// first, on any thread.
TEST(X509ProofVerifierTest, SystemRootVerifiersKeepTheirSharedStore) {
  const TestProofSource& good = DefaultTestProofSource();
  const std::string signature = good.SignServerConfig(kConfig);
  auto expect_untrusted = [&](ProofVerifier* verifier) {
    std::string detail;
    EXPECT_FALSE(
        verifier->VerifyProof("server.example", kConfig, good.chain(), signature, &detail));
    EXPECT_EQ(detail.rfind("certificate chain not trusted", 0), 0u) << detail;
  };
  std::string error;
  std::unique_ptr<X509ProofVerifier> first = X509ProofVerifier::WithSystemRoots(&error);
  ASSERT_NE(first, nullptr) << error;
  std::unique_ptr<X509ProofVerifier> second = X509ProofVerifier::WithSystemRoots(&error);
  ASSERT_NE(second, nullptr) << error;
  first.reset();
  expect_untrusted(second.get());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      std::string thread_error;
      for (int i = 0; i < 5; ++i) {
        std::unique_ptr<X509ProofVerifier> verifier =
            X509ProofVerifier::WithSystemRoots(&thread_error);
        ASSERT_NE(verifier, nullptr) << thread_error;
        expect_untrusted(verifier.get());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  second.reset();
  std::unique_ptr<X509ProofVerifier> later = X509ProofVerifier::WithSystemRoots(&error);
  ASSERT_NE(later, nullptr) << error;
  expect_untrusted(later.get());
}

// Certificates decoded once serve every later verifier; a full store of them turns over without
// changing any answer.
TEST(X509ProofVerifierTest, DecodedCertificatesServeLaterVerifiersUnchanged) {
  std::vector<std::unique_ptr<TestProofSource>> leaves;
  for (int i = 0; i < 80; ++i) leaves.push_back(DefaultTestAuthority().Issue());
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first pass" : "second pass");
    std::unique_ptr<ProofVerifier> verifier = NewTestProofVerifier();
    ExpectProofCases(verifier.get());
    for (const auto& leaf : leaves) {
      std::string detail;
      ASSERT_TRUE(verifier->VerifyProof("server.example", kConfig, leaf->chain(),
                                        leaf->SignServerConfig(kConfig), &detail))
          << detail;
      // One leaf's signature does not pass for another's certificate.
      EXPECT_FALSE(verifier->VerifyProof("server.example", kConfig, leaf->chain(),
                                         DefaultTestProofSource().SignServerConfig(kConfig),
                                         &detail));
    }
  }
}

// Clients on threads of their own verify the same chains at once, through the shared decoded
// certificates, while new ones push old ones out.
TEST(X509ProofVerifierTest, VerifiersOnSeveralThreadsShareDecodedCertificates) {
  const TestProofSource& good = DefaultTestProofSource();
  const std::string signature = good.SignServerConfig(kConfig);
  std::vector<std::unique_ptr<TestProofSource>> leaves;
  for (int i = 0; i < 40; ++i) leaves.push_back(DefaultTestAuthority().Issue());
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::unique_ptr<ProofVerifier> verifier = NewTestProofVerifier();
      for (int i = 0; i < 40; ++i) {
        std::string detail;
        const auto& leaf = leaves[static_cast<size_t>((i + t * 10) % 40)];
        if (!verifier->VerifyProof("server.example", kConfig, good.chain(), signature, &detail) ||
            !verifier->VerifyProof("server.example", kConfig, leaf->chain(),
                                   leaf->SignServerConfig(kConfig), &detail)) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(X509ProofVerifierTest, RootsArePickedFromAmongOtherPemBlocks) {
  const std::string pem = "-----BEGIN X509 CRL-----\nAAAA\n-----END X509 CRL-----\n" +
                          DefaultTestAuthority().root_pem() +
                          "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
  std::string error;
  std::unique_ptr<X509ProofVerifier> verifier = X509ProofVerifier::FromPem(pem, &error);
  ASSERT_NE(verifier, nullptr) << error;
  const TestProofSource& good = DefaultTestProofSource();
  std::string detail;
  EXPECT_TRUE(verifier->VerifyProof("server.example", kConfig, good.chain(),
                                    good.SignServerConfig(kConfig), &detail))
      << detail;
  EXPECT_EQ(X509ProofVerifier::FromPem("-----BEGIN X509 CRL-----\nAAAA\n-----END X509 CRL-----\n",
                                       &error),
            nullptr);
  EXPECT_EQ(error, "no trusted root certificate");
}

// A chain is trusted for what it proves, not for its length or its certificates' sizes.
TEST(X509ProofVerifierTest, LongChainsAndLargeCertificatesVerify) {
  TestCertificateOptions deep;
  deep.intermediates = 10;
  TestCertificateOptions wide;
  for (int i = 0; i < 1200; ++i)
    wide.subject_alt_names += ",DNS:name" + std::to_string(i) + ".example";
  const std::unique_ptr<TestProofSource> deep_leaf = DefaultTestAuthority().Issue(deep);
  const std::unique_ptr<TestProofSource> wide_leaf = DefaultTestAuthority().Issue(wide);
  ASSERT_EQ(deep_leaf->chain().size(), 12u);
  ASSERT_GT(wide_leaf->chain()[0].size(), 16384u);
  std::vector<std::string> padded = DefaultTestProofSource().chain();
  for (int i = 0; i < 10; ++i) padded.push_back(padded.back());
  const struct {
    const char* name;
    std::vector<std::string> chain;
    std::string signature;
  } cases[] = {
      {"ten intermediates", deep_leaf->chain(), deep_leaf->SignServerConfig(kConfig)},
      {"a large leaf", wide_leaf->chain(), wide_leaf->SignServerConfig(kConfig)},
      {"extra copies of the root", padded, DefaultTestProofSource().SignServerConfig(kConfig)},
  };
  std::unique_ptr<ProofVerifier> verifier = NewTestProofVerifier();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> parsed;
    ASSERT_TRUE(ParseCertificateChain(EncodeCertificateChain(c.chain), &parsed));
    std::string detail;
    EXPECT_TRUE(verifier->VerifyProof("server.example", kConfig, parsed, c.signature, &detail))
        << detail;
  }
  // Without its intermediates the deep leaf leads nowhere.
  std::string detail;
  EXPECT_FALSE(verifier->VerifyProof("server.example", kConfig, {deep_leaf->chain()[0]},
                                     deep_leaf->SignServerConfig(kConfig), &detail));
  EXPECT_EQ(detail.rfind("certificate chain not trusted", 0), 0u) << detail;
}

TEST(CertificateChainTest, EncodesAndRefusesMalformedLists) {
  const std::vector<std::string> chain = {"leaf", std::string(300, 'i')};
  const std::string encoded = EncodeCertificateChain(chain);
  EXPECT_EQ(encoded.substr(0, 7), std::string("\0\0\x04leaf", 7));
  std::vector<std::string> parsed;
  ASSERT_TRUE(ParseCertificateChain(encoded, &parsed));
  EXPECT_EQ(parsed, chain);

  // Any number of entries, of any length the three bytes can give.
  std::vector<std::string> long_chain(40, "c");
  long_chain.push_back(std::string(0xffffff, 'L'));
  ASSERT_TRUE(ParseCertificateChain(EncodeCertificateChain(long_chain), &parsed));
  EXPECT_EQ(parsed, long_chain);

  const struct {
    const char* name;
    std::string encoded;
  } bad[] = {
      {"empty", ""},
      {"short length", std::string("\0\0", 2)},
      {"empty entry", std::string("\0\0\0", 3)},
      {"entry past the end", std::string("\0\0\x05leaf", 7)},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    parsed = {"stale"};
    EXPECT_FALSE(ParseCertificateChain(c.encoded, &parsed));
    EXPECT_TRUE(parsed.empty());
  }
  // Every truncation fails but the one that ends right after the first entry.
  for (size_t n = 0; n < encoded.size(); ++n) {
    if (n == 7) continue;
    EXPECT_FALSE(ParseCertificateChain(base::StringPiece(encoded.data(), n), &parsed)) << n;
  }
}

}  // namespace
}  // namespace test
}  // namespace net
