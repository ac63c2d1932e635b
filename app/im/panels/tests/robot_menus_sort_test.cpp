#include <QDeadlineTimer>
#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "app/im/panels/robot_menus_sort_page.h"
#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/l10n/s.h"
#include "platform/engine/testing/window_events.h"
#include "platform/service/im_web_routes.h"
#include "platform/service/loopback_http_server.h"

namespace {

using im_testing::Json;

// A robot with `count` quick buttons numbered from `first`.
Json robot(int64_t agent, int first, int count) {
  Json buttons = Json::array();
  for (int i = first; i < first + count; ++i)
    buttons.push_back(Json{{"buttonId", i}, {"buttonName", {{"content", "Button " + std::to_string(i)}}}});
  return Json{{"app_agent_id", agent}, {"menus", {{"quickButtons", buttons}}}};
}

Json entries(int64_t agent, int first, int count, int orderFrom) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i)
    list.push_back(Json{{"app_agent_id", agent}, {"button_id", first + i}, {"order", orderFrom + i}});
  return list;
}

std::vector<std::string> idsOf(const std::vector<RobotMenusSortItem>& list) {
  std::vector<std::string> ids;
  for (const auto& item : list) ids.push_back(item.orderId());
  return ids;
}

class RobotMenusSortTest : public im_testing::IMPanelsTest {
 protected:
  RobotMenusSortTest() {
    S::load(Locale{"en", {}, {}});
    EXPECT_TRUE(server.listen());
    host.answerHostEvent("event_is_use_http_proxy", channels::EncodableValue(false));
    host.answerHostEvent("event_get_server_url",
                         channels::EncodableValue(server.baseUrl() + RobotMenusLogic::kPath));
  }

  std::unique_ptr<RobotMenusSortViewModel> model(const Json& data) {
    auto m = RobotMenusSortViewModel::fromJson(data);
    m->processOrgMenuData();
    return m;
  }

  // Runs the clock and the sockets until `done` (bounded).
  bool until(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
      clock.flush();
      if (done()) return true;
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
    }
  }

  std::vector<std::string> toasts() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast"))
      out.push_back(Json::parse(m.params.value_or("{}")).value("message", ""));
    return out;
  }

  service::LoopbackHttpServer server;
};

