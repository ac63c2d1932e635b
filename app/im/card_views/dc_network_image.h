#pragma once
// The network pictures of card images: downloaded once per address with the
// host's heads, decoded and kept for the engine's life (the latest ones).
#include <QImage>
#include <functional>
#include <string>

class DCNetworkImages {
 public:
  static constexpr size_t kMaxCached = 64;

  // The picture of `url`; null while it loads, or when it failed.
  static const QImage* image(const std::string& url);
  static bool failed(const std::string& url);
  // Starts the download unless it ran or runs; `done` runs when it ends.
  static void fetch(const std::string& url, const std::string& auth, std::function<void()> done);
  // Forgets every picture (tests).
  static void clear();
};
