// A bundle whose plug-in fails where its page asks ("fail" parameter), for
// the tests of what the entry points then give the browser.
#include <new>
#include <stdexcept>
#include <string>

#include "platform/dispatch/queue.h"
#include "platform/npapi/plugin_core.h"

namespace {

class ThrowingPlugin : public FB::PluginCore {
 public:
  bool HandleEvent(FB::PluginEvent*, FB::PluginWindow*) override {
    if (getParam("fail") == "event") throw std::runtime_error("the event failed");
    return true;
  }
  void onPluginReady() override {
    const std::string fail = getParam("fail");
    if (fail == "ready") throw std::bad_alloc();
    if (fail == "task") {
      dispatch::mainQueue().async([] { throw std::runtime_error("the task failed"); });
      dispatch::mainQueue().async([] { ++tasksAfter; });
    }
  }
  void shutdown() override {
    if (getParam("fail") == "shutdown") throw std::runtime_error("the shutdown failed");
  }
  FB::JSAPIPtr createJSAPI() override { return nullptr; }

  static int tasksAfter;
};

int ThrowingPlugin::tasksAfter = 0;

class Factory : public FB::FactoryBase {
 public:
  FB::PluginCorePtr createPlugin(const std::string&) override {
    return std::make_shared<ThrowingPlugin>();
  }
  std::string getPluginName(const std::string&) override { return "Throwing"; }
  std::string getPluginDescription(const std::string&) override { return "fails on request"; }
};

}  // namespace

// How many tasks posted after a failing one have run.
extern "C" __attribute__((visibility("default"))) int throwing_bundle_tasks_after() {
  return ThrowingPlugin::tasksAfter;
}

FB::FactoryBasePtr getFactoryInstance() {
  static const FB::FactoryBasePtr factory = std::make_shared<Factory>();
  return factory;
}
