/*
 * Checks the exact JSON text that the config, graph, permission and command builders produce. Most
 * cases compare the output as a string, so key order and number form count as much as the values.
 * The config cases also cover which refusal comes first when several things are missing. Where
 * only the order or a few values matter, the output is parsed into ordered_json and looked up by
 * key or position.
 */
#include "app/meeting/channels/rezizodivi_wrapper/zk_rtc_rezizodivi_builders.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Holds every key the refusal cases look for, but no nickname, annotate flag or render keys: those
// the builder must add itself.
const char* kInfo =
    R"({"rezizodiviId":"wb1","localUserName":"7","sponsorUserName":"8","roomId":9,)"
    R"("confId":"c9","confUserId":"u7","devType":1})";

TEST(RezizOdiviConfigTest, WritesTheTuningKeysThenTheEngineInformationThenOurs) {
  const std::string config = ZKRtcRezizOdiviConfigBuilder().config(kInfo, "Ann", false);
  // The text has three runs: 18 tuning keys, the 7 keys of kInfo in their given order, then the 4
  // keys the builder adds. A tuning value that changed from 8.0 to 8 would fail here, although the
  // two are equal as numbers.
  EXPECT_EQ(config,
            R"({"PickShapeMargin":8.0,"TouchMistake":3.0,"IndicateNameMaxLength":5,)"
            R"("BSplineSmoothing":0.5,"BSplineStreamline":0.5,"StylusSimulatePressure":false,)"
            R"("StylusThinning":0.72,"StylusSmoothing":0.5,"StylusStreamline":0.5,)"
            R"("StylusTaperStart":0.0,"StylusTaperEnd":0.0,"EditorWidth":400,)"
            R"("EditorCursorColor":"#3377FF","DebugStrokeWidth":6.0,"DebugPickShape":false,)"
            R"("TranslucentPainting":false,"DisableOpenGLOnWindows":false,"DisableMSAA":false,)"
            R"("rezizodiviId":"wb1","localUserName":"7","sponsorUserName":"8","roomId":9,)"
            R"("confId":"c9","confUserId":"u7","devType":1,"localUserNickname":"Ann",)"
            R"("annotate":false,"bIsFrontRender":true,"renderFps":30})");
}

TEST(RezizOdiviConfigTest, AnEngineKeyOfOursKeepsItsPlaceAndTakesOurValue) {
  // Two keys collide on purpose: annotate, which the builder writes itself and which stands first
  // here, and TouchMistake, which is also a tuning key.
  const std::string info = R"({"annotate":"x","rezizodiviId":"wb1","localUserName":"7",)"
                           R"("sponsorUserName":"8","roomId":9,"confId":"c","confUserId":"u",)"
                           R"("devType":1,"TouchMistake":9})";
  // ordered_json keeps the order of the text. The plain json type sorts its keys, which would make
  // the positions checked below meaningless.
  const auto j = nlohmann::ordered_json::parse(
      ZKRtcRezizOdiviConfigBuilder().config(info, "Ann", true));
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys[1], "TouchMistake");
  EXPECT_EQ(j["TouchMistake"], 9);
  // Positions 0 to 17 are the tuning keys, so 18 is the first key of info. The builder replaced
  // "x" with true without moving the key to the end.
  EXPECT_EQ(keys[18], "annotate");
  EXPECT_EQ(j["annotate"], true);
  // 18 tuning keys, 8 new ones from info (TouchMistake is already counted) and 3 more from the
  // builder, as annotate is there too: 29.
  EXPECT_EQ(keys.size(), 29u);
}

TEST(RezizOdiviConfigTest, RefusesMissingKeysBeforeAnEmptyNickname) {
  // Where several keys are missing, the message names just one: the second case lacks confUserId
  // and devType as well, yet reports roomId. The third shows that a null value counts as missing.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"localUserName":"7"})", "not rezizodiviId"},
      {R"({"rezizodiviId":"w","localUserName":"7","sponsorUserName":"8","confId":"c"})",
       "not roomId"},
      {R"({"rezizodiviId":"w","localUserName":"7","sponsorUserName":"8","roomId":null})",
       "not roomId"},
      {R"({"rezizodiviId":"w","localUserName":"7","sponsorUserName":"8","roomId":1,)"
       R"("confId":"c","confUserId":"u"})",
       "not devType"},
  };
  for (const auto& [info, message] : cases) {
    SCOPED_TRACE(info);
    try {
      // The nickname is empty in each case, so a message about a key proves that the keys are
      // checked first.
      ZKRtcRezizOdiviConfigBuilder().config(info, "", false);
      ADD_FAILURE() << "no refusal";
    } catch (const RezizOdiviConfigError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  try {
    // With complete information the nickname check is finally reached.
    ZKRtcRezizOdiviConfigBuilder().config(kInfo, "", false);
    ADD_FAILURE() << "no refusal";
  } catch (const RezizOdiviConfigError& e) {
    EXPECT_EQ(std::string(e.what()), "not localUserNickname");
  }
}

TEST(RezizOdiviBuildersTest, GraphPermissionAndCommandTexts) {
  EXPECT_EQ(ZKRtcRezizOdiviGraphBuilder().setGraph("laser").toJsonString(),
            R"({"stroke":"#000000","stroke-width":2.5,"stroke-opacity":1.0,)"
            R"("stroke-linecap":"round","stroke-linejoin":"round","stroke-dasharray":"none",)"
            R"("fill":"none","fill-opacity":1.0,"font-size":18.0,"font-style":"normal",)"
            R"("font-weight":"normal","font-color":"normal","text-anchor":"start",)"
            R"("graph":"laser"})");
  // The setters run in another order than the keys come out. An attribute with a default is
  // overwritten in place, so stroke stays first, and graph ends up last although setStrokeWidth is
  // called after it.
  const auto polygon = nlohmann::ordered_json::parse(ZKRtcRezizOdiviGraphBuilder()
                                                         .setStroke("#FF0000")
                                                         .setPolygonSideCount(6)
                                                         .setGraph("polygon")
                                                         .setStrokeWidth(4)
                                                         .toJsonString());
  EXPECT_EQ(polygon.begin().key(), "stroke");
  EXPECT_EQ(polygon["stroke"], "#FF0000");
  EXPECT_EQ(polygon["stroke-width"], 4.0);
  EXPECT_EQ((--polygon.end()).key(), "graph");

  EXPECT_EQ(ZKRtcRezizOdiviPermissionBuilder().toJsonString(),
            R"({"CanManipulateOthersElement":false,"ShowNickNameWhenIDrawing":true,)"
            R"("ShowNickNameWhenOthersDrawing":true})");

  const auto& c = ZKRtcRezizOdiviCommandBuilder::wbCommandBuilder();
  EXPECT_EQ(c.undo(), R"({"command":"undo"})");
  EXPECT_EQ(c.clearAll(), R"({"command":"clear all"})");
  EXPECT_EQ(c.clearOthers(), R"({"command":"clear others"})");
  EXPECT_EQ(c.clearSomeone({"42"}), R"({"command":"clear someone","userIDs":["42"]})");
  EXPECT_EQ(c.changeNickname("Bo"), R"({"command":"change nickname","nickname":"Bo"})");
}

}  // namespace
