/*
 * Checks the two-share SM2 code against OpenSSL in both directions: signatures and cipher texts
 * made by one side must be accepted by the other. A key comes from generate() or from an OpenSSL
 * key whose private value is then split; signWithShares turns it and a message into raw r and s.
 * Raw values are 32-byte big-endian numbers, while OpenSSL wants DER, so derSignature, toAsn1 and
 * fromAsn1 stand between the two forms. The later tests pin the return codes and what a failing
 * call leaves in its output. The tests share no variables, and the random keys differ from run to
 * run.
 */
#include "security/crypto/sm2_split.h"

#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>

#include "security/crypto/digest.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::hex;
using testing::run;

const unsigned char* id() { return reinterpret_cast<const unsigned char*>(OSCCA_USER_ID); }

// Coordinates, whole private value and both shares, each at full width with leading zero bytes
// kept. The members are filled by generate() or, for an imported key, by hand; signing reads x, y
// and the shares it is handed, never d.
struct SplitKey {
  unsigned char x[32], y[32], d[32], d1[32], d2[32];
};

SplitKey generate() {
  SplitKey k{};
  int xl = 0, yl = 0, dl = 0, l1 = 0, l2 = 0;
  sm2_genSplitKeypair(k.x, &xl, k.y, &yl, k.d, &dl, k.d1, &l1, k.d2, &l2);
  // Only the sum of the five lengths is checked: 5 * 32 = 160. EXPECT rather than ASSERT, because
  // ASSERT needs a function that returns void.
  EXPECT_EQ(xl + yl + dl + l1 + l2, 5 * 32);
  return k;
}

using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// OpenSSL's own SM2 key for the point (and, when given, the private value).
Pkey opensslKey(const unsigned char x[32], const unsigned char y[32], const unsigned char* d) {
  // 0x04 marks an uncompressed point, so X fills bytes 1 to 32 and Y bytes 33 to 64.
  unsigned char pub[65] = {0x04};
  std::memcpy(pub + 1, x, 32);
  std::memcpy(pub + 33, y, 32);
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "SM2", 0);
  OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, pub, 65);
  // Without d this stays null, no private parameter is pushed, and the selection passed to
  // EVP_PKEY_fromdata drops to the public key alone.
  BIGNUM* priv = d ? BN_bin2bn(d, 32, nullptr) : nullptr;
  if (priv) OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PRIV_KEY, priv);
  // The builder keeps pointers to pub and priv until this call copies them, so both must live at
  // least this long; priv is freed only at the end.
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr);
  EVP_PKEY* key = nullptr;
  EVP_PKEY_fromdata_init(ctx);
  EVP_PKEY_fromdata(ctx, &key, d ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params);
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  BN_free(priv);
  // If the import failed, key is still null and the caller gets an empty pointer, which it can
  // test for.
  return Pkey(key, EVP_PKEY_free);
}

// SM2 signatures use the same DER form as ECDSA, a SEQUENCE of two INTEGERs, so the ECDSA type
// serves here. The length varies, as an INTEGER drops leading zero bytes and gains one when its
// top bit is set.
Bytes derSignature(const unsigned char r[32], const unsigned char s[32]) {
  ECDSA_SIG* sig = ECDSA_SIG_new();
  // set0 hands both numbers over to sig, so they are released with it and must not be freed here.
  ECDSA_SIG_set0(sig, BN_bin2bn(r, 32, nullptr), BN_bin2bn(s, 32, nullptr));
  unsigned char* der = nullptr;
  const int n = i2d_ECDSA_SIG(sig, &der);
  Bytes out(der, der + n);
  OPENSSL_free(der);
  ECDSA_SIG_free(sig);
  return out;
}

bool opensslVerifies(EVP_PKEY* key, const Bytes& msg, const Bytes& der) {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(key, nullptr);
  // The user id is hashed together with the public key ahead of the message. The signer used this
  // same id in sm3_e; a different one here would give another digest and a valid signature would
  // fail.
  EVP_PKEY_CTX_set1_id(pctx, OSCCA_USER_ID, kOsccaUserIdLength);
  // The digest context does not take ownership of pctx, which is why it is freed separately, after
  // md.
  EVP_MD_CTX_set_pkey_ctx(md, pctx);
  bool ok = EVP_DigestVerifyInit(md, nullptr, EVP_sm3(), nullptr, key) == 1 &&
            EVP_DigestVerify(md, der.data(), der.size(), msg.data(), msg.size()) == 1;
  EVP_MD_CTX_free(md);
  EVP_PKEY_CTX_free(pctx);
  return ok;
}

