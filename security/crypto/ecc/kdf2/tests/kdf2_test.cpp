/*
 * Checks the key-derivation wrappers against independent implementations: the openssl command line
 * for X9.63 and a short Python model of HashBytes for IBCS. The table-driven tests look a wrapper
 * up by digest NID, derive into a buffer of the requested length and compare its hex with what the
 * tool prints. The remaining tests pin the edges: an empty request, a digest outside the table,
 * one the installed OpenSSL may lack, and a failed allocation. The comparisons run external
 * programs, so openssl and python3 have to be installed.
 */
#include "security/crypto/ecc/kdf2/kdf2.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <algorithm>
#include <cstring>

#include "security/tests/cli_reference.h"
#include "security/tests/crypto_memory.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::hex;
using testing::run;

// The openssl tool prints upper-case pairs split by colons and ends with a newline. "AB:0C\n"
// becomes "ab0c" here, the form in which the derived bytes are compared.
std::string cliHex(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ':' || c == '\n'; }),
          s.end());
  for (char& c : s) c = static_cast<char>(std::tolower(c));
  return s;
}

TEST(Kdf2Test, X963MatchesOpensslKdfForEveryDigest) {
  const struct {
    int nid;
    const char* cli;
    bool legacy;
  } digests[] = {
      {NID_md5, "MD5", false},
      {NID_sha1, "SHA1", false},
      {NID_ripemd160, "RIPEMD160", true},
      {NID_sha256, "SHA256", false},
      {NID_sha384, "SHA384", false},
      {NID_sha512, "SHA512", false},
      {NID_sha224, "SHA224", false},
      {NID_whirlpool, "WHIRLPOOL", true},
      {NID_blake2b512, "BLAKE2B-512", false},
      {NID_blake2s256, "BLAKE2S-256", false},
      {NID_sm3, "SM3", false},
  };
  const Bytes z = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x10, 0xAB};
  for (const auto& d : digests) {
    // The lengths cover a partial block, a whole one and several with a cut tail. SHA-256 fills 40
    // bytes as 32 + 8 and 100 bytes as three blocks and 4 bytes, while MD5 needs seven 16-byte
    // blocks for 100.
    for (size_t len : {1u, 32u, 40u, 100u}) {
      SCOPED_TRACE(std::string(d.cli) + " " + std::to_string(len));
      const KdfFunction f = KDF_get_x9_63(d.nid);
      ASSERT_NE(f, nullptr);
      Bytes out(len);
      size_t n = len;
      ASSERT_EQ(f(z.data(), z.size(), out.data(), &n), out.data());
      EXPECT_EQ(n, len);
      // Naming a provider on the command line stops the default one from loading by itself, so
      // both are named.
      const std::string providers = d.legacy ? " -provider legacy -provider default" : "";
      const std::string expected =
          cliHex(run("openssl kdf" + providers + " -keylen " + std::to_string(len) +
                     " -kdfopt digest:" + d.cli + " -kdfopt hexsecret:" + hex(z) + " X963KDF"));
      EXPECT_EQ(hex(out), expected);
    }
  }
}

// Debian builds OpenSSL without MDC-2; where it is missing, both wrappers
// report a digest failure instead of deriving anything.
TEST(Kdf2Test, Mdc2DerivesOnlyWhereTheDigestExists) {
  const Bytes z = {1, 2, 3};
  Bytes out(20);
  size_t n = 20;
  // The wrapper loads the legacy provider first; only then can the digest be looked up.
  void* x963 = x963_mdc2kdf(z.data(), 3, out.data(), &n);
  void* ibcs = ibcs_mdc2kdf(z.data(), 3, out.data(), &n);
  EVP_MD* mdc2 = EVP_MD_fetch(nullptr, "MDC2", nullptr);
  EXPECT_EQ(x963, mdc2 ? out.data() : nullptr);
  EXPECT_EQ(ibcs, mdc2 ? out.data() : nullptr);
  EVP_MD_free(mdc2);
}

TEST(Kdf2Test, X963BlocksAndEmptyRequests) {
  const Bytes z = {9, 9, 9};
  Bytes forty(40), thirtyTwo(32, 0xEE);
  size_t n = 40;
  ASSERT_NE(x963_sha256kdf(z.data(), 3, forty.data(), &n), nullptr);
  n = 32;
  ASSERT_NE(x963_sha256kdf(z.data(), 3, thirtyTwo.data(), &n), nullptr);
  // The requested length does not enter the hash, so a shorter request yields a prefix of a longer
  // one. The 0xEE fill keeps a buffer that was never written from matching.
  EXPECT_TRUE(std::equal(thirtyTwo.begin(), thirtyTwo.end(), forty.begin()));
  unsigned char untouched[4] = {1, 2, 3, 4};
  // An empty request succeeds: it returns the output pointer, since null is kept for failure, and
  // leaves the buffer alone.
  n = 0;
  EXPECT_EQ(x963_sha256kdf(z.data(), 3, untouched, &n), untouched);
  EXPECT_EQ(untouched[0], 1);
  // SHA-512/256 has a valid OpenSSL NID but no entry in the table, so both lookups must refuse it.
  EXPECT_EQ(KDF_get_x9_63(NID_sha512_256), nullptr);
  EXPECT_EQ(KDF_get_ibcs(NID_sha512_256), nullptr);
  EXPECT_EQ(KDF_get_x9_63(0), nullptr);
  EXPECT_EQ(ERR_load_KDF2_strings(), 1);
  EXPECT_EQ(ERR_load_KDF2_strings(), 1);
}

