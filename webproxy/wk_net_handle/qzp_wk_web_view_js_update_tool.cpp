#include "webproxy/wk_net_handle/qzp_wk_web_view_js_update_tool.h"

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/percent_coding.h"
#include "webproxy/vqasv_base64/vqasv_base64.h"

namespace webproxy {
namespace {

constexpr const char* kPackageId = "wk_post_hook";

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  std::string text = out.str();
  if (!foundation::isValidUtf8(text)) return std::nullopt;
  return text;
}

// The folder the library (or the program it is linked into) was loaded from.
std::string ownDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ownDirectory), &info) && info.dli_fname)
    return std::filesystem::path(info.dli_fname).parent_path().string();
  return ".";
}

}  // namespace

QZPWKWebViewJSUpdateTool& QZPWKWebViewJSUpdateTool::sharedInstance() {
  static QZPWKWebViewJSUpdateTool tool;
  return tool;
}

void QZPWKWebViewJSUpdateTool::updateWKHookJSFileUpdateManager(
    const foundation::Value&, std::shared_ptr<QZPWKWebViewJSUpdateProtocol> manager) {
  setUpdateManager(std::move(manager));
}

void QZPWKWebViewJSUpdateTool::setUpdateManager(
    std::shared_ptr<QZPWKWebViewJSUpdateProtocol> manager) {
  if (updateManager || !manager) return;
  manager->setProductId("1");
  manager->setChannelId("37");
  manager->setProductName("wk_post_hook");
  updateManager = std::move(manager);
}

std::string QZPWKWebViewJSUpdateTool::fileNameForKind(int kind) {
  if (kind == 1) return "VQAWKLSSchemeJavascript.js";
  if (kind == 2) return "VQAWKSchemeJavascript.js";
  return {};
}

std::optional<std::string> QZPWKWebViewJSUpdateTool::getWebCoreAPSPackageNameByWebCoreType(
    int kind) const {
  if (kind >= 0 && kind <= 2) return std::string(kPackageId);
  return std::nullopt;
}

std::optional<std::string> QZPWKWebViewJSUpdateTool::getFilePathByWebCorePackageType(int kind) {
  std::lock_guard lock(cacheLock);
  auto id = getWebCoreAPSPackageNameByWebCoreType(kind);
  if (!id || id->empty()) return std::nullopt;
  if (const auto* cached = filePathCache.find(*id); cached && cached->text() && !cached->text()->empty())
    return *cached->text();
  if (!updateManager) return std::nullopt;
  auto path = updateManager->apsPackageFilePathByPackageId(*id);
  if (path && !path->empty()) filePathCache.set(*id, *path);
  return path;
}

std::string QZPWKWebViewJSUpdateTool::getCurrentApsPackageVersionByWebCorePackageType(int kind) {
  auto id = getWebCoreAPSPackageNameByWebCoreType(kind);
  if (!updateManager || !id) return {};
  return updateManager->currentApsPackageVersionByPackageId(*id).value_or(std::string());
}

std::optional<std::string> QZPWKWebViewJSUpdateTool::getDecryptJSContent(int kind) {
  if (netHandleJSString != std::string()) return netHandleJSString;
  const std::string file = fileNameForKind(kind);
  std::optional<std::string> text;
  // An empty directory is no package: joined with the name it would read a
  // file of the working directory into every frame.
  if (auto dir = getFilePathByWebCorePackageType(kind); dir && !dir->empty() && !file.empty())
    text = readFile(std::filesystem::path(*dir) / file);
  if ((!text || text->empty()) && !file.empty()) {
    // The resource "WKHandleResources" of type "bundle".
    auto bundle =
        std::filesystem::path(bundleDirectory_.value_or(ownDirectory())) / "WKHandleResources.bundle";
    std::error_code ec;
    if (std::filesystem::is_directory(bundle, ec)) text = readFile(bundle / file);
  }
  netHandleJSString = std::nullopt;
  if (text) {
    auto decoded = VQASVBase64::decodeData(*text);
    if (decoded && foundation::isValidUtf8(*decoded)) netHandleJSString = *decoded;
  }
  return netHandleJSString;
}

void QZPWKWebViewJSUpdateTool::setBundleDirectory(std::string directory) {
  bundleDirectory_ = std::move(directory);
}

void QZPWKWebViewJSUpdateTool::resetForTesting() {
  std::lock_guard lock(cacheLock);
  updateManager.reset();
  filePathCache = {};
  netHandleJSString = std::string();
  bundleDirectory_.reset();
}

}  // namespace webproxy
