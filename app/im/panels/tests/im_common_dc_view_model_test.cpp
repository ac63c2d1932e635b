/*
 * Feeds meeting reminders and filter data to an IMCommonDCViewModel, by direct syncNativeData
 * calls or as events on the shared bus, and checks what comes out. Results show up in four places:
 * the countdown text inside the stored data, the changed signal, card updates on the bus, and the
 * reports and close messages sent to the host. The tests move time with clock.advance, so ticks
 * and closes can be pinned to the millisecond. After an event is fired, settle() has to run before
 * its effects are read. The wording of the countdown is tested apart from the model, through
 * meetingCountdown.
 */
#include <gtest/gtest.h>

#include "app/im/cards/card_events.h"
#include "app/im/panels/im_common_dc_view_model.h"
#include "app/im/panels/im_main_window_channel.h"
#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/l10n/s.h"

namespace {

using im_testing::Json;

// Listens for card updates before a test builds its model, so updates sent during the first sync
// are recorded as well.
class IMCommonDCViewModelTest : public im_testing::IMPanelsTest {
 protected:
  IMCommonDCViewModelTest() {
    // The expected texts are English and the loaded language is shared state, which one test
    // switches to Chinese, so it is set anew for each test.
    S::load(Locale{"en", {}, {}});
    updates = Api2FrontImpl::getEventBus().on<DynamicCardContentUpdateEvent>(
        [this](const DynamicCardContentUpdateEvent& e) { cardUpdates.push_back(e.params); });
  }
  // The clock counts milliseconds while the calendar holds whole seconds; the division drops the
  // remainder.
  int64_t nowSeconds() const { return clock.now() / 1000; }
  // A reminder of a meeting from start to end, seconds from now.
  IMCommonDCViewModel::Data reminder(int64_t startIn, int64_t endIn, std::string msg = "") {
    // Negative offsets give a meeting in the past: reminder(-120, -1) started two minutes ago and
    // ended one second ago.
    Json calendar{{"start", nowSeconds() + startIn}, {"end", nowSeconds() + endIn}};
    // The calendar is placed in the body as dumped text, not as a nested object, because the model
    // parses it from a string.
    Json data{{"business_type", 2},
              {"event_id", "ev1"},
              {"business_data", {{"vcengine_strong_remind_calendar", calendar.dump()}}}};
    if (!msg.empty()) data["business_data"]["msg"] = msg;
    // Every call makes a new object, so two reminders with equal content still count as different
    // ones for the model, which compares by identity.
    return std::make_shared<const Json>(data);
  }
  std::string countdownOf(const IMCommonDCViewModel& model) const {
    // Gives an empty text when no countdown has been written yet. A reminder must have been stored
    // before this is called.
    return model.reminderData()->at("business_data").value("countDownStr", "");
  }
  size_t reports(const std::string& id) const {
    size_t n = 0;
    for (const auto& m : host.sentMessages("local_report"))
      if (Json::parse(*m.params).value("rep_id", "") == id) ++n;
    return n;
  }

