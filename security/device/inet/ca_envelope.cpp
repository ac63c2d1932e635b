#include "security/device/inet/ca_envelope.h"

#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "security/crypto/certs/certs.h"
#include "security/device/inet/cjson_util.h"
#include "security/device/skf/qzca.h"
#include "security/device/skf/skf_keypair.h"
#include "security/device/skf/skf_util.h"
#include "security/qzca_codes.h"

namespace qzca {

char pGlobalServerURL[kCaSettingCapacity + 1];
char pGlobalPlatformID[kCaSettingCapacity + 1];

namespace {

Json parseObject(const std::string& text) {
  Json root(cJSON_ParseWithLength(text.data(), text.size()));
  if (!cJSON_IsObject(root.get())) root.reset();
  return root;
}

const cJSON* member(const cJSON* object, const char* key) {
  return cJSON_GetObjectItemCaseSensitive(object, key);
}

void copyInt(const cJSON* object, const char* key, int* out) {
  const cJSON* item = member(object, key);
  if (out && cJSON_IsNumber(item)) *out = item->valueint;
}

struct Named {
  const char* key;
  std::string* out;
};

// The top-level status and the named texts of "resultData".
int parseCoSign(const std::string& text, CoSignStatus* status, std::initializer_list<Named> fields) {
  const Json root = parseObject(text);
  if (!root) return QZCA_INVALID_ARG;
  if (status) {
    copyInt(root.get(), "resultCode", &status->resultCode);
    copyText(root.get(), "resultMsg", &status->resultMsg);
  }
  const cJSON* data = member(root.get(), "resultData");
  for (const Named& f : fields) copyText(data, f.key, f.out);
  return QZCA_OK;
}

int setText(const char* text, char* target) {
  if (!text || std::strlen(text) > kCaSettingCapacity) return QZCA_INVALID_ARG;
  std::strcpy(target, text);
  return QZCA_OK;
}

// The issuing CA's certificate as the store holds it, as PEM text.
int caCertificatePem(std::string* pem) {
  unsigned char der[4096];
  int len = sizeof der;
  if (const int r = XQ_Sof_Export_Certificate("CA_SUB_CERT_ALIAS", der, &len)) return r;
  const unsigned char* p = der;
  X509* cert = d2i_X509(nullptr, &p, len);
  if (!cert) return QZCA_DECODE;
  char text[3 * sizeof der];
  int textLen = sizeof text;
  const int r = X509_to_PEM(cert, text, &textLen);
  X509_free(cert);
  if (r != 1) return QZCA_DECODE;
  pem->assign(text, static_cast<size_t>(textLen));
  return QZCA_OK;
}

int hexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

std::string createJSON4HeaderCA(const CaRequestHead& head) {
  const Json root(cJSON_CreateObject());
  cJSON_AddStringToObject(root.get(), "commandCode", head.commandCode.c_str());
  cJSON_AddStringToObject(root.get(), "platformId", head.platformId.c_str());
  cJSON_AddStringToObject(root.get(), "random", head.random.c_str());
  cJSON_AddStringToObject(root.get(), "signatureAlg", head.signatureAlg.c_str());
  cJSON_AddStringToObject(root.get(), "transitionId", head.transitionId.c_str());
  return printed(root.get());
}

int createJSON4ProtocolCA(const std::string& reqBody, const std::string& reqHead,
                          const std::string& signatureValue, char* out, int* outLen) {
  if (!outLen) return QZCA_INVALID_ARG;
  Json body(cJSON_ParseWithLength(reqBody.data(), reqBody.size()));
  Json head(cJSON_ParseWithLength(reqHead.data(), reqHead.size()));
  if (!body || !head) return QZCA_INVALID_ARG;
  const Json root(cJSON_CreateObject());
  cJSON_AddItemToObject(root.get(), "reqBody", body.release());
  cJSON_AddItemToObject(root.get(), "reqHead", head.release());
  cJSON_AddStringToObject(root.get(), "signatureValue", signatureValue.c_str());
  const std::string text = printed(root.get());
  const int capacity = *outLen;
  *outLen = static_cast<int>(text.size());
  if (!out || capacity <= *outLen) return -1;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return QZCA_OK;
}

int parseJSON4ResponseCA(const std::string& text, CaResponse* r) {
  const Json root = parseObject(text);
  if (!root || !r) return QZCA_INVALID_ARG;
  const cJSON* head = member(root.get(), "respHead");
  copyText(head, "transitionId", &r->transitionId);
  copyText(head, "resultCode", &r->resultCode);
  copyText(head, "resultMsg", &r->resultMsg);
  const cJSON* body = member(root.get(), "respBody");
  copyText(body, "signCert", &r->signCert);
  copyText(body, "encCert", &r->encCert);
  copyText(body, "encKey", &r->encKey);
  copyText(root.get(), "signatureValue", &r->signatureValue);
  return QZCA_OK;
}

int parseJSON4Response(const std::string& text, DeviceMessage* m) {
  const Json root = parseObject(text);
  if (!root || !m) return QZCA_INVALID_ARG;
  const cJSON* header = member(root.get(), "header");
  copyText(header, "softdeviceID", &m->softdeviceID);
  copyInt(header, "securityLevel", &m->securityLevel);
  const cJSON* body = member(root.get(), "body");
  copyText(body, "encMsg", &m->encMsg);
  copyText(body, "encSymKey", &m->encSymKey);
  copyText(root.get(), "signature", &m->signature);
  return QZCA_OK;
}

int parseJSON4ResultJson(const std::string& text, CoSignStatus* status) {
  return parseCoSign(text, status, {});
}
int parseJSON4NextInitSSK(const std::string& text, CoSignStatus* status) {
  return parseCoSign(text, status, {});
}
int parseJSON4NextGenPartPublicKey(const std::string& text, CoSignStatus* status, std::string* P2,
                                   std::string* keyId) {
  return parseCoSign(text, status, {{"P2", P2}, {"keyId", keyId}});
}
int parseJSON4NextGetPartSign(const std::string& text, CoSignStatus* status, std::string* S3,
                              std::string* R, std::string* S2) {
  return parseCoSign(text, status, {{"S3", S3}, {"R", R}, {"S2", S2}});
}
int parseJSON4NextGetPartDec(const std::string& text, CoSignStatus* status, std::string* T2) {
  return parseCoSign(text, status, {{"T2", T2}});
}
int parseJSON4NextApplyCPKKeyPair(const std::string& text, CoSignStatus* status,
                                  std::string* keyId, std::string* publicKey, std::string* D1,
                                  std::string* D2) {
  return parseCoSign(text, status,
                     {{"keyId", keyId}, {"publicKey", publicKey}, {"D1", D1}, {"D2", D2}});
}
int parseJSON4NextApplyCertificate(const std::string& text, CoSignStatus* status,
                                   std::string* signCert) {
  return parseCoSign(text, status, {{"signCert", signCert}});
}

std::string caResponseSignedText(const CaResponse& r) {
  std::string out;
  for (const std::string* t :
       {&r.transitionId, &r.resultCode, &r.resultMsg, &r.signCert, &r.encCert, &r.encKey})
    out += std::to_string(t->size()) + ":" + *t;
  return out;
}

int Internal_VerifyResponseCA(const std::string& text, int* ok) {
  if (ok) *ok = 0;
  CaResponse r;
  if (parseJSON4ResponseCA(text, &r) != QZCA_OK || r.signatureValue.empty())
    return QZCA_INVALID_ARG;
  std::vector<unsigned char> value(r.signatureValue.size());
  int len = static_cast<int>(value.size());
  if (const int status = base64_decode(r.signatureValue.data(),
                                       static_cast<int>(r.signatureValue.size()), value.data(),
                                       &len))
    return status;
  std::string ca;
  if (const int status = caCertificatePem(&ca)) return status;
  const std::string signedText = caResponseSignedText(r);
  int alg = -1;
  {
    unsigned char key[2048];
    int keyLen = sizeof key, bits = 0;
    if (XQ_Skf_Decode_X509Cer(ca.c_str(), static_cast<int>(ca.size()), key, &keyLen, &alg,
                              &bits) != 1)
      return QZCA_DECODE;
  }
  // The hash type each algorithm's verification takes for SHA-256 (SM2 has SM3).
  const int hashType = alg == PUBLICKEY_ALG_RSA ? 1 : 4;
  int valid = 0;
  const int status =
      XQ_VerifyByCertificate(reinterpret_cast<const unsigned char*>(signedText.data()),
                             static_cast<int>(signedText.size()), value.data(), len, ca.c_str(),
                             static_cast<int>(ca.size()), hashType, &valid);
  if (status != QZCA_OK || valid != 1) return QZCA_CERT_SIGNATURE;
  if (ok) *ok = 1;
  return QZCA_OK;
}

int CallBack_NextCA(const std::string& text, int* ok) { return Internal_VerifyResponseCA(text, ok); }

int CallBack_ApplyCertificateCA(const std::string& text, int* ok, std::string* signCert,
                                std::string* encCert, std::string* encKey) {
  const int status = Internal_VerifyResponseCA(text, ok);
  std::printf("[Func=%s,Line=%d]\n", "CallBack_ApplyCertificateCA", 40);
  if (status != QZCA_OK) return status;
  const Json root = parseObject(text);
  const cJSON* body = member(root.get(), "respBody");
  copyText(body, "signCert", signCert);
  copyText(body, "encCert", encCert);
  copyText(body, "encKey", encKey);
  return QZCA_OK;
}

// The envelope is built by the createJSON4 operations; nothing is left to do here.
int Internal_CreateProtocolCA() { return 1; }

int setServerURL(const char* url) { return setText(url, pGlobalServerURL); }
int setPlatformID(const char* id) { return setText(id, pGlobalPlatformID); }

void randomStr(char* buf, int n) {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr int kSize = sizeof kAlphabet - 1;  // 62
  int i = 0;
  for (; i < n; ++i) buf[i] = kAlphabet[std::rand() % kSize];
  buf[i] = 0;
}

int hex2bytes(const char* hex, unsigned char* out, int outCapacity) {
  if (!hex) return -1;
  const size_t len = std::strlen(hex);
  if (len < 2) return static_cast<int>(len);
  const size_t count = len / 2;
  if (!out || count > static_cast<size_t>(outCapacity < 0 ? 0 : outCapacity)) return -1;
  const auto* s = reinterpret_cast<const unsigned char*>(hex);
  for (size_t i = 0; i < count; ++i)
    out[i] = static_cast<unsigned char>(hexDigit(s[2 * i]) << 4 | hexDigit(s[2 * i + 1]));
  return static_cast<int>(count);
}

int bytes2hex(const unsigned char* bytes, int len, char* text, size_t capacity) {
  if (!text || len < 0 || (len > 0 && !bytes)) return -1;
  const size_t have = strnlen(text, capacity);
  if (have == capacity || have + 2 * static_cast<size_t>(len) + 1 > capacity) return -1;
  static const char kDigits[] = "0123456789abcdef";
  char* p = text + have;
  for (int i = 0; i < len; ++i) {
    *p++ = kDigits[bytes[i] >> 4];
    *p++ = kDigits[bytes[i] & 15];
  }
  *p = 0;
  return text[0] == 0 ? 1 : 0;
}

}  // namespace qzca