TEST_F(RobotMenusSortTest, TheColumnsFollowTheSavedConfigurationAndTheLimits) {
  // 25 buttons all displayed: the first 20 by order stay, the other five lead the right column.
  const Json many{{"group_id", 9},
                  {"custom_menus", {{"visible_menus", entries(1, 100, 25, 0)},
                                    {"invisible_menus", entries(2, 1, 1, 5)}}},
                  {"robot_menus_list", {robot(2, 1, 2), robot(1, 100, 25)}}};
  auto m = model(many);
  ASSERT_EQ(m->visibleList().size(), 20u);
  EXPECT_EQ(m->visibleList()[0].orderId(), "1_100");
  EXPECT_EQ(m->visibleList()[19].orderId(), "1_119");
  ASSERT_EQ(m->invisibleList().size(), 7u);
  EXPECT_EQ(idsOf(m->invisibleList()),
            (std::vector<std::string>{"1_120", "1_121", "1_122", "1_123", "1_124", "2_2", "2_1"}));
  // "2_2" is in neither list: order 0, ahead of "2_1" with its order 5.
  EXPECT_EQ(m->invisibleList()[5].order, 0);
  const auto lines = logLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("可视数据过多，进行了截取！") != std::string::npos;
  }));

  // 20 displayed and 60 not: room is 50.
  const Json full{{"group_id", 9},
                  {"custom_menus", {{"visible_menus", entries(1, 1, 20, 0)},
                                    {"invisible_menus", entries(3, 1, 60, 0)}}},
                  {"robot_menus_list", {robot(1, 1, 20), robot(3, 1, 60)}}};
  m = model(full);
  EXPECT_EQ(m->visibleList().size(), 20u);
  ASSERT_EQ(m->invisibleList().size(), 50u);
  EXPECT_EQ(m->invisibleList().back().orderId(), "3_50");
  EXPECT_EQ(m->_getSortParam()["custom_menus"]["invisible_menus"].size(), 50u);

  // Two robots with a button of the same id are two items; integers read leniently.
  const Json twins = Json::parse(R"({"group_id":1,
    "custom_menus":{"visible_menus":[{"app_agent_id":"7","button_id":"1","order":"2"},
                                     {"app_agent_id":8,"button_id":1,"order":1}]},
    "robot_menus_list":[{"app_agent_id":7,"menus":{"quickButtons":[{"buttonId":1,"buttonName":{"content":"Seven"}}]}},
                        {"app_agent_id":"8","menus":{"quickButtons":[{"buttonId":"1","buttonName":{"content":"Eight"}}]}},
                        {"app_agent_id":9},
                        {"app_agent_id":10,"menus":{"quickButtons":[{"buttonId":3}]}}]})");
  m = model(twins);
  EXPECT_EQ(idsOf(m->visibleList()), (std::vector<std::string>{"8_1", "7_1"}));
  ASSERT_EQ(m->invisibleList().size(), 1u);  // the robot without menus has no buttons
  EXPECT_EQ(m->invisibleList()[0].content, "");
  EXPECT_FALSE(m->isEmpty());

  // No data: empty, and a group id of another type is refused. A null value
  // is an absent one.
  EXPECT_TRUE(model(Json::object())->isEmpty());
  EXPECT_TRUE(
      model(Json::parse(R"({"group_id":null,"custom_menus":null,"robot_menus_list":null})"))->isEmpty());
  m = model(Json::parse(R"({"robot_menus_list":[{"app_agent_id":1,"menus":{"quickButtons":[
      {"buttonId":1,"buttonName":{"content":null}}]}}]})"));
  ASSERT_EQ(m->invisibleList().size(), 1u);
  EXPECT_EQ(m->invisibleList()[0].content, "");
  EXPECT_THROW(RobotMenusSortViewModel::fromJson(Json{{"group_id", "12"}}), RobotMenusFormatError);
  EXPECT_THROW(RobotMenusSortViewModel::fromJson(Json{{"custom_menus", "x"}}),
               RobotMenusFormatError);
  EXPECT_THROW(RobotMenusSortViewModel::fromJson(Json{{"robot_menus_list", Json::object()}}),
               RobotMenusFormatError);
}

TEST_F(RobotMenusSortTest, EditsMoveButtonsAndTheSaveSendsPositions) {
  auto m = model(Json{{"group_id", 5},
                      {"custom_menus", {{"visible_menus", entries(1, 1, 3, 10)}}},
                      {"robot_menus_list", {robot(1, 1, 5)}}});
  ASSERT_EQ(idsOf(m->visibleList()), (std::vector<std::string>{"1_1", "1_2", "1_3"}));
  // The first of three dragged to the end reports gap 3 and lands at 2.
  m->changeListOrder(0, 3);
  EXPECT_EQ(idsOf(m->visibleList()), (std::vector<std::string>{"1_2", "1_3", "1_1"}));
  m->changeListOrder(2, 0);
  EXPECT_EQ(idsOf(m->visibleList()), (std::vector<std::string>{"1_1", "1_2", "1_3"}));
  m->changeListOrder(5, 0);  // outside the list: nothing
  EXPECT_EQ(m->visibleList().size(), 3u);

  // Removing puts it first on the right; adding it back appends it on the left.
  const RobotMenusSortItem second = m->visibleList()[1];
  m->removeItem(second);
  EXPECT_EQ(m->invisibleList().front().orderId(), "1_2");
  bool added = false;
  m->addItem(second, [&] { added = true; });
  EXPECT_TRUE(added);
  EXPECT_EQ(m->visibleList().back().orderId(), "1_2");
  m->removeItem(RobotMenusSortItem{4, 4, "", 0});  // not there: logged, nothing moves
  EXPECT_EQ(m->visibleList().size(), 3u);

  EXPECT_EQ(m->_getSortParam().dump(),
            R"({"group_id":5,"custom_menus":{"visible_menus":[{"app_agent_id":1,"button_id":1,"order":0},)"
            R"({"app_agent_id":1,"button_id":3,"order":1},{"app_agent_id":1,"button_id":2,"order":2}],)"
            R"("invisible_menus":[{"app_agent_id":1,"button_id":4,"order":0},{"app_agent_id":1,"button_id":5,"order":1}]}})");

  // With 20 displayed an add is refused with the toast and nothing moves.
  auto fullModel = model(Json{{"custom_menus", {{"visible_menus", entries(1, 1, 20, 0)}}},
                              {"robot_menus_list", {robot(1, 1, 21)}}});
  added = false;
  fullModel->addItem(fullModel->invisibleList()[0], [&] { added = true; });
  settle();
  EXPECT_FALSE(added);
  EXPECT_EQ(fullModel->invisibleList().size(), 1u);
  EXPECT_EQ(toasts(), std::vector<std::string>{"More than 20 have already been added, please remove the button first"});
}

