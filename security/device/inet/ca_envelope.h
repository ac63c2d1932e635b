#ifndef SECURITY_DEVICE_INET_CA_ENVELOPE_H_
#define SECURITY_DEVICE_INET_CA_ENVELOPE_H_

// The envelope-style CA protocol (request head, body and signature value;
// response head and body), the device message, the co-signing service's
// results, and the protocol's small text helpers. No request of these is sent
// by the library: they are built and parsed for the host.
//
// Every parser copies the texts it finds into the caller's strings and leaves
// a string as it was when its key is absent. Parsers give 0, or 0x0D000006 for
// text that is not a JSON object.

#include <cstddef>
#include <string>

namespace qzca {

struct CaRequestHead {
  std::string commandCode, platformId, random, signatureAlg, transitionId;
};
// The head as formatted JSON.
std::string createJSON4HeaderCA(const CaRequestHead& head);
// The request {"reqBody", "reqHead", "signatureValue"} from the body's and
// the head's JSON texts, formatted, with a terminator into out. *outLen
// becomes the printed length; -1 when out cannot hold it and its terminator
// (nothing written), 0x0D000006 when body or head is not JSON.
int createJSON4ProtocolCA(const std::string& reqBody, const std::string& reqHead,
                          const std::string& signatureValue, char* out, int* outLen);

struct CaResponse {
  std::string transitionId, resultCode, resultMsg;  // "respHead"
  std::string signCert, encCert, encKey;            // "respBody"
  std::string signatureValue;
};
int parseJSON4ResponseCA(const std::string& text, CaResponse* response);

struct DeviceMessage {
  std::string softdeviceID;  // "header"
  int securityLevel = 0;
  std::string encMsg, encSymKey;  // "body"
  std::string signature;
};
int parseJSON4Response(const std::string& text, DeviceMessage* message);

// The co-signing service's results: "resultCode" and "resultMsg" at the top,
// the named texts inside "resultData".
struct CoSignStatus {
  int resultCode = 0;
  std::string resultMsg;
};
int parseJSON4ResultJson(const std::string& text, CoSignStatus* status);
int parseJSON4NextInitSSK(const std::string& text, CoSignStatus* status);
int parseJSON4NextGenPartPublicKey(const std::string& text, CoSignStatus* status, std::string* P2,
                                   std::string* keyId);
int parseJSON4NextGetPartSign(const std::string& text, CoSignStatus* status, std::string* S3,
                              std::string* R, std::string* S2);
int parseJSON4NextGetPartDec(const std::string& text, CoSignStatus* status, std::string* T2);
int parseJSON4NextApplyCPKKeyPair(const std::string& text, CoSignStatus* status,
                                  std::string* keyId, std::string* publicKey, std::string* D1,
                                  std::string* D2);
int parseJSON4NextApplyCertificate(const std::string& text, CoSignStatus* status,
                                   std::string* signCert);

// The texts a CA response's "signatureValue" signs: transitionId, resultCode,
// resultMsg, signCert, encCert and encKey in that order, each as its length in
// bytes (decimal), ":" and the text, so no text can take another's place.
std::string caResponseSignedText(const CaResponse& response);
// Checks a CA response's "signatureValue" (Base64) against the CA certificate
// the store holds ("CA_SUB_CERT_ALIAS", the issuing CA of XQ_InitCerts): an
// SM2 key's signature is r then s (64 bytes, SM3 with the default identity),
// an ECC key's a DER ECDSA signature over SHA-256, an RSA key's PKCS#1 v1.5
// over SHA-256. *ok = 1 and 0 when it verifies; else *ok = 0 and 0x0D020008
// for a signature that does not, 0x0D000006 (not JSON, no value), the codec's
// status, or the store's when no CA certificate can be read.
int Internal_VerifyResponseCA(const std::string& text, int* ok);
int CallBack_NextCA(const std::string& text, int* ok);
// The same, then the certificates and key of a verified response into the
// caller's strings (0); a response that fails leaves them and gives the
// check's status.
int CallBack_ApplyCertificateCA(const std::string& text, int* ok, std::string* signCert,
                                std::string* encCert, std::string* encKey);

// The CA protocol's request step: 1 (success), with nothing more to do.
int Internal_CreateProtocolCA();

// Server address and platform identity of the CA protocol, at most 384 bytes
// each (0x0D000006 for a longer text or null, the old value kept).
inline constexpr int kCaSettingCapacity = 384;
extern char pGlobalServerURL[kCaSettingCapacity + 1];
extern char pGlobalPlatformID[kCaSettingCapacity + 1];
int setServerURL(const char* url);
int setPlatformID(const char* id);

// n characters of [a-zA-Z0-9], drawn with the C library's rand(), and a
// terminator into buf (n + 1 bytes).
void randomStr(char* buf, int n);
// Pairs of hexadecimal digits of either case into bytes (any other character
// counts as 0, a last odd digit is dropped): the byte count; the text's length
// when it is shorter than 2; -1 when out cannot hold the bytes.
int hex2bytes(const char* hex, unsigned char* out, int outCapacity);
// Appends two lowercase digits per byte to the zero-terminated text: 1 when
// the text is still empty, else 0; -1 (nothing appended) when capacity cannot
// hold the result and its terminator.
int bytes2hex(const unsigned char* bytes, int len, char* text, size_t capacity);

}  // namespace qzca

#endif  // SECURITY_DEVICE_INET_CA_ENVELOPE_H_
