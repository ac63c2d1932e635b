// The message context of RTC calls: its lines, and values that would bend
// them (line breaks, the entry separators) kept inside their field.
#include <gtest/gtest.h>

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/service/zelk_meeting_data_generator.h"

namespace {

// The directory is a member but is reached through a global pointer, so the destructor clears that
// pointer before the member is destroyed.
class DataGeneratorTest : public ::testing::Test {
 protected:
  DataGeneratorTest() {
    User me;
    me.imid = 10001;
    me.corpId = 3;
    me.staffName = "Me";
    me.nickName = "me";
    me.account = "me@corp";
    me.staffEmail = "me@corp.example";
    directory.current_ = me;
    MeetingUserDirectory::setCurrent(&directory);
    // The id line names the chat the call belongs to, never the conference.
    conference.cid = 7003;
    conference.oppositeId = 880001;
    conference.mediaType = MediaType::video;
  }
  ~DataGeneratorTest() override { MeetingUserDirectory::setCurrent(nullptr); }
  // Builds a member that counts as a room system. Its to_info entry reads
  // uid/plat/name/account/roomId, and an account left out is written as "null", as for 5102 below.
  MemberPtr room(int64_t uid, std::string name, std::optional<std::string> account = "r@corp") {
    auto m = ConferenceMember::create(uid, std::nullopt, std::move(name));
    m->plat = "cisco";
    m->account = std::move(account);
    m->roomId = "R1";
    return m;
  }
  InMemoryUserDirectory directory;
  Conference conference;
};

TEST_F(DataGeneratorTest, LinesAndFieldsKeepTheirShape) {
  const std::string head = "uid:10001\r\nid:880001\r\ntype:0\r\n";
  // The sender's fields are corpId, staffName, an empty one, nickName, account and staffEmail, so
  // the double slash is part of the shape.
  const std::string from = "from_info:3/Me//me/me@corp/me@corp.example\r\nfrom_type:0\r\nto_type:0\r\n";
  struct Case {
    const char* name;
    std::vector<MemberPtr> members;
    std::string expected;
  };
  // Alice has no platform set, so she is left out of to_info. With no room in the list, the from
  // and to lines are missing altogether.
  auto plain = ConferenceMember::create(10002, std::nullopt, "Alice");
  const std::vector<Case> cases = {
      {"no room system", {plain}, head},
      {"two rooms", {room(5101, "Tower"), plain, room(5102, "Annex", std::nullopt)},
       head + "to_info:5101/cisco/Tower/r@corp/R1;5102/cisco/Annex/null/R1\r\n" + from},
      {"a name with a head line", {room(5101, "A\r\nuid:1")},
       head + "to_info:5101/cisco/Auid:1/r@corp/R1\r\n" + from},
      {"separators inside a field", {room(5101, "a/b;c", "x;y/z")},
       head + "to_info:5101/cisco/a_b_c/x_y_z/R1\r\n" + from},
  };
  // Line breaks are dropped and separators replaced: "A\r\nuid:1" becomes "Auid:1" and can't begin
  // a line of its own, while "a/b;c" becomes "a_b_c" and still counts as one field.
  for (const auto& c : cases)
    EXPECT_EQ(ZelkMeetingDataGenerator::sdkMsgContext(&conference, c.members), c.expected) << c.name;
  // The sender's own fields and the caller number get the same treatment: "M\ne" gives "Me",
  // "a/b@c" gives "a_b@c", and "100\r\nid:9" gives "100id:9". The caller number's line comes last,
  // and the cases above, which set none, have no such line.
  User odd = directory.current_.value();
  odd.staffName = "M\ne";
  odd.staffEmail = "a/b@c";
  directory.current_ = odd;
  conference.pstnCallerNum = "100\r\nid:9";
  EXPECT_EQ(ZelkMeetingDataGenerator::sdkMsgContext(&conference, {room(5101, "T")}),
            head + "to_info:5101/cisco/T/r@corp/R1\r\nfrom_info:3/Me//me/me@corp/a_b@c\r\n"
                   "from_type:0\r\nto_type:0\r\npstn_caller_num:100id:9\r\n");
  EXPECT_EQ(ZelkMeetingDataGenerator::sdkMsgContext(nullptr, {}), "");
}

TEST_F(DataGeneratorTest, TheShortContextAndTheCallRecords) {
  conference.mediaType = MediaType::audio;
  conference.callType = ConferenceCallType::double2multi;
  // The short context is just the three head lines and takes no member list. An audio call with
  // double2multi has type 2, where the video call above had 0.
  EXPECT_EQ(ZelkMeetingDataGenerator::sdkMsgContext2(&conference),
            "uid:10001\r\nid:880001\r\ntype:2\r\n");
  directory.current_->imid.reset();
  // The compared piece includes the "\r", so the whole value has to be 0 and not merely start with
  // it.
  EXPECT_EQ(ZelkMeetingDataGenerator::sdkMsgContext2(&conference).substr(0, 6), "uid:0\r");
  // The long context writes the missing id as "null".
  EXPECT_EQ(ZelkMeetingDataGenerator::sdkMsgContext(&conference, {}).substr(0, 9), "uid:null\r");
  // A meeting outside any chat still has its conference id, not in this line.
  conference.oppositeId = 0;
  EXPECT_EQ(ZelkMeetingDataGenerator::sdkMsgContext2(&conference), "uid:0\r\nid:0\r\ntype:2\r\n");
  EXPECT_EQ(ZelkMeetingDataGenerator::sdkCallStrategyInfo(true).strategies.size(), 1u);
  EXPECT_EQ(ZelkMeetingDataGenerator::sdkCallStrategyInfo(false).strategies.size(), 4u);
}

}  // namespace
