// The menu row record read from its map and the entry lists of the menus.
#include "app/meeting/bars/conf_menu_item.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// Feeds JSON literals to the record and entry readers and compares the fields, kinds and maps that
// come out. ConfMenuItem::fromMap covers defaults, filled keys, the round trip through toMap and
// the refusal of wrongly typed values. ConfMenuEntry::listFrom and fromValue cover how an element
// becomes a row, a divider or nothing. The cases share no state, so they may run in any order.
TEST(ConfMenuItemTest, AMapFillsTheKeysItHoldsAndKeepsTheDefaults) {
  const ConfMenuItem plain = ConfMenuItem::fromMap(Json::object());
  EXPECT_EQ(plain.desc, "");
  EXPECT_FALSE(plain.check || plain.showCheck || plain.containSpace || plain.showDot ||
               plain.showToolTip);
  EXPECT_TRUE(plain.enable);
  EXPECT_EQ(plain.textColorARGB, 0xFFFFFFFFu);
  EXPECT_TRUE(plain.value.is_null());

  const ConfMenuItem full = ConfMenuItem::fromMap(Json::parse(
      R"({"type":0,"desc":"Mic","check":true,"showCheck":true,"containSpace":true,"tag":"input",
          "enable":false,"textColorARGB":4294901760,"value":{"id":3},"showDot":true,"extra":1})"));
  EXPECT_EQ(full.desc, "Mic");
  EXPECT_TRUE(full.check && full.showCheck && full.containSpace && full.showDot);
  EXPECT_FALSE(full.enable);
  EXPECT_EQ(full.tag, "input");
  // 4294901760 is 0xFFFF0000: opaque alpha and full red, above the range of a signed 32-bit
  // integer, so the reader must take it as unsigned.
  EXPECT_EQ(full.textColorARGB, 0xFFFF0000u);
  EXPECT_EQ(full.value, (Json{{"id", 3}}));
  // Compared as maps, so a key that toMap wrote and fromMap failed to read would show up here.
  EXPECT_EQ(ConfMenuItem::fromMap(full.toMap()).toMap(), full.toMap());
  // A negative integer is the same 32 bits.
  EXPECT_EQ(ConfMenuItem::fromMap(Json{{"textColorARGB", -65536}}).textColorARGB, 0xFFFF0000u);
}

TEST(ConfMenuItemTest, AKeyOfAnotherKindIsAFormatError) {
  for (const char* bad : {R"({"desc":1})", R"({"check":"true"})", R"({"tag":null})",
                          R"({"enable":0})", R"({"textColorARGB":1.5})", R"({"showDot":[]})",
                          R"("row")"}) {
    EXPECT_THROW(ConfMenuItem::fromMap(Json::parse(bad)), ConfMenuItemFormatError) << bad;
  }
}

TEST(ConfMenuItemTest, EntriesAreRowsDividersOrNothing) {
  const auto entries = ConfMenuEntry::listFrom(
      Json::parse(R"([{"type":0,"desc":"A"},{"type":1},"text",7,null])"));
  std::vector<ConfMenuEntry::Kind> kinds;
  for (const auto& e : entries) kinds.push_back(e.kind);
  using K = ConfMenuEntry::Kind;
  // Elements that are not maps still take a place in the list, so five inputs give five entries
  // and the indexes stay aligned.
  EXPECT_EQ(kinds, (std::vector<K>{K::item, K::divider, K::empty, K::empty, K::empty}));
  EXPECT_EQ(entries[0].item.desc, "A");
  EXPECT_TRUE(ConfMenuEntry::listFrom(Json::object()).empty());
  EXPECT_EQ(confMenuDividerMap(), (Json{{"type", 1}}));
  // A map's "type" indexes the kinds: missing, of another kind or out of
  // them, the entry does not read.
  for (const char* bad : {R"({"type":2})", R"({"desc":"no type"})", R"({"type":"0"})",
                          R"({"type":-1})"}) {
    EXPECT_THROW(ConfMenuEntry::fromValue(Json::parse(bad)), ConfMenuItemFormatError) << bad;
  }
}

}  // namespace
