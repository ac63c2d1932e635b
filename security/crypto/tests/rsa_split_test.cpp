/*
 * Checks RSA with a private exponent split into two factors, d1 and d2, and RSA with whole DER
 * keys. CliKey has the openssl command make a key, splits it and wraps the split calls, so
 * signatures and cipher texts can cross between this code and the command line in both directions.
 * modExp supplies the raw power operation, which lets tests build padded blocks by hand and see
 * how they are refused. Success is not one value throughout: split signing and encryption return
 * 1, while split verification and decryption return 0.
 */
#include "security/crypto/rsa_split.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>
#include <string>

#include "security/crypto/digest.h"
#include "security/qzca_codes.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::run;
using testing::ScratchDir;
using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using BnPtr = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

// Returns the number as big-endian bytes without leading zeros, so d can come out shorter than n.
// OpenSSL allocates b because it starts null, and it is freed here after the copy.
Bytes param(const EVP_PKEY* k, const char* name) {
  BIGNUM* b = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(k, name, &b), 1);
  Bytes out(static_cast<size_t>(BN_num_bytes(b)));
  BN_bn2bin(b, out.data());
  BN_free(b);
  return out;
}

BnPtr bnOf(const Bytes& b) {
  return BnPtr(BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr), BN_free);
}

// x^exp mod n over big-endian values, as k bytes.
Bytes modExp(const Bytes& x, const Bytes& exp, const Bytes& n) {
  BN_CTX* ctx = BN_CTX_new();
  BnPtr r(BN_new(), BN_free);
  // The temporaries from bnOf live until the end of this statement, which is just long enough for
  // the raw pointers taken from them.
  BN_mod_exp(r.get(), bnOf(x).get(), bnOf(exp).get(), bnOf(n).get(), ctx);
  BN_CTX_free(ctx);
  Bytes out(n.size());
  // Padding on the left to the size of n keeps a small result at full block width; without it the
  // bytes would shift and the length would change.
  BN_bn2binpad(r.get(), out.data(), static_cast<int>(out.size()));
  return out;
}

// An RSA key made by the command line, kept as PEM for later CLI calls.
struct CliKey {
  ScratchDir dir;
  std::string pem;
  // A unique_ptr with a function pointer as its deleter has no default constructor, so the deleter
  // is named here and reset() later fills in the key.
  Pkey key{nullptr, EVP_PKEY_free};
  Bytes n, e, d, d1, d2;

