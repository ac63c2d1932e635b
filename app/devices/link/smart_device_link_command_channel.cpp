#include "app/devices/link/smart_device_link_command_channel.h"

#include "app/devices/link/global.h"
#include "app/devices/link/link_errors.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/smart_device_event.h"
#include "app/devices/utils.h"
#include "app/services/http.h"
#include "app/services/log_utils.h"
#include "app/services/native_info.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/redaction/log_redaction.h"

namespace device_link {
namespace {

constexpr char kTag[] = "SmartDeviceLinkCommandChannel";
constexpr int64_t kOk = 200;

// The answer's body as a JSON object.
Json answerObject(const HttpResponse& response, const char* what) {
  if (response.data.is_object()) return response.data;
  Json parsed = bounded_json::parse<Json>(response.body);
  if (!parsed.is_object()) throw LinkAnswerTypeError(std::string(what) + " is not a JSON object");
  return parsed;
}

QCoro::Task<Json> post(std::string url, Json body, const char* what) {
  HttpRequestOptions options;
  options.setHeader("Content-Type", "application/json");
  auto call = HttpUtils::post(std::move(url), std::move(body), options);
  const HttpResponse response = co_await std::move(call);
  co_return answerObject(response, what);
}

}  // namespace

SmartDeviceLinkCommandChannel::SmartDeviceLinkCommandChannel(EventBus& eventBus)
    : BaseCommandChannel(eventBus) {}

QCoro::Task<std::optional<int64_t>> SmartDeviceLinkCommandChannel::linkSmartDeviceByCode(
    std::string code) {
  auto lookUp = getDeviceId(std::move(code));
  const SmartDeviceInfoBean bean = co_await std::move(lookUp);
  auto confirm = authConfirm(bean);
  co_await std::move(confirm);
  DeviceLinkInfo& link = DeviceLinkInfo::instance();
  link.agentId = bean.agentId;
  link.deviceId = bean.deviceId;
  LogUtils::w(kTag, "startConnect");
  auto start = startLinkQeTV();
  co_return co_await std::move(start);
}

QCoro::Task<SmartDeviceInfoBean> SmartDeviceLinkCommandChannel::getDeviceId(std::string code) {
  auto ask = NativeInfo::getServerUrl(gatewayDomain, kDeviceIdPath, "device_id");
  const std::string url = co_await std::move(ask);
  LogUtils::w(kTag, "getDeviceId " + url);
  auto call = post(url, Json{{"product_code", code}, {"device_type", 3}}, "device-id answer");
  const Json answer = co_await std::move(call);
  LogUtils::w(kTag, "getDeviceId result " + bounded_json::dump(answer));
  SmartDeviceInfoBean bean = SmartDeviceInfoBean::fromMap(answer);
  if (bean.code != kOk) throw DeviceLinkException(-1, kWrongCodeMessage);
  co_return bean;
}

QCoro::Task<AuthDeviceInfo> SmartDeviceLinkCommandChannel::authConfirm(SmartDeviceInfoBean bean) {
  auto ask = NativeInfo::getServerUrl(gatewayDomain, kAuthConfirmPath, "nfc_confirm");
  const std::string url = co_await std::move(ask);
  LogUtils::w(kTag, "authConfirm " + url);
  Json body = Json::object();
  body["agent_id"] = bean.agentId ? Json(*bean.agentId) : Json();
  body["data"] = ::Utils::base64Encode(bean.deviceId.value_or(""));
  auto call = post(url, std::move(body), "authorisation answer");
  const AuthDeviceInfo info = AuthDeviceInfo::fromJson(co_await std::move(call));
  // The token stays out of the log.
  LogUtils::w(kTag, "authConfirm code " + (info.code ? std::to_string(*info.code) : "null") +
                        " device_uid " +
                        (info.deviceUid ? std::to_string(*info.deviceUid) : "null"));
  if (info.code != kOk) throw DeviceLinkException(-1, kWrongCodeMessage);
  DeviceLinkInfo& link = DeviceLinkInfo::instance();
  link.setAuthToken(info.authToken.value_or(""));
  link.deviceUid = info.deviceUid;
  Global::deviceUid = info.deviceUid ? static_cast<double>(*info.deviceUid) : 0.0;
  co_return info;
}

QCoro::Task<AuthDeviceInfo> SmartDeviceLinkCommandChannel::reRequestConfirm() {
  LogUtils::w(kTag, "reRequestConfirm");
  const DeviceLinkInfo& link = DeviceLinkInfo::instance();
  SmartDeviceInfoBean bean;
  bean.code = 0;
  bean.deviceId = link.deviceId;
  bean.agentId = link.agentId;
  auto confirm = authConfirm(std::move(bean));
  co_return co_await std::move(confirm);
}

QCoro::Task<CDeviceEventEntity> SmartDeviceLinkCommandChannel::createRequest(int64_t funcId,
                                                                             std::string data) {
  auto ask = NativeInfo::getCurrentUserInfo();
  const User user = co_await std::move(ask);
  const int64_t imid = user.imid.value_or(0);
  // The token stays out of the log.
  LogUtils::w(kTag, "createRequest imid=" + std::to_string(imid) + ",data=" + redactedJson(data) +
                        ",funcId=" + std::to_string(funcId));
  CDeviceEventEntity event(DeviceLinkInfo::instance().authToken(),
                           data.empty() ? "" : ::Utils::base64Encode(data), imid, funcId, 1);
  co_return event;
}

QCoro::Task<std::optional<int64_t>> SmartDeviceLinkCommandChannel::startLinkQeTV() {
  auto send = qetvOperationWithData(7, "");
  co_return co_await std::move(send);
}

QCoro::Task<std::optional<int64_t>> SmartDeviceLinkCommandChannel::qetvOperation(int64_t funcId) {
  auto send = qetvOperationWithData(funcId, "");
  co_return co_await std::move(send);
}

QCoro::Task<std::optional<int64_t>> SmartDeviceLinkCommandChannel::qetvOperationWithData(
    int64_t funcId, std::string data) {
  auto build = createRequest(funcId, std::move(data));
  CDeviceEventEntity event = co_await std::move(build);
  auto send = processToSever(std::move(event));
  co_return co_await std::move(send);
}

void SmartDeviceLinkCommandChannel::shareConfInfo(const Json& map) {
  if (shareConfInfoHook) shareConfInfoHook(map);
}

void SmartDeviceLinkCommandChannel::startCastCode(const CastCodeEvent& event) {
  SmartDeviceEvent::sendMessage(
      SmartDeviceEvent::fromCmd("wireless_screen").setData(event.toJson()));
}

void SmartDeviceLinkCommandChannel::onDeviceEventNotifyResponse(const CDeviceEventEntity& event) {
  if (notifyCallback) notifyCallback(DeviceEventEntity::fromNotify(event));
}

}  // namespace device_link
