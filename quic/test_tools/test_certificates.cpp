/*
 * Builds an EC certificate hierarchy in memory with OpenSSL, for a server to prove itself with and
 * a client to check against. An authority holds a self-signed root; Issue puts intermediates and a
 * leaf under it and returns the leaf's key with its DER chain, while root_pem and NewVerifier give
 * the checking side the same root. Certificates are created unsigned, then given extensions, then
 * signed, and that order has to hold because the signature covers the extensions. A failed Require
 * ends the process, so callers get no error result.
 */
#include "quic/test_tools/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "quic/base/logging.h"
#include "quic/core/quic_flags.h"
#include "quic/crypto/x509_proof_verifier.h"

namespace net {
namespace test {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using UniquePkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using UniqueX509 = std::unique_ptr<X509, X509Free>;

// Test set-up that cannot go on without its certificates stops the test process.
void Require(bool ok, const char* what) {
  if (!ok) {
    QUIC_LOG(ERROR) << "test certificates: " << what;
    std::abort();
  }
}

UniquePkey NewKey() {
  UniquePkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Require(key != nullptr, "key generation failed");
  return key;
}

// Builds one extension from OpenSSL's text form, with the subject and issuer as context for values
// worked out from them, such as the "hash" key identifier. The subject's public key must therefore
// already be set.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  // X509_add_ext stores a copy, so the extension made here is still ours to free.
  Require(ext != nullptr && X509_add_ext(cert, ext, -1) == 1, "bad extension");
  X509_EXTENSION_free(ext);
}

// A null issuer makes the certificate its own issuer by name. The validity bounds are offsets in
// seconds from now, so a valid_from of -3600 means valid since an hour ago.
UniqueX509 MakeCertificate(const std::string& common_name, EVP_PKEY* key, X509* issuer,
                           EVP_PKEY* issuer_key, long valid_from, long valid_until) {
  UniqueX509 cert(X509_new());
  Require(cert != nullptr, "out of memory");
  // The field counts from zero: 2 is X.509 version 3, the version that permits extensions.
  X509_set_version(cert.get(), 2);
  uint64_t serial;
  Require(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof(serial)) == 1, "rand");
  ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), serial >> 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), valid_from);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), valid_until);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
  X509_set_pubkey(cert.get(), key);
  return cert;
}

std::string ToDer(X509* cert) {
  unsigned char* der = nullptr;
  // With a null output pointer OpenSSL allocates the buffer itself, hence the OPENSSL_free after
  // the copy.
  const int n = i2d_X509(cert, &der);
  Require(n > 0, "DER encoding failed");
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  return out;
}

// What `write` puts into a memory BIO, as text.
template <typename Write>
std::string Pem(Write write) {
  BIO* bio = BIO_new(BIO_s_mem());
  Require(bio != nullptr && write(bio), "PEM encoding");
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(n));
  BIO_free(bio);
  return pem;
}

}  // namespace

struct TestProofSource::Key {
  UniquePkey pkey;
};

TestProofSource::TestProofSource(std::unique_ptr<Key> key, std::vector<std::string> chain)
    : key_(std::move(key)), chain_(std::move(chain)) {}
TestProofSource::~TestProofSource() = default;

// What is signed is the output of ServerConfigSignedData, not the bare config. EVP_DigestSign runs
// twice: without a buffer it reports the largest possible size, and with one it signs and sets the
// real length.
std::string TestProofSource::SignServerConfig(base::StringPiece server_config) const {
  const std::string data = ServerConfigSignedData(server_config);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  size_t length = 0;
  Require(ctx != nullptr &&
              EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key_->pkey.get()) == 1 &&
              EVP_DigestSign(ctx, nullptr, &length,
                             reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1,
          "signing failed");
  std::string signature(length, '\0');
  Require(EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                         reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1,
          "signing failed");
  EVP_MD_CTX_free(ctx);
  // A DER-encoded ECDSA signature varies in length: for P-256 the bound is 72 bytes, while a given
  // signature may take 70 or 71, and the spare bytes have to go.
  signature.resize(length);
  return signature;
}

std::string TestProofSource::private_key_pem() const {
  return Pem([&](BIO* bio) {
    return PEM_write_bio_PrivateKey(bio, key_->pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) ==
           1;
  });
}

struct TestCertificateAuthority::State {
  UniquePkey key;
  UniqueX509 root;
};

