/*
 * Sends HTTPS requests through libcurl, loads two sections of an INI file into process-wide
 * settings, and converts Base64 with OpenSSL's stream coder. HttpPost and httpsTransfer follow the
 * same path: copy the settings, configure a fresh handle with applyLimits, let a write callback
 * gather the answer during curl_easy_perform, then release the list and the handle. HttpPost takes
 * its extra CA file from setTrustedCaFile, while https_get and https_post take theirs from
 * sslProperties, so https_init has to run first for a configured CA file or client certificate to
 * count. Both routes append to the caller's response, so one that is reused keeps its earlier
 * bytes.
 */
#include "security/device/inet/http_post.h"

#include <curl/curl.h>
#include <ini.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#include "security/device/skf/skf_util.h"
#include "security/qzca_codes.h"

namespace qzca {

namespace {

// Guards trustedCaFile alone; the time limit is a single number and is atomic instead.
std::mutex settingsMutex;
std::string trustedCaFile;
std::atomic<long> requestTimeLimit{120};

constexpr long kConnectTimeoutSeconds = 30;

// What every transfer of the library gets: https only, the peer and its host
// name verified against the platform's store and the extra CA file (when one
// is set), no signals, and the connect time-out.
void applyLimits(CURL* curl, const std::string& extraCaFile) {
  // With this list a URL of another scheme fails inside curl_easy_perform before any connection is
  // made. The redirect list would matter only if CURLOPT_FOLLOWLOCATION were turned on, which no
  // transfer here does.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 demands that the certificate carry the host name of the URL; it works together with the peer
  // check, which alone would accept a valid certificate issued for another host.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // CAINFO replaces libcurl's default bundle file, but the directory is still searched beside it.
  // Naming it here is what makes the extra file an addition to the platform's store.
  curl_easy_setopt(curl, CURLOPT_CAPATH, "/etc/ssl/certs");
  if (!extraCaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, extraCaFile.c_str());
  // Without this, libcurl may use SIGALRM to time out name lookups, which would disturb a host
  // program with several threads or signal handlers of its own.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
}

// Gives a negative number when the file cannot be opened. When a line cannot be parsed, inih
// returns that line's number, which is positive, so callers testing for less than 0 accept the
// file with the values that were understood.
int parseConfig(const char* file, ini_handler handler, void* user) {
  // The "e" sets close-on-exec, so a program started by the host meanwhile does not inherit the
  // descriptor.
  FILE* f = std::fopen(file, "re");
  if (!f) return -1;
  const int r = ini_parse_file(f, handler, user);
  std::fclose(f);
  return r;
}

}  // namespace

// Plain globals without a lock: https_init and api_init must finish before another thread reads
// them.
SslProperties sslProperties;
ApiProperties apiProperties;
unsigned char DEFAULT_SERVER_PUBKEY[65];
unsigned char DEFAULT_SERVER_PRIKEY[32];

void setTrustedCaFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  trustedCaFile = path;
}

// A negative limit becomes 0, which libcurl takes as no limit: -5 lets a transfer run as long as
// the server keeps it open.
void setRequestTimeLimit(long seconds) { requestTimeLimit = seconds < 0 ? 0 : seconds; }

size_t WritePostBodyResp(void* chunk, size_t size, size_t count, void* target) {
  auto* text = static_cast<std::string*>(target);
  const size_t n = size * count;
  // No exception may cross the transfer library; a short count ends the transfer.
  try {
    // libcurl delivers an answer in pieces, so this has to append; assigning would keep just the
    // last piece.
    text->append(static_cast<const char*>(chunk), n);
  } catch (const std::exception&) {
    return 0;
  }
  return n;
}

size_t WritePostHeaderResp(void* chunk, size_t size, size_t count, void* target) {
  return WritePostBodyResp(chunk, size, count, target);
}

int HttpPost(const std::string& url, const std::string& body,
             const std::map<std::string, std::string>& headers, std::string* response) {
  // Global initialisation is counted by libcurl, so each return path below needs its own
  // curl_global_cleanup.
  curl_global_init(CURL_GLOBAL_ALL);
  curl_slist* list = nullptr;
  for (const auto& [name, value] : headers)
    list = curl_slist_append(list, (name + ":" + value).c_str());
  list = curl_slist_append(list, "Content-Type:application/json;charset=UTF-8");
  list = curl_slist_append(list, "Connection:close");
  CURL* curl = curl_easy_init();
  if (!curl) {
    curl_slist_free_all(list);
    curl_global_cleanup();
    // The same number as CURLE_FAILED_INIT, so the caller can read it like the codes returned at
    // the end.
    return 2;
  }
  std::string caFile;
  {
    // The path is copied under the lock and used after it is released, so setTrustedCaFile never
    // waits for a running transfer.
    std::lock_guard<std::mutex> lock(settingsMutex);
    caFile = trustedCaFile;
  }
  std::string responseHeaders;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // libcurl keeps this pointer without copying the text; body must stay unchanged until
  // curl_easy_perform returns.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(std::strlen(body.c_str())));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WritePostHeaderResp);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &responseHeaders);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WritePostBodyResp);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, response);
  applyLimits(curl, caFile);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, requestTimeLimit.load());
  const CURLcode r = curl_easy_perform(curl);
  // The handle refers to the list during the transfer, so the list can be freed only after
  // curl_easy_perform.
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  curl_global_cleanup();
  return static_cast<int>(r);
}