  explicit CliKey(int bits) {
    pem = (dir.path() / "k.pem").string();
    run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + std::to_string(bits) +
        " -out " + pem + " 2>/dev/null");
    FILE* f = fopen(pem.c_str(), "r");
    key.reset(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    fclose(f);
    n = param(key.get(), OSSL_PKEY_PARAM_RSA_N);
    e = param(key.get(), OSSL_PKEY_PARAM_RSA_E);
    d = param(key.get(), OSSL_PKEY_PARAM_RSA_D);
    // Each factor gets room for as many bytes as n, then is cut to the length the split reports,
    // because a factor may have leading zeros that are not returned.
    d1.resize(n.size());
    d2.resize(n.size());
    int l1 = 0, l2 = 0;
    EXPECT_EQ(rsa_split_PrivateKey(bits, key.get(), d1.data(), &l1, d2.data(), &l2), 0);
    d1.resize(static_cast<size_t>(l1));
    d2.resize(static_cast<size_t>(l2));
    run("openssl pkey -in " + pem + " -pubout -out " + pubPem());
  }
  std::string pubPem() const { return (dir.path() / "pub.pem").string(); }
  // Signs with n, d1 and d2, leaving d out, so a signature that matches the command line's proves
  // that the two factors together act as d. len goes in as the capacity and must come back as the
  // size of n.
  Bytes sign(int digestId, const Bytes& msg) const {
    Bytes sig(n.size());
    int len = static_cast<int>(sig.size());
    EXPECT_EQ(rsa_splite_sign(digestId, msg.data(), static_cast<int>(msg.size()), n.data(),
                              static_cast<int>(n.size()), d1.data(), static_cast<int>(d1.size()),
                              d2.data(), static_cast<int>(d2.size()), sig.data(), &len),
              1);
    EXPECT_EQ(len, static_cast<int>(n.size()));
    return sig;
  }
  // Returns 0 for a match and -1 for a refusal, the reverse of what the 1 from signing suggests.
  int verify(int digestId, const Bytes& msg, const Bytes& sig) const {
    return rsa_splite_verify(digestId, msg.data(), static_cast<int>(msg.size()), sig.data(),
                             static_cast<int>(sig.size()), n.data(), static_cast<int>(n.size()),
                             e.data(), static_cast<int>(e.size()));
  }
  // The return code goes out through rc instead of being checked here, so tests can also pass
  // messages that must be refused.
  Bytes encrypt(const Bytes& msg, int* rc) const {
    Bytes c(n.size());
    int len = static_cast<int>(c.size());
    *rc = rsa_splite_public_encrypt(msg.data(), static_cast<int>(msg.size()), n.data(),
                                    static_cast<int>(n.size()), e.data(),
                                    static_cast<int>(e.size()), c.data(), &len);
    return c;
  }
  // The message, or no bytes with *outLen = -1 for a broken padding.
  Bytes decrypt(const Bytes& c, int* outLen) const {
    Bytes m(n.size());
    *outLen = static_cast<int>(m.size());
    EXPECT_EQ(rsa_splite_private_decrypt(c.data(), static_cast<int>(c.size()), n.data(),
                                         static_cast<int>(n.size()), d1.data(),
                                         static_cast<int>(d1.size()), d2.data(),
                                         static_cast<int>(d2.size()), m.data(), outLen),
              0);
    // An empty message and a broken padding both end as no bytes, so a caller has to read outLen,
    // 0 or -1, to tell them apart.
    m.resize(*outLen > 0 ? static_cast<size_t>(*outLen) : 0);
    return m;
  }
};

// Whatever is neither MD5 nor SHA-1 becomes sha256, so this fits just the three digests the
// signing test loops over.
const char* cliDigest(int id) {
  return id == kDigestMd5 ? "md5" : id == kDigestSha1 ? "sha1" : "sha256";
}

TEST(RsaSplitTest, ImportedKeySignsLikeTheCommandLine) {
  CliKey k(1024);
  ScratchDir dir;
  for (int id : {kDigestMd5, kDigestSha1, kDigestSha256}) {
    SCOPED_TRACE(id);
    const Bytes msg = testing::randomBytes(100);
    const auto msgFile = dir.write("m", msg);
    const auto sigFile = dir.path() / "s";
    // dgst hashes and pads exactly as PKCS#1 v1.5 signing with d does.
    run(std::string("openssl dgst -") + cliDigest(id) + " -sign " + k.pem + " -out " +
        sigFile.string() + " " + msgFile.string());
    const Bytes ours = k.sign(id, msg);
    // PKCS#1 v1.5 signing uses no randomness, so the two signatures can be compared byte for byte
    // instead of merely being verified.
    EXPECT_EQ(ours, testing::readFile(sigFile));
    EXPECT_EQ(k.verify(id, msg, testing::readFile(sigFile)), 0);
  }
  // And with pkeyutl over the SHA-256 digest, as the host's peers sign.
  const Bytes msg = testing::randomBytes(33);
  unsigned char h[32];
  int hl = 0;
  ASSERT_EQ(HashMessage(kDigestSha256, msg.data(), 33, h, &hl), 1);
  const auto hFile = dir.write("h", Bytes(h, h + 32));
  // pkeyutl gets the finished digest and does not hash it again; digest:sha256 makes it put the
  // matching DigestInfo in front before padding.
  run("openssl pkeyutl -sign -inkey " + k.pem + " -pkeyopt digest:sha256 -in " + hFile.string() +
      " -out " + (dir.path() / "p").string());
  EXPECT_EQ(k.sign(kDigestSha256, msg), testing::readFile(dir.path() / "p"));
}

