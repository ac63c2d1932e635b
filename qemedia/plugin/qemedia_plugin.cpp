#include "qemedia/plugin/qemedia_plugin.h"

#include <mutex>
#include <vector>

#include "qemedia/core/share_log.h"

#ifndef QEMEDIA_PRODUCT_NAME
#define QEMEDIA_PRODUCT_NAME "Velacord"
#endif

namespace qemedia {

std::map<std::string, std::string> parseMimeDescription(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(start, end - start);
    std::vector<std::string> fields;
    size_t from = 0;
    // Empty fields count: "a::b" has three.
    for (;;) {
      const size_t colon = entry.find(':', from);
      fields.push_back(
          entry.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
      if (colon == std::string::npos) break;
      from = colon + 1;
    }
    if (fields.size() >= 3) out[fields[0]] = fields[2];
    start = end + 1;
  }
  return out;
}

std::string mimeDescription() {
  return std::string(kMimeType) + "::Media plugin for " + QEMEDIA_PRODUCT_NAME + ";";
}

QemediaPlugin::QemediaPlugin(ConfPlatform platform) : platform_(std::move(platform)) {}

QemediaPlugin::~QemediaPlugin() {
  m_rootJSAPI.reset();
  if (m_host) m_host->freeRetainedObjects();
  qlog("[i]QemediaPlugin::~QemediaPlugin");
  m_confManager.reset();
}

bool QemediaPlugin::HandleEvent(FB::PluginEvent*, FB::PluginWindow*) { return false; }

void QemediaPlugin::onPluginReady() {}

void QemediaPlugin::shutdown() {
  qlog("[i]QemediaPlugin::shutdown-->");
  if (m_confManager) {
    m_confManager->stop();
    m_confManager.reset();
  }
}

FB::JSAPIPtr QemediaPlugin::createJSAPI() {
  if (!m_confManager) {
    std::weak_ptr<FB::PluginCore> self = shared_from_this();
    m_confManager = std::make_shared<ConfManager>(self, m_host, platform_);
  }
  return m_confManager;
}

bool QemediaPlugin::isWindowless() { return false; }

void QemediaPlugin::StaticInitialize() {}
void QemediaPlugin::StaticDeinitialize() {}

FB::PluginCorePtr PluginFactory::createPlugin(const std::string&) {
  return std::make_shared<QemediaPlugin>();
}

std::string PluginFactory::getPluginName(const std::string&) { return kPluginName; }

std::string PluginFactory::getPluginDescription(const std::string& mimetype) {
  static std::once_flag once;
  static std::map<std::string, std::string> descriptions;
  static bool built = false;
  try {
    std::call_once(once, [] {
      descriptions = parseMimeDescription(mimeDescription());
      built = true;
    });
    if (!built) return "Unknown Description";
    const auto it = descriptions.find(mimetype);
    return it == descriptions.end() ? std::string() : it->second;
  } catch (const std::exception&) {
    return "Unknown Description";
  }
}

void PluginFactory::globalPluginInitialize() { QemediaPlugin::StaticInitialize(); }
void PluginFactory::globalPluginDeinitialize() { QemediaPlugin::StaticDeinitialize(); }

}  // namespace qemedia

FB::FactoryBasePtr getFactoryInstance() {
  // Made once, on the kit's first request, whichever thread asks first.
  static const FB::FactoryBasePtr factory = std::make_shared<qemedia::PluginFactory>();
  return factory;
}