// Hashes id, public key and message into e, then signs e with the two shares. It returns void
// because ASSERT_EQ needs that, so r and s go out through the arrays. A fatal failure here leaves
// only this function; the calling test runs on.
void signWithShares(const SplitKey& k, const unsigned char* d1, const unsigned char* d2,
                    const Bytes& msg, unsigned char r[32], unsigned char s[32]) {
  unsigned char e[32];
  // sm3_e reports success as 0, whereas sm2_verify1, sm2_encrypt1 and sm2_SplitDecrypt report it
  // as 1.
  ASSERT_EQ(sm3_e(id(), kOsccaUserIdLength, k.x, 32, k.y, 32, msg.data(),
                  static_cast<int>(msg.size()), e),
            0);
  int rl = 0, sl = 0;
  sm2_SplitSign(e, 32, d1, 32, d2, 32, r, &rl, s, &sl);
  EXPECT_EQ(rl, 32);
  EXPECT_EQ(sl, 32);
}

TEST(Sm2SplitTest, CurveTextsAreTheStandardCurve) {
  EC_GROUP* ours = nullptr;
  EC_POINT* g = nullptr;
  BN_CTX* ctx = BN_CTX_new();
  ASSERT_EQ(initCurvilinear(&ours, &g, ctx, SM2[0], SM2[1], SM2[2], SM2[3], SM2[4], SM2[5]), 1);
  EC_GROUP* theirs = EC_GROUP_new_by_curve_name(NID_sm2);
  // EC_GROUP_cmp gives 0 for equal groups, so this compares the curve built from the texts with
  // OpenSSL's built-in one.
  EXPECT_EQ(EC_GROUP_cmp(ours, theirs, ctx), 0);
  EC_GROUP_free(theirs);
  EC_POINT_free(g);
  EC_GROUP_free(ours);
  EC_GROUP* bad = nullptr;
  // Repeating the fifth text in place of the sixth must be refused, and the group pointer must
  // stay null, so there is nothing to free.
  EXPECT_EQ(initCurvilinear(&bad, &g, ctx, SM2[0], SM2[1], SM2[2], SM2[3], SM2[4], SM2[4]), 0);
  EXPECT_EQ(bad, nullptr);
  BN_CTX_free(ctx);
}

TEST(Sm2SplitTest, ShareSignaturesVerifyWithOpenssl) {
  const Bytes msg = {'s', 'i', 'g', 'n', ' ', 'm', 'e'};
  for (int round = 0; round < 4; ++round) {
    const SplitKey k = generate();
    unsigned char r[32], s[32], e[32];
    // Either order of the shares gives a valid signature.
    const bool swap = round % 2 == 1;
    // Rounds 0 and 2 pass d1 then d2, rounds 1 and 3 the reverse, each with a fresh key.
    signWithShares(k, swap ? k.d2 : k.d1, swap ? k.d1 : k.d2, msg, r, s);
    // The digest inside signWithShares is local to it, so e is computed again for the direct
    // verification; 7 is the length of msg.
    ASSERT_EQ(sm3_e(id(), 16, k.x, 32, k.y, 32, msg.data(), 7, e), 0);
    EXPECT_EQ(sm2_verify1(e, 32, r, 32, s, 32, k.x, 32, k.y, 32), 1);
    // Built without d, so OpenSSL's check rests on the public point alone.
    const Pkey pub = opensslKey(k.x, k.y, nullptr);
    ASSERT_TRUE(pub);
    EXPECT_TRUE(opensslVerifies(pub.get(), msg, derSignature(r, s)));

    // d belongs to the same point: d . G on OpenSSL's own curve is (X, Y).
    EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_sm2);
    EC_POINT* p = EC_POINT_new(group);
    BIGNUM* d = BN_bin2bn(k.d, 32, nullptr);
    // With the two point arguments null, the scalar multiplies the group's own generator.
    ASSERT_EQ(EC_POINT_mul(group, p, d, nullptr, nullptr, nullptr), 1);
    unsigned char oct[65];
    ASSERT_EQ(EC_POINT_point2oct(group, p, POINT_CONVERSION_UNCOMPRESSED, oct, 65, nullptr), 65u);
    EXPECT_EQ(Bytes(oct + 1, oct + 33), Bytes(k.x, k.x + 32));
    EXPECT_EQ(Bytes(oct + 33, oct + 65), Bytes(k.y, k.y + 32));
    BN_clear_free(d);
    EC_POINT_free(p);
    EC_GROUP_free(group);
  }
}

