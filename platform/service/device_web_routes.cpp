#include "platform/service/device_web_routes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/service/scenario_world.h"

namespace service {
namespace {

std::string json(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The request's JSON object; none for another method, a body too large or
// not an object (answered 400 or 405 here).
std::optional<QJsonObject> requestObject(HttpExchange& ex) {
  const auto& r = ex.request();
  if (r.method != "POST") {
    ex.respondJson(405, json({{"code", 405}, {"msg", "POST only"}}));
    return std::nullopt;
  }
  const QJsonDocument document = r.body.size() > DeviceWebRoutes::kMaxBodyBytes
                                     ? QJsonDocument()
                                     : QJsonDocument::fromJson(QByteArray::fromStdString(r.body));
  if (!document.isObject()) {
    ex.respondJson(400, json({{"code", 400}, {"msg", "body is not a JSON object"}}));
    return std::nullopt;
  }
  return document.object();
}

}  // namespace

DeviceWebRoutes::DeviceWebRoutes(LoopbackHttpServer& server, RoomDeviceService& device)
    : device_(device) {
  server.route(kDeviceIdPath, [this](auto ex) { lookUp(ex); });
  server.route(kAuthConfirmPath, [this](auto ex) { confirm(ex); });
  server.route(kEmployeePath, [this](auto ex) { employees(ex); });
}

void DeviceWebRoutes::lookUp(std::shared_ptr<HttpExchange> ex) {
  const auto body = requestObject(*ex);
  if (!body) return;
  const QJsonValue code = body->value(QStringLiteral("product_code"));
  const QJsonValue type = body->value(QStringLiteral("device_type"));
  const auto found = code.isString() && type.isDouble()
                         ? device_.lookUp(code.toString().toStdString(), type.toInteger())
                         : std::nullopt;
  if (!found) {
    ex->respondJson(200, json({{"code", 404}, {"msg", "no device with this code"}}));
    return;
  }
  ex->respondJson(200, json({{"code", 200},
                             {"device_id", QString::fromStdString(found->deviceId)},
                             {"agent_id", static_cast<qint64>(found->agentId)}}));
}

void DeviceWebRoutes::confirm(std::shared_ptr<HttpExchange> ex) {
  const auto body = requestObject(*ex);
  if (!body) return;
  const QJsonValue agent = body->value(QStringLiteral("agent_id"));
  const QJsonValue data = body->value(QStringLiteral("data"));
  const auto deviceId =
      data.isString() ? world_text::fromBase64(data.toString().toStdString()) : std::nullopt;
  const auto token =
      agent.isDouble() && deviceId ? device_.authorise(agent.toInteger(), *deviceId) : std::nullopt;
  if (!token) {
    ex->respondJson(200, json({{"code", 401}, {"msg", "device not authorised"}}));
    return;
  }
  QJsonObject answer{{"code", 200},
                     {"device_uid", static_cast<qint64>(device_.device().deviceUid)}};
  // A service without tokens leaves the key out.
  if (!token->empty()) answer.insert("auth_token", QString::fromStdString(*token));
  ex->respondJson(200, json(answer));
}

// {"param": [{"uid", "ims"}, ...]}: the records of the uids the directory
// knows, which is the device's account alone.
void DeviceWebRoutes::employees(std::shared_ptr<HttpExchange> ex) {
  const auto body = requestObject(*ex);
  if (!body) return;
  QJsonArray found;
  for (const QJsonValue& entry : body->value(QStringLiteral("param")).toArray()) {
    const QJsonValue uid = entry.toObject().value(QStringLiteral("uid"));
    if (!uid.isDouble() || uid.toInteger() != device_.device().deviceUid) continue;
    found.append(QJsonObject{{"uid", uid.toInteger()},
                             {"name", QString::fromStdString(device_.roomName())},
                             {"personType", 3}});
  }
  ex->respondJson(200, json({{"employees", found}}));
}

}  // namespace service