  EventBus::Subscription updates;
  std::vector<Json> cardUpdates;
};

TEST_F(IMCommonDCViewModelTest, TheCountdownTextFollowsTheStartAndTheEnd) {
  const S s = S::current();
  // The meeting lasts two hours, so start + 7200 is exactly its end. That second still reads
  // "Started 2h"; only a time past the end counts as ended.
  const int64_t start = 1'000'000, end = start + 7200;
  struct Case {
    int64_t now;
    const char* text;
    bool ended;
  };
  // Time ahead is rounded up and time since the start is rounded down: 59 s before reads 1m, while
  // 3599 s after reads 59m. The "1h60m" row is 7141 s ahead: one hour is split off, and the
  // remaining 3541 s round up to 60 minutes.
  const Case cases[] = {
      {start - 59, "Start in 1m", false},
      {start - 1, "Start in 1m", false},
      // Under an hour ahead the minutes are rounded up as a whole.
      {start - 3599, "Start in 60m", false},
      {start - 3600, "Start in 1h", false},
      {start - 3601, "Start in 1h1m", false},
      {start - 3660, "Start in 1h1m", false},
      // With hours ahead the minute part is rounded up after the split.
      {start - (3600 + 59 * 60 + 1), "Start in 1h60m", false},
      {start - 7200, "Start in 2h", false},
      {start, "Now", false},
      {start + 59, "Now", false},
      {start + 60, "Started 1m", false},
      {start + 3599, "Started 59m", false},
      {start + 3660, "Started 1h1m", false},
      {start + 7200, "Started 2h", false},
      {end + 1, "Conference has ended", true},
  };
  for (const Case& c : cases) {
    const MeetingCountdown countdown = meetingCountdown(s, c.now, start, end);
    EXPECT_EQ(countdown.text, c.text) << c.now - start;
    EXPECT_EQ(countdown.ended, c.ended) << c.now - start;
  }
  S::load(Locale{"zh", {}, {}});
  // The strings are fetched again because s was taken while English was loaded.
  EXPECT_EQ(meetingCountdown(S::current(), start - 3660, start, end).text, "1小时1分钟后开始");
}

TEST_F(IMCommonDCViewModelTest, AReminderCountsDownAndClosesTenSecondsAfterItsEnd) {
  IMCommonDCViewModel model(Api2FrontImpl::getEventBus());
  int notified = 0;
  QObject::connect(&model, &IMCommonDCViewModel::changed, [&] { ++notified; });
  // Start is 90 s away, which rounds up to 2m, and the end is at 150 s. Ticks come every 30 s: the
  // one at 150 s is not yet past the end, the one at 180 s is, and the close follows at 190 s.
  Api2FrontImpl::getEventBus().fire(IMDCBusinessDataSyncEvent{reminder(90, 150)});
  settle();
  EXPECT_EQ(countdownOf(model), "Start in 2m");
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(reports("20005.1.36"), 1u);
  EXPECT_EQ(Json::parse(*host.sentMessages("local_report")[0].params)["rep_params"],
            (Json{{"event_id", "ev1"}}));
  // The card views got the text, and the update itself.
  ASSERT_GE(cardUpdates.size(), 2u);
  EXPECT_EQ(cardUpdates[0]["business_data"]["countDownStr"], "Start in 2m");

  clock.advance(30000);
  EXPECT_EQ(countdownOf(model), "Start in 1m");
  clock.advance(90000);  // 30 s after the start
  EXPECT_EQ(countdownOf(model), "Now");
  clock.advance(30000);  // at the end: still counting
  EXPECT_EQ(countdownOf(model), "Started 1m");
  EXPECT_TRUE(model.countingDown());
  clock.advance(30000);
  EXPECT_EQ(countdownOf(model), "Conference has ended");
  EXPECT_FALSE(model.countingDown());
  // One millisecond short of the 10 s, so this step and the next fix the delay exactly.
  clock.advance(9999);
  EXPECT_TRUE(host.sentMessages("meeting_reminder_close").empty());
  clock.advance(1);
  ASSERT_EQ(host.sentMessages("meeting_reminder_close").size(), 1u);
  EXPECT_EQ(host.sentMessages("meeting_reminder_close")[0].msgType, "front_msg_type_normal");
  // The next two minutes would hold four more ticks; an unchanged count shows that the countdown
  // has really stopped.
  const size_t updatesAtEnd = cardUpdates.size();
  clock.advance(120000);
  EXPECT_EQ(cardUpdates.size(), updatesAtEnd);
}

TEST_F(IMCommonDCViewModelTest, EachReminderThatEndsIsClosed) {
  IMCommonDCViewModel model(Api2FrontImpl::getEventBus());
  for (size_t meeting = 1; meeting <= 2; ++meeting) {
    // Each sync replaces the running countdown. The next one comes after 10 s, before the first
    // tick at 30 s, so each pass adds just one close.
    model.syncNativeData(reminder(-120, -1));
    EXPECT_EQ(countdownOf(model), "Conference has ended");
    clock.advance(10000);
    EXPECT_EQ(host.sentMessages("meeting_reminder_close").size(), meeting);
  }
  // Each time a reminder is found over it is closed 10 s later, also when
  // another follows within those 10 s; the countdown started for the second
  // finds it over once more at its first tick, and then stops.
  model.syncNativeData(reminder(-120, -1));
  clock.advance(4000);
  model.syncNativeData(reminder(-120, -1));
  clock.advance(6000);
  EXPECT_EQ(host.sentMessages("meeting_reminder_close").size(), 3u);
  clock.advance(4000);
  EXPECT_EQ(host.sentMessages("meeting_reminder_close").size(), 4u);
  // Counting from the third sync, the fourth came at 4 s. Its countdown first ticks at 34 s, finds
  // the meeting over again, and the fifth close follows at 44 s.
  clock.advance(30000);
  EXPECT_EQ(host.sentMessages("meeting_reminder_close").size(), 5u);
  EXPECT_FALSE(model.countingDown());
  clock.advance(60000);
  EXPECT_EQ(host.sentMessages("meeting_reminder_close").size(), 5u);
  // No parameters at all.
  EXPECT_FALSE(host.sentMessages("meeting_reminder_close")[0].params.has_value());
}

TEST_F(IMCommonDCViewModelTest, AReminderFoundOverIsClosedAlsoWhenTheModelGoesFirst) {
  {
    // The inner scope destroys the model 3 s into the 10 s wait. The pending close must therefore
    // not depend on the model being alive.
    IMCommonDCViewModel model(Api2FrontImpl::getEventBus());
    model.syncNativeData(reminder(-120, -1));
    clock.advance(3000);
  }
  clock.advance(7000);
  EXPECT_EQ(host.sentMessages("meeting_reminder_close").size(), 1u);
}

TEST_F(IMCommonDCViewModelTest, TheSameObjectIsTakenOnceAndAnEqualOneRestarts) {
  IMCommonDCViewModel model(Api2FrontImpl::getEventBus());
  const auto data = reminder(600, 1200);
  model.syncNativeData(data);
  model.syncNativeData(data);
  EXPECT_EQ(reports("20005.1.36"), 1u);
  // A copy with equal content but another address. It is taken as a new reminder and reported
  // again, whereas the second sync of the same pointer was ignored.
  model.syncNativeData(std::make_shared<const Json>(*data));
  EXPECT_EQ(reports("20005.1.36"), 2u);
  EXPECT_TRUE(model.countingDown());
}

TEST_F(IMCommonDCViewModelTest, BadDataFailsTheUpdateAndAnEmptyCalendarTicksHarmlessly) {
  IMCommonDCViewModel model(Api2FrontImpl::getEventBus());
  auto withBody = [](Json body, int64_t type = 2) {
    return std::make_shared<const Json>(Json{{"business_type", type}, {"business_data", body}});
  };
  // Each entry breaks one step of reading: the business type, the body's kind, the calendar's
  // presence, its type, the type of start within it, and its JSON syntax.
  const std::pair<const char*, IMCommonDCViewModel::Data> bad[] = {
      {"type 3", withBody(Json::object(), 3)},
      {"body a list", withBody(Json::array())},
      {"no calendar", withBody(Json::object())},
      {"calendar not text", withBody(Json{{"vcengine_strong_remind_calendar", 5}})},
      {"start not whole", withBody(Json{{"vcengine_strong_remind_calendar", R"({"start":"1","end":2})"}})},
      {"calendar not JSON", withBody(Json{{"vcengine_strong_remind_calendar", "{"}})},
  };
  for (const auto& [what, data] : bad) {
    // The model is shared by all the cases, so the count is compared with its value just before
    // each one. A sync that throws must not have sent anything to the cards.
    const size_t before = cardUpdates.size();
    EXPECT_ANY_THROW(model.syncNativeData(data)) << what;
    settle();
    EXPECT_EQ(cardUpdates.size(), before) << what;
  }
  // The failed reminder is stored but reports nothing.
  EXPECT_EQ(reports("20005.1.36"), 0u);

  model.syncNativeData(withBody(Json{{"vcengine_strong_remind_calendar", ""}}));
  EXPECT_TRUE(model.countingDown());
  EXPECT_EQ(reports("20005.1.36"), 1u);
  // Long enough for three ticks, none of which may throw or write a countdown text.
  clock.advance(90000);
  EXPECT_FALSE(model.reminderData()->at("business_data").contains("countDownStr"));
}

TEST_F(IMCommonDCViewModelTest, TheReviewAreaIsReportedWhenTheCardShowsIt) {
  IMCommonDCViewModel model(Api2FrontImpl::getEventBus());
  // Builds a message whose review area carries the given value in its c attribute: "1" shows the
  // area and "0" hides it.
  auto message = [](const char* c) {
    return std::string(R"(<msg><text><contents><text id="review_area_install" c=")") + c +
           R"(">review_line1</text><text id="x"/></contents></text></msg>)";
  };
  model.syncNativeData(reminder(600, 1200, message("1")));
  EXPECT_EQ(reports("20010.2.31"), 1u);
  EXPECT_TRUE(model.reviewAreaShown);
  // The counts add up over the whole test, so an unchanged 1 means that this message reported
  // nothing. The flag follows the latest message and falls back to false.
  model.syncNativeData(reminder(600, 1200, message("0")));
  EXPECT_EQ(reports("20010.2.31"), 1u);
  EXPECT_FALSE(model.reviewAreaShown);
  // The element is never closed, so this is not well-formed XML. The reminder itself is still
  // accepted and reported; only the review area goes unreported.
  model.syncNativeData(reminder(600, 1200, "<msg>review_line2"));
  EXPECT_EQ(reports("20005.1.36"), 3u);
  EXPECT_EQ(reports("20010.2.31"), 1u);
  // The area is read from a "msg" document only, not from a "msg" further in.
  model.syncNativeData(reminder(600, 1200, "<card>" + message("1") + "</card>"));
  EXPECT_EQ(reports("20005.1.36"), 4u);
  EXPECT_EQ(reports("20010.2.31"), 1u);
  EXPECT_FALSE(model.reviewAreaShown);
}

