#pragma once
// The plug-in shell: the configuration the kit reads through the factory
// (name, MIME description), the factory itself, and the plug-in object of one
// embedded element, which makes its ConfManager on the page's first script
// access and stops the conference when the page goes away.
#include <map>
#include <memory>
#include <string>

#include "platform/npapi/plugin_core.h"
#include "qemedia/plugin/conf_manager.h"

namespace qemedia {

constexpr const char* kPluginName = "qemedia";
constexpr const char* kMimeType = "application/x-qemedia";

// "type:extensions:description;" entries; those with fewer than three fields are left out.
std::map<std::string, std::string> parseMimeDescription(const std::string& text);
// The bundle's table: one entry, no extensions.
std::string mimeDescription();

class QemediaPlugin : public FB::PluginCore {
 public:
  explicit QemediaPlugin(ConfPlatform platform = ConfPlatform::x11());
  ~QemediaPlugin() override;

  bool HandleEvent(FB::PluginEvent* event, FB::PluginWindow* source) override;
  void onPluginReady() override;
  void shutdown() override;
  FB::JSAPIPtr createJSAPI() override;
  bool isWindowless() override;

  static void StaticInitialize();
  static void StaticDeinitialize();

  const std::shared_ptr<ConfManager>& confManager() const { return m_confManager; }

 private:
  ConfPlatform platform_;
  std::shared_ptr<ConfManager> m_confManager;
};

class PluginFactory : public FB::FactoryBase {
 public:
  FB::PluginCorePtr createPlugin(const std::string& mimetype) override;
  std::string getPluginName(const std::string& mimetype) override;
  std::string getPluginDescription(const std::string& mimetype) override;
  void globalPluginInitialize() override;
  void globalPluginDeinitialize() override;
};

}  // namespace qemedia