TEST(Sm2SplitTest, CommandLineVerifiesAShareSignature) {
  testing::ScratchDir dir;
  const SplitKey k = generate();
  const Bytes msg = {'c', 'l', 'i'};
  unsigned char r[32], s[32];
  signWithShares(k, k.d1, k.d2, msg, r, s);
  const Pkey pub = opensslKey(k.x, k.y, nullptr);
  FILE* f = std::fopen((dir.path() / "pub.pem").c_str(), "w");
  ASSERT_EQ(PEM_write_PUBKEY(f, pub.get()), 1);
  // Closing flushes the PEM text to disk; the command started below reads the file by its path.
  std::fclose(f);
  dir.write("msg", msg);
  dir.write("sig", derSignature(r, s));
  // With -rawin the tool hashes the message itself, using SM3 and the given distid, so it gets the
  // plain message rather than e.
  const std::string base = "openssl pkeyutl -verify -rawin -digest sm3 -pkeyopt distid:" +
                           std::string(OSCCA_USER_ID) + " -pubin -inkey " +
                           (dir.path() / "pub.pem").string() + " -in " +
                           (dir.path() / "msg").string() + " -sigfile " +
                           (dir.path() / "sig").string();
  // The verdict is read from the printed text, with stderr merged in so that it is found on either
  // stream.
  EXPECT_NE(run(base + " 2>&1").find("Signature Verified Successfully"), std::string::npos);
}

TEST(Sm2SplitTest, SplitImportedKeySignsAndOpensslSignaturesVerify) {
  EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2");
  ASSERT_NE(raw, nullptr);
  Pkey key(raw, EVP_PKEY_free);
  BIGNUM* d = nullptr;
  unsigned char pub[65];
  size_t pubLen = 0;
  ASSERT_EQ(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &d), 1);
  ASSERT_EQ(EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, pub, 65, &pubLen), 1);
  SplitKey k{};
  std::memcpy(k.x, pub + 1, 32);
  std::memcpy(k.y, pub + 33, 32);
  // The padded form keeps d right-aligned: a value of 31 significant bytes lands in d[1..31] with
  // d[0] zero. An unpadded copy would start at d[0] and shift the number.
  BN_bn2binpad(d, k.d, 32);
  BN_clear_free(d);
  int l1 = 0, l2 = 0;
  sm2_splitPrivateKey(k.d, 32, k.d1, &l1, k.d2, &l2);
  ASSERT_EQ(l1 + l2, 64);

  const Bytes msg = {'i', 'm', 'p', 'o', 'r', 't'};
  unsigned char r[32], s[32];
  signWithShares(k, k.d1, k.d2, msg, r, s);
  // The key that verifies here is the one generated by OpenSSL, so the shares must stand for its
  // private value.
  EXPECT_TRUE(opensslVerifies(key.get(), msg, derSignature(r, s)));

  // OpenSSL's signature in our verifier.
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(key.get(), nullptr);
  EVP_PKEY_CTX_set1_id(pctx, OSCCA_USER_ID, 16);
  EVP_MD_CTX_set_pkey_ctx(md, pctx);
  unsigned char der[80];
  // Goes in as the capacity and comes back as the real length. The largest signature takes 2 + 2 *
  // (2 + 33) = 72 bytes, so 80 is enough.
  size_t derLen = sizeof der;
  ASSERT_EQ(EVP_DigestSignInit(md, nullptr, EVP_sm3(), nullptr, key.get()), 1);
  ASSERT_EQ(EVP_DigestSign(md, der, &derLen, msg.data(), msg.size()), 1);
  EVP_MD_CTX_free(md);
  EVP_PKEY_CTX_free(pctx);
  // d2i moves the pointer it is given past the parsed bytes, hence a separate variable.
  const unsigned char* p = der;
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(derLen));
  ASSERT_NE(sig, nullptr);
  unsigned char rr[32], ss[32], e[32];
  // r and s still belong to sig, so they are copied out, padded to 32 bytes, before it is freed.
  BN_bn2binpad(ECDSA_SIG_get0_r(sig), rr, 32);
  BN_bn2binpad(ECDSA_SIG_get0_s(sig), ss, 32);
  ECDSA_SIG_free(sig);
  ASSERT_EQ(sm3_e(id(), 16, k.x, 32, k.y, 32, msg.data(), 6, e), 0);
  EXPECT_EQ(sm2_verify1(e, 32, rr, 32, ss, 32, k.x, 32, k.y, 32), 1);
}

