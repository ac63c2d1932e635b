#ifndef SECURITY_DEVICE_INET_HTTP_POST_H_
#define SECURITY_DEVICE_INET_HTTP_POST_H_

// The HTTPS transport of the certificate requests, over libcurl, and the
// library's configuration file "config.ini" (no export reads it).
//
// Every transfer speaks HTTPS only and always verifies the server's
// certificate and host name, against the platform's trust store and one more
// CA file when one is set (it adds to the store, it never replaces it). It
// gives up connecting after 30 s; the certificate requests also give up the
// whole exchange after the request time limit, so a dead server cannot hang
// the caller. An answer is collected whole; one there is no memory for ends
// the transfer with an error.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qzca {

// Library settings of the transport (the host or tests set them).
void setTrustedCaFile(const std::string& path);
// Of HttpPost; 0: no limit; 120 s unless set.
void setRequestTimeLimit(long seconds);

// The transfer's error number, 0 on success, 2 when no transfer can be made.
int HttpPost(const std::string& url, const std::string& body,
             const std::map<std::string, std::string>& headers, std::string* response);

// Append to a std::string target; a short count, which ends the transfer,
// when there is no room.
size_t WritePostBodyResp(void* chunk, size_t size, size_t count, void* target);
size_t WritePostHeaderResp(void* chunk, size_t size, size_t count, void* target);

struct SslProperties {
  int debug = 0;
  int https = 1;
  std::string ca_info, ssl_cert, ssl_key;
};
struct ApiProperties {
  std::string pubkey_str, prikey_str, pubkey_path, prikey_path;
};
extern SslProperties sslProperties;
extern ApiProperties apiProperties;
extern unsigned char DEFAULT_SERVER_PUBKEY[65];
extern unsigned char DEFAULT_SERVER_PRIKEY[32];

// config.ini in the working directory.
//
// The "ssl" section; 0x0D000007 when the file cannot be read (debug off).
// Its "https" key is kept but turns nothing off: verification stays on.
int https_init(const char* file = "config.ini");
inline int initCURL() { return https_init(); }
// The "security" section and its two keys; 0x0D000007 for the file,
// 0x0D000006 for a key text of the wrong size.
int api_init(const char* file = "config.ini");
inline int initAPI() { return api_init(); }

// The configured transfers: TLS settings from the "ssl" section (a CA file
// beside the platform's store, client certificate and key).
struct HttpsRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value" lines
  std::vector<unsigned char> body;   // sent by https_post
};
// The body as received; free_response releases it.
struct HttpsResponse {
  unsigned char* body = nullptr;
  size_t length = 0;
};

// 0 on success; -1 when the transfer fails (its error text on standard error;
// what came stays in the response) or no transfer can be made.
int https_get(const HttpsRequest& request, HttpsResponse* response);
int https_post(const HttpsRequest& request, HttpsResponse* response);
size_t write_callback(void* chunk, size_t size, size_t count, void* response);
// Keeps a copy of the header chunk in target (a std::string).
size_t header_callback(void* chunk, size_t size, size_t count, void* target);
void free_response(HttpsResponse* response);

// Base64 as the cipher library's stream coder writes it: a line feed after
// every 64 characters, without the last one. "alloc memory fail" goes to
// standard output when there is no room; the text is then empty.
std::string base64_encode(const unsigned char* data, int len);
// The bytes of a Base64 text (line feeds allowed); none for a character
// outside the alphabet or when there is no room.
std::optional<std::vector<unsigned char>> base64_decode(const char* text, int size);

}  // namespace qzca

#endif  // SECURITY_DEVICE_INET_HTTP_POST_H_
