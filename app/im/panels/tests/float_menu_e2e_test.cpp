// The common menu through the real dev host: an opener engine asks for it,
// the host's float panel shows it, the menu places itself, tells the opener
// where the pointer is, sends the choice back and closes; a close reaches
// the opener, and asking again within 300 ms of a close only keeps it shut.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/config_report_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/float_page_service.h"
#include "platform/host/host_api_service.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/tests/engine_control.h"
#include "platform/host/window_events.h"
#include "platform/service/dynamic_config.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

class FloatMenuEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    ASSERT_TRUE(data_.isValid());
    devhost::HostSettings settings;
    settings.engineProgram = VELACORD_FLOAT_MENU_ENGINE;
    settings.dataDir = data_.path().toStdString();
    settings.engineEnvironment.emplace_back("QT_QPA_PLATFORM", "offscreen");
    host_ = std::make_unique<devhost::DevHost>(settings);
    api_ = std::make_unique<devhost::HostApiService>(*host_);
    devhost::installConfigAndReportEvents(*api_, config_);
    windows_ = std::make_unique<devhost::WindowEvents>(*host_, *api_);
    multiWindow_ = std::make_unique<devhost::MultiWindowService>(*host_, api_.get());
    floatPages_ = std::make_unique<devhost::FloatPageService>(*host_, *api_, *windows_, *multiWindow_);
    opener_ = host_->openWindow("/PromptPanel", "en");
    ASSERT_TRUE(waitUntil([&] { return windows_->shownPages().count(opener_) != 0; }));
  }

  EncodableValue call(devhost::EngineId engine, const std::string& method,
                      EncodableMap args = {}) {
    return devhost::testing::callEngine(*host_, engine, method, EncodableValue(std::move(args)));
  }
  std::vector<std::string> heard() {
    std::vector<std::string> out;
    const EncodableValue events = call(opener_, "events");
    if (const auto* list = events.getIf<EncodableList>())
      for (const auto& e : *list) out.push_back(e.as<std::string>());
    return out;
  }
  bool heardLine(const std::string& line) {
    const auto lines = heard();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  void open() {
    EncodableList items{
        EncodableValue(EncodableMap{{"type", int64_t{0}}, {"desc", "Record"},
                                    {"tag", "ConfButton.record"}, {"value", int64_t{7}}}),
        EncodableValue(EncodableMap{{"type", int64_t{1}}}),
        EncodableValue(EncodableMap{{"type", int64_t{0}}, {"desc", "Chat"}, {"tag", "ConfButton.chat"}})};
    call(opener_, "open", EncodableMap{{"items", items}, {"tag", "more_menu"}});
  }
  // The panel shows the menu, placed and active.
  bool menuShown() {
    const devhost::EngineId panel = floatPages_->panel();
    if (!panel || !floatPages_->current()) return false;
    const devhost::HostWindow* w = multiWindow_->window(panel);
    return w && w->visible && w->frame.height > 1;
  }

  QTemporaryDir data_;
  service::DynamicConfig config_;
  std::unique_ptr<devhost::DevHost> host_;
  std::unique_ptr<devhost::HostApiService> api_;
  std::unique_ptr<devhost::WindowEvents> windows_;
  std::unique_ptr<devhost::MultiWindowService> multiWindow_;
  std::unique_ptr<devhost::FloatPageService> floatPages_;
  devhost::EngineId opener_ = 0;
};

TEST_F(FloatMenuEndToEndTest, AMenuOpensPlacesItselfAnswersAndCloses) {
  open();
  ASSERT_TRUE(waitUntil([&] { return menuShown(); }, 30000)) << "the menu did not show";
  const devhost::EngineId panel = floatPages_->panel();
  EXPECT_EQ(floatPages_->current()->opener, opener_);
  EXPECT_EQ(floatPages_->current()->page, "common_conf_menu");
  const devhost::HostWindow* w = multiWindow_->window(panel);
  // Above its anchor, centred on it: the view frame is the main window's
  // less its title bar; two rows, a divider, the margins and the arrow.
  const devhost::WindowFrame main = devhost::MultiWindowService::kMainWindowFrame;
  const double originX = main.left + 100, originY = main.top + 28 + 600;
  EXPECT_EQ(w->frame.height, 32 + 8 + 32 + 8 + 7);
  EXPECT_EQ(w->frame.left, originX - w->frame.width / 2);
  EXPECT_EQ(w->frame.top, originY - w->frame.height);

  call(panel, "hover", EncodableMap{{"inside", true}});
  call(panel, "hover", EncodableMap{{"inside", false}});
  ASSERT_TRUE(waitUntil([&] { return heardLine(R"(float_page_mouse_inout {"inside":false})"); }));
  EXPECT_TRUE(heardLine(R"(float_page_mouse_inout {"inside":true})"));

  call(panel, "click", EncodableMap{{"text", "Record"}});
  ASSERT_TRUE(waitUntil([&] {
    return heardLine(
        R"(conf_menu_item_click {"tag":"more_menu","menuTag":"ConfButton.record","menuValue":7})");
  })) << "the choice did not come back";
  // The menu closed and the opener heard it.
  ASSERT_TRUE(waitUntil([&] { return !floatPages_->current(); }));
  ASSERT_TRUE(waitUntil([&] { return call(opener_, "closed") == EncodableValue("common_conf_menu"); }));
  EXPECT_FALSE(multiWindow_->window(panel)->visible);
}

TEST_F(FloatMenuEndToEndTest, ASecondClickWithin300MsOnlyClosesTheMenu) {
  open();
  ASSERT_TRUE(waitUntil([&] { return menuShown(); }, 30000));
  const size_t shownBefore = floatPages_->records().shown().size();
  // The click on the opener takes the focus from the menu, which closes...
  QElapsedTimer sinceClose;
  sinceClose.start();
  floatPages_->loseFocus();
  ASSERT_TRUE(waitUntil([&] { return call(opener_, "closed") == EncodableValue("common_conf_menu"); }));
  // ...and the same click asking for it again is dropped.
  open();
  call(opener_, "events");
  // A machine too busy to ask within the 300 ms proves nothing here.
  if (sinceClose.elapsed() < 250) {
    EXPECT_EQ(floatPages_->records().shown().size(), shownBefore);
    EXPECT_FALSE(floatPages_->current());
  }
  // Later, a click opens it again.
  waitUntil([] { return false; }, 400);
  open();
  ASSERT_TRUE(waitUntil([&] { return menuShown(); }, 30000));
  EXPECT_EQ(floatPages_->records().shown().size(), shownBefore + 1);
}

TEST_F(FloatMenuEndToEndTest, AnotherOpenersMenuTakesThePlace) {
  open();
  ASSERT_TRUE(waitUntil([&] { return menuShown(); }, 30000));
  const devhost::EngineId first = opener_;
  opener_ = host_->openWindow("/PromptPanel", "en");
  ASSERT_TRUE(waitUntil([&] { return windows_->shownPages().count(opener_) != 0; }));
  open();
  ASSERT_TRUE(waitUntil([&] {
    return floatPages_->current() && floatPages_->current()->opener == opener_;
  }));
  // The first opener heard its menu close; one panel serves both.
  ASSERT_TRUE(waitUntil([&] { return call(first, "closed") == EncodableValue("common_conf_menu"); }));
  EXPECT_EQ(call(opener_, "closed"), EncodableValue("blank"));
  ASSERT_TRUE(waitUntil([&] { return menuShown(); }, 30000));
}

}  // namespace