// Pins one return value for each reason to refuse: 2 for r out of range, 3 for s out of range, 4
// when r + s is 0 modulo n, 5 when the final comparison fails, and 0 for a public point off the
// curve. Each call spoils one input, keeping the rest valid, so that the intended check is the one
// that answers.
TEST(Sm2SplitTest, VerificationCodes) {
  const SplitKey k = generate();
  const Bytes msg = {'m'};
  unsigned char r[32], s[32], e[32];
  signWithShares(k, k.d1, k.d2, msg, r, s);
  ASSERT_EQ(sm3_e(id(), 16, k.x, 32, k.y, 32, msg.data(), 1, e), 0);
  unsigned char n[32], zero[32] = {}, nMinusR[32];
  BIGNUM* bn = nullptr;
  BN_hex2bn(&bn, SM2[3]);
  BN_bn2binpad(bn, n, 32);
  BIGNUM* br = BN_bin2bn(r, 32, nullptr);
  // A valid r lies in 1..n-1, and so does n - r. Used as s, it passes the range check and fails
  // only because r + s = n.
  BN_sub(br, bn, br);
  BN_bn2binpad(br, nMinusR, 32);
  BN_free(br);
  BN_free(bn);
  // Zero and n are the nearest values on either side of the allowed range 1..n-1.
  EXPECT_EQ(sm2_verify1(e, 32, zero, 32, s, 32, k.x, 32, k.y, 32), 2);
  EXPECT_EQ(sm2_verify1(e, 32, n, 32, s, 32, k.x, 32, k.y, 32), 2);
  EXPECT_EQ(sm2_verify1(e, 32, r, 32, zero, 32, k.x, 32, k.y, 32), 3);
  EXPECT_EQ(sm2_verify1(e, 32, r, 32, n, 32, k.x, 32, k.y, 32), 3);
  EXPECT_EQ(sm2_verify1(e, 32, r, 32, nMinusR, 32, k.x, 32, k.y, 32), 4);
  unsigned char e2[32];
  std::memcpy(e2, e, 32);
  // Flipping the lowest bit changes e by one while r and s stay in range, so the refusal comes
  // from the last comparison.
  e2[31] ^= 1;
  EXPECT_EQ(sm2_verify1(e2, 32, r, 32, s, 32, k.x, 32, k.y, 32), 5);
  unsigned char offY[32];
  std::memcpy(offY, k.y, 32);
  offY[31] ^= 1;
  EXPECT_EQ(sm2_verify1(e, 32, r, 32, s, 32, k.x, 32, offY, 32), 0);
}

// OpenSSL's SM2 cipher text is SEQUENCE { x, y, C3, C2 }; ours is C1 ‖ C2 ‖ C3.
Bytes fromAsn1(const Bytes& der) {
  const unsigned char* p = der.data();
  STACK_OF(ASN1_TYPE)* seq = d2i_ASN1_SEQUENCE_ANY(nullptr, &p, static_cast<long>(der.size()));
  EXPECT_NE(seq, nullptr);
  EXPECT_EQ(sk_ASN1_TYPE_num(seq), 4);
  // Room for C1, which is x and y with no 0x04 in front.
  Bytes out(64);
  for (int i = 0; i < 2; ++i) {
    BIGNUM* v = ASN1_INTEGER_to_BN(sk_ASN1_TYPE_value(seq, i)->value.integer, nullptr);
    // A DER INTEGER has no fixed width; padding restores the 32 bytes per coordinate that our
    // layout needs.
    BN_bn2binpad(v, out.data() + 32 * i, 32);
    BN_free(v);
  }
  const ASN1_OCTET_STRING* c3 = sk_ASN1_TYPE_value(seq, 2)->value.octet_string;
  const ASN1_OCTET_STRING* c2 = sk_ASN1_TYPE_value(seq, 3)->value.octet_string;
  // The order changes here: C2 is the fourth element of the sequence but comes before C3 in our
  // layout. Both are copied before the sequence that owns them is freed.
  out.insert(out.end(), c2->data, c2->data + c2->length);
  out.insert(out.end(), c3->data, c3->data + c3->length);
  sk_ASN1_TYPE_pop_free(seq, ASN1_TYPE_free);
  return out;
}

