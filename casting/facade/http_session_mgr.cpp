#include "casting/facade/http_session_mgr.h"

#include <curl/curl.h>

#include <ctime>

#include "casting/facade/box_info.h"
#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"
#include "platform/dispatch/queue.h"

namespace casting {
namespace {

struct Reply {
  std::optional<defaults::Value> json;  // when the body decoded
  std::optional<BKHttpError> error;     // transport failure
};

size_t collect(char* data, size_t size, size_t count, void* out) {
  auto* body = static_cast<std::string*>(out);
  if (body->size() + size * count > (8u << 20)) return 0;  // refuse oversized replies
  body->append(data, size * count);
  return size * count;
}

// One GET, blocking; run on the request queue.
Reply perform(const BKHttpClient& client, const std::string& path, const std::string& query) {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  Reply r;
  CURL* curl = ready ? curl_easy_init() : nullptr;
  if (!curl) {
    r.error = BKHttpError{-1004, "no HTTP client"};
    return r;
  }
  std::string url = client.baseUrl + path + (query.empty() ? "" : "?" + query);
  std::string body;
  curl_slist* headers = nullptr;
  for (const auto& [k, v] : client.headers) headers = curl_slist_append(headers, (k + ": " + v).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(client.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  char* type = nullptr;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
  std::string contentType = type ? type : "";
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc == CURLE_OPERATION_TIMEDOUT) {
    r.error = BKHttpError{-1001, curl_easy_strerror(rc)};
    return r;
  }
  if (rc != CURLE_OK) {
    r.error = BKHttpError{-1004, curl_easy_strerror(rc)};
    return r;
  }
  contentType = contentType.substr(0, contentType.find(';'));
  if (status < 200 || status > 299 ||
      (contentType != "application/json" && contentType != "text/json" && contentType != "text/javascript")) {
    r.error = BKHttpError{-1011, formatText("HTTP %ld %s", status, contentType.c_str())};
    return r;
  }
  r.json = parseJsonValue(reinterpret_cast<const uint8_t*>(body.data()), body.size());
  if (!r.json) r.error = BKHttpError{-1011, "reply is not JSON"};
  return r;
}

std::string encodeComponent(const std::string& value) {
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') out.push_back(static_cast<char>(c));
    else out += formatText("%%%02X", c);
  }
  return out;
}

// "status" as an integer or decimal text, 0 otherwise.
int64_t statusOf(const defaults::Value& reply) {
  const defaults::Value* s = reply.find("status");
  return s && (s->isNumber() || s->isString()) ? s->intValue() : 0;
}

}  // namespace

struct BKHTTPSessionMgr::Impl {
  dispatch::SerialQueue requestQueue{"BKHTTPSessionMgr.requests"};
};

BKHTTPSessionMgr& BKHTTPSessionMgr::manager() {
  static auto* shared = new BKHTTPSessionMgr();
  return *shared;
}

BKHTTPSessionMgr::BKHTTPSessionMgr() : impl_(std::make_unique<Impl>()) {}
BKHTTPSessionMgr::~BKHTTPSessionMgr() = default;

BKHttpClient BKHTTPSessionMgr::newClientWithUrl(const std::string& base) const {
  BKHttpClient c;
  c.baseUrl = base;
  if (!c.baseUrl.empty() && c.baseUrl.back() != '/') c.baseUrl += '/';
  c.timeout = requestTimeout;
  c.headers = {{"Appname", "beamkit"},
               {"Date", std::to_string(static_cast<long>(std::time(nullptr)))},
               {"Platform", "Mac"}};
  return c;
}

std::optional<BKHttpClient> BKHTTPSessionMgr::newClient() const {
  const auto& addr = BKPreferencesMgr::shared().serverAddr;
  if (!addr || addr->empty()) return std::nullopt;
  std::string base = addr->rfind("http", 0) == 0 ? *addr : "http://" + *addr;
  BKHttpClient c = newClientWithUrl(base);
  c.headers[0].second = "beamkitsdk";
  return c;
}

void BKHTTPSessionMgr::getScreenBoxInfo(const std::string& code, ArrayBlock success, ReasonBlock failure) {
  if (code.empty()) return;
  auto client = newClient();
  if (!client) return;
  MIV_INFO("getScreenBoxInfo code:" + code);
  impl_->requestQueue.async([client = *client, code, success, failure] {
    Reply r = perform(client, "kornel/devices/tpcode/", "tp_code=" + encodeComponent(code));
    dispatch::mainQueue().async([r, success, failure] {
      if (r.error) return failure(r.error->code == -1001 ? 3 : 4);
      if (!r.json->isDict()) return failure(2);
      const int64_t status = statusOf(*r.json);
      const defaults::Value* result = r.json->find("result");
      if (status == 422) return failure(1);
      if (status == 200 && result && result->array()) return success(*result->array());
      failure(2);
    });
  });
}

void BKHTTPSessionMgr::queryScreenBoxInformation(const std::string& query, ArrayBlock success,
                                                 ErrorBlock failure) {
  if (query.empty()) return;
  auto client = newClient();
  if (!client) return;
  MIV_INFO("queryScreenBoxInformation input:" + query);
  impl_->requestQueue.async([client = *client, query, success, failure] {
    Reply r = perform(client, "kornel/devices/code/", "q=" + encodeComponent(query));
    dispatch::mainQueue().async([r, success, failure] {
      if (r.error) {
        MIV_INFO("queryScreenBoxInformation error:" + r.error->text);
        return failure(r.error);
      }
      MIV_INFO("queryScreenBoxInformation response:" + toJsonText(*r.json, false).value_or(""));
      const defaults::Value* result = r.json->find("result");
      if (r.json->isDict() && statusOf(*r.json) == 200 && result && result->array())
        return success(*result->array());
      failure(std::nullopt);
    });
  });
}

}  // namespace casting
