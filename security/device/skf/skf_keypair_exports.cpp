// The exported key-pair operations: the device layer, which makes the
// container before a generation and guards private-key use with the PIN lock,
// and the top layer, which names the key by a user id and picks the algorithm
// the container records.

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>
#include <string>
#include <vector>

#include "security/device/skf/exported_call.h"
#include "security/device/skf/qzca.h"
#include "security/device/skf/sdk_state.h"
#include "security/device/skf/skf_cert_files.h"
#include "security/device/skf/skf_keypair.h"
#include "security/device/skf/skf_pin.h"
#include "security/device/skf/skf_store.h"

namespace qzca {
namespace {

// A locked container is refused before its PIN is looked at.
int refuseLocked(const char* name) {
  int flag = 0, locked = 0;
  uint32_t counter = 0;
  if (const int r = XQ_Skf_GetContainerStatus(name, &flag, &locked, &counter)) return r;
  return locked ? static_cast<int>(QZCA_PIN_LOCKED) : QZCA_OK;
}

// Private-key use counts, once the lock has been looked at.
int guardPrivateKey(const char* name) {
  if (const int r = refuseLocked(name)) return r;
  return XQ_Skf_ModifyContainerStatus(name, kStatusUsed);
}

struct UserContainer {
  explicit UserContainer(const char* userId) {
    status = !pGlobalInitFlag ? QZCA_NOT_INITIALISED : XQ_Skf_GetContainerName(userId, name);
  }
  char name[kContainerNameCapacity] = {};
  int status;
};

// ECC curve index of a recorded key size; 255 (refused) for another size.
int curveOfBits(uint32_t bits) {
  for (int c = 2; c <= 6; ++c)
    if (static_cast<uint32_t>(eccCurveBits(c)) == bits) return c;
  return 255;
}

bool algBitsMatch(int alg, int bits) {
  if (alg == PUBLICKEY_ALG_SM2) return bits == 256;
  if (alg == PUBLICKEY_ALG_RSA) return true;  // the generation checks the size
  return alg >= 2 && alg <= 6 && bits == eccCurveBits(alg);
}

int generateForUser(const char* name, const char* pin, int alg, int bits,
                    const STRUCT_SUBJECTINFO* subject, unsigned char* out, int* outLen) {
  if (alg == PUBLICKEY_ALG_SM2)
    return subject ? XQ_Sof_GenSM2SplitKeyPairCSR(name, pin, subject, out, outLen)
                   : XQ_Sof_GenSM2SplitKeyPair(name, pin, out, outLen);
  if (alg == PUBLICKEY_ALG_RSA)
    return subject ? XQ_Sof_GenRSASplitKeyPairCSR(bits, name, pin, subject, out, outLen)
                   : XQ_Sof_GenRSASplitKeyPair(bits, name, pin, out, outLen);
  return subject ? XQ_Sof_GenECCSplitKeyPairCSR(alg, name, pin, subject, out, outLen)
                 : XQ_Sof_GenECCSplitKeyPair(alg, name, pin, out, outLen);
}

// The public key of a certificate; 1 (top layer: not readable) when it cannot be loaded.
struct CertKey {
  CertKey(const char* certificate, int certLen) {
    status = XQ_Skf_Decode_X509Cer(certificate, certLen, der, &len, &alg, &bits);
    status = status == 1 ? QZCA_OK : status == 0 ? QZCA_FAIL_GENERIC : status;
  }
  unsigned char der[2048];
  int len = sizeof der, alg = -1, bits = 0, status;
};

int verifyWith(int alg, int bits, int hashType, const unsigned char* msg, int msgLen,
               const unsigned char* sig, int sigLen, const unsigned char* pub, int pubLen,
               int* valid) {
  if (alg >= 2 && alg <= 6)
    return XQ_Sof_ECCVerify(alg, hashType, msg, msgLen, sig, sigLen, pub, pubLen, valid);
  if (alg == PUBLICKEY_ALG_SM2) return XQ_Sof_SM2Verify(msg, msgLen, sig, sigLen, pub, pubLen, valid);
  if (alg == PUBLICKEY_ALG_RSA)
    return XQ_Sof_RSAVerify(bits, hashType, msg, msgLen, sig, sigLen, pub, pubLen, valid);
  return QZCA_INVALID_ARG;
}

// The public key the container holds, as SubjectPublicKeyInfo.
bool containerPublicKey(const char* name, std::vector<unsigned char>* der) {
  unsigned char recorded = 0;
  uint32_t bits = 0;
  if (XQ_Skf_GetAlgorithmInfo(name, &recorded, &bits) != QZCA_OK) return false;
  der->assign(4096, 0);
  int len = static_cast<int>(der->size());
  int r = -1;
  if (recorded == kContainerAlgSm2)
    r = XQ_Skf_ExportSM2PublicKey(name, der->data(), &len);
  else if (recorded == kContainerAlgRsa)
    r = XQ_Skf_ExportRSAPublicKey(static_cast<int>(bits), name, der->data(), &len);
  else if (recorded == kContainerAlgEcc)
    r = XQ_Skf_ExportECCPublicKey(name, der->data(), &len);
  if (r != QZCA_OK) return false;
  der->resize(static_cast<size_t>(len));
  return true;
}

// The key bits of a SubjectPublicKeyInfo.
bool keyBits(X509_PUBKEY* key, std::string* out) {
  const unsigned char* bits = nullptr;
  int len = 0;
  if (!key || X509_PUBKEY_get0_param(nullptr, &bits, &len, nullptr, key) != 1) return false;
  out->assign(reinterpret_cast<const char*>(bits), static_cast<size_t>(len));
  return true;
}

// Whether a stored request (PEM with its line breaks written as backslash-n)
// is for the key the container holds now.
bool requestIsForKey(const std::vector<unsigned char>& request, const char* name) {
  std::vector<unsigned char> der;
  if (!containerPublicKey(name, &der)) return false;
  std::string pem(request.begin(), request.end());
  for (size_t p; (p = pem.find("\\n")) != std::string::npos;) pem.replace(p, 2, "\n");
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509_REQ* req = bio ? PEM_read_bio_X509_REQ(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  const unsigned char* p = der.data();
  X509_PUBKEY* stored = d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
  std::string a, b;
  const bool same = req && stored && keyBits(X509_REQ_get_X509_PUBKEY(req), &a) &&
                    keyBits(stored, &b) && a == b;
  X509_REQ_free(req);
  X509_PUBKEY_free(stored);
  return same;
}

}  // namespace

}  // namespace qzca

using namespace qzca;

extern "C" {

int XQ_Sof_GenSM2SplitKeyPair(const char* name, const char* pin, unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int {
    return Internal_GenerateInNewContainer(KeyKind::kSm2, 0, name, pin, nullptr, out, outLen);
  });
}
int XQ_Sof_GenSM2SplitKeyPairCSR(const char* name, const char* pin,
                                 const STRUCT_SUBJECTINFO* subject, unsigned char* out,
                                 int* outLen) {
  return exportedCall([&]() -> int {
    if (!subject) return QZCA_INVALID_ARG;
    return Internal_GenerateInNewContainer(KeyKind::kSm2, 0, name, pin, subject, out, outLen);
  });
}
int XQ_Sof_GenRSASplitKeyPair(int bits, const char* name, const char* pin, unsigned char* out,
                              int* outLen) {
  return exportedCall([&]() -> int {
    return Internal_GenerateInNewContainer(KeyKind::kRsa, bits, name, pin, nullptr, out, outLen);
  });
}
int XQ_Sof_GenRSASplitKeyPairCSR(int bits, const char* name, const char* pin,
                                 const STRUCT_SUBJECTINFO* subject, unsigned char* out,
                                 int* outLen) {
  return exportedCall([&]() -> int {
    if (!subject) return QZCA_INVALID_ARG;
    return Internal_GenerateInNewContainer(KeyKind::kRsa, bits, name, pin, subject, out, outLen);
  });
}
int XQ_Sof_GenECCSplitKeyPair(int curve, const char* name, const char* pin, unsigned char* out,
                              int* outLen) {
  return exportedCall([&]() -> int {
    return Internal_GenerateInNewContainer(KeyKind::kEcc, curve, name, pin, nullptr, out, outLen);
  });
}
int XQ_Sof_GenECCSplitKeyPairCSR(int curve, const char* name, const char* pin,
                                 const STRUCT_SUBJECTINFO* subject, unsigned char* out,
                                 int* outLen) {
  return exportedCall([&]() -> int {
    if (!subject) return QZCA_INVALID_ARG;
    return Internal_GenerateInNewContainer(KeyKind::kEcc, curve, name, pin, subject, out, outLen);
  });
}

int XQ_Sof_ExportSM2PublicKey(const char* name, unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int { return XQ_Skf_ExportSM2PublicKey(name, out, outLen); });
}
int XQ_Sof_ExportSM2KeyPairId(const char* name, unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int { return XQ_Skf_ExportSM2KeyPairId(name, out, outLen); });
}
int XQ_Sof_SM2Sign(const char* name, const char* pin, const unsigned char* msg, int msgLen,
                   unsigned char* sig, int* sigLen) {
  return exportedCall([&]() -> int {
    if (const int r = guardPrivateKey(name)) return r;
    return XQ_Skf_SM2Sign(name, pin, msg, msgLen, sig, sigLen);
  });
}
int XQ_Sof_SM2Verify(const unsigned char* msg, int msgLen, const unsigned char* sig, int sigLen,
                     const unsigned char* pubKey, int pubKeyLen, int* valid) {
  return exportedCall([&]() -> int {
    return XQ_Skf_SM2VerifyDecode(msg, msgLen, sig, sigLen, pubKey, pubKeyLen, valid);
  });
}
int XQ_Sof_SM2Encrypt(const unsigned char* in, int inLen, const unsigned char* pubKey,
                      int pubKeyLen, unsigned char* out, int* outLen) {
  return exportedCall(
      [&]() -> int { return XQ_Skf_SM2Encrypt(in, inLen, pubKey, pubKeyLen, out, outLen); });
}
int XQ_Sof_SM2Decrypt(const char* name, const char* pin, const unsigned char* in, int inLen,
                      unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int {
    if (const int r = guardPrivateKey(name)) return r;
    return XQ_Skf_SM2Decrypt(name, pin, in, inLen, out, outLen);
  });
}