// The reverse of fromAsn1. The input must hold at least 96 bytes, since the message length is
// found by an unsigned subtraction that would wrap below that.
Bytes toAsn1(const Bytes& ours) {
  STACK_OF(ASN1_TYPE)* seq = sk_ASN1_TYPE_new_null();
  for (int i = 0; i < 2; ++i) {
    BIGNUM* v = BN_bin2bn(ours.data() + 32 * i, 32, nullptr);
    ASN1_TYPE* t = ASN1_TYPE_new();
    // The type object takes over the new INTEGER, which is a copy of v, so v itself is still freed
    // here.
    ASN1_TYPE_set(t, V_ASN1_INTEGER, BN_to_ASN1_INTEGER(v, nullptr));
    BN_free(v);
    sk_ASN1_TYPE_push(seq, t);
  }
  const size_t msgLen = ours.size() - 96;
  // Pairs of offset and length, C3 first. For a 31-byte message the text is 127 bytes: C3 is 32
  // bytes from 95, C2 is 31 bytes from 64.
  for (const auto& [from, len] : {std::pair{64 + msgLen, size_t{32}}, std::pair{size_t{64}, msgLen}}) {
    ASN1_OCTET_STRING* o = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(o, ours.data() + from, static_cast<int>(len));
    ASN1_TYPE* t = ASN1_TYPE_new();
    ASN1_TYPE_set(t, V_ASN1_OCTET_STRING, o);
    sk_ASN1_TYPE_push(seq, t);
  }
  unsigned char* der = nullptr;
  const int n = i2d_ASN1_SEQUENCE_ANY(seq, &der);
  Bytes out(der, der + n);
  OPENSSL_free(der);
  sk_ASN1_TYPE_pop_free(seq, ASN1_TYPE_free);
  return out;
}

