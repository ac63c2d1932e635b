/*
 * Checks room message commands and replies in their text form, and the JSON forms of message
 * contents. Outgoing commands are built through BaseWrapperCommand::create and carry the identity
 * of the current MeetingUserDirectory, so the fixture installs one beforehand. Replies run the
 * other way: reply() wraps a canned body, and the response's constructor parses it or throws
 * SignallingFormatError. The content test needs no user and runs without the fixture.
 */
#include "app/meeting/channels/light_im_commands.h"

#include <gtest/gtest.h>

#include "app/meeting/channels/signalling_reader.h"
#include "app/meeting/channels/tests/signalling_test_support.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/services/base64_text.h"

namespace {

using Heads = std::vector<std::pair<std::string, std::string>>;

// Registers its own directory member as the current one by raw pointer. The destructor clears that
// pointer before the member is destroyed, so no later test sees a dangling directory.
class LightImCommandsTest : public ::testing::Test {
 protected:
  LightImCommandsTest() {
    User me;
    me.imid = 10001;
    me.account = "me@corp";
    me.displayName = "小明";
    me.corpId = 3;
    directory.current_ = me;
    MeetingUserDirectory::setCurrent(&directory);
  }
  ~LightImCommandsTest() override { MeetingUserDirectory::setCurrent(nullptr); }
  // Copies the heads in their stored order, so comparing the result checks order as well as
  // values. The command must have heads, since commandHead is dereferenced unchecked.
  static Heads heads(const BaseWrapperCommand& c) {
    return Heads(c.commandHead->begin(), c.commandHead->end());
  }
  InMemoryUserDirectory directory;
};

TEST_F(LightImCommandsTest, CommandsCarryTheirHeadsAndByteExactBodies) {
  const auto send = BaseWrapperCommand::create<LightMsgRequestCommand>(
      "123", 1700000000000, 9, R"(<msg><text c="hi"/></msg>)");
  EXPECT_EQ(send->superCommand, "lightim");
  EXPECT_EQ(send->version, "1.0");
  EXPECT_EQ(send->command, "msg_request");
  // The account fills from_lid, while the numeric imid fills both uid and from.
  EXPECT_EQ(heads(*send), (Heads{{"uid", "10001"},
                                 {"app_info", "meeting"},
                                 {"room_id", "123"},
                                 {"from_platform", "4"},
                                 {"refer_from", "user"},
                                 {"corp_id", "3"},
                                 {"from_name", "小明"},
                                 {"from_lid", "me@corp"},
                                 {"from", "10001"},
                                 {"time", "1700000000000"},
                                 {"basemsgid", "9"}}));
  EXPECT_EQ(send->commandBody, R"(<msg><text c="hi"/></msg>)");

  struct DiffCase {
    int64_t stopBase;
    int64_t stopMsg;
    std::string body;
  };
  // With both stops 0 the stop attributes are left out. A message id of 5000000000 is cut to
  // 4294967295, the largest unsigned 32-bit value, while 8 passes unchanged; the base id has a
  // limit of its own, shown by INT64_MAX.
  const std::vector<DiffCase> diffs = {
      {0, 0,
       R"(<room room_id="123" limit_count="20" start_s_basemsgid="0" start_s_msgid2="0" />)"},
      {77, 5000000000,
       R"(<room room_id="123" limit_count="20" start_s_basemsgid="0" start_s_msgid2="0" stop_s_basemsgid="77" stop_s_msgid2="4294967295" />)"},
      {INT64_MAX, 8,
       R"(<room room_id="123" limit_count="20" start_s_basemsgid="0" start_s_msgid2="0" stop_s_basemsgid="4503599626321920000" stop_s_msgid2="8" />)"},
  };
  for (const auto& d : diffs) {
    const auto diff = BaseWrapperCommand::create<LightMsgGetDiffCommand>("123", d.stopBase, d.stopMsg);
    EXPECT_EQ(diff->commandBody, d.body);
    EXPECT_EQ(heads(*diff), (Heads{{"uid", "10001"},
                                   {"app_info", "meeting"},
                                   {"room_id", "123"},
                                   {"is_forward", "1"},
                                   {"unread_flag", "1"}}));
  }
  // The arguments are message id, then base id, the reverse of the diff command's stops; the
  // distinct values 7 and 9 would reveal a swap.
  const auto ack = BaseWrapperCommand::create<LightMsgACKCommand>("123", 7, 9);
  EXPECT_EQ(ack->commandBody,
            R"(<msg_read_ack><ack room_id="123" s_msgid2="7" s_basemsgid="9" /></msg_read_ack>)");
  EXPECT_EQ(heads(*ack).back(), (std::pair<std::string, std::string>{"from_platform", "4"}));
}

// Base64 lets the quotes and line breaks of the inner message sit in an XML attribute without
// escaping.
std::string msgs(const std::string& text) {
  return R"(<msgs body=")" + base64_text::encode(text) + R"("/>)";
}

TEST_F(LightImCommandsTest, TheDiffReplyKeepsTheMessagesItCarries) {
  const std::string body =
      R"(<room result="0" unread_count="4" room_id="123">)" +
      msgs("lightim 1.0 N 0\r\nmethod:msg_notify\r\nuid:7\r\ns_msgid2:3\r\n\r\n<msg><text c=\"a\"/></msg>") +
      msgs("lightim 1.0 N 0\r\nmethod:msg_read_ack_notify\r\n\r\n") +
      msgs("lightim 1.0 N 0\r\nmethod:msg_sync\r\nuid:8\r\n\r\n<msg/>") + msgs("broken") +
      R"(<msgs/><other/></room>)";
  const LightMsgGetDiffResponse r(reply("get_diff_msgs", HeadMap{}, body));
  EXPECT_EQ(r.unreadCount, 4);
  // Of the five msgs elements only the msg_notify and the msg_sync remain. The read
  // acknowledgement, the text "broken", which is no signalling message, and the element without a
  // body are passed over without an error.
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[0]->uid, 7);
  EXPECT_EQ(r.messages[0]->msgId, 3);
  ASSERT_EQ(r.messages[0]->contents.size(), 1u);
  EXPECT_EQ(r.messages[1]->uid, 8);

