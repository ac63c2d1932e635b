// The booked-meeting query answer beyond the detail: its full JSON form, the
// locked and full tests, and the detail page's map and time text.
#include "app/meeting/model/data/meeting_query_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/meeting/model/report/meeting_log.h"

namespace {

// Pins two process-wide settings: the time zone, so that epoch seconds turn into known local
// hours, and the log sink, so that warnings can be counted. The destructor undoes both, since
// later tests in the same process would otherwise inherit them.
class MeetingQueryRecordsTest : public ::testing::Test {
 protected:
  MeetingQueryRecordsTest() {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. An
    // empty optional means TZ was not set at all, which differs from being set to an empty text.
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    // The sink holds a pointer to this fixture, so it has to be removed before logs is destroyed.
    MeetingLog::setSink([this](char level, const std::string& tag, const std::string& text) {
      logs.push_back(std::string(1, level) + " [" + tag + "] " + text);
    });
  }
  ~MeetingQueryRecordsTest() override {
    MeetingLog::setSink(nullptr);
    if (savedTz_)
      setenv("TZ", savedTz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::vector<std::string> logs;

 private:
  std::optional<std::string> savedTz_;
};

// Both answers need a conference id that reads as a number other than zero and a status that is
// not closed. With these met, conf_flag decides locked by itself: the second row sets it to 0 and
// is still full. An id of "0", "", "x1" or none turns both answers off although both fields are 1.
TEST_F(MeetingQueryRecordsTest, LockedAndFullNeedARealOpenConference) {
  struct Case {
    Json answer;
    bool full;
    bool locked;
  };
  const Case cases[] = {
      {{{"conf_id", "7001"}, {"conf_status", 1}, {"conf_full", 1}, {"conf_flag", 1}}, true, true},
      {{{"conf_id", "7001"}, {"conf_status", 2}, {"conf_full", 1}, {"conf_flag", 0}}, true, false},
      {{{"conf_id", "0"}, {"conf_status", 1}, {"conf_full", 1}, {"conf_flag", 1}}, false, false},
      {{{"conf_id", ""}, {"conf_status", 1}, {"conf_full", 1}, {"conf_flag", 1}}, false, false},
      {{{"conf_status", 1}, {"conf_full", 1}, {"conf_flag", 1}}, false, false},
      {{{"conf_id", "x1"}, {"conf_status", 1}, {"conf_full", 1}, {"conf_flag", 1}}, false, false},
      // Closed meetings: status 0 and 4; 8 is still open.
      {{{"conf_id", "7001"}, {"conf_status", 0}, {"conf_full", 1}, {"conf_flag", 1}}, false, false},
      {{{"conf_id", "7001"}, {"conf_status", 4}, {"conf_full", 1}, {"conf_flag", 1}}, false, false},
      {{{"conf_id", "7001"}, {"conf_status", 8}, {"conf_full", 1}, {"conf_flag", 1}}, true, true},
      // No status is no closed one.
      {{{"conf_id", "7001"}, {"conf_full", 1}, {"conf_flag", 1}}, true, true},
  };
  for (const auto& c : cases) {
    const MeetingQueryInfo info = MeetingQueryInfo::fromJson(c.answer);
    EXPECT_EQ(info.isConfFull(), c.full) << c.answer.dump();
    EXPECT_EQ(info.isConfLocked(), c.locked) << c.answer.dump();
  }
}

TEST_F(MeetingQueryRecordsTest, TheJsonFormHasEveryKeyInItsOrder) {
  // Few values are given, to show what the rest become: a missing single value is mostly written
  // as null, a missing invitation_pstn as an empty list. The media type changes its key on the
  // way, read from actual_media_type and written as conf_entry_media_type.
  const MeetingQueryInfo info = MeetingQueryInfo::fromJson(
      Json{{"conf_id", "7001"},
           {"organizer", {{"uid", "10002"}, {"name", "Ann"}}},
           {"conf_members", {{{"uid", "10003"}}}},
           {"actual_media_type", "2"},
           {"conf_sid", "s-1"},
           {"booking_start_time", 1772615100}});
  EXPECT_EQ(
      info.toJson().dump(),
      R"({"id":null,"conf_id":"7001","conf_class":null,"status":null,"uri_sign":null,)"
      R"("invitation_url":null,"link_encrypt":null,"invitation_pstn":[],"pin":null,)"
      R"("recurrence_id":null,"conf_type":null,"conf_status":null,"conf_flag":null,)"
      R"("conf_members":[{"uid":"10003","name":null,"email":null,"phone":null}],"conf_full":null,)"
      R"("conf_topic_id":null,"conf_media_type":null,"conf_sid":"s-1","conf_meeting":null,)"
      R"("uuid":null,"organizer":{"uid":"10002","name":"Ann","email":null,"phone":null},)"
      R"("subject":null,"type":null,"flag":null,"booking_create_time":null,)"
      R"("booking_start_time":1772615100,"booking_end_time":null,"booking_expire_time":null,)"
      R"("appointment_id":null,"event_id":null,"location":null,"body":null,"body_type":null,)"
      R"("conf_entry_media_type":"2"})");
  // Without members or an organiser those keys are left out.
  const Json bare = MeetingQueryInfo::fromJson(Json::object()).toJson();
  EXPECT_FALSE(bare.contains("conf_members"));
  EXPECT_FALSE(bare.contains("organizer"));
  // A missing media type is written as the text "-1", not as null.
  EXPECT_EQ(bare["conf_entry_media_type"], "-1");
  EXPECT_THROW(MeetingQueryInfo::fromJson(Json{{"conf_members", "x"}}), MeetingTypeError);
  EXPECT_THROW(MeetingQueryInfo::fromJson(Json{{"organizer", 3}}), MeetingTypeError);
}

TEST_F(MeetingQueryRecordsTest, EachValueIsReadAsItsKindOnly) {
  // The id is a number and the conference id a text, carried as given.
  const MeetingQueryInfo info = MeetingQueryInfo::fromJson(
      Json{{"id", 40}, {"conf_id", "x1"}, {"booking_start_time", 1772615100}});
  EXPECT_EQ(info.id, 40);
  EXPECT_EQ(info.confId, "x1");
  EXPECT_EQ(info.confIdValue(), std::nullopt);
  EXPECT_EQ(info.toJson()["id"], 40);
  EXPECT_EQ(info.toJson()["conf_id"], "x1");
  // The JSON keeps the text with its leading zeros, while confIdValue gives the number 7. A text
  // that is no number, such as "x1" above, is still read without error and just has no value.
  EXPECT_EQ(MeetingQueryInfo::fromJson(Json{{"conf_id", "007"}}).toJson()["conf_id"], "007");
  EXPECT_EQ(MeetingQueryInfo::fromJson(Json{{"conf_id", "007"}}).confIdValue(), 7);

  // A value of another kind fails the reading.
  const Json wrong[] = {
      {{"id", "40"}},
      {{"conf_id", 7001}},
      {{"booking_start_time", "1772615100"}},
      {{"booking_end_time", "1772620200"}},
      {{"booking_create_time", "1"}},
      {{"booking_expire_time", "1"}},
  };
  // Texts that look like numbers are not converted, and neither is the number 7001 accepted as a
  // conference id.
  for (const Json& answer : wrong)
    EXPECT_THROW(MeetingQueryInfo::fromJson(answer), MeetingTypeError) << answer.dump();
}

TEST_F(MeetingQueryRecordsTest, TheDetailPageMapAndItsTimeText) {
  const MeetingQueryInfo info =
      MeetingQueryInfo::fromJson(Json{{"subject", "Weekly"},
                                      {"link_encrypt", 1},
                                      {"pin", "600123456"},
                                      {"body", "Agenda"},
                                      {"body_type", "TEXT"},
                                      {"invitation_url", "https://meet.example/j/1"},
                                      {"invitation_pstn", {"+86 10 1111", "+86 10 2222"}},
                                      {"booking_start_time", 1772615100},
                                      {"booking_end_time", 1772620200}});
  // 2026-03-04 17:05 to 18:30 in Shanghai; no leading zeros in the date.
  EXPECT_EQ(info.getShowTimeText(), "2026-3-4 17:05-18:30");
  const Json page = info.getDetailPageInfo();
  std::vector<std::string> keys;
  for (const auto& [k, v] : page.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"encrypt", "subject", "time", "location", "body",
                                            "urlStr", "confIdStr", "phoneStr", "data"}));
  // The data entry holds the full JSON form and is compared with toJson separately below, so it is
  // erased from a copy and page keeps it.
  Json shown = page;
  shown.erase("data");
  // The page reshapes the record: link_encrypt 1 becomes true, pin is shown as confIdStr, the two
  // numbers are joined by a line break, and the missing location falls back to "Remote
  // Conference".
  EXPECT_EQ(shown.dump(),
            R"({"encrypt":true,"subject":"Weekly","time":"2026-3-4 17:05-18:30",)"
            R"("location":"Remote Conference","body":"Agenda","urlStr":"https://meet.example/j/1",)"
            R"("confIdStr":"600123456","phoneStr":"+86 10 1111\n+86 10 2222"})");
  EXPECT_EQ(page["data"], info.toJson());