TEST(RsaSplitTest, GeneratedKeyIsASplitOfItsPrivateExponent) {
  unsigned char e[4], n[128], d[128], d1[128], d2[128];
  int el = 0, nl = 0, dl = 0, l1 = 0, l2 = 0;
  ASSERT_EQ(rsa_split_genKeyPair(1024, e, &el, n, &nl, d, &dl, d1, &l1, d2, &l2), 1);
  ASSERT_EQ(nl, 128);
  EXPECT_EQ(Bytes(e, e + el), (Bytes{0x01, 0x00, 0x01}));
  const Bytes N(n, n + nl), D(d, d + dl), D1(d1, d1 + l1), D2(d2, d2 + l2);
  // (m^d1)^d2 = m^d and (m^d)^e = m for random m: e * d1 * d2 = 1 mod phi(n).
  for (int i = 0; i < 4; ++i) {
    // 127 random bytes are below any 128-byte modulus, so raising to d and then e gives m back
    // unreduced. The result is 128 bytes wide, hence the skipped first byte in the comparison.
    Bytes m = testing::randomBytes(127);
    EXPECT_EQ(modExp(modExp(m, D1, N), D2, N), modExp(m, D, N));
    Bytes back = modExp(modExp(modExp(m, D1, N), D2, N), Bytes(e, e + el), N);
    EXPECT_EQ(Bytes(back.begin() + 1, back.end()), m);
  }
  // Rules out the trivial split where d1 is d itself and the second factor does nothing.
  EXPECT_NE(D1, D);
  // Its signatures verify with the command line on the public key.
  // The builder keeps pointers to the numbers until to_param.
  BnPtr bnN = bnOf(N), bnE = bnOf(Bytes(e, e + el));
  OSSL_PARAM_BLD* b = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_BN(b, OSSL_PKEY_PARAM_RSA_N, bnN.get());
  OSSL_PARAM_BLD_push_BN(b, OSSL_PKEY_PARAM_RSA_E, bnE.get());
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(b);
  EVP_PKEY_CTX* pc = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* pub = nullptr;
  ASSERT_EQ(EVP_PKEY_fromdata_init(pc), 1);
  // The key is built from n and e alone, so the command line verifies with nothing but the
  // generated public numbers.
  ASSERT_EQ(EVP_PKEY_fromdata(pc, &pub, EVP_PKEY_PUBLIC_KEY, params), 1);
  ScratchDir dir;
  const auto pubFile = dir.path() / "pub.pem";
  FILE* f = fopen(pubFile.c_str(), "w");
  PEM_write_PUBKEY(f, pub);
  fclose(f);
  EVP_PKEY_free(pub);
  EVP_PKEY_CTX_free(pc);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(b);
  const Bytes msg = testing::randomBytes(50);
  Bytes sig(128);
  int sl = 128;
  ASSERT_EQ(rsa_splite_sign(kDigestSha256, msg.data(), 50, n, nl, d1, l1, d2, l2, sig.data(), &sl),
            1);
  EXPECT_NE(run("openssl dgst -sha256 -verify " + pubFile.string() + " -signature " +
                dir.write("s", sig).string() + " " + dir.write("m", msg).string())
                .find("Verified OK"),
            std::string::npos);
}

TEST(RsaSplitTest, SigningRefusals) {
  CliKey k(1024);
  const Bytes msg{1, 2, 3};
  Bytes sig(128);
  auto sign = [&](int id, int cap) {
    // len is a fresh local on each call, because the signing function may write to it and would
    // otherwise spoil the capacity for the next case.
    int len = cap;
    return rsa_splite_sign(id, msg.data(), 3, k.n.data(), 128, k.d1.data(),
                           static_cast<int>(k.d1.size()), k.d2.data(),
                           static_cast<int>(k.d2.size()), sig.data(), &len);
  };
  EXPECT_EQ(sign(kDigestSm3, 128), -1);
  // The buffer must hold a full signature of 128 bytes; 127 is one short.
  EXPECT_EQ(sign(kDigestSha256, 127), -1);
  EXPECT_EQ(sign(999, 128), -1);
  // A 61-byte modulus cannot hold the 51-byte DigestInfo with its padding.
  Bytes shortN(k.n.begin(), k.n.begin() + 61);
  int len = 128;
  // PKCS#1 v1.5 needs 11 bytes around the DigestInfo: 51 + 11 = 62, one more than this modulus
  // has. This case returns 0, unlike the -1 of the refusals above.
  EXPECT_EQ(rsa_splite_sign(kDigestSha256, msg.data(), 3, shortN.data(), 61, k.d1.data(),
                            static_cast<int>(k.d1.size()), k.d2.data(),
                            static_cast<int>(k.d2.size()), sig.data(), &len),
            0);
}

