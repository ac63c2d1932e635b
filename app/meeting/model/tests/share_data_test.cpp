/*
 * Share state and business data are read from JSON maps and written back, with exact dumps fixing
 * key order and defaults. The share classes skip values of the wrong kind and keep what they had,
 * while BusinessExtra throws on them. Further cases cover the Base64 descriptor that fills token,
 * docId and url together, and attaching a document to a BusinessExtra.
 */
#include "app/meeting/model/data/business_extra.h"
#include "app/meeting/model/data/model_text.h"
#include "app/meeting/model/data/zelk_meeting_share_data.h"
#include "app/meeting/model/tests/model_test_support.h"

using ShareDataTest = MeetingModelTest;

TEST_F(ShareDataTest, newShareDataWritesDefaults) {
  ZelkMeetingShareData data;
  Json j = data.toJson();
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  // The three nested data objects exist from the start and are written even when nothing is
  // shared; only shareMember is null.
  EXPECT_EQ(keys, (std::vector<std::string>{"shareType", "shareMember", "rezizOdiviData",
                                            "lumShareData", "screenShareData"}));
  EXPECT_EQ(j["shareType"], 0);
  EXPECT_TRUE(j["shareMember"].is_null());
  EXPECT_EQ(j["rezizOdiviData"].dump(),
            R"({"type":0,"rezizOdiviId":"","sponsorId":"","allowAdd":true,"allowModify":false,)"
            R"("allowDisplay":true,"undoSize":0,"redoSize":0,"recognize":false})");
  EXPECT_EQ(j["lumShareData"].dump(), R"({"docId":"","token":"","url":"","shareState":0})");
  EXPECT_EQ(j["screenShareData"].dump(), R"({"shareState":0})");
}

TEST_F(ShareDataTest, roundTripThroughAnotherEngine) {
  Json wire = jsonFixture("share_data.json");
  ZelkMeetingShareData data;
  // Keeping the pointer from before the update lets the test tell a changed object from a replaced
  // one. Code that holds it sees the new type.
  auto rz = data.rezizOdiviData;
  data.updateWithJson(wire);
  EXPECT_EQ(data.shareType, ZelkMeetingShareType::lumShare);
  ASSERT_TRUE(data.shareMember);
  EXPECT_EQ(data.shareMember->uid, 2001);
  EXPECT_EQ(data.rezizOdiviData, rz);  // updated in place
  EXPECT_EQ(rz->type, ZelkRezizOdiviType::annotate);
  EXPECT_EQ(data.lumShareData->shareState, ZelkShareState::sharing);
  EXPECT_EQ(data.screenShareData->shareState, ZelkShareState::pause);
  Json back = data.toJson();
  back["shareMember"] = wire["shareMember"];  // the member map itself is covered elsewhere
  EXPECT_EQ(back.dump(), wire.dump());
}

TEST_F(ShareDataTest, updateSkipsWrongKinds) {
  ZelkMeetingShareData data;
  data.updateWithJson(Json{{"shareType", 2}});
  EXPECT_EQ(data.shareType, ZelkMeetingShareType::lumShare);
  EXPECT_EQ(data.toJson()["lumShareData"]["shareState"], 0);
  ZelkMeetingShareData text;
  // The string "2" is not converted to a number, so the type stays none, and a nested value that
  // is not a map is ignored.
  text.updateWithJson(Json{{"shareType", "2"}, {"shareMember", nullptr}, {"screenShareData", "x"}});
  EXPECT_EQ(text.shareType, ZelkMeetingShareType::none);
  EXPECT_FALSE(text.shareMember);
  ZelkMeetingShareData kept;
  kept.shareMember = ConferenceMember::create(5, std::nullopt, "");
  // A null member leaves the stored one in place, so this call cannot be used to clear it.
  kept.updateWithJson(Json{{"shareMember", nullptr}});
  EXPECT_EQ(kept.shareMember->uid, 5);
  // Only a wrong kind is skipped: a number outside the enum throws, so callers must be ready for
  // MeetingRangeError.
  EXPECT_THROW(kept.updateWithJson(Json{{"shareType", 4}}), MeetingRangeError);
  ZelkLumShareData lum;
  lum.updateWithJson(nullptr);
  // Each field is judged separately: the numeric docId is ignored while token from the same map is
  // taken.
  Json m = {{"docId", 5}, {"token", "tk"}, {"shareState", "1"}};
  lum.updateWithJson(&m);
  EXPECT_EQ(lum.docId, "");
  EXPECT_EQ(lum.token, "tk");
  EXPECT_EQ(lum.shareState, ZelkShareState::none);
}

