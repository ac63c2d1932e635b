#pragma once
// The AI-minutes and smart-record endpoints of the embedded service: the
// text minutes (paged), the items related to the user, the tag list and the
// tag request, and the caption pages. (The live stream a smart recording is
// pushed to is the live-show service's, live_show_web_routes.h.)
//
// Every AI-minutes request must carry "App-Key", "Timestamp" and a
// "Signature" that matches its body (sorted plain entries, the secret and
// the time, MD5); a wrong one is answered with code 401 and not served.
// What the endpoints answer is set by the test or scenario.
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/service/loopback_http_server.h"

namespace service {

class MinutesWebRoutes {
 public:
  using Json = nlohmann::ordered_json;
  static constexpr char kBase[] = "/voip/ai-minutes/online";
  static constexpr size_t kMaxRequests = 500;

  explicit MinutesWebRoutes(LoopbackHttpServer& server);

  // The keys the client signs with.
  void setKeys(std::string ak, std::string sk) {
    ak_ = std::move(ak);
    sk_ = std::move(sk);
  }
  const std::string& ak() const { return ak_; }
  const std::string& sk() const { return sk_; }
  // The text query answers these "data" maps in turn, then an empty page.
  void queueTextPage(Json data) { textPages_.push_back(std::move(data)); }
  void setRelated(Json data) { related_ = std::move(data); }
  void setTags(Json data) { tags_ = std::move(data); }
  void setRecords(Json data) { records_ = std::move(data); }

  // What the client asked, oldest first: the path and body.
  struct Request {
    std::string path;
    std::string body;
    bool signedRight = false;
  };
  const std::vector<Request>& requests() const { return requests_; }

  // The signature text of a body as the service checks it.
  static std::string signatureText(const Json& body, const std::string& timestamp,
                                   const std::string& sk);
  static std::string md5Hex(const std::string& text);

 private:
  void serveSigned(LoopbackHttpServer& server, const std::string& path,
                   std::function<Json(const Json& body)> answer);
  void keep(Request request);

  std::string ak_;
  std::string sk_;
  std::deque<Json> textPages_;
  Json related_ = Json{{"todos", Json::array()},
                       {"points", Json::array()},
                       {"aigcScreenshots", Json::array()},
                       {"midwaySummaryList", Json::array()}};
  Json tags_ = Json{{"tags", Json::array()}};
  Json records_ = Json{{"result", Json::array()}};
  std::vector<Request> requests_;
};

}  // namespace service
