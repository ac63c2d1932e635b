// The floating panel's routes with arguments as the host may send them: the
// first byte picks the route, the rest is the JSON of its arguments. Each
// page is built offscreen and torn down after its requests were answered;
// only the routes' own refusals may come out.
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/im/panels/global_floating_panel_router.h"
#include "app/l10n/s.h"
#include "app/meeting/bars/conf_menu_item.h"
#include "app/meeting/bars/device_menu_window.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/services/testing/host_api_script.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "route_arguments_fuzzer";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  static app_testing::HostApiScript host;
  static const std::vector<std::string> routes = [] {
    engine::setUncaughtErrorHandler([](std::exception_ptr) {});
    // The app loads its texts before any page; so does the fuzzer.
    S::load(Locale{"zh", {}, {}});
    return GlobalFloatingPanelRouter::routes().names();
  }();
  if (size < 1 || routes.empty()) return 0;
  const std::string& route = routes[data[0] % routes.size()];
  const auto args = bounded_json::parse<nlohmann::ordered_json>(
      std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (args.is_discarded()) return 0;
  try {
    std::unique_ptr<QWidget> page(GlobalFloatingPanelRouter::routes().build(route, args));
    if (page) page->show();
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      clock.runUntilIdle();
    }
  } catch (const FloatingPanelRouteError&) {
  } catch (const FloatMenuArgsError&) {
  } catch (const ConfMenuItemFormatError&) {
  } catch (const MeetingTypeError&) {
  } catch (const MeetingRangeError&) {
  }
  clock.runUntilIdle();
  QApplication::processEvents();
  (void)app;
  return 0;
}
