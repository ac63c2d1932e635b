#pragma once
// A window in a language, for what reads the window's language: a root view
// with its localisation scope and the work-status navigator mounted in it.
#include <QWidget>
#include <memory>
#include <string>

#include "app/l10n/localization_scope.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "app/workstatus/work_status_language.h"
#include "platform/navigator/navigator.h"

namespace ws_testing {

class LanguageWindow {
 public:
  // Without `withNavigator`, the window's own router brings the navigator.
  explicit LanguageWindow(const std::string& language, bool withNavigator = true) {
    ensureTestApplication();
    root = std::make_unique<QWidget>();
    new LocalizationScope(root.get(), Locale{language, {}, {}});
    if (withNavigator) {
      navigator = new nav::Navigator(
          workStatusNavigatorKey(), [](const nav::RouteSettings&) { return nullptr; }, root.get());
    }
  }
  std::unique_ptr<QWidget> root;
  nav::Navigator* navigator = nullptr;
};

}  // namespace ws_testing
