// The in-meeting emoji picker over the app's own catalogue: its sections,
// the hover preview's place, and a choice sent back to the opener.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/l10n/s.h"
#include "app/meeting/bars/tests/bars_test_support.h"
#include "app/meeting/extras/emoji_picker/conf_emoji_picker.h"
#include "platform/engine/testing/window_events.h"

namespace {

using Json = nlohmann::ordered_json;

class ConfEmojiPickerTest : public BarsTest {
 protected:
  ConfEmojiPickerTest() {
    S::load(Locale{"en", std::nullopt, std::nullopt});
    EmotionsManager::resetForTest();
  }
  ~ConfEmojiPickerTest() override { EmotionsManager::resetForTest(); }

  const EmotionGroup& normal() { return *EmotionsManager::instance().fetchEmotionGroupWith(EmotionType::normal); }
};

// The parameters are read by their kinds: the defaults for what is not
// given, a failed page for a value of another kind or an edge outside the three.
TEST_F(ConfEmojiPickerTest, ParametersAreReadByTheirKinds) {
  ConfEmojiPicker defaults(Json::object());
  EXPECT_EQ(defaults.arrowEdge, ArrowEdge::bottom);
  EXPECT_TRUE(defaults.independent);
  const size_t listening = EmotionsManager::instance().listeners.size();
  for (const Json& bad : {Json{{"arrowEdge", 3}}, Json{{"arrowEdge", "1"}},
                          Json{{"independent", 0}}}) {
    EXPECT_ANY_THROW(ConfEmojiPicker{bad}) << bad.dump();
  }
  // A refused page leaves no listener behind in the catalogue.
  EXPECT_EQ(EmotionsManager::instance().listeners.size(), listening);
}

TEST_F(ConfEmojiPickerTest, ThePanelFillsWhenTheCatalogueHasLoaded) {
  ConfEmojiPicker picker(Json{{"arrowEdge", 1}, {"independent", false}, {"tag", "face_menu"}});
  EXPECT_EQ(picker.arrowEdge, ArrowEdge::top);
  EXPECT_FALSE(picker.independent);
  EXPECT_EQ(picker.panelColor(), QColor(0xFF3A3A3D));
  EXPECT_EQ(picker.size(), QSize(346, 262));
  ASSERT_EQ(picker.sections().size(), 2u);
  EXPECT_EQ(picker.sections()[0].title, "Recently Used");
  EXPECT_EQ(picker.sections()[1].title, "All emoticons");
  EXPECT_TRUE(picker.sections()[1].items.empty());
  settle();
  ASSERT_TRUE(EmotionsManager::instance().isLoaded);
  ASSERT_GT(normal().items.size(), 10u);
  EXPECT_EQ(picker.sections()[1].items.size(), normal().items.size());
  EXPECT_EQ(picker.sectionViews()[1]->cells().size(), normal().items.size());
  // Ten recent ones show as one full row of nine.
  for (size_t i = 0; i < 10; ++i) normal().items[i]->updateRecent();
  ASSERT_GE(normal().recentItems.size(), 10u);
  picker.emotionResourcesLoadedComplete();
  ASSERT_EQ(picker.sections()[0].items.size(), 9u);
  EXPECT_EQ(picker.sections()[0].items[0]->id, normal().items[9]->id);
  // Each build of the page logs the flag: at the start and on each loaded catalogue.
  const auto lines = logLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[tag]--false"), 3) << ::testing::PrintToString(lines);
}

TEST_F(ConfEmojiPickerTest, ThePreviewFollowsThePointerAndTheChoiceGoesBack) {
  EmotionsManager::instance();
  settle();
  ConfEmojiPicker picker(Json{{"arrowEdge", 0}, {"independent", true}});
  ASSERT_GT(picker.sections()[1].items.size(), 2u);
  EXPECT_EQ(picker.panelColor(), QColor(0xFF48484D));
  SectionEmojiWidget& all = *picker.sectionViews()[1];
  const EmotionItemRef first = all.section().items[0];
  const EmotionItemRef second = all.section().items[1];
  picker.pointerX = 200;
  all.cellEntered(first);
  EXPECT_EQ(picker.hoveredEmoji(), first);
  EXPECT_EQ(picker.previewRect(), QRectF(0, 0, 80, 80));
  all.cellLeft();
  EXPECT_FALSE(picker.hoveredEmoji());
  EXPECT_TRUE(picker.previewRect().isEmpty());
  picker.pointerX = 100;
  all.cellEntered(first);
  EXPECT_EQ(picker.hoveredEmoji(), first);
  EXPECT_EQ(picker.previewRect(), QRectF(256, 0, 80, 80));
  // The same emoji again is no news; another one is.
  all.cellEntered(first);
  all.cellEntered(second);
  EXPECT_EQ(picker.hoveredEmoji(), second);

  all.cellTapped(second);
  settle();
  const auto calls = parentCalls();
  // The choice, then the closing's report that the pointer left the page.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["method"], "on_emoji_selected");
  EXPECT_EQ(calls[1]["method"], "float_page_mouse_inout");
  EXPECT_EQ(calls[0]["param"].dump(), second->toJson().dump());
  EXPECT_EQ(sent("close_global_float_page").size(), 1u);
  EXPECT_EQ(normal().recentItems.front()->id, second->id);
}

// The pointer through the panel's window: the preview stands on the far
// side of where the pointer is now, also when it moves straight from one
// cell to the next across the middle, and comes back with the emoji.
TEST_F(ConfEmojiPickerTest, ThePreviewStandsAwayFromThePointerAsItMoves) {
  EmotionsManager::instance();
  settle();
  ConfEmojiPicker picker(Json{{"arrowEdge", 2}, {"independent", true}});
  picker.show();
  settle();
  SectionEmojiWidget& all = *picker.sectionViews()[1];
  ASSERT_GT(all.cells().size(), 9u);
  QWidget& left = *all.cells()[3];   // wholly left of the middle
  QWidget& right = *all.cells()[5];  // wholly right of it
  ASSERT_LT(left.mapTo(&picker, QPoint(left.width(), 0)).x(), 173);
  ASSERT_GT(right.mapTo(&picker, QPoint(0, 0)).x(), 173);
  const auto previewX = [&]() -> int {
    const QWidget* box = picker.findChild<QWidget*>("EmojiPreview");
    return box ? box->geometry().x() : -1;
  };
  window_events::Pointer pointer(picker);
  pointer.enter(picker, QPointF(3, 3));
  pointer.move(left);
  EXPECT_EQ(picker.hoveredEmoji(), all.section().items[3]);
  EXPECT_EQ(previewX(), 256);
  pointer.move(right);
  EXPECT_EQ(picker.hoveredEmoji(), all.section().items[5]);
  EXPECT_EQ(previewX(), 0);
  pointer.move(left);
  EXPECT_EQ(picker.hoveredEmoji(), all.section().items[3]);
  EXPECT_EQ(previewX(), 256);
  // Off the grid (into the gap between the sections) and back.
  pointer.move(all, QPointF(all.width() / 2.0, -3));
  EXPECT_FALSE(picker.hoveredEmoji());
  EXPECT_EQ(previewX(), -1);
  pointer.move(left);
  EXPECT_EQ(picker.hoveredEmoji(), all.section().items[3]);
  EXPECT_EQ(previewX(), 256);
  // A press elsewhere released on a cell chooses nothing; a click chooses it.
  pointer.press(right);
  pointer.release(left);
  settle();
  EXPECT_TRUE(parentCalls().empty());
  pointer.click(left);
  settle();
  const auto calls = parentCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0]["method"], "on_emoji_selected");
  EXPECT_EQ(calls[0]["param"].dump(), all.section().items[3]->toJson().dump());
}

}  // namespace
