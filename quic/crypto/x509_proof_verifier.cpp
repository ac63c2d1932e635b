/*
 * Checks a server's proof: its certificate chain must lead to a trusted root and fit the requested
 * host, and the leaf key must have signed the server config. Chain bytes are split by
 * ParseCertificateChain into DER strings, which VerifyProof decodes and passes to OpenSSL together
 * with the verifier's root store. A factory fills that store before the verifier exists, and
 * VerifyProof does not add to it. Two things are shared across the process, each behind its own
 * mutex: the cache of decoded certificates and the store of system roots.
 */
#include "quic/crypto/x509_proof_verifier.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <list>
#include <mutex>
#include <sstream>
#include <utility>

namespace net {

namespace {

// These bytes are part of the signed message, so a change here makes every signature over the
// former label fail.
constexpr char kSignatureLabel[] = "Velacord server config signature";

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using UniqueX509 = std::unique_ptr<X509, X509Free>;

// Drops one reference; the system store lives on, because the process keeps its own.
struct StoreFree {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
using UniqueStore = std::unique_ptr<X509_STORE, StoreFree>;

struct StoreCtxFree {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};

// Frees the stack but not its certificates. VerifyProof pushes borrowed pointers that its `parsed`
// vector owns, so freeing the elements here as well would release them twice.
struct StackFree {
  void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};

struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// d2i_X509 moves `p` past the bytes it consumed, so `p` equals `der + size` just when the
// certificate fills the whole input. A failed decode can leave entries in OpenSSL's error queue,
// which the callers of ParseDer clear.
UniqueX509 DecodeDer(const unsigned char* der, size_t size) {
  const unsigned char* p = der;
  UniqueX509 cert(d2i_X509(nullptr, &p, static_cast<long>(size)));
  // Trailing bytes after the certificate are not part of anything we checked.
  if (cert != nullptr && p != der + size) cert.reset();
  return cert;
}

// Decoded certificates by their DER bytes. A client meets the same few chains (its servers'
// and its roots) on every connection, and decoding one, its key above all, costs more than
// checking its signature; a decoded certificate is immutable, so the process shares one.
class DecodedCertificates {
 public:
  // The certificate of `der`, or null when it does not decode.
  UniqueX509 Get(const unsigned char* der, size_t size) {
    // The key is the complete DER encoding, so a hit means byte-for-byte the same certificate.
    std::string key(reinterpret_cast<const char*>(der), size);
    {
      std::lock_guard<std::mutex> lock(lock_);
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
          // Most recently used first, so the oldest leaves when the list is full.
          entries_.splice(entries_.begin(), entries_, it);
          // The caller gets a reference of its own, so the certificate stays valid after its entry
          // is dropped from the list.
          X509_up_ref(it->second.get());
          return UniqueX509(it->second.get());
        }
      }
    }
    // Decoding runs outside the lock so that a slow decode does not hold up other threads. Two
    // threads may therefore decode and insert the same certificate; the duplicate merely takes a
    // slot until it falls off the end. Failures are not cached.
    UniqueX509 cert = DecodeDer(der, size);
    if (cert == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(lock_);
    // One reference goes to the list, the other returns to the caller in `cert`.
    X509_up_ref(cert.get());
    entries_.emplace_front(std::move(key), UniqueX509(cert.get()));
    // Each call adds one entry, so one removal restores the limit: a 65th entry pushes out the
    // last.
    if (entries_.size() > kCapacity) entries_.pop_back();
    return cert;
  }

