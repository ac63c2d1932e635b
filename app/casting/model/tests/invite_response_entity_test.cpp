/*
 * Checks how an invitation answer becomes an InviteResponseEntity: numbers from the heads, the
 * inviter and rooms from the XML body, and a status looked up by device id. answer() builds the
 * response, and the entity does its reading in the constructor, so malformed input shows up as a
 * SignallingFormatError there. Device states pass through a translation table, which is also
 * tested by itself. The last cases cover the JSON that reports a change of device status.
 */
#include "app/casting/model/invite_response_entity.h"

#include <gtest/gtest.h>

#include "app/meeting/channels/signalling_reader.h"

namespace {

// Heads and body can each be std::nullopt, which differs from being present but empty. The two
// commands are the same for every answer.
BaseResponse answer(std::optional<HeadMap> heads, std::optional<std::string> body) {
  BaseResponse r;
  r.superCommand = "multimedia";
  r.command = "invite";
  r.responseHead = std::move(heads);
  r.commandBody = std::move(body);
  return r;
}

TEST(InviteResponseEntityTest, ReadsHeadsRoomsAndDevicesAndTranslatesTheirStates) {
  const InviteResponseEntity e(answer(
      HeadMap{{"uid", "7"}, {"cid", ""}, {"plat", "mac"}, {"invite_id", "i1"}, {"refer_from", "miracast"}},
      R"(<conference><inviter imid="7" name="Lee"/>)"
      R"(<room_info room_id="3" display_name="A1"><device imid="501" plat="qebox" name="TV" state="9"/>)"
      R"(<device imid="502" state="2"/></room_info>)"
      R"(<other><device imid="601" state="0"/></other><room_info room_id="4"><device imid="503" state="7"/></room_info>)"
      R"(</conference>)"));
  EXPECT_EQ(e.uid, 7);
  EXPECT_EQ(e.cid, 0) << "empty reads as 0";
  // The heads hold no pin, and it stays absent, whereas the empty cid becomes 0.
  EXPECT_FALSE(e.pin);
  ASSERT_TRUE(e.inviter);
  EXPECT_EQ(e.inviter->displayName, "Lee");
  ASSERT_EQ(e.roomInfos.size(), 2u) << "only room_info elements are rooms";
  EXPECT_EQ(e.roomInfos[0].location, "null") << "a missing text attribute";
  EXPECT_EQ(e.roomInfos[0].devices[0].member->plat, "qebox");
  EXPECT_EQ(e.roomInfos[0].devices[1].member->plat, "null");
  EXPECT_EQ(e.deviceStatus(501), 4);
  EXPECT_EQ(e.deviceStatus(502), 8);
  EXPECT_EQ(e.deviceStatus(503), 8) << "states 2 and 7 both give 8";
  // 0 is also the result for an id that occurs nowhere, so a caller cannot tell the two cases
  // apart by the status.
  EXPECT_EQ(e.deviceStatus(601), 0) << "outside a room_info";
  EXPECT_EQ(e.deviceStatus(999), 0);

  // Pairs of state and expected status. 10 and -1 lie just outside the translated range 0 to 9 and
  // give 0.
  const std::pair<int64_t, int64_t> table[] = {{0, 1}, {1, 6}, {2, 8}, {3, 2},  {4, 9},  {5, 11},
                                               {6, 10}, {7, 8}, {8, 12}, {9, 4}, {10, 0}, {-1, 0}};
  for (const auto& [state, status] : table) EXPECT_EQ(transInviteResponseState2Status(state), status) << state;
}

TEST(InviteResponseEntityTest, AnAnswerWithoutBodyHasNoRoomsAndBadOnesFail) {
  const InviteResponseEntity bare(answer(HeadMap{{"cid", "42"}}, std::nullopt));
  EXPECT_EQ(bare.cid, 42);
  EXPECT_FALSE(bare.inviter);
  EXPECT_TRUE(bare.roomInfos.empty());
  // An empty body counts as no body and is not parsed as broken XML.
  EXPECT_TRUE(InviteResponseEntity(answer(std::nullopt, "")).roomInfos.empty());
  // In turn: a cid with a trailing letter, XML that breaks off, a room id that is no number, and a
  // fractional imid.
  const std::pair<std::optional<HeadMap>, std::optional<std::string>> bad[] = {
      {HeadMap{{"cid", "4x"}}, std::nullopt},
      {HeadMap{}, "<conference><room_info"},
      {HeadMap{}, R"(<conference><room_info room_id="a"/></conference>)"},
      {HeadMap{}, R"(<conference><inviter imid="1.5"/></conference>)"},
  };
  for (const auto& [heads, body] : bad)
    EXPECT_THROW(InviteResponseEntity(answer(heads, body)), SignallingFormatError) << body.value_or("");

  // The keys in their order; those without a value are left out.
  const std::pair<ConfDeviceStatusChange, const char*> changes[] = {
      {{200, 42, "i1", 1, {{"501", 4}}},
       R"({"code":200,"cid":42,"invite_id":"i1","self_invite":1,"members":[{"imid":"501","status":4}]})"},
      {{-1, std::nullopt, std::nullopt, 0, {{std::nullopt, 0}}},
       R"({"code":-1,"self_invite":0,"members":[{"status":0}]})"},
  };
  // In the second row the member has no imid, so its entry keeps the status alone; cid and
  // invite_id drop out of the outer map in the same way.
  for (const auto& [change, json] : changes) EXPECT_EQ(change.toJson().dump(), json);
}

}  // namespace
