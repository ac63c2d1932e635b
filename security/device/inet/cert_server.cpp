#include "security/device/inet/cert_server.h"

#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "security/crypto/cert_request.h"
#include "security/device/inet/cjson_util.h"
#include "security/device/inet/http_post.h"
#include "security/device/skf/exported_call.h"
#include "security/device/skf/qzca.h"
#include "security/device/skf/sdk_state.h"
#include "security/device/skf/skf_util.h"
#include "security/qzca_codes.h"

namespace qzca {

namespace {

constexpr size_t kMessageCapacity = 1023;

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (const unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string param(const Params& params, const char* key) {
  const auto it = params.find(key);
  return it == params.end() ? std::string() : it->second;
}

void parseResponse(const std::string& text, const char* contentKey, ServerAnswer* answer,
                   int* success, std::string* message) {
  Json root(cJSON_ParseWithLength(text.data(), text.size()));
  if (!root) return;
  const cJSON* result = cJSON_GetObjectItemCaseSensitive(root.get(), "result");
  bool hasResultText = false;
  if (cJSON_IsObject(result)) {
    const cJSON* content = cJSON_GetObjectItemCaseSensitive(result, contentKey);
    const cJSON* order = cJSON_GetObjectItemCaseSensitive(result, "order_number");
    if (cJSON_IsString(content)) answer->content = textOf(content);
    if (cJSON_IsString(order)) answer->orderNumber = textOf(order);
  } else if (cJSON_IsString(result)) {
    answer->resultText = textOf(result);
    hasResultText = true;
  }
  const cJSON* ok = cJSON_GetObjectItemCaseSensitive(root.get(), "success");
  if (cJSON_IsBool(ok))
    *success = cJSON_IsTrue(ok) ? 1 : 0;
  else if (cJSON_IsNumber(ok))
    *success = ok->valueint;
  cJSON_GetObjectItemCaseSensitive(root.get(), "messages");
  std::string m;
  if (*success != 0) {
    m = "success";
  } else {
    if (hasResultText) m = answer->resultText;
    const cJSON* errors = cJSON_GetObjectItemCaseSensitive(root.get(), "errors");
    if (errors) {
      m = "error";
      const cJSON* first = cJSON_IsArray(errors) ? cJSON_GetArrayItem(errors, 0) : nullptr;
      const cJSON* cn = first ? cJSON_GetObjectItemCaseSensitive(first, "message_cn") : nullptr;
      if (cJSON_IsString(cn))
        m = textOf(cn);
      else if (hasResultText)
        m = answer->resultText;
    }
  }
  if (message) *message = m.substr(0, kMessageCapacity);
}

// Every occurrence of `from` in place, scanning on after each replacement.
void replaceAll(std::string* s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t p = 0; (p = s->find(from, p)) != std::string::npos; p += to.size())
    s->replace(p, from.size(), to);
}

// The Base64 of a PKCS#12 framed like a PEM certificate, back to one line.
void replaceCertificate(std::string* text) {
  replaceAll(text, "\n", "");
  replaceAll(text, "-----BEGIN CERTIFICATE-----", "");
  replaceAll(text, "-----END CERTIFICATE-----", "");
}

// The time text of the signed headers: whole seconds since 1970.
std::string getCurrentTime() { return std::to_string(GetTime2Second()); }

// The signed text: name=value of every header but the signature, sorted, joined by "&".
std::string getParsedAllParams(const std::map<std::string, std::string>& headers) {
  std::vector<std::string> pairs;
  for (const auto& [name, value] : headers)
    if (name != "X-Auth-Sign") pairs.push_back(name + "=" + value);
  std::sort(pairs.begin(), pairs.end());
  std::string joined;
  for (const auto& p : pairs) joined += (joined.empty() ? "" : "&") + p;
  return joined;
}

int containerOf(const char* userId, char name[kContainerNameCapacity]) {
  return XQ_Skf_GetContainerName(userId, name) == 0 ? QZCA_OK : QZCA_INVALID_ARG;
}

// One signed exchange: the transfer's error number, 0 when an answer came.
int askServer(const std::string& url, const Params& params, std::string* response) {
  return HttpPost(url, post_string(params), get_request_header(url, params, getCurrentTime()),
                  response);
}

}  // namespace

std::string post_string(const Params& params) {
  std::string body = "{";
  for (const auto& [key, value] : params) body += jsonString(key) + ": " + jsonString(value) + ",";
  // The last comma, or the opening brace of no entry at all, becomes the closing brace.
  body.back() = '}';
  return body;
}

std::string urlparse(const std::string& url) {
  if (url.compare(0, 4, "http") != 0) return {};
  const size_t sep = url.find("://");
  const std::string rest =
      sep != std::string::npos ? url.substr(sep + 3) : url.substr(std::min<size_t>(2, url.size()));
  const size_t slash = rest.find('/');
  return slash == std::string::npos ? rest : rest.substr(slash + 1);
}

std::string getSignature(const std::map<std::string, std::string>& headers,
                         const std::string& secret) {
  const std::string joined = getParsedAllParams(headers);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLen = 0;
  HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), mac, &macLen);
  return base64_encode(mac, static_cast<int>(macLen));
}