  // A description that is not plain text, no place, no numbers, no end.
  logs.clear();
  const MeetingQueryInfo sparse = MeetingQueryInfo::fromJson(
      Json{{"location", "Room 5"}, {"body", "<p>x</p>"}, {"body_type", "HTML"},
           {"booking_start_time", 1772615100}});
  EXPECT_EQ(sparse.getShowTimeText(), std::nullopt);
  // A start without an end gives no time text and one warning. The count is taken before the
  // detail page is built, so it covers the direct call alone.
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].rfind("w [MeetingQueryInfo] ", 0), 0u) << logs[0];
  EXPECT_NE(logs[0].find("getShowTimeText error "), std::string::npos) << logs[0];
  const Json sparsePage = sparse.getDetailPageInfo();
  // Missing values do not all look alike on the page: subject, time and phoneStr become empty
  // texts, but urlStr stays null, so users of the map must handle null for that key. The HTML
  // description is replaced by "-".
  EXPECT_EQ(sparsePage["encrypt"], false);
  EXPECT_EQ(sparsePage["subject"], "");
  EXPECT_EQ(sparsePage["time"], "");
  EXPECT_EQ(sparsePage["location"], "Room 5");
  EXPECT_EQ(sparsePage["body"], "-");
  EXPECT_EQ(sparsePage["phoneStr"], "");
  EXPECT_TRUE(sparsePage["urlStr"].is_null());
}

}  // namespace
