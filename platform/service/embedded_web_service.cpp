/*
 * Answers the model platform's and the log service's requests from one loopback server, with
 * routes set up at construction and served once start() has succeeded. A client first trades the
 * id and secret for an access token, which is kept in a set; the template and chat handlers look
 * up the request's "access_token" there. Uploads do not use that token: they are checked by a
 * signature made from the separate upload token. The model is a stub that echoes the last
 * question.
 */
#include "platform/service/embedded_web_service.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>
#include <array>

namespace service {
namespace {

// Draws from the system's random generator; bounded(62) gives 0 to 61, which covers the alphabet
// and leaves out the literal's closing null.
std::string randomText(int length) {
  static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string out;
  for (int i = 0; i < length; ++i) out += kAlphabet[QRandomGenerator::system()->bounded(62)];
  return out;
}

std::string json(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The reply of the embedded model: the question echoed in short sentences.
std::vector<std::string> sentencesFor(const QJsonObject& body) {
  const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
  // Only the last message counts as the question. A missing list, or a last entry without a text
  // "content", gives an empty question.
  const QString question =
      messages.isEmpty() ? QString() : messages.last().toObject().value(QStringLiteral("content")).toString();
  // There are three sentences even when the question is empty, so a stream has a last event to
  // carry "is_end".
  return {"这是开发环境的模型。", "你的问题是：", question.toStdString()};
}

}  // namespace

// The routes capture this object, so it must outlive the serving of requests. The credentials are
// read at each request, which lets the setters change them after construction.
EmbeddedWebService::EmbeddedWebService()
    : clientId_(randomText(24)), clientSecret_(randomText(32)), uploadToken_(randomText(20)) {
  server_.route("/oauth/2.0/token", [this](auto ex) { token(ex); });
  server_.route("/rest/2.0/kolvaworks/api/v1/template/info", [this](auto ex) { promptTemplate(ex); });
  for (const char* path : {"/rpc/2.0/ai_custom/v1/kolvaworks/chat/completions",
                           "/rpc/2.0/ai_custom/v1/kolvaworks/chat/rv-instant",
                           "/rpc/2.0/ai_custom/v1/kolvaworks/chat/bloomz_7b1"}) {
    server_.route(path, [this](auto ex) { chat(ex); });
  }
  server_.route(kUploadPath, [this](auto ex) { upload(ex); });
}

// The port is chosen here, so baseUrl() is of use only after this has returned true.
bool EmbeddedWebService::start() { return server_.listen(); }

std::string EmbeddedWebService::uploadSignature(const std::string& token, const std::string& nonce,
                                                const std::string& timestamp) {
  std::array<std::string, 3> parts = {token, nonce, timestamp};
  // Sorting by bytes makes the result independent of which part is which: token "b", nonce "a" and
  // timestamp "1" are hashed as "1ab".
  std::sort(parts.begin(), parts.end());
  return QCryptographicHash::hash(QByteArray::fromStdString(parts[0] + parts[1] + parts[2]),
                                  QCryptographicHash::Sha1)
      .toHex()
      .toStdString();
}

void EmbeddedWebService::token(std::shared_ptr<HttpExchange> ex) {
  const auto& r = ex->request();
  // An absent parameter is an empty optional, which is unequal to any string, so it is refused
  // like a wrong one.
  if (r.queryValue("grant_type") != "client_credentials" || r.queryValue("client_id") != clientId_ ||
      r.queryValue("client_secret") != clientSecret_) {
    ex->respondJson(401, json({{"error", "invalid_client"},
                               {"error_description", "unknown client id or secret"}}));
    return;
  }
  const std::string token = randomText(32);
  tokens_.insert(token);
  ex->respondJson(200, json({{"access_token", QString::fromStdString(token)}, {"expires_in", 86400}}));
}

bool EmbeddedWebService::authorised(const HttpExchange& ex) const {
  const auto token = ex.request().queryValue("access_token");
  return token && tokens_.count(*token);
}

void EmbeddedWebService::promptTemplate(std::shared_ptr<HttpExchange> ex) {
  if (!authorised(*ex)) {
    // The refusal is told by "status" in the body, while HTTP stays at 200; chat does the same
    // with "error_code".
    ex->respondJson(200, json({{"status", 401}, {"message", "access token invalid"}}));
    return;
  }
  QString content = QStringLiteral("请回答：");
  const std::string& query = ex->request().query;
  for (size_t pos = 0; pos < query.size();) {
    size_t amp = query.find('&', pos);
    if (amp == std::string::npos) amp = query.size();
    const std::string pair = query.substr(pos, amp - pos);
    // The pair is split off before decoding, so an encoded "&" stays inside its value. With
    // "access_token=T&id=5&name=a%20b" the content becomes the prefix followed by "id=5 name=a b".
    if (pair.rfind("access_token=", 0) != 0) content += QString::fromStdString(percentDecode(pair)) + ' ';
    pos = amp + 1;
  }
  ex->respondJson(200, json({{"result", QJsonObject{{"content", content.trimmed()}}}}));
}

void EmbeddedWebService::chat(std::shared_ptr<HttpExchange> ex) {
  if (!authorised(*ex)) {
    ex->respondJson(200, json({{"error_code", 110}, {"error_msg", "Access token invalid"}}));
    return;
  }
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(ex->request().body)).object();
  const auto sentences = sentencesFor(body);
  // A missing or non-boolean "stream" reads as false and gives the whole answer at once.
  if (!body.value(QStringLiteral("stream")).toBool()) {
    std::string all;
    for (const auto& s : sentences) all += s;
    ex->respondJson(200, json({{"result", QString::fromStdString(all)}}));
    return;
  }
  ex->begin(200, {{"Content-Type", "text/event-stream"}});
  for (size_t i = 0; i < sentences.size(); ++i) {
    const QJsonObject event{{"sentence_id", static_cast<int>(i)},
                            {"result", QString::fromStdString(sentences[i])},
                            {"is_end", i + 1 == sentences.size()}};
    // The blank line ends a server-sent event. The ids run 0, 1, 2, and only the last event has
    // "is_end" true.
    ex->writePiece("data: " + json(event) + "\n\n");
  }
  ex->end();
}

void EmbeddedWebService::upload(std::shared_ptr<HttpExchange> ex) {
  const auto& r = ex->request();
  const auto nonce = r.queryValue("nonce");
  const auto timestamp = r.queryValue("timestamp");
  const auto signature = r.queryValue("signature");
  // The order matters: the three optionals are tested before they are dereferenced for the
  // signature.
  if (r.method != "POST" || !nonce || !timestamp || !signature ||
      *signature != uploadSignature(uploadToken_, *nonce, *timestamp)) {
    ex->respondJson(403, json({{"code", 403}, {"message", "bad signature"}}));
    return;
  }
  // A ZIP archive begins with a local header or, when empty, its end record.
  if (r.body.size() < 22 || r.body.compare(0, 2, "PK") != 0) {
    // 22 bytes is the length of a ZIP end record without a comment, thus the smallest archive
    // there is.
    ex->respondJson(400, json({{"code", 400}, {"message", "not a zip archive"}}));
    return;
  }
  uploads_.push_back(r.body.size());
  ex->respondJson(200, json({{"code", 200}, {"message", "ok"}}));
}

}  // namespace service