TEST(RsaSplitTest, SignaturesWithALeadingZeroKeepTheirLength) {
  CliKey k(1024);
  // Signing the same message again would give the same signature, so the counter is written into
  // the message. At least about one signature in 256 starts with a zero byte, which makes 3000
  // misses in a row less likely than one in 100,000.
  for (int i = 0; i < 3000; ++i) {
    Bytes msg{static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8)};
    Bytes sig = k.sign(kDigestSha256, msg);
    if (sig[0] != 0) continue;
    EXPECT_EQ(sig.size(), 128u);
    EXPECT_EQ(k.verify(kDigestSha256, msg, sig), 0);
    return;
  }
  FAIL() << "no signature with a leading zero in 3000";
}

TEST(RsaSplitTest, VerificationRefusesWhatDoesNotMatch) {
  CliKey k(1024);
  const Bytes msg = testing::randomBytes(20);
  Bytes sig = k.sign(kDigestSha256, msg);
  EXPECT_EQ(k.verify(kDigestSha256, msg, sig), 0);
  EXPECT_EQ(k.verify(kDigestSha1, msg, sig), -1);  // another digest's prefix
  EXPECT_EQ(k.verify(kDigestSm3, msg, sig), -1);
  EXPECT_EQ(k.verify(kDigestSha256, Bytes{1}, sig), -1);
  for (size_t i : {size_t{0}, size_t{64}, size_t{127}}) {
    Bytes bad = sig;
    bad[i] ^= 0x01;
    EXPECT_EQ(k.verify(kDigestSha256, msg, bad), -1) << i;
  }
  Bytes longer = sig;
  // The leading zero leaves the number unchanged, so it is the length of 129 that gets refused.
  longer.insert(longer.begin(), 0);
  EXPECT_EQ(k.verify(kDigestSha256, msg, longer), -1);
  EXPECT_EQ(k.verify(kDigestSha256, msg, k.n), -1);  // s = n is out of range

  // Hand-made blocks signed with d: the right DigestInfo followed by a byte,
  // a MD5 DigestInfo checked as SHA-256, and only seven FF bytes.
  unsigned char h[32];
  int hl = 0;
  HashMessage(kDigestSha256, msg.data(), 20, h, &hl);
  unsigned char t[51];
  int tl = 0;
  ASSERT_EQ(der_encode_pkcs1_5_digest(kDigestSha256, h, 32, t, &tl), 1);
  // Lays out 00 01, the run of FF, a 00 separator and the tail. The three fixed bytes are why the
  // callers below subtract 3 from 128.
  auto block = [&](const Bytes& tail, size_t ffs) {
    Bytes em{0x00, 0x01};
    em.insert(em.end(), ffs, 0xff);
    em.push_back(0x00);
    em.insert(em.end(), tail.begin(), tail.end());
    return em;
  };
  Bytes trailing(t, t + tl);
  trailing.push_back(0x00);
  Bytes md5Info(t, t + 18);
  md5Info.insert(md5Info.end(), h, h + 16);
  unsigned char m5[16];
  int m5l = 0;
  HashMessage(kDigestMd5, msg.data(), 20, m5, &m5l);
  // This overwrites t and tl, so the SHA-256 DigestInfo has to be encoded again before the final
  // check.
  ASSERT_EQ(der_encode_pkcs1_5_digest(kDigestMd5, m5, 16, t, &tl), 1);
  Bytes md5Block(t, t + tl);
  // The FF runs fill each block to 128 bytes: 128 - 3 - 52 = 73 for the DigestInfo with an extra
  // byte, and 128 - 3 - 34 = 91 for the MD5 one.
  for (const Bytes& em : {block(trailing, 128 - 3 - 52), block(md5Block, 128 - 3 - 34)}) {
    ASSERT_EQ(em.size(), 128u);
    // Raising the block to d makes a signature that opens to exactly this block, so the verifier's
    // check of the content is what must refuse it.
    EXPECT_EQ(k.verify(kDigestSha256, msg, modExp(em, k.d, k.n)), -1);
  }
  // The same construction with the right tail verifies, so the cases above
  // fail for their tails alone.
  HashMessage(kDigestSha256, msg.data(), 20, h, &hl);
  der_encode_pkcs1_5_digest(kDigestSha256, h, 32, t, &tl);
  EXPECT_EQ(k.verify(kDigestSha256, msg, modExp(block(Bytes(t, t + tl), 128 - 3 - 51), k.d, k.n)),
            0);
}

