#pragma once
// Loads the page script injected into every frame of a proxied web view: from
// the host's update package "wk_post_hook" when one is installed, else from
// the resource bundle "WKHandleResources.bundle" beside the library. Both hold the script as
// Base64 text.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/value.h"

namespace webproxy {

// The host's update manager. The last two answer nullopt when the manager
// does not know them.
class QZPWKWebViewJSUpdateProtocol {
 public:
  virtual ~QZPWKWebViewJSUpdateProtocol() = default;
  virtual void setProductId(const std::string& id) = 0;
  virtual void setChannelId(const std::string& id) = 0;
  virtual void setProductName(const std::string& name) = 0;
  virtual std::optional<std::string> apsPackageFilePathByPackageId(const std::string&) {
    return std::nullopt;
  }
  virtual std::optional<std::string> currentApsPackageVersionByPackageId(const std::string&) {
    return std::nullopt;
  }
};

class QZPWKWebViewJSUpdateTool {
 public:
  static QZPWKWebViewJSUpdateTool& sharedInstance();

  // The first argument is ignored, as hosts pass their own value there.
  void updateWKHookJSFileUpdateManager(const foundation::Value& ignored,
                                       std::shared_ptr<QZPWKWebViewJSUpdateProtocol> manager);
  // Only the first manager counts.
  void setUpdateManager(std::shared_ptr<QZPWKWebViewJSUpdateProtocol> manager);
  // Kind 1 before macOS 10.14, kind 2 from it on. Nothing when no script
  // could be read and decoded; the first text loaded serves every later call.
  std::optional<std::string> getDecryptJSContent(int kind);
  std::optional<std::string> getFilePathByWebCorePackageType(int kind);
  std::string getCurrentApsPackageVersionByWebCorePackageType(int kind);
  std::optional<std::string> getWebCoreAPSPackageNameByWebCoreType(int kind) const;
  // The script file of a kind; empty for kinds without one.
  static std::string fileNameForKind(int kind);

  // The folder that holds "WKHandleResources.bundle"; by default the library's own.
  void setBundleDirectory(std::string directory);
  // Forgets the loaded script, the manager and the cache (tests).
  void resetForTesting();

 private:
  std::mutex cacheLock;
  std::shared_ptr<QZPWKWebViewJSUpdateProtocol> updateManager;
  foundation::Dictionary filePathCache;
  // Empty: not loaded yet; nullopt: a load gave nothing.
  std::optional<std::string> netHandleJSString = std::string();
  std::optional<std::string> bundleDirectory_;
};

}  // namespace webproxy
