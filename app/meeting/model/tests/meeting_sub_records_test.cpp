/*
 * Checks the small records a meeting keeps: timers looked up by id, interview and booking details,
 * video layout parameters, background periods and report counters. The tests build a record in
 * place or read it from a fixture, then compare fields, look-up results or the text the record
 * writes. Where that text is compared whole, key order and the way null is written are part of the
 * check.
 */
#include "app/meeting/model/data/background_data.h"
#include "app/meeting/model/data/booking_info.h"
#include "app/meeting/model/data/conf_timer_entity.h"
#include "app/meeting/model/data/conference_parts.h"
#include "app/meeting/model/data/meeting_feedback_data.h"
#include "app/meeting/model/data/zelk_video_layout_data.h"
#include "app/meeting/model/tests/model_test_support.h"

namespace {
TimerBeanPtr timer(std::optional<std::string> id, std::optional<int64_t> status) {
  return std::make_shared<TimerBean>(TimerBean{std::move(id), status});
}
}  // namespace

TEST(ConfTimerEntity, fillsTheMapAndSelectsTimers) {
  ConfTimerEntity entity;
  auto first = timer("A", 1);
  auto second = timer("A", 10);
  // Four entries leave one: the two beans share the id A, so the later replaces the earlier, and
  // the bean without an id and the null pointer are passed over.
  entity.fillTimerMap(std::vector<TimerBeanPtr>{first, second, timer(std::nullopt, 1), nullptr});
  ASSERT_EQ(entity.timerMap.size(), 1u);
  EXPECT_EQ(entity.timerMap["A"], second);
  entity.fillTimerMap(std::nullopt);
  EXPECT_TRUE(entity.timerMap.empty());

  auto list = std::make_shared<TimerListData>();
  list->topicOrder = {"A", "B", "C"};
  // A has no bean, so the search in topic order must step over a missing entry; B with status 10
  // does not qualify, which leaves C with 40.
  list->timerList = std::vector<TimerBeanPtr>{timer("B", 10), timer("C", 40)};
  list->activityTimer = "B";
  entity.setTimerListBean(list);
  EXPECT_EQ(entity.getFirstNotStartTimer()->timerId, "C");
  EXPECT_EQ(entity.getActiveTimer()->timerId, "B");
  // The shared list is changed after it was handed over, and the entity sees it, because the
  // active timer is resolved at each call. An id without a timer gives null.
  list->activityTimer = "Z";
  EXPECT_EQ(entity.getActiveTimer(), nullptr);
  list->activityTimer.reset();
  EXPECT_EQ(entity.getActiveTimer(), nullptr);

  list->timerList = std::vector<TimerBeanPtr>{timer("A", 30), timer("B", 30), timer("C", 30)};
  entity.setTimerListBean(list);
  EXPECT_EQ(entity.getFirstNotStartTimer(), nullptr);
  list->topicOrder.clear();
  EXPECT_EQ(entity.getFirstNotStartTimer(), nullptr);
  EXPECT_EQ(ConfTimerEntity().getFirstNotStartTimer(), nullptr);
}

TEST(BookingInfo, interviewInfoAndTexts) {
  Json detail = MeetingModelTest::jsonFixture("interview_detail.json");
  InterviewInfo info(&detail);
  EXPECT_EQ(info.resumeOwnerID, 1001);
  EXPECT_EQ(info.interviewType, QeBMInterviewType::SignlePerson);
  EXPECT_FALSE(info.publicUrl);
  EXPECT_EQ(info.toString(),
            "InterviewInfo{interviewUrl: https://hr.invalid/r/1, resumeOwnerID: 1001, publicUrl: "
            "null, interviewType: QeBMInterviewType.SignlePerson, codingUrl: "
            "https://code.invalid/1}");
  // A null pointer leaves every field unset, while a map that is present must carry interviewType.
  EXPECT_EQ(InterviewInfo(nullptr).toString(),
            "InterviewInfo{interviewUrl: null, resumeOwnerID: null, publicUrl: null, "
            "interviewType: null, codingUrl: null}");
  Json noType = {{"resumeUrl", "x"}};
  // Braces are needed here: InterviewInfo(&noType) as a statement would declare a reference named
  // noType.
  EXPECT_THROW(InterviewInfo{&noType}, MeetingTypeError);
  Json textType = {{"interviewType", "3"}};
  EXPECT_THROW(InterviewInfo{&textType}, MeetingTypeError);
  // A number outside the enum gives a range error, apart from the type error for a missing or
  // textual value.
  Json outside = {{"interviewType", 4}};
  EXPECT_THROW(InterviewInfo{&outside}, MeetingRangeError);

  BookingInfo booking;
  EXPECT_EQ(booking.toString(),
            "BookingInfo{appointmentId: null, id: null, masterId: null, recurrenceId: null, "
            "eventId: null, tempEventId: null, tempRecurrenceId: null, interviewDetail: null}");
  booking.id = 5;
  booking.eventId = "e";
  booking.interviewDetail = std::make_shared<InterviewInfo>();
  EXPECT_NE(booking.toString().find("id: 5, masterId: null"), std::string::npos);
  EXPECT_NE(booking.toString().find("eventId: e,"), std::string::npos);
  EXPECT_NE(booking.toString().find("interviewDetail: InterviewInfo{"), std::string::npos);
}