TEST(RsaSplitTest, EncryptionCrossesWithTheCommandLine) {
  CliKey k(1024);
  ScratchDir dir;
  int rc = 0;
  for (size_t len : {size_t{0}, size_t{1}, size_t{117}}) {  // 117 = k - 11
    SCOPED_TRACE(len);
    const Bytes msg = testing::randomBytes(len);
    Bytes c = k.encrypt(msg, &rc);
    ASSERT_EQ(rc, 1);
    int outLen = 0;
    EXPECT_EQ(k.decrypt(c, &outLen), msg);
    EXPECT_EQ(outLen, static_cast<int>(len));
    if (len == 0) continue;
    // The plain text is random and may hold zero bytes or newlines, so od turns it into hex before
    // it is captured. Its -v option stops repeated lines from being folded into an asterisk.
    EXPECT_EQ(run("openssl pkeyutl -decrypt -inkey " + k.pem + " -in " +
                  dir.write("c", c).string() + " | od -An -v -tx1 | tr -d ' \\n'"),
              testing::hex(msg));
    run("openssl pkeyutl -encrypt -pubin -inkey " + k.pubPem() + " -in " +
        dir.write("m", msg).string() + " -out " + (dir.path() / "cc").string());
    EXPECT_EQ(k.decrypt(testing::readFile(dir.path() / "cc"), &outLen), msg);
  }
  // 118 bytes is one over the limit of 117 and gives 0, whereas 129 bytes is longer than the
  // modulus itself and gives -1.
  k.encrypt(Bytes(118), &rc);
  EXPECT_EQ(rc, 0);
  k.encrypt(Bytes(129), &rc);
  EXPECT_EQ(rc, -1);
}

