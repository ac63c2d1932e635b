#include "casting/session/curl_transfer.h"

#include <curl/curl.h>
#include <strings.h>

#include "platform/curltrust/curl_trust.h"
#include "platform/defaults/user_defaults.h"

namespace casting {
namespace {

struct Sink {
  std::string* body;
  bool outOfMemory = false;
};

// Takes the whole reply; a body the memory cannot hold ends the transfer as
// failed (no exception may cross libcurl).
size_t collect(char* data, size_t size, size_t count, void* out) {
  auto* sink = static_cast<Sink*>(out);
  try {
    sink->body->append(data, size * count);
  } catch (const std::exception&) {
    sink->outOfMemory = true;
    return 0;
  }
  return size * count;
}

CurlReply::Failure failureOf(CURLcode rc) {
  switch (rc) {
    case CURLE_OK:
      return CurlReply::Failure::none;
    case CURLE_OPERATION_TIMEDOUT:
      return CurlReply::Failure::timedOut;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return CurlReply::Failure::badAddress;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return CurlReply::Failure::cannotConnect;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return CurlReply::Failure::connectionLost;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return CurlReply::Failure::untrustedServer;
    default:
      return CurlReply::Failure::other;
  }
}

}  // namespace

bool isHttpsUrl(const std::string& url) {
  static constexpr char kScheme[] = "https://";
  return url.size() >= sizeof kScheme - 1 &&
         ::strncasecmp(url.c_str(), kScheme, sizeof kScheme - 1) == 0;
}

CurlReply performCurlRequest(const CurlRequest& request) {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  CurlReply reply;
  CURL* curl = ready ? curl_easy_init() : nullptr;
  if (!curl) {
    reply.failure = CurlReply::Failure::other;
    reply.error = "no HTTP client";
    return reply;
  }
  const std::string caFile =
      defaults::UserDefaults::standard().string(kCastTrustedCAFileKey).value_or("");
  Sink sink{&reply.body};
  curl_slist* headers = nullptr;
  for (const auto& [k, v] : request.headers)
    headers = curl_slist_append(headers, (k + ": " + v).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect never takes an https request down to plain http.
  const bool secure = isHttpsUrl(request.url);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curltrust::addTrustAnchors(curl, caFile);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  if (request.body || request.method == "POST") {
    static const char kNone[] = "";
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body ? request.body->c_str() : kNone);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE,
                     static_cast<long>(request.body ? request.body->size() : 0));
  }
  if (request.method != "GET" && request.method != "POST")
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  const CURLcode rc = curl_easy_perform(curl);
  char* type = nullptr;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
  reply.contentType = type ? type : "";
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  reply.failure = failureOf(rc);
  if (rc != CURLE_OK) reply.error = curl_easy_strerror(rc);
  if (sink.outOfMemory) {
    reply.failure = CurlReply::Failure::other;
    reply.error = "the reply does not fit in memory";
    reply.body.clear();
  }
  return reply;
}

}  // namespace casting
