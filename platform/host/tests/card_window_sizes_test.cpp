// Windows that hold one card take its reported size, with real engine
// processes (the test engine) reporting as a card view does.
#include "platform/host/card_window_sizes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>
#include <utility>
#include <vector>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/tests/engine_control.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;
using Sizes = std::vector<std::pair<int64_t, int64_t>>;

class CardWindowSizesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    ASSERT_TRUE(data_.isValid());
    HostSettings settings;
    settings.engineProgram = VELACORD_TEST_ENGINE;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    windows_ = std::make_unique<MultiWindowService>(*host_, api_.get());
    sizes_ = std::make_unique<CardWindowSizes>(*host_, *api_, *windows_);
    QObject::connect(host_.get(), &DevHost::engineConnected,
                     [this](qint64 id) { connected_.insert(id); });
  }
  void TearDown() override {
    sizes_.reset();
    windows_.reset();
    api_.reset();
    host_.reset();
  }

  EngineId open(const std::string& page) {
    const EngineId id = host_->openWindow(page, "zh");
    EXPECT_TRUE(waitUntil([&] { return connected_.count(id) > 0; }, 10000)) << page;
    return id;
  }
  EncodableValue call(EngineId id, const std::string& method, EncodableValue args = {}) {
    return testing::callEngine(*host_, id, method, args);
  }
  // The sizes the engine heard, oldest first.
  Sizes heard(EngineId id) {
    Sizes out;
    const EncodableValue told = call(id, "windowSizes");
    for (const auto& size : told.as<EncodableList>()) {
      const auto& wh = size.as<EncodableList>();
      out.emplace_back(wh[0].longValue(), wh[1].longValue());
    }
    return out;
  }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<MultiWindowService> windows_;
  std::unique_ptr<CardWindowSizes> sizes_;
  std::set<EngineId> connected_;
};

struct Report {
  const char* event;
  const char* params;
};

TEST_F(CardWindowSizesTest, AWindowOfOneCardTakesTheSizeItsCardReports) {
  const struct {
    const char* page;
    std::vector<Report> reports;
    Sizes told;
    WindowFrame frame;
  } cases[] = {
      // A card with a width limit reports its size; a fractional side is
      // rounded up to whole pixels. The window stays where it stands.
      {"DynamicCard?data=e30%3D",
       {{"dc_size_changed",
         R"({"msg_unique_key":"k","dynamic_card_view_size":{"width":460,"height":494.5},)"
         R"("dynamic_card_view_size_sequence_num":0})"}},
       {{460, 495}},
       {320, 140, 460, 495}},
      // A card without one reports its height, at the window's width.
      {"/MeetingReminderPage",
       {{"dc_height_changed",
         R"({"msg_unique_key":"m","dynamic_card_view_height":184,)"
         R"("dynamic_card_view_height_sequence_num":0})"}},
       {{1280, 184}},
       {320, 140, 1280, 184}},
      // Never past the visible screen (1920 x 1055).
      {"DynamicCard",
       {{"dc_size_changed", R"({"dynamic_card_view_size":{"width":5000,"height":3000}})"},
        {"dc_height_changed", R"({"dynamic_card_view_height":1200})"}},
       {{1920, 1055}},
       {320, 140, 1920, 1055}},
      // Reports without a usable size change nothing.
      {"DynamicCard",
       {{"dc_height_changed", R"({"dynamic_card_view_height":0})"},
        {"dc_height_changed", R"({"dynamic_card_view_height":"300"})"},
        {"dc_size_changed", R"({"dynamic_card_view_size":{"width":460}})"},
        {"dc_size_changed", R"({"dynamic_card_view_size":[460,300]})"},
        {"dc_size_changed", "not json"}},
       {},
       MultiWindowService::kMainWindowFrame},
      // A card inside a panel leaves the panel's window alone.
      {"QeChatCeilingPanel",
       {{"dc_height_changed", R"({"dynamic_card_view_height":90})"},
        {"dc_size_changed", R"({"dynamic_card_view_size":{"width":300,"height":90}})"}},
       {},
       MultiWindowService::kMainWindowFrame},
  };
  for (const auto& c : cases) {
    const EngineId id = open(c.page);
    for (const Report& r : c.reports) {
      // Every report is answered, used or not.
      EXPECT_EQ(call(id, "event", EncodableList{EncodableValue(r.event), EncodableValue(r.params)}),
                EncodableValue(channels::EncodableMap{{"ok", EncodableValue()}}))
          << c.page << " " << r.params;
    }
    // The host tells the size before it answers, on the same link.
    EXPECT_EQ(heard(id), c.told) << c.page;
    EXPECT_EQ(windows_->window(id)->frame, c.frame) << c.page;
  }
}

}  // namespace
}  // namespace devhost
