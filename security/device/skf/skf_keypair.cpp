/*
 * Carries out the key operations on a named container: making, importing and exporting keys,
 * signing, verifying, encrypting and decrypting. Each generation runs its own argument check and
 * then the shared generate, which checks the PIN, builds key and output in memory, checks the
 * caller's room and only then stores the key. Signing and decryption load the private key from the
 * container by name and PIN for that one call, while verification and encryption take the public
 * key from the caller and touch no container. Several crypto helpers report success as 1 and
 * others as 0, so results are translated where they are called, QZCA_OK being 0. SM2 and RSA
 * private keys are stored as two shares, an ECC private key whole.
 */
#include "security/device/skf/skf_keypair.h"

#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstring>
#include <string>
#include <vector>

#include "security/crypto/cert_request.h"
#include "security/crypto/certs/certs.h"
#include "security/crypto/digest.h"
#include "security/crypto/ecc/ecies/ecies.h"
#include "security/crypto/ecc/ecies/ecies_gcm.h"
#include "security/crypto/ecc_key.h"
#include "security/crypto/key_encoding.h"
#include "security/crypto/rsa_split.h"
#include "security/crypto/sm2_split.h"
#include "security/device/skf/qzca.h"
#include "security/device/skf/sdk_state.h"
#include "security/device/skf/skf_cert_files.h"
#include "security/device/skf/skf_keys.h"
#include "security/device/skf/skf_pin.h"
#include "security/device/skf/skf_store.h"
#include "security/device/skf/skf_util.h"

