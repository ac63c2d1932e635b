/*
 * Opens a work-status module on a simulated service and host, then checks what it sends, what its
 * list and current status become, and which codes and toasts it gives. Actions called on the
 * module put requests into `sent`, and the answers take effect once the test clock is run, so most
 * checks follow a `runUntilIdle`. Host updates and injected notifies enter through `host` without
 * a request from the module. Errors met while reading them end up in `uncaught`. Tests that touch
 * the emoji catalogue or the network connection put them back, because those objects outlive a
 * single test.
 */
#include "app/workstatus/work_status_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "app/workstatus/status_emotion_manager.h"
#include "app/workstatus/tests/work_status_world_fixture.h"
#include "app/workstatus/work_status_events.h"

namespace {

using app_testing::toBaseResponse;
using ws_testing::Json;
using ws_testing::WorkStatusWorldTest;

// The statuses of the seeded service, in the list's order.
const std::vector<std::string> kSeeded = {"1", "2", "3", "4", "5", "1002", "1001"};

// Keeps the list's order and any repeats, so one comparison with the result checks membership,
// order and duplicates together.
std::vector<std::string> ids(const WorkStatusItemList& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item->statusId);
  return out;
}

// Gives the first value stored under the key. The fallback text makes an absent head
// distinguishable from one sent with an empty value.
std::string head(const ws_testing::SentCommand& c, const std::string& key) {
  for (const auto& [k, v] : c.heads)
    if (k == key) return v;
  return "<none>";
}

class WorkStatusModuleTest : public WorkStatusWorldTest {
 protected:
  // Runs `action`, lets the service answer, and gives the callback's code.
  std::optional<int64_t> run(
      const std::function<void(WorkStatusModule&, WorkStatusModule::ResultCallback)>& action) {
    // Stays empty when the callback is not called, which the case tables expect as `std::nullopt`.
    // The callback writes to this local by reference, so it has to arrive before `run` returns.
    std::optional<int64_t> code;
    action(*module, [&code](int64_t c) { code = c; });
    clock.runUntilIdle();
    return code;
  }
  // The word "none" stands for a null `choicedItem`, so expectations can compare plain strings
  // without a null check.
  std::string currentId() const {
    return module->choicedItem ? module->choicedItem->statusId : "none";
  }
  // Searches the list as it stands at the call. Look an item up again after a notify or an update,
  // since either may change the list.
  WorkStatusItemPtr listed(const std::string& id) const {
    return findStatus(module->workStatusList, id);
  }

  // As a member of the derived fixture it is opened after the base fixture is built and destroyed
  // before the base goes, so the simulated host and service are there for its whole life.
  std::unique_ptr<WorkStatusModule> module = openModule();
};

TEST_F(WorkStatusModuleTest, OpensWithTheServicesStatusesAndTheDefaults) {
  EXPECT_EQ(ids(module->workStatusList), kSeeded);
  EXPECT_EQ(currentId(), "2");
  EXPECT_TRUE(module->workStatusDynamicConfig->isLoaded);
  EXPECT_FALSE(module->isOverLimit);
  // Organisation 1 is offered the settings of kinds 1 and 3.
  ASSERT_EQ(module->syncSettingList.size(), 2u);
  EXPECT_EQ(module->syncSettingList[0]->statusId, "1");
  EXPECT_EQ(module->syncSettingList[1]->statusId, "3");
  EXPECT_TRUE(module->isShowMoreButton);
  const auto keys = host.registeredKeys();
  ASSERT_FALSE(keys.empty());
  // Looks at the latest registration alone. A key is the super command and the command joined by a
  // colon, so the packets built below with "contact" and "state_set_notify" match the second one.
  EXPECT_EQ(keys.back(),
            (std::vector<std::string>{"contact:state_set", "contact:state_set_notify"}));
}

