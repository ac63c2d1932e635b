/*
 * Checks that a card map naming no resource folder gets one under "engine_res_path". The tests go
 * from the inside out: the real folder on disk first, then the function that fills in a JSON map,
 * then whole routes whose "data" parameter carries such a map. routeData() writes that parameter
 * and mapOf() reads it back, so changed routes are compared by the map they carry, while untouched
 * ones are compared as text.
 */
#include "platform/host/card_resources.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFileInfo>
#include <QUrl>

namespace devhost {
namespace {

using json = nlohmann::ordered_json;

// Base64 can hold "+", "/" and "=", so it is percent-encoded as well: a closing "=" becomes "%3D".
std::string routeData(const json& map) {
  return QUrl::toPercentEncoding(QByteArray::fromStdString(map.dump()).toBase64()).toStdString();
}

// The card map of a route's "data" parameter, decoded as the App's router
// reads it.
json mapOf(const std::string& route) {
  // The 5 added below is the length of "data=". A route without the parameter gives a null map,
  // which equals none of the expected ones.
  const auto at = route.find("data=");
  if (at == std::string::npos) return json();
  std::string value = route.substr(at + 5);
  // Without a "&" or "#" the search gives npos, and substr() then keeps the whole rest.
  value = value.substr(0, value.find_first_of("&#"));
  // The last argument turns exceptions off: text that is no JSON gives a discarded value, so a
  // broken route fails the comparison and does not throw.
  return json::parse(
      QByteArray::fromBase64(QByteArray::fromPercentEncoding(QByteArray::fromStdString(value)))
          .toStdString(),
      nullptr, false);
}

TEST(CardResourcesTest, TheFolderIsTheAppsCardAssets) {
  const QString dir = QString::fromStdString(cardResourceDir());
  EXPECT_TRUE(dir.endsWith("/dynamic_card")) << dir.toStdString();
  EXPECT_TRUE(QFileInfo(dir + "/images/dc_image_placeholder.svg").isFile()) << dir.toStdString();
  EXPECT_TRUE(QFileInfo(dir + "/themes").isDir()) << dir.toStdString();
  EXPECT_TRUE(QFileInfo(dir + "/views").isDir()) << dir.toStdString();
}

TEST(CardResourcesTest, EachCardThatNamesNoFolderGetsIt) {
  const json chat{{"chat_type", 1}};
  struct Case {
    const char* name;
    json given;
    json expected;
  };
  // ordered_json keeps its members in insertion order and compares them in that order, so the
  // expected maps have "engine_res_path" last, where a newly added member goes.
  const Case cases[] = {
      {"a card list: each of its cards",
       {{"msg_unique_key", "k"}, {"chat_info", chat}, {"card_info", {{{"msg", "a"}}, {{"msg", "b"}}}}},
       {{"msg_unique_key", "k"},
        {"chat_info", chat},
        {"card_info",
         {{{"msg", "a"}, {"engine_res_path", "/res"}}, {{"msg", "b"}, {"engine_res_path", "/res"}}}}}},
      {"a card that names its own keeps it, also an empty one",
       {{"card_info", {{{"engine_res_path", "/mine"}}, {{"engine_res_path", ""}}, {{"msg", "c"}}}}},
       {{"card_info",
         {{{"engine_res_path", "/mine"}},
          {{"engine_res_path", ""}},
          {{"msg", "c"}, {"engine_res_path", "/res"}}}}}},
      {"a single card", {{"msg_unique_key", "k"}, {"msg", "m"}},
       {{"msg_unique_key", "k"}, {"msg", "m"}, {"engine_res_path", "/res"}}},
      {"a card of a business type is one card, whatever it holds",
       {{"business_type", 6}, {"card_info", json::array()}},
       {{"business_type", 6}, {"card_info", json::array()}, {"engine_res_path", "/res"}}},
      {"a single card naming its own", {{"engine_res_path", "/mine"}}, {{"engine_res_path", "/mine"}}},
      {"no map", json::array({1, 2}), json::array({1, 2})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withCardResourceDir(c.given, "/res"), c.expected) << c.name;
  }
}

TEST(CardResourcesTest, ACardRouteGetsTheFolderInItsData) {
  const json card{{"msg_unique_key", "k"},
                  {"chat_info", {{"chat_type", 1}}},
                  {"card_info", {{{"msg", "<msg/>"}, {"template", "<t/>"}, {"dynamic_content", json::object()}}}}};
  json expected = card;
  // The folder belongs to the card inside "card_info", not to the map around it.
  expected["card_info"][0]["engine_res_path"] = "/res";

  const std::string route = cardRouteWithResourceDir("DynamicCard?data=" + routeData(card), "/res");
  // rfind() with position 0 can match at the very start alone, which makes it a test for the
  // prefix.
  ASSERT_EQ(route.rfind("DynamicCard?data=", 0), 0u) << route;
  EXPECT_EQ(mapOf(route), expected);
  // The README's form: its "+" written %2B, the rest of the Base64 as it is.
  std::string readme = QByteArray::fromStdString(card.dump()).toBase64().toStdString();
  // The search goes on from the replaced spot. "%2B" has no "+" in it, so the loop moves forward
  // and ends.
  for (size_t at = readme.find('+'); at != std::string::npos; at = readme.find('+', at))
    readme.replace(at, 1, "%2B");
  EXPECT_EQ(mapOf(cardRouteWithResourceDir("DynamicCard?data=" + readme, "/res")), expected);
  // The route's other parameters stay where they were, and so does a fragment.
  const std::string more =
      cardRouteWithResourceDir("DynamicCard?x=1&data=" + routeData(card) + "&y=2#top", "/res");
  EXPECT_EQ(more.rfind("DynamicCard?x=1&data=", 0), 0u) << more;
  EXPECT_NE(more.find("&y=2#top"), std::string::npos) << more;
  EXPECT_EQ(mapOf(more), expected);
}

TEST(CardResourcesTest, OtherRoutesAndDataThatIsNoCardMapAreLeftToTheApp) {
  // The one card here names its own folder, so there is nothing to fill in.
  json named{{"msg_unique_key", "k"}, {"card_info", {{{"engine_res_path", "/mine"}}}}};
  const std::string given[] = {
      "DynamicCard",
      "DynamicCard?data=",
      "DynamicCard?data=not*base64!",
      "DynamicCard?data=bm90IGpzb24geyA=",  // "not json { "
      "DynamicCard?data=WzEsMl0=",          // "[1,2]"
      "DynamicCard?data=" + routeData(named),
      "/IMMainWindow?data=" + routeData(json{{"msg_unique_key", "k"}}),
      "ConfPreparePage",
  };
  // Compared as text: a route with nothing to add must come back unchanged, not decoded and
  // encoded again. The "/IMMainWindow" entry carries a fitting map, but its page is another one.
  for (const std::string& route : given) EXPECT_EQ(cardRouteWithResourceDir(route, "/res"), route);
}

}  // namespace
}  // namespace devhost
