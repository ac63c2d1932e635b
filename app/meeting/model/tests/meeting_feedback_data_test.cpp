// The meeting-end feedback record: typed parts read strictly, written in
// their order without the values that are none.
#include "app/meeting/model/data/meeting_feedback_data.h"

#include <gtest/gtest.h>

#include "app/services/api2_front_impl.h"
#include "app/services/front_events.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

// The output is compared as one text because its order is neither the input's nor alphabetical:
// body comes before head although head was read first, and inside body survey comes last, after
// user_info. A moved or extra key fails here even when every value is right.
TEST(MeetingFeedbackDataTest, AWholeReportReadsAndWritesBackInItsOrder) {
  const Json report = Json::parse(R"({
    "head": {"user_id": 7, "action": "end", "action_time": 1700000000000, "corp_id": 1,
             "visible_ip": 0, "client_version": "25.5"},
    "body": {"survey": [{"question": "q1", "answers": [1, "b", 2.5]}],
             "user_info": {"uid": 7, "account": "a", "email": "a@b"},
             "upload": 1, "traceId": "t",
             "network_info": {"delay": "40", "send_lost_rate": "0.1", "local_ip": "10.0.0.2"},
             "cpu_mem_info": {"total_mem": 16384, "app_cpu_usage": 12},
             "cli_info": {"tekl_sdk": "3.1"},
             "device_info": {"cpu_num": 8, "sys_type": "mac"},
             "conf_info": {"cid": 42, "encrypt": true, "member_size": 3}}
  })");
  const MeetingFeedbackData d = MeetingFeedbackData::fromMap(report);
  // Both parts are optional, so the test stops here rather than reach through an empty one below.
  ASSERT_TRUE(d.body && d.head);
  EXPECT_EQ(d.head->userId, 7);
  ASSERT_TRUE(d.body->survey);
  // Answers of mixed kinds are held as text, so 1 and 2.5 become "1" and "2.5". They are written
  // back quoted too, so this list does not return in the form it came in.
  EXPECT_EQ(d.body->survey->at(0).answers, (std::vector<std::string>{"1", "b", "2.5"}));
  EXPECT_EQ(d.body->confInfo->encrypt, true);
  EXPECT_EQ(d.toJson().dump(),
            R"({"body":{"cli_info":{"tekl_sdk":"3.1"},"conf_info":{"cid":42,"encrypt":true,)"
            R"("member_size":3},"cpu_mem_info":{"app_cpu_usage":12,"total_mem":16384},)"
            R"("device_info":{"cpu_num":8,"sys_type":"mac"},"network_info":{"delay":"40",)"
            R"("local_ip":"10.0.0.2","send_lost_rate":"0.1"},"traceId":"t","upload":1,)"
            R"("user_info":{"account":"a","email":"a@b","uid":7},"survey":[{"answers":)"
            R"(["1","b","2.5"],"question":"q1"}]},"head":{"action":"end",)"
            R"("action_time":1700000000000,"client_version":"25.5","corp_id":1,"user_id":7,)"
            R"("visible_ip":0}})");
}

TEST(MeetingFeedbackDataTest, AbsentAndNullPartsAreNoneAndLeftOut) {
  EXPECT_EQ(MeetingFeedbackData().toJson().dump(), "{}");
  const auto empty = MeetingFeedbackData::fromMap(Json::object());
  EXPECT_FALSE(empty.body);
  EXPECT_FALSE(empty.head);
  // A null counts the same as a missing key, both for a whole part (head, cpu_mem_info) and for a
  // single value (traceId). Only upload has a value here, so only upload is written.
  const auto d = MeetingFeedbackData::fromMap(
      Json::parse(R"({"head":null,"body":{"cpu_mem_info":null,"traceId":null,"upload":2}})"));
  EXPECT_FALSE(d.head);
  EXPECT_FALSE(d.body->cpuMemInfo);
  EXPECT_EQ(d.toJson().dump(), R"({"body":{"upload":2}})");
  EXPECT_EQ(HeadBean::fromMap(Json::object()).toJson().dump(), "{}");
  EXPECT_EQ(ConfInfoBean::fromMap(Json{{"cid", 9}}).toJson().dump(), R"({"cid":9})");
}

// Each text holds one wrong kind, at the root, in a part or inside a survey entry, and at each
// depth it must surface as MeetingTypeError from the top-level read. Near misses are not
// converted: 40 is no text for delay, 1 is no boolean for encrypt, and 1.5 is no whole number for
// cpu_num.
TEST(MeetingFeedbackDataTest, AValueOfAnotherKindFailsTheWholeRead) {
  const char* bad[] = {
      R"("not a map")",
      R"({"head":"x"})",
      R"({"head":{"action_time":"1700000000000"}})",
      R"({"head":{"action":5}})",
      R"({"body":{"cpu_mem_info":[1]}})",
      R"({"body":{"network_info":{"delay":40}}})",
      R"({"body":{"survey":{"question":"q"}}})",
      R"({"body":{"survey":["q"]}})",
      R"({"body":{"survey":[{"answers":"yes"}]}})",
      R"({"body":{"conf_info":{"encrypt":1}}})",
      R"({"body":{"device_info":{"cpu_num":1.5}}})",
  };
  for (const char* text : bad)
    EXPECT_THROW(MeetingFeedbackData::fromMap(Json::parse(text)), MeetingTypeError) << text;
}

// The host's "meeting_end_meeting_info": a report read whole announces the
// end; text that is no JSON, or a value of the wrong kind, fails the message
// and announces nothing.
TEST(MeetingFeedbackDataTest, TheHostsMeetingEndReportIsReadBeforeTheEndIsAnnounced) {
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use(clock);
  Api2FrontImpl front;
  MeetingFeedbackData::installReader(front);
  int ends = 0;
  auto subscription =
      Api2FrontImpl::getEventBus().on<MeetingEndEvent>([&](const MeetingEndEvent&) { ++ends; });
  const auto send = [&](std::optional<std::string> params) {
    front.toFrontMessageProc(NA2FrontMessage{"meeting_end_meeting_info", std::move(params)});
  };

  EXPECT_THROW(send(R"({"head":{"action_time":"1700000000000"}})"), MeetingTypeError);
  EXPECT_THROW(send(R"({"body":{"survey":{"question":"q"}}})"), MeetingTypeError);
  EXPECT_THROW(send(R"([1, 2])"), MeetingTypeError);
  EXPECT_THROW(send("not json"), std::exception);
  EXPECT_THROW(send(std::nullopt), std::exception);
  // The scheduler is run dry before counting; without this step an announcement still in the queue
  // would go unseen and the zero would prove little.
  clock.runUntilIdle();
  EXPECT_EQ(ends, 0);

  send(R"({"head":{"user_id":7,"action_time":1700000000000},"body":{"upload":1}})");
  // An empty object is a valid report without parts, so it announces an end too. The two sends
  // give 2, with nothing left over from the five failed ones.
  send("{}");
  clock.runUntilIdle();
  EXPECT_EQ(ends, 2);
}

}  // namespace
