/*
 * Checks how a catalogue is loaded, which group wins a lookup, and what remains after a load that
 * fails. All tests work on the one shared manager, so each has to leave it empty for the next.
 */
#include "app/workstatus/status_emotion_manager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/workstatus/work_status_data_error.h"

namespace {

using Json = nlohmann::ordered_json;

// The base is put straight in front of the file name, so it needs its own slash: "r/" and "a.png"
// give "r/a.png".
Json group(const std::string& base, Json list) {
  return Json{{"baseLocalPath", base}, {"list", std::move(list)}};
}

Json emoji(const std::string& id, const std::string& file, const std::string& sort) {
  return Json{{"id", id}, {"fileName", file}, {"sort", sort}, {"name", id}};
}

class StatusEmotionManagerTest : public ::testing::Test {
 protected:
  // Loading an empty object clears all four lists; without this, the emoji of one test would
  // answer lookups in the next.
  ~StatusEmotionManagerTest() override { manager.setData(Json::object()); }
  StatusEmotionManager& manager = StatusEmotionManager::getInstance();
};

TEST_F(StatusEmotionManagerTest, AnEmptyCatalogueGivesTheFallbackForEveryId) {
  manager.setData(Json::object());
  EXPECT_TRUE(manager.allEmojiList().empty());
  for (const char* id : {"ws01", "0", "", "x"})
    EXPECT_EQ(manager.getIconPathById(id), kFallbackEmojiPath) << id;
}

TEST_F(StatusEmotionManagerTest, LooksUpEveryGroupRecommendedFirst) {
  // The recommended items are given with sorts 3, 1, 2 and must come out as ws01, ws03, ws02. ws02
  // is also in the deleted group, so the lookup has two candidates and must take "r/b.png".
  manager.setData(Json{
      {"recommend",
       group("r/", Json::array({emoji("ws02", "b.png", "3"), emoji("ws01", "a.png", "1"),
                                emoji("ws03", "c.png", "2")}))},
      {"default_emotion", group("d/", Json::array({emoji("ws09", "z.png", "1")}))},
      {"deleted_emotion",
       group("x/", Json::array({emoji("ws02", "old.png", "1"), emoji("ws07", "gone.png", "1")}))}});
  std::vector<std::string> order;
  for (const auto& e : manager.recommendList) order.push_back(e.iconId);
  EXPECT_EQ(order, (std::vector<std::string>{"ws01", "ws03", "ws02"}));
  struct Case {
    const char* id;
    const char* path;
  } cases[] = {{"0", "r/a.png"},    {"ws01", "r/a.png"},    {"ws02", "r/b.png"},
               {"ws09", "d/z.png"}, {"ws07", "x/gone.png"}, {"ws99", kFallbackEmojiPath}};
  for (const auto& c : cases) EXPECT_EQ(manager.getIconPathById(c.id), c.path) << c.id;
  // The joined list keeps both entries of ws02: 3 + 1 + 2 = 6.
  EXPECT_EQ(manager.allEmojiList().size(), 6u);
}

TEST_F(StatusEmotionManagerTest, RefusesGroupsThatAreNoObjectsBeforeChangingAnything) {
  manager.setData(Json{{"recommend", group("r/", Json::array({emoji("a", "a.png", "1")}))}});
  // The recommended group here is valid but empty. Had loading begun before the bad group was
  // seen, the list would now have 0 items instead of 1.
  EXPECT_THROW(manager.setData(Json{{"recommend", group("", Json::array())},
                                    {"deleted_recommend", Json::array()}}),
               WorkStatusDataError);
  EXPECT_EQ(manager.recommendList.size(), 1u);
}

TEST_F(StatusEmotionManagerTest, ABadGroupStopsTheLoadingThereWithThatGroupEmpty) {
  manager.setData(Json{{"default_emotion", group("d/", Json::array({emoji("b", "b.png", "1")}))}});
  // The default item has only an id and does not read. The recommended group comes before it and
  // keeps its new item, while the earlier item "b" of the default group is gone.
  EXPECT_THROW(
      manager.setData(Json{{"recommend", group("r/", Json::array({emoji("a", "a.png", "1")}))},
                           {"default_emotion", group("d/", Json::array({Json{{"id", "b"}}}))}}),
      WorkStatusDataError);
  EXPECT_EQ(manager.recommendList.size(), 1u);
  EXPECT_TRUE(manager.defaultList.empty());
}

}  // namespace
