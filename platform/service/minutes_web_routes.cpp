/*
 * Each route checks the request's signature, records the request, and only then lets its reply
 * function run. The replies come from members read at that moment; the text pages form a queue
 * that each accepted request shortens by one. The handlers hold this object's address, so it must
 * outlive the routes' use.
 */
#include "platform/service/minutes_web_routes.h"

#include <QCryptographicHash>
#include <algorithm>

namespace service {
namespace {

using Json = MinutesWebRoutes::Json;

std::string answer(int64_t code, const Json& data) {
  return Json{{"code", code}, {"message", code == 200 ? "ok" : "refused"}, {"data", data}}.dump();
}

// Strings go in without JSON quotes; numbers, booleans and null in their JSON spelling.
std::string textForm(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

}  // namespace

std::string MinutesWebRoutes::md5Hex(const std::string& text) {
  // The hex digits are lower case and compared exactly, so a client must send them that way.
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

std::string MinutesWebRoutes::signatureText(const Json& body, const std::string& timestamp,
                                            const std::string& sk) {
  std::vector<std::string> keys;
  if (body.is_object())
    for (const auto& [key, value] : body.items()) keys.push_back(key);
  // Sorting makes the text independent of the order of fields in the body.
  std::sort(keys.begin(), keys.end());
  std::string text;
  for (const auto& key : keys) {
    const Json& value = body[key];
    // Nested values are not part of the signed text. For {"b":2,"a":"x","c":[1]}, timestamp 5 and
    // key k the result is "a=x&b=2&secret_key=k&timestamp=5".
    if (value.is_array() || value.is_object()) continue;
    text += key + "=" + textForm(value) + "&";
  }
  return text + "secret_key=" + sk + "&timestamp=" + timestamp;
}

MinutesWebRoutes::MinutesWebRoutes(LoopbackHttpServer& server) {
  const std::string base = kBase;
  serveSigned(server, base + "/ai-minutes/aigc/text", [this](const Json&) {
    if (textPages_.empty())
      return Json{{"more", "0"},
                  {"user_list", Json::array()},
                  {"aigc_pic_list", Json::array()},
                  {"aigc_list", Json::array()},
                  {"sharing_event", Json::array()}};
    // Each page is given out once; when the queue is empty, the blank page above ends the paging
    // with more "0".
    Json page = std::move(textPages_.front());
    textPages_.pop_front();
    return page;
  });
  serveSigned(server, base + "/ai-minutes/aigc/related/list", [this](const Json&) { return related_; });
  serveSigned(server, base + "/ai-minutes/record/getTag", [this](const Json&) { return tags_; });
  // The new tags are acknowledged but not stored, so getTag keeps its answer.
  serveSigned(server, base + "/ai-minutes/record/setTag", [](const Json&) { return Json::object(); });
  serveSigned(server, base + "/ai-minutes/records/getRecords",
              [this](const Json&) { return records_; });
}

void MinutesWebRoutes::keep(Request request) {
  // Drops the oldest request first, so the log keeps the latest kMaxRequests.
  if (requests_.size() >= kMaxRequests) requests_.erase(requests_.begin());
  requests_.push_back(std::move(request));
}

void MinutesWebRoutes::serveSigned(LoopbackHttpServer& server, const std::string& path,
                                   std::function<Json(const Json& body)> reply) {
  server.route(path, [this, path, reply](std::shared_ptr<HttpExchange> ex) {
    const auto& r = ex->request();
    const Json body = Json::parse(r.body, nullptr, false);
    const std::string timestamp = r.header("Timestamp").value_or("");
    // The object check comes first, so signatureText() is reached only with a parsed body. A
    // missing Signature header equals no digest.
    const bool signedRight = body.is_object() && r.header("App-Key") == ak_ && !timestamp.empty() &&
                             r.header("Signature") == md5Hex(signatureText(body, timestamp, sk_));
    // Recorded before the verdict is acted on, so refused requests are in the log too, marked as
    // wrongly signed.
    keep({path, r.body, signedRight});
    if (!signedRight) {
      ex->respondJson(200, answer(401, Json()));
      return;
    }
    ex->respondJson(200, answer(200, reply(body)));
  });
}

}  // namespace service
