/*
 * Builds two small certificate chains in memory and writes the parts a test needs as PEM files.
 * issue() makes a key and a certificate, signed by the given issuer or by itself, and the
 * constructor calls it for each root before the leaves below it. The OpenSSL objects are freed
 * once the files are written; the files last as long as the TestCertificates object.
 */
#include "livenet/test_tools/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace livenet_test {
namespace {

struct Issued {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
};

EVP_PKEY* newKey() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("key generation failed");
  return key;
}

// The context tells OpenSSL which certificates are issuer and subject. X509_add_ext stores a copy,
// so the extension made here is still ours to free.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("extension failed");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `name`; self-signed when `issuer` is null.
Issued issue(const char* name, const Issued* issuer, const char* san, long serial) {
  Issued out;
  out.key = newKey();
  out.cert = X509_new();
  // The field counts from zero: 2 means X.509 version 3, which extensions require.
  X509_set_version(out.cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(out.cert), serial);
  // Valid from an hour ago, which tolerates a small clock difference, until a day from now.
  X509_gmtime_adj(X509_getm_notBefore(out.cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(out.cert), 86400);
  X509_set_pubkey(out.cert, out.key);
  X509_NAME* subject = X509_get_subject_name(out.cert);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
  // For a root this is the certificate itself, so its subject must already be filled in when it is
  // copied as the issuer name. san is used only for leaves and may be null for a root.
  X509* issuerCert = issuer ? issuer->cert : out.cert;
  X509_set_issuer_name(out.cert, X509_get_subject_name(issuerCert));
  if (issuer) {
    addExtension(out.cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(out.cert, issuerCert, NID_subject_alt_name, san);
  } else {
    addExtension(out.cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(out.cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  // Signing comes last because the signature covers the fields and extensions set above.
  if (!X509_sign(out.cert, issuer ? issuer->key : out.key, EVP_sha256())) {
    throw std::runtime_error("signing failed");
  }
  return out;
}

void writeCert(const std::string& path, X509* cert) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f || !PEM_write_X509(f, cert)) throw std::runtime_error("cannot write " + path);
  std::fclose(f);
}

void writeKey(const std::string& path, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "w");
  // No cipher and no passphrase callback: the key is written unencrypted, so a server can load it
  // without a prompt.
  if (!f || !PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr)) {
    throw std::runtime_error("cannot write " + path);
  }
  std::fclose(f);
}

// The certificate holds its own reference to the key, so both are released separately.
void release(Issued& issued) {
  X509_free(issued.cert);
  EVP_PKEY_free(issued.key);
}

}  // namespace

TestCertificates::TestCertificates() {
  // mkdtemp replaces the X characters in place, so this must be a writable array.
  char pattern[] = "/tmp/livenet-certs-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  dir = pattern;
  root = dir + "/root.pem";
  localhost_cert = dir + "/localhost.pem";
  localhost_key = dir + "/localhost.key";
  other_host_cert = dir + "/other.pem";
  other_host_key = dir + "/other.key";
  untrusted_cert = dir + "/untrusted.pem";
  untrusted_key = dir + "/untrusted.key";

  Issued ca = issue("Test Root", nullptr, nullptr, 1);
  Issued local = issue("localhost", &ca, "DNS:localhost,IP:127.0.0.1", 2);
  Issued other = issue("other.example", &ca, "DNS:other.example", 3);
  // This root is never written to a file. The leaf below it carries the right names and fails only
  // on its chain, while the other.example leaf has a good chain and fails only on its name.
  Issued stranger = issue("Stranger Root", nullptr, nullptr, 4);
  Issued untrusted = issue("localhost", &stranger, "DNS:localhost,IP:127.0.0.1", 5);
  writeCert(root, ca.cert);
  writeCert(localhost_cert, local.cert);
  writeKey(localhost_key, local.key);
  writeCert(other_host_cert, other.cert);
  writeKey(other_host_key, other.key);
  writeCert(untrusted_cert, untrusted.cert);
  writeKey(untrusted_key, untrusted.key);
  for (Issued* i : {&ca, &local, &other, &stranger, &untrusted}) release(*i);
}

TestCertificates::~TestCertificates() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace livenet_test