TEST(RsaSplitTest, DecryptionReportsBrokenPaddingInTheLength) {
  CliKey k(1024);
  // Encrypts a block as it stands, with no padding added, so decryption sees exactly the bytes
  // laid out here.
  auto raw = [&](Bytes em) { return modExp(em, k.e, k.n); };
  Bytes good{0x00, 0x02};
  // Eight padding bytes is the least PKCS#1 v1.5 allows. They fill indexes 2 to 9, the separator
  // sits at 10, and the remaining 117 bytes are the message.
  good.insert(good.end(), 8, 0x5a);
  good.push_back(0x00);
  good.resize(128, 0x41);
  int outLen = 0;
  EXPECT_EQ(k.decrypt(raw(good), &outLen).size(), 128u - 11);
  Bytes type1 = good;
  type1[1] = 0x01;
  Bytes shortPs = good;
  shortPs[9] = 0x00;  // seven padding bytes
  Bytes noZero = good;
  // Overwriting the separator is not enough to stand for a general case, so the fill then makes
  // everything after the type byte the same non-zero value, leaving no separator to find.
  noZero[10] = 0x5a;
  std::fill(noZero.begin() + 2, noZero.end(), 0x5a);
  for (const Bytes& em : {type1, shortPs, noZero}) {
    k.decrypt(raw(em), &outLen);
    EXPECT_EQ(outLen, -1);
  }
  // Longer than k: refused before any arithmetic.
  Bytes m(128);
  int cap = 128;
  Bytes c = raw(good);
  // The extra zero keeps the value the same but makes the input 129 bytes. This is reported by the
  // return value -1, not through the length as a broken padding is.
  c.insert(c.begin(), 0);
  EXPECT_EQ(rsa_splite_private_decrypt(c.data(), 129, k.n.data(), 128, k.d1.data(),
                                       static_cast<int>(k.d1.size()), k.d2.data(),
                                       static_cast<int>(k.d2.size()), m.data(), &cap),
            -1);
  // k bytes at or above n are taken modulo n: n itself is the block 0, a
  // broken padding; a cipher text plus n still gives its message.
  k.decrypt(k.n, &outLen);
  EXPECT_EQ(outLen, -1);
  const Bytes msg(40, 0x37);
  Bytes above;
  // Padding is random, so each try gives another c0. The sum c0 + n must still fit in 128 bytes,
  // which happens when c0 is small enough; other tries are dropped.
  for (int tries = 0; tries < 5000 && above.empty(); ++tries) {
    int rc = 0;
    const Bytes c0 = k.encrypt(msg, &rc);
    ASSERT_EQ(rc, 1);
    BnPtr sum(BN_new(), BN_free);
    BN_add(sum.get(), bnOf(c0).get(), bnOf(k.n).get());
    if (BN_num_bytes(sum.get()) > 128) continue;
    above.resize(128);
    BN_bn2binpad(sum.get(), above.data(), 128);
  }
  ASSERT_FALSE(above.empty());
  EXPECT_EQ(k.decrypt(above, &outLen), msg);
  EXPECT_EQ(outLen, 40);
  // Skipping the inserted zero gives back the valid 128-byte cipher text. The output capacity must
  // be the full 128 bytes, so 127 is refused although the message is just 117.
  cap = 127;
  EXPECT_EQ(rsa_splite_private_decrypt(c.data() + 1, 128, k.n.data(), 128, k.d1.data(),
                                       static_cast<int>(k.d1.size()), k.d2.data(),
                                       static_cast<int>(k.d2.size()), m.data(), &cap),
            -1);
}

