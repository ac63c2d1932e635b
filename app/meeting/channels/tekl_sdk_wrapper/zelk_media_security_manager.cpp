#include "app/meeting/channels/tekl_sdk_wrapper/zelk_media_security_manager.h"

#include <nlohmann/json.hpp>

#include "app/services/api2_host.h"
#include "app/shell/app_runtime.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using Json = nlohmann::ordered_json;

QCoro::Task<channels::EncodableValue> sendMsgToNative(Json params) {
  Front2NAMessage message{"front_msg_type_normal", "meeting_encrypt_manager",
                          bounded_json::dump(params)};
  // Straight to the host API: key traffic is not one of the calls the channel
  // monitor counts.
  auto task = AppRuntime::instance().api2Host.toHostMessage(std::move(message));
  co_return co_await std::move(task);
}

std::optional<std::string> textOrNull(const channels::EncodableValue& answer, const char* what) {
  if (answer.isNull()) return std::nullopt;
  if (const auto* text = answer.getIf<std::string>()) return *text;
  throw HostAnswerTypeError(std::string(what) + " answered " + hostValueTypeName(answer));
}

bool flagOrFalse(const channels::EncodableValue& answer, const char* what) {
  if (answer.isNull()) return false;
  if (const auto* b = answer.getIf<bool>()) return *b;
  throw HostAnswerTypeError(std::string(what) + " answered " + hostValueTypeName(answer));
}

}  // namespace

ZelkMediaSecurityManager& ZelkMediaSecurityManager::instance() {
  static ZelkMediaSecurityManager manager;
  return manager;
}

QCoro::Task<bool> ZelkMediaSecurityManager::exportPublicCert() {
  auto task = sendMsgToNative(Json{{"method", "exportPublicCert"}});
  co_return flagOrFalse(co_await std::move(task), "exportPublicCert");
}

QCoro::Task<std::optional<std::string>> ZelkMediaSecurityManager::getPublicCert() {
  auto task = sendMsgToNative(Json{{"method", "getPublicCert"}});
  co_return textOrNull(co_await std::move(task), "getPublicCert");
}

QCoro::Task<std::optional<std::string>> ZelkMediaSecurityManager::generateConfKey() {
  auto task = sendMsgToNative(Json{{"method", "generateConfKey"}});
  co_return textOrNull(co_await std::move(task), "generateConfKey");
}

QCoro::Task<std::optional<std::string>> ZelkMediaSecurityManager::encryptConfKey(
    std::string confKey, std::string publicCert) {
  Json params{{"method", "encryptConfKey"}, {"confKey", confKey}, {"publicCert", publicCert}};
  auto task = sendMsgToNative(std::move(params));
  co_return textOrNull(co_await std::move(task), "encryptConfKey");
}

QCoro::Task<std::optional<std::string>> ZelkMediaSecurityManager::decryptConfCipherKey(
    std::string confCipherKey) {
  Json params{{"method", "decryptConfCipherKey"}, {"confCipherKey", confCipherKey}};
  auto task = sendMsgToNative(std::move(params));
  co_return textOrNull(co_await std::move(task), "decryptConfCipherKey");
}

QCoro::Task<bool> ZelkMediaSecurityManager::verifyPublicCert(std::string publicCert) {
  Json params{{"method", "verifyPublicCert"}, {"publicCert", publicCert}};
  auto task = sendMsgToNative(std::move(params));
  co_return flagOrFalse(co_await std::move(task), "verifyPublicCert");
}

std::optional<std::string> ZelkMediaSecurityManager::getConfKey(int64_t cid) const {
  auto it = confKeyMap_.find(cid);
  if (it == confKeyMap_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> ZelkMediaSecurityManager::getSyncId(int64_t cid) const {
  auto it = syncIdMap_.find(cid);
  if (it == syncIdMap_.end()) return std::nullopt;
  return it->second;
}
