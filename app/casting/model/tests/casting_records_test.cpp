/*
 * Checks the lookup answer, the list entry built from one of its boxes, the main screen's code
 * match and the key of a cast request. Most cases start from box(), wrap the record in a
 * WirelessDeviceItemEntity and compare identity, status, title or rebuild keys. Identity rests on
 * the cast code alone, while the rebuild keys also follow what a row shows, so the two are tested
 * apart. The rebuild-key test changes one entry step by step, and its later checks depend on the
 * earlier changes.
 */
#include <gtest/gtest.h>

#include <unordered_map>
#include <unordered_set>

#include "app/casting/model/cast_request.h"
#include "app/casting/model/casting_enums.h"
#include "app/casting/model/search_result_entity.h"
#include "app/casting/model/wireless_device_item_entity.h"

namespace {

using Json = nlohmann::ordered_json;

// The defaults give a box that reads as READY, in room A1 and without an office. Passing
// std::nullopt as the status makes a box that has none.
SearchResultItemData box(std::string code, std::optional<std::string> status = "2",
                         std::string room = "A1", std::optional<std::string> office = std::nullopt) {
  SearchResultItemData d;
  d.tpCode = std::move(code);
  d.boxStatus = std::move(status);
  d.roomName = std::move(room);
  d.officeName = std::move(office);
  return d;
}

// Kinds are converted where they can be: the text "1" becomes the integer 1 for status, and the
// number 2 becomes the text "2" for box_status. The missing key reads as an empty text.
TEST(SearchResultEntityTest, ReadsThePluginsAnswerLeniently) {
  const auto e = SearchResultEntity::fromJson(Json::parse(
      R"({"message":"ok","status":"1","result":[{"tp_code":"888888","box_status":2,"room_name":"A1",)"
      R"("lan_ip":"10.0.0.7"},null,"x"]})"));
  EXPECT_EQ(e.message, "ok");
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.key, "");
  ASSERT_TRUE(e.result);
  ASSERT_EQ(e.result->size(), 2u) << "null skipped, a text read as an empty record";
  EXPECT_EQ((*e.result)[0].tpCode, "888888");
  EXPECT_EQ((*e.result)[0].boxStatus, "2");
  EXPECT_EQ((*e.result)[0].lanIp, "10.0.0.7");
  EXPECT_FALSE((*e.result)[1].tpCode);
  // The record writes its seven keys in a fixed alphabetical order, with null for those it lacks,
  // whatever order they were read in.
  EXPECT_EQ((*e.result)[0].toJson().dump(),
            R"({"area_name":null,"box_status":"2","floor_name":null,"lan_ip":"10.0.0.7",)"
            R"("office_name":null,"room_name":"A1","tp_code":"888888"})");

  // Members of the wrong kind read as absent; the record never fails.
  for (const char* text : {R"({"result":{"tp_code":"1"},"status":1.5,"key":"k"})", "[]", "null", "7"}) {
    // In the first text the result is a map instead of a list and 1.5 is no integer, so both are
    // absent. The other three texts are not maps at all.
    const auto odd = SearchResultEntity::fromJson(Json::parse(text));
    EXPECT_FALSE(odd.result) << text;
    EXPECT_FALSE(odd.status) << text;
  }
  EXPECT_EQ(SearchResultEntity::fromJson(Json::parse(R"({"key":"k"})")).key, "k");
}

TEST(WirelessDeviceItemEntityTest, EntriesAreTheSameBoxByCastCode) {
  WirelessDeviceItemEntity a(box("123456", "2"));
  WirelessDeviceItemEntity b(box("123456", "5", "Other"));
  // b differs from a in status, room and three flags, so equality can come from the code alone.
  b.isSelected = b.isSuccess = b.isMainScreen = true;
  WirelessDeviceItemEntity c(box("654321"));
  EXPECT_EQ(a, b) << "the flags and the other members do not count";
  EXPECT_EQ(std::hash<WirelessDeviceItemEntity>{}(a), std::hash<WirelessDeviceItemEntity>{}(b));
  EXPECT_FALSE(a == c);
  EXPECT_EQ(WirelessDeviceItemEntity(), WirelessDeviceItemEntity()) << "two entries without a box";
  EXPECT_FALSE(WirelessDeviceItemEntity() == a);
  // a and b fall together, leaving one entry for 123456 and one for 654321. This needs equal
  // entries to have equal hashes.
  EXPECT_EQ(std::unordered_set<WirelessDeviceItemEntity>({a, b, c}).size(), 2u);
  // The counter runs on through the whole process, so the test can rely on the order of the ids
  // but not on their values.
  EXPECT_LT(a.id, b.id) << "each entry takes the next id";
  EXPECT_LT(b.id, c.id);

  // The text leaves out id and searchText, so it stays the same however many entries were made
  // before.
  EXPECT_EQ(b.toString(),
            R"(WirelessDeviceItemEntity{searchResultItemData: SearchResultItemData{"area_name":null,)"
            R"("box_status":"5","floor_name":null,"lan_ip":null,"office_name":null,"room_name":"Other",)"
            R"("tp_code":"123456"}, isSelected: true, hasAdded: false, isSuccess: true, isRetry: false, )"
            R"(isMainScreen: true})");
}