int XQ_Sof_ExportRSAPublicKey(int bits, const char* name, unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int { return XQ_Skf_ExportRSAPublicKey(bits, name, out, outLen); });
}
int XQ_Sof_RSASign(int bits, int hashType, const char* name, const char* pin,
                   const unsigned char* msg, int msgLen, unsigned char* sig, int* sigLen) {
  return exportedCall([&]() -> int {
    if (const int r = guardPrivateKey(name)) return r;
    return XQ_Skf_RSASign(bits, hashType, name, pin, msg, msgLen, sig, sigLen);
  });
}
int XQ_Sof_RSAVerify(int bits, int hashType, const unsigned char* msg, int msgLen,
                     const unsigned char* sig, int sigLen, const unsigned char* pubKey,
                     int pubKeyLen, int* valid) {
  return exportedCall([&]() -> int {
    return XQ_Skf_RSAVerify(bits, hashType, msg, msgLen, sig, sigLen, pubKey, pubKeyLen, valid);
  });
}
int XQ_Sof_RSAVerifyByCertificate(int bits, int hashType, const unsigned char* msg, int msgLen,
                                  const unsigned char* sig, int sigLen, const char* pubKeyBase64,
                                  int pubKeyBase64Len, int* valid) {
  return exportedCall([&]() -> int {
    return XQ_Skf_RSAVerifyByCertificate(bits, hashType, msg, msgLen, sig, sigLen, pubKeyBase64,
                                         pubKeyBase64Len, valid);
  });
}
int XQ_Sof_RSAEnc(const unsigned char* pubKey, int pubKeyLen, const unsigned char* in, int inLen,
                  unsigned char* out, int* outLen) {
  return exportedCall(
      [&]() -> int { return XQ_Skf_RSAEncrypt(pubKey, pubKeyLen, in, inLen, out, outLen); });
}
int XQ_Sof_RSADec(const char* name, const char* pin, const unsigned char* in, int inLen,
                  unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int {
    if (const int r = guardPrivateKey(name)) return r;
    return XQ_Skf_RSADecrypt(name, pin, in, inLen, out, outLen);
  });
}