  // Every whitespace character inside the Base64 text is dropped, the wide
  // ones too.
  std::string broken = base64_text::encode("lightim 1.0 N 0\r\nmethod:msg_sync\r\nuid:9\r\n\r\n<msg/>");
  // The later offset is filled first, so that both offsets count in the unbroken text.
  broken.insert(8, "\xE3\x80\x80");  // U+3000
  broken.insert(4, "\xC2\xA0 ");     // U+00A0 and a blank
  const LightMsgGetDiffResponse wide(
      reply("get_diff_msgs", HeadMap{}, R"(<room><msgs body=")" + broken + R"("/></room>)"));
  ASSERT_EQ(wide.messages.size(), 1u);
  EXPECT_EQ(wide.messages[0]->uid, 9);

  // A missing unread_count reads as 0, and a root other than room yields no messages even when it
  // holds a valid one.
  EXPECT_EQ(LightMsgGetDiffResponse(reply("get_diff_msgs", HeadMap{}, "<room/>")).unreadCount, 0);
  EXPECT_TRUE(LightMsgGetDiffResponse(reply("get_diff_msgs", HeadMap{},
                                            "<other>" + msgs("lightim 1.0 N 0\r\nmethod:msg_sync\r\n\r\n") +
                                                "</other>"))
                  .messages.empty());
  // A count that is no number, a body that is not Base64 and unclosed XML each fail the whole
  // reply, unlike the decodable but meaningless "broken" above, which is only skipped.
  for (const std::string& bad : {std::string(R"(<room unread_count="many"/>)"),
                                 std::string(R"(<room><msgs body="!!"/></room>)"),
                                 std::string("<room>")}) {
    EXPECT_THROW(LightMsgGetDiffResponse(reply("get_diff_msgs", HeadMap{}, bad)),
                 SignallingFormatError)
        << bad;
  }
  EXPECT_THROW(LightMsgRequestResponse(reply("msg_request", HeadMap{{"s_msgid2", "x"}})),
               SignallingFormatError);
  // The base id is read although s_msgid2 is absent, so a reply may carry one without the other.
  EXPECT_EQ(LightMsgRequestResponse(reply("msg_request", HeadMap{{"s_basemsgid", "12"}})).baseMsgId,
            12);
}

// Lengths count what is shown, not bytes: two Japanese characters give 2 though they take six
// bytes in UTF-8, a face gives 1 whatever its name, and a link gives the length of its URL.
TEST(MessageContentTest, JsonFormsAndLengths) {
  EXPECT_EQ(MessageContentText().toJson(), Json({{"type", 0}, {"text", ""}}));
  EXPECT_EQ(MessageContentText("日本").length(), 2);
  EXPECT_EQ(MessageContentFace("99", "x").length(), 1);
  EXPECT_EQ(MessageContentLink("https://a").length(), 9);
  EXPECT_EQ(MessageContentLink().length(), 0);
  // A missing faceName is read as empty and written back out, so the output has a key the input
  // lacked.
  const auto face = MessageContent::fromJson(Json{{"type", 1}, {"faceId", "3"}});
  EXPECT_EQ(face->toJson(), Json({{"type", 1}, {"faceId", "3"}, {"faceName", ""}}));
  const auto link = MessageContent::fromJson(Json{{"type", 2}, {"urlStr", "u"}, {"ref", "r"}});
  EXPECT_EQ(link->type, MessageContentType::link);
  // In turn: no type, an unknown type, a type given as text, a text that is a number, and a value
  // that is no object.
  for (const Json& bad : {Json{{"text", "t"}}, Json{{"type", 3}}, Json{{"type", "0"}},
                          Json{{"type", 0}, {"text", 5}}, Json::array()}) {
    EXPECT_THROW(MessageContent::fromJson(bad), MessageContentError) << bad.dump();
  }
}

}  // namespace
