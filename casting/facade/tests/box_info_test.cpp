/*
 * Checks how a box record is filled from a server reply, how the record list looks up and removes
 * entries, and how the preferences store hands out its record id. One record is filled with
 * nothing, then with a full reply, then with a sparse one, so stale values from one step would
 * show in the next. List checks turn on pointer identity against equal content. The id checks
 * depend on the wall clock, because ids drawn within one second are expected to be equal.
 */
#include "casting/facade/box_info.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/defaults/property_list.h"

namespace casting {
namespace {

TEST(BoxInfoTest, FillingFromAReplyReplacesEveryField) {
  auto box = BKBoxInfo::instance();
  EXPECT_EQ(box->tag, 0);
  EXPECT_FALSE(box->tpCode || box->clientIP || box->roomName);
  // A null reply is accepted; on a fresh record it must leave the code unset.
  box->fillModelWithData(nullptr);
  EXPECT_FALSE(box->tpCode);

  defaults::Value full = defaults::Value::dict();
  full.set("tp_code", "Ab12");
  full.set("lan_ip", "10.0.0.7");
  full.set("box_status", "3");
  full.set("port", "8090");
  full.set("room_name", "Oak");
  box->fillModelWithData(&full);
  EXPECT_EQ(box->tpCode, "Ab12");
  EXPECT_EQ(box->clientIP, "10.0.0.7");
  EXPECT_EQ(box->boxStatus, 3);
  EXPECT_EQ(box->port, 8090u);
  EXPECT_EQ(box->roomName, "Oak");

  // The record still holds the full reply here. Missing keys and values of the wrong type must
  // clear a field rather than keep "Oak" or 8090. The room name ends as an empty text, not as
  // unset, when the reply holds a number.
  defaults::Value sparse = defaults::Value::dict();
  sparse.set("tp_code", nullptr);
  sparse.set("room_name", 42);
  sparse.set("port", defaults::Value::dict());
  box->fillModelWithData(&sparse);
  EXPECT_FALSE(box->tpCode);
  EXPECT_FALSE(box->clientIP);
  EXPECT_EQ(box->boxStatus, 0);
  EXPECT_EQ(box->port, 0u);
  EXPECT_EQ(box->roomName, "");
}

TEST(BoxInfoTest, ListFindsTheFirstExactMatchAndRemovesByIdentity) {
  BKBoxInfoMgr list;
  auto a = BKBoxInfo::instance(), b = BKBoxInfo::instance(), c = BKBoxInfo::instance();
  a->tpCode = b->tpCode = "abc";
  a->clientIP = "10.0.0.1";
  b->clientIP = "10.0.0.2";
  list.addInfo(a);
  list.addInfo(nullptr);
  list.addInfo(b);
  list.addInfo(c);
  list.addInfo(a);
  // Five calls leave four entries: the null is dropped, while the second a is kept as a duplicate.
  ASSERT_EQ(list.arrBoxInfo().size(), 4u);
  EXPECT_EQ(list.findBoxInfoByCode("abc"), a);
  EXPECT_FALSE(list.findBoxInfoByCode("ABC"));
  EXPECT_FALSE(list.findBoxInfoByCode(""));
  EXPECT_FALSE(list.findBoxInfoByCode(std::nullopt));
  EXPECT_EQ(list.findBoxInfoByIP("10.0.0.2"), b);
  // A record with the same content is not that record.
  auto twin = std::make_shared<BKBoxInfo>(*a);
  list.removeInfo(twin);
  list.removeInfo(nullptr);
  EXPECT_EQ(list.arrBoxInfo().size(), 4u);
  // One call takes out both entries of a, so the next look-up of "abc" falls through to b.
  list.removeInfo(a);
  EXPECT_EQ(list.arrBoxInfo(), (std::vector<BKBoxInfoMgr::Box>{b, c}));
  EXPECT_EQ(list.findBoxInfoByCode("abc"), b);
  list.removeAll();
  EXPECT_TRUE(list.arrBoxInfo().empty());
}

TEST(PreferencesTest, RecordIdsStayUntilClearedAndRepeatWithinOneSecond) {
  BKPreferencesMgr store;
  EXPECT_EQ(store.sdkVersion, "2.5.3;2.5.8");
  EXPECT_FALSE(store.serverAddr);
  const std::string first = store.recordID();
  EXPECT_EQ(first.size(), 11u);
  EXPECT_EQ(first.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
  EXPECT_EQ(store.recordID(), first);
  // Cleared and read again within the second of a draw: the same id.
  bool sameSecond = false;
  std::string drawn;
  // The clock may tick between the two draws, so an attempt counts only if it began and ended in
  // the same second.
  for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
    const std::time_t before = std::time(nullptr);
    drawn = BKPreferencesMgr::generateRandomNumber();
    store.setRecordID(std::nullopt);
    const std::string again = store.recordID();
    if (std::time(nullptr) != before) continue;
    sameSecond = true;
    EXPECT_EQ(again, drawn);
  }
  ASSERT_TRUE(sameSecond);
  // In a later second, a new one.
  const std::time_t drawnAt = std::time(nullptr);
  while (std::time(nullptr) == drawnAt) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  store.setRecordID(std::nullopt);
  EXPECT_NE(store.recordID(), drawn);
}

}  // namespace
}  // namespace casting