TEST_F(RobotMenusSortTest, ASaveSucceedsOnlyWithCode200InAnHttp200) {
  struct Case {
    int status;
    const char* body;
    bool success;
  };
  const Case cases[] = {{200, R"({"code":200,"msg":"ok"})", true},
                        {200, R"({"code":500,"msg":"busy"})", false},
                        {200, R"({"code":"200"})", false},
                        {500, R"({"code":200})", false}};
  // The dev host's service takes a good configuration.
  {
    service::ImWebRoutes service(server);
    auto m = model(Json{{"group_id", 5},
                        {"custom_menus", {{"visible_menus", entries(1, 1, 1, 0)}}},
                        {"robot_menus_list", {robot(1, 1, 2)}}});
    m->confirmAction();
    ASSERT_TRUE(until([&] { return !host.sentMessages("robot_bubble_sort_finish").empty() || !toasts().empty(); }));
    EXPECT_TRUE(toasts().empty());
    // The service keeps its own key order: compare the values.
    EXPECT_EQ(nlohmann::json::parse(service.savedMenus(5)),
              nlohmann::json::parse(m->_getSortParam()["custom_menus"].dump()));
  }

  std::string posted;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    server.route(RobotMenusLogic::kPath, [&, c](std::shared_ptr<service::HttpExchange> ex) {
      posted = ex->request().body;
      ex->respondJson(c.status, c.body);
    });
    auto m = model(Json{{"group_id", 5},
                        {"custom_menus", {{"visible_menus", entries(1, 1, 1, 0)}}},
                        {"robot_menus_list", {robot(1, 1, 1)}}});
    host.clearSent();
    posted.clear();
    m->confirmAction();
    ASSERT_TRUE(until([&] {
      return !host.sentMessages("robot_bubble_sort_finish").empty() || !toasts().empty();
    }));
    EXPECT_EQ(Json::parse(posted), m->_getSortParam());
    EXPECT_EQ(host.sentMessages("robot_bubble_sort_finish").size(), c.success ? 1u : 0u);
    if (c.success)
      EXPECT_EQ(host.sentMessages("robot_bubble_sort_finish")[0].params, R"({"result":1})");
    EXPECT_EQ(toasts(), c.success ? std::vector<std::string>{}
                                  : std::vector<std::string>{"Network exception, please try again later"});
    EXPECT_EQ(m->visibleList().size(), 1u);
  }

  // Nothing to save: the window closes.
  auto empty = model(Json::object());
  host.clearSent();
  empty->confirmAction();
  settle();
  EXPECT_EQ(host.sentMessages("close_window").size(), 1u);
}

