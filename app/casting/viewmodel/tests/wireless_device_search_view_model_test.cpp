// The room search of a search field, against the scripted casting plugin
// answering in any order.
#include "app/casting/viewmodel/wireless_device_search_view_model.h"

#include <gtest/gtest.h>

#include "app/casting/viewmodel/tests/casting_page_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class WirelessDeviceSearchViewModelTest : public CastingPageTest {
 protected:
  // Reduces the results to their cast codes in list order, so one comparison checks both content
  // and order.
  static Strings found(const WirelessDeviceSearchViewModel& m) {
    Strings out;
    for (const auto& e : m.searchResultDeviceList()) out.push_back(codeOf(e));
    return out;
  }
};

TEST_F(WirelessDeviceSearchViewModelTest, OnlyTheAnswerToTheLatestTextIsKept) {
  WirelessDeviceSearchViewModel model;
  int notified = 0;
  model.addListener([&] { ++notified; });
  // Held calls wait in a list until the test answers them by index, which lets it choose the order
  // of the answers.
  plugin.heldMethods = {"search"};
  model.search("8");
  model.search("88");
  model.search("A1 e");
  clock.flush();
  ASSERT_EQ(plugin.heldCount(), 3u);
  // The latest answer first, then the two older ones arrive late.
  plugin.answerHeld(2);
  clock.flush();
  EXPECT_EQ(found(model), Strings{"888802"});
  EXPECT_EQ(notified, 1);
  // The list shrinks with each answer, so index 0 is used twice: first for "8", then for "88".
  plugin.answerHeld(0);
  plugin.answerHeld(0);
  clock.flush();
  EXPECT_EQ(found(model), Strings{"888802"});
  EXPECT_EQ(notified, 1) << "answers to older texts change nothing";
  EXPECT_EQ(model.key(), "A1 e");

  // Clearing empties the results at once, without asking the plugin.
  plugin.heldMethods.clear();
  // The count is taken before clearing, so an unwanted lookup would show up as a difference.
  const size_t asked = callsOf("search").size();
  model.search("");
  EXPECT_TRUE(model.searchResultDeviceList().empty());
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(callsOf("search").size(), asked);

  // An answer without rooms empties them too.
  model.search("A1");
  clock.flush();
  EXPECT_EQ(found(model).size(), 3u);
  model.search("zz");
  clock.flush();
  EXPECT_TRUE(model.searchResultDeviceList().empty());
  // One for "A1 e", one for clearing, one for "A1" and one for "zz". The two outdated answers
  // added none.
  EXPECT_EQ(notified, 4);
}

TEST_F(WirelessDeviceSearchViewModelTest, FoundRoomsAreMarkedWhenAlreadyChosenAndHaveTheirOwnIds) {
  // The main room has to be set before the search, because the results are compared with the rooms
  // already chosen.
  vm().codeInputChange("888888");
  clock.flush();
  ASSERT_EQ(vm().mainScreen.tpCode, "888888");
  WirelessDeviceSearchViewModel model;
  model.search("A1");
  clock.flush();
  ASSERT_EQ(found(model), (Strings{"888888", "888801", "888802"}));
  const auto& rooms = model.searchResultDeviceList();
  EXPECT_TRUE(rooms[0]->hasAdded) << "the main room";
  EXPECT_FALSE(rooms[1]->hasAdded);
  EXPECT_FALSE(rooms[2]->hasAdded);
  EXPECT_NE(rooms[0]->id, rooms[1]->id);
  EXPECT_EQ(rooms[2]->getTitleName(), "A1 east");
  EXPECT_EQ(rooms[1]->getTitleName(), "A1\xEF\xBC\x88Tower\xEF\xBC\x89");
  // A found room starts with no cast state of its own. Being chosen already shows in hasAdded
  // alone, even for the main room.
  for (const auto& r : rooms) EXPECT_FALSE(r->isSelected || r->isSuccess || r->isRetry || r->isMainScreen);
}

TEST_F(WirelessDeviceSearchViewModelTest, ADisposedOrGoneModelTakesLateAnswersQuietly) {
  plugin.heldMethods = {"search"};
  WirelessDeviceSearchViewModel model;
  int notified = 0;
  model.addListener([&] { ++notified; });
  model.search("A1");
  // Disposing comes before the answer, so the answer meets a model that still exists but must no
  // longer call its listeners.
  model.dispose();
  plugin.answerHeld(0);
  clock.flush();
  EXPECT_EQ(found(model).size(), 3u) << "the results still change";
  EXPECT_EQ(notified, 0);

  // A model gone before its answer is not touched.
  auto gone = std::make_unique<WirelessDeviceSearchViewModel>();
  gone->search("B2");
  gone.reset();
  plugin.answerHeld(0);
  clock.flush();
  EXPECT_EQ(plugin.heldCount(), 0u);
}

}  // namespace