TEST_F(ShareDataTest, lumShareDescriptor) {
  struct Case {
    std::string plain;
    bool changes;
    std::string token, docId, url;
  };
  // The decoded text is split at "|" into token, docId and url. Two parts are too few and leave
  // all three fields empty; parts after the third are ignored.
  const Case cases[] = {
      {"t|d|u", true, "t", "d", "u"},
      {"t|d", false, "", "", ""},
      {"t|d|u|x|y", true, "t", "d", "u"},
      {"令牌|文档|https://x.invalid/?a=b", true, "令牌", "文档", "https://x.invalid/?a=b"},
  };
  for (const auto& c : cases) {
    ZelkLumShareData lum;
    lum.shareState = ZelkShareState::sharing;
    std::string b64 = model_text::encodeBase64(c.plain);
    lum.updateWhiteBase64(b64);
    // The encoded text is kept even when the descriptor has too few parts.
    EXPECT_EQ(lum.whiteBase64, b64);
    EXPECT_EQ(lum.token, c.token) << c.plain;
    EXPECT_EQ(lum.docId, c.docId) << c.plain;
    EXPECT_EQ(lum.url, c.url) << c.plain;
    EXPECT_EQ(lum.shareState, ZelkShareState::sharing);
  }
  // "+" turned into blanks on the way reads as "-", the URL-safe "+".
  std::string b64 = model_text::encodeBase64("ab>|c?|d~~");
  // Without a "+" in the sample, the replacement below would change nothing and prove nothing.
  // "ab>" encodes to "YWI+", as its last six bits are 111110, or 62.
  ASSERT_NE(b64.find('+'), std::string::npos) << b64;
  std::string mangled = b64;
  for (char& ch : mangled) {
    if (ch == '+') ch = ' ';
  }
  ZelkLumShareData lum;
  lum.updateWhiteBase64(mangled);
  EXPECT_EQ(lum.token, "ab>");
  EXPECT_EQ(lum.url, "d~~");

  ZelkLumShareData bad;
  bad.token = "old";
  EXPECT_THROW(bad.updateWhiteBase64("***"), MeetingFormatError);
  // The raw text is stored before decoding, so after a failure whiteBase64 is new while token
  // still holds its old value.
  EXPECT_EQ(bad.whiteBase64, "***");
  EXPECT_EQ(bad.token, "old");
  // This is valid Base64, but the byte 0xff cannot occur in UTF-8, so the decoded text is refused.
  EXPECT_THROW(bad.updateWhiteBase64(model_text::encodeBase64("\xff|a|b")), MeetingFormatError);

  bad.shareState = ZelkShareState::sharing;
  bad.clearData();
  EXPECT_EQ(bad.token, "");
  EXPECT_EQ(bad.whiteBase64, "");
  // Clearing removes the document data but leaves the share state as it was.
  EXPECT_EQ(bad.shareState, ZelkShareState::sharing);
}

TEST_F(ShareDataTest, businessExtraMaps) {
  Json wire = jsonFixture("business_extra.json");
  auto b = BusinessExtra::fromMap(wire);
  EXPECT_EQ(b.businessType, BusinessExtraType::theme);
  EXPECT_EQ(b.chatId, 88);
  EXPECT_EQ(b.confName, "Weekly");
  EXPECT_EQ(b.toMap().dump(), wire.dump());
  // What forCreate writes depends on the business type: nothing for theme, and just type, chat
  // type and chat id for group.
  EXPECT_EQ(b.forCreate().dump(), "{}");

  auto empty = BusinessExtra::fromMap(Json::object());
  EXPECT_EQ(empty.toMap().dump(),
            R"({"business_type":"","chat_id":0,"chat_type":0,"conf_name":"","ai_record":0,)"
            R"("ai_summary":0,"doc_id":"","url":"","doc_name":""})");
  auto group = BusinessExtra::fromMap(
      Json{{"business_type", "group"}, {"chat_type", 1}, {"chat_id", 9}, {"conf_name", nullptr}});
  EXPECT_EQ(group.forCreate().dump(), R"({"business_type":"group","chat_type":1,"chat_id":9})");
  // The type text is case-sensitive, and an unknown string gives none without throwing.
  EXPECT_EQ(BusinessExtra::fromMap(Json{{"business_type", "GROUP"}}).businessType,
            BusinessExtraType::none);

  const Json bad[] = {Json{{"business_type", 1}}, Json{{"chat_id", "9"}}, Json{{"doc_name", false}},
                      Json::array()};
  for (const auto& j : bad) EXPECT_THROW(BusinessExtra::fromMap(j), MeetingTypeError) << j.dump();
}

TEST_F(ShareDataTest, businessExtraAttachesDocument) {
  BusinessExtra b;
  // The three values are taken together or not at all: a missing or null docName also keeps docId
  // and url from being stored.
  Json partial = {{"docId", "d"}, {"url", "u"}};
  b.updateLumShareData(&partial);
  EXPECT_EQ(b.docId, "");
  Json nulled = {{"docId", "d"}, {"url", "u"}, {"docName", nullptr}};
  b.updateLumShareData(&nulled);
  EXPECT_EQ(b.docId, "");
  Json full = {{"docId", "d"}, {"url", "u"}, {"docName", "n"}};
  b.updateLumShareData(&full);
  EXPECT_EQ(b.docId, "d");
  EXPECT_EQ(b.url, "u");
  EXPECT_EQ(b.docName, "n");
  // The bad url throws before anything is assigned, so docId stays "d" and does not become "d2".
  Json wrong = {{"docId", "d2"}, {"url", 3}, {"docName", "n2"}};
  EXPECT_THROW(b.updateLumShareData(&wrong), MeetingTypeError);
  EXPECT_EQ(b.docId, "d");
  b.updateLumShareData(nullptr);
  EXPECT_EQ(b.docName, "n");
}
