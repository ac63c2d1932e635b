#pragma once
// The tool bar's view over the tool-bar state in the scenario world, in
// English, with a bar made at a width and its start-up traffic cleared.
#include <memory>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_tool_bar.h"
#include "app/meeting/mainwindow/toolbar/tests/tool_bar_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace toolbar_testing {

class ConfToolBarViewTest : public ToolBarTest {
 protected:
  ConfToolBarViewTest() {
    ensureTestApplication();
    S::load(Locale{"en", std::nullopt, std::nullopt});
  }
  ~ConfToolBarViewTest() override { S::load(Locale{"en", std::nullopt, std::nullopt}); }

  std::unique_ptr<ConfToolBar> makeBar(int width, ConfToolBarWindow peers = {}) {
    auto view = std::make_unique<ConfToolBar>(bar, std::move(peers));
    view->resize(width, ConfToolBar::kHeight);
    view->show();
    clock.runUntilIdle();
    host.clearSent();
    return view;
  }
};

}  // namespace toolbar_testing
