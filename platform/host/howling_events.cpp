/*
 * Relays the howling record between engines and answers the terminal's authorisation request. The
 * constructor settles the two keys, registers three host API events and, given a server, the web
 * route. A record that passes wellFormed replaces the kept one, which later readers get until the
 * next arrives. The keys are also in the process environment, so engines started afterwards
 * inherit the pair that authorised checks against.
 */
#include "platform/host/howling_events.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/host/host_api_service.h"
#include "platform/service/loopback_http_server.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kEvents[] = {"event_howling_state", "recv_howling_state", "setHowlingVloume"};

// An empty variable counts as unset. The new key is written back to the environment, so a second
// call for the same variable in this process returns the same key. bounded(62) yields 0 to 61, one
// index for each character of the alphabet and never its closing null.
std::string keyFromEnvironment(const char* variable, int length) {
  QByteArray key = qgetenv(variable);
  if (key.isEmpty()) {
    static const char kAlphabet[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int i = 0; i < length; ++i) key += kAlphabet[QRandomGenerator::system()->bounded(62)];
    qputenv(variable, key);
  }
  return key.toStdString();
}

// The record's six values and "initState", nothing else and nothing odd.
bool wellFormed(const Json& record) {
  // Seven is the six values plus "initState". Missing keys are allowed, so even an empty object
  // passes.
  if (!record.is_object() || record.size() > 7) return false;
  for (const auto& [key, value] : record.items()) {
    if (key == "howlingConfId") {
      if (!value.is_number_integer()) return false;
    } else if (key == "howlingSuppressingSuccess" || key == "isMuteSuccess" ||
               key == "isToastSuccess" || key == "onMicToast" || key == "onSpeakerToast" ||
               key == "initState") {
      if (!value.is_boolean()) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

HowlingEvents::HowlingEvents(HostApiService& api, service::LoopbackHttpServer* server)
    : api_(api),
      accessKey_(keyFromEnvironment("VELACORD_DEVICE_AUTH_AK", 30)),
      signingKey_(keyFromEnvironment("VELACORD_DEVICE_AUTH_SK", 20)) {
  api_.setEventHandler("event_howling_state", [this](EngineId engine, const Front2NAMessage& m,
                                                     HostApiService::Completion done) {
    const std::string text = m.params.value_or("");
    // An oversized text is not parsed at all; it becomes a null value, which wellFormed rejects as
    // it does the discarded value of a failed parse. The record kept before then stays, and the
    // engine still gets its completion.
    const Json record = text.size() <= kMaxRecordBytes
                            ? Json::parse(text, nullptr, /*allow_exceptions=*/false)
                            : Json();
    if (wellFormed(record)) {
      record_ = record.dump();
    } else {
      std::fprintf(stderr, "velacord-host: engine %lld sent a malformed howling record\n",
                   static_cast<long long>(engine));
    }
    done(channels::EncodableValue(), std::nullopt);
  });
  api_.setEventHandler("recv_howling_state",
                       [this](EngineId, const Front2NAMessage&, HostApiService::Completion done) {
                         // Nothing kept yet: "initState" false, the engine's own record holds.
                         done(channels::EncodableValue(
                                  record_.empty() ? std::string(R"({"initState":false})") : record_),
                              std::nullopt);
                       });
  api_.setEventHandler("setHowlingVloume", [this](EngineId engine, const Front2NAMessage&,
                                                  HostApiService::Completion done) {
    volumeLowered_.push_back(engine);
    std::fprintf(stderr, "velacord-host: engine %lld lowers the speaker to 20%%\n",
                 static_cast<long long>(engine));
    done(channels::EncodableValue(), std::nullopt);
  });
  if (!server) return;
  server->route(kAuthPath, [this](std::shared_ptr<service::HttpExchange> ex) {
    const bool yes = authorised(ex->request());
    // The HTTP status is 200 either way; the verdict is the "code" in the body, 200 or 401.
    ex->respondJson(200, Json{{"code", yes ? 200 : 401}}.dump());
  });
}

// The handlers capture `this`, so they are taken out of the API before the object goes. kEvents
// must name each event the constructor registers.
HowlingEvents::~HowlingEvents() {
  for (const char* event : kEvents) api_.setEventHandler(event, nullptr);
}

bool HowlingEvents::authorised(const service::HttpRequestRecord& request) const {
  if (request.method != "POST" || request.queryValue("ak") != accessKey_) return false;
  const Json body = Json::parse(request.body, nullptr, /*allow_exceptions=*/false);
  if (!body.is_object()) return false;
  for (const char* key : {"cid", "corpId", "uid"})
    if (!body.contains(key) || !body[key].is_number_integer()) return false;
  if (!body.contains("castCode") || !body["castCode"].is_string()) return false;
  // The signature is the lowercase hex MD5 of the fields in exactly this order, the signing key
  // last. Cast code C, cid 7, corpId 1 and uid 9 give
  // "ak=A&castCode=C&cid=7&corpId=1&uid=9&sign_key=S", where A and S are the two keys. Changing
  // the order or a field's spelling changes the digest, so the terminal's signatures would no
  // longer match.
  const std::string text = "ak=" + accessKey_ + "&castCode=" + body["castCode"].get<std::string>() +
                           "&cid=" + std::to_string(body["cid"].get<int64_t>()) +
                           "&corpId=" + std::to_string(body["corpId"].get<int64_t>()) +
                           "&uid=" + std::to_string(body["uid"].get<int64_t>()) +
                           "&sign_key=" + signingKey_;
  const std::string sig =
      QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
          .toHex()
          .toStdString();
  return request.queryValue("sig") == sig;
}

}  // namespace devhost