TEST_F(RobotMenusSortTest, ThePageShowsTheRouteDataUntilTheHostAnswers) {
  host.clearSent();
  auto* page = new RobotMenusSortPage(Json::object(), root.get());
  page->resize(600, 500);
  root->show();
  settle();
  EXPECT_EQ(host.sentMessages("robot_bubble_content").size(), 1u);
  ASSERT_NE(page->emptyView(), nullptr);
  EXPECT_FALSE(page->confirmButton()->isEnabled());
  QTest::mouseClick(page->confirmButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(host.sentMessages("close_window").empty());

  // A content event that is no object, or an empty one, changes nothing; one
  // whose values are of other kinds changes nothing either and reaches the
  // engine's report. A good one fills the columns.
  receiveText("robot_bubble_content", "[1]");
  receiveText("robot_bubble_content", "{}");
  EXPECT_TRUE(uncaught.empty());
  receive("robot_bubble_content", Json{{"group_id", "x"}});
  receive("robot_bubble_content", Json{{"group_id", 3}, {"custom_menus", Json::array()}});
  receive("robot_bubble_content",
          Json{{"group_id", 3}, {"robot_menus_list", Json{{"app_agent_id", 1}}}});
  ASSERT_EQ(uncaught.size(), 3u);
  EXPECT_NE(uncaught[0].find("group_id"), std::string::npos) << uncaught[0];
  EXPECT_NE(uncaught[1].find("custom_menus"), std::string::npos) << uncaught[1];
  EXPECT_NE(uncaught[2].find("robot_menus_list"), std::string::npos) << uncaught[2];
  uncaught.clear();
  EXPECT_EQ(page->model().groupId(), 0);
  ASSERT_NE(page->emptyView(), nullptr);
  receive("robot_bubble_content", Json{{"group_id", 3},
                                       {"custom_menus", {{"visible_menus", entries(1, 1, 2, 0)}}},
                                       {"robot_menus_list", {robot(1, 1, 3)}}});
  settle();
  EXPECT_EQ(page->emptyView(), nullptr);
  EXPECT_EQ(page->model().groupId(), 3);
  ASSERT_EQ(page->visibleRows().size(), 2u);
  ASSERT_EQ(page->invisibleRows().size(), 1u);
  EXPECT_TRUE(page->confirmButton()->isEnabled());

  // The header drags the window; the info icon shows its tip.
  QTest::mousePress(page->header(), Qt::LeftButton);
  settle();
  EXPECT_EQ(host.sentMessages("start_drag_window").size(), 1u);
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(page->infoIcon(), &enter);
  EXPECT_EQ(page->tooltip(), "Up to 20");
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(page->infoIcon(), &leave);
  EXPECT_EQ(page->tooltip(), "");

  // Remove the first displayed button, then add every button back.
  QTest::mouseClick(page->visibleRows()[0]->actionIcon(), Qt::LeftButton);
  settle();
  ASSERT_EQ(page->invisibleRows().size(), 2u);
  EXPECT_EQ(page->invisibleRows()[0]->item().orderId(), "1_1");
  EXPECT_EQ(page->visibleRows().size(), 1u);
  while (!page->invisibleRows().empty()) {
    QTest::mouseClick(page->invisibleRows()[0]->actionIcon(), Qt::LeftButton);
    settle(RobotMenusSortPage::kScrollMs);
  }
  EXPECT_EQ(idsOf(page->model().visibleList()), (std::vector<std::string>{"1_2", "1_1", "1_3"}));
  EXPECT_EQ(page->invisiblePlaceholder(), "All have been added to the session");

  // A drag of the first row past the end moves it last.
  RobotMenusSortRow* first = page->visibleRows()[0];
  const QPoint from = first->rect().center();
  QTest::mousePress(first, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, 200)),
                   QPointF(first->mapToGlobal(from + QPoint(0, 200))), Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(first, &move);
  EXPECT_TRUE(first->dragging());
  QTest::mouseRelease(first, Qt::LeftButton, {}, first->mapFromGlobal(move.globalPosition().toPoint()));
  settle();
  EXPECT_EQ(idsOf(page->model().visibleList()), (std::vector<std::string>{"1_1", "1_3", "1_2"}));

  // The row's icons are on the row: a press on them drags it too, and only a
  // press let go in place is the icon's tap.
  auto dragFrom = [&](QWidget* icon, int dy) {
    const QPoint at = icon->rect().center();
    QTest::mousePress(icon, Qt::LeftButton, {}, at);
    QMouseEvent lift(QEvent::MouseMove, QPointF(at + QPoint(0, dy)),
                     QPointF(icon->mapToGlobal(at + QPoint(0, dy))), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(icon, &lift);
    QTest::mouseRelease(icon, Qt::LeftButton, {}, at + QPoint(0, dy));
    settle();
  };
  dragFrom(page->visibleRows()[2]->dragIcon(), -200);
  EXPECT_EQ(idsOf(page->model().visibleList()), (std::vector<std::string>{"1_2", "1_1", "1_3"}));
  dragFrom(page->visibleRows()[0]->actionIcon(), 200);
  EXPECT_EQ(idsOf(page->model().visibleList()), (std::vector<std::string>{"1_1", "1_3", "1_2"}));
  // Half a row over its neighbour moves a row past it.
  dragFrom(page->visibleRows()[0], RobotMenusSortRow::kHeight / 2 + 1);
  EXPECT_EQ(idsOf(page->model().visibleList()), (std::vector<std::string>{"1_3", "1_1", "1_2"}));
  QTest::mouseClick(page->visibleRows()[0]->dragIcon(), Qt::LeftButton);
  settle();
  EXPECT_EQ(idsOf(page->model().visibleList()), (std::vector<std::string>{"1_3", "1_1", "1_2"}));

  QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(host.sentMessages("close_window").size(), 1u);
}

// The rows have no background of their own: neither the pointer over a row
// nor lifting it paints one, and a lifted row is drawn as it is, over the
// white card.
TEST_F(RobotMenusSortTest, RowsKeepTheCardsWhiteUnderThePointerAndWhileDragged) {
  auto* page = new RobotMenusSortPage(Json{{"custom_menus", {{"visible_menus", entries(1, 1, 2, 0)}}},
                                           {"robot_menus_list", {robot(1, 1, 3)}}},
                                      root.get());
  page->resize(600, 500);
  root->show();
  settle();
  ASSERT_EQ(page->visibleRows().size(), 2u);
  ASSERT_EQ(page->invisibleRows().size(), 1u);
  window_events::Pointer pointer(*page);
  // A point of the row's background: its top edge, halfway across.
  auto backgroundOf = [&](const QWidget* row) {
    const QPoint at = row->mapTo(page, QPoint(row->width() / 2, 1));
    return page->grab().toImage().pixelColor(at);
  };
  for (const RobotMenusSortRow* row : {page->visibleRows()[0], page->invisibleRows()[0]}) {
    pointer.move(*row, {row->width() / 2.0, RobotMenusSortRow::kHeight / 2.0});
    EXPECT_EQ(backgroundOf(row), QColor(Qt::white)) << row->item().orderId();
  }
  RobotMenusSortRow* first = page->visibleRows()[0];
  const QPointF home = first->mapTo(page, QPointF(first->width() / 2.0, RobotMenusSortRow::kHeight / 2.0));
  pointer.move(*page, home);
  pointer.press(*page, home);
  pointer.dragTo(*page, home, home + QPointF(0, 12));
  ASSERT_TRUE(first->dragging());
  EXPECT_EQ(backgroundOf(first), QColor(Qt::white));
  pointer.release(*page, home + QPointF(0, 12));
  settle();
}

}  // namespace