 private:
  static constexpr size_t kCapacity = 64;
  std::mutex lock_;
  std::list<std::pair<std::string, UniqueX509>> entries_;
};

UniqueX509 ParseDer(const std::string& der) {
  // Never deleted, so it remains usable while other static objects are destroyed at exit.
  static DecodedCertificates* decoded = new DecodedCertificates();
  return decoded->Get(reinterpret_cast<const unsigned char*>(der.data()), der.size());
}

bool IsTimeError(int error) {
  return error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID;
}

bool IsHostError(int error) {
  return error == X509_V_ERR_HOSTNAME_MISMATCH || error == X509_V_ERR_IP_ADDRESS_MISMATCH;
}

}  // namespace

// Clears `certs` on each failure too, so a caller does not see the entries that came before a bad
// one.
bool ParseCertificateChain(base::StringPiece encoded, std::vector<std::string>* certs) {
  certs->clear();
  size_t pos = 0;
  while (pos < encoded.size()) {
    if (encoded.size() - pos < 3) {
      certs->clear();
      return false;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(encoded.data() + pos);
    // Big-endian: the bytes 00 01 02 give 0 + 256 + 2 = 258.
    const size_t length = (size_t{p[0]} << 16) | (size_t{p[1]} << 8) | p[2];
    pos += 3;
    // Compared with the bytes left, not as `pos + length`, so the sum cannot overflow; `pos` never
    // exceeds the size.
    if (length == 0 || length > encoded.size() - pos) {
      certs->clear();
      return false;
    }
    certs->emplace_back(encoded.data() + pos, length);
    pos += length;
  }
  return !certs->empty();
}

// The inverse of ParseCertificateChain: a certificate of 258 bytes gets the prefix 00 01 02. The
// prefix holds 24 bits, so a certificate must be shorter than 2^24 bytes. An empty list gives an
// empty string, which the parser refuses.
std::string EncodeCertificateChain(const std::vector<std::string>& certs) {
  std::string out;
  for (const std::string& cert : certs) {
    const size_t n = cert.size();
    out.push_back(static_cast<char>((n >> 16) & 0xff));
    out.push_back(static_cast<char>((n >> 8) & 0xff));
    out.push_back(static_cast<char>(n & 0xff));
    out.append(cert);
  }
  return out;
}

std::string ServerConfigSignedData(base::StringPiece server_config) {
  std::string data(kSignatureLabel, sizeof(kSignatureLabel));  // with the terminating zero
  data.append(server_config.data(), server_config.size());
  return data;
}

// Defined here so that the header needs no OpenSSL types. The destructor is defined below it
// because unique_ptr needs the complete type to delete it.
struct X509ProofVerifier::Impl {
  UniqueStore store;
};

X509ProofVerifier::X509ProofVerifier(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X509ProofVerifier::~X509ProofVerifier() = default;

std::unique_ptr<X509ProofVerifier> X509ProofVerifier::FromPemFile(const std::string& path,
                                                                  std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read trusted roots from " + path;
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return FromPem(text.str(), error);
}

std::unique_ptr<X509ProofVerifier> X509ProofVerifier::FromPem(base::StringPiece pem,
                                                              std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->store.reset(X509_STORE_new());
  // The BIO reads `pem` in place without copying, so those bytes must outlive it.
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (impl->store == nullptr || bio == nullptr) {
    BIO_free(bio);
    *error = "out of memory";
    return nullptr;
  }
  int count = 0;
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* der = nullptr;
  long der_length = 0;
  // Each round allocates three new buffers, which the end of the loop frees. The loop stops at the
  // end of input or at the first block that cannot be read, and roots added before that point
  // still count.
  while (PEM_read_bio(bio, &name, &header, &der, &der_length) == 1) {
    // Blocks of other kinds (keys, parameters) are skipped, as the certificate reader does.
    if (std::strcmp(name, PEM_STRING_X509) == 0 || std::strcmp(name, PEM_STRING_X509_OLD) == 0) {
      UniqueX509 cert = ParseDer(
          std::string(reinterpret_cast<const char*>(der), static_cast<size_t>(der_length)));
      // The store takes its own reference. A certificate that does not decode is skipped, and
      // loading fails just when none was added.
      if (cert != nullptr && X509_STORE_add_cert(impl->store.get(), cert.get()) == 1) ++count;
    }
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(der);
  }
  BIO_free(bio);
  // Running out of PEM blocks leaves an error in the thread's queue, which a later OpenSSL caller
  // could mistake for its own.
  ERR_clear_error();
  if (count == 0) {
    *error = "no trusted root certificate";
    return nullptr;
  }
  return std::unique_ptr<X509ProofVerifier>(new X509ProofVerifier(std::move(impl)));
}

// The system's roots are loaded into one store for the process: reading and decoding the
// system's bundle takes tens of milliseconds, and every client object makes a verifier before
// it connects. A store is safe to share between threads once filled; each verifier holds a
// reference. A load that fails is tried again by the next verifier.
std::unique_ptr<X509ProofVerifier> X509ProofVerifier::WithSystemRoots(std::string* error) {
  static std::mutex lock;
  static X509_STORE* shared = nullptr;
  auto impl = std::make_unique<Impl>();
  {
    std::lock_guard<std::mutex> l(lock);
    if (shared == nullptr) {
      UniqueStore store(X509_STORE_new());
      if (store == nullptr || X509_STORE_set_default_paths(store.get()) != 1) {
        ERR_clear_error();
        *error = "cannot load the system's trusted roots";
        return nullptr;
      }
      shared = store.release();
    }
    // `shared` keeps the process's reference; this one belongs to the verifier and is dropped with
    // it.
    X509_STORE_up_ref(shared);
    impl->store.reset(shared);
  }
  return std::unique_ptr<X509ProofVerifier>(new X509ProofVerifier(std::move(impl)));
}

// Tests run from cheap to costly, and the signature is checked last, with a key that the chain
// check has already accepted. `error_details` is written on every false return and left alone on
// success.
bool X509ProofVerifier::VerifyProof(const std::string& hostname, base::StringPiece server_config,
                                    const std::vector<std::string>& certs,
                                    base::StringPiece signature, std::string* error_details) {
  if (certs.empty()) {
    *error_details = "certificate chain missing";
    return false;
  }
  if (signature.empty()) {
    *error_details = "server config signature missing";
    return false;
  }
  // Owns the certificates that the stack and the context below point to. It is declared before
  // them, so it is destroyed after them.
  std::vector<UniqueX509> parsed;
  for (const std::string& der : certs) {
    parsed.push_back(ParseDer(der));
    if (parsed.back() == nullptr) {
      ERR_clear_error();
      *error_details = "certificate unparsable";
      return false;
    }
  }
  std::unique_ptr<STACK_OF(X509), StackFree> intermediates(sk_X509_new_null());
  // The leaf at index 0 is passed separately. The others are candidates for building a path;
  // listing a certificate here does not make it trusted.
  for (size_t i = 1; i < parsed.size(); ++i) sk_X509_push(intermediates.get(), parsed[i].get());
  std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
  if (intermediates == nullptr || ctx == nullptr ||
      X509_STORE_CTX_init(ctx.get(), impl_->store.get(), parsed[0].get(), intermediates.get()) !=
          1) {
    ERR_clear_error();
    *error_details = "out of memory";
    return false;
  }
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
  // An address literal is compared with the certificate's addresses, a name with its names.
  if (X509_VERIFY_PARAM_set1_ip_asc(param, hostname.c_str()) != 1) {
    X509_VERIFY_PARAM_set1_host(param, hostname.data(), hostname.size());
  }
  if (X509_verify_cert(ctx.get()) != 1) {
    const int error = X509_STORE_CTX_get_error(ctx.get());
    ERR_clear_error();
    // The error code selects the message; the result is false in all three cases.
    if (IsTimeError(error)) {
      *error_details = "certificate expired or not yet valid";
    } else if (IsHostError(error)) {
      *error_details = "certificate does not match " + hostname;
    } else {
      *error_details =
          std::string("certificate chain not trusted: ") + X509_verify_cert_error_string(error);
    }
    return false;
  }
  // Borrowed from the leaf certificate, so it must not be freed here.
  EVP_PKEY* key = X509_get0_pubkey(parsed[0].get());
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
  const std::string data = ServerConfigSignedData(server_config);
  // Both calls must be compared with 1, because OpenSSL may report failure as 0 or as a negative
  // number.
  const bool ok =
      key != nullptr && md != nullptr &&
      EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, key) == 1 &&
      EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                       signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) == 1;
  ERR_clear_error();
  if (!ok) {
    *error_details = "server config signature invalid";
    return false;
  }
  return true;
}

}  // namespace net
