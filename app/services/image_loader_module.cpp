#include "app/services/image_loader_module.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <nlohmann/json.hpp>

#include "app/services/api2_front_impl.h"
#include "app/services/front_events.h"
#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Nobody waits for the answer: the picture comes as a host event, and a host that refuses the
// request fails it as the engine's uncaught error while the time-out asks again.
void sendRequest(Front2NAMessage message) {
  engine::detach(AppRuntime::instance().api2Host.toHostMessage(std::move(message)));
}

}  // namespace

ImageLoaderModule& ImageLoaderModule::instance() {
  static ImageLoaderModule module;
  return module;
}

ImageLoaderModule::ImageLoaderModule()
    : subscription_(Api2FrontImpl::getEventBus().on<ImageLoaderEvent>(
          [this](const ImageLoaderEvent& e) { onEvent(e); })) {}

std::string ImageLoaderModule::getKey(const std::string& md5, int64_t chatId, int64_t chatType) {
  return md5 + ":" + std::to_string(chatId) + ":" + std::to_string(chatType);
}

std::optional<std::string> ImageLoaderModule::getPathFromCache(const std::string& key) const {
  auto it = _pathCache.find(key);
  if (it == _pathCache.end()) return std::nullopt;
  return it->second;
}

void ImageLoaderModule::setPathToCache(const std::string& url) { _pathCache[url] = ""; }

engine::Future<std::string> ImageLoaderModule::downloadImage(const std::string& kind,
                                                             const std::string& md5,
                                                             int64_t chatId, int64_t chatType) {
  const std::string key = getKey(md5, chatId, chatType);
  for (auto& [k, pending] : _futureMap) {
    if (k == key) return pending.completer.future();
  }
  Pending pending;
  pending.kind = kind;
  pending.md5 = md5;
  pending.chatId = chatId;
  pending.chatType = chatType;
  auto future = pending.completer.future();
  _futureMap.emplace_back(key, std::move(pending));
  startDownloadImage();
  return future;
}

void ImageLoaderModule::startDownloadImage() {
  if (_isDownloading || _futureMap.empty()) return;
  _isDownloading = true;
  send(_futureMap.front().second);
}

void ImageLoaderModule::send(Pending& pending) {
  ++pending.attempts;
  // Each request carries its own kind, whatever the previous answer was.
  nlohmann::ordered_json params{{"type", pending.kind},
                                {"md5", pending.md5},
                                {"chat_id", pending.chatId},
                                {"chat_type", pending.chatType}};
  sendRequest(
      Front2NAMessage{"front_msg_type_normal", "download_image", bounded_json::dump(params)});
  const std::string key = getKey(pending.md5, pending.chatId, pending.chatType);
  engine::Scheduler::current().cancel(timeout_);
  timeout_ = engine::Scheduler::current().singleShot(kTimeoutMs, [this, key] { onTimeout(key); });
}

void ImageLoaderModule::onTimeout(const std::string& key) {
  timeout_ = 0;
  if (_futureMap.empty() || _futureMap.front().first != key) return;
  Pending& pending = _futureMap.front().second;
  if (pending.attempts < kMaxAttempts) {
    LogUtil::waring("ImageLoader", "download_image unanswered, asking again: " + key);
    send(pending);
    return;
  }
  LogUtil::error("ImageLoader", "download_image unanswered, giving up: " + key);
  const auto completer = pending.completer;
  _futureMap.erase(_futureMap.begin());
  _isDownloading = false;
  completer.completeError(std::make_exception_ptr(ImageDownloadTimeoutError(key)));
  startDownloadImage();
}

void ImageLoaderModule::onEvent(const ImageLoaderEvent& event) {
  const std::string key = getKey(event.md5, event.chatId, event.chatType);
  std::optional<engine::Completer<std::string>> completer;
  for (auto it = _futureMap.begin(); it != _futureMap.end(); ++it) {
    if (it->first == key) {
      completer = it->second.completer;
      _futureMap.erase(it);
      break;
    }
  }
  _pathCache[key] = event.filePath;
  engine::Scheduler::current().cancel(timeout_);
  timeout_ = 0;
  _isDownloading = false;
  if (completer) completer->complete(event.filePath);
  startDownloadImage();
}

void ImageLoaderModule::resetForTest() {
  engine::Scheduler::current().cancel(timeout_);
  timeout_ = 0;
  _pathCache.clear();
  _futureMap.clear();
  _isDownloading = false;
}
