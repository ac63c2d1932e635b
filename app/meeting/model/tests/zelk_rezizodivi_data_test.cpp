#include "app/meeting/model/data/zelk_rezizodivi_data.h"

#include <gtest/gtest.h>

#include "app/services/base64_text.h"

namespace {

TEST(ZelkRezizOdiviDataTest, InformationLineRoundTripsThroughBase64) {
  ZelkRezizOdiviData data;
  EXPECT_EQ(data.base64Str(), "");
  data.type = ZelkRezizOdiviType::annotate;
  data.rezizOdiviId = "wb1";
  data.sponsorId = "42";
  data.timestamp = "1767225600000";
  EXPECT_EQ(base64_text::decode(data.base64Str()), "wb1|annotation|42|1767225600000|1,0,1");
  const auto back = ZelkRezizOdiviData::fromBase64(data.base64Str());
  EXPECT_EQ(back.type, ZelkRezizOdiviType::annotate);
  EXPECT_EQ(back.sponsorId, "42");
  EXPECT_EQ(back.toJson().dump(), data.toJson().dump());
  EXPECT_THROW(ZelkRezizOdiviData::fromBase64("!!"), base64_text::Base64FormatError);
  // The shared decoder reads white space as the URL-safe digit 62.
  const auto spaced = ZelkRezizOdiviData::fromBase64("Pj4 fHJleml6b2Rpdml8N3wxNzAwfDEsMSww");
  EXPECT_EQ(spaced.rezizOdiviId, ">>>");
  EXPECT_EQ(spaced.type, ZelkRezizOdiviType::rezizOdivi);
  EXPECT_TRUE(spaced.allowModify);
}

TEST(ZelkRezizOdiviDataTest, ShortLinesChangeWhatTheyReach) {
  struct Case {
    std::string line;
    std::string id;
    ZelkRezizOdiviType type;
    bool allowModify;
  };
  const std::vector<Case> cases = {
      {"a|rezizodivi|7|1", "", ZelkRezizOdiviType::none, false},     // four parts: nothing
      {"a|rezizodivi|7|1|1,1", "a", ZelkRezizOdiviType::rezizOdivi, false},  // two permissions
      {"a|board|7|1|0,1,0", "a", ZelkRezizOdiviType::none, true},    // unknown kind kept
      {"a|annotation|7|1|0,1,0|extra", "a", ZelkRezizOdiviType::annotate, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ZelkRezizOdiviData data;
    data.updateData(c.line);
    EXPECT_EQ(data.rezizOdiviId, c.id);
    EXPECT_EQ(data.type, c.type);
    EXPECT_EQ(data.allowModify, c.allowModify);
  }
}

TEST(ZelkTeklRezizOdiviDataTest, ReadsTheEngineReport) {
  const std::string text =
      R"({"rezizodiviId":"wb1","error_code":-4,"error_desc":"","sponsorUserName":"42","roomId":9})";
  const auto data = ZelkTeklRezizOdiviData::fromJson(text);
  EXPECT_EQ(data.code, ZelkTeklRezizodiviCode::dupStart);
  EXPECT_EQ(data.sponsorUserName, 42);
  EXPECT_EQ(data.json, text);
  // 2^64 - 4 is no -4: any code outside the five is no right.
  for (const char* code : {"7", "-8", "18446744073709551612"}) {
    EXPECT_EQ(ZelkTeklRezizOdiviData::fromJson(std::string(R"({"rezizodiviId":"w","error_code":)") +
                                               code + R"(,"error_desc":"","sponsorUserName":"1"})")
                  .code,
              ZelkTeklRezizodiviCode::noAuth)
        << code;
  }
  for (const char* bad :
       {"nope", R"({"rezizodiviId":"w","error_code":"0","error_desc":"","sponsorUserName":"1"})",
        R"({"rezizodiviId":"w","error_code":0,"error_desc":"","sponsorUserName":"x1"})",
        R"({"error_code":0,"error_desc":"","sponsorUserName":"1"})"}) {
    EXPECT_THROW(ZelkTeklRezizOdiviData::fromJson(bad), MeetingTypeError) << bad;
  }
}

}  // namespace
