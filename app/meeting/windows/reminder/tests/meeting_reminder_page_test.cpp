#include "app/meeting/windows/reminder/meeting_reminder_page.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "app/im/cards/card_events.h"
#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_view_node.h"
#include "app/im/cards/dynamic_card.h"
#include "app/im/panels/im_common_dc_view_model.h"
#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/l10n/s.h"
#include "app/services/testing/page_ready_check.h"
#include "platform/host/meeting_reminder_events.h"

namespace {

using im_testing::Json;

class MeetingReminderPageTest : public im_testing::IMPanelsTest {
 protected:
  MeetingReminderPageTest() {
    S::load(Locale{"en", {}, {}});
    page = new MeetingReminderPage(root.get());
    page->resize(360, 240);
    updates = Api2FrontImpl::getEventBus().on<DynamicCardContentUpdateEvent>(
        [this](const DynamicCardContentUpdateEvent& e) { cardUpdates.push_back(e.params); });
  }
  // A reminder of a meeting from start to end, seconds from now.
  Json reminder(const std::string& eventId, int64_t startIn, int64_t endIn,
                const std::string& msg = "") {
    const int64_t now = clock.now() / 1000;
    Json calendar{{"start", now + startIn}, {"end", now + endIn}};
    Json data{{"business_type", 2},
              {"event_id", eventId},
              {"business_data", {{"vcengine_strong_remind_calendar", calendar.dump()}}}};
    if (!msg.empty()) data["business_data"]["msg"] = msg;
    return data;
  }
  std::vector<Json> reports(const std::string& id) const {
    std::vector<Json> found;
    for (const auto& m : host.sentMessages("local_report")) {
      const Json report = Json::parse(*m.params);
      if (report.value("rep_id", "") == id) found.push_back(report);
    }
    return found;
  }
  void moveMouse(QWidget* over) {
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(over, &move);
  }
  std::string countdown() const {
    return page->model().reminderData()->at("business_data").value("countDownStr", "");
  }