TEST(Sm2SplitTest, CipherTextsCrossWithOpenssl) {
  EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2");
  Pkey key(raw, EVP_PKEY_free);
  BIGNUM* d = nullptr;
  unsigned char pub[65];
  size_t pubLen = 0;
  ASSERT_EQ(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &d), 1);
  EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, pub, 65, &pubLen);
  unsigned char dBytes[32], d1[32], d2[32];
  BN_bn2binpad(d, dBytes, 32);
  BN_clear_free(d);
  int l1 = 0, l2 = 0;
  sm2_splitPrivateKey(dBytes, 32, d1, &l1, d2, &l2);

  // The key stream is made in 32-byte SM3 blocks: 1 and 31 bytes stay within one block, 200 bytes
  // need seven.
  for (size_t len : {1u, 31u, 200u}) {
    SCOPED_TRACE(len);
    Bytes msg(len);
    for (size_t i = 0; i < len; ++i) msg[i] = static_cast<unsigned char>(i * 13 + 1);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key.get(), nullptr);
    ASSERT_EQ(EVP_PKEY_encrypt_init(ctx), 1);
    size_t derLen = 0;
    // With a null output this call gives only an upper bound. The next one sets the real length,
    // and der is cut to it.
    ASSERT_EQ(EVP_PKEY_encrypt(ctx, nullptr, &derLen, msg.data(), len), 1);
    Bytes der(derLen);
    ASSERT_EQ(EVP_PKEY_encrypt(ctx, der.data(), &derLen, msg.data(), len), 1);
    der.resize(derLen);
    EVP_PKEY_CTX_free(ctx);
    const Bytes theirs = fromAsn1(der);
    ASSERT_EQ(theirs.size(), len + 96);
    Bytes plain(len);
    int plainLen = static_cast<int>(len);
    ASSERT_EQ(sm2_SplitDecrypt(theirs.data(), static_cast<int>(theirs.size()), d1, 32, d2, 32,
                               plain.data(), &plainLen),
              1);
    EXPECT_EQ(plain, msg);
    // Exchanged shares open it too.
    ASSERT_EQ(sm2_SplitDecrypt(theirs.data(), static_cast<int>(theirs.size()), d2, 32, d1, 32,
                               plain.data(), &plainLen),
              1);

    Bytes ours(len + 96);
    // One byte too little room must give 0; the capacity is then set again, since the variable
    // serves as both input and output.
    int oursLen = static_cast<int>(ours.size()) - 1;
    EXPECT_EQ(sm2_encrypt1(msg.data(), static_cast<int>(len), pub + 1, 32, pub + 33, 32,
                           ours.data(), &oursLen),
              0);
    oursLen = static_cast<int>(ours.size());
    ASSERT_EQ(sm2_encrypt1(msg.data(), static_cast<int>(len), pub + 1, 32, pub + 33, 32,
                           ours.data(), &oursLen),
              1);
    EXPECT_EQ(oursLen, static_cast<int>(len + 96));
    const Bytes asn1 = toAsn1(ours);
    ctx = EVP_PKEY_CTX_new(key.get(), nullptr);
    ASSERT_EQ(EVP_PKEY_decrypt_init(ctx), 1);
    Bytes back(len + 1);
    size_t backLen = back.size();
    ASSERT_EQ(EVP_PKEY_decrypt(ctx, back.data(), &backLen, asn1.data(), asn1.size()), 1);
    EVP_PKEY_CTX_free(ctx);
    back.resize(backLen);
    EXPECT_EQ(back, msg);
  }
}

TEST(Sm2SplitTest, DecryptionRefusesShortAndChangedTexts) {
  const SplitKey k = generate();
  const Bytes msg = {0x42};
  Bytes c(97);
  // The smallest non-empty text: 64 bytes of C1, 1 of C2 and 32 of C3.
  int cLen = 97;
  ASSERT_EQ(sm2_encrypt1(msg.data(), 1, k.x, 32, k.y, 32, c.data(), &cLen), 1);
  ASSERT_EQ(cLen, 97);
  unsigned char out[4] = {};
  int outLen = 4;
  ASSERT_EQ(sm2_SplitDecrypt(c.data(), 97, k.d1, 32, k.d2, 32, out, &outLen), 1);
  EXPECT_EQ(outLen, 1);
  EXPECT_EQ(out[0], 0x42);
  // 95 bytes cannot hold C1 and C3 and give -1; 96 hold both but no message byte and give 0.
  EXPECT_EQ(sm2_SplitDecrypt(c.data(), 95, k.d1, 32, k.d2, 32, out, &outLen), -1);
  EXPECT_EQ(sm2_SplitDecrypt(c.data(), 96, k.d1, 32, k.d2, 32, out, &outLen), 0);
  // A changed C2 or C3 fails the C3 comparison: the length is not set, and
  // the output holds the text as decrypted (C2 xor the key stream), which the
  // caller must not use.
  const struct {
    // Counted from the start of the text, lowest bit of each byte first. 64 * 8 is bit 0 of C2,
    // turning 0x42 into 0x43, and 64 * 8 + 7 is its top bit, giving 0xC2. The entries for bytes 65
    // and 96 hit the first and last byte of C3, so the text still comes out as 0x42.
    size_t bit;
    unsigned char written;
  } changed[] = {{64u * 8, 0x43}, {64u * 8 + 7, 0xC2}, {65u * 8 + 3, 0x42}, {96u * 8 + 7, 0x42}};
  for (const auto& ch : changed) {
    SCOPED_TRACE(ch.bit);
    Bytes bad = c;
    bad[ch.bit / 8] ^= static_cast<unsigned char>(1 << (ch.bit % 8));
    // Both outputs are reset so that the checks below show what this call wrote and what it left
    // alone.
    out[0] = 0;
    outLen = 4;
    EXPECT_EQ(sm2_SplitDecrypt(bad.data(), 97, k.d1, 32, k.d2, 32, out, &outLen), 0);
    EXPECT_EQ(outLen, 4);
    EXPECT_EQ(out[0], ch.written);
  }
  // A C1 off the curve fails before anything is written.
  Bytes offCurve = c;
  // Byte 63 is the last byte of the y coordinate in C1.
  offCurve[63] ^= 1;
  out[0] = 0;
  EXPECT_EQ(sm2_SplitDecrypt(offCurve.data(), 97, k.d1, 32, k.d2, 32, out, &outLen), 0);
  EXPECT_EQ(outLen, 4);
  EXPECT_EQ(out[0], 0);
  // No room for the single message byte is also answered with 0.
  outLen = 0;
  EXPECT_EQ(sm2_SplitDecrypt(c.data(), 97, k.d1, 32, k.d2, 32, out, &outLen), 0);
  EXPECT_EQ(sm2_encrypt1(msg.data(), 0, k.x, 32, k.y, 32, c.data(), &cLen), 0);
}