int XQ_Sof_ExportECCPublicKey(const char* name, unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int { return XQ_Skf_ExportECCPublicKey(name, out, outLen); });
}
int XQ_Sof_ECCSign(int curve, int hashType, const char* name, const char* pin,
                   const unsigned char* msg, int msgLen, unsigned char* sig, int* sigLen) {
  return exportedCall([&]() -> int {
    if (const int r = guardPrivateKey(name)) return r;
    return XQ_Skf_ECCSign(curve, hashType, name, pin, msg, msgLen, sig, sigLen);
  });
}
int XQ_Sof_ECCVerify(int curve, int hashType, const unsigned char* msg, int msgLen,
                     const unsigned char* sig, int sigLen, const unsigned char* pubKey,
                     int pubKeyLen, int* valid) {
  return exportedCall([&]() -> int {
    return XQ_Skf_ECCVerify(curve, hashType, msg, msgLen, sig, sigLen, pubKey, pubKeyLen, valid);
  });
}
int XQ_Sof_ECCVerifyByCertificate(int curve, int hashType, const unsigned char* msg, int msgLen,
                                  const unsigned char* sig, int sigLen, const char* certificate,
                                  int certLen, int* valid) {
  return exportedCall([&]() -> int {
    if (curve < 2 || curve > 6 || (hashType != 3 && hashType != 4) || !msg || msgLen <= 0 || !sig ||
        sigLen < 48 || !certificate || certLen < 48 || !valid)
      return QZCA_INVALID_ARG;
    CertKey key(certificate, certLen);
    if (key.status) return key.status;
    // The certificate's key must be one of the curve the caller names.
    if (key.alg != curve) return QZCA_INVALID_ARG;
    return XQ_Skf_ECCVerify(curve, hashType, msg, msgLen, sig, sigLen, key.der, key.len, valid);
  });
}
int XQ_Sof_ECCEncrypt(const unsigned char* in, int inLen, const unsigned char* pubKey,
                      int pubKeyLen, unsigned char* out, int* outLen) {
  return exportedCall(
      [&]() -> int { return XQ_Skf_ECCEncrypt(in, inLen, pubKey, pubKeyLen, out, outLen); });
}
int XQ_Sof_ECCDecrypt(const char* name, const char* pin, const unsigned char* in, int inLen,
                      unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int {
    if (const int r = guardPrivateKey(name)) return r;
    return XQ_Skf_ECCDecrypt(name, pin, in, inLen, out, outLen);
  });
}
int XQ_Sof_ECIES_Encrypt(const unsigned char* pubKey, int pubKeyLen, const unsigned char* in,
                         int inLen, unsigned char* out, int* outLen) {
  return exportedCall(
      [&]() -> int { return XQ_Skf_ECIES_Encrypt(pubKey, pubKeyLen, in, inLen, out, outLen); });
}
int XQ_Sof_ECIES_Decrypt(const char* name, const char* pin, const unsigned char* in, int inLen,
                         unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int {
    if (const int r = guardPrivateKey(name)) return r;
    return XQ_Skf_ECIES_Decrypt(name, pin, in, inLen, out, outLen);
  });
}

