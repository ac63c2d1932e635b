#include "platform/service/meeting_web_routes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace service {
namespace {

std::string answer(const QJsonValue& data, int code = 200) {
  return QJsonDocument(QJsonObject{{"code", code}, {"message", code == 200 ? "ok" : "refused"},
                                   {"data", data}})
      .toJson(QJsonDocument::Compact)
      .toStdString();
}

std::string refused(const char* why) {
  return QJsonDocument(QJsonObject{{"code", 400}, {"msg", why}})
      .toJson(QJsonDocument::Compact)
      .toStdString();
}

QJsonObject bodyOf(const HttpExchange& ex) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(ex.request().body)).object();
}

// The rooms of the embedded company: a box, a TV and a Cisco endpoint.
QJsonArray rooms() {
  auto device = [](const char* type, const char* key, const char* value) {
    return QJsonObject{{"deviceType", type}, {key, value}};
  };
  return QJsonArray{
      QJsonObject{{"id", "dev-room-a"}, {"title", "Tower R1"}, {"address", "Tower 1F"},
                  {"capacity", 8}, {"video", true},
                  {"deviceinfo", QJsonArray{device("Qebox", "uid", "5101")}}},
      QJsonObject{{"id", "dev-room-b"}, {"title", "Tower R2"}, {"address", "Tower 2F"},
                  {"capacity", 12}, {"video", true},
                  {"deviceinfo", QJsonArray{device("Qetv", "uid", "5102"),
                                            device("Cisco", "tel", "6102")}}},
      QJsonObject{{"id", "dev-room-c"}, {"title", "Annex Hall"}, {"address", "Annex"},
                  {"capacity", 40}, {"video", true},
                  {"deviceinfo", QJsonArray{device("Lync八爪鱼", "lyncNum", "7103")}}},
  };
}

}  // namespace

MeetingWebRoutes::MeetingWebRoutes(LoopbackHttpServer& server) {
  server.route(kSearchPath, [this](auto ex) { search(ex); });
  server.route(kSharePath, [this](auto ex) { share(ex); });
  const std::string base = kMinutesBase;
  server.route(base + "/ai-minutes/file/upload", [this](auto ex) { upload(ex); });
  server.route(base + "/ai-minutes/aigc/screenshot/create", [this](auto ex) { create(ex); });
  server.route(base + "/ai-minutes/aigc/screenshot/list", [this](auto ex) { list(ex); });
  server.route(base + "/ai-minutes/aigc/screenshot/single", [this](auto ex) { single(ex); });
}

void MeetingWebRoutes::search(std::shared_ptr<HttpExchange> ex) {
  const QString q = QString::fromStdString(ex->request().queryValue("q").value_or(""));
  // "Building room": rooms of that building whose title holds the room part.
  const QStringList words = q.split(' ', Qt::SkipEmptyParts);
  QJsonArray items;
  for (const auto& value : rooms()) {
    QJsonObject room = value.toObject();
    const QString title = room.value("title").toString();
    bool match = !words.isEmpty();
    for (const QString& word : words) match = match && title.contains(word, Qt::CaseInsensitive);
    if (!match) continue;
    room["title"] = "<em>" + title + "</em>";
    items.append(room);
    if (items.size() >= 5) break;
  }
  ex->respondJson(200, answer(QJsonObject{{"durationTime", 1}, {"qid", "dev"}, {"query", q},
                                          {"items", items}}, 0));
}

void MeetingWebRoutes::share(std::shared_ptr<HttpExchange> ex) {
  const QJsonObject body = bodyOf(*ex);
  const QJsonArray targets = body.value("shareTo").toArray();
  if (targets.isEmpty()) {
    ex->respondJson(200, refused("shareTo is empty"));
    return;
  }
  for (const auto& t : targets) shares_.push_back(t.toObject().value("chatName").toString().toStdString());
  ex->respondJson(200, answer(QJsonObject{{"status", 1}}));
}

void MeetingWebRoutes::upload(std::shared_ptr<HttpExchange> ex) {
  const auto type = ex->request().header("Content-Type").value_or("");
  if (type.rfind("multipart/form-data; boundary=", 0) != 0 || ex->request().body.empty()) {
    ex->respondJson(200, refused("not a form"));
    return;
  }
  const std::string id = "dev-file-" + std::to_string(nextFile_++);
  ex->respondJson(200, answer(QJsonObject{{"fileId", QString::fromStdString(id)},
                                          {"fileMd5", ""},
                                          {"fileUrl", QString::fromStdString("/files/" + id)}}));
}

void MeetingWebRoutes::create(std::shared_ptr<HttpExchange> ex) {
  const QJsonObject body = bodyOf(*ex);
  if (!body.contains("fileId") || screenshots_.size() >= kMaxScreenshots) {
    ex->respondJson(200, refused("no file"));
    return;
  }
  const int64_t number = nextScreenshot_++;
  screenshots_[number] = ex->request().body;
  ex->respondJson(200, answer(QJsonObject{{"aigcScreenshotNo", static_cast<qint64>(number)}}));
}

void MeetingWebRoutes::list(std::shared_ptr<HttpExchange> ex) {
  QJsonArray out;
  for (const auto& [number, body] : screenshots_) {
    const QJsonObject shot = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    out.append(QJsonObject{{"aigcScreenshotNo", static_cast<qint64>(number)},
                           {"screenshotTime", shot.value("screenshotTimestamp")},
                           {"file", shot.value("fileId")}});
  }
  ex->respondJson(200, answer(QJsonObject{{"list", out}}));
}

void MeetingWebRoutes::single(std::shared_ptr<HttpExchange> ex) {
  const int64_t number = bodyOf(*ex).value("aigcScreenshotNo").toInteger(-1);
  const auto it = screenshots_.find(number);
  if (it == screenshots_.end()) {
    ex->respondJson(200, refused("no such screenshot"));
    return;
  }
  const QJsonObject shot = QJsonDocument::fromJson(QByteArray::fromStdString(it->second)).object();
  ex->respondJson(200, answer(QJsonObject{{"aigcScreenshotNo", static_cast<qint64>(number)},
                                          {"screenshotTime", shot.value("screenshotTimestamp")},
                                          {"file", shot.value("fileId")},
                                          {"aigcContent", ""},
                                          {"speakers", QJsonArray{}}}));
}

}  // namespace service