TEST(Sm2SplitTest, DigestAndKeyDerivationEdges) {
  const SplitKey k = generate();
  unsigned char e[32] = {}, z[32];
  EXPECT_EQ(sm3_e(id(), 16, k.x, 31, k.y, 32, nullptr, 0, e), -1);
  // The failed call must leave e as it was, all zeros.
  EXPECT_EQ(Bytes(e, e + 32), Bytes(32, 0));
  // Z right-aligns a short coordinate: X without its leading zero byte gives the same Z.
  unsigned char x0[32] = {};
  // x0 has a zero first byte and is in general not a point's X any more; sm3_z still accepts it.
  std::memcpy(x0 + 1, k.x + 1, 31);
  unsigned char z1[32], z2[32];
  ASSERT_EQ(sm3_z(id(), 16, x0, 32, k.y, 32, z1), 0);
  ASSERT_EQ(sm3_z(id(), 16, x0 + 1, 31, k.y, 32, z2), 0);
  EXPECT_EQ(Bytes(z1, z1 + 32), Bytes(z2, z2 + 32));
  EXPECT_EQ(sm3_z(id(), 16, k.x, 33, k.y, 32, z), -1);

  unsigned char x2[32], y2[32], out[40];
  for (int i = 0; i < 32; ++i) x2[i] = static_cast<unsigned char>(i), y2[i] = static_cast<unsigned char>(100 + i);
  EXPECT_EQ(kdf(x2, y2, 0, out), 0);
  // 33 bytes are one full SM3 block and the first byte of the next, so out[32] shows how the
  // second block is made.
  ASSERT_EQ(kdf(x2, y2, 33, out), 1);
  Bytes block(x2, x2 + 32);
  block.insert(block.end(), y2, y2 + 32);
  // The block counter follows x2 and y2 as four big-endian bytes. It starts at 1, so the second
  // block carries 2.
  block.insert(block.end(), {0, 0, 0, 2});
  unsigned char second[32];
  SM3(block.data(), static_cast<int>(block.size()), second);
  EXPECT_EQ(out[32], second[0]);
  unsigned char viaKey[33];
  // The length of 64 leaves out the counter appended above, so kdf_key starts from the same x2 and
  // y2.
  ASSERT_EQ(kdf_key(block.data(), 64, 33, viaKey), 1);
  EXPECT_EQ(Bytes(viaKey, viaKey + 33), Bytes(out, out + 33));

  unsigned char y[32];
  // An X has two possible Y values, y and p - y. As p is odd, one is even and the other odd, so
  // the lowest bit of Y picks the right one. Success is 65 here, not 1.
  ASSERT_EQ(decode_coordinate_y(k.x, k.y[31] & 1, y), 65);
  EXPECT_EQ(Bytes(y, y + 32), Bytes(k.y, k.y + 32));
  unsigned char gx[32], gy[32];
  // Multiplying by one gives the generator itself, so gx must be the X coordinate of the standard
  // SM2 base point.
  EccPointMul_G("\x01", gx, gy);
  EXPECT_EQ(hex(Bytes(gx, gx + 32)), "32c4ae2c1f1981195f9904466a39c9948fe30bbff2660be1715a4589334c74c7");
}

}  // namespace
}  // namespace qzca
