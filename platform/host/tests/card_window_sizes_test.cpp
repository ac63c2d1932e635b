// Windows that hold one card take its reported size, with real engine
// processes (the test engine) reporting as a card view does.
#include "platform/host/card_window_sizes.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/host/multi_window_service.h"
#include "platform/host/tests/window_host_fixture.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableValue;
using Sizes = std::vector<std::pair<int64_t, int64_t>>;

class CardWindowSizesTest : public testing::WindowHostTest {
 protected:
  void SetUp() override {
    WindowHostTest::SetUp();
    sizes_ = std::make_unique<CardWindowSizes>(*host_, *api_, *windows_);
  }
  void TearDown() override {
    sizes_.reset();
    WindowHostTest::TearDown();
  }

  std::unique_ptr<CardWindowSizes> sizes_;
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
    EXPECT_EQ(sizesHeard(id), c.told) << c.page;
    EXPECT_EQ(windows_->window(id)->frame, c.frame) << c.page;
  }
}

}  // namespace
}  // namespace devhost
