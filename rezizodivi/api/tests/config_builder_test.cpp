// The configuration text as the builder writes it and as a session reads it, and the page
// templates.
#include "rezizodivi/api/config_builder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "rezizodivi/api/rezizodivi_room.h"

namespace {

using Json = nlohmann::ordered_json;
using rodezi::ConfigBuilder;

const char kSession[] =
    R"({"rezizodiviId":"b1","localUserName":"u1","sponsorUserName":"u1","roomId":"7","confId":"","confUserId":"9",)"
    R"("devType":"3","startService":true,"localUserNickname":"ignored"})";

std::string failure(const char* session, const char* nickname = "Ann") {
  try {
    ConfigBuilder().config(session, nickname, false);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

TEST(ConfigBuilderTest, TheTextHoldsTheTwentyFiveKeysInOrder) {
  ConfigBuilder builder;
  builder.setEditorWidth(400).setIndicateNameMaxLength(5);
  const std::string text = builder.config(kSession, "张三", true);
  EXPECT_EQ(text.rfind(R"({"PickShapeMargin":8.0,"TouchMistake":3.0,"IndicateNameMaxLength":5,)", 0), 0u) << text;
  EXPECT_NE(text.find(R"("StylusThinning":0.7200000286102295)"), std::string::npos);
  EXPECT_NE(text.find(R"("EditorWidth":400,)"), std::string::npos);
  EXPECT_NE(text.find(R"("localUserNickname":"张三","annotate":true,"bIsFrontRender":false,"renderFps":60})"),
            std::string::npos)
      << "the nickname is the argument's, not the session's";
  const Json j = Json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "PickShapeMargin", "TouchMistake", "IndicateNameMaxLength", "BSplineSmoothing",
                      "BSplineStreamline", "StylusThinning", "StylusSmoothing", "StylusStreamline", "EditorWidth",
                      "EditorCursorColor", "DebugPickShape", "TranslucentPainting", "DisableOpenGLOnWindows",
                      "rezizodiviId", "localUserName", "sponsorUserName", "roomId", "confId", "confUserId",
                      "devType", "startService", "localUserNickname", "annotate", "bIsFrontRender", "renderFps"}));
  EXPECT_EQ(j["confId"], "") << "an empty value passes";
}

TEST(ConfigBuilderTest, AMissingValueIsNamed) {
  EXPECT_EQ(failure(R"({"rezizodiviId":"b","localUserName":"u","sponsorUserName":"u","roomId":"1","confId":"",)"
                    R"("confUserId":"1","startService":false})"),
            "empty devType");
  EXPECT_EQ(failure("not json"), "empty rezizodiviId");
  EXPECT_EQ(failure(kSession, nullptr), "empty localUserNickname");
  EXPECT_EQ(failure(R"({"rezizodiviId":"b","localUserName":"u","sponsorUserName":"u"})"), "empty roomId");
}

// A value that is there but of another type is no missing value: it is told as a type error.
TEST(ConfigBuilderTest, AValueOfAnotherTypeIsATypeErrorNotAMissingOne) {
  const struct {
    const char* key;
    Json value;
    const char* words;
  } cases[] = {
      {"confId", 5, "type must be string"},
      {"rezizodiviId", nullptr, "type must be string"},
      {"startService", "yes", "type must be boolean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Json session = Json::parse(kSession);
    session[c.key] = c.value;
    const std::string why = failure(session.dump().c_str());
    EXPECT_NE(why.find(c.words), std::string::npos) << why;
    EXPECT_EQ(why.find("empty"), std::string::npos) << why;
  }
}

TEST(ConfigBuilderTest, TheReaderStoresSettingsAsItReadsThemAndTheRoomOnlyWhole) {
  ConfigBuilder builder;
  Json text = Json::parse(builder.config(kSession, "Ann", false));
  text.erase("DisableOpenGLOnWindows");
  text["EditorWidth"] = 400.9;
  rodezi::ConfigAttrs settings;
  settings.DisableOpenGLOnWindows = true;
  RezizodiviRoom room;
  rodezi::SessionConfig session;
  std::string missing;
  ASSERT_TRUE(rodezi::readConfiguration(text.dump().c_str(), settings, room, session, &missing));
  EXPECT_EQ(settings.EditorWidth, 400);
  EXPECT_TRUE(settings.DisableOpenGLOnWindows) << "absent: kept";
  EXPECT_EQ(room.userId, "u1");
  EXPECT_EQ(room.userNickname, "Ann");
  EXPECT_EQ(room.canvasId, "b1");
  EXPECT_EQ(room.renderFps, 60);
  EXPECT_TRUE(session.startService);

  // "TranslucentPainting" of the wrong type: the key is named, the eleven settings read before
  // it keep their new values, and the room record is not touched.
  Json bad = text;
  bad["PickShapeMargin"] = 2;
  bad["EditorCursorColor"] = "#123456";
  bad["DebugPickShape"] = true;
  bad["TranslucentPainting"] = "yes";
  bad["localUserName"] = "someone else";
  settings.TranslucentPainting = true;
  EXPECT_FALSE(rodezi::readConfiguration(bad.dump().c_str(), settings, room, session, &missing));
  EXPECT_EQ(missing, "TranslucentPainting");
  EXPECT_EQ(settings.PickShapeMargin, 2.0f);
  EXPECT_EQ(settings.EditorCursorColor, "#123456");
  EXPECT_TRUE(settings.DebugPickShape);
  EXPECT_TRUE(settings.TranslucentPainting) << "the failing value is not stored";
  EXPECT_EQ(room.userId, "u1");
  // Without "PickShapeMargin" nothing is stored.
  const rodezi::ConfigAttrs before = settings;
  EXPECT_FALSE(rodezi::readConfiguration("[]", settings, room, session, &missing));
  EXPECT_EQ(missing, "PickShapeMargin");
  EXPECT_EQ(settings.PickShapeMargin, before.PickShapeMargin);
  EXPECT_EQ(settings.EditorCursorColor, before.EditorCursorColor);
}

TEST(ConfigBuilderTest, TheTemplatesHaveTheirLengths) {
  const ConfigBuilder b;
  EXPECT_EQ(b.content_template().size(), 103u);
  EXPECT_EQ(b.cursor_template().size(), 111u);
  EXPECT_EQ(b.rezizodivi_background_template().size(), 142u);
  EXPECT_EQ(b.annotation_background_template().size(), 144u);
  EXPECT_EQ(b.cursor_template(),
            R"(<svg id="/cursor" zorder="1000" xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"/>)");
}

}  // namespace