TEST(RsaSplitTest, PublicKeyExportAndDigestInfo) {
  CliKey k(1024);
  Bytes out(200);
  int len = 131;
  EXPECT_EQ(rsa_getPublicKey(k.key.get(), out.data(), &len), 0);
  ASSERT_EQ(len, 131);
  // The export is n followed directly by e with no lengths between them: 128 + 3 = 131 bytes. A
  // reader must know the size of n to split it.
  Bytes ne = k.n;
  ne.insert(ne.end(), k.e.begin(), k.e.end());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 131), ne);
  len = 130;
  EXPECT_EQ(rsa_getPublicKey(k.key.get(), out.data(), &len), QZCA_BUFFER_SMALL);
  // The length stays as it was passed in, so a caller does not learn the needed size from this
  // refusal.
  EXPECT_EQ(len, 130);

  struct Case {
    int id, digestLen, infoLen;
  };
  // The encoded size is a fixed prefix plus the digest: 18 + 16 = 34 for MD5, 15 + 20 = 35 for
  // SHA-1 and 19 + 32 = 51 for SHA-256.
  for (Case c : {Case{kDigestMd5, 16, 34}, Case{kDigestSha1, 20, 35}, Case{kDigestSha256, 32, 51}}) {
    Bytes dg = testing::randomBytes(static_cast<size_t>(c.digestLen));
    unsigned char info[51], back[32];
    int il = 0, bl = 0;
    ASSERT_EQ(der_encode_pkcs1_5_digest(c.id, dg.data(), c.digestLen, info, &il), 1);
    EXPECT_EQ(il, c.infoLen);
    // The encoding is a DER DigestInfo OpenSSL reads back.
    const unsigned char* p = info;
    // d2i_X509_SIG moves the pointer past what it reads, so it gets p and info stays usable for
    // the decoder below.
    X509_SIG* s = d2i_X509_SIG(nullptr, &p, il);
    ASSERT_NE(s, nullptr);
    const X509_ALGOR* alg = nullptr;
    const ASN1_OCTET_STRING* digest = nullptr;
    // alg and digest point into s and are not freed on their own; they must be read before s is
    // released.
    X509_SIG_get0(s, &alg, &digest);
    // The digest ids double as OpenSSL NIDs, so the algorithm read back can be compared with the
    // id directly.
    EXPECT_EQ(OBJ_obj2nid(alg->algorithm), c.id);
    EXPECT_EQ(Bytes(digest->data, digest->data + digest->length), dg);
    X509_SIG_free(s);
    ASSERT_EQ(der_decode_pkcs1_5_digest(c.id, info, il, back, &bl), 1);
    EXPECT_EQ(Bytes(back, back + bl), dg);
    // One byte less cuts into the digest and is refused, while the extra byte tried further down
    // is accepted.
    EXPECT_EQ(der_decode_pkcs1_5_digest(c.id, info, il - 1, back, &bl), -1);
    // The digest is read at the type's prefix length, whatever the prefix holds
    // and whatever follows it.
    info[2] ^= 1;
    bl = 0;
    ASSERT_EQ(der_decode_pkcs1_5_digest(c.id, info, il, back, &bl), 1);
    EXPECT_EQ(Bytes(back, back + bl), dg);
    Bytes longer(info, info + il);
    longer.push_back(0x00);
    bl = 0;
    ASSERT_EQ(der_decode_pkcs1_5_digest(c.id, longer.data(), il + 1, back, &bl), 1);
    EXPECT_EQ(Bytes(back, back + bl), dg);
    EXPECT_EQ(der_encode_pkcs1_5_digest(c.id, dg.data(), c.digestLen - 1, info, &il), -1);
  }
  unsigned char info[51], dg[32] = {};
  int il = 0;
  EXPECT_EQ(der_encode_pkcs1_5_digest(kDigestSm3, dg, 32, info, &il), -1);
}

