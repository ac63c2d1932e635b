// A caption line in the form it travels in between window engines: every
// field may be absent, each is read by its kind, and mark members are read
// from decimal texts.
#include "app/meeting/model/data/zelk_smart_record_desk_json.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "app/meeting/model/tests/model_test_support.h"

namespace {

using smart_record_desk_json::fromDeskJson;
using smart_record_desk_json::toDeskJson;

constexpr const char* kKeys[] = {"startTime",
                                 "endTime",
                                 "confBeginTime",
                                 "speakerUid",
                                 "textFlag",
                                 "textId",
                                 "asrText",
                                 "refinedText",
                                 "endFlag",
                                 "thumbsupTagsCount",
                                 "manualMarkTagsCount",
                                 "selfThumbsupTag",
                                 "selfMarkTag",
                                 "recordOpened",
                                 "likeMembers",
                                 "flagMembers",
                                 "member"};

void expectAllAbsent(const ZelkSmartRecordMessage& m) {
  EXPECT_EQ(m.member, nullptr);
  EXPECT_EQ(m.likeMembers, std::nullopt);
  EXPECT_EQ(m.flagMembers, std::nullopt);
  EXPECT_EQ(m.startTime, std::nullopt);
  EXPECT_EQ(m.endTime, std::nullopt);
  EXPECT_EQ(m.confBeginTime, std::nullopt);
  EXPECT_EQ(m.speakerUid, std::nullopt);
  EXPECT_EQ(m.textFlag, std::nullopt);
  EXPECT_EQ(m.textId, std::nullopt);
  EXPECT_EQ(m.asrText, std::nullopt);
  EXPECT_EQ(m.refinedText, std::nullopt);
  EXPECT_EQ(m.endFlag, std::nullopt);
  EXPECT_EQ(m.thumbsupTagsCount, std::nullopt);
  EXPECT_EQ(m.manualMarkTagsCount, std::nullopt);
  EXPECT_EQ(m.selfThumbsupTag, std::nullopt);
  EXPECT_EQ(m.selfMarkTag, std::nullopt);
  EXPECT_EQ(m.recordOpened, std::nullopt);
}

TEST(SmartRecordDeskJsonTest, AbsentFieldsTravelAsNullAndComeBackAbsent) {
  const ZelkSmartRecordMessage empty;
  const Json desk = toDeskJson(&empty);
  ASSERT_EQ(desk.size(), std::size(kKeys));
  size_t at = 0;
  for (const auto& [key, value] : desk.items()) {
    EXPECT_EQ(key, kKeys[at++]);
    EXPECT_TRUE(value.is_null()) << key;
  }
  // Neither a missing key nor a null one invents a value.
  Json nulls = Json::object();
  for (const char* key : kKeys) nulls[key] = nullptr;
  for (const Json& map : {Json::object(), nulls, desk}) {
    SCOPED_TRACE(map.dump());
    const auto m = fromDeskJson(map);
    ASSERT_NE(m, nullptr);
    expectAllAbsent(*m);
  }
  EXPECT_EQ(toDeskJson(nullptr), nullptr);
  EXPECT_EQ(fromDeskJson(nullptr), nullptr);
}

TEST(SmartRecordDeskJsonTest, EveryFieldComesBackAsItWasHeld) {
  ZelkSmartRecordMessage m;
  m.member = ConferenceMember::create(10002, std::nullopt, "Alice");
  m.likeMembers = std::vector<ZelkTagMemberInfo>{{10003, 77}};
  m.flagMembers = std::vector<ZelkTagMemberInfo>{};
  m.startTime = 500;
  m.endTime = 0;
  m.confBeginTime = 100;
  m.speakerUid = 10002;
  m.textFlag = "0003";
  m.textId = 41;
  m.asrText = "";
  m.refinedText = "Hi.";
  m.endFlag = false;
  // The counts are the line's own, whatever the member lists hold.
  m.thumbsupTagsCount = 3;
  m.manualMarkTagsCount = 0;
  m.selfThumbsupTag = true;
  m.selfMarkTag = false;
  m.recordOpened = true;
  const Json desk = toDeskJson(&m);
  EXPECT_EQ(desk["thumbsupTagsCount"], 3);
  EXPECT_EQ(desk["manualMarkTagsCount"], 0);
  EXPECT_EQ(desk["likeMembers"], Json::parse(R"([{"uid":"10003","timestamp":"77"}])"));
  EXPECT_EQ(desk["flagMembers"], Json::array());
  EXPECT_EQ(desk["asrText"], "");
  EXPECT_EQ(desk["endFlag"], false);
  const auto back = fromDeskJson(desk);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->member, nullptr);
  EXPECT_EQ(back->member->uid, 10002);
  ASSERT_TRUE(back->likeMembers);
  ASSERT_EQ(back->likeMembers->size(), 1u);
  EXPECT_EQ((*back->likeMembers)[0].uid, 10003);
  EXPECT_EQ((*back->likeMembers)[0].timestamp, 77);
  EXPECT_EQ(back->flagMembers, std::vector<ZelkTagMemberInfo>{});
  EXPECT_EQ(back->startTime, 500);
  EXPECT_EQ(back->endTime, 0);
  EXPECT_EQ(back->confBeginTime, 100);
  EXPECT_EQ(back->speakerUid, 10002);
  EXPECT_EQ(back->textFlag, "0003");
  EXPECT_EQ(back->textId, 41);
  EXPECT_EQ(back->asrText, "");
  EXPECT_EQ(back->refinedText, "Hi.");
  EXPECT_EQ(back->endFlag, false);
  EXPECT_EQ(back->thumbsupTagsCount, 3);
  EXPECT_EQ(back->manualMarkTagsCount, 0);
  EXPECT_EQ(back->selfThumbsupTag, true);
  EXPECT_EQ(back->selfMarkTag, false);
  EXPECT_EQ(back->recordOpened, true);
}