namespace {

int ssl_config_handler(void* user, const char* section, const char* name, const char* value) {
  auto* p = static_cast<SslProperties*>(user);
  // inih takes 0 from a handler as an error on that line. Returning 1 for foreign sections and
  // unknown names lets one file serve both handlers.
  if (std::strcmp(section, "ssl") != 0) return 1;
  // atoi gives 0 for a text that is not a number, so "debug = true" leaves the tracing off;
  // httpsTransfer turns it on for exactly 1.
  if (std::strcmp(name, "debug") == 0)
    p->debug = std::atoi(value);
  else if (std::strcmp(name, "https") == 0)
    p->https = std::atoi(value);
  else if (std::strcmp(name, "ca_info") == 0)
    p->ca_info = value;
  else if (std::strcmp(name, "ssl_cert") == 0)
    p->ssl_cert = value;
  else if (std::strcmp(name, "ssl_key") == 0)
    p->ssl_key = value;
  return 1;
}

int api_config_handler(void* user, const char* section, const char* name, const char* value) {
  auto* p = static_cast<ApiProperties*>(user);
  if (std::strcmp(section, "security") != 0) return 1;
  if (std::strcmp(name, "pubkey_str") == 0)
    p->pubkey_str = value;
  else if (std::strcmp(name, "prikey_str") == 0)
    p->prikey_str = value;
  else if (std::strcmp(name, "pubkey_path") == 0)
    p->pubkey_path = value;
  else if (std::strcmp(name, "prikey_path") == 0)
    p->prikey_path = value;
  return 1;
}

// Writes to out only when the text decodes to exactly len bytes, so a key of another length leaves
// the old one in place. For len 32, a text of 44 characters with one "=" fits, while 48 without
// padding give 36 bytes and are refused.
bool decodeExactly(const std::string& text, unsigned char* out, int len) {
  // Base64 yields 3 bytes for 4 characters, so the text's own length is always room enough.
  std::vector<unsigned char> buf(text.size());
  int n = static_cast<int>(buf.size());
  const bool ok =
      base64_decode(text.c_str(), static_cast<int>(text.size()), buf.data(), &n) == 0 && n == len;
  if (ok) std::memcpy(out, buf.data(), static_cast<size_t>(len));
  // The buffer may have held the private key, and OPENSSL_cleanse is not optimised away as a
  // memset before release could be.
  OPENSSL_cleanse(buf.data(), buf.size());
  return ok;
}

}  // namespace

int https_init(const char* file) {
  SslProperties p;
  if (parseConfig(file, ssl_config_handler, &p) < 0) {
    // A failed load falls back to the defaults and drops settings of an earlier load, whereas
    // api_init keeps the earlier ones.
    sslProperties = SslProperties{};
    std::printf("Can't load 'config.ini'\n");
    return QZCA_CONFIG_LOAD;
  }
  sslProperties = p;
  return QZCA_OK;
}

int api_init(const char* file) {
  ApiProperties p;
  if (parseConfig(file, api_config_handler, &p) < 0) {
    std::printf("Can't load 'config.ini'\n");
    return QZCA_CONFIG_LOAD;
  }
  apiProperties = p;
  // Rejects short texts before decoding; decodeExactly makes the exact check.
  if (p.prikey_str.size() < 32 || p.pubkey_str.size() <= 64) return QZCA_INVALID_ARG;
  if (!decodeExactly(p.prikey_str, DEFAULT_SERVER_PRIKEY, 32) ||
      !decodeExactly(p.pubkey_str, DEFAULT_SERVER_PUBKEY, 65))
    return QZCA_INVALID_ARG;
  return QZCA_OK;
}