int XQ_GenerateApplyCerByDER(const char* userId, const char* pin, int alg, int bits,
                             unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int {
    UserContainer c(userId);
    if (c.status) return c.status;
    if (!algBitsMatch(alg, bits)) return QZCA_INVALID_ARG;
    return generateForUser(c.name, pin, alg, bits, nullptr, out, outLen);
  });
}

int XQ_GenerateApplyCerByCSR(const char* userId, const char* pin, int alg, int bits,
                             const STRUCT_SUBJECTINFO* subject, unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int {
    UserContainer c(userId);
    if (c.status) return c.status;
    if (!subject || !out || !outLen) return QZCA_INVALID_ARG;
    XQ_Sof_Delete_Certificate(c.name);
    // A request made before is handed out again and no new key made. It is
    // read whole, so that a small buffer does not make it look absent (and
    // cost the key it is for), and handed out only while the container holds
    // its key (a key made without a request leaves an older request behind).
    std::vector<unsigned char> stored(1 << 16);
    int len = static_cast<int>(stored.size());
    if (XQ_Sof_Export_CSR(c.name, stored.data(), &len) == QZCA_OK) {
      stored.resize(static_cast<size_t>(len));
      if (requestIsForKey(stored, c.name)) {
        if (*outLen < len + 1) {
          *outLen = len + 1;
          return QZCA_BUFFER_SMALL;
        }
        std::memcpy(out, stored.data(), static_cast<size_t>(len));
        out[len] = 0;
        *outLen = len;
        return QZCA_OK;
      }
    }
    if (!algBitsMatch(alg, bits)) return QZCA_INVALID_ARG;
    return generateForUser(c.name, pin, alg, bits, subject, out, outLen);
  });
}