namespace qzca {

namespace {

using Bytes = std::vector<unsigned char>;

// The signature is raw, not DER: 32 bytes of r followed by 32 bytes of s.
constexpr int kSm2SignatureLength = 64;
// Room for the largest public key a certificate can carry (RSA-8192 DER).
constexpr int kCertKeyCapacity = 2048;

bool pinUsable(const char* pin) { return pin && std::strlen(pin) >= kPinMinLength; }
bool named(const char* name) { return name && *name; }
// Every accepted size is a multiple of 8, so bits / 8 elsewhere is the exact modulus length in
// bytes.
bool rsaBitsValid(int bits) {
  return bits == 1024 || bits == 2048 || bits == 3072 || bits == 4096 || bits == 8192;
}
// RSA calls number their digests 0 and 1, ECC calls 3 and 4 for the same two, so a hash type meant
// for one family gives -1 in the other and is refused.
int rsaDigest(int hashType) {
  return hashType == 0 ? kDigestSha1 : hashType == 1 ? kDigestSha256 : -1;
}
int eccDigest(int hashType) {
  return hashType == 3 ? kDigestSha1 : hashType == 4 ? kDigestSha256 : -1;
}

// The capacity check every output goes through: the real size, written back when it does not fit.
int fits(int need, int* outLen) {
  // Only a length that is too small is changed. With need 64, a capacity of 64 passes and stays as
  // it is, while 63 becomes 64 and QZCA_BUFFER_SMALL is returned.
  if (*outLen < need) {
    *outLen = need;
    return QZCA_BUFFER_SMALL;
  }
  return QZCA_OK;
}

// On entry *outLen is the capacity, on success the number of bytes written. When the data does not
// fit, out is left untouched.
int deliver(const unsigned char* data, int len, unsigned char* out, int* outLen) {
  if (const int r = fits(len, outLen)) return r;
  std::memcpy(out, data, static_cast<size_t>(len));
  *outLen = len;
  return QZCA_OK;
}

// A request text: the inner encoders give 1 (requests) or 0 (keys) for
// success, anything else is their failure; a 0 from a request is a failure.
template <class Encode>
int produce(Encode&& encode, bool request, Bytes* out) {
  // len goes in as the room offered and comes back as the size written or, after
  // QZCA_BUFFER_SMALL, the size needed.
  int len = 8192;
  out->assign(static_cast<size_t>(len), 0);
  int r = encode(out->data(), &len);
  // A second try is worth making only if the encoder asked for more than it was given; otherwise
  // the same call would fail in the same way.
  if (r == QZCA_BUFFER_SMALL && len > static_cast<int>(out->size())) {
    out->assign(static_cast<size_t>(len), 0);
    r = encode(out->data(), &len);
  }
  if (r == (request ? 1 : QZCA_OK)) {
    // Cut to the bytes really written, because generate takes the size of this buffer as the
    // length of the output.
    out->resize(static_cast<size_t>(len));
    return QZCA_OK;
  }
  // A 0 or 1 that is not this kind's success value becomes a plain failure; a request encoder's 0
  // would otherwise look like QZCA_OK to the callers. Other codes pass unchanged.
  return r == 0 || r == 1 ? static_cast<int>(QZCA_FAIL_MINUS_ONE) : r;
}

// A new key and what the caller gets of it, made before the container is touched.
struct NewKey {
  ContainerKey key;
  Bytes output;  // SubjectPublicKeyInfo, or the request text without terminator
};

// The stored key gets only the point and the shares d1 and d2. The whole private value d stays in
// this function and is not part of NewKey.
int makeSm2(const STRUCT_SUBJECTINFO* subject, NewKey* k) {
  Sm2Key& key = k->key.sm2;
  k->key.alg = kContainerAlgSm2;
  SecretBytes d(32);
  int xl = 32, yl = 32, dl = 32, d1l = 32, d2l = 32;
  sm2_genSplitKeypair(key.x, &xl, key.y, &yl, d.data(), &dl, key.d1.data(), &d1l, key.d2.data(),
                      &d2l);
  if (subject)
    return produce(
        [&](unsigned char* o, int* l) {
          // The request encoder takes the whole d rather than the shares, so the request has to be
          // made here, while d still exists.
          return csr_sm2_encode(key.x, 32, key.y, 32, d.data(), 32, subject,
                                reinterpret_cast<char*>(o), l);
        },
        true, &k->output);
  return produce(
      [&](unsigned char* o, int* l) { return der_sm2_encode_PubKey(key.x, 32, key.y, 32, o, l); },
      false, &k->output);
}

// Left-pads a big-endian value to len bytes.
SecretBytes padded(const unsigned char* v, int vLen, int len) {
  // Needs vLen <= len, or the copy below would start before the buffer. A 255-byte value padded to
  // 256 gets one zero byte in front and starts at offset 1.
  SecretBytes out(static_cast<size_t>(len));
  std::memset(out.data(), 0, static_cast<size_t>(len));
  std::memcpy(out.data() + len - vLen, v, static_cast<size_t>(vLen));
  return out;
}

// Produces the modulus, the exponent and two private shares at fixed widths for storage, and
// encodes the caller's output from the values as they were generated.
int makeRsa(int bits, const STRUCT_SUBJECTINFO* subject, NewKey* k) {
  const int bytes = bits / 8;
  Bytes n(static_cast<size_t>(bytes)), e(4);
  SecretBytes d(bytes), d1(bytes), d2(bytes);
  int el = 4, nl = bytes, dl = bytes, d1l = bytes, d2l = bytes;
  // Besides the helper's own result, the modulus must fill its full width and the exponent must
  // fit in the three bytes it is stored in.
  if (rsa_split_genKeyPair(bits, e.data(), &el, n.data(), &nl, d.data(), &dl, d1.data(), &d1l,
                           d2.data(), &d2l) != 1 ||
      nl != bytes || el > 3)
    return static_cast<int>(QZCA_FAIL_MINUS_ONE);
  RsaKey& key = k->key.rsa;
  k->key.alg = kContainerAlgRsa;
  k->key.bits = static_cast<uint32_t>(bits);
  key.n = n;
  // The exponent is stored right-aligned in three bytes: 01 00 01 fills them, and a one-byte 03
  // would become 00 00 03.
  key.e.assign(3, 0);
  std::memcpy(key.e.data() + 3 - el, e.data(), static_cast<size_t>(el));
  // A share can come out shorter than the modulus. XQ_Skf_RSASign and XQ_Skf_RSADecrypt pass both
  // shares at full modulus length, so they are padded here.
  key.d1 = padded(d1.data(), d1l, bytes);
  key.d2 = padded(d2.data(), d2l, bytes);
  if (subject)
    return produce(
        [&](unsigned char* o, int* l) {
          // As with SM2, the request needs the whole private exponent d, which is not kept after
          // this function.
          return csr_rsa_encode(n.data(), nl, e.data(), el, d.data(), dl, subject,
                                reinterpret_cast<char*>(o), l);
        },
        true, &k->output);
  return produce([&](unsigned char* o,
                     int* l) { return der_rsa_encode_PubKey(n.data(), nl, e.data(), el, o, l); },
                 false, &k->output);
}

// An ECC key is not split: the private key is stored whole, as the bytes ecc_keygen returns.
int makeEcc(int curve, const STRUCT_SUBJECTINFO* subject, NewKey* k) {
  Bytes pub(512);
  SecretBytes priv(1024);
  int pl = static_cast<int>(pub.size()), prl = priv.size();
  const int r = ecc_keygen(eccCurveNid(curve), pub.data(), &pl, priv.data(), &prl);
  // A 0 from the key generation is a failure and must not be passed on, since the caller would
  // take it for QZCA_OK.
  if (r != 1) return r == 0 ? static_cast<int>(QZCA_FAIL_MINUS_ONE) : r;
  // Both buffers were made larger than needed; their sizes serve as the key lengths from here on,
  // so they are cut to what was written.
  pub.resize(static_cast<size_t>(pl));
  priv.resize(static_cast<size_t>(prl));
  EccKey& key = k->key.ecc;
  k->key.alg = kContainerAlgEcc;
  k->key.bits = static_cast<uint32_t>(eccCurveBits(curve));
  key.pub = pub;
  // After this move priv must not be used any more, which is why the request below reads key.priv.
  key.priv = std::move(priv);
  if (subject)
    return produce(
        [&](unsigned char* o, int* l) {
          return csr_ecc_encode(key.pub.data(), pl, key.priv.data(), prl, subject,
                                reinterpret_cast<char*>(o), l);
        },
        true, &k->output);
  // The generated public key is already in the form the caller gets, so no further encoding is
  // needed.
  k->output = key.pub;
  return QZCA_OK;
}

// The PIN check, then the key and its output; the output must fit the
// caller's room (else its size is written back) before the key is stored in
// name's container. A request is also stored as the container's request file.
int generate(KeyKind kind, int param, const char* name, const char* pin,
             const STRUCT_SUBJECTINFO* subject, unsigned char* out, int* outLen) {
  // The PIN comes first so that a wrong one costs no key generation and changes nothing in the
  // container through this function.
  if (const int r = XQ_Skf_CheckUserPIN(name, pin)) return r;
  NewKey k;
  int r = kind == KeyKind::kSm2   ? makeSm2(subject, &k)
          : kind == KeyKind::kRsa ? makeRsa(param, subject, &k)
                                  : makeEcc(param, subject, &k);
  if (r) return r;
  const int len = static_cast<int>(k.output.size());
  // A request needs one byte more for its terminator: 500 characters ask for 501. If the room is
  // too small, the new key is dropped unstored, and a repeated call makes a different one.
  if (const int f = fits(len + (subject ? 1 : 0), outLen)) return f;
  // Stored before anything is copied out, so a failed store never hands the caller the public half
  // of a key the container does not hold.
  if ((r = storeKey(name, pin, k.key))) return r;
  // The request follows its key into the container, so a failed store leaves no new request file
  // behind.
  if (subject) XQ_Skf_Import_CSR(name, k.output.data(), len);
  std::memcpy(out, k.output.data(), static_cast<size_t>(len));
  // The terminator is written but not counted in *outLen.
  if (subject) out[len] = 0;
  *outLen = len;
  return QZCA_OK;
}

// The argument checks of each generation, after the container's path.
int checkSm2Gen(const char* name, unsigned char* out, int* outLen) {
  // The path is not used afterwards; building it is how the name is tested, ahead of the other
  // arguments.
  char path[kStorePathCapacity];
  if (const int r = Internal_GetConfusionContainerName(name, path)) return r;
  if (!out || !outLen) return QZCA_INVALID_ARG;
  // An early lower bound that leaves *outLen as it was. The exact size is known only once the
  // output exists, and generate checks it then.
  return *outLen < 64 ? static_cast<int>(QZCA_BUFFER_SMALL) : QZCA_OK;
}

int checkRsaGen(int bits, const char* name, const char* pin, unsigned char* out, int* outLen) {
  char path[kStorePathCapacity];
  if (const int r = Internal_GetConfusionContainerName(name, path)) return r;
  // bits must be valid before it enters the size check below, where 2048 asks for at least 260
  // bytes. generate checks the real encoding again.
  if (!rsaBitsValid(bits) || !pin || !out || !outLen) return QZCA_INVALID_ARG;
  // Before the slow prime search.
  return fits(bits / 8 + 4, outLen);
}

int checkEccGen(int curve, const char* name, const char* pin, unsigned char* out, int* outLen) {
  char path[kStorePathCapacity];
  if (const int r = Internal_GetConfusionContainerName(name, path)) return r;
  if (eccCurveNid(curve) == NID_undef || !out || !outLen || !pin) return QZCA_INVALID_ARG;
  // A lower bound of bits / 4: 256 gives 64 bytes, two coordinates of 32, and 521 gives 130 by
  // integer division. generate checks the real size.
  return *outLen < eccCurveBits(curve) / 4 ? static_cast<int>(QZCA_BUFFER_SMALL) : QZCA_OK;
}

int decodeSm2Public(const unsigned char* pub, int pubLen, unsigned char x[32],
                    unsigned char y[32]) {
  int xl = 32, yl = 32;
  return der_sm2_decode_PubKey(pub, pubLen, x, &xl, y, &yl);
}

// Reads exactly 64 bytes of sig, r then s, so callers must have checked that length first.
int sm2Verify(const unsigned char* msg, int msgLen, const unsigned char* sig,
              const unsigned char x[32], const unsigned char y[32], int* valid) {
  unsigned char e[32];
  *valid = 0;
  // The digest e covers the user ID and the public key as well as the message. XQ_Skf_SM2Sign must
  // use the same ID and the same key bytes, or no signature would verify.
  if (sm3_e(reinterpret_cast<const unsigned char*>(OSCCA_USER_ID), kOsccaUserIdLength, x, 32, y, 32,
            msg, msgLen, e) != 0)
    return QZCA_DECODE;
  const int r = sm2_verify1(e, 32, sig, 32, sig + 32, 32, x, 32, y, 32);
  if (r == 1) {
    *valid = 1;
    return QZCA_OK;
  }
  // 0 (a key off the curve) must not read as success.
  return r == 0 ? static_cast<int>(QZCA_DECODE) : r;
}

// Holds a decoded public key. The largest modulus accepted elsewhere, 8192 bits, takes 1024 bytes
// and so fits with one to spare.
struct RsaPublic {
  unsigned char n[1025];
  unsigned char e[16];
  // Both lengths start as capacities and hold the real sizes after decodeRsaPublic, so an object
  // serves for one decode.
  int nLen = sizeof n, eLen = sizeof e;
};

int decodeRsaPublic(const unsigned char* pub, int pubLen, RsaPublic* k) {
  return der_rsa_decode_PubKey(pub, pubLen, k->n, &k->nLen, k->e, &k->eLen);
}

int rsaVerify(int hashType, const unsigned char* msg, int msgLen, const unsigned char* sig,
              int sigLen, const unsigned char* der, int derLen, int* valid) {
  RsaPublic k;
  if (const int r = decodeRsaPublic(der, derLen, &k)) return r;
  // Tested here too because XQ_Skf_RSAVerifyByCertificate does not look at the hash type itself. A
  // key that cannot be decoded is reported before a bad hash type.
  if (rsaDigest(hashType) < 0) return QZCA_INVALID_ARG;
  // This helper reports success as 0, unlike rsa_splite_sign and rsa_splite_public_encrypt, which
  // give 1.
  const bool ok = rsa_splite_verify(rsaDigest(hashType), msg, msgLen, sig, sigLen, k.n, k.nLen, k.e,
                                    k.eLen) == 0;
  *valid = ok ? 1 : 0;
  return ok ? QZCA_OK : static_cast<int>(QZCA_FAIL_MINUS_ONE);
}

int decryptArgs(const unsigned char* in, int inLen, int minLen, unsigned char* out, int* outLen) {
  // The cipher text must be longer than minLen, not equal to it. For SM2, where minLen is the
  // fixed overhead, equal length would mean an empty plain text.
  return !in || inLen <= minLen || !out || !outLen ? QZCA_INVALID_ARG : QZCA_OK;
}

// The ECC private key of the container opens the cipher text straight into
// the caller's buffer (the scheme's decrypt takes cipher text first, then the
// key DER); the scheme refuses an output it does not fit.
template <class Decrypt>
int decryptWithEccKey(const char* name, const char* pin, const unsigned char* in, int inLen,
                      unsigned char* out, int* outLen, Decrypt decrypt) {
  // Arguments are checked before the key is loaded, so a malformed call never gets as far as using
  // the PIN.
  if (const int r = decryptArgs(in, inLen, 32, out, outLen)) return r;
  EccKey key;
  if (const int r = loadEccKey(name, pin, &key)) return r;
  // Any result other than 1 becomes the same code, so the caller cannot tell too small a buffer
  // from a damaged cipher text.
  return decrypt(in, inLen, key.priv.data(), key.priv.size(), out, outLen) == 1
             ? QZCA_OK
             : static_cast<int>(QZCA_PRIVKEY_DECRYPT);
}

}  // namespace

// Also serves as the validity test for a curve index: the argument checks compare its result with
// NID_undef.
int eccCurveNid(int curve) {
  switch (curve) {
    case 2:
      return NID_X9_62_prime192v1;
    case 3:
      return NID_secp224r1;
    case 4:
      return NID_X9_62_prime256v1;
    case 5:
      return NID_secp384r1;
    case 6:
      return NID_secp521r1;
    default:
      return NID_undef;
  }
}

int eccCurveBits(int curve) {
  static const int bits[] = {192, 224, 256, 384, 521};
  // The table starts at index 2, so curve 5 reads bits[3], 384. Its order must match the cases of
  // eccCurveNid; an index outside 2..6 gives 0.
  return curve >= 2 && curve <= 6 ? bits[curve - 2] : 0;
}

int XQ_Skf_GenSM2SplitKeyPair(const char* name, const char* pin, const STRUCT_SUBJECTINFO* subject,
                              unsigned char* out, int* outLen) {
  if (const int r = checkSm2Gen(name, out, outLen)) return r;
  // SM2 has a single curve, so param is not read for this kind and 0 only fills the place.
  return generate(KeyKind::kSm2, 0, name, pin, subject, out, outLen);
}

int XQ_Skf_GenRSASplitKeyPair(int bits, const char* name, const char* pin,
                              const STRUCT_SUBJECTINFO* subject, unsigned char* out, int* outLen) {
  if (const int r = checkRsaGen(bits, name, pin, out, outLen)) return r;
  return generate(KeyKind::kRsa, bits, name, pin, subject, out, outLen);
}

int XQ_Skf_GenECCSplitKeyPair(int curve, const char* name, const char* pin,
                              const STRUCT_SUBJECTINFO* subject, unsigned char* out, int* outLen) {
  if (const int r = checkEccGen(curve, name, pin, out, outLen)) return r;
  return generate(KeyKind::kEcc, curve, name, pin, subject, out, outLen);
}

int Internal_GenerateInNewContainer(KeyKind kind, int param, const char* name, const char* pin,
                                    const STRUCT_SUBJECTINFO* subject, unsigned char* out,
                                    int* outLen) {
  // The deletion comes before the generation's own argument checks. A call they refuse, for
  // example over a small buffer, has already replaced the old container with an empty one.
  if (const int r = Internal_DeleteContainer(name)) return r;
  if (const int r = XQ_Skf_CreateContainer(name, pin)) return r;
  return kind == KeyKind::kSm2   ? XQ_Skf_GenSM2SplitKeyPair(name, pin, subject, out, outLen)
         : kind == KeyKind::kRsa ? XQ_Skf_GenRSASplitKeyPair(param, name, pin, subject, out, outLen)
                                 : XQ_Skf_GenECCSplitKeyPair(param, name, pin, subject, out, outLen);
}

int XQ_Skf_ExportSM2PublicKey(const char* name, unsigned char* out, int* outLen) {
  // Room under 64 bytes counts as a bad argument here, with no size written back. Above that, the
  // encoder receives outLen and decides whether the encoding fits.
  if (!out || !outLen || *outLen < 64) return QZCA_INVALID_ARG;
  unsigned char x[32], y[32];
  // Only the public half is read, so no PIN is asked for.
  if (const int r = readSm2PublicKey(name, x, y)) return r;
  return der_sm2_encode_PubKey(x, 32, y, 32, out, outLen);
}

int XQ_Skf_ExportSM2KeyPairId(const char* name, unsigned char* out, int* outLen) {
  if (!out || !outLen || *outLen < 32) return QZCA_INVALID_ARG;
  return readSm2KeyPairId(name, out, outLen);
}

int XQ_Skf_SM2Sign(const char* name, const char* pin, const unsigned char* msg, int msgLen,
                   unsigned char* sig, int* sigLen) {
  if (!msg || msgLen <= 0 || !sig || !sigLen) return QZCA_INVALID_ARG;
  // Tested before the key is loaded, so a caller can learn the signature size without a usable
  // PIN.
  if (const int r = fits(kSm2SignatureLength, sigLen)) return r;
  Sm2Key key;
  if (const int r = loadSm2Key(name, pin, &key)) return r;
  unsigned char e[32];
  if (sm3_e(reinterpret_cast<const unsigned char*>(OSCCA_USER_ID), kOsccaUserIdLength, key.x, 32,
            key.y, 32, msg, msgLen, e) != 0)
    return QZCA_DECODE;
  int rl = 32, sl = 32;
  // r goes to the first half of sig and s to the second, which is where sm2Verify looks for them.
  sm2_SplitSign(e, 32, key.d1.data(), 32, key.d2.data(), 32, sig, &rl, sig + 32, &sl);
  *sigLen = kSm2SignatureLength;
  return QZCA_OK;
}

int XQ_Skf_SM2VerifyDecode(const unsigned char* msg, int msgLen, const unsigned char* sig,
                           int sigLen, const unsigned char* pubKey, int pubKeyLen, int* valid) {
  // 64 is a minimum for the signature; bytes after the first 64 are not read.
  if (!msg || msgLen <= 0 || !sig || sigLen < 64 || !pubKey || pubKeyLen < 64 || !valid)
    return QZCA_INVALID_ARG;
  unsigned char x[32], y[32];
  if (const int r = decodeSm2Public(pubKey, pubKeyLen, x, y)) return r;
  return sm2Verify(msg, msgLen, sig, x, y, valid);
}

int XQ_Skf_SM2Verify(const unsigned char* msg, int msgLen, const unsigned char* sig, int sigLen,
                     const unsigned char* pubKey, int pubKeyLen, int* valid) {
  if (!msg || msgLen <= 0 || !sig || sigLen < 64 || !pubKey || pubKeyLen < 64 || !valid)
    return QZCA_INVALID_ARG;
  // The key is taken as X at offset 0 and Y at offset 32. A leading 0x04 is not skipped, so a
  // point with that prefix would be read one byte off.
  return sm2Verify(msg, msgLen, sig, pubKey, pubKey + 32, valid);
}

int XQ_Skf_SM2VerifyProtocol(const unsigned char* msg, int msgLen, const unsigned char* sig,
                             int sigLen, const unsigned char* pubKey, int pubKeyLen, int* valid) {
  return XQ_Skf_SM2Verify(msg, msgLen, sig, sigLen, pubKey, pubKeyLen, valid);
}

int XQ_Skf_SM2Encrypt(const unsigned char* in, int inLen, const unsigned char* pubKey,
                      int pubKeyLen, unsigned char* out, int* outLen) {
  if (!pubKey || pubKeyLen < 64 || !in || inLen == 0 || !out || !outLen) return QZCA_INVALID_ARG;
  // The cipher text is longer than the message by a fixed amount, so the size needed is known
  // before any work is done.
  if (const int r = fits(inLen + kSm2CipherOverhead, outLen)) return r;
  unsigned char x[32], y[32];
  if (const int r = decodeSm2Public(pubKey, pubKeyLen, x, y)) return r;
  // A result of 1 is not enough: the length must also be exactly the expected one, which
  // XQ_Skf_SM2Decrypt relies on to work out the plain text's size.
  return sm2_encrypt1(in, inLen, x, 32, y, 32, out, outLen) == 1 &&
                 *outLen == inLen + kSm2CipherOverhead
             ? QZCA_OK
             : QZCA_PUBKEY_ENCRYPT;
}

int XQ_Skf_SM2Decrypt(const char* name, const char* pin, const unsigned char* in, int inLen,
                      unsigned char* out, int* outLen) {
  if (const int r = decryptArgs(in, inLen, kSm2CipherOverhead, out, outLen)) return r;
  // The decryption refuses an output it does not fit, without writing to it.
  Sm2Key key;
  if (const int r = loadSm2Key(name, pin, &key)) return r;
  // The decryption works on a copy of the capacity, so *outLen keeps the caller's value if it
  // fails.
  int n = *outLen;
  // The mirror of the check in XQ_Skf_SM2Encrypt: a plain text of any other length than input
  // minus overhead is treated as a failed decryption.
  if (sm2_SplitDecrypt(in, inLen, key.d1.data(), 32, key.d2.data(), 32, out, &n) != 1 ||
      n != inLen - kSm2CipherOverhead)
    return QZCA_PRIVKEY_DECRYPT;
  *outLen = n;
  return QZCA_OK;
}

int XQ_Skf_ExportRSAPublicKey(int bits, const char* name, unsigned char* out, int* outLen) {
  if (!rsaBitsValid(bits) || !named(name) || !out || !outLen) return QZCA_INVALID_ARG;
  // Modulus plus 4 bytes is only a lower bound, 260 for 2048 bits; the encoder gets outLen and
  // settles the real DER size.
  if (const int r = fits(bits / 8 + 4, outLen)) return r;
  RsaKey key;
  if (const int r = readRsaPublicKey(name, bits, &key)) return r;
  return der_rsa_encode_PubKey(key.n.data(), static_cast<int>(key.n.size()), key.e.data(),
                               static_cast<int>(key.e.size()), out, outLen);
}

int XQ_Skf_RSASign(int bits, int hashType, const char* name, const char* pin,
                   const unsigned char* msg, int msgLen, unsigned char* sig, int* sigLen) {
  if (!named(name) || !msg || msgLen <= 0 || !sig || !sigLen || !rsaBitsValid(bits))
    return QZCA_INVALID_ARG;
  // An RSA signature is as long as the modulus: 2048 bits need 256 bytes.
  if (const int r = fits(bits / 8, sigLen)) return r;
  RsaKey key;
  if (const int r = loadRsaKey(name, pin, bits, &key)) return r;
  // Comes after the key is loaded, so a failure to load the key is reported ahead of an unknown
  // hash type.
  if (rsaDigest(hashType) < 0) return QZCA_INVALID_ARG;
  // The modulus and both shares go in at the same length, bits / 8, which depends on the padding
  // done in makeRsa.
  const int r = rsa_splite_sign(rsaDigest(hashType), msg, msgLen, key.n.data(), bits / 8,
                                key.d1.data(), bits / 8, key.d2.data(), bits / 8, sig, sigLen);
  return r == 1 ? QZCA_OK : static_cast<int>(QZCA_FAIL_MINUS_ONE);
}

// The size argument is ignored; the modulus length comes from the decoded public key.
int XQ_Skf_RSAVerify(int /*bits*/, int hashType, const unsigned char* msg, int msgLen,
                     const unsigned char* sig, int sigLen, const unsigned char* pubKey,
                     int pubKeyLen, int* valid) {
  if (!msg || msgLen == 0 || !sig || sigLen < 64 || !pubKey || pubKeyLen < 64 || !valid ||
      rsaDigest(hashType) < 0)
    return QZCA_INVALID_ARG;
  return rsaVerify(hashType, msg, msgLen, sig, sigLen, pubKey, pubKeyLen, valid);
}

int XQ_Skf_RSAVerifyByCertificate(int /*bits*/, int hashType, const unsigned char* msg, int msgLen,
                                  const unsigned char* sig, int sigLen, const char* pubKeyBase64,
                                  int pubKeyBase64Len, int* valid) {
  // The accepted signature lengths are the modulus lengths of the five sizes in rsaBitsValid, from
  // 128 bytes for 1024 bits to 1024 bytes for 8192.
  if (!msg || msgLen == 0 || !sig || !pubKeyBase64 || pubKeyBase64Len < 0 || !valid ||
      !(sigLen == 128 || sigLen == 256 || sigLen == 384 || sigLen == 512 || sigLen == 1024))
    return QZCA_INVALID_ARG;
  // Four base64 characters give three bytes, and the extra 3 makes up for the rounded division:
  // 392 characters reserve 297 bytes. The cast comes first so that the multiplication is not done
  // in int.
  Bytes der(static_cast<size_t>(pubKeyBase64Len) * 3 / 4 + 3);
  int derLen = static_cast<int>(der.size());
  if (const int r = base64_decode(pubKeyBase64, pubKeyBase64Len, der.data(), &derLen)) return r;
  return rsaVerify(hashType, msg, msgLen, sig, sigLen, der.data(), derLen, valid);
}

int XQ_Skf_RSAEncrypt(const unsigned char* pubKey, int pubKeyLen, const unsigned char* in,
                      int inLen, unsigned char* out, int* outLen) {
  if (!in || inLen <= 0 || !out || !outLen || *outLen <= 0) return QZCA_INVALID_ARG;
  RsaPublic k;
  if (const int r = decodeRsaPublic(pubKey, pubKeyLen, &k)) return r;
  // Room for less than the modulus is the encryption's own -1.
  const int r = rsa_splite_public_encrypt(in, inLen, k.n, k.nLen, k.e, k.eLen, out, outLen);
  // A message over k - 11 gives 0 inside, which must not read as success; a
  // message longer than the modulus keeps its -1.
  return r == 1 ? QZCA_OK : r == 0 ? static_cast<int>(QZCA_PUBKEY_ENCRYPT) : r;
}

int XQ_Skf_RSADecrypt(const char* name, const char* pin, const unsigned char* in, int inLen,
                      unsigned char* out, int* outLen) {
  // An RSA cipher text is as long as the modulus, so its length tells the key size: 256 bytes
  // means a 2048-bit key. A length that matches no valid size is refused before the PIN is used.
  if (!named(name) || !in || inLen <= 0 || !out || !outLen || *outLen <= 0 ||
      !rsaBitsValid(inLen * 8))
    return QZCA_INVALID_ARG;
  RsaKey key;
  if (const int r = loadRsaKey(name, pin, inLen * 8, &key)) return r;
  // Decrypted into a buffer of modulus size first, because the length of the plain text is known
  // only afterwards.
  SecretBytes plain(static_cast<size_t>(inLen));
  int n = inLen;
  // Here 0 is the success value, unlike the SM2 and ECC decryptions, which give 1.
  if (rsa_splite_private_decrypt(in, inLen, key.n.data(), inLen, key.d1.data(), inLen,
                                 key.d2.data(), inLen, plain.data(), &n) != 0 ||
      n < 0)
    return QZCA_PRIVKEY_DECRYPT;
  // When out is too small the real length is written back and no plain text is copied; a second
  // call loads the key and decrypts again.
  return deliver(plain.data(), n, out, outLen);
}

int XQ_Skf_ExportECCPublicKey(const char* name, unsigned char* out, int* outLen) {
  if (!named(name) || !out || !outLen) return QZCA_INVALID_ARG;
  Bytes pub;
  if (const int r = readEccPublicKey(name, &pub)) return r;
  std::memcpy(out, pub.data(), pub.size());
  *outLen = static_cast<int>(pub.size());
  return QZCA_OK;
}

// The one export that needs the PIN. It hands out the whole private key, which is possible because
// ECC keys are not stored as shares.
int XQ_Skf_ExportECCPrivateKey(const char* name, const char* pin, unsigned char* out, int* outLen) {
  if (!named(name) || !out || !outLen) return QZCA_INVALID_ARG;
  EccKey key;
  if (const int r = loadEccKey(name, pin, &key)) return r;
  return deliver(key.priv.data(), key.priv.size(), out, outLen);
}

int XQ_Skf_ECCSign(int curve, int hashType, const char* name, const char* pin,
                   const unsigned char* msg, int msgLen, unsigned char* sig, int* sigLen) {
  // The curve index is only checked for validity; it is not passed to the signing, which works
  // with the key stored in the container.
  if (eccCurveNid(curve) == NID_undef || eccDigest(hashType) < 0 || !named(name) || !pin || !msg ||
      msgLen <= 0 || !sig || !sigLen)
    return QZCA_INVALID_ARG;
  EccKey key;
  if (const int r = loadEccKey(name, pin, &key)) return r;
  const int r =
      ecc_sign(eccDigest(hashType), msg, msgLen, key.priv.data(), key.priv.size(), sig, sigLen);
  return r == 1 ? QZCA_OK : r;
}

int XQ_Skf_ECCVerify(int curve, int hashType, const unsigned char* msg, int msgLen,
                     const unsigned char* sig, int sigLen, const unsigned char* pubKey,
                     int pubKeyLen, int* valid) {
  if (eccCurveNid(curve) == NID_undef || !msg || msgLen <= 0 || !sig || sigLen < 48 || !pubKey ||
      pubKeyLen < 48 || eccDigest(hashType) < 0 || !valid)
    return QZCA_INVALID_ARG;
  const int r = ecc_verify(eccDigest(hashType), msg, msgLen, sig, sigLen, pubKey, pubKeyLen);
  if (r != 1) return r;
  *valid = 1;
  return QZCA_OK;
}

int XQ_Skf_ECCEncrypt(const unsigned char* in, int inLen, const unsigned char* pubKey,
                      int pubKeyLen, unsigned char* out, int* outLen) {
  if (!in || inLen <= 0 || !pubKey || pubKeyLen == 0 || !out || !outLen || *outLen <= 0)
    return QZCA_INVALID_ARG;
  return ecc_encrypt(in, inLen, pubKey, pubKeyLen, out, outLen) == 1
             ? QZCA_OK
             : static_cast<int>(QZCA_PUBKEY_ENCRYPT);
}

int XQ_Skf_ECCDecrypt(const char* name, const char* pin, const unsigned char* in, int inLen,
                      unsigned char* out, int* outLen) {
  // ecc_decrypt already takes its arguments in the order decryptWithEccKey uses, so it is passed
  // directly.
  return decryptWithEccKey(name, pin, in, inLen, out, outLen, ecc_decrypt);
}

int XQ_Skf_ECIES_Encrypt(const unsigned char* pubKey, int pubKeyLen, const unsigned char* in,
                         int inLen, unsigned char* out, int* outLen) {
  if (!pubKey || pubKeyLen <= 0 || !in || inLen <= 0 || !out || !outLen || *outLen <= 0)
    return QZCA_INVALID_ARG;
  return ecies_encrypt(pubKey, pubKeyLen, in, inLen, out, outLen) == 1
             ? QZCA_OK
             : static_cast<int>(QZCA_PUBKEY_ENCRYPT);
}

int XQ_Skf_ECIES_Decrypt(const char* name, const char* pin, const unsigned char* in, int inLen,
                         unsigned char* out, int* outLen) {
  // ecies_decrypt wants the key before the cipher text, so the lambda swaps the two pairs. They
  // have the same types, and a wrong order would still compile.
  return decryptWithEccKey(
      name, pin, in, inLen, out, outLen,
      [](const unsigned char* c, int cl, const unsigned char* k, int kl, unsigned char* o,
         int* ol) { return ecies_decrypt(k, kl, c, cl, o, ol); });
}

// alg and bits are written only when the result is 1. A null key gives QZCA_DECODE.
int keyAlgorithm(EVP_PKEY* key, int* alg, int* bits) {
  // By name: a key on the SM2 curve has no legacy type number.
  if (key && EVP_PKEY_is_a(key, "RSA")) {
    *alg = PUBLICKEY_ALG_RSA;
    *bits = EVP_PKEY_get_bits(key);
    return 1;
  }
  // An elliptic key passes under either name; the group name read below decides whether it is SM2
  // or one of the indexed curves.
  if (!key || !(EVP_PKEY_is_a(key, "EC") || EVP_PKEY_is_a(key, "SM2"))) return QZCA_DECODE;
  char group[64] = {};
  size_t groupLen = 0;
  if (EVP_PKEY_get_group_name(key, group, sizeof group, &groupLen) != 1) return QZCA_DECODE;
  // The group name may be a short or a long object name, so the short one is looked up first and
  // the long one if that finds nothing.
  const int nid = OBJ_sn2nid(group) != NID_undef ? OBJ_sn2nid(group) : OBJ_ln2nid(group);
  // SM2 is tested separately because eccCurveNid has no index for it.
  if (nid == NID_sm2) {
    *alg = PUBLICKEY_ALG_SM2;
    *bits = 256;
    return 1;
  }
  // The loop index is itself the algorithm number returned: prime256v1 matches at c = 4 and gives
  // 256 bits. An unknown name cannot match, since these five indexes never give NID_undef.
  for (int c = 2; c <= 6; ++c)
    if (nid == eccCurveNid(c)) {
      *alg = c;
      *bits = eccCurveBits(c);
      return 1;
    }
  return QZCA_DECODE;
}

int XQ_Skf_Decode_X509Cer(const char* certificate, int size, unsigned char* out, int* outLen,
                          int* alg, int* bits) {
  if (!certificate || size <= 0 || !out || !outLen || !alg || !bits) return QZCA_INVALID_ARG;
  // Stops at the first zero byte or at size, whichever comes first, so the input needs no
  // terminator; the string supplies the one c_str() relies on.
  const std::string text(certificate, strnlen(certificate, static_cast<size_t>(size)));
  X509* cert = nullptr;
  if (load_cert(text.c_str(), kFormatPemOnly, nullptr, &cert) != 1) return 0;
  // Results are gathered in locals, so *alg and *bits change only when the key has been delivered
  // too.
  int a = -1, b = 0;
  // The key returned here still belongs to the certificate and must not be freed on its own.
  int r = keyAlgorithm(X509_get0_pubkey(cert), &a, &b);
  if (r == 1 && a == PUBLICKEY_ALG_RSA) {
    // RSAPublicKey: the key bits of the certificate as they stand.
    const ASN1_BIT_STRING* bitstr = X509_get0_pubkey_bitstr(cert);
    // The bytes are owned by the certificate, so they must be copied out before X509_free below.
    r = bitstr ? deliver(bitstr->data, bitstr->length, out, outLen) : QZCA_DECODE;
  } else if (r == 1) {
    // With a null pointer OpenSSL allocates the buffer itself, which is why it is released with
    // OPENSSL_free; if the encoding fails the pointer is still null and freeing it does nothing.
    unsigned char* der = nullptr;
    const int derLen = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), &der);
    r = derLen > 0 ? deliver(der, derLen, out, outLen) : QZCA_DECODE;
    OPENSSL_free(der);
  }
  // Both key kinds and the failures after loading meet here, so the certificate is released once
  // on every path.
  X509_free(cert);
  if (r != QZCA_OK) return r;
  *alg = a;
  *bits = b;
  // Success is 1 here, not QZCA_OK, since 0 already means that the certificate could not be
  // loaded.
  return 1;
}

