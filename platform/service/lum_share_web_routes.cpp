/*
 * Answers from the totals kept per token, so a count set later shows in the next answer. The route
 * holds this object's address, so the object must stay in place while the server can call it.
 */
#include "platform/service/lum_share_web_routes.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace service {

LumShareWebRoutes::LumShareWebRoutes(LoopbackHttpServer& server) {
  server.route(kChatRecordListPath, [this](std::shared_ptr<HttpExchange> ex) {
    const QJsonObject body =
        QJsonDocument::fromJson(QByteArray::fromStdString(ex->request().body)).object();
    // A body that isn't JSON reads as an empty object, so it ends in the 400 below too.
    const QJsonValue token = body.value("token");
    if (ex->request().method != "POST" || !token.isString()) {
      ex->respondJson(400, R"({"code":400,"msg":"a POST with a token is needed"})");
      return;
    }
    auto total = totals_.find(token.toString().toStdString());
    const QJsonObject answer{
        {"code", 0},
        {"msg", ""},
        {"data", QJsonObject{{"total", total == totals_.end() ? 0 : qint64(total->second)}}}};
    ex->respondJson(200, QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString());
  });
}

}  // namespace service
