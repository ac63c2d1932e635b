// A booked meeting's detail made from the query answer: its derived texts
// and its JSON form, and the query fields it reads.
#include "app/meeting/model/data/meeting_detail_entity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/meeting/model/data/meeting_query_records.h"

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
  detail.organizer = MeetingDetailOrganizer{std::nullopt, "Ann", std::nullopt, "10002"};
  EXPECT_EQ(detail.toJson()["organizer"],
            (Json{{"email", nullptr}, {"name", "Ann"}, {"phone", nullptr}, {"uid", "10002"}}));
}

TEST_F(MeetingDetailEntityTest, AWronglyTypedNumberListFailsTheReading) {
  EXPECT_THROW(MeetingQueryInfo::fromJson(Json{{"invitation_pstn", "+86"}}), MeetingTypeError);
  EXPECT_THROW(MeetingQueryInfo::fromJson(Json{{"invitation_pstn", {1, 2}}}), MeetingTypeError);
  EXPECT_THROW(MeetingQueryInfo::fromJson(Json{{"pin", 5}}), MeetingTypeError);
}

}  // namespace