std::map<std::string, std::string> get_request_header(const std::string& url, const Params& params,
                                                      const std::string& time) {
  std::map<std::string, std::string> h = {
      {"X-Auth-Access-Key", param(params, "access_key")},
      {"X-Auth-Nonce", time},
      {"X-Auth-Path-Info", urlparse(url)},
      {"X-Auth-Signature-Method", param(params, "sign_method")},
      {"X-Auth-Timestamp", time},
      {"X-Account-Name", param(params, "user_name")},
  };
  h["X-Auth-Sign"] = getSignature(h, param(params, "secret_key"));
  return h;
}

void parseJSON4ResponseQZ(const std::string& text, ServerAnswer* answer, int* success,
                          std::string* message) {
  parseResponse(text, "cert_base64", answer, success, message);
}

void parseJSON4ResponseQZP12(const std::string& text, ServerAnswer* answer, int* success,
                             std::string* message) {
  parseResponse(text, "pkey_pem", answer, success, message);
}

int createHttpRequest(const char* userId, const std::string& url, const Params& params,
                      std::string* response, int* success, std::string* message) {
  if (!success || !message || !response) return QZCA_INVALID_ARG;
  if (const int r = askServer(url, params, response)) return r;
  ServerAnswer answer;
  parseJSON4ResponseQZ(*response, &answer, success, message);
  if (*success == 0) return QZCA_SERVER_FAILURE;
  BIO* bio = BIO_new_mem_buf(answer.content.data(), static_cast<int>(answer.content.size()));
  if (!bio) return QZCA_NO_MEMORY_STREAM;
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!cert) return QZCA_SERVER_NO_CONTENT;
  unsigned char* der = nullptr;
  const int len = i2d_X509(cert, &der);
  X509_free(cert);
  char name[kContainerNameCapacity];
  int r = len > 0 ? containerOf(userId, name) : static_cast<int>(QZCA_SERVER_NO_CONTENT);
  if (r == QZCA_OK) r = XQ_Sof_Import_Certificate(name, der, len);
  OPENSSL_free(der);
  return r;
}

int createHttpRequestP12(const char* userId, const std::string& url, const Params& params,
                         const std::string& pin, std::string* response, int* success,
                         std::string* message) {
  if (!success || !message || !response) return QZCA_INVALID_ARG;
  // The transfer's error number is not looked at: what came (nothing, when
  // no server answered) is parsed as the answer.
  askServer(url, params, response);
  ServerAnswer answer;
  parseJSON4ResponseQZP12(*response, &answer, success, message);
  if (*success == 0) return QZCA_SERVER_FAILURE;
  std::string text = answer.content;
  replaceCertificate(&text);
  const std::string keyPass = param(params, "key_pass");
  if (keyPass.empty()) return QZCA_NO_KEY_PASS;
  if (text.empty()) return QZCA_SERVER_NO_CONTENT;
  std::vector<unsigned char> der(text.size());
  int len = static_cast<int>(der.size());
  if (const int r = base64_decode(text.c_str(), static_cast<int>(text.size()), der.data(), &len))
    return r;
  char name[kContainerNameCapacity];
  if (const int r = containerOf(userId, name)) return r;
  const int r = XQ_Sof_Import_P12Cer(der.data(), len, keyPass.c_str(), name, pin.c_str());
  OPENSSL_cleanse(der.data(), der.size());
  return r;
}