TEST(WirelessDeviceItemEntityTest, StatusAndTitleComeFromTheBox) {
  // The whole text has to match: "22" is OFFLINE although it begins with "2". Empty and absent
  // statuses end there too.
  const std::pair<std::optional<std::string>, DeviceStatus> statuses[] = {
      {"2", DeviceStatus::READY},   {"4", DeviceStatus::BUSY},    {"5", DeviceStatus::BUSY},
      {"1", DeviceStatus::OFFLINE}, {"3", DeviceStatus::OFFLINE}, {"0", DeviceStatus::OFFLINE},
      {"", DeviceStatus::OFFLINE},  {"22", DeviceStatus::OFFLINE}, {std::nullopt, DeviceStatus::OFFLINE}};
  for (const auto& [text, status] : statuses) {
    EXPECT_EQ(WirelessDeviceItemEntity::parseSdkStatus(text), status) << text.value_or("none");
    // Goes through the entry as well, which turns an absent status into an empty text before
    // parsing it.
    EXPECT_EQ(WirelessDeviceItemEntity(box("1", text)).getDeviceStatus(), status) << text.value_or("none");
  }
  EXPECT_EQ(WirelessDeviceItemEntity().getDeviceStatus(), DeviceStatus::OFFLINE);
  EXPECT_EQ(toString(DeviceStatus::BUSY), "DeviceStatus.BUSY");
  EXPECT_EQ(toString(MainDeviceQueryState::FAIL), "MainDeviceQueryState.FAIL");
  EXPECT_EQ(toString(CastBtnState::CAST_CANCEL), "CastBtnState.CAST_CANCEL");

  EXPECT_EQ(WirelessDeviceItemEntity(box("1", "2", "A1", "Tower")).getTitleName(), "A1（Tower）");
  // An empty office counts as none, so no empty parentheses are shown.
  EXPECT_EQ(WirelessDeviceItemEntity(box("1", "2", "A1", "")).getTitleName(), "A1");
  EXPECT_EQ(WirelessDeviceItemEntity(box("1", "2", "A1")).getTitleName(), "A1");
  EXPECT_EQ(WirelessDeviceItemEntity().getTitleName(), "");
}

TEST(WirelessDeviceItemEntityTest, RebuildKeysChangeWithWhatTheRowShows) {
  WirelessDeviceItemEntity e(box("123456", "2", "A1", "Tower"));
  const size_t k1 = e.identify1HashCode(), k2 = e.identify2HashCode(), k3 = e.identify3HashCode(),
               k4 = e.identify4HashCode();
  // The tick enters the second key and leaves the first and third as they were.
  e.isSelected = true;
  EXPECT_EQ(e.identify1HashCode(), k1);
  EXPECT_NE(e.identify2HashCode(), k2);
  EXPECT_EQ(e.identify3HashCode(), k3);
  // A pending add that starts casting turns both flags over at once.
  e.isRetry = true;
  // With waiting on and casting off the last two steps add 1237 * 31 + 1231 = 39578; after the
  // turn they add 1231 * 31 + 1237 = 39398. A plain sum would be 2468 both times and would miss
  // the change.
  const size_t pending = e.identify4HashCode();
  EXPECT_NE(pending, k4);
  e.isRetry = false;
  e.isSuccess = true;
  EXPECT_NE(e.identify4HashCode(), pending) << "waiting off and casting on is a change";
  EXPECT_NE(e.identify3HashCode(), k3);
  // "2" to "5" turns READY into BUSY. The key takes the translated status, so a step from "4" to
  // "5" would leave it unchanged.
  e.searchResultItemData->boxStatus = "5";
  EXPECT_NE(e.identify1HashCode(), k1) << "the status is part of every key";
  // Another entry for the same box differs in its id only.
  WirelessDeviceItemEntity twin(box("123456", "5", "A1", "Tower"));
  // Brings the twin to the state e has by now, status "5" and casting, so that the id is the one
  // difference left for the fourth key.
  twin.isSuccess = true;
  EXPECT_EQ(twin.identify3HashCode(), e.identify3HashCode());
  EXPECT_NE(twin.identify4HashCode(), e.identify4HashCode());
}

TEST(MainScreenTest, OnlySixCharacterCodesMatch) {
  MainScreen screen;
  screen.type = MainScreen::kResolved;
  screen.tpCode = "12345";
  // The box's code differs from the typed one, so the checks can tell which of the two matched.
  screen.device = std::make_shared<WirelessDeviceItemEntity>(box("654321"));
  EXPECT_FALSE(screen.matchCode("12345")) << "equal, but five characters";
  EXPECT_FALSE(screen.matchCode(""));
  EXPECT_TRUE(screen.matchCode("654321")) << "the box's code";
  screen.tpCode = "111111";
  EXPECT_TRUE(screen.matchCode("111111"));
  EXPECT_FALSE(screen.matchCode("222222"));
  // Without a box the typed code, now 111111, is the only one left to compare.
  screen.device.reset();
  EXPECT_FALSE(screen.matchCode("654321"));
}

TEST(CastRequestTest, RequestsAreKeyedByCastCodeAlone) {
  const CastRequest mirror{"888888", 0, true, false};
  const CastRequest extend{"888888", 1, true, true};
  EXPECT_EQ(mirror, extend);
  EXPECT_EQ(std::hash<CastRequest>{}(mirror), std::hash<CastRequest>{}(extend));
  EXPECT_FALSE(mirror == (CastRequest{"777777"}));
  // A state event finds the pending call through a request made from its code.
  std::unordered_map<CastRequest, int> pending{{extend, 1}};
  // The lookup request is made from the code alone and the stored one with further members.
  // Finding it needs both the hash and the equality to pass over those.
  EXPECT_EQ(pending.count(CastRequest{"888888"}), 1u);
}

}  // namespace
