/*
 * Serves the live-show path: the operation is checked first, then size and signature, and only
 * then is the body parsed by the handler of that operation. Accepted recordings and shares are
 * noted in two lists, and the length of the first also numbers the live streams. Refusals before
 * the dispatch use HTTP 400 or 401, those after it HTTP 200 with the code in the body. Keys and
 * clock can be replaced, and each request is checked against their current values.
 */
#include "platform/service/live_show_web_routes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace service {
namespace {

std::string json(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The alphabet has no "/", which separates the signature's parts; a key made here can't break up
// the header.
std::string randomKey() {
  static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  for (int i = 0; i < 24; ++i) out += kAlphabet[QRandomGenerator::system()->bounded(36)];
  return out;
}

// Empty parts are kept, so "v1/k//d" gives four parts with the third empty, and an empty text
// gives one empty part.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (true) {
    const size_t next = text.find(separator, pos);
    parts.push_back(text.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
    if (next == std::string::npos) return parts;
    pos = next + 1;
  }
}

}  // namespace

LiveShowWebRoutes::LiveShowWebRoutes(LoopbackHttpServer& server)
    : accessKey_(randomKey()),
      secretKey_(randomKey()),
      now_([] { return QDateTime::currentMSecsSinceEpoch(); }) {
  server.route(kShowsPath, [this](auto ex) { shows(ex); });
}

// An access key set here must hold no "/": the header would then split into more than four parts
// and be refused.
void LiveShowWebRoutes::setKeys(std::string accessKey, std::string secretKey) {
  accessKey_ = std::move(accessKey);
  secretKey_ = std::move(secretKey);
}

bool LiveShowWebRoutes::signedRight(const HttpRequestRecord& r) const {
  const auto parts = split(r.header("Authorization").value_or(""), '/');
  if (parts.size() != 4 || parts[0] != "v1" || parts[1] != accessKey_) return false;
  const std::string& time = parts[2];
  // Digits only, and at most 15 of them, so that stoll below can neither throw nor overflow.
  if (time.empty() || time.size() > 15 || time.find_first_not_of("0123456789") != std::string::npos)
    return false;
  // The skew is allowed both ways, the limit included: 300000 ms off passes, 300001 does not.
  if (std::llabs(std::stoll(time) - now_()) > kMaxSkewMs) return false;
  // The digest covers the body's bytes as received, so this must run on the raw text and not on
  // re-serialised JSON. The comparison expects lower-case hex.
  const std::string digest =
      QCryptographicHash::hash(QByteArray::fromStdString(accessKey_ + secretKey_ + time + r.body),
                               QCryptographicHash::Md5)
          .toHex()
          .toStdString();
  return digest == parts[3];
}

void LiveShowWebRoutes::shows(std::shared_ptr<HttpExchange> ex) {
  const auto& r = ex->request();
  const auto op = r.queryValue("op");
  if (r.method != "POST" || (op != "meeting_record" && op != "share_live")) {
    ex->respondJson(400, json({{"code", 400}, {"msg", "unknown operation"}}));
    return;
  }
  // The size is tested first, so an oversized body is never hashed.
  if (r.body.size() > kMaxBodyBytes || !signedRight(r)) {
    ex->respondJson(
        401, json({{"code", 401}, {"msg", "签名校验失败"}, {"en_msg", "signature refused"}}));
    return;
  }
  if (op == "meeting_record") {
    meetingRecord(*ex);
  } else {
    shareLive(*ex);
  }
}

void LiveShowWebRoutes::meetingRecord(HttpExchange& ex) {
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(ex.request().body)).object();
  const QJsonValue confId = body.value(QStringLiteral("conf_id"));
  // toInteger gives 0 for a missing value, a text or a fraction, so "conf_id" must be a JSON
  // number other than 0.
  const qint64 cid = confId.toInteger();
  if (cid == 0 || !body.value(QStringLiteral("user")).isObject()) {
    ex.respondJson(200, json({{"code", 400},
                              {"msg", "录制缺少会议"},
                              {"en_msg", "meeting_record without a meeting or user"}}));
    return;
  }
  // A code set by the host refuses an otherwise good request, and no recording is noted.
  if (recordCode_ != 200) {
    ex.respondJson(200,
                   json({{"code", qint64(recordCode_)}, {"msg", "失败"}, {"en_msg", "refused"}}));
    return;
  }
  recordings_.push_back(std::to_string(cid));
  const QString meeting = QString::number(cid);
  // Taken after the push, so ids start at 1: meeting 77 as the third recording gets live id "3"
  // and a push_url ending in "/77/3".
  const QString id = QString::number(qint64(recordings_.size()));
  ex.respondJson(
      200, json({{"code", 200},
                 {"msg", "ok"},
                 {"en_msg", "ok"},
                 {"data", QJsonObject{{"push_url", "rtmp://127.0.0.1/record/" + meeting + "/" + id},
                                      {"live_id", id},
                                      {"conf_id", meeting}}}}));
}

void LiveShowWebRoutes::shareLive(HttpExchange& ex) {
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(ex.request().body)).object();
  // A "liveId" sent as a number reads as empty and is refused.
  const QString liveId = body.value(QStringLiteral("liveId")).toString();
  if (liveId.isEmpty() || !body.value(QStringLiteral("sharedUser")).isArray() ||
      !body.value(QStringLiteral("user")).isObject()) {
    ex.respondJson(200, json({{"code", 400}, {"msg", "share without a live id or chats"}}));
    return;
  }
  shares_.push_back(liveId.toStdString());
  ex.respondJson(200, json({{"code", 200}, {"msg", "ok"}, {"data", QJsonObject{{"status", 1}}}}));
}

}  // namespace service
