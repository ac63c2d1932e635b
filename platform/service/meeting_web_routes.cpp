/*
 * Six routes read a query or JSON body, use the object's members and answer at once with HTTP 200;
 * a refusal shows only in the code inside the body. Upload hands out file ids, create keeps a
 * request body under a new screenshot number, and list and single rebuild their records from those
 * kept bodies. All state lives in memory, and the handlers hold this object's address, so it must
 * outlive the routes' use.
 */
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

// The refusal form differs from answer(): the reason is under "msg", and there is no "data" field.
std::string refused(const char* why) {
  return QJsonDocument(QJsonObject{{"code", 400}, {"msg", why}})
      .toJson(QJsonDocument::Compact)
      .toStdString();
}

// Malformed JSON, or JSON that isn't an object, gives an empty object, so callers meet missing
// fields rather than an error.
QJsonObject bodyOf(const HttpExchange& ex) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(ex.request().body)).object();
}

// The rooms of the embedded company: a box, a TV and a Cisco endpoint.
QJsonArray rooms() {
  // The key that holds a device's address depends on its type, so it is passed along with the
  // value.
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
    // Starting from false for a query without words keeps an empty search from matching every
    // room. Otherwise each word must occur in the title: "tower" finds R1 and R2, "r2 tower" only
    // "Tower R2".
    bool match = !words.isEmpty();
    for (const QString& word : words) match = match && title.contains(word, Qt::CaseInsensitive);
    if (!match) continue;
    // The tags go around the whole title, and only after matching, so a search for "em" can't hit
    // the markup.
    room["title"] = "<em>" + title + "</em>";
    items.append(room);
    // Caps the answer at five rooms, in the order of the fixed list.
    if (items.size() >= 5) break;
  }
  ex->respondJson(200, answer(QJsonObject{{"durationTime", 1}, {"qid", "dev"}, {"query", q},
                                          {"items", items}}, 0));
}

void MeetingWebRoutes::share(std::shared_ptr<HttpExchange> ex) {
  const QJsonObject body = bodyOf(*ex);
  // A missing shareTo, or one that isn't an array, also reads as empty and is refused before
  // anything is recorded.
  const QJsonArray targets = body.value("shareTo").toArray();
  if (targets.isEmpty()) {
    ex->respondJson(200, refused("shareTo is empty"));
    return;
  }
  // One entry is added per target, so a share to three chats adds three; a target without a
  // chatName adds an empty string.
  for (const auto& t : targets) shares_.push_back(t.toObject().value("chatName").toString().toStdString());
  ex->respondJson(200, answer(QJsonObject{{"status", 1}}));
}

void MeetingWebRoutes::upload(std::shared_ptr<HttpExchange> ex) {
  const auto type = ex->request().header("Content-Type").value_or("");
  // rfind with position 0 tests only the start of the header, so this is a prefix check. The
  // form's content is not parsed; it merely has to be there.
  if (type.rfind("multipart/form-data; boundary=", 0) != 0 || ex->request().body.empty()) {
    ex->respondJson(200, refused("not a form"));
    return;
  }
  // Ids count up from 1 and are used up only by accepted uploads: the first gets fileId 1 and
  // "/files/1".
  const int64_t id = nextFile_++;
  ex->respondJson(200, answer(QJsonObject{{"fileId", static_cast<qint64>(id)},
                                          {"fileMd5", ""},
                                          {"fileUrl", QString("/files/%1").arg(id)}}));
}

void MeetingWebRoutes::create(std::shared_ptr<HttpExchange> ex) {
  const QJsonObject body = bodyOf(*ex);
  // Only the presence of fileId is checked, not whether an upload gave out that id. Nothing
  // removes screenshots, so once kMaxScreenshots are kept each further create gets this same
  // refusal.
  if (!body.contains("fileId") || screenshots_.size() >= kMaxScreenshots) {
    ex->respondJson(200, refused("no file"));
    return;
  }
  const int64_t number = nextScreenshot_++;
  // The body is kept as sent and parsed again for each record, so shotRecord() decides which of
  // its fields are shown.
  screenshots_[number] = ex->request().body;
  ex->respondJson(200, answer(QJsonObject{{"aigcScreenshotNo", QString::number(number)}}));
}

// A screenshot as the service keeps it: its number as text, the uploaded
// file as a map, and the summary once the service made one.
static QJsonObject shotRecord(int64_t number, const std::string& createBody, bool summary) {
  const QJsonObject shot = QJsonDocument::fromJson(QByteArray::fromStdString(createBody)).object();
  // The id is read from text: "7" gives fileId 7 and "/files/7", while text that isn't a number
  // gives 0.
  const qint64 fileId = shot.value("fileId").toString().toLongLong();
  QJsonObject record{{"aigcScreenshotNo", QString::number(number)},
                     {"screenshotTime", shot.value("screenshotTimestamp")},
                     {"file", QJsonObject{{"fileId", fileId},
                                          {"fileMd5", ""},
                                          {"fileUrl", QString("/files/%1").arg(fileId)}}}};
  if (summary) {
    record["aigcContent"] = QJsonObject{{"topic", "Shared screen"}, {"summary", "What was shown"}};
    record["speakers"] = QJsonArray{};
  }
  return record;
}

void MeetingWebRoutes::list(std::shared_ptr<HttpExchange> ex) {
  QJsonArray out;
  // The map is ordered by number and numbers only grow, so the list runs from the oldest
  // screenshot to the newest, without summaries.
  for (const auto& [number, body] : screenshots_) out.append(shotRecord(number, body, false));
  ex->respondJson(200, answer(QJsonObject{{"list", out}}));
}

void MeetingWebRoutes::single(std::shared_ptr<HttpExchange> ex) {
  bool ok = false;
  // The number must come as text, the way create() returned it; a JSON number reads as empty text,
  // leaves ok false and is refused like an unknown one.
  const int64_t number = bodyOf(*ex).value("aigcScreenshotNo").toString().toLongLong(&ok);
  const auto it = ok ? screenshots_.find(number) : screenshots_.end();
  if (it == screenshots_.end()) {
    ex->respondJson(200, refused("no such screenshot"));
    return;
  }
  ex->respondJson(200, answer(shotRecord(number, it->second, true)));
}

}  // namespace service
