#include "app/meeting/ai/meeting_attendee_service.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/services/http.h"
#include "app/services/native_info.h"

namespace {

using Json = nlohmann::ordered_json;

const std::string& keyOr(std::string& key, const char* variable) {
  if (key.empty()) {
    if (const char* set = std::getenv(variable)) key = set;
  }
  return key;
}

}  // namespace

std::string meetingAttendeeService::signature(int64_t uid, int64_t cid, int64_t corpId,
                                              const std::string& castCode) {
  const std::string text = "ak=" + keyOr(accessKey, "VELACORD_DEVICE_AUTH_AK") +
                           "&castCode=" + castCode + "&cid=" + std::to_string(cid) +
                           "&corpId=" + std::to_string(corpId) + "&uid=" + std::to_string(uid) +
                           "&sign_key=" + keyOr(signingKey, "VELACORD_DEVICE_AUTH_SK");
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

QCoro::Task<int64_t> meetingAttendeeService::verifyDeviceWithConfId(int64_t uid, int64_t cid,
                                                                    int64_t corpId,
                                                                    std::string castCode) {
  const std::string sig = signature(uid, cid, corpId, castCode);
  auto asked = NativeInfo::getServerUrl(kDefaultDomain, kAuthPath, "");
  const std::string url = co_await std::move(asked) + "?ak=" + accessKey + "&sig=" + sig;
  const Json body{{"cid", cid}, {"castCode", castCode}, {"corpId", corpId}, {"uid", uid}};
  auto posted = HttpUtils::post(url, body);
  const HttpResponse response = co_await std::move(posted);
  const Json& data = response.data;
  const auto code = data.is_object() ? data.find("code") : data.end();
  if (code == data.end() || !code->is_number_integer())
    throw DeviceAuthAnswerError("device authorisation answer without an integer code");
  co_return code->get<int64_t>();
}
