#include "platform/service/card_file_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace service {
namespace {

std::string json(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::string answer(int code, const QJsonValue& data = QJsonValue()) {
  QJsonObject body{{"code", code}};
  if (!data.isNull() && !data.isUndefined()) body.insert("data", data);
  return json(body);
}

// A quoted parameter of a part head: name="x".
std::string headParameter(const std::string& head, const std::string& name) {
  const std::string key = name + "=\"";
  size_t at = 0;
  while ((at = head.find(key, at)) != std::string::npos) {
    // "filename" must not be read as "name".
    if (at == 0 || head[at - 1] == ' ' || head[at - 1] == ';') {
      const size_t start = at + key.size();
      const size_t end = head.find('"', start);
      if (end == std::string::npos) return {};
      return head.substr(start, end - start);
    }
    at += key.size();
  }
  return {};
}

}  // namespace

std::map<std::string, FormPart> parseMultipartForm(const std::string& contentType,
                                                   const std::string& body) {
  std::map<std::string, FormPart> parts;
  const size_t b = contentType.find("boundary=");
  if (contentType.find("multipart/form-data") == std::string::npos || b == std::string::npos) {
    return parts;
  }
  std::string boundary = contentType.substr(b + 9);
  if (const size_t semi = boundary.find(';'); semi != std::string::npos) boundary.resize(semi);
  if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"') {
    boundary = boundary.substr(1, boundary.size() - 2);
  }
  if (boundary.empty()) return parts;
  const std::string delimiter = "--" + boundary;
  size_t at = body.find(delimiter);
  while (at != std::string::npos) {
    at += delimiter.size();
    if (body.compare(at, 2, "--") == 0) break;  // the closing delimiter
    if (body.compare(at, 2, "\r\n") != 0) return {};
    at += 2;
    const size_t headEnd = body.find("\r\n\r\n", at);
    if (headEnd == std::string::npos) return {};
    const std::string head = body.substr(at, headEnd - at);
    const size_t contentStart = headEnd + 4;
    const size_t next = body.find("\r\n" + delimiter, contentStart);
    if (next == std::string::npos) return {};
    const std::string name = headParameter(head, "name");
    if (!name.empty()) {
      parts[name] =
          FormPart{body.substr(contentStart, next - contentStart), headParameter(head, "filename")};
    }
    at = next + 2;
  }
  return parts;
}

CardFileStore::CardFileStore(LoopbackHttpServer& server) : server_(server) {
  server_.route(kUploadPath, [this](auto ex) { upload(ex); });
  server_.route(kDownloadPath, [this](auto ex) { download(ex); });
  server_.route(kPreviewPath, [this](auto ex) { preview(ex); });
  server_.route(kSearchPath, [this](auto ex) { search(ex); });
  server_.route(kRobotMenuClickPath, [this](auto ex) { robotMenuClick(ex); });
}

void CardFileStore::holdUploadsOf(std::string fileName) { holdNames_.insert(std::move(fileName)); }

void CardFileStore::releaseHeldUploads() {
  holdNames_.clear();
  auto held = std::move(held_);
  held_.clear();
  for (const auto& ex : held) store(ex);
}

namespace {

std::string uploadedName(const std::map<std::string, FormPart>& form) {
  if (const auto name = form.find("name"); name != form.end()) return name->second.content;
  const auto file = form.find("file");
  return file != form.end() ? file->second.filename : std::string();
}

}  // namespace

void CardFileStore::upload(std::shared_ptr<HttpExchange> ex) {
  const auto& r = ex->request();
  if (r.method == "POST" && !holdNames_.empty() && held_.size() < kMaxFiles &&
      holdNames_.count(uploadedName(parseMultipartForm(r.header("Content-Type").value_or(""), r.body)))) {
    held_.push_back(std::move(ex));
    return;
  }
  store(ex);
}

void CardFileStore::store(const std::shared_ptr<HttpExchange>& ex) {
  const auto& r = ex->request();
  if (r.method != "POST") {
    ex->respondJson(405, answer(405));
    return;
  }
  const auto form = parseMultipartForm(r.header("Content-Type").value_or(""), r.body);
  const auto file = form.find("file");
  const auto token = form.find("interactivityToken");
  if (token == form.end() || token->second.content.empty()) {
    ex->respondJson(200, answer(401));
    return;
  }
  if (file == form.end()) {
    ex->respondJson(200, answer(400));
    return;
  }
  const std::string& content = file->second.content;
  if (files_.size() >= kMaxFiles || storedBytes_ + content.size() > kMaxStoredBytes) {
    ex->respondJson(200, answer(507));
    return;
  }
  const std::string id = "card-file-" + std::to_string(nextId_++);
  files_[id] = StoredFile{uploadedName(form), content};
  storedBytes_ += content.size();
  ex->respondJson(200, answer(200, QJsonObject{{"fileId", QString::fromStdString(id)}}));
}

void CardFileStore::download(std::shared_ptr<HttpExchange> ex) {
  const auto& r = ex->request();
  const auto found = files_.find(r.queryValue("fileId").value_or(""));
  if (r.queryValue("interactivityToken").value_or("").empty() || found == files_.end()) {
    // The store answers refusals with an error object, not a status.
    ex->respondJson(200, answer(404));
    return;
  }
  ex->respond(200, found->second.content, {{"Content-Type", "application/octet-stream"}});
}

void CardFileStore::preview(std::shared_ptr<HttpExchange> ex) {
  const auto& r = ex->request();
  const std::string id = r.queryValue("fileId").value_or("");
  if (r.queryValue("interactivityToken").value_or("").empty() || !files_.count(id)) {
    ex->respondJson(200, answer(404));
    return;
  }
  ex->respondJson(200, answer(200, QString::fromStdString(server_.baseUrl() + kDownloadPath +
                                                          "?preview=1&fileId=" + id)));
}

void CardFileStore::search(std::shared_ptr<HttpExchange> ex) {
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(ex->request().body)).object();
  const QString query = body.value("query").toString();
  const QString type = body.value("type").toString();
  QJsonArray options;
  for (int i = 1; i <= 3; ++i) {
    options.append(QJsonObject{{"id", QString::number(i)},
                               {"name", query + QStringLiteral(" %1").arg(i)},
                               {"desc", type}});
  }
  ex->respondJson(200, answer(200, options));
}

// A click names its button by event key, group and robot; the robot's
// answer reaches the chat as a message, so the click itself only succeeds.
void CardFileStore::robotMenuClick(std::shared_ptr<HttpExchange> ex) {
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(ex->request().body)).object();
  if (ex->request().method != "POST" || !body.value("event_key").isString() ||
      !body.value("group_id").isDouble() || !body.value("robot_imid").isDouble()) {
    ex->respondJson(400, answer(400));
    return;
  }
  ex->respondJson(200, answer(200, QJsonObject{{"event_key", body.value("event_key")}}));
}

}  // namespace service