namespace {

struct Field {
  const char* name;
  size_t offset, width;
};

#define QZCA_FIELD(type, f) \
  Field { #f, offsetof(type, f), sizeof(type::f) }
const std::vector<Field>& userFields(int type) {
  static const std::vector<Field> person = {
      QZCA_FIELD(STRUCT_PERSONINFO, userName),      QZCA_FIELD(STRUCT_PERSONINFO, credentialType),
      QZCA_FIELD(STRUCT_PERSONINFO, credentialNum), QZCA_FIELD(STRUCT_PERSONINFO, phone),
      QZCA_FIELD(STRUCT_PERSONINFO, email),         QZCA_FIELD(STRUCT_PERSONINFO, address)};
  static const std::vector<Field> company = {QZCA_FIELD(STRUCT_COMPANYINFO, companyName),
                                             QZCA_FIELD(STRUCT_COMPANYINFO, organizationCode),
                                             QZCA_FIELD(STRUCT_COMPANYINFO, taxationNum),
                                             QZCA_FIELD(STRUCT_COMPANYINFO, connectName),
                                             QZCA_FIELD(STRUCT_COMPANYINFO, connectPhone),
                                             QZCA_FIELD(STRUCT_COMPANYINFO, connectEmail),
                                             QZCA_FIELD(STRUCT_COMPANYINFO, connectAddress)};
  static const std::vector<Field> server = {
      QZCA_FIELD(STRUCT_SERVERINFO, domainName),   QZCA_FIELD(STRUCT_SERVERINFO, companyName),
      QZCA_FIELD(STRUCT_SERVERINFO, connectName),  QZCA_FIELD(STRUCT_SERVERINFO, connectPhone),
      QZCA_FIELD(STRUCT_SERVERINFO, connectEmail), QZCA_FIELD(STRUCT_SERVERINFO, connectAddress)};
  static const std::vector<Field> device = {
      QZCA_FIELD(STRUCT_DEVICEINFO, deviceId), QZCA_FIELD(STRUCT_DEVICEINFO, manufacturer),
      QZCA_FIELD(STRUCT_DEVICEINFO, deviceVersion), QZCA_FIELD(STRUCT_DEVICEINFO, hwVersion),
      QZCA_FIELD(STRUCT_DEVICEINFO, firmwareVersion)};
  static const std::vector<Field> none;
  switch (type) {
    case 1:
      return person;
    case 2:
      return company;
    case 3:
      return server;
    case 4:
      return device;
    default:
      return none;
  }
}
#undef QZCA_FIELD

std::string fixedText(const char* p, size_t width) { return std::string(p, strnlen(p, width)); }

}  // namespace

bool createJSON4ApplyCreditCA(const char* templateId, const char* key, const char* extension,
                              const STRUCT_USERINFO& userInfo, const STRUCT_SUBJECTINFO& subject,
                              std::string* body, std::string* flat) {
  Json root(cJSON_CreateObject());
  std::string f;
  const auto& fields = userFields(userInfo.userType);
  if (!fields.empty()) {
    cJSON* user = cJSON_AddObjectToObject(root.get(), "userInfo");
    f += std::to_string(userInfo.userType);
    const char* area = userInfo.info.area;
    for (const Field& field : fields) {
      const std::string v = fixedText(area + field.offset, field.width);
      cJSON_AddStringToObject(user, field.name, v.c_str());
      f += v;
    }
    cJSON_AddStringToObject(user, "userType", std::to_string(userInfo.userType).c_str());
  }
  cJSON_AddStringToObject(root.get(), "subjectPublicKeyInfo", key);
  f += key;
  const auto s = [](const char* p, size_t w) { return fixedText(p, w); };
  const std::string country = s(subject.country, sizeof subject.country),
                    state = s(subject.stateOrProvince, sizeof subject.stateOrProvince),
                    locality = s(subject.locality, sizeof subject.locality),
                    org = s(subject.organization, sizeof subject.organization),
                    unit = s(subject.organizationUnit, sizeof subject.organizationUnit),
                    cn = s(subject.commonName, sizeof subject.commonName);
  cJSON* subj = cJSON_AddObjectToObject(root.get(), "subject");
  cJSON_AddStringToObject(subj, "commonName", cn.c_str());
  cJSON_AddStringToObject(subj, "country", country.c_str());
  const char* localityText = locality.c_str();
  const char* orgText = org.c_str();
  cJSON_AddItemToObject(subj, "locality", cJSON_CreateStringArray(&localityText, 1));
  cJSON_AddItemToObject(subj, "organization", cJSON_CreateStringArray(&orgText, 1));
  cJSON_AddStringToObject(subj, "organizationUnit", unit.c_str());
  cJSON_AddStringToObject(subj, "stateOrProvince", state.c_str());
  cJSON_AddStringToObject(root.get(), "templateId", templateId ? templateId : "");
  cJSON_AddStringToObject(root.get(), "extendsion", extension ? extension : "");
  f += country + state + locality + org + unit + cn + (templateId ? templateId : "") +
       (extension ? extension : "");
  const std::string text = printed(root.get());
  if (text.empty()) return false;
  if (body) *body = text;
  if (flat) *flat = f;
  return true;
}

int Protocol_CreateCertificateCA(const char* templateId, const unsigned char* data, int dataLen,
                                 const char* extension, const STRUCT_USERINFO& userInfo,
                                 const STRUCT_SUBJECTINFO& subject, std::string* body,
                                 std::string* flat) {
  if (!data || dataLen <= 0 || !data[0]) return QZCA_INVALID_ARG;
  char key[2049];
  int keyLen = sizeof key;
  if (const int r = base64_encode(data, dataLen, key, &keyLen)) return r;
  if (!createJSON4ApplyCreditCA(templateId, key, extension, userInfo, subject, body, flat))
    return QZCA_INVALID_ARG;
  return 1;
}

int XQ_ApplyCertificate(const char* userId, const char* pin, int alg, int bits,
                        const STRUCT_USERINFO& userInfo, const STRUCT_SUBJECTINFO& subject,
                        const char* templateId, const char* extension) {
  char name[kContainerNameCapacity];
  if (const int r = containerOf(userId, name)) return r;
  if (!pGlobalInitFlag) return QZCA_NOT_INITIALISED;
  unsigned char key[1152];
  int len = sizeof key;
  if (const int r = XQ_GenerateApplyCerByDER(userId, pin, alg, bits, key, &len)) return r;
  return XQ_Sof_ApplyCertificateCA(name, templateId, key, len, extension, 0, userInfo, subject);
}

}  // namespace qzca