int XQ_Sign(const char* userId, const char* pin, const unsigned char* msg, int msgLen,
            unsigned char* sig, int* sigLen, int hashType) {
  return exportedCall([&]() -> int {
    UserContainer c(userId);
    if (c.status) return c.status;
    unsigned char alg = 0;
    uint32_t bits = 0;
    if (const int r = XQ_Skf_GetAlgorithmInfo(c.name, &alg, &bits)) return r;
    switch (alg) {
      case kContainerAlgSm2:
        return XQ_Sof_SM2Sign(c.name, pin, msg, msgLen, sig, sigLen);
      case kContainerAlgRsa:
        return XQ_Sof_RSASign(static_cast<int>(bits), hashType, c.name, pin, msg, msgLen, sig,
                              sigLen);
      case kContainerAlgEcc:
        return XQ_Sof_ECCSign(curveOfBits(bits), hashType, c.name, pin, msg, msgLen, sig, sigLen);
      default:
        return QZCA_INVALID_ARG;
    }
  });
}

int XQ_VerifyByPubkey(const unsigned char* msg, int msgLen, const unsigned char* sig, int sigLen,
                      const unsigned char* pubKey, int pubKeyLen, int alg, int hashType,
                      int* valid) {
  return exportedCall([&]() -> int {
    if (!pGlobalInitFlag) return QZCA_NOT_INITIALISED;
    return verifyWith(alg, 0, hashType, msg, msgLen, sig, sigLen, pubKey, pubKeyLen, valid);
  });
}

int XQ_VerifyByCertificate(const unsigned char* msg, int msgLen, const unsigned char* sig,
                           int sigLen, const char* certificate, int certLen, int hashType,
                           int* valid) {
  return exportedCall([&]() -> int {
    if (!pGlobalInitFlag) return QZCA_NOT_INITIALISED;
    CertKey key(certificate, certLen);
    if (key.status) return key.status;
    return verifyWith(key.alg, key.bits, hashType, msg, msgLen, sig, sigLen, key.der, key.len,
                      valid);
  });
}

int XQ_ASymmEncrypt(const char* certificate, int certLen, const unsigned char* in, int inLen,
                    unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int {
    if (!pGlobalInitFlag) return QZCA_NOT_INITIALISED;
    CertKey key(certificate, certLen);
    if (key.status) return key.status;
    if (key.alg >= 2 && key.alg <= 6)
      return XQ_Sof_ECIES_Encrypt(key.der, key.len, in, inLen, out, outLen);
    if (key.alg == PUBLICKEY_ALG_SM2)
      return XQ_Sof_SM2Encrypt(in, inLen, key.der, key.len, out, outLen);
    if (key.alg == PUBLICKEY_ALG_RSA)
      return XQ_Sof_RSAEnc(key.der, key.len, in, inLen, out, outLen);
    return QZCA_INVALID_ARG;
  });
}

int XQ_ASymmDecrypt(const char* userId, const char* pin, const unsigned char* in, int inLen,
                    unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int {
    UserContainer c(userId);
    if (c.status) return c.status;
    unsigned char alg = 0;
    uint32_t bits = 0;
    if (const int r = XQ_Skf_GetAlgorithmInfo(c.name, &alg, &bits)) return r;
    switch (alg) {
      case kContainerAlgSm2:
        return XQ_Sof_SM2Decrypt(c.name, pin, in, inLen, out, outLen);
      case kContainerAlgEcc:
        return XQ_Sof_ECIES_Decrypt(c.name, pin, in, inLen, out, outLen);
      case kContainerAlgRsa:
        return XQ_Sof_RSADec(c.name, pin, in, inLen, out, outLen);
      default:
        return QZCA_INVALID_ARG;
    }
  });
}

}  // extern "C"
