#pragma once
// The engine's downloads of chat pictures known by their MD5: the host fetches
// them one at a time, equal requests share one download, and the local paths
// the host reports are remembered for the engine's life.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/services/event_bus.h"
#include "platform/engine/future.h"
#include "platform/engine/scheduler.h"

struct ImageLoaderEvent;

// The host did not answer a download in time, after the retries.
class ImageDownloadTimeoutError : public std::runtime_error {
 public:
  explicit ImageDownloadTimeoutError(const std::string& key)
      : std::runtime_error("download_image not answered: " + key) {}
};

class ImageLoaderModule {
 public:
  // How long one request may stay out with the host, and how often it is sent
  // before the download fails and the next one goes out.
  static constexpr int64_t kTimeoutMs = 30000;
  static constexpr int kMaxAttempts = 2;

  static ImageLoaderModule& instance();

  static std::string getKey(const std::string& md5, int64_t chatId, int64_t chatType);
  std::optional<std::string> getPathFromCache(const std::string& key) const;
  void setPathToCache(const std::string& url);

  // The local path the host reports for the picture.
  engine::Future<std::string> downloadImage(const std::string& kind, const std::string& md5,
                                            int64_t chatId, int64_t chatType);
  // Sends the oldest pending request unless one is out.
  void startDownloadImage();

  bool isDownloading() const { return _isDownloading; }
  size_t pendingCount() const { return _futureMap.size(); }
  // Empties the tables (tests only; the engine never does).
  void resetForTest();

 private:
  struct Pending {
    std::string kind;
    std::string md5;
    int64_t chatId = 0;
    int64_t chatType = 0;
    engine::Completer<std::string> completer;
    int attempts = 0;
  };

  ImageLoaderModule();
  void onEvent(const ImageLoaderEvent& event);
  void onTimeout(const std::string& key);
  void send(Pending& pending);

  std::map<std::string, std::string> _pathCache;
  // In the order the downloads were requested.
  std::vector<std::pair<std::string, Pending>> _futureMap;
  bool _isDownloading = false;
  engine::TimerId timeout_ = 0;
  EventBus::Subscription subscription_;
};