using namespace qzca;

extern "C" {

int XQ_RequestCertificate(const char* userId, const std::string& url, const Params& params,
                          std::string response, int* success, std::string* message) {
  return exportedCall([&]() -> int {
    if (!pGlobalInitFlag) return QZCA_NOT_INITIALISED;
    return createHttpRequest(userId, url, params, &response, success, message);
  });
}

int XQ_RequestP12Certificate(const char* userId, const std::string& url, const Params& params,
                             const std::string& pin, std::string response, int* success,
                             std::string* message) {
  return exportedCall([&]() -> int {
    if (!pGlobalInitFlag) return QZCA_NOT_INITIALISED;
    return createHttpRequestP12(userId, url, params, pin, &response, success, message);
  });
}

int XQ_Sof_ApplyCertificateCA(const char* /*name*/, const char* templateId,
                              const unsigned char* data, int dataLen, const char* extension,
                              int /*reserved*/, STRUCT_USERINFO userInfo,
                              STRUCT_SUBJECTINFO subject) {
  return exportedCall([&]() -> int {
    // The application is built; sending it is not part of this protocol's flows.
    return Protocol_CreateCertificateCA(templateId, data, dataLen, extension, userInfo, subject,
                                        nullptr, nullptr);
  });
}

}  // extern "C"