size_t write_callback(void* chunk, size_t size, size_t count, void* response) {
  auto* r = static_cast<HttpsResponse*>(response);
  const size_t n = size * count;
  // A length past what a size holds cannot be allocated either.
  if (n > SIZE_MAX - 1 - r->length) {
    std::printf("alloc memory fail\n");
    return 0;
  }
  // The result goes into its own variable because a failed realloc leaves the old block alive;
  // r->body still owns it, and what arrived earlier is kept.
  auto* grown = static_cast<unsigned char*>(std::realloc(r->body, r->length + n + 1));
  if (!grown) {
    std::printf("alloc memory fail\n");
    return 0;
  }
  std::memcpy(grown + r->length, chunk, n);
  r->length += n;
  grown[r->length] = 0;  // a text body reads as a C string
  r->body = grown;
  return n;
}

size_t header_callback(void* chunk, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->assign(static_cast<const char*>(chunk), size * count);
  return size * count;
}

void free_response(HttpsResponse* response) {
  if (response->length != 0) {
    std::free(response->body);
    response->body = nullptr;
  }
  response->length = 0;
}

namespace {

int httpsTransfer(const HttpsRequest& request, bool post, HttpsResponse* response) {
  curl_global_init(CURL_GLOBAL_ALL);
  CURL* curl = curl_easy_init();
  if (!curl) {
    curl_global_cleanup();
    return -1;
  }
  // One copy serves the whole transfer, so the option strings all come from the same load of the
  // settings.
  const SslProperties ssl = sslProperties;
  curl_slist* list = nullptr;
  for (const auto& line : request.headers) list = curl_slist_append(list, line.c_str());
  if (ssl.debug == 1) curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  // The "https" key is not looked at: whatever a file says, the peer is checked.
  applyLimits(curl, ssl.ca_info);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  if (!ssl.ssl_cert.empty()) curl_easy_setopt(curl, CURLOPT_SSLCERT, ssl.ssl_cert.c_str());
  if (!ssl.ssl_key.empty()) curl_easy_setopt(curl, CURLOPT_SSLKEY, ssl.ssl_key.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  if (post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    static const unsigned char kNoBody[1] = {};
    // A null field would make curl read the body from standard input.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS,
                     request.body.empty() ? kNoBody : request.body.data());
    // The body is binary and may contain zero bytes, so its size is given explicitly; otherwise
    // libcurl would measure it with strlen.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_callback);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, response);
  const CURLcode r = curl_easy_perform(curl);
  if (r != CURLE_OK)
    std::fprintf(stderr, "curl_easy_perform() failed: %s\n", curl_easy_strerror(r));
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  curl_global_cleanup();
  return r == CURLE_OK ? 0 : -1;
}

}  // namespace

std::string base64_encode(const unsigned char* data, int len) {
  if (len < 0 || (len > 0 && !data)) return {};
  EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
  std::string out;
  try {
    // 65 characters for every 48 bytes, then the last line, its line feed and a terminator.
    out.resize((static_cast<size_t>(len) / 48 + 1) * 65 + 2);
  } catch (const std::bad_alloc&) {
    out.clear();
  }
  if (!ctx || out.empty()) {
    EVP_ENCODE_CTX_free(ctx);
    std::printf("alloc memory fail\n");
    return {};
  }
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  int n = 0, tail = 0;
  EVP_EncodeInit(ctx);
  const bool ok = len == 0 || EVP_EncodeUpdate(ctx, p, &n, data, len) == 1;
  if (ok) EVP_EncodeFinal(ctx, p + n, &tail);
  EVP_ENCODE_CTX_free(ctx);
  if (!ok) return {};
  out.resize(static_cast<size_t>(n + tail));
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::optional<std::vector<unsigned char>> base64_decode(const char* text, int size) {
  if (size < 0 || (size > 0 && !text)) return std::nullopt;
  EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
  std::vector<unsigned char> out;
  try {
    out.resize(static_cast<size_t>(size) + 3);
  } catch (const std::bad_alloc&) {
    out.clear();
  }
  if (!ctx || out.empty()) {
    EVP_ENCODE_CTX_free(ctx);
    std::printf("alloc memory fail\n");
    return std::nullopt;
  }
  int n = 0, tail = 0;
  EVP_DecodeInit(ctx);
  // EVP_DecodeUpdate gives 0 once it has met the end of the data and 1 when more could follow;
  // just a negative result is an error. EVP_DecodeFinal then refuses a text that stops inside a
  // group of four characters.
  const bool ok =
      (size == 0 || EVP_DecodeUpdate(ctx, out.data(), &n,
                                     reinterpret_cast<const unsigned char*>(text), size) >= 0) &&
      EVP_DecodeFinal(ctx, out.data() + n, &tail) == 1;
  EVP_ENCODE_CTX_free(ctx);
  if (!ok) return std::nullopt;
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

int https_get(const HttpsRequest& request, HttpsResponse* response) {
  return httpsTransfer(request, false, response);
}

int https_post(const HttpsRequest& request, HttpsResponse* response) {
  return httpsTransfer(request, true, response);
}

}  // namespace qzca
