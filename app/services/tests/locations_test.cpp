/*
 * Builds calendar, meeting-room and report records from JSON with fromJson and checks what comes
 * back from toJson, from sorting and from the log. Calendar records tolerate odd input: numbers in
 * text are read, and an unusable start time or location becomes null. DeviceInfo throws on a wrong
 * type instead, and the report body turns parameters that are no map into an empty one.
 */
#include "app/services/locations.h"

#include "app/services/tests/services_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

TEST(LocationsTest, SortsBookedRoomsByStartTime) {
  auto data = calendar::Data::fromJson(Json::parse(R"({"total":"3","locations":[
      {"id":1,"start_time":300,"location":["A","B"]},
      {"id":"2","start_time":"100","location":["B","",null]},
      {"id":3,"location":["C"]},
      null, 5]})"));
  EXPECT_EQ(data.total, 3);
  ASSERT_EQ(data.locations->size(), 4u);
  // An unset start time counts as 0, so C comes before B at 100 and A at 300. B is listed by two
  // entries but appears once, and blank or null names do not appear. The call reorders
  // data.locations itself, which the ids below rely on.
  EXPECT_EQ(data.fetchSortMeetingRoom(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ((*data.locations)[0].id, 3);
  EXPECT_FALSE((*data.locations)[1].id);  // the entry that was no map
  EXPECT_EQ((*data.locations)[2].id, 2);
  calendar::Data empty;
  EXPECT_FALSE(empty.fetchSortMeetingRoom());
  EXPECT_EQ(Locations::fromJson(Json{{"start_time", "x"}, {"location", "A"}}).toJson().dump(),
            R"({"id":null,"master_id":null,"recurrence_id":null,"subject":null,"start_time":null,"end_time":null,"location":null})");
}

// Start times at the ends of the integer range, as a calendar answer may
// carry them: their difference does not fit, the order still holds.
TEST(LocationsTest, ExtremeStartTimesSortInOrder) {
  auto data = calendar::Data::fromJson(Json::parse(R"({"locations":[
      {"start_time":9223372036854775807,"location":["Late"]},
      {"start_time":-9223372036854775808,"location":["Early"]},
      {"location":["Unset"]},
      {"start_time":-1,"location":["Before"]},
      {"start_time":9223372036854775806,"location":["Later"]}]})"));
  // Unset counts as 0 and so falls between -1 and the largest values.
  EXPECT_EQ(data.fetchSortMeetingRoom(),
            (std::vector<std::string>{"Early", "Before", "Unset", "Later", "Late"}));
  // compareTo gives the plain difference: 2^63-1 minus -2^63 is 2^64-1, which wraps to -1 and
  // would put the late entry first. The sort above therefore cannot go by its sign alone.
  const auto early = Locations::fromJson(Json{{"start_time", INT64_MIN}});
  const auto late = Locations::fromJson(Json{{"start_time", INT64_MAX}});
  // The difference wraps, as the 64-bit numbers of the calendar do.
  EXPECT_EQ(late.compareTo(early), -1);
  EXPECT_EQ(early.compareTo(Locations{}), INT64_MIN);
}

TEST(MeetingRoomDeviceInfoTest, ReadsStrictlyAndWritesInOrder) {
  const auto d = meeting_room::DeviceInfo::fromJson(Json{{"uid", "u"}, {"deviceTypeId", 4}});
  EXPECT_EQ(d.toJson().dump(),
            R"({"deviceType":null,"deviceTypeId":4,"tel":null,"uid":"u","lyncNum":null})");
  EXPECT_THROW(meeting_room::DeviceInfo::fromJson(Json{{"deviceTypeId", "4"}}), std::invalid_argument);
  EXPECT_THROW(meeting_room::DeviceInfo::fromJson(Json{{"tel", 5}}), std::invalid_argument);
}

class ReportBodyDataTest : public ServicesTest {};

TEST_F(ReportBodyDataTest, LeavesOutNullParametersAndLogsThem) {
  const auto d = report_body::Data::fromJson(
      Json::parse(R"({"rep_id":12,"rep_type":"click","rep_params":{"a":1,"b":null,"c":"x"}})"));
  EXPECT_EQ(d.toJson().dump(), R"({"rep_id":"12","rep_type":"click","rep_params":{"a":1,"c":"x"}})");
  clock.flush();
  EXPECT_EQ(logLines(), (std::vector<std::string>{
                            "[parse data]--Error converting value for key b: the value is null"}));
  EXPECT_EQ(report_body::Data::fromJson(Json::parse(R"({"rep_params":[1]})")).repParams, Json::object());
}

}  // namespace
