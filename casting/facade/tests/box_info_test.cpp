#include "casting/facade/box_info.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/defaults/property_list.h"

namespace casting {
namespace {

TEST(BoxInfoTest, FillingFromAReplyReplacesEveryField) {
  auto box = BKBoxInfo::instance();
  EXPECT_EQ(box->tag, 0);
  EXPECT_FALSE(box->tpCode || box->clientIP || box->roomName);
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
  list.removeInfo(a);
  EXPECT_EQ(list.arrBoxInfo(), (std::vector<BKBoxInfoMgr::Box>{b, c}));
  EXPECT_EQ(list.findBoxInfoByCode("abc"), b);
  list.removeAll();
  EXPECT_TRUE(list.arrBoxInfo().empty());
}

TEST(PreferencesTest, RecordIdsStayUntilClearedAndDifferWhenDrawnTogether) {
  BKPreferencesMgr store;
  EXPECT_EQ(store.sdkVersion, "2.5.3;2.5.8");
  EXPECT_FALSE(store.serverAddr);
  const std::string first = store.recordID();
  EXPECT_EQ(first.size(), 11u);
  EXPECT_EQ(first.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
  EXPECT_EQ(store.recordID(), first);
  store.setRecordID(std::nullopt);
  EXPECT_NE(store.recordID(), first);
  // Within one second too: a hundred draws, a hundred ids.
  std::set<std::string> ids;
  for (int i = 0; i < 100; ++i) ids.insert(BKPreferencesMgr::generateRandomNumber());
  EXPECT_EQ(ids.size(), 100u);
}

}  // namespace
}  // namespace casting
