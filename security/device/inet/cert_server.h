#ifndef SECURITY_DEVICE_INET_CERT_SERVER_H_
#define SECURITY_DEVICE_INET_CERT_SERVER_H_

// The certificate server's protocol: a JSON body of the caller's parameters,
// headers signed with HMAC-SHA1 under the "secret_key" parameter, and the
// answers carrying a certificate or a PKCS#12 for the container of a user.
//
// The body carries every parameter, the signing ones and "key_pass" among
// them; it goes only over verified HTTPS, so none of them is seen on the way.
// The signature covers the six headers the server recomputes it from.

#include <map>
#include <string>

#include "security/qzca_types.h"

namespace qzca {

using Params = std::map<std::string, std::string>;

// The parameters as one flat JSON object of texts, in key order; a quote, a
// backslash or a control character of a key or value is escaped, every other
// byte goes as it is. No parameter at all gives "}".
std::string post_string(const Params& params);
// The path of an http(s) URL without its leading "/" (a query stays); empty
// for another scheme.
std::string urlparse(const std::string& url);
// The six signed headers and "X-Auth-Sign", at the time text given (seconds
// since 1970 in decimal, nonce and timestamp alike).
std::map<std::string, std::string> get_request_header(const std::string& url, const Params& params,
                                                      const std::string& time);
std::string getSignature(const std::map<std::string, std::string>& headers,
                         const std::string& secret);

struct ServerAnswer {
  std::string content;       // "cert_base64" or "pkey_pem"
  std::string orderNumber;   // "order_number"
  std::string resultText;    // "result" when it is a text
};
// The response rules: nothing is written for text that is not JSON; success
// keeps the caller's value unless "success" is there.
void parseJSON4ResponseQZ(const std::string& text, ServerAnswer* answer, int* success,
                          std::string* message);
void parseJSON4ResponseQZP12(const std::string& text, ServerAnswer* answer, int* success,
                             std::string* message);

// Both requests speak HTTPS only (another scheme is the transfer's own
// error, nothing sent). The certificate request gives the transfer's error
// number when it fails; the PKCS#12 request parses whatever came. The HTTP
// status is not looked at: the answer's text decides.
int createHttpRequest(const char* userId, const std::string& url, const Params& params,
                      std::string* response, int* success, std::string* message);
int createHttpRequestP12(const char* userId, const std::string& url, const Params& params,
                         const std::string& pin, std::string* response, int* success,
                         std::string* message);

// The certificate application's body (formatted JSON) for the Base64 public
// key, and the same values laid end to end; false only when JSON could not be
// made.
bool createJSON4ApplyCreditCA(const char* templateId, const char* key, const char* extension,
                              const STRUCT_USERINFO& userInfo, const STRUCT_SUBJECTINFO& subject,
                              std::string* body, std::string* flat);
// The application for a public key (DER): 1, 0x0D000006 without data, or the
// Base64 codec's 16. Nothing is sent.
int Protocol_CreateCertificateCA(const char* templateId, const unsigned char* data, int dataLen,
                                 const char* extension, const STRUCT_USERINFO& userInfo,
                                 const STRUCT_SUBJECTINFO& subject, std::string* body,
                                 std::string* flat);

// A new key pair for the user as XQ_GenerateApplyCerByDER makes it, then the
// application for its public key (XQ_Sof_ApplyCertificateCA's 1); the
// generation's failure otherwise.
int XQ_ApplyCertificate(const char* userId, const char* pin, int alg, int bits,
                        const STRUCT_USERINFO& userInfo, const STRUCT_SUBJECTINFO& subject,
                        const char* templateId, const char* extension);

}  // namespace qzca

#endif  // SECURITY_DEVICE_INET_CERT_SERVER_H_