TestCertificateAuthority::TestCertificateAuthority() : state_(std::make_unique<State>()) {
  state_->key = NewKey();
  state_->root = MakeCertificate("Velacord test root", state_->key.get(), nullptr,
                                 state_->key.get(), -86400, 30 * 86400);
  AddExtension(state_->root.get(), state_->root.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(state_->root.get(), state_->root.get(), NID_key_usage,
               "critical,keyCertSign,cRLSign");
  AddExtension(state_->root.get(), state_->root.get(), NID_subject_key_identifier, "hash");
  Require(X509_sign(state_->root.get(), state_->key.get(), EVP_sha256()) > 0, "root signing");
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

std::string TestCertificateAuthority::root_pem() const {
  return Pem([&](BIO* bio) { return PEM_write_bio_X509(bio, state_->root.get()) == 1; });
}

// Walks down from the root, with issuer and issuer_key naming whoever signs the next certificate.
// With two intermediates the root signs number 1, number 1 signs number 2, and number 2 signs the
// leaf; with none, the root signs the leaf directly.
std::unique_ptr<TestProofSource> TestCertificateAuthority::Issue(
    const TestCertificateOptions& options) const {
  std::vector<UniquePkey> ca_keys;
  std::vector<UniqueX509> cas;
  X509* issuer = state_->root.get();
  EVP_PKEY* issuer_key = state_->key.get();
  for (int i = 0; i < options.intermediates; ++i) {
    ca_keys.push_back(NewKey());
    // Intermediates expire a fixed day from now; the validity in the options applies to the leaf
    // alone.
    cas.push_back(MakeCertificate("Velacord test intermediate " + std::to_string(i + 1),
                                  ca_keys.back().get(), issuer, issuer_key, -3600, 86400));
    X509* ca = cas.back().get();
    AddExtension(ca, issuer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(ca, issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
    Require(X509_sign(ca, issuer_key, EVP_sha256()) > 0, "intermediate signing");
    // These raw pointers refer to the OpenSSL objects, which stay put when the vectors grow and
    // their unique_ptrs move.
    issuer = ca;
    issuer_key = ca_keys.back().get();
  }
  auto key = std::make_unique<TestProofSource::Key>();
  key->pkey = NewKey();
  UniqueX509 leaf = MakeCertificate("Velacord test server", key->pkey.get(), issuer, issuer_key,
                                    options.valid_from, options.valid_until);
  AddExtension(leaf.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(leaf.get(), issuer, NID_ext_key_usage, "serverAuth");
  AddExtension(leaf.get(), issuer, NID_subject_alt_name, options.subject_alt_names);
  Require(X509_sign(leaf.get(), issuer_key, EVP_sha256()) > 0, "leaf signing");
  std::vector<std::string> chain = {ToDer(leaf.get())};
  // For two intermediates the finished chain is leaf, number 2, number 1, root.
  for (auto it = cas.rbegin(); it != cas.rend(); ++it) chain.push_back(ToDer(it->get()));
  chain.push_back(ToDer(state_->root.get()));
  return std::unique_ptr<TestProofSource>(new TestProofSource(std::move(key), std::move(chain)));
}

std::unique_ptr<ProofVerifier> TestCertificateAuthority::NewVerifier() const {
  std::string error;
  std::unique_ptr<ProofVerifier> verifier = X509ProofVerifier::FromPem(root_pem(), &error);
  Require(verifier != nullptr, "verifier set-up failed");
  return verifier;
}

ScopedTrustedTestRoots::ScopedTrustedTestRoots() : saved_(FLAGS_quic_trusted_roots_file) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velacord-roots-XXXXXX";
  // mkdtemp replaces the Xs in place, so dir_ can be taken from pattern only afterwards.
  Require(mkdtemp(pattern.data()) != nullptr, "cannot make a temporary directory");
  dir_ = pattern;
  path_ = dir_ + "/roots.pem";
  std::ofstream out(path_, std::ios::binary);
  out << DefaultTestAuthority().root_pem();
  Require(static_cast<bool>(out), "cannot write the trusted roots");
  FLAGS_quic_trusted_roots_file = path_;
}

ScopedTrustedTestRoots::~ScopedTrustedTestRoots() {
  // The flag goes back before its file disappears, and the file goes before the directory, since
  // rmdir removes only empty ones.
  FLAGS_quic_trusted_roots_file = saved_;
  std::remove(path_.c_str());
  rmdir(dir_.c_str());
}

const TestCertificateAuthority& DefaultTestAuthority() {
  // Created once, on the first call, and not destroyed, so the reference stays valid even during
  // static destruction at exit.
  static const TestCertificateAuthority* authority = new TestCertificateAuthority();
  return *authority;
}

const TestProofSource& DefaultTestProofSource() {
  static const TestProofSource* source = DefaultTestAuthority().Issue().release();
  return *source;
}

}  // namespace test
}  // namespace net
