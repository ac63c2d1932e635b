#pragma once
// Certificates made at test start with OpenSSL: a root, a leaf for "localhost" and 127.0.0.1
// signed by it, a leaf for another host signed by it, and a leaf for "localhost" signed by a
// second root that nobody trusts. Files (PEM) in a fresh directory, removed at the end.
#include <string>

namespace livenet_test {

struct TestCertificates {
  TestCertificates();
  ~TestCertificates();

  std::string dir;
  std::string root;             // the trusted root, for SSL_CERT_FILE
  std::string localhost_cert;   // leaf: DNS localhost, IP 127.0.0.1
  std::string localhost_key;
  std::string other_host_cert;  // leaf: DNS other.example
  std::string other_host_key;
  std::string untrusted_cert;   // leaf for localhost under an untrusted root
  std::string untrusted_key;
};

}  // namespace livenet_test
