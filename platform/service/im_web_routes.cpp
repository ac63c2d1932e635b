/*
 * Takes two kinds of POST and keeps them in memory for the host to read back: a group's button
 * configuration, where the last one saved wins, and pushed cards, which are appended in order.
 * Each handler parses the body with Qt's lenient accessors, so malformed JSON turns into an empty
 * object and fails the same field checks as a missing field. Nothing is stored unless those checks
 * pass.
 */
#include "platform/service/im_web_routes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace service {

namespace {

// An empty array passes, as a group may have no buttons on one side. An entry that is not an
// object reads as an empty one and fails on its first key.
bool isMenuList(const QJsonValue& value) {
  if (!value.isArray()) return false;
  for (const QJsonValue& entry : value.toArray()) {
    const QJsonObject menu = entry.toObject();
    for (const char* key : {"app_agent_id", "button_id", "order"})
      if (!menu.value(key).isDouble()) return false;
  }
  return true;
}

}  // namespace

ImWebRoutes::ImWebRoutes(LoopbackHttpServer& server) {
  server.route(kBubbleSortPath, [this](std::shared_ptr<HttpExchange> ex) { bubbleSort(std::move(ex)); });
  server.route(kWebEventPushPath, [this](std::shared_ptr<HttpExchange> ex) { webEventPush(std::move(ex)); });
}

std::string ImWebRoutes::savedMenus(int64_t groupId) const {
  auto it = saved_.find(groupId);
  return it == saved_.end() ? std::string() : it->second;
}

void ImWebRoutes::bubbleSort(std::shared_ptr<HttpExchange> ex) {
  const auto& request = ex->request();
  if (request.method != "POST" || request.body.size() > kMaxBodyBytes) {
    ex->respondJson(200, R"({"code":400,"msg":"a POST of a configuration is needed"})");
    return;
  }
  const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
  const QJsonObject menus = body.value("custom_menus").toObject();
  // Both lists must be present, even if empty; a missing one is not an array and is refused.
  if (!body.value("group_id").isDouble() || !isMenuList(menus.value("visible_menus")) ||
      !isMenuList(menus.value("invisible_menus"))) {
    ex->respondJson(200, R"({"code":400,"msg":"group_id and custom_menus are needed"})");
    return;
  }
  // The whole "custom_menus" object is kept, fields unchecked above included, and replaces the
  // group's earlier one.
  saved_[static_cast<int64_t>(body.value("group_id").toDouble())] =
      QJsonDocument(menus).toJson(QJsonDocument::Compact).toStdString();
  ex->respondJson(200, R"({"code":200,"msg":"success"})");
}

void ImWebRoutes::webEventPush(std::shared_ptr<HttpExchange> ex) {
  const auto& request = ex->request();
  // A wrong method or an oversized body becomes an empty object, so the check below refuses it
  // along with unreadable JSON. A body of exactly the limit is still read.
  const QJsonObject body = request.method == "POST" && request.body.size() <= kMaxBodyBytes
                               ? QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object()
                               : QJsonObject();
  const QJsonObject extract = body.value("extract_data").toObject();
  if (body.value("app_id").toString().isEmpty() || extract.value("receive_user_id").toString().isEmpty() ||
      !extract.value("context").isObject()) {
    ex->respondJson(400, R"({"code":400,"msg":"app_id, receive_user_id and context are needed"})");
    return;
  }
  // The body is kept as sent, not re-serialised, and a repeated push is kept again.
  pushed_.push_back(request.body);
  ex->respondJson(200, R"({"code":0,"msg":"success"})");
}

}  // namespace service