TEST_F(WorkStatusModuleTest, MakingAStatusCurrentSendsItWithItsPresetDurationAndFollowsTheNotify) {
  auto busy = listed("1");
  // Plants a custom end time and flag first. Without them the later checks for an empty end time
  // and flag "1" would not show that the call resets the item to its preset.
  busy->endTime = "1767225600";
  busy->customFlag = "2";
  module->changeWorkStatus(window.root.get(), busy);
  // The item itself takes its preset duration; the current status changes
  // only when the service's notify comes.
  EXPECT_EQ(busy->endTime, "");
  EXPECT_EQ(busy->customFlag, "1");
  EXPECT_EQ(currentId(), "2");
  clock.runUntilIdle();

  ASSERT_EQ(sent.size(), 1u);
  const auto& c = sent[0];
  EXPECT_EQ(c.key, "contact:state_set");
  // Compares the heads as an ordered list of pairs, so a changed order fails just as a changed
  // value does.
  EXPECT_EQ(c.heads,
            (std::vector<std::pair<std::string, std::string>>{
                {"uid", "10001"}, {"from_type", "1"}, {"req_type", "1"}, {"op_type", "3"}}));
  // This text is compared after Base64 encoding, so the order of the fields and each byte count:
  // moving one key or adding a blank changes the whole encoded body.
  const std::string data =
      R"({"statusId":"1","icon":"ws02","statusName":"忙碌","defaultSeq":"1","fromApp":"1",)"
      R"("customFlag":"1","duration":"2","customTime":"0","endTime":"","muteSwitch":"0",)"
      R"("atmeSwitch":"0","followSwitch":"0","sysSwitch":"0","timeDesCN":"","timeDesEN":"",)"
      R"("statusNameEN":"Busy","statusSort":"1","listHide":"0"})";
  EXPECT_EQ(c.body, "<contacts><contact imid=\"10001\" statusId=\"1\" data=\"" + base64(data) +
                        "\"/></contacts>");
  EXPECT_EQ(currentId(), "1");
  EXPECT_TRUE(module->choicedItem->isChoiced);
  // The request went out with an empty `endTime`, so a filled one here shows that the end was set
  // after sending.
  EXPECT_FALSE(module->choicedItem->endTime.empty());
  // The status it replaced falls back to its preset duration.
  EXPECT_EQ(listed("2")->customFlag, "1");
  EXPECT_EQ(host.sentMessages("did_set_work_status").size(), 1u);
  EXPECT_EQ(takeToast(), "");
}

