/*
 * Holds an SM2 private key d as two shares with D1 D2 = (1 + d)^-1 mod n, and offers key
 * generation, splitting, signing and decryption on the shares, plus verification and encryption
 * with the public point. sm3_z hashes the user id, curve constants and public point, sm3_e adds
 * the message, and the resulting e goes to both sm2_SplitSign and sm2_verify1, so both sides need
 * the same id and point. Encryption and decryption meet in kdf, which turns the shared point into
 * a mask. The curve functions share one lazily built, read-only curve object. Functions returning
 * void report failure only by leaving their outputs untouched, so a caller has to preset a length
 * or buffer to notice it.
 */
#include "security/crypto/sm2_split.h"

#include <openssl/crypto.h>

#include <cstring>
#include <memory>
#include <vector>

#include "security/crypto/bn_util.h"
#include "security/crypto/digest.h"
#include "security/crypto/random.h"

namespace qzca {

// The order is p, a, b, n, Gx, Gy, as initCurvilinear takes them. The Curve constructor picks
// entries by index, so reordering the table would change both the group and the hashed constants.
const char* const SM2[6] = {
    "FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000FFFFFFFFFFFFFFFF",
    "FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000FFFFFFFFFFFFFFFC",
    "28E9FA9E9D9F5E344D5A9E4BCF6509A7F39789F515AB8F92DDBCBD414D940E93",
    "FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54123",
    "32C4AE2C1F1981195F9904466A39C9948FE30BBFF2660BE1715A4589334C74C7",
    "BC3736A2F4F6779C59BDCEE36B692153D0A9877CC62A474002DF32E52139F0A0",
};

namespace {

// The clearing variant wipes a point before release, which matters for secret points such as the
// shared point of an encryption.
struct PointFree {
  void operator()(EC_POINT* p) const { EC_POINT_clear_free(p); }
};
using Point = std::unique_ptr<EC_POINT, PointFree>;

// The curve is built once from the texts and then only read, which EC_GROUP allows from any thread.
struct Curve {
  // These three live as long as the process: curve() holds the only instance and nothing frees
  // them.
  EC_GROUP* group = nullptr;
  EC_POINT* g = nullptr;
  BIGNUM* n = nullptr;
  unsigned char parDig[128];  // a ‖ b ‖ Gx ‖ Gy, the fixed middle of Z
  Curve() {
    Ctx ctx(BN_CTX_new());
    if (initCurvilinear(&group, &g, ctx.get(), SM2[0], SM2[1], SM2[2], SM2[3], SM2[4], SM2[5]) !=
        1)
      return;
    // n is kept apart from the group because the scalar arithmetic on shares and nonces reduces by
    // it directly.
    BN_hex2bn(&n, SM2[3]);
    // Indexes into SM2 that skip p (0) and n (3), which are not part of the hashed block.
    const int order[] = {1, 2, 4, 5};
    for (int i = 0; i < 4; ++i) {
      // Must be null on each pass: BN_hex2bn allocates a new number only then, and the previous
      // one has already been freed.
      BIGNUM* v = nullptr;
      BN_hex2bn(&v, SM2[order[i]]);
      // Padding to 32 bytes keeps each value at its fixed offset; Gx, for example, fills bytes 64
      // to 95.
      BN_bn2binpad(v, parDig + 32 * i, 32);
      BN_free(v);
    }
  }
  // False when the constructor stopped early. The functions doing curve arithmetic test this
  // before they compute.
  bool ok() const { return group && g && n; }
};

const Curve& curve() {
  // Built on first use; the language guarantees that concurrent first callers wait for one
  // construction.
  static const Curve c;
  return c;
}

const unsigned char* sm2_par_dig() { return curve().parDig; }

// Reads big-endian bytes. A length of zero or below reads nothing and gives the value 0, so
// callers that can't accept 0 have to test for it.
Bn fromBytes(const unsigned char* p, int len) {
  return Bn(BN_bin2bn(p, len > 0 ? len : 0, nullptr));
}

void toBytes(const BIGNUM* v, unsigned char* out, int* outLen) {
  // Writes exactly 32 bytes with leading zeros kept. The length argument is output only and may be
  // null; its value on entry is not read as a capacity, so out needs 32 bytes.
  BN_bn2binpad(v, out, 32);
  if (outLen) *outLen = 32;
}

// A random scalar mod n that is not zero (zero would make a share or nonce useless).
bool randomScalar(BIGNUM* out, BN_CTX* ctx) {
  Bn raw = bn();
  do {
    RandomBigNumber(raw.get(), 256);
    // Brings a 256-bit draw into 0 to n - 1; the loop then discards 0, which has no inverse.
    if (!BN_nnmod(out, raw.get(), curve().n, ctx)) return false;
  } while (BN_is_zero(out));
  return true;
}

// A point from 32-byte coordinates; null when it is not on the curve.
Point pointFrom(const unsigned char* x, int xLen, const unsigned char* y, int yLen, BN_CTX* ctx) {
  // Shorter coordinates are accepted because they are read as numbers, so dropped leading zeros do
  // no harm. Empty ones are refused, as they would otherwise count as 0.
  if (!x || !y || xLen <= 0 || yLen <= 0 || xLen > 32 || yLen > 32) return nullptr;
  Point p(EC_POINT_new(curve().group));
  Bn bx = fromBytes(x, xLen), by = fromBytes(y, yLen);
  if (!p || !bx || !by ||
      EC_POINT_set_affine_coordinates(curve().group, p.get(), bx.get(), by.get(), ctx) != 1)
    return nullptr;
  return p;
}

// Also fails for the point at infinity, which has no affine coordinates; callers rely on this to
// reject a zero multiple.
bool coordinates(const EC_POINT* p, unsigned char x[32], unsigned char y[32], BN_CTX* ctx) {
  Bn bx = bn(), by = bn();
  if (!bx || !by ||
      EC_POINT_get_affine_coordinates(curve().group, p, bx.get(), by.get(), ctx) != 1)
    return false;
  BN_bn2binpad(bx.get(), x, 32);
  BN_bn2binpad(by.get(), y, 32);
  return true;
}

// SM3 key stream of z; returns whether any byte is non-zero.
bool keyStream(const unsigned char* z, int zLen, int klen, unsigned char* out) {
  // The last four bytes hold the big-endian counter, rewritten for each digest while z stays in
  // place.
  std::vector<unsigned char> block(static_cast<size_t>(zLen) + 4);
  std::memcpy(block.data(), z, static_cast<size_t>(zLen));
  unsigned char digest[32];
  unsigned char any = 0;
  // Counts from 1 and cuts the last digest short: klen = 40 takes 32 bytes from counter 1 and 8
  // from counter 2. With klen = 0 nothing is written and the result is false.
  for (uint32_t ct = 1, done = 0; done < static_cast<uint32_t>(klen); ++ct) {
    for (int i = 0; i < 4; ++i) block[zLen + i] = static_cast<unsigned char>(ct >> (24 - 8 * i));
    SM3(block.data(), static_cast<int>(block.size()), digest);
    const uint32_t take = std::min<uint32_t>(32, klen - done);
    std::memcpy(out + done, digest, take);
    // Only bytes that reach the output are tested, so a short stream of zeros is noticed even if
    // the rest of its digest is not zero.
    for (uint32_t i = 0; i < take; ++i) any |= digest[i];
    done += take;
  }
  OPENSSL_cleanse(block.data(), block.size());
  OPENSSL_cleanse(digest, sizeof digest);
  return any != 0;
}

}  // namespace

// Builds the group from hex texts in a chain where each step runs only if the ones before it
// succeeded, so a single cleanup serves every outcome. On success the caller owns both objects; on
// failure both output pointers stay as they were.
int initCurvilinear(EC_GROUP** group, EC_POINT** generator, BN_CTX* ctx, const char* p,
                    const char* a, const char* b, const char* n, const char* gx,
                    const char* gy) {
  if (!group || !generator) return 0;
  BIGNUM *bp = nullptr, *ba = nullptr, *bb = nullptr, *bn_ = nullptr, *bx = nullptr,
         *by = nullptr;
  int r = BN_hex2bn(&bp, p) && BN_hex2bn(&ba, a) && BN_hex2bn(&bb, b) && BN_hex2bn(&bn_, n) &&
          BN_hex2bn(&bx, gx) && BN_hex2bn(&by, gy);
  EC_GROUP* grp = nullptr;
  EC_POINT* g = nullptr;
  if (r) r = (grp = EC_GROUP_new_curve_GFp(bp, ba, bb, ctx)) != nullptr;
  if (r) r = (g = EC_POINT_new(grp)) != nullptr;
  if (r) r = EC_POINT_set_affine_coordinates(grp, g, bx, by, ctx);
  // The cofactor: the generator's order n is the order of the whole curve.
  BIGNUM* one = BN_new();
  if (r) r = one && BN_one(one);
  if (r) r = EC_GROUP_set_generator(grp, g, bn_, one);
  BN_free(one);
  // The group and the point keep their own copies, so the inputs can be freed on success too.
  for (BIGNUM* v : {bp, ba, bb, bn_, bx, by}) BN_free(v);
  if (r != 1) {
    EC_POINT_free(g);
    EC_GROUP_free(grp);
    return 0;
  }
  *group = grp;
  *generator = g;
  return 1;
}

int sm3_z(const unsigned char* id, int idLen, const unsigned char* x, int xLen,
          const unsigned char* y, int yLen, unsigned char z[32]) {
  // The id length is hashed in bits as two bytes: 8191 * 8 = 65528 still fits, while 8192 * 8 =
  // 65536 would wrap to 0.
  if (!id || idLen < 0 || idLen >= 8192 || !x || !y || xLen < 0 || yLen < 0 || xLen > 32 ||
      yLen > 32 || !z)
    return -1;
  std::vector<unsigned char> in;
  in.reserve(2 + idLen + 128 + 64);
  const int entl = idLen * 8;
  // High byte first: a 16-byte id is 128 bits and gives 00 80.
  in.push_back(static_cast<unsigned char>(entl >> 8));
  in.push_back(static_cast<unsigned char>(entl));
  in.insert(in.end(), id, id + idLen);
  in.insert(in.end(), sm2_par_dig(), sm2_par_dig() + 128);
  // Left padding makes a short coordinate hash like its full 32-byte form; without it the same
  // point would give different Z values.
  in.insert(in.end(), 32 - xLen, 0);
  in.insert(in.end(), x, x + xLen);
  in.insert(in.end(), 32 - yLen, 0);
  in.insert(in.end(), y, y + yLen);
  SM3(in.data(), static_cast<int>(in.size()), z);
  return 0;
}

int sm3_e(const unsigned char* id, int idLen, const unsigned char* x, int xLen,
          const unsigned char* y, int yLen, const unsigned char* msg, int msgLen,
          unsigned char e[32]) {
  // Stricter than sm3_z: coordinates must have their full 32 bytes here. An empty message is
  // allowed, even with a null pointer.
  if (xLen != 32 || yLen != 32 || msgLen < 0 || (msgLen > 0 && !msg) || !e) return -1;
  unsigned char z[32];
  if (sm3_z(id, idLen, x, xLen, y, yLen, z) != 0) return -1;
  // e = SM3(Z ‖ message), with the whole message copied behind Z.
  std::vector<unsigned char> in(z, z + 32);
  if (msgLen > 0) in.insert(in.end(), msg, msg + msgLen);
  SM3(in.data(), static_cast<int>(in.size()), e);
  return 0;
}

void sm2_genSplitKeypair(unsigned char* x, int* xLen, unsigned char* y, int* yLen,
                         unsigned char* d, int* dLen, unsigned char* d1, int* d1Len,
                         unsigned char* d2, int* d2Len) {
  const Curve& c = curve();
  Ctx ctx(BN_CTX_new());
  Bn s1 = bn(), s2 = bn(), key = bn(), t = bn();
  Point p(EC_POINT_new(c.group));
  if (!c.ok() || !ctx || !s1 || !s2 || !key || !t || !p) return;
  unsigned char px[32], py[32];
  // d = (D1 D2)^-1 - 1 must be a usable key: 1 <= d <= n - 2.
  do {
    // The inverse is never 0, so d is never n - 1. d is 0 exactly when D1 D2 = 1, and then both
    // shares are drawn again.
    if (!randomScalar(s1.get(), ctx.get()) || !randomScalar(s2.get(), ctx.get()) ||
        !BN_mod_mul(t.get(), s1.get(), s2.get(), c.n, ctx.get()) ||
        !BN_mod_inverse(key.get(), t.get(), c.n, ctx.get()) ||
        !BN_mod_sub(key.get(), key.get(), BN_value_one(), c.n, ctx.get()))
      return;
  } while (BN_is_zero(key.get()));
  if (!EC_POINT_mul(c.group, p.get(), key.get(), nullptr, nullptr, ctx.get()) ||
      !coordinates(p.get(), px, py, ctx.get()))
    return;
  // Outputs are written only from here on, after every step that can fail.
  std::memcpy(x, px, 32);
  std::memcpy(y, py, 32);
  if (xLen) *xLen = 32;
  if (yLen) *yLen = 32;
  toBytes(key.get(), d, dLen);
  toBytes(s1.get(), d1, d1Len);
  toBytes(s2.get(), d2, d2Len);
}

void sm2_splitPrivateKey(const unsigned char* d, int dLen, unsigned char* d1, int* d1Len,
                         unsigned char* d2, int* d2Len) {
  const Curve& c = curve();
  Ctx ctx(BN_CTX_new());
  Bn key = fromBytes(d, dLen), s1 = bn(), s2 = bn(), t = bn();
  if (!c.ok() || !ctx || !key || !s1 || !s2 || !t) return;
  // D1 is random and D2 = ((d + 1) D1)^-1. With n = 11, d = 3 and D1 = 2: 4 * 2 = 8, and D2 = 7
  // since 8 * 7 = 56 = 1 mod 11. Then D1 D2 = 14 = 3, the inverse of 4. For d = n - 1 the sum is
  // 0, the inverse fails and nothing is written.
  if (!randomScalar(s1.get(), ctx.get()) ||
      !BN_mod_add(t.get(), key.get(), BN_value_one(), c.n, ctx.get()) ||
      !BN_mod_mul(t.get(), t.get(), s1.get(), c.n, ctx.get()) ||
      !BN_mod_inverse(s2.get(), t.get(), c.n, ctx.get()))
    return;
  toBytes(s1.get(), d1, d1Len);
  toBytes(s2.get(), d2, d2Len);
}

// Rebuilds d = (D1 D2)^-1 - 1 in memory and multiplies G by it. Shares outside 1 to n - 1, and
// pairs with D1 D2 = 1 (d = 0), return 0.
int sm2_splitPublicKey(const unsigned char* d1, int d1Len, const unsigned char* d2, int d2Len,
                       unsigned char x[32], unsigned char y[32]) {
  const Curve& c = curve();
  Ctx ctx(BN_CTX_new());
  Bn s1 = fromBytes(d1, d1Len), s2 = fromBytes(d2, d2Len), t = bn(), key = bn();
  Point p(EC_POINT_new(c.group));
  if (!c.ok() || !ctx || !s1 || !s2 || !t || !key || !p || BN_is_zero(s1.get()) ||
      BN_is_zero(s2.get()) || BN_cmp(s1.get(), c.n) >= 0 || BN_cmp(s2.get(), c.n) >= 0)
    return 0;
  if (!BN_mod_mul(t.get(), s1.get(), s2.get(), c.n, ctx.get()) ||
      !BN_mod_inverse(key.get(), t.get(), c.n, ctx.get()) ||
      !BN_mod_sub(key.get(), key.get(), BN_value_one(), c.n, ctx.get()) || BN_is_zero(key.get()) ||
      !EC_POINT_mul(c.group, p.get(), key.get(), nullptr, nullptr, ctx.get()) ||
      !coordinates(p.get(), x, y, ctx.get()))
    return 0;
  return 1;
}

// The effective nonce is k = k1 k2 + k3, and s = D1 D2 (k + r) - r equals the usual (1 + d)^-1 (k
// - r d), without d being formed. With n = 11, D1 = 2, D2 = 7 (d = 3), k1 = 2, k2 = 3, k3 = 4 and
// r = 5: k = 10, s2 = 10, s3 = 8, so s = 4 * 10 + 2 * 8 - 5 = 51 = 7.
void sm2_SplitSign(const unsigned char* e, int eLen, const unsigned char* d1, int d1Len,
                   const unsigned char* d2, int d2Len, unsigned char* r, int* rLen,
                   unsigned char* s, int* sLen) {
  const Curve& c = curve();
  Ctx ctx(BN_CTX_new());
  Bn be = fromBytes(e, eLen), s1 = fromBytes(d1, d1Len), s2 = fromBytes(d2, d2Len);
  Bn k1 = bn(), k2 = bn(), k3 = bn(), x1 = bn(), br = bn(), t2 = bn(), t3 = bn(), bs = bn(),
     t = bn();
  Point q1(EC_POINT_new(c.group)), q(EC_POINT_new(c.group)), q3(EC_POINT_new(c.group));
  if (!c.ok() || !ctx || !be || !s1 || !s2 || !k1 || !k2 || !k3 || !x1 || !br || !t2 || !t3 ||
      !bs || !t || !q1 || !q || !q3)
    return;
  for (;;) {
    // D1's side: Q1 = k1 G.
    if (!randomScalar(k1.get(), ctx.get()) || !randomScalar(k2.get(), ctx.get()) ||
        !randomScalar(k3.get(), ctx.get()) ||
        !EC_POINT_mul(c.group, q1.get(), k1.get(), nullptr, nullptr, ctx.get()))
      return;
    // D2's side: Q = k2 Q1 + k3 G, r = e + x1, s2 = D2 k2, s3 = D2 (r + k3).
    if (!EC_POINT_mul(c.group, q.get(), k3.get(), q1.get(), k2.get(), ctx.get()) ||
        EC_POINT_get_affine_coordinates(c.group, q.get(), x1.get(), nullptr, ctx.get()) != 1 ||
        !BN_mod_add(br.get(), be.get(), x1.get(), c.n, ctx.get()))
      return;
    // Starts over with three new nonces, since verification refuses r = 0.
    if (BN_is_zero(br.get())) continue;
    if (!BN_mod_mul(t2.get(), s2.get(), k2.get(), c.n, ctx.get()) ||
        !BN_mod_add(t.get(), br.get(), k3.get(), c.n, ctx.get()) ||
        !BN_mod_mul(t3.get(), s2.get(), t.get(), c.n, ctx.get()))
      return;
    // D1's side: s = (D1 k1) s2 + D1 s3 - r.
    if (!BN_mod_mul(t.get(), s1.get(), k1.get(), c.n, ctx.get()) ||
        !BN_mod_mul(t.get(), t.get(), t2.get(), c.n, ctx.get()) ||
        !BN_mod_mul(bs.get(), s1.get(), t3.get(), c.n, ctx.get()) ||
        !BN_mod_add(bs.get(), bs.get(), t.get(), c.n, ctx.get()) ||
        !BN_mod_sub(bs.get(), bs.get(), br.get(), c.n, ctx.get()))
      return;
    break;
  }
  toBytes(br.get(), r, rLen);
  toBytes(bs.get(), s, sLen);
}

// Only 1 means valid. The codes 2 (r out of range), 3 (s out of range), 4 (r + s = 0 mod n) and 5
// (mismatch) are non-zero too, so a caller must compare with 1. 0 stands for bad arguments, a
// point off the curve or a failed step.
int sm2_verify1(const unsigned char* e, int eLen, const unsigned char* r, int rLen,
                const unsigned char* s, int sLen, const unsigned char* x, int xLen,
                const unsigned char* y, int yLen) {
  const Curve& c = curve();
  Ctx ctx(BN_CTX_new());
  if (!c.ok() || !ctx || !e || !r || !s || eLen < 0 || rLen < 0 || sLen < 0) return 0;
  Point p = pointFrom(x, xLen, y, yLen, ctx.get());
  if (!p) return 0;
  Bn be = fromBytes(e, eLen), br = fromBytes(r, rLen), bs = fromBytes(s, sLen), t = bn(),
     x1 = bn(), rr = bn();
  Point sum(EC_POINT_new(c.group));
  if (!be || !br || !bs || !t || !x1 || !rr || !sum) return 0;
  if (BN_is_zero(br.get()) || BN_cmp(br.get(), c.n) >= 0) return 2;
  if (BN_is_zero(bs.get()) || BN_cmp(bs.get(), c.n) >= 0) return 3;
  if (!BN_mod_add(t.get(), br.get(), bs.get(), c.n, ctx.get())) return 0;
  if (BN_is_zero(t.get())) return 4;
  // Computes s G + (r + s) P, which is k G for a genuine signature: s = 7, r = 5, d = 3 and n = 11
  // give 7 + 12 * 3 = 43 = 10, the k used in signing.
  if (!EC_POINT_mul(c.group, sum.get(), bs.get(), p.get(), t.get(), ctx.get()) ||
      EC_POINT_get_affine_coordinates(c.group, sum.get(), x1.get(), nullptr, ctx.get()) != 1 ||
      !BN_mod_add(rr.get(), be.get(), x1.get(), c.n, ctx.get()))
    return 0;
  return BN_cmp(rr.get(), br.get()) == 0 ? 1 : 5;
}

// Writes x ‖ y of k G (64 bytes, no format byte), then the masked text, then the 32-byte SM3(x2 ‖
// msg ‖ y2). The message must not overlap out, because it is read again for the hash after the
// output has been filled.
int sm2_encrypt1(const unsigned char* msg, int msgLen, const unsigned char* x, int xLen,
                 const unsigned char* y, int yLen, unsigned char* out, int* outLen) {
  const Curve& c = curve();
  // The sum is taken in a wider type so that a message length near the int limit can't overflow
  // and pass the check.
  if (!c.ok() || !msg || msgLen <= 0 || !out || !outLen ||
      *outLen < static_cast<long long>(msgLen) + kSm2CipherOverhead)
    return 0;
  Ctx ctx(BN_CTX_new());
  if (!ctx) return 0;
  Point p = pointFrom(x, xLen, y, yLen, ctx.get());
  if (!p) return 0;
  Bn k = bn();
  Point c1(EC_POINT_new(c.group)), shared(EC_POINT_new(c.group));
  std::vector<unsigned char> t(static_cast<size_t>(msgLen));
  unsigned char x2y2[64];
  if (!k || !c1 || !shared) return 0;
  // An all-zero mask would leave the text readable, so a new k is drawn. For a one-byte message
  // that happens about once in 256 draws.
  do {
    if (!randomScalar(k.get(), ctx.get()) ||
        !EC_POINT_mul(c.group, c1.get(), k.get(), nullptr, nullptr, ctx.get()) ||
        !EC_POINT_mul(c.group, shared.get(), nullptr, p.get(), k.get(), ctx.get()) ||
        !coordinates(shared.get(), x2y2, x2y2 + 32, ctx.get()))
      return 0;
  } while (!kdf(x2y2, x2y2 + 32, msgLen, t.data()));
  if (!coordinates(c1.get(), out, out + 32, ctx.get())) return 0;
  for (int i = 0; i < msgLen; ++i) out[64 + i] = msg[i] ^ t[i];
  std::vector<unsigned char> h(x2y2, x2y2 + 32);
  h.insert(h.end(), msg, msg + msgLen);
  h.insert(h.end(), x2y2 + 32, x2y2 + 64);
  SM3(h.data(), static_cast<int>(h.size()), out + 64 + msgLen);
  OPENSSL_cleanse(x2y2, sizeof x2y2);
  OPENSSL_cleanse(t.data(), t.size());
  OPENSSL_cleanse(h.data(), h.size());
  *outLen = msgLen + kSm2CipherOverhead;
  return 1;
}

// Returns -1 for input shorter than the fixed overhead and 0 for other failures. Input of exactly
// that length has an empty text, which kdf refuses, so it gives 0 as well.
int sm2_SplitDecrypt(const unsigned char* in, int inLen, const unsigned char* d1, int d1Len,
                     const unsigned char* d2, int d2Len, unsigned char* out, int* outLen) {
  if (!in || inLen < kSm2CipherOverhead) return -1;
  const Curve& c = curve();
  const int msgLen = inLen - kSm2CipherOverhead;
  if (!c.ok() || !out || !outLen || *outLen < msgLen) return 0;
  Ctx ctx(BN_CTX_new());
  if (!ctx) return 0;
  // Refuses a C1 that is not on the curve before any share is applied to it.
  Point c1 = pointFrom(in, 32, in + 32, 32, ctx.get());
  if (!c1) return 0;
  Bn s1 = fromBytes(d1, d1Len), s2 = fromBytes(d2, d2Len), w = bn(), inv = bn(), t = bn();
  Point t1(EC_POINT_new(c.group)), t2(EC_POINT_new(c.group)), dc1(EC_POINT_new(c.group));
  if (!s1 || !s2 || !w || !inv || !t || !t1 || !t2 || !dc1) return 0;
  unsigned char x2y2[64];
  // T1 = w C1 (D1); T2 = D2^-1 T1 (D2); d C1 = (w D1)^-1 T2 - C1 (D1).
  if (!randomScalar(w.get(), ctx.get()) ||
      !EC_POINT_mul(c.group, t1.get(), nullptr, c1.get(), w.get(), ctx.get()) ||
      !BN_mod_inverse(inv.get(), s2.get(), c.n, ctx.get()) ||
      !EC_POINT_mul(c.group, t2.get(), nullptr, t1.get(), inv.get(), ctx.get()) ||
      !BN_mod_mul(t.get(), w.get(), s1.get(), c.n, ctx.get()) ||
      !BN_mod_inverse(inv.get(), t.get(), c.n, ctx.get()) ||
      !EC_POINT_mul(c.group, dc1.get(), nullptr, t2.get(), inv.get(), ctx.get()) ||
      !EC_POINT_invert(c.group, c1.get(), ctx.get()) ||
      !EC_POINT_add(c.group, dc1.get(), dc1.get(), c1.get(), ctx.get()) ||
      !coordinates(dc1.get(), x2y2, x2y2 + 32, ctx.get()))
    return 0;
  std::vector<unsigned char> m(static_cast<size_t>(msgLen));
  if (!kdf(x2y2, x2y2 + 32, msgLen, m.data())) {
    OPENSSL_cleanse(x2y2, sizeof x2y2);
    return 0;
  }
  for (int i = 0; i < msgLen; ++i) m[i] ^= in[64 + i];
  // The text is written before C3 is compared; on a mismatch the length stays
  // unset and the caller must not use it.
  std::memcpy(out, m.data(), m.size());
  // Recomputes the hash in the order used by encryption: x2, text, y2.
  std::vector<unsigned char> h(x2y2, x2y2 + 32);
  h.insert(h.end(), m.begin(), m.end());
  h.insert(h.end(), x2y2 + 32, x2y2 + 64);
  unsigned char u[32];
  SM3(h.data(), static_cast<int>(h.size()), u);
  // Compares in time that does not depend on where the first difference lies.
  const bool match = CRYPTO_memcmp(u, in + 64 + msgLen, 32) == 0;
  OPENSSL_cleanse(x2y2, sizeof x2y2);
  OPENSSL_cleanse(m.data(), m.size());
  OPENSSL_cleanse(h.data(), h.size());
  if (!match) return 0;
  *outLen = msgLen;
  return 1;
}

// Returns 0 both for bad arguments and for an all-zero stream; encryption answers by drawing a new
// k, decryption by failing.
int kdf(const unsigned char x2[32], const unsigned char y2[32], int klen, unsigned char* out) {
  if (klen <= 0 || !x2 || !y2 || !out) return 0;
  unsigned char z[64];
  std::memcpy(z, x2, 32);
  std::memcpy(z + 32, y2, 32);
  const bool any = keyStream(z, 64, klen, out);
  OPENSSL_cleanse(z, sizeof z);
  return any ? 1 : 0;
}

// Takes a z of any length and, unlike kdf, neither reports an all-zero stream nor refuses klen =
// 0, which succeeds without writing.
int kdf_key(const unsigned char* z, int zLen, int klen, unsigned char* out) {
  if (!z || zLen < 0 || klen < 0 || (klen > 0 && !out)) return 0;
  keyStream(z, zLen, klen, out);
  return 1;
}

void EccPointMul_G(const char* scalar, unsigned char x[32], unsigned char y[32]) {
  const Curve& c = curve();
  Ctx ctx(BN_CTX_new());
  if (!c.ok() || !ctx || !scalar) return;
  // The characters themselves are the big-endian scalar, not hex or decimal digits: "12" is the
  // bytes 0x31 0x32, or 12594. A zero byte ends it, and an empty text gives the point at infinity,
  // so x and y stay untouched.
  Bn k = fromBytes(reinterpret_cast<const unsigned char*>(scalar),
                   static_cast<int>(std::strlen(scalar)));
  Point p(EC_POINT_new(c.group));
  if (!k || !p || !EC_POINT_mul(c.group, p.get(), k.get(), nullptr, nullptr, ctx.get())) return;
  unsigned char px[32], py[32];
  if (!coordinates(p.get(), px, py, ctx.get())) return;
  std::memcpy(x, px, 32);
  std::memcpy(y, py, 32);
}

// Solves the curve equation for y and uses the lowest bit of parity to choose between the two
// roots. Returns 65, the length of the uncompressed encoding, on success, and 0 when no point has
// this x.
int decode_coordinate_y(const unsigned char x[32], int parity, unsigned char y[32]) {
  const Curve& c = curve();
  Ctx ctx(BN_CTX_new());
  if (!c.ok() || !ctx || !x || !y) return 0;
  Bn bx = fromBytes(x, 32);
  Point p(EC_POINT_new(c.group));
  if (!bx || !p ||
      EC_POINT_set_compressed_coordinates(c.group, p.get(), bx.get(), parity & 1, ctx.get()) != 1)
    return 0;
  unsigned char encoded[65];
  if (EC_POINT_point2oct(c.group, p.get(), POINT_CONVERSION_UNCOMPRESSED, encoded, 65,
                         ctx.get()) != 65)
    return 0;
  // The encoding is one format byte, 32 bytes of x, then y, which therefore starts at 33.
  std::memcpy(y, encoded + 33, 32);
  return 65;
}

}  // namespace qzca