TEST(RsaPlainTest, WholeKeysSignVerifyEncryptAndDecrypt) {
  Bytes pub(400), priv(1400);
  int pl = 400, sl = 1400;
  // Both lengths go in as capacities and come back as the DER sizes, to which the vectors are then
  // cut.
  ASSERT_EQ(rsa_keygen(1024, pub.data(), &pl, priv.data(), &sl), 1);
  pub.resize(static_cast<size_t>(pl));
  priv.resize(static_cast<size_t>(sl));
  ScratchDir dir;
  // Both are PKCS#1 forms the command line reads.
  EXPECT_NE(run("openssl rsa -RSAPublicKey_in -inform DER -in " + dir.write("p", pub).string() +
                " -noout -text 2>&1")
                .find("Exponent: 65537"),
            std::string::npos);
  EXPECT_NE(run("openssl rsa -inform DER -in " + dir.write("s", priv).string() + " -check -noout"),
            "");

  const Bytes msg = testing::randomBytes(40);
  Bytes sig(128);
  int sigLen = 128;
  ASSERT_EQ(rsa_sign(kDigestSha256, msg.data(), 40, priv.data(), sl, sig.data(), &sigLen), 1);
  EXPECT_EQ(sigLen, 128);
  EXPECT_EQ(rsa_verify(kDigestSha256, msg.data(), 40, sig.data(), 128, pub.data(), pl), 1);
  sig[5] ^= 1;
  // rsa_verify has three results: 1 for a match, 0 for a signature that does not match, and -1
  // when the digest id or the key cannot be used.
  EXPECT_EQ(rsa_verify(kDigestSha256, msg.data(), 40, sig.data(), 128, pub.data(), pl), 0);
  EXPECT_EQ(rsa_verify(12345, msg.data(), 40, sig.data(), 128, pub.data(), pl), -1);
  sigLen = 127;
  EXPECT_EQ(rsa_sign(kDigestSha256, msg.data(), 40, priv.data(), sl, sig.data(), &sigLen), -1);
  // A key followed by more bytes is read as the key.
  Bytes pubMore = pub, privMore = priv;
  pubMore.push_back(0x00);
  privMore.push_back(0x00);
  sigLen = 128;
  // Signing again also replaces the signature altered above, so the verification that follows has
  // a valid one to check.
  ASSERT_EQ(rsa_sign(kDigestSha256, msg.data(), 40, privMore.data(), sl + 1, sig.data(), &sigLen),
            1);
  EXPECT_EQ(rsa_verify(kDigestSha256, msg.data(), 40, sig.data(), 128, pubMore.data(), pl + 1), 1);
  // Every prefix of either key is refused.
  for (int cut = 0; cut < pl; ++cut)
    ASSERT_EQ(rsa_verify(kDigestSha256, msg.data(), 40, sig.data(), 128, pub.data(), cut), -1);
  // The private key is much longer than the public one, so one cut length in seven is tried.
  // sigLen is restored each time, leaving the cut key as the cause of the refusal.
  for (int cut = 0; cut < sl; cut += 7) {
    sigLen = 128;
    ASSERT_EQ(rsa_sign(kDigestSha256, msg.data(), 40, priv.data(), cut, sig.data(), &sigLen), -1);
  }

  for (int padding : {RSA_PKCS1_PADDING, RSA_PKCS1_OAEP_PADDING}) {
    SCOPED_TRACE(padding);
    int limit = 0;
    // The limit is the longest message the padding leaves room for in 128 bytes: 128 - 11 = 117
    // for PKCS#1 v1.5 and 128 - 42 = 86 for OAEP. The message below fills it exactly.
    ASSERT_EQ(rsa_paddinglen(padding, 128, &limit), 1);
    Bytes m = testing::randomBytes(static_cast<size_t>(limit)), c(128), back(128);
    int cl = 128, bl = 128;
    ASSERT_EQ(rsa_public_encrypt(padding, m.data(), limit, pub.data(), pl, c.data(), &cl), 1);
    EXPECT_EQ(cl, 128);
    ASSERT_EQ(rsa_private_decrypt(padding, c.data(), cl, priv.data(), sl, back.data(), &bl), 1);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + bl), m);
    bl = limit - 1;  // too small for the message
    EXPECT_EQ(rsa_private_decrypt(padding, c.data(), cl, priv.data(), sl, back.data(), &bl), -1);
    // The length is cleared on this refusal, so a caller that looks at it finds no message bytes.
    EXPECT_EQ(bl, 0);
    Bytes big(static_cast<size_t>(limit + 1));
    cl = 128;
    EXPECT_EQ(rsa_public_encrypt(padding, big.data(), limit + 1, pub.data(), pl, c.data(), &cl),
              -1);
  }
  Bytes m(10), c(128);
  int cl = 128;
  // The message and the buffer would both fit, so the padding id 6 is what is refused;
  // rsa_paddinglen does not know it either.
  EXPECT_EQ(rsa_public_encrypt(6, m.data(), 10, pub.data(), pl, c.data(), &cl), -1);
}

TEST(RsaPlainTest, PaddingLimits) {
  struct Case {
    int padding, limit;
  };
  // With a 256-byte modulus the limits are 256 less the padding's own bytes: 11 for ids 1 and 2,
  // none for 3, 42 for 4 and 2 for 5.
  for (Case c : {Case{1, 245}, Case{2, 245}, Case{3, 256}, Case{4, 214}, Case{5, 254}}) {
    int out = 0;
    EXPECT_EQ(rsa_paddinglen(c.padding, 256, &out), 1);
    EXPECT_EQ(out, c.limit) << c.padding;
  }
  // The 7 is a marker: an unknown padding id must leave the caller's output as it was.
  int untouched = 7;
  EXPECT_EQ(rsa_paddinglen(6, 256, &untouched), -1);
  EXPECT_EQ(untouched, 7);
}

}  // namespace
}  // namespace qzca
