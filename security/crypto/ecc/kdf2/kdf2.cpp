/*
 * Derives key bytes of a requested length from a secret by repeated hashing, in two ways: one
 * hashes the secret with a counter, the other hashes a running state with a digest of the input.
 * Both general functions take the digest as an argument, and thin named wrappers fix it by NID. A
 * table pairs each NID with its two wrappers, and the lookup functions at the end hand them out as
 * plain function pointers. Failures return null and go to OpenSSL's error queue.
 */
#include "security/crypto/ecc/kdf2/kdf2.h"

#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "security/crypto/digest.h"

namespace qzca {

namespace {

constexpr int kErrLibKdf2 = 53;
// The function numbers only select a name in raise and fill the string table; the queued error
// itself stores the library, the reason and that name.
constexpr int kFuncIbcsKdf = 100;
constexpr int kFuncX963Kdf = 101;
constexpr int kReasonDigestFailure = 100;
// The allocation reason by its number of old, which callers read; the crypto
// library's own malloc-failure reason now has another value.
constexpr int kReasonAllocation = 65;

void raise(int func, int reason) {
  // The order matters: ERR_new opens a fresh entry, ERR_set_debug fills in its location, and
  // ERR_set_error sets its code.
  ERR_new();
  ERR_set_debug(OPENSSL_FILE, OPENSSL_LINE, func == kFuncX963Kdf ? "x963_kdf" : "ibcs_kdf");
  ERR_set_error(kErrLibKdf2, reason, nullptr);
}

const EVP_MD* digestOf(int nid) {
  // OpenSSL 3 keeps these two digests in its legacy provider, so that must be loaded before they
  // are fetched. The statics are fetched once, on the first request for either, and stay for the
  // life of the process; callers do not own the result.
  if (nid == NID_mdc2 || nid == NID_whirlpool) {
    loadLegacyProvider();
    static EVP_MD* mdc2 = EVP_MD_fetch(nullptr, "MDC2", nullptr);
    static EVP_MD* whirlpool = EVP_MD_fetch(nullptr, "WHIRLPOOL", nullptr);
    return nid == NID_mdc2 ? mdc2 : whirlpool;
  }
  return EVP_get_digestbynid(nid);
}

// Frees the context on every return path. EVP_MD_CTX_free accepts null, so a failed allocation
// needs no special case here.
struct MdCtx {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~MdCtx() { EVP_MD_CTX_free(ctx); }
};

// Writes the digest of a followed by b. A part of length zero is skipped, so its pointer may be
// null. The output is written only after both inputs have been absorbed, so out may be the same
// buffer as a, which ibcs_kdf relies on.
bool hash(EVP_MD_CTX* ctx, const EVP_MD* md, const void* a, size_t aLen, const void* b, size_t bLen,
          unsigned char* out) {
  return EVP_DigestInit_ex(ctx, md, nullptr) == 1 &&
         (aLen == 0 || EVP_DigestUpdate(ctx, a, aLen) == 1) &&
         (bLen == 0 || EVP_DigestUpdate(ctx, b, bLen) == 1) &&
         EVP_DigestFinal_ex(ctx, out, nullptr) == 1;
}

// Turns the digest argument into a template argument, which leaves a signature that fits
// KdfFunction. The digest is looked up on each call, and if there is none the general function
// receives null and fails.
template <int Nid>
void* x963With(const void* z, size_t zLen, void* out, size_t* outLen) {
  return x963_kdf(digestOf(Nid), z, zLen, out, outLen);
}

template <int Nid>
void* ibcsWith(const void* in, size_t inLen, void* out, size_t* outLen) {
  return ibcs_kdf(digestOf(Nid), in, inLen, out, outLen);
}

struct Row {
  int nid;
  KdfFunction x963;
  KdfFunction ibcs;
};

// A lookup takes the first row whose NID matches. Supporting another digest takes both wrappers
// and a row here; without the row only the named functions would offer it.
const Row kRows[] = {
    {NID_md5, x963_md5kdf, ibcs_md5kdf},
    {NID_sha1, x963_sha1kdf, ibcs_sha1kdf},
    {NID_mdc2, x963_mdc2kdf, ibcs_mdc2kdf},
    {NID_ripemd160, x963_ripemd160kdf, ibcs_ripemd160kdf},
    {NID_sha256, x963_sha256kdf, ibcs_sha256kdf},
    {NID_sha384, x963_sha384kdf, ibcs_sha384kdf},
    {NID_sha512, x963_sha512kdf, ibcs_sha512kdf},
    {NID_sha224, x963_sha224kdf, ibcs_sha224kdf},
    {NID_whirlpool, x963_whirlpoolkdf, ibcs_whirlpoolkdf},
    {NID_blake2b512, x963_blake2b512kdf, ibcs_blake2b512kdf},
    {NID_blake2s256, x963_blake2s256kdf, ibcs_blake2s256kdf},
    {NID_sm3, x963_sm3kdf, ibcs_sm3kdf},
};

}  // namespace

// Block i is the digest of z followed by i as four bytes, and the blocks are joined and cut to
// *outLen. With SHA-256 and 72 bytes asked for, counters 1, 2 and 3 give 32, 32 and 8 bytes. The
// length is only read, never updated, and success returns out.
void* x963_kdf(const EVP_MD* md, const void* z, size_t zLen, void* out, size_t* outLen) {
  MdCtx c;
  if (!c.ctx) {
    raise(kFuncX963Kdf, kReasonAllocation);
    return nullptr;
  }
  // Asking for nothing succeeds before md, z or out is looked at, so a null out then comes back as
  // null with no error raised.
  if (!outLen || *outLen == 0) return out;
  const int mdLen = md ? EVP_MD_get_size(md) : 0;
  if (!out || (zLen > 0 && !z) || mdLen <= 0) {
    raise(kFuncX963Kdf, kReasonDigestFailure);
    return nullptr;
  }
  std::vector<unsigned char> block(static_cast<size_t>(mdLen));
  auto* dst = static_cast<unsigned char*>(out);
  size_t done = 0;
  for (uint32_t counter = 1; done < *outLen; ++counter) {
    // The counter is hashed with its highest byte first whatever the machine's byte order: 258
    // becomes 00 00 01 02.
    const unsigned char ct[4] = {
        static_cast<unsigned char>(counter >> 24), static_cast<unsigned char>(counter >> 16),
        static_cast<unsigned char>(counter >> 8), static_cast<unsigned char>(counter)};
    // Blocks from earlier rounds are already in out when this fails, so its contents mean nothing
    // after a null result.
    if (!hash(c.ctx, md, z, zLen, ct, 4, block.data())) {
      OPENSSL_cleanse(block.data(), block.size());
      raise(kFuncX963Kdf, kReasonDigestFailure);
      return nullptr;
    }
    const size_t take = std::min(block.size(), *outLen - done);
    std::memcpy(dst + done, block.data(), take);
    done += take;
  }
  // The last block holds derived key bytes, possibly more than were copied out, so it is wiped
  // before the vector frees it.
  OPENSSL_cleanse(block.data(), block.size());
  return out;
}

// Keeps a state h that starts as one digest length of zero bytes, and t, the digest of the input.
// Each round replaces h with its own digest and then outputs the digest of h followed by t. With
// SHA-1 and 50 bytes asked for, three rounds give 20, 20 and 10. Unlike x963_kdf, a null outLen is
// an error here.
void* ibcs_kdf(const EVP_MD* md, const void* in, size_t inLen, void* out, size_t* outLen) {
  MdCtx c;
  const int l = md ? EVP_MD_get_size(md) : 0;
  if (!c.ctx || l <= 0 || (inLen > 0 && !in) || !outLen) {
    raise(kFuncIbcsKdf, kReasonDigestFailure);
    return nullptr;
  }
  std::vector<unsigned char> h(static_cast<size_t>(l), 0), t(static_cast<size_t>(l)),
      r(static_cast<size_t>(l));
  // The input is hashed before the length is checked, so a failing digest is reported even when no
  // output is asked for.
  if (!hash(c.ctx, md, in, inLen, nullptr, 0, t.data())) {
    raise(kFuncIbcsKdf, kReasonDigestFailure);
    return nullptr;
  }
  if (*outLen == 0) return out;
  if (!out) {
    raise(kFuncIbcsKdf, kReasonDigestFailure);
    return nullptr;
  }
  auto* dst = static_cast<unsigned char*>(out);
  for (size_t done = 0; done < *outLen;) {
    // h is replaced in place first, because the second hash must use the new state; swapping the
    // two would change the output.
    if (!hash(c.ctx, md, h.data(), h.size(), nullptr, 0, h.data()) ||
        !hash(c.ctx, md, h.data(), h.size(), t.data(), t.size(), r.data())) {
      raise(kFuncIbcsKdf, kReasonDigestFailure);
      return nullptr;
    }
    const size_t take = std::min(r.size(), *outLen - done);
    std::memcpy(dst + done, r.data(), take);
    done += take;
  }
  OPENSSL_cleanse(r.data(), r.size());
  return out;
}

// These wrappers differ only in the digest they fix. Their addresses fill the x963 column of
// kRows.
void* x963_md5kdf(const void* z, size_t zl, void* o, size_t* ol) {
  return x963With<NID_md5>(z, zl, o, ol);
}
void* x963_sha1kdf(const void* z, size_t zl, void* o, size_t* ol) {
  return x963With<NID_sha1>(z, zl, o, ol);
}
void* x963_mdc2kdf(const void* z, size_t zl, void* o, size_t* ol) {
  return x963With<NID_mdc2>(z, zl, o, ol);
}
void* x963_ripemd160kdf(const void* z, size_t zl, void* o, size_t* ol) {
  return x963With<NID_ripemd160>(z, zl, o, ol);
}
void* x963_sha256kdf(const void* z, size_t zl, void* o, size_t* ol) {
  return x963With<NID_sha256>(z, zl, o, ol);
}
void* x963_sha384kdf(const void* z, size_t zl, void* o, size_t* ol) {
  return x963With<NID_sha384>(z, zl, o, ol);
}
void* x963_sha512kdf(const void* z, size_t zl, void* o, size_t* ol) {
  return x963With<NID_sha512>(z, zl, o, ol);
}
void* x963_sha224kdf(const void* z, size_t zl, void* o, size_t* ol) {
  return x963With<NID_sha224>(z, zl, o, ol);
}
void* x963_whirlpoolkdf(const void* z, size_t zl, void* o, size_t* ol) {
  return x963With<NID_whirlpool>(z, zl, o, ol);
}
void* x963_blake2b512kdf(const void* z, size_t zl, void* o, size_t* ol) {
  return x963With<NID_blake2b512>(z, zl, o, ol);
}
void* x963_blake2s256kdf(const void* z, size_t zl, void* o, size_t* ol) {
  return x963With<NID_blake2s256>(z, zl, o, ol);
}
void* x963_sm3kdf(const void* z, size_t zl, void* o, size_t* ol) {
  return x963With<NID_sm3>(z, zl, o, ol);
}

// The same set for ibcs_kdf, filling the ibcs column.
void* ibcs_md5kdf(const void* i, size_t il, void* o, size_t* ol) {
  return ibcsWith<NID_md5>(i, il, o, ol);
}
void* ibcs_sha1kdf(const void* i, size_t il, void* o, size_t* ol) {
  return ibcsWith<NID_sha1>(i, il, o, ol);
}
void* ibcs_mdc2kdf(const void* i, size_t il, void* o, size_t* ol) {
  return ibcsWith<NID_mdc2>(i, il, o, ol);
}
void* ibcs_ripemd160kdf(const void* i, size_t il, void* o, size_t* ol) {
  return ibcsWith<NID_ripemd160>(i, il, o, ol);
}
void* ibcs_sha256kdf(const void* i, size_t il, void* o, size_t* ol) {
  return ibcsWith<NID_sha256>(i, il, o, ol);
}
void* ibcs_sha384kdf(const void* i, size_t il, void* o, size_t* ol) {
  return ibcsWith<NID_sha384>(i, il, o, ol);
}
void* ibcs_sha512kdf(const void* i, size_t il, void* o, size_t* ol) {
  return ibcsWith<NID_sha512>(i, il, o, ol);
}
void* ibcs_sha224kdf(const void* i, size_t il, void* o, size_t* ol) {
  return ibcsWith<NID_sha224>(i, il, o, ol);
}
void* ibcs_whirlpoolkdf(const void* i, size_t il, void* o, size_t* ol) {
  return ibcsWith<NID_whirlpool>(i, il, o, ol);
}
void* ibcs_blake2b512kdf(const void* i, size_t il, void* o, size_t* ol) {
  return ibcsWith<NID_blake2b512>(i, il, o, ol);
}
void* ibcs_blake2s256kdf(const void* i, size_t il, void* o, size_t* ol) {
  return ibcsWith<NID_blake2s256>(i, il, o, ol);
}
void* ibcs_sm3kdf(const void* i, size_t il, void* o, size_t* ol) {
  return ibcsWith<NID_sm3>(i, il, o, ol);
}

// Null means that the table has no row for the digest. A non-null result does not yet show that
// the digest can be used, as it is only looked up when the returned function runs.
KdfFunction KDF_get_x9_63(int digestNid) {
  for (const Row& r : kRows)
    if (r.nid == digestNid) return r.x963;
  return nullptr;
}

KdfFunction KDF_get_ibcs(int digestNid) {
  for (const Row& r : kRows)
    if (r.nid == digestNid) return r.ibcs;
  return nullptr;
}

int ERR_load_KDF2_strings() {
  // Static because OpenSSL keeps pointers into the array after registration. The entry with code 0
  // ends the list.
  static ERR_STRING_DATA strings[] = {
      {ERR_PACK(kErrLibKdf2, kFuncIbcsKdf, 0), "ibcs_kdf"},
      {ERR_PACK(kErrLibKdf2, kFuncX963Kdf, 0), "x963_kdf"},
      {ERR_PACK(kErrLibKdf2, 0, kReasonDigestFailure), "digest failure"},
      {0, nullptr},
  };
  // The static initialiser runs once, so repeated calls register nothing again.
  static const bool loaded = ERR_load_strings(kErrLibKdf2, strings) == 1;
  (void)loaded;
  return 1;
}

}  // namespace qzca
