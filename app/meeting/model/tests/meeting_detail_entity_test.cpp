// A booked meeting's detail made from the query answer: its derived texts
// and its JSON form, and the query fields it reads.
#include "app/meeting/model/data/meeting_detail_entity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/meeting/model/data/meeting_query_records.h"
#include "app/meeting/model/data/meeting_user_directory.h"

namespace {

class MeetingDetailEntityTest : public ::testing::Test {
 protected:
  MeetingDetailEntityTest() {
    const char* tz = std::getenv("TZ");
    if (tz) savedTz_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~MeetingDetailEntityTest() override {
    if (savedTz_)
      setenv("TZ", savedTz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> savedTz_;
};

TEST_F(MeetingDetailEntityTest, AQueryAnswerBecomesTheDetail) {
  // 2026-03-04 09:05 to 10:30 UTC.
  const Json answer = {{"conf_id", "770001"},
                       {"conf_class", 1},
                       {"conf_status", 2},
                       {"conf_flag", 0},
                       {"conf_full", 0},
                       {"conf_type", 3},
                       {"subject", "Weekly"},
                       {"link_encrypt", 1},
                       {"pin", "123 456 789"},
                       {"location", "Room 5"},
                       {"body", "Agenda"},
                       {"body_type", "TEXT"},
                       {"invitation_url", "https://meet.example/j/1"},
                       {"invitation_pstn", {"+86 10 1111", "+86 10 2222"}},
                       {"booking_start_time", 1772615100},
                       {"booking_end_time", 1772620200}};
  const MeetingQueryInfo info = MeetingQueryInfo::fromJson(answer);
  EXPECT_EQ(info.pin, "123 456 789");
  EXPECT_EQ(info.invitationPstn.size(), 2u);
  const MeetingDetailEntity detail = MeetingDetailEntity::fromMeetingQueryInfo(info);
  EXPECT_EQ(detail.showTime(), "2026-03-04 09:05-10:30");
  EXPECT_EQ(detail.toJson(), (Json{{"booking_end_time", "1772620200"},
                                   {"booking_start_time", "1772615100"},
                                   {"conf_class", "1"},
                                   {"conf_flag", "0"},
                                   {"conf_full", "0"},
                                   {"conf_id", "770001"},
                                   {"conf_status", "2"},
                                   {"conf_type", "3"},
                                   {"invitation_pstn", {"+86 10 1111", "+86 10 2222"}},
                                   {"invitation_url", "https://meet.example/j/1"},
                                   {"link_encrypt", "1"},
                                   {"location", "Room 5"},
                                   {"display_time", "2026-03-04 09:05-10:30"},
                                   {"pin", "123 456 789"},
                                   {"subject", "Weekly"}}));
  EXPECT_EQ(detail.body, "Agenda");
  // The query keeps what it read.
  EXPECT_EQ(MeetingQueryInfo::fromJson(info.toJson()).toJson(), info.toJson());
}

TEST_F(MeetingDetailEntityTest, AnEmptyAnswerGivesTheDefaults) {
  const MeetingDetailEntity detail =
      MeetingDetailEntity::fromMeetingQueryInfo(MeetingQueryInfo::fromJson(Json::object()));
  EXPECT_EQ(detail.showTime(), "---");
  EXPECT_EQ(detail.shownSubject(), "视频会议");
  EXPECT_EQ(detail.body, "-");
  EXPECT_EQ(detail.toJson(), (Json{{"conf_class", ""},
                                   {"conf_flag", ""},
                                   {"conf_full", ""},
                                   {"conf_id", ""},
                                   {"conf_status", ""},
                                   {"conf_type", ""},
                                   {"invitation_pstn", Json::array()},
                                   {"invitation_url", ""},
                                   {"link_encrypt", "0"},
                                   {"display_time", "---"},
                                   {"subject", ""}}));
}

TEST_F(MeetingDetailEntityTest, DerivedTimesAndOrganizer) {
  MeetingDetailEntity detail;
  detail.displayTime = "Tomorrow";
  EXPECT_EQ(detail.showTime(), "Tomorrow");
  detail.bookingStartTime = "not a number";
  detail.bookingEndTime = "1772620200";
  EXPECT_EQ(detail.startSeconds(), 0);
  EXPECT_EQ(detail.showTime(), "--10:30");
  detail.bookingStartTime = "9223372036854775807";
  EXPECT_EQ(detail.showTime(), "--10:30");
  detail.organizer = MeetingDetailOrganizer{std::nullopt, "Ann", std::nullopt, "10002"};
  EXPECT_EQ(detail.toJson()["organizer"],
            (Json{{"email", nullptr}, {"name", "Ann"}, {"phone", nullptr}, {"uid", "10002"}}));
}

TEST_F(MeetingDetailEntityTest, AWronglyTypedNumberListFailsTheReading) {
  EXPECT_THROW(MeetingQueryInfo::fromJson(Json{{"invitation_pstn", "+86"}}), MeetingTypeError);
  EXPECT_THROW(MeetingQueryInfo::fromJson(Json{{"invitation_pstn", {1, 2}}}), MeetingTypeError);
  EXPECT_THROW(MeetingQueryInfo::fromJson(Json{{"pin", 5}}), MeetingTypeError);
}

TEST_F(MeetingDetailEntityTest, TheJsonFormReadsBack) {
  MeetingDetailEntity detail;
  detail.subject = "Weekly";
  detail.pin = "123";
  detail.bookingStartTime = "1772615100";
  detail.invitationPstn = std::vector<std::string>{"+86 1"};
  detail.organizer = MeetingDetailOrganizer{"a@corp", "Ann", std::nullopt, "10002"};
  detail.displayTime = detail.showTime();
  EXPECT_EQ(MeetingDetailEntity::fromJson(detail.toJson()).toJson(), detail.toJson());
  // Null is no value; a value of another kind fails the whole read.
  EXPECT_EQ(
      MeetingDetailEntity::fromJson(Json{{"subject", nullptr}, {"organizer", nullptr}}).subject,
      std::nullopt);
  const Json wrongKinds[] = {
      Json{{"conf_id", 770001}},
      Json{{"pin", Json::array()}},
      Json{{"link_encrypt", 1}},
      Json{{"invitation_pstn", "+86"}},
      Json{{"invitation_pstn", {"+86", 5}}},
      Json{{"organizer", "Ann"}},
      Json{{"organizer", {{"uid", 10002}}}},
      Json("text"),
  };
  for (const Json& map : wrongKinds)
    EXPECT_THROW(MeetingDetailEntity::fromJson(map), MeetingTypeError) << map.dump();
  // No dial-in numbers, missing or null, still go out as an empty list.
  for (const Json& map :
       {Json{{"subject", "Weekly"}}, Json{{"subject", "Weekly"}, {"invitation_pstn", nullptr}}}) {
    const Json written = MeetingDetailEntity::fromJson(map).toJson();
    EXPECT_EQ(written, (Json{{"invitation_pstn", Json::array()}, {"subject", "Weekly"}}))
        << map.dump();
    EXPECT_EQ(MeetingDetailEntity::fromJson(map).invitationPstnDes(), "") << map.dump();
  }
}

TEST_F(MeetingDetailEntityTest, TheInvitationTextInTheUsersName) {
  InMemoryUserDirectory directory;
  User me;
  me.imid = 10001;
  me.displayName = "Ann";
  directory.current_ = me;
  MeetingUserDirectory::setCurrent(&directory);
  MeetingDetailEntity detail;
  detail.subject = "Weekly";
  detail.displayTime = "Today";
  detail.pin = "123";
  detail.invitationUrl = "https://meet.example/j/1";
  detail.invitationPstn = std::vector<std::string>{"+86 1", "+86 2", "+86 3"};
  struct Case {
    const char* name;
    std::optional<std::string> linkEncrypt;
    std::vector<std::string> numbers;
    std::string tail;
  };
  const std::string head =
      "Ann邀请你参加sovik视频会议\n主题：Weekly\n时间：Today\n地点：-\n描述：-"
      "\n会议ID：123\n使用Web入会：\nhttps://meet.example/j/1";
  const std::vector<Case> cases = {
      {"plain, two of three numbers",
       std::nullopt,
       {"+86 1", "+86 2", "+86 3"},
       "\n使用电话入会：\n+86 1\n+86 2"},
      {"plain, one number", "0", {"+86 1"}, "\n使用电话入会：\n+86 1"},
      {"plain, no number", "0", {}, ""},
      {"plain, an empty first number", "0", {"", "+86 2"}, "\n+86 2"},
      {"encrypted", "1", {"+86 1"}, ""},
      {"a mark that is no number", "yes", {"+86 1"}, ""},
      {"a number with text after it", "0 ", {"+86 1"}, ""},
      {"an empty mark", "", {"+86 1"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    detail.linkEncrypt = c.linkEncrypt;
    detail.invitationPstn = c.numbers;
    EXPECT_EQ(detail.toBookingMeetingCardEntity(), head + c.tail);
  }
  // Without a name of the user the greeting is left out; empty values too.
  directory.current_->displayName.reset();
  MeetingDetailEntity bare;
  EXPECT_EQ(bare.toBookingMeetingCardEntity(), "\n主题：视频会议\n时间：---\n地点：-\n描述：-");
  MeetingUserDirectory::setCurrent(nullptr);
}

}  // namespace