TEST_F(IMCommonDCViewModelTest, MessageFilterDataAlwaysReachesTheCards) {
  IMCommonDCViewModel model(Api2FrontImpl::getEventBus());
  int notified = 0;
  QObject::connect(&model, &IMCommonDCViewModel::changed, [&] { ++notified; });
  // The same pointer is fired twice. Both events reach the cards, but the model signals a change
  // only for the first, since its stored data stays the same.
  const auto filter = std::make_shared<const Json>(Json{{"business_type", 0}, {"k", 1}});
  Api2FrontImpl::getEventBus().fire(IMDCBusinessDataSyncEvent{filter});
  Api2FrontImpl::getEventBus().fire(IMDCBusinessDataSyncEvent{filter});
  settle();
  EXPECT_EQ(model.msgFilterParams(), filter);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(cardUpdates.size(), 2u);
  // A bad update from the host goes to the error reporting.
  Api2FrontImpl::getEventBus().fire(
      IMDCBusinessDataSyncEvent{std::make_shared<const Json>(Json{{"business_type", 9}})});
  settle();
  // The failure surfaces in the uncaught error handler, not at the caller of fire(), unlike a
  // direct syncNativeData call, which throws to its caller.
  EXPECT_EQ(uncaught.size(), 1u);
}

}  // namespace