  MeetingReminderPage* page = nullptr;
  EventBus::Subscription updates;
  std::vector<Json> cardUpdates;
};

TEST_F(MeetingReminderPageTest, AReminderShowsItsCardAndTheHoverIsReportedOncePerReminder) {
  EXPECT_EQ(page->card(), nullptr);
  receive("event_meeting_reminder", reminder("ev1", 300, 1800));
  ASSERT_NE(page->card(), nullptr);
  EXPECT_EQ(countdown(), "Start in 5m");
  ASSERT_EQ(reports("20005.1.36").size(), 1u);
  // The card's last content update keeps the countdown text.
  ASSERT_FALSE(cardUpdates.empty());
  EXPECT_EQ(cardUpdates.back()["business_data"].value("countDownStr", ""), "Start in 5m");

  // Moves over the page and over the card inside it count alike, once.
  moveMouse(page);
  moveMouse(page->card());
  auto hovers = reports("20005.1.37");
  ASSERT_EQ(hovers.size(), 1u);
  EXPECT_EQ(hovers[0]["rep_type"], "hover");
  EXPECT_EQ(hovers[0]["rep_params"], (Json{{"event_id", "ev1"}}));
  // A move elsewhere is not over the window.
  QWidget elsewhere;
  moveMouse(&elsewhere);
  EXPECT_TRUE(reports("20010.2.32").empty());

  // A new reminder with the review area for installing the client.
  const std::string review =
      "<msg><text><contents><text id=\"review_area_install\" c=\"1\">review_line1</text></contents></text></msg>";
  receive("event_meeting_reminder", reminder("ev2", 60, 600, review));
  EXPECT_EQ(reports("20010.2.31").size(), 1u);
  moveMouse(page);
  moveMouse(page);
  hovers = reports("20005.1.37");
  ASSERT_EQ(hovers.size(), 2u);
  EXPECT_EQ(hovers[1]["rep_params"], (Json{{"event_id", "ev2"}}));
  const auto reviewHovers = reports("20010.2.32");
  ASSERT_EQ(reviewHovers.size(), 1u);
  EXPECT_EQ(reviewHovers[0]["rep_type"], "show");
}

// A press on each button names the reminder's event in its report, and the
// report goes before the message that asks the host to act.
TEST_F(MeetingReminderPageTest, EachButtonReportsTheReminderThenAsksTheHost) {
  // The reminder as the host sends it, with its card's three buttons.
  const int64_t now = clock.now() / 1000;
  const Json data = devhost::MeetingReminderEvents::reminder("en", now + 300, now + 1800);
  const std::string eventId = data.at("event_id");
  receive("event_meeting_reminder", data);
  settle(100);
  ASSERT_NE(page->card(), nullptr);
  DCCardView* view = nullptr;
  for (QWidget* child : page->card()->findChildren<QWidget*>())
    if (!view) view = dynamic_cast<DCCardView*>(child);
  ASSERT_NE(view, nullptr) << "the card did not build";
  EXPECT_TRUE(uncaught.empty());

  struct Case {
    const char* button;
    const char* report;
    const char* message;
  };
  const Case cases[] = {
      {"join", "20005.1.39", "meeting_reminder_join"},
      {"detail", "20005.1.38", "meeting_reminder_show_detail"},
      {"close", "20005.1.40", "meeting_reminder_close"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::optional<QRectF> at;
    for (const auto& placed : view->placedViews())
      if (placed.node->key == c.button) at = placed.rect;
    ASSERT_TRUE(at) << "no button " << c.button;
    host.clearSent();
    QTest::mouseClick(view, Qt::LeftButton, {}, at->center().toPoint());
    settle();
    std::vector<std::string> order;
    for (const auto& m : host.sentMessages()) {
      const std::string name = m.event.value_or("");
      if (name == "local_report") {
        // The card's reports travel wrapped as the host's report command.
        Json report = Json::parse(*m.params);
        if (report.contains("data")) report = Json::parse(report["data"].get<std::string>());
        if (report.value("rep_id", "") != c.report) continue;
        EXPECT_EQ(report["rep_params"], (Json{{"event_id", eventId}}));
        order.push_back(c.report);
      } else if (name == c.message) {
        EXPECT_FALSE(m.params.has_value());
        order.push_back(name);
      }
    }
    EXPECT_EQ(order, (std::vector<std::string>{c.report, c.message}));
  }
}

// The pointer moving over the shown window, as the window system delivers
// it (no button held), counts as a hover, over the card too.
TEST_F(MeetingReminderPageTest, ThePointerMovingOverTheShownWindowIsAHover) {
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  receive("event_meeting_reminder", reminder("ev1", 300, 1800));
  ASSERT_NE(page->card(), nullptr);
  page->card()->setMinimumSize(100, 100);
  settle();
  QTest::mouseMove(root.get(), QPoint(900, 650));
  settle();
  EXPECT_TRUE(reports("20005.1.37").empty()) << "outside the page";
  QTest::mouseMove(page->card(), QPoint(20, 20));
  settle();
  QTest::mouseMove(page->card(), QPoint(30, 25));
  settle();
  const auto hovers = reports("20005.1.37");
  ASSERT_EQ(hovers.size(), 1u);
  EXPECT_EQ(hovers[0]["rep_params"], (Json{{"event_id", "ev1"}}));
}

TEST_F(MeetingReminderPageTest, ParamsThatDoNotReadKeepTheReminderShown) {
  receive("event_meeting_reminder", reminder("ev1", 300, 1800));
  DynamicCard* shown = page->card();
  const auto data = page->model().reminderData();
  ASSERT_NE(shown, nullptr);

  const std::optional<std::string> bad[] = {std::nullopt, "", "[1, 2]", "{\"business_type\""};
  for (const auto& params : bad) {
    uncaught.clear();
    receiveText("event_meeting_reminder", params);
    EXPECT_EQ(uncaught.size(), 1u) << params.value_or("(absent)");
    EXPECT_EQ(page->card(), shown);
    EXPECT_EQ(page->model().reminderData(), data);
  }
  // Another event of the host is not a reminder.
  uncaught.clear();
  receiveText("event_meeting_reminder_other", reminder("ev9", 60, 600).dump());
  EXPECT_TRUE(uncaught.empty());
  EXPECT_EQ(page->model().reminderData(), data);
}

TEST_F(MeetingReminderPageTest, AfterTheEndTheWindowAsksToCloseTenSecondsLater) {
  receive("event_meeting_reminder", reminder("ev1", -3600, -1));
  ASSERT_NE(page->card(), nullptr);
  EXPECT_EQ(countdown(), "Conference has ended");
  clock.advance(9999);
  EXPECT_TRUE(host.sentMessages("meeting_reminder_close").empty());
  clock.advance(1);
  EXPECT_EQ(host.sentMessages("meeting_reminder_close").size(), 1u);
}

TEST_F(MeetingReminderPageTest, ClosingThePageStopsTheCountdown) {
  receive("event_meeting_reminder", reminder("ev1", 30, 60));
  EXPECT_TRUE(page->model().countingDown());
  delete page;
  page = nullptr;
  clock.advance(300000);
  EXPECT_TRUE(host.sentMessages("meeting_reminder_close").empty());
  // The channel went with the page: a later reminder reaches nothing.
  receive("event_meeting_reminder", reminder("ev2", 30, 60));
  EXPECT_TRUE(uncaught.empty());
}

// The window tells the host it is ready once, after its first frame, with
// the engine's page; the reminder's card then adds its own word, without a
// page name.
TEST_F(MeetingReminderPageTest, ThePageTellsTheHostItIsReadyOnceAfterItsFirstFrame) {
  currentPagePath() = "/MeetingReminderPage";
  app_testing::expectReadyOnceAfterFirstFrame(host, *root, R"({"pageName":"/MeetingReminderPage"})",
                                              [&] { settle(); });
  receive("event_meeting_reminder", reminder("ev1", 300, 1800));
  const auto ready = host.sentMessages("page_ready");
  ASSERT_EQ(ready.size(), 2u);
  EXPECT_FALSE(ready[1].params.has_value());
  currentPagePath().reset();
}

}  // namespace