// Without a digest context nothing is derived, even for an empty request,
// and the allocation failure (reason 65) is pushed for "x963_kdf".
TEST(Kdf2Test, X963WithoutADigestContextFailsWithTheAllocationReason) {
  ASSERT_TRUE(testing::cryptoMemoryHooked());
  const Bytes z = {9, 9, 9};
  Bytes out(40, 0xEE);
  for (size_t requested : {size_t{40}, size_t{0}}) {
    SCOPED_TRACE(requested);
    // This complete run fetches the digest beforehand, so that the allocation failing below is the
    // context's and not one made by the lookup.
    size_t n = 40;
    ASSERT_NE(x963_sha256kdf(z.data(), 3, out.data(), &n), nullptr);  // lookups made
    std::fill(out.begin(), out.end(), 0xEE);
    // ERR_get_error returns the oldest entry, so the queue has to be empty before the failing
    // call.
    ERR_clear_error();
    n = requested;
    testing::failCryptoAllocation(1);
    EXPECT_EQ(x963_sha256kdf(z.data(), 3, out.data(), &n), nullptr);
    testing::failCryptoAllocation(0);
    const unsigned long e = ERR_get_error();
    EXPECT_EQ(ERR_GET_LIB(e), 53);
    EXPECT_EQ(ERR_GET_REASON(e), 65);
    EXPECT_EQ(out[0], 0xEE);
  }
}

TEST(Kdf2Test, IbcsHashBytesMatchesRfc5091) {
  const struct {
    int nid;
    const char* py;
  } digests[] = {{NID_sha1, "sha1"},          {NID_sha256, "sha256"},      {NID_sha512, "sha512"},
                 {NID_blake2b512, "blake2b"}, {NID_blake2s256, "blake2s"}, {NID_md5, "md5"}};
  const Bytes input = {'i', 'd', 'e', 'n', 't', 'i', 't', 'y'};
  for (const auto& d : digests) {
    // With SHA-512 the 130 bytes are two blocks and 2 bytes. With SHA-1 the three lengths take
    // one, two and seven blocks.
    for (size_t len : {20u, 33u, 130u}) {
      SCOPED_TRACE(std::string(d.py) + " " + std::to_string(len));
      Bytes out(len);
      size_t n = len;
      ASSERT_EQ(KDF_get_ibcs(d.nid)(input.data(), input.size(), out.data(), &n), out.data());
      // In the model h starts as zero bytes of the digest's length. Each round replaces h by its
      // own hash and appends H(h ‖ t), where t is the hash of the input, and the result is cut to
      // the requested length.
      const std::string expected =
          run("python3 -c \"import hashlib,sys\n"
              "H=lambda b: hashlib.new(sys.argv[1], b).digest()\n"
              "l=len(H(b'')); t=H(bytes.fromhex(sys.argv[2])); h=bytes(l); r=b''\n"
              "while len(r) < int(sys.argv[3]):\n"
              "  h=H(h); r+=H(h+t)\n"
              "sys.stdout.write(r[:int(sys.argv[3])].hex())\" " +
              std::string(d.py) + " " + hex(input) + " " + std::to_string(len));
      EXPECT_EQ(hex(out), expected);
    }
  }
  // With SHA-1 and 20 bytes: Hash(Hash(20 zero bytes) ‖ Hash(input)).
  Bytes out(20);
  // Twenty bytes are exactly one SHA-1 block, so the expected value can be written without the
  // loop of the model above.
  size_t n = 20;
  ASSERT_NE(ibcs_sha1kdf(input.data(), input.size(), out.data(), &n), nullptr);
  const std::string direct =
      run("python3 -c \"import hashlib; s=hashlib.sha1; "
          "print(s(s(bytes(20)).digest()+s(b'identity').digest()).hexdigest(), end='')\"");
  EXPECT_EQ(hex(out), direct);
  // Whirlpool comes through the legacy provider.
  n = 20;
  EXPECT_NE(ibcs_whirlpoolkdf(input.data(), input.size(), out.data(), &n), nullptr);
}

}  // namespace
}  // namespace qzca
