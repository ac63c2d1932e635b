#pragma once
// Common ground of the IM panel tests: the services fixture (virtual clock,
// scripted host) with the host bridge and the channel manager installed, a
// root window in a language, and a helper that delivers host messages the
// way the host does.
#include <QCoreApplication>
#include <QWidget>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/im/panels/im_app_router.h"
#include "app/l10n/localization_scope.h"
#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "app/shell/desktop_channel_manager.h"

namespace im_testing {

using Json = nlohmann::ordered_json;

class IMPanelsTest : public ServicesTest {
 protected:
  IMPanelsTest() {
    ensureTestApplication();
    AppRuntime::instance().init();
    Api2Front::setup(&AppRuntime::api2FrontImpl());
    DesktopChannelManager::instance().init();
    root = std::make_unique<QWidget>();
    root->resize(1000, 700);
    new LocalizationScope(root.get(), Locale{"en", {}, {}});
  }
  ~IMPanelsTest() override {
    root.reset();
    settle();
  }

  // A host message through the engine's first dispatcher.
  void receiveText(const std::string& event, std::optional<std::string> params) {
    host.toFrontMessage(NA2FrontMessage{event, std::move(params)});
    settle();
  }
  void receive(const std::string& event, const Json& params) { receiveText(event, params.dump()); }

  // Lets the bus deliver, the timers run and the views lay out.
  void settle(int64_t ms = 0) {
    for (int i = 0; i < 4; ++i) {
      QCoreApplication::processEvents();
      clock.runUntilIdle(ms);
      QCoreApplication::sendPostedEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  std::unique_ptr<QWidget> root;
};

// A case that uses the IM window's router: the engine's view models it makes
// end with the case, after the views on them, as they would with the engine.
class IMRouterTest : public IMPanelsTest {
 protected:
  ~IMRouterTest() override {
    root.reset();
    settle();
    IMAppRouter::resetProvidersForTest();
  }
};

}  // namespace im_testing