// The cases share one module and must run in this order. The clear leaves no current status, which
// the later rows expect as "none"; the add puts 1003 before 1002; the delete then takes 1002 out
// and leaves 1003 followed by 1001.
TEST_F(WorkStatusModuleTest, EveryKindOfChangeThroughTheService) {
  auto added = std::make_shared<WorkStatusInfoItem>(WorkStatusInfoItem::defaultItem());
  added->setStatusName("写周报");
  // Works on a copy so that the new icon is not written to the listed item beforehand. Otherwise
  // the icon check after the loop could pass without the service's answer.
  auto changed = listed("1001")->copy();
  changed->icon = "ws11";
  struct Case {
    const char* name;
    std::function<void(WorkStatusModule&, WorkStatusModule::ResultCallback)> action;
    const char* reqType;
    const char* opType;
    std::optional<int64_t> code;
    std::function<bool(const std::string& body)> body;
    std::vector<std::string> list;
    std::string current;
    std::string toast;
  } cases[] = {
      {"clear the current status",
       [this](WorkStatusModule& m, auto) { m.cancelWorkStatus(window.root.get()); }, "1", "2",
       std::nullopt,
       [](const std::string& b) {
         // Searching backwards from position 0 can match at the very start only, so this is a test
         // for a prefix. The data after it is left unchecked.
         return b.rfind("<contacts><contact imid=\"10001\" statusId=\"2\" data=\"", 0) == 0;
       },
       kSeeded, "none", ""},
      {"add a custom status",
       [added](WorkStatusModule& m, auto done) { m.onSave(added, true, 0, done); },
       "2",
       "1",
       kWorkStatusOk,
       [](const std::string& b) { return b.find("mod_fields") == std::string::npos; },
       {"1", "2", "3", "4", "5", "1003", "1002", "1001"},
       "none",
       ""},
      {"change a status",
       [changed](WorkStatusModule& m, auto done) { m.editWorkStatus(changed, 1, done); },
       "2",
       "3",
       kWorkStatusOk,
       [](const std::string& b) {
         // The row carries `mod_fields` 1, the number passed to `editWorkStatus`. The add above
         // passes 0, and its body must not contain the attribute at all.
         return b.rfind(
                    "<contacts><contact mod_fields=\"1\" imid=\"10001\" statusId=\"1001\" data=\"",
                    0) == 0;
       },
       {"1", "2", "3", "4", "5", "1003", "1002", "1001"},
       "none",
       ""},
      {"delete a status",
       [this](WorkStatusModule& m, auto done) { m.onDelete(listed("1002"), done); },
       "2",
       "2",
       kWorkStatusOk,
       [](const std::string& b) { return b.find("statusId=\"1002\"") != std::string::npos; },
       {"1", "2", "3", "4", "5", "1003", "1001"},
       "none",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so the size check below counts the requests of this action alone.
    sent.clear();
    const auto code = run(c.action);
    // The clear takes no callback, so its expected code is empty; the other three must report
    // `kWorkStatusOk`.
    EXPECT_EQ(code, c.code);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(head(sent[0], "req_type"), c.reqType);
    EXPECT_EQ(head(sent[0], "op_type"), c.opType);
    EXPECT_TRUE(c.body(sent[0].body)) << sent[0].body;
    EXPECT_EQ(ids(module->workStatusList), c.list);
    EXPECT_EQ(currentId(), c.current);
    EXPECT_EQ(takeToast(), c.toast);
  }
  // The edit and the add must still stand after the delete that followed them.
  EXPECT_EQ(listed("1001")->icon, "ws11");
  EXPECT_EQ(listed("1003")->statusName(), "写周报");
  // The streamed message is evaluated only when the check fails, so `front()` is not called on an
  // empty container.
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(WorkStatusModuleTest, SyncSettingsGoAsOneRowEachAndComeBackOnTheList) {
  auto settings = module->syncSettingList;
  // Index 1 is the setting of status 3. It therefore goes out with `sysSwitch` 1 while the row of
  // status 1, left as it was, is still sent with 0.
  settings[1]->isSync = true;
  bool succeeded = false;
  module->settingStatusSync(window.root.get(), settings, [&succeeded] { succeeded = true; });
  // The flag has to be up from the call until the answer, so it is read before the clock runs and
  // again afterwards.
  EXPECT_TRUE(module->isSyncSaving);
  clock.runUntilIdle();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(head(sent[0], "req_type"), "3");
  EXPECT_EQ(
      sent[0].body,
      "<contacts>"
      "<contact mod_fields=\"0\" imid=\"10001\" statusId=\"1\" defaultSeq=\"1\" sysSwitch=\"0\"/>"
      "<contact mod_fields=\"0\" imid=\"10001\" statusId=\"3\" defaultSeq=\"3\" sysSwitch=\"1\"/>"
      "</contacts>");
  EXPECT_TRUE(succeeded);
  EXPECT_FALSE(module->isSyncSaving);
  EXPECT_EQ(takeToast(), "Save successfully");
  EXPECT_EQ(listed("3")->sysSwitch, "1");
  EXPECT_TRUE(module->syncSettingList[1]->isSync);

  sent.clear();
  // This callback would set `succeeded` to false. The flag staying true proves that an empty list
  // of settings sends nothing and does not call back either.
  module->settingStatusSync(window.root.get(), {}, [&succeeded] { succeeded = false; });
  clock.runUntilIdle();
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(succeeded);
}

// Whatever goes wrong, the list and the current status must stay as seeded. The failures that
// reach the service differ in how they show: the edit gets a code and no toast, while the switch,
// the clear and the sync get a toast.
TEST_F(WorkStatusModuleTest, RefusalsAndFailuresGiveTheirCodesAndToasts) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<void(WorkStatusModule&, WorkStatusModule::ResultCallback)> action;
    std::optional<int64_t> code;
    size_t sentCount;
    std::string toast;
  } cases[] = {
      {"refused content", [this] { world.workStatus().answerWithCode(413); },
       [this](WorkStatusModule& m, auto done) { m.editWorkStatus(listed("1001"), 2, done); },
       kWorkStatusRefused, 1, ""},
      {"server error on a switch", [this] { world.workStatus().answerWithCode(500); },
       [this](WorkStatusModule& m, auto) { m.changeWorkStatus(window.root.get(), listed("1")); },
       std::nullopt, 1, "Server exception, please try again"},
      {"other code on a switch", [this] { world.workStatus().answerWithCode(403); },
       [this](WorkStatusModule& m, auto) { m.changeWorkStatus(window.root.get(), listed("1")); },
       std::nullopt, 1, "Switching Failed"},
      {"other code on a clear", [this] { world.workStatus().answerWithCode(403); },
       [this](WorkStatusModule& m, auto) { m.cancelWorkStatus(window.root.get()); }, std::nullopt,
       1, "Cancel failed"},
      {"other code on a sync", [this] { world.workStatus().answerWithCode(403); },
       [this](WorkStatusModule& m, auto) {
         // No callback is given, so the outcome shows in the toast and in `isSyncSaving`, which is
         // checked after the loop.
         m.settingStatusSync(window.root.get(), m.syncSettingList, nullptr);
       },
       std::nullopt, 1, "Save failed"},
      {"connection down", [] { ZelkNetworkConnection::instance().updateNetworkStatus(1, -1); },
       [this](WorkStatusModule& m, auto done) {
         // Two operations share this case. The switch is given no callback, so the expected code
         // can come from the delete alone, and the count of 0 covers both.
         m.changeWorkStatus(window.root.get(), listed("1"));
         m.onDelete(listed("1001"), done);
       },
       kWorkStatusNotConnected, 0, "Network unavailable"},
      // Not sent, and never answered.
      {"adding a listed status", [] {},
       [this](WorkStatusModule& m, auto done) { m.onSave(listed("1001")->copy(), true, 0, done); },
       std::nullopt, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    c.setUp();
    EXPECT_EQ(run(c.action), c.code);
    EXPECT_EQ(sent.size(), c.sentCount);
    EXPECT_EQ(ids(module->workStatusList), kSeeded);
    EXPECT_EQ(currentId(), "2");
    EXPECT_EQ(takeToast(), c.toast);
    // Clears the scripted answer and brings the connection back up. Otherwise one case's failure
    // would carry over to the next, and the connection's state even to later tests.
    world.workStatus().answerWithCode(std::nullopt);
    ZelkNetworkConnection::instance().updateNetworkStatus(0, -1);
  }
  EXPECT_FALSE(module->isSyncSaving);
}

TEST_F(WorkStatusModuleTest, NoReplyFailsAfterFiveSeconds) {
  world.workStatus().answerNothing(true);
  int changes = 0;
  QObject::connect(module.get(), &WorkStatusModule::changed, [&changes] { ++changes; });
  std::optional<int64_t> code;
  module->onSave(listed("1001")->copy(), false, 4, [&code](int64_t c) { code = c; });
  // Brackets the timeout: at 4999 ms there must be no code yet, and one more millisecond reaches
  // 5000 and gives `kWorkStatusFailed`.
  clock.advance(4999);
  EXPECT_FALSE(code);
  clock.advance(1);
  clock.runUntilIdle();
  EXPECT_EQ(code, kWorkStatusFailed);
  EXPECT_GT(changes, 0);
}

TEST_F(WorkStatusModuleTest, TheHostsUpdateReplacesTheListAndTakesTheListedFields) {
  Json data = world.workStatus().statusData();
  data["source"] = 7;
  data["onlineStatus"] = "0";
  // Seven statuses are seeded. Erasing from index 5 drops 1002 and 1001 and keeps 1 to 5.
  data["items"].erase(data["items"].begin() + 5, data["items"].end());
  // A JSON copy of the third item, status 3. The stale name and icon given to it leave the listed
  // row untouched, so the checks below can tell which of the two the module took.
  Json current = data["items"][2];
  current["statusName"] = "stale";
  current["icon"] = "ws99";
  data["choicedItem"] = current;
  host.toFrontMessage(
      NA2FrontMessage{"update_work_status", Json{{"data", base64(data.dump())}}.dump()});
  clock.runUntilIdle();
  EXPECT_EQ(module->source, 7);
  EXPECT_EQ(module->onlineStatus, "0");
  EXPECT_EQ(ids(module->workStatusList), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(currentId(), "3");
  EXPECT_EQ(module->choicedItem->storedStatusName, "休假中");
  EXPECT_EQ(module->choicedItem->icon, "ws04");
  EXPECT_TRUE(module->choicedItem->isChoiced);

  // An empty object in place of the current status means that none is chosen.
  data["choicedItem"] = Json::object();
  host.toFrontMessage(
      NA2FrontMessage{"update_work_status", Json{{"data", base64(data.dump())}}.dump()});
  clock.runUntilIdle();
  EXPECT_EQ(currentId(), "none");
  EXPECT_TRUE(uncaught.empty());
}

// An update that does not read, or whose emoji catalogue is refused, fires
// nothing: the module keeps its state and the engine reports the error.
TEST_F(WorkStatusModuleTest, AnUpdateThatDoesNotReadChangesNothing) {
  auto& emoji = StatusEmotionManager::getInstance();
  // A catalogue with exactly one recommended emoji, so a count of 1 afterwards means it was left
  // alone and 0 means its group was emptied.
  const Json before = Json{
      {"recommend",
       Json{{"baseLocalPath", "r/"},
            {"list", Json::array({Json{{"id", "ws01"}, {"fileName", "a.png"}, {"sort", "1"}}})}}}};
  int synced = 0;
  auto subscription = Api2FrontImpl::getEventBus().on<WorkStatusSyncEvent>(
      [&synced](const WorkStatusSyncEvent&) { ++synced; });
  Json data = world.workStatus().statusData();
  data["onlineStatus"] = "0";
  // Takes a copy of the data for each use, so the icons of one case do not reach another or the
  // good update at the end.
  const auto withIcons = [&data](Json icons) {
    Json d = data;
    d["statusIcons"] = std::move(icons);
    return base64(d.dump());
  };
  struct Case {
    const char* name;
    std::string params;
    // The last case expects 0: the old group is already gone when the emoji without a file is
    // refused, and it is not put back. The module's own state still has to hold.
    std::size_t recommended;  // left in the catalogue afterwards
  } cases[] = {
      {"parameters not JSON", "{oops", 1},
      {"no data", "{}", 1},
      {"data not Base64", Json{{"data", "%%%"}}.dump(), 1},
      {"data not an object", Json{{"data", base64("[1]")}}.dump(), 1},
      {"a group not an object",
       Json{{"data", withIcons(Json{{"recommend", Json::array()}})}}.dump(), 1},
      {"an emoji without a file",
       Json{{"data",
             withIcons(Json{{"recommend", Json{{"list", Json::array({Json{{"id", "x"}}})}}}})}}
           .dump(),
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restored before each case, because a refused catalogue can leave the group empty.
    emoji.setData(before);
    uncaught.clear();
    host.toFrontMessage(NA2FrontMessage{"update_work_status", c.params});
    clock.runUntilIdle();
    EXPECT_EQ(uncaught.size(), 1u);
    EXPECT_EQ(synced, 0);
    // The data of the icon cases carries "0", so "1" shows that the refused catalogue kept the
    // other fields from being taken too.
    EXPECT_EQ(module->onlineStatus, "1");
    EXPECT_EQ(ids(module->workStatusList), kSeeded);
    EXPECT_EQ(emoji.recommendList.size(), c.recommended);
  }

  // Plus signs that arrived as blanks still read.
  data["items"][0]["statusName"] = "写代码+测试";
  std::string blanks = base64(data.dump());
  // Makes sure that the sample has a plus sign once encoded. Without one the replacement would do
  // nothing and the test would prove nothing.
  ASSERT_NE(blanks.find('+'), std::string::npos);
  std::replace(blanks.begin(), blanks.end(), '+', ' ');
  uncaught.clear();
  host.toFrontMessage(NA2FrontMessage{"update_work_status", Json{{"data", blanks}}.dump()});
  clock.runUntilIdle();
  EXPECT_TRUE(uncaught.empty());
  // The failed updates left the count at 0, so 1 means that this update fired the event exactly
  // once.
  EXPECT_EQ(synced, 1);
  EXPECT_EQ(module->onlineStatus, "0");
  EXPECT_EQ(listed(data["items"][0]["statusId"].get<std::string>())->storedStatusName,
            "写代码+测试");
  // Empties the shared catalogue so that its emoji do not reach later tests.
  emoji.setData(Json::object());
}

// A notify that does not read reaches the engine's report and changes nothing.
TEST_F(WorkStatusModuleTest, ANotifyThatDoesNotReadChangesNothing) {
  // Each case spoils one thing. The first has a head that is no number and an empty body; the
  // others have good heads and data that fails at decoding or is not an object.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> heads;
    std::string body;
  } cases[] = {
      {"head not a number", {{"req_type", "two"}, {"op_type", "2"}}, "<contacts/>"},
      {"data not Base64",
       {{"req_type", "2"}, {"op_type", "2"}},
       "<contacts><contact imid=\"10001\" statusId=\"1\" data=\"!!!\"/></contacts>"},
      {"data not an object",
       {{"req_type", "2"}, {"op_type", "2"}},
       "<contacts><contact imid=\"10001\" statusId=\"1\" data=\"" + base64("[1]") +
           "\"/></contacts>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uncaught.clear();
    service::TcpPacket p;
    p.notify = true;
    p.superCommand = "contact";
    p.command = "state_set_notify";
    p.heads = c.heads;
    p.body = c.body;
    // Enters as a packet from the host, with no request before it, the way a change made elsewhere
    // would arrive.
    host.onTCPResponse(toBaseResponse(p));
    clock.runUntilIdle();
    EXPECT_EQ(uncaught.size(), 1u);
    EXPECT_EQ(ids(module->workStatusList), kSeeded);
  }
}

TEST_F(WorkStatusModuleTest, TheLimitCountsCustomStatusesOnly) {
  // Seven statuses are listed, yet a limit of 3 is not exceeded, so the built-in ones are not
  // counted. Lowering it to 2 turns the flag on.
  for (int limit : {3, 2}) {
    module->workStatusDynamicConfig->statusLimit = limit;
    // A notify that changes nothing still re-checks the limit.
    service::TcpPacket p;
    p.notify = true;
    p.superCommand = "contact";
    p.command = "state_set_notify";
    p.heads = {{"req_type", "2"}, {"op_type", "2"}};
    // No listed status has the id "none", so this delete finds nothing to remove.
    p.body = "<contacts><contact imid=\"10001\" statusId=\"none\" data=\"\"/></contacts>";
    host.onTCPResponse(toBaseResponse(p));
    clock.runUntilIdle();
    EXPECT_EQ(module->isOverLimit, limit == 2) << limit;
  }
  // The host's update replaces the list, and the limit is counted on the new one.
  module->workStatusDynamicConfig->statusLimit = 3;
  // The loop ends with the flag on, and raising the limit is followed by no notify, so the false
  // below has to come from the count made for this update.
  const Json data = world.workStatus().statusData();
  host.toFrontMessage(
      NA2FrontMessage{"update_work_status", Json{{"data", base64(data.dump())}}.dump()});
  clock.runUntilIdle();
  EXPECT_FALSE(module->isOverLimit);
}

}  // namespace