TEST(ZelkVideoLayoutData, allLayoutParamsIsACopy) {
  ZelkVideoLayoutData layout;
  layout.smallParams = {{1, "11", 0, 0}, {2, "12", 0, 1}};
  auto all = layout.allLayoutParams();
  EXPECT_EQ(all, layout.smallParams);
  all.clear();
  EXPECT_EQ(layout.smallParams.size(), 2u);
  layout.bigParam = ZKRtcVideoLayoutParam{9, "19", 2, 0};
  layout.contentParam = ZKRtcVideoLayoutParam{8, "18", 1, 0};
  auto full = layout.allLayoutParams();
  ASSERT_EQ(full.size(), 4u);
  // The order is the big entry, the content entry, then the small ones as listed, so index 3 is
  // the second small one.
  EXPECT_EQ(full[0].textureId, 9);
  EXPECT_EQ(full[1].textureId, 8);
  EXPECT_EQ(full[3].textureId, 2);
}

TEST(BackgroundData, mapsAndText) {
  BackgroundData away(BackgroundStatus::background, 1000);
  // An end time that was not given is left out of the map, reads back as 0 and prints as null.
  EXPECT_EQ(away.toMap().dump(), R"({"status":1,"begin_time":1000})");
  auto back = BackgroundData::fromMap(away.toMap());
  EXPECT_EQ(back.status, BackgroundStatus::background);
  EXPECT_EQ(back.endTime, 0);
  EXPECT_EQ(away.toString(), "status: 1, beginTime: 1000, endTime: null");
  BackgroundData returned(BackgroundStatus::foreground, 1000, 2000);
  EXPECT_EQ(returned.toMap().dump(), R"({"status":2,"begin_time":1000,"end_time":2000})");
  // An unknown number and an explicit null both fall back to none, while a status given as text
  // throws.
  const std::pair<Json, BackgroundStatus> statuses[] = {
      {Json{{"status", 3}}, BackgroundStatus::none},
      {Json{{"status", nullptr}}, BackgroundStatus::none},
      {Json{{"status", 2}}, BackgroundStatus::foreground}};
  for (const auto& [m, want] : statuses) EXPECT_EQ(BackgroundData::fromMap(m).status, want);
  EXPECT_THROW(BackgroundData::fromMap(Json{{"status", "1"}}), MeetingTypeError);
  EXPECT_THROW(BackgroundData::fromMap(Json{{"end_time", 1.5}}), MeetingTypeError);
}

TEST(ConferenceParts, ownedRecordsStartAsCreated) {
  StatusSeqInfoCache cache;
  EXPECT_EQ(cache.allProtectedSceneCount(), 0);
  EXPECT_TRUE(cache.inCallPkgSwitch);
  EXPECT_EQ(cache.getMemberSeq, 0);
  cache.count(ReportType::MIC);
  cache.count(ReportType::JOIN);
  cache.count(ReportType::MIC);
  // MIC was counted first and so stays first in the text; the total is 2 + 1 = 3.
  EXPECT_EQ(cache.reportCounts.dump(), R"({"ReportType.MIC":2,"ReportType.JOIN":1})");
  EXPECT_EQ(cache.allProtectedSceneCount(), 3);
  ZelkScreenShareCostData cost;
  EXPECT_EQ(cost.screenShareStartTimeStamp, 0);
  EXPECT_TRUE(cost.firstStart);
  EXPECT_FALSE(cost.firstFrameShown);
  EXPECT_EQ(cost.performTimer, 0u);
}