int XQ_Skf_ImportCPKKeyPair(const char* name, const char* pin, const unsigned char* publicKey,
                            int publicKeyLen, const unsigned char* d1, int d1Len,
                            const unsigned char* d2, int d2Len) {
  // The PIN's length is tested before the other arguments, so a short PIN is the error reported
  // when several are wrong.
  if (!pinUsable(pin)) return QZCA_PIN_INVALID;
  // At least 65 bytes are needed: the 0x04 mark of an uncompressed point, X at offsets 1 to 32 and
  // Y at 33 to 64. Anything beyond that, or beyond the share length, is not read.
  if (!named(name) || !publicKey || publicKeyLen <= 64 || publicKey[0] != 0x04 || !d1 ||
      d1Len < kSm2ShareLength || !d2 || d2Len < kSm2ShareLength)
    return QZCA_INVALID_ARG;
  // The point must be the one the shares make up, as a generated key's is; a
  // point off the curve, or another key's, would be stored beside shares it
  // does not belong to.
  unsigned char x[32], y[32];
  // All checks end here, before the container is replaced, so a refused import leaves the existing
  // key in place.
  if (sm2_splitPublicKey(d1, kSm2ShareLength, d2, kSm2ShareLength, x, y) != 1 ||
      std::memcmp(x, publicKey + 1, 32) != 0 || std::memcmp(y, publicKey + 33, 32) != 0)
    return QZCA_INVALID_ARG;
  ContainerKey key;
  key.alg = kContainerAlgSm2;
  std::memcpy(key.sm2.x, publicKey + 1, 32);
  std::memcpy(key.sm2.y, publicKey + 33, 32);
  std::memcpy(key.sm2.d1.data(), d1, kSm2ShareLength);
  std::memcpy(key.sm2.d2.data(), d2, kSm2ShareLength);
  // As a generation does: the old key's certificate and request go with it.
  return storeKeyInNewContainer(name, pin, 1, 0, key);
}

int XQ_Skf_GenSM2ThresholdKeyPair() { return 1; }

int XQ_Skf_MessageDigest(int hashId, const unsigned char* msg, int msgLen, unsigned char* out,
                         int* outLen) {
  // A null message is allowed only with length 0, so that an empty message can be hashed.
  if ((msgLen > 0 && !msg) || msgLen < 0 || !out || !outLen) return QZCA_INVALID_ARG;
  // EVP_MAX_MD_SIZE is OpenSSL's largest digest size. Hashing goes here first because the digest's
  // length is known only afterwards, when deliver compares it with the caller's room.
  unsigned char digest[EVP_MAX_MD_SIZE];
  int len = 0;
  // HashMessage reports success as 1, so its other results are passed on and success becomes the 0
  // that deliver returns.
  if (const int r = HashMessage(hashId, msg, msgLen, digest, &len); r != 1) return r;
  return deliver(digest, len, out, outLen);
}

}  // namespace qzca