TEST(SmartRecordDeskJsonTest, AValueOfAnotherKindFailsTheReading) {
  const char* const broken[] = {
      R"({"startTime":"5"})",
      R"({"endTime":1.5})",
      R"({"confBeginTime":true})",
      R"({"speakerUid":"10002"})",
      R"({"textFlag":1})",
      R"({"textId":"7"})",
      R"({"asrText":false})",
      R"({"refinedText":[]})",
      R"({"endFlag":1})",
      R"({"thumbsupTagsCount":"2"})",
      R"({"manualMarkTagsCount":{}})",
      R"({"selfThumbsupTag":"true"})",
      R"({"selfMarkTag":0})",
      R"({"recordOpened":"yes"})",
      R"({"likeMembers":{}})",
      R"({"flagMembers":[5]})",
      R"({"likeMembers":[{"uid":10003}]})",
      R"({"member":"Alice"})",
      R"([])",
      R"("line")",
  };
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    EXPECT_THROW(fromDeskJson(Json::parse(text)), MeetingTypeError);
  }
}

TEST(SmartRecordDeskJsonTest, MarkMembersReadTheirUidAndTimestampFromDecimalText) {
  struct Case {
    const char* member;
    int64_t uid, timestamp;
  };
  const Case cases[] = {
      {R"({"uid":"10003","timestamp":"77"})", 10003, 77},
      {R"({"uid":"10003","timestamp":77})", 10003, 77},
      {R"({"timestamp":"5"})", 0, 5},
      {R"({"uid":null,"timestamp":null})", 0, 0},
      {R"({"uid":"10003"})", 10003, 0},
      {R"({"uid":"10003","timestamp":1.5})", 10003, 0},
      {R"({"uid":"10003","timestamp":true})", 10003, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    const auto m =
        fromDeskJson(Json::parse(std::string(R"({"flagMembers":[null,)") + c.member + "]}"));
    ASSERT_TRUE(m->flagMembers);
    // A null entry is no member.
    ASSERT_EQ(m->flagMembers->size(), 1u);
    EXPECT_EQ((*m->flagMembers)[0].uid, c.uid);
    EXPECT_EQ((*m->flagMembers)[0].timestamp, c.timestamp);
  }
  // Text that is no decimal number names no uid or time.
  for (const char* member :
       {R"({"uid":"x"})", R"({"uid":""})", R"({"uid":"1","timestamp":"soon"})"}) {
    SCOPED_TRACE(member);
    EXPECT_THROW(fromDeskJson(Json::parse(std::string(R"({"likeMembers":[)") + member + "]}")),
                 MeetingFormatError);
  }
}

TEST(SmartRecordDeskJsonTest, LinesAreEqualByTheirTextIdAbsentIncluded) {
  struct Case {
    std::optional<int64_t> left, right;
    bool equal;
  };
  const Case cases[] = {
      {7, 7, true},
      {7, 8, false},
      {std::nullopt, std::nullopt, true},
      {std::nullopt, 0, false},
  };
  for (const Case& c : cases) {
    ZelkSmartRecordMessage left, right;
    left.textId = c.left;
    left.asrText = "hello";
    right.textId = c.right;
    right.asrText = "hello there";
    EXPECT_EQ(left == right, c.equal);
    std::unordered_set<ZelkSmartRecordMessage> lines{left, right};
    EXPECT_EQ(lines.size(), c.equal ? 1u : 2u);
  }
  ZelkTagMemberInfo a{5, 1}, b{5, 2};
  EXPECT_EQ(a, b);
}

}  // namespace
