/*
 * Runs the work status window as a whole in widget tests. A router built from a query with Base64
 * JSON pushes the first page. The tests then tap rows and buttons, open the edit and sync pages on
 * the same navigator, and compare what the pages show with what reached a scripted host. The pages
 * work on one shared module, whose lists and pageIndex are checked after pushes and pops. Layout,
 * host answers and deletions arrive through queued work, so settle() has to run between an action
 * and the checks that depend on it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>
#include <cmath>

#include "app/shell/app_runtime.h"
#include "app/shell/controls/custom_color_button.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/workstatus/my_work_status_page.h"
#include "app/workstatus/status_emotion_manager.h"
#include "app/workstatus/tests/work_status_world_fixture.h"
#include "app/workstatus/work_status_duration_wrap.h"
#include "app/workstatus/work_status_edit_module.h"
#include "app/workstatus/work_status_edit_page.h"
#include "app/workstatus/work_status_icon_edit.h"
#include "app/workstatus/work_status_list.h"
#include "app/workstatus/work_status_panel_router.h"
#include "app/workstatus/work_status_sync_setting_page.h"
#include "app/workstatus/ws_controls.h"
#include "platform/navigator/framework_errors.h"
#include "platform/engine/testing/window_events.h"
#include "platform/navigator/navigator.h"

namespace {

using ws_testing::Json;
using Value = channels::EncodableValue;

// One resize request as the host received it, flattened from its JSON so that tests compare plain
// fields. A key the message lacks leaves a zero, an empty text or false, so a missing value fails
// a comparison instead of throwing.
struct Frame {
  std::string page;
  double width = 0, height = 0, left = 0, top = 0;
  bool animate = false;
  // Width and height went as integers.
  bool whole = false;
};

// Fixture for one window at a time. The helpers navigator(), top() and home() all go through the
// router field, so they need open() first; the tests that start from the route table work on the
// router they get back instead.
class WorkStatusPagesTest : public ws_testing::WorkStatusWorldTest {
 protected:
  // The answer is scripted before any page exists, because the first page places the window from
  // it: the 100 and 50 given here come back as left and top in the frame that the first page
  // sends.
  WorkStatusPagesTest() {
    host.answerHostEvent(
        "get_view_frame_on_screen",
        Value(std::string(R"({"left":100.0,"top":50.0,"width":330.0,"height":400.0})")));
    window.root->resize(600, 900);
  }
  // Runs before the base class is torn down, so the router's pages can still reach the host, clock
  // and window while they go. The last settle() clears deletions and messages that the pages
  // queued on their way out. A test that never called open() deletes a null pointer, which does
  // nothing.
  ~WorkStatusPagesTest() override {
    delete router;
    settle();
  }

  // Overwrites the router field without freeing the old one, so a test that opens a second window
  // must delete the router first. On return the first page is either built or has failed and left
  // the navigator empty.
  void open(std::map<std::string, std::string> query) {
    router = new WorkStatusPanelRouter("/WorkStatusPage", std::move(query), window.root.get());
    router->resize(600, 900);
    showAndActivate(window.root.get());
    settle();
  }
  void openWithServiceData() { open({{"data", base64(world.workStatus().statusData().dump())}}); }

  // Lets the views lay out and report, and the host answer.
  void settle(int64_t ms = 0) {
    // One pass is not enough: a layout can send a host message, whose answer can change a view,
    // which asks for another layout. Six rounds let such chains run out. The clock gets ms in each
    // round, not once in total. Deferred deletes are asked for by type because Qt's plain
    // sendPostedEvents() leaves them in the queue.
    for (int i = 0; i < 6; ++i) {
      QCoreApplication::processEvents();
      clock.runUntilIdle(ms);
      QCoreApplication::sendPostedEvents();
      // What the views handed over for deletion goes now, as the event loop would do.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  nav::Navigator* navigator() const { return router->navigator(); }
  // The window as the app's route table builds it from its start route name.
  WorkStatusPanelRouter* openThroughRouteTable(nav::Navigator& app, const std::string& name) {
    // Null means that the table gave anything but one route, or that the top view is not this
    // router. The returned router belongs to the route inside app, not to the fixture, so it must
    // not be deleted and is gone once app is.
    auto routes = DesktopSovikRouter::generateInitialRoutes(name);
    if (routes.size() != 1) return nullptr;
    app.push(std::move(routes.front()));
    settle();
    return app.topRoute() ? dynamic_cast<WorkStatusPanelRouter*>(app.topRoute()->view()) : nullptr;
  }
  // Gives null for an empty navigator as well as for a top page of another type, so
  // ASSERT_TRUE(top<X>()) checks both at once. The pointer goes stale when that route is popped;
  // fetch it again after reopening a page.
  template <typename Page>
  Page* top() const {
    return navigator()->topRoute() ? dynamic_cast<Page*>(navigator()->topRoute()->view()) : nullptr;
  }
  // Needs at least one route, since routeAt(0) is used without a check; the tests of failed starts
  // ask topRoute() instead. It finds the first page also while others cover it, and gives null if
  // the bottom page is of another type.
  MyWorkStatusPage* home() const {
    return dynamic_cast<MyWorkStatusPage*>(navigator()->routeAt(0)->view());
  }
  // Holds all requests since the test began, oldest first. Tests therefore take the size before a
  // step and compare it afterwards, which also catches a request sent twice.
  std::vector<Frame> frames() const {
    std::vector<Frame> out;
    for (const auto& m : host.sentMessages("set_window_frame_on_screen")) {
      const Json p = Json::parse(*m.params);
      // The type of the JSON number is checked, not its value: 417 counts as whole and 417.0 does
      // not. A missing width or height reads as a JSON null and so gives false.
      out.push_back({p.value("page", ""), p.value("width", 0.0), p.value("height", 0.0),
                     p.value("left", 0.0), p.value("top", 0.0), p.value("animate", false),
                     p.value("width", Json()).is_number_integer() &&
                         p.value("height", Json()).is_number_integer()});
    }
    return out;
  }
  Frame lastFrame() const {
    const auto all = frames();
    return all.empty() ? Frame{"<none>"} : all.back();
  }

  // Owned by the fixture although it is built on the window's root widget: the destructor deletes
  // it, and so do tests that open again. It stays null in the tests that go through the route
  // table.
  WorkStatusPanelRouter* router = nullptr;
};

// The expected size is derived from the card: 20 more than its fixed width, and its laid-out
// height rounded up, since the host takes whole numbers. The same page size must be held by
// SizeManager and by the module, because later pages restore the window from it.
TEST_F(WorkStatusPagesTest, TheFirstPageShowsTheServicesDataAndSizesTheWindow) {
  openWithServiceData();
  ASSERT_TRUE(home());
  WorkStatusModule* module = home()->module();
  EXPECT_EQ(module->workStatusList.size(), 7u);
  EXPECT_EQ(module->choicedItem->statusId, "2");
  EXPECT_EQ(home()->list()->rows().size(), 7u);
  const Frame f = lastFrame();
  EXPECT_EQ(f.page, "my_work_status_page");
  EXPECT_EQ(f.left, 100);
  EXPECT_EQ(f.top, 50);
  EXPECT_EQ(f.width, MyWorkStatusPage::kCardWidth + 20);
  EXPECT_EQ(f.height, std::ceil(home()->cardPage()->card()->height()));
  EXPECT_TRUE(f.whole);
  EXPECT_TRUE(f.animate);
  EXPECT_EQ(SizeManager::instance().currentSize(), module->pageSize);
  // The window's build and its status page each tell the host they are ready.
  EXPECT_EQ(host.sentMessages("page_ready").size(), 2u);
}

// The page's constructor does the matching, so nothing is shown or settled here. Both items have
// id "7", and current takes icon "ws07" and the mute switch from the listed one. With defaultSeq
// "1" it keeps its own name "开会中"; with "101" it takes the listed "写代码". The test sees the changes
// because the page works on the same shared item.
TEST_F(WorkStatusPagesTest, TheCurrentStatusTakesItsListedFieldsAndAPredefinedOneKeepsItsName) {
  const struct {
    const char* defaultSeq;
    const char* expectedName;
  } cases[] = {{"1", "开会中"}, {"101", "写代码"}};
  for (const auto& c : cases) {
    auto listed = std::make_shared<WorkStatusInfoItem>();
    listed->statusId = "7";
    listed->defaultSeq = c.defaultSeq;
    listed->storedStatusName = "写代码";
    listed->icon = "ws07";
    listed->muteSwitch = "1";
    auto current = std::make_shared<WorkStatusInfoItem>();
    current->statusId = "7";
    current->defaultSeq = c.defaultSeq;
    current->storedStatusName = "开会中";
    current->icon = "ws01";
    MyWorkStatusPage page("1", {listed}, current, 0);
    EXPECT_TRUE(current->isChoiced) << c.defaultSeq;
    EXPECT_EQ(current->icon, "ws07") << c.defaultSeq;
    EXPECT_EQ(current->muteSwitch, "1") << c.defaultSeq;
    EXPECT_EQ(current->storedStatusName, c.expectedName) << c.defaultSeq;
  }
}

TEST_F(WorkStatusPagesTest, ACutTimeLineHasItsOwnTooltipAndTheRowItsSyncingOne) {
  openWithServiceData();
  WorkStatusModule* module = home()->module();
  auto item = std::make_shared<WorkStatusInfoItem>();
  item->statusId = "77";
  item->defaultSeq = "1";
  item->customFlag = "3";
  // Sixty letters and a sentence cannot fit a row 300 wide, so the line is sure to be cut; the
  // ASSERT on timeIsCut() guards that, as the tooltip cases mean nothing for a line that fits.
  item->timeDesCN = item->timeDesEN = std::string(60, 'x') + " until the end of the quarter";
  WorkStatusListItem row(item, module, window.root.get());
  row.resize(300, WorkStatusListItem::kHeight);
  row.show();
  settle();
  ASSERT_TRUE(row.timeIsCut());
  const QPointF onTime = row.timeRect().center();
  const QPointF onName(row.timeRect().left() + 2, 12);
  const QString whole = row.timeText();
  const struct {
    const char* fromApp;
    QString onTime, elsewhere;
  } cases[] = {
      {"0", whole, QString()},
      {"11", whole,
       QStringLiteral(
           "System work status syncing, changes will be replaced with the latest work status.")},
  };
  // The cut time line keeps its own tooltip whatever fromApp says. Elsewhere on the row "0" gives
  // no tip and "11" gives the syncing one, so the two areas have to be asked separately.
  for (const auto& c : cases) {
    module->choicedItem->fromApp = c.fromApp;
    EXPECT_EQ(row.tooltipAt(onTime), c.onTime) << c.fromApp;
    EXPECT_EQ(row.tooltipAt(onName), c.elsewhere) << c.fromApp;
  }
  // Shown at once on entering, without the toolkit's delay.
  QMouseEvent move(QEvent::MouseMove, onTime, row.mapToGlobal(onTime), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  // sendEvent() returns after the handler has run and no settle() follows, so a tooltip that
  // waited for a timer would not be there yet.
  QCoreApplication::sendEvent(&row, &move);
  EXPECT_EQ(QToolTip::text(), whole);
  // The tooltip belongs to the whole application, so it is taken down here rather than left
  // showing for the next test.
  QToolTip::hideText();
}

TEST_F(WorkStatusPagesTest, DataThatDoesNotReadLeavesTheFirstPageUnbuilt) {
  std::vector<std::string> errors;
  // The handler is process-wide and holds a reference to the local errors vector, so the previous
  // one must be put back before this test returns.
  const auto previous =
      nav::setFrameworkErrorHandler([&errors](const nav::FrameworkErrorDetails& d) {
        errors.push_back(engine::describeError(d.error));
      });
  // No "data" at all is the empty text, which is no JSON.
  for (auto query :
       {std::map<std::string, std::string>{}, std::map<std::string, std::string>{{"data", "%%%"}},
        std::map<std::string, std::string>{{"data", base64("[1,2]")}},
        std::map<std::string, std::string>{{"data", base64(R"({"items":"none"})")}}}) {
    // The four starts fail at different depths: no text, text that is not Base64, JSON that is not
    // an object, and an object whose "items" is a text. Each must report exactly one error and
    // push no route. Clearing before the delete means that an error raised while the old router
    // goes is counted too.
    errors.clear();
    delete router;
    open(query);
    EXPECT_EQ(navigator()->topRoute(), nullptr);
    EXPECT_EQ(errors.size(), 1u);
  }
  nav::setFrameworkErrorHandler(previous);

  // An empty object is data: a page without statuses, online, source 0.
  delete router;
  open({{"data", base64("{}")}});
  ASSERT_TRUE(home());
  EXPECT_TRUE(home()->module()->workStatusList.empty());
  EXPECT_FALSE(home()->module()->choicedItem);
  EXPECT_EQ(home()->module()->onlineStatus, "1");
  EXPECT_EQ(home()->module()->source, 0);
  // An unknown name is still pushed with success; its page is a label quoting the whole name,
  // query included.
  ASSERT_TRUE(navigator()->pushNamed("/Elsewhere?x=1"));
  auto* unknown = top<QLabel>();
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->text().toStdString(), "No route defined for /Elsewhere?x=1");
}

// The start data's current status is read as a plain status: the first page
// marks it current only when its list holds it.
TEST_F(WorkStatusPagesTest, TheStartsCurrentStatusIsMarkedCurrentOnlyWhenListed) {
  // Only the id of the start's current status is changed. "2" is in the service's list and gets
  // marked. "4242" is not, yet the module keeps it as its current status, only unmarked.
  const struct {
    const char* statusId;
    bool marked;
  } cases[] = {{"2", true}, {"4242", false}};
  for (const auto& c : cases) {
    Json data = world.workStatus().statusData();
    data["choicedItem"]["statusId"] = c.statusId;
    delete router;
    open({{"data", base64(data.dump())}});
    ASSERT_TRUE(home()) << c.statusId;
    const WorkStatusItemPtr current = home()->module()->choicedItem;
    ASSERT_TRUE(current) << c.statusId;
    EXPECT_EQ(current->statusId, c.statusId);
    EXPECT_EQ(current->isChoiced, c.marked) << c.statusId;
  }
}

// The app's route table hands the window its whole start route, query and all.
TEST_F(WorkStatusPagesTest, TheWindowStartsFromItsWholeRouteName) {
  // Installs the builder that the route table looks up by name. Without it generateInitialRoutes()
  // has no way to make this window.
  WorkStatusPanelRouter::registerPage();
  const std::string name =
      "/WorkStatusPage?data=" + base64(world.workStatus().statusData().dump()) + "&x=1";
  nav::Navigator app(nav::NavigatorKey(), &DesktopSovikRouter::generateRoute, window.root.get());
  WorkStatusPanelRouter* built = openThroughRouteTable(app, name);
  ASSERT_TRUE(built);
  ASSERT_EQ(built->navigator()->depth(), 1);
  EXPECT_EQ(built->navigator()->routeAt(0)->settings().name, name);
  EXPECT_TRUE(dynamic_cast<MyWorkStatusPage*>(built->navigator()->routeAt(0)->view()));
  // The builder table is static and outlives the test, so the entry is taken out again.
  DesktopSovikRouter::setPageBuilder("WorkStatusPanelRouter", nullptr);
}

// Through the app's route table the query is read as a URI query, so the
// Base64 "+" of "data" arrives as a space: the page must read the same data.
TEST_F(WorkStatusPagesTest, PlusSignsThatArriveAsSpacesReadTheSameData) {
  WorkStatusPanelRouter::registerPage();
  // These icons travel inside the start data and end up in the icon manager: baseLocalPath "r/"
  // and fileName "a.png" join to the path "r/a.png" that is checked below.
  const Json icons = {{"recommend",
                       {{"baseLocalPath", "r/"},
                        {"list", Json::array({{{"id", "ws01"},
                                               {"fileName", "a.png"},
                                               {"sort", "1"},
                                               {"name", "ws01"}}})}}}};
  // "~~~" and ">>>" encode with "+" and "/" in them.
  const Json status = {{"onlineStatus", "~~~>>>"},
                       {"source", 2},
                       {"choicedItem", Json::object()},
                       {"statusIcons", icons}};
  // The low six bits of "~" (0x7E) and of ">" (0x3E) are both 62, which Base64 writes as "+". Six
  // such characters in a row hold two bytes that come third in their group of three, whatever
  // stands before them, so the text has a "+" in it. The ASSERT keeps that true if the data is
  // edited, as the test would otherwise pass without trying the case.
  const std::string encoded = base64(status.dump());
  ASSERT_NE(encoded.find('+'), std::string::npos) << encoded;
  nav::Navigator app(nav::NavigatorKey(), &DesktopSovikRouter::generateRoute, window.root.get());
  WorkStatusPanelRouter* built = openThroughRouteTable(app, "/WorkStatusPage?data=" + encoded);
  ASSERT_TRUE(built);
  auto* page = dynamic_cast<MyWorkStatusPage*>(built->navigator()->routeAt(0)->view());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->module()->onlineStatus, "~~~>>>");
  EXPECT_EQ(page->module()->source, 2);
  // An empty object for the current status reads as no current status, and the absent "items" as
  // an empty list.
  EXPECT_FALSE(page->module()->choicedItem);
  EXPECT_TRUE(page->module()->workStatusList.empty());
  EXPECT_EQ(StatusEmotionManager::getInstance().getIconPathById("ws01"), "r/a.png");
  // The icon manager is a singleton, so the icons of this test are cleared before others read it.
  StatusEmotionManager::getInstance().setData(Json::object());
  DesktopSovikRouter::setPageBuilder("WorkStatusPanelRouter", nullptr);
}

// The window's navigator is the engine's: the host's page requests land in
// it, and a later "/WorkStatusPage" shows the start route's data again.
TEST_F(WorkStatusPagesTest, TheHostsPageRequestsLandInTheWindowsNavigator) {
  openWithServiceData();
  ASSERT_TRUE(home());
  ASSERT_TRUE(AppRuntime::instance().navigatorKey);
  EXPECT_TRUE(*AppRuntime::instance().navigatorKey == WorkStatusPanelRouter::navigatorKey());
  // The request brings data of its own, yet the page it opens must show the seven statuses and
  // current "2" that the window was started with.
  host.toFrontMessage(NA2FrontMessage{
      "open_front_page", R"({"page":"/WorkStatusPage?data=e30=","param":{}})"});
  settle();
  ASSERT_EQ(navigator()->depth(), 2);
  auto* again = top<MyWorkStatusPage>();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->module()->workStatusList.size(), 7u);
  ASSERT_TRUE(again->module()->choicedItem);
  EXPECT_EQ(again->module()->choicedItem->statusId, "2");
  // Replacing leaves the new page alone on the stack: the depth goes from 2 to 1, so the first
  // page goes as well as the one above it. After this home() would give null.
  host.toFrontMessage(
      NA2FrontMessage{"replace_front_page", R"({"page":"/Elsewhere","param":{}})"});
  settle();
  ASSERT_EQ(navigator()->depth(), 1);
  auto* unknown = top<QLabel>();
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->text().toStdString(), "No route defined for /Elsewhere");
}

// The window's build and its first page each tell the host once that they
// are ready, and the edit page each time it opens, under the window's page.
TEST_F(WorkStatusPagesTest, TheWindowItsFirstPageAndEachEditPageTellTheHostTheyAreReady) {
  // Must be set before the window opens, because the ready message carries this path as its
  // pageName. It is global, hence the reset at the end.
  currentPagePath() = "/WorkStatusPage";
  openWithServiceData();
  // Gives the parameters of all ready messages so far. The count goes from 2 after the start to 3
  // with the first edit page and 4 with the second, so popping a page and uncovering the first one
  // sends none.
  const auto names = [this] {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("page_ready")) out.push_back(m.params.value_or("none"));
    return out;
  };
  const std::string ready = R"({"pageName":"/WorkStatusPage"})";
  EXPECT_EQ(names(), (std::vector<std::string>{ready, ready}));
  home()->onAdd();
  settle();
  ASSERT_TRUE(top<WorkStatusEditPage>());
  EXPECT_EQ(names().size(), 3u);
  navigator()->pop();
  settle();
  home()->onAdd();
  settle();
  ASSERT_TRUE(top<WorkStatusEditPage>());
  EXPECT_EQ(names(), (std::vector<std::string>{ready, ready, ready, ready}));
  currentPagePath().reset();
}

TEST_F(WorkStatusPagesTest, TheEditPageIsNeverLowerThan417AndCoversTheFirstPage) {
  openWithServiceData();
  home()->onAdd();
  settle();
  auto* edit = top<WorkStatusEditPage>();
  ASSERT_TRUE(edit);
  EXPECT_EQ(home()->module()->pageIndex, 1);
  EXPECT_EQ(lastFrame().page, "work_status_edit_page");
  EXPECT_GE(lastFrame().height, 417);
  EXPECT_EQ(lastFrame().width, WorkStatusEditPage::kCardWidth + 20);

  // The rows run in order and build on each other. A height of 300 is raised to 417 and goes out
  // both times; 417 itself then brings nothing, whatever its width; 600.2 goes out once as 601 and
  // its repeat is dropped; an infinite height is ignored.
  struct Case {
    QSizeF reported;
    bool sends;
    double height;
  } cases[] = {{{414, 300}, true, 417},   {{414, 300}, true, 417},  {{500, 417}, false, 0},
               {{414, 600.2}, true, 601}, {{414, 600.2}, false, 0}, {{414, INFINITY}, false, 0}};
  for (const auto& c : cases) {
    const size_t before = frames().size();
    edit->onHeightChanged(c.reported);
    settle();
    ASSERT_EQ(frames().size(), before + (c.sends ? 1 : 0)) << c.reported.height();
    if (c.sends) EXPECT_EQ(lastFrame().height, c.height);
    if (c.sends) EXPECT_TRUE(lastFrame().whole);
  }

  // Covered, the first page leaves the window alone; back on top, it restores its size.
  const size_t before = frames().size();
  home()->_updatePageSize(QSizeF(330, 123));
  settle();
  EXPECT_EQ(frames().size(), before);
  // Leaving through the page's own back() also sets pageIndex to 0, which the first page needs
  // before it may size the window again.
  edit->back();
  settle();
  EXPECT_EQ(navigator()->depth(), 1);
  EXPECT_EQ(home()->module()->pageIndex, 0);
  EXPECT_EQ(lastFrame().page, "my_work_status_page");
  EXPECT_EQ(lastFrame().height, std::ceil(SizeManager::instance().currentSize().height()));
}

TEST_F(WorkStatusPagesTest, APageSwitchClosesThePushedPagesAndTheWindowResizesAgain) {
  openWithServiceData();
  WorkStatusModule* module = home()->module();
  home()->list()->rows().back()->onEdit();
  settle();
  auto* edit = top<WorkStatusEditPage>();
  ASSERT_TRUE(edit);
  edit->openDeleteDialog();
  settle();
  EXPECT_TRUE(edit->deleteDialogOpen());
  // The switch works in two steps. The dialog is gone after the first settle(), while the edit
  // page still stands; that page closes only once the clock has been given time, by settle(200).
  host.toFrontMessage(NA2FrontMessage{"work_status_page_switch", "{}"});
  settle();
  EXPECT_FALSE(edit->deleteDialogOpen());
  EXPECT_TRUE(top<WorkStatusEditPage>());
  settle(200);
  EXPECT_EQ(navigator()->depth(), 1);
  EXPECT_EQ(module->pageIndex, 0);
  const size_t before = frames().size();
  // A new size reported by the first page must reach the host again. If pageIndex had stayed at 1,
  // the page would still count as covered and send nothing.
  home()->_updatePageSize(QSizeF(330, 321));
  settle();
  ASSERT_EQ(frames().size(), before + 1);
  EXPECT_EQ(lastFrame().height, 321);

  // The sync page over the edit page: both go.
  home()->list()->rows().front()->onEdit();
  settle();
  // Puts a third page on the stack, so the switch has to close more than the top one to get back
  // to depth 1.
  top<WorkStatusEditPage>()->openMoreSettings();
  settle();
  ASSERT_TRUE(top<WorkStatusSyncSettingPage>());
  EXPECT_EQ(module->pageIndex, 2);
  host.toFrontMessage(NA2FrontMessage{"work_status_page_switch", "{}"});
  settle(200);
  EXPECT_EQ(navigator()->depth(), 1);
  EXPECT_EQ(module->pageIndex, 0);
}

TEST_F(WorkStatusPagesTest, TheSyncPageTakesAtLeastTheFirstPagesHeightAndEditsCopies) {
  openWithServiceData();
  WorkStatusModule* module = home()->module();
  const QSizeF first = module->pageSize;
  home()->onMoreSettings();
  settle();
  auto* sync = top<WorkStatusSyncSettingPage>();
  ASSERT_TRUE(sync);
  EXPECT_EQ(lastFrame().page, "work_status_setting_page");
  EXPECT_GE(lastFrame().height, std::ceil(first.height()));
  ASSERT_EQ(sync->entries().size(), 2u);
  // The page edits copies of the entries: the module's entry stays false here and turns true only
  // through save().
  sync->entries()[1]->isSync = true;
  EXPECT_FALSE(module->syncSettingList[1]->isSync);
  const size_t before = frames().size();
  sync->save();
  settle();
  EXPECT_EQ(navigator()->depth(), 1);
  EXPECT_EQ(module->pageIndex, 0);
  EXPECT_TRUE(module->syncSettingList[1]->isSync);
  // Closing gives the window back the size it had.
  const auto after = frames();
  ASSERT_GT(after.size(), before);
  // Other frames may follow the restoring one, so all those sent after save() are searched instead
  // of the last. The match is on the sync page's own name, since the closing page sends this frame
  // itself.
  bool restored = false;
  for (size_t i = before; i < after.size(); ++i)
    restored |=
        after[i].page == "work_status_setting_page" && after[i].height == std::ceil(first.height()) &&
        after[i].whole;
  EXPECT_TRUE(restored);
  EXPECT_EQ(takeToast(), "Save successfully");
}

// Sends a press and a release straight to one widget, without asking which widget lies under the
// point; at is in the widget's own coordinates. As in real Qt events, the left button counts as
// held in the press and no longer in the release. The widget must survive its own press, as the
// release goes to the same pointer.
void click(QWidget* view, QPointF at) {
  const QPointF global = view->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(view, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(view, &release);
}

// The title row goes back on a press of its arrow or its title; the rest of
// the row only lights them up.
TEST_F(WorkStatusPagesTest, TheTitleRowGoesBackFromItsArrowOrItsTitle) {
  openWithServiceData();
  home()->onMoreSettings();
  settle();
  auto titles = ws_look::viewsOf<WSTitleWidget>(top<WorkStatusSyncSettingPage>());
  ASSERT_EQ(titles.size(), 1u);
  WSTitleWidget* title = titles[0];
  // The row must be wide enough for its right end to lie clear of the title, which starts at the
  // left. The two misses are that right end and a point at y 3, above the arrow.
  ASSERT_GT(title->width(), 200);
  click(title, QPointF(title->width() - 6, WSTitleWidget::kHeight / 2.0));
  click(title, QPointF(24, 3));
  settle();
  ASSERT_EQ(navigator()->depth(), 2) << "a press beside the arrow and the title";
  click(title, QPointF(24, WSTitleWidget::kHeight / 2.0));
  settle();
  EXPECT_EQ(navigator()->depth(), 1);

  home()->onMoreSettings();
  settle();
  // The first sync page has been closed along with its views, so the title row is looked up again
  // on the new page.
  title = ws_look::viewsOf<WSTitleWidget>(top<WorkStatusSyncSettingPage>())[0];
  click(title, QPointF(60, WSTitleWidget::kHeight / 2.0));
  settle();
  EXPECT_EQ(navigator()->depth(), 1) << "a press on the title";
}

TEST_F(WorkStatusPagesTest, TheListKeepsHiddenStatusesOnlyWhenSynchronisedInOrganisationOne) {
  // The numbers fit 60 a row plus 12, held between 192 and 270: 4 rows give 252, while 5 would
  // give 312 and are cut to 270.
  struct Height {
    int rows, height;
  } heights[] = {{0, 192}, {3, 192}, {4, 252}, {5, 270}, {9, 270}};
  for (const auto& h : heights) EXPECT_EQ(WorkStatusList::heightFor(h.rows), h.height) << h.rows;

  openWithServiceData();
  WorkStatusModule* module = home()->module();
  // Both statuses ask to be hidden. In the first organisation only the one with sysSwitch "0"
  // drops out, 7 to 6; for a user of organisation 2 sysSwitch no longer saves the other, which
  // leaves 5. keptItems() works this out from the current user on each call, so no settle() is
  // needed.
  module->workStatusList[0]->listHide = "1";
  module->workStatusList[0]->sysSwitch = "0";
  module->workStatusList[1]->listHide = "1";
  module->workStatusList[1]->sysSwitch = "1";
  EXPECT_EQ(home()->list()->keptItems().size(), 6u);
  User elsewhere;
  elsewhere.imid = 10001;
  elsewhere.corpId = 2;
  UserManager::instance().current = elsewhere;
  EXPECT_EQ(home()->list()->keptItems().size(), 5u);
}

TEST_F(WorkStatusPagesTest, RowTapsFollowTheClickBehaviourOfTheirKind) {
  openWithServiceData();
  WorkStatusList* list = home()->list();
  // Looks the row up by id on each use, so no row pointer is kept across a change of status that
  // may rebuild the list. Null means that there is no such row.
  auto row = [list](const std::string& id) -> WorkStatusListItem* {
    for (auto* r : list->rows())
      if (r->item()->statusId == id) return r;
    return nullptr;
  };
  ASSERT_TRUE(row("3"));
  row("3")->onRowTap();  // leave cannot be chosen by hand
  settle();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(
      takeToast(),
      "Synchronize status after leave approval Manual configuration is not currently supported");
  row("2")->onRowTap();  // the current one
  settle();
  EXPECT_TRUE(sent.empty());
  // The first page names the current status for the host's scripts.
  const auto currentShown = [this](const char* id) {
    // A missing view counts as not shown, so the check works whether the page hides the old marker
    // or removes it.
    const auto* view = home()->findChild<QWidget*>(QStringLiteral("WorkStatusCurrent_%1").arg(id));
    return view && view->isVisible();
  };
  EXPECT_TRUE(currentShown("2"));
  // Unlike the two taps before it, this one sends a request: exactly one goes out, and the
  // module's current status moves from "2" to "4".
  row("4")->onRowTap();
  settle();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(home()->module()->choicedItem->statusId, "4");
  EXPECT_TRUE(currentShown("4"));
  EXPECT_FALSE(currentShown("2"));
  ASSERT_TRUE(row("4"));
  EXPECT_TRUE(row("4")->selected());
  EXPECT_EQ(row("1")->rowTooltip(), "");
  // The time line's room: less on the selected row, and beside a mute mark.
  EXPECT_EQ(row("4")->timeMaxWidth(), 158);
  EXPECT_EQ(row("1")->timeMaxWidth(), 204);
  EXPECT_EQ(row("5")->timeMaxWidth(), 204 - 40);
  // Of the values tried here only "11" brings the syncing tip, and only on rows other than the
  // selected one.
  home()->module()->choicedItem->fromApp = "10";
  EXPECT_EQ(row("1")->rowTooltip(), "");
  home()->module()->choicedItem->fromApp = "11";
  EXPECT_EQ(row("1")->rowTooltip().toStdString(),
            "System work status syncing, changes will be replaced with the latest work status.");
  EXPECT_EQ(row("4")->rowTooltip(), "");
}

TEST_F(WorkStatusPagesTest, TheCustomChipAsksTheHostAndTakesItsAnswer) {
  openWithServiceData();
  WorkStatusModule* module = home()->module();
  WorkStatusEditPage page(module->choicedItem, module->workStatusDynamicConfig, module, false,
                          window.root.get());
  page.show();
  settle();
  auto* wrap = ws_look::viewsOf<WorkStatusDurationWrap>(&page).at(0);
  ASSERT_TRUE(wrap);
  // The custom chip is the last one, after the fixed durations, so its index follows from the
  // length of the list.
  const int custom = static_cast<int>(module->workStatusDynamicConfig->durationList.size()) - 1;
  const int64_t now = clock.now() / 1000;
  page.editModule()->statusItem->customFlag = "2";
  // A stored time one minute in the past cannot be offered again, so the selector starts at now;
  // the later times below are passed on unchanged.
  page.editModule()->statusItem->customTime = std::to_string(now - 60);  // passed
  const Json params = wrap->timeSelectorParams(custom);
  EXPECT_EQ(params["action"], "show_time_selector");
  // The range as the host's selector takes it: now in seconds, then its fixed end.
  EXPECT_EQ(params["data"]["time_range"], std::to_string(now) + ",2556115199000");
  EXPECT_EQ(params["data"]["selected_time"], now);
  EXPECT_EQ(params["data"]["sel_type"], 1);
  EXPECT_GT(params["data"]["rect"]["right"].get<double>(),
            params["data"]["rect"]["left"].get<double>());
  page.editModule()->statusItem->customTime = "2556115199";
  EXPECT_EQ(wrap->timeSelectorParams(custom)["data"]["selected_time"], 2556115199);
  // A stored time ahead is offered again, however far ahead it lies below the fixed end.
  page.editModule()->statusItem->customTime = "2556115299";
  EXPECT_EQ(wrap->timeSelectorParams(custom)["data"]["selected_time"], 2556115299);

  // The answer has to be in place before the tap, because the tap itself asks the host. Its
  // date_time becomes customTime as text, and changeFields equals the duration mark alone, so
  // nothing else counts as edited.
  host.answerHostEvent("show_time_selector", Value(std::string(R"({"date_time":1767232800})")));
  static_cast<WSPressable*>(wrap->chips().at(custom))->onTap();
  settle();
  EXPECT_EQ(page.editModule()->statusItem->customFlag, "2");
  EXPECT_EQ(page.editModule()->statusItem->customTime, "1767232800");
  EXPECT_EQ(page.editModule()->changeFields, WorkStatusEditModule::kDurationChanged);

  // Status "1001" is not the current one, so its custom chip refuses with a toast and leaves
  // changeFields at 0.
  WorkStatusEditPage other(findStatus(module->workStatusList, "1001"),
                           module->workStatusDynamicConfig, module, false, window.root.get());
  settle();
  auto* otherWrap = ws_look::viewsOf<WorkStatusDurationWrap>(&other).at(0);
  static_cast<WSPressable*>(otherWrap->chips().at(custom))->onTap();
  EXPECT_EQ(takeToast(), "This status is not currently in effect, and custom time cannot be set");
  EXPECT_EQ(other.editModule()->changeFields, 0);
}

TEST_F(WorkStatusPagesTest, AtTheLimitTheAddButtonOnlyTellsSo) {
  openWithServiceData();
  WorkStatusModule* module = home()->module();
  module->workStatusDynamicConfig->statusLimit = 2;
  // The lowered limit is handed over as a loaded config and settled before the button is read,
  // since its enabled state and its icon depend on it.
  module->_takeLoadedConfig(module->workStatusDynamicConfig);
  settle();
  const auto adds = ws_look::viewsOf<WSAddStatusButton>(home());
  ASSERT_EQ(adds.size(), 1u);
  auto* add = adds[0];
  EXPECT_FALSE(add->enabled());
  EXPECT_EQ(add->iconImage().toStdString(), "images/work_status/add_status_icon_dis.svg");
  // A disabled add button still takes taps, as the toast is how the user learns of the limit. Two
  // taps in a row must leave the depth at 1 and pageIndex at 0.
  add->onTap();
  add->onTap();
  settle();
  EXPECT_EQ(navigator()->depth(), 1);
  EXPECT_EQ(module->pageIndex, 0);
  EXPECT_EQ(takeToast(), "The addition status has reached the upper limit");
}

}  // namespace

namespace {

TEST_F(WorkStatusPagesTest, TheEditPageOfACustomStatusShowsItsParts) {
  openWithServiceData();
  WorkStatusModule* module = home()->module();
  // The item is shared with the list, so the mute switch has to be set before onEdit() builds the
  // page from it.
  auto item = findStatus(module->workStatusList, "1001");
  item->muteSwitch = "1";
  module->workStatusList.front()->isChoiced = false;
  home()->list()->rows().back()->onEdit();
  settle();
  auto* edit = top<WorkStatusEditPage>();
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->editModule()->statusItem->statusId, "1001");
  // Custom and not adding: the delete button; muted: all three switches.
  EXPECT_EQ(window.root->findChildren<QWidget*>("WorkStatusDeleteButton").size(), 1);
  EXPECT_EQ(ws_look::viewsOf<WSNotifyItemWidget>(edit).size(), 3u);
  auto* wrap = ws_look::viewsOf<WorkStatusDurationWrap>(edit).at(0);
  EXPECT_EQ(wrap->chips().size(), 6u);
  // The chip of the status's duration ("2h") is the chosen one, light blue.
  const QImage picture = renderWidget(edit);
  const QString path = saveTestImage(picture, "work_status_edit_page");
  QWidget* chosen = wrap->chips().at(2);
  // The picture is of the whole page, so the point is mapped from the chip to the page. It lies 4
  // in from the chip's left edge to meet the fill and not the label.
  const QPoint inside = chosen->mapTo(edit, QPoint(4, chosen->height() / 2));
  EXPECT_LE(colorDistance(picture.pixelColor(inside), ws_look::kLightBlue), 8)
      << path.toStdString();
  const QPoint other = wrap->chips().at(0)->mapTo(edit, QPoint(4, 12));
  EXPECT_LE(colorDistance(picture.pixelColor(other), ws_look::kLightGrey), 8) << path.toStdString();
}

// The picker state comes straight from the constructor, so no picker is opened. The point sampled
// is the middle of the width, 30 of 60, where the ring runs level.
TEST_F(WorkStatusPagesTest, TheIconRingIsBlueWhileThePickerIsOpenElseLightGrey) {
  for (bool open : {false, true}) {
    WorkStatusIconEdit icon(true, open, window.root.get());
    const QImage picture = renderWidget(&icon);
    // The top of the 1-wide ring around the circle of 56, 2 in from the square of 60.
    const QColor want = open ? ws_look::kBlue : ws_look::kLightGrey;
    // The curve's edge is smoothed a little into the white around it.
    EXPECT_LE(colorDistance(picture.pixelColor(30, 2), want), 12) << "picker open " << open;
  }
}

}  // namespace

namespace {

TEST_F(WorkStatusPagesTest, TheSettingsButtonTipIsADarkBubble) {
  WSMoreSettingButton button([] {}, window.root.get());
  button.show();
  settle();
  // The help event is sent by hand, which skips the time the pointer would have to rest on the
  // button.
  QHelpEvent help(QEvent::ToolTip, QPoint(12, 12), button.mapToGlobal(QPoint(12, 12)));
  QCoreApplication::sendEvent(&button, &help);
  settle();
  QLabel* tip = nullptr;
  // Qt shows tooltips in a private top-level label that can only be found by its class name. It
  // must be visible too, as a hidden one may remain from an earlier tip.
  for (QWidget* view : QApplication::topLevelWidgets()) {
    if (view->inherits("QTipLabel") && view->isVisible()) tip = qobject_cast<QLabel*>(view);
  }
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->text().toStdString(), "Auto-sync settings");
  const QImage picture = tip->grab().toImage();
  const QString path = saveTestImage(picture, "work_status_settings_tip");
  // One pixel below the top edge lies above the text, so this reads the bubble's own colour.
  EXPECT_LT(picture.pixelColor(picture.width() / 2, 1).lightness(), 64) << path.toStdString();
  // Some of the text is drawn light on it.
  int light = 0;
  for (int x = 0; x < picture.width(); ++x)
    light += picture.pixelColor(x, picture.height() / 2).lightness() > 192;
  EXPECT_GT(light, 0) << path.toStdString();
  QToolTip::hideText();
}

// By pointer, as the user does: a tap anywhere on an entry flips only the
// page's copy; Cancel drops the copies, Save sends every entry as it stands.
TEST_F(WorkStatusPagesTest, SyncEntriesFlipByTapAndGoOutOnlyOnSave) {
  openWithServiceData();
  WorkStatusModule* module = home()->module();
  ASSERT_EQ(module->syncSettingList.size(), 2u);
  ASSERT_FALSE(module->syncSettingList[0]->isSync);
  ASSERT_FALSE(module->syncSettingList[1]->isSync);

  home()->onMoreSettings();
  settle();
  auto* sync = top<WorkStatusSyncSettingPage>();
  ASSERT_TRUE(sync);
  auto entries = ws_look::viewsOf<SyncSettingItemWidget>(sync);
  ASSERT_EQ(entries.size(), 2u);
  click(entries[1], QPointF(entries[1]->width() - 4, entries[1]->height() - 2));
  settle();
  EXPECT_TRUE(sync->entries()[1]->isSync);
  EXPECT_EQ(entries[1]->checkIcon().toStdString(), "images/work_status/notify_select_normal.svg");
  EXPECT_FALSE(module->syncSettingList[1]->isSync);
  // Requests sent so far are dropped, so the empty check below speaks for Cancel alone.
  sent.clear();
  const auto cancels = ws_look::viewsOf<_CustomColorButtonState>(sync);
  ASSERT_EQ(cancels.size(), 1u);
  auto* cancel = cancels[0];
  click(cancel, QPointF(cancel->width() / 2.0, cancel->height() / 2.0));
  settle();
  EXPECT_EQ(navigator()->depth(), 1);
  EXPECT_EQ(module->pageIndex, 0);
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(module->syncSettingList[1]->isSync);

  home()->onMoreSettings();
  settle();
  sync = top<WorkStatusSyncSettingPage>();
  ASSERT_TRUE(sync);
  entries = ws_look::viewsOf<SyncSettingItemWidget>(sync);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_FALSE(sync->entries()[1]->isSync);
  // Two taps bring the first entry back to off and one tap turns the second on. The single request
  // must carry both: status 1 with sysSwitch "0" and status 3 with "1".
  click(entries[0], QPointF(4, 4));
  click(entries[0], QPointF(4, 4));
  click(entries[1], QPointF(4, 4));
  settle();
  auto saves = ws_look::viewsOf<WSSaveButtonWidget>(sync);
  ASSERT_EQ(saves.size(), 1u);
  click(saves[0], QPointF(saves[0]->width() / 2.0, saves[0]->height() / 2.0));
  settle();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].key, "contact:state_set");
  EXPECT_NE(sent[0].body.find(R"(statusId="1" defaultSeq="1" sysSwitch="0")"), std::string::npos)
      << sent[0].body;
  EXPECT_NE(sent[0].body.find(R"(statusId="3" defaultSeq="3" sysSwitch="1")"), std::string::npos)
      << sent[0].body;
  EXPECT_EQ(navigator()->depth(), 1);
  EXPECT_FALSE(module->syncSettingList[0]->isSync);
  EXPECT_TRUE(module->syncSettingList[1]->isSync);
}

}  // namespace

namespace {

// Through the window, as the user's pointer goes: the save and add buttons
// keep their pressed look from the press to the release, wherever the
// pointer wanders meanwhile; a press taken too far away is no tap.
TEST_F(WorkStatusPagesTest, TheSaveAndAddButtonsStayPressedFromPressToRelease) {
  openWithServiceData();
  // A pointer is made for one page and sends its events through it, so the sync page further down
  // gets one of its own.
  window_events::Pointer pointer(*home());
  const auto adds = ws_look::viewsOf<WSAddStatusButton>(home());
  ASSERT_EQ(adds.size(), 1u);
  WSAddStatusButton* add = adds[0];
  const QPointF addMiddle(add->width() / 2.0, add->height() / 2.0);
  pointer.move(*add, addMiddle);
  EXPECT_TRUE(add->isHovered());
  EXPECT_EQ(add->iconImage().toStdString(), "images/work_status/add_status_icon_hover.svg");
  pointer.press(*add, addMiddle);
  EXPECT_TRUE(add->isPressed());
  pointer.dragTo(*add, addMiddle, addMiddle + QPointF(0, -60));
  EXPECT_TRUE(add->isPressed()) << "the pointer is still down";
  EXPECT_EQ(add->iconImage().toStdString(), "images/work_status/add_status_icon_high.svg");
  // Coming part of the way back, from 60 above the middle to 40, does not turn the press into a
  // tap again.
  pointer.move(*add, addMiddle + QPointF(0, -40));
  pointer.release(*add, addMiddle + QPointF(0, -40));
  settle();
  EXPECT_FALSE(add->isPressed());
  EXPECT_EQ(navigator()->depth(), 1) << "a press taken away is no tap";
  // A plain click opens the edit page.
  pointer.click(*add, addMiddle);
  settle();
  EXPECT_TRUE(top<WorkStatusEditPage>());
  EXPECT_EQ(home()->module()->pageIndex, 1);
  popToFirstPage();
  // The pages were popped without the edit page's back(), so the test puts the index back to the
  // first page itself.
  home()->module()->pageIndex = 0;
  settle();

  const auto settings = ws_look::viewsOf<WSMoreSettingButton>(home());
  ASSERT_EQ(settings.size(), 1u);
  pointer.click(*settings[0], QPointF(12, 12));
  settle();
  auto* sync = top<WorkStatusSyncSettingPage>();
  ASSERT_TRUE(sync);
  window_events::Pointer onSync(*sync);
  const auto saves = ws_look::viewsOf<WSSaveButtonWidget>(sync);
  ASSERT_EQ(saves.size(), 1u);
  WSSaveButtonWidget* save = saves[0];
  const QPointF saveMiddle(save->width() / 2.0, save->height() / 2.0);
  sent.clear();
  onSync.press(*save, saveMiddle);
  EXPECT_TRUE(save->isPressed());
  onSync.dragTo(*save, saveMiddle, saveMiddle + QPointF(-60, 0));
  EXPECT_TRUE(save->isPressed()) << "the pointer is still down";
  onSync.release(*save, saveMiddle + QPointF(-60, 0));
  settle();
  EXPECT_FALSE(save->isPressed());
  EXPECT_TRUE(sent.empty());
  // Pressed elsewhere and let go on the button: no tap either.
  onSync.press(*sync->cardPage()->card(), QPointF(30, 60));
  onSync.move(*save, saveMiddle);
  onSync.release(*save, saveMiddle);
  settle();
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(save->isPressed());
  // A plain click on the same spot does send, which shows that the empty checks before it did not
  // pass merely because the button was out of reach.
  onSync.click(*save, saveMiddle);
  settle();
  EXPECT_EQ(sent.size(), 1u);
}

}  // namespace

namespace {

// The busy picture turns once each 500 ms from the moment the button is
// made, busy or not, so it shows the turn that the button's time has reached.
TEST_F(WorkStatusPagesTest, TheSaveButtonsTurningRunsFromTheButtonsStart) {
  WSSaveButtonWidget button([] {}, false, window.root.get());
  EXPECT_EQ(button.angle(), 0);
  // The angle is the time since the button was made, modulo 500 ms, as a share of 360 degrees: 200
  // ms gives 144; 600 ms is 100 into the second turn, so 72; 650 ms gives 108. Turning saving off
  // and on does not restart it, or the last value would be 0.
  controlClock.advance(200);
  button.setSaving(true);
  EXPECT_DOUBLE_EQ(button.angle(), 144);
  controlClock.advance(400);
  EXPECT_DOUBLE_EQ(button.angle(), 72);
  button.setSaving(false);
  controlClock.advance(50);
  button.setSaving(true);
  EXPECT_DOUBLE_EQ(button.angle(), 108);
}

}  // namespace
