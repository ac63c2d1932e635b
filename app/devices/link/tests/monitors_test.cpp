// The monitors of the linked device: one meeting's report with its join and
// end types and its actions in first-recorded order, the incoming-call
// choices, and the alarms for unexpected answers and late meeting starts.
#include "app/devices/link/monitors.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include "app/services/log_utils.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using namespace device_link;

constexpr double kDevice = 4200000101;

class MonitorsTest : public ::testing::Test {
 protected:
  MonitorsTest() : use(clock) {
    clock.advance(1'700'000'000'000);
    LogUtils::setPrintCallback(
        [this](LogUtils::Level, const std::string& tag, const std::string& text) {
          logs.push_back(tag + " " + text);
        });
    Global::deviceUid = kDevice;
    LocalLogReporter::instance().setObserver([this](const LocalLog& report) {
      if (const auto* click = dynamic_cast<const DatamereReport*>(&report))
        clicks.push_back(*click);
      if (const auto* alarm = dynamic_cast<const P2pCmdAlarmReport*>(&report))
        alarms.push_back(*alarm);
    });
    // Whatever an earlier test left.
    OpInConfMonitor::instance().reset();
    previousHandler = engine::setUncaughtErrorHandler(
        [this](std::exception_ptr e) { uncaught.push_back(engine::describeError(e)); });
  }
  ~MonitorsTest() override {
    engine::setUncaughtErrorHandler(previousHandler);
    LocalLogReporter::instance().setObserver(nullptr);
    LogUtils::setPrintCallback(nullptr);
    Global::deviceUid = 0;
  }
  static DeviceEventEntity answer(int64_t funcId, std::optional<int64_t> code,
                                  std::optional<int64_t> seq = std::nullopt) {
    DeviceEventEntity e;
    e.funcId = funcId;
    e.funcType = 2;
    e.resCode = code;
    e.funcSeq = seq;
    return e;
  }
  void alarmOn(const DeviceEventEntity& e) {
    engine::detach(AlarmMonitor::instance().onGetLinkProtocolResponse(e));
    clock.flush();
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  std::vector<std::string> logs;
  std::vector<DatamereReport> clicks;
  std::vector<P2pCmdAlarmReport> alarms;
  engine::UncaughtErrorHandler previousHandler;
  std::vector<std::string> uncaught;
};

TEST_F(MonitorsTest, OneMeetingsReportHoldsItsActionsInFirstRecordedOrder) {
  auto& monitor = OpInConfMonitor::instance();
  const int64_t connected = clock.now();
  monitor.onTvSelfJoinNotify();
  monitor.clickMuteAll(41);
  monitor.clickMemberManageAction("静音", static_cast<int64_t>(kDevice), 42);
  monitor.clickMemberManageAction("固定共享屏幕到主屏", 7002, 43);
  monitor.clickMemberManageAction("没有这一项", 7002, 49);
  monitor.clickStartAddMemberPage();
  clock.advance(350);
  monitor.onGetLinkProtocolResponse(answer(19, 200, 42));
  monitor.onGetLinkProtocolResponse(answer(19, 500, 404));  // no such action
  monitor.clickBatchCall(41);  // the same number replaces the first action in its place
  monitor.clickLeaveConf(44);
  EXPECT_EQ(monitor.joinConfType(), JoinConfType::tv_join_n);
  EXPECT_EQ(monitor.endConfType(), EndConfType::end_self);
  clock.advance(64'650);

  monitor.processConfCancel(88, connected);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].repId, "12001.1.8");
  const Json& p = *clicks[0].repParams;
  EXPECT_EQ(p["cid"], "88");
  EXPECT_EQ(p["join_conf_type"], "JoinConfType.tv_join_n");
  EXPECT_EQ(p["end_conf_type"], "EndConfType.end_self");
  EXPECT_EQ(p["duration"], "65");
  const Json& ops = p["operations"];
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[0]["operation_type"], "batch_call");
  EXPECT_EQ(ops[1].dump(),
            R"({"operation_type":"microphone_close","trig_time_stamp":)" +
                std::to_string(connected) +
                R"(,"func_seq":42,"resp_code":200,"resp_time":350,"members":[4200000101]})");
  EXPECT_EQ(ops[2]["operation_type"], "local_master_picture");
  EXPECT_EQ(ops[2]["sub_type"], 2);
  EXPECT_EQ(ops[2]["members"], Json::parse("[7002]"));
  EXPECT_EQ(ops[3].dump(), R"({"operation_type":"start_add_member_page","trig_time_stamp":)" +
                               std::to_string(connected) + R"(,"sub_type":2})");
  EXPECT_EQ(ops[4]["operation_type"], "leave");
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) {
    return l.ends_with(
        "OpInConfMonitor joinConfType=JoinConfType.tv_join_n,endConfType=EndConfType.end_self,"
        "duration=65,cid=88");
  }));
  // Reset: the next meeting starts empty.
  EXPECT_TRUE(monitor.operations().empty());
  EXPECT_EQ(monitor.joinConfType(), JoinConfType::unknown);
}

// A meeting that ends without an id sends no report and keeps what was
// recorded: a join type set before the meeting (answering a call) and its
// actions go into the report of the meeting that ends with an id.
TEST_F(MonitorsTest, AMeetingEndedWithoutAnIdSendsNothingAndKeepsItsRecord) {
  auto& monitor = OpInConfMonitor::instance();
  monitor.clickAcceptOrEndCall("一路-接听", 0, 0);
  monitor.clickToggleLock(true, 50);
  monitor.processConfCancel(0, clock.now() - 5000);
  EXPECT_TRUE(clicks.empty());
  ASSERT_EQ(monitor.operations().size(), 1u);
  EXPECT_EQ(monitor.operations()[0].second.operationType, "lock_conf");
  EXPECT_EQ(monitor.joinConfType(), JoinConfType::accept);
  EXPECT_EQ(monitor.endConfType(), EndConfType::tv_call_end_n);

  const int64_t connected = clock.now();
  monitor.clickMuteAll(60);
  clock.advance(2000);
  monitor.processConfCancel(89, connected);
  ASSERT_EQ(clicks.size(), 1u);
  const Json& p = *clicks[0].repParams;
  EXPECT_EQ(p["cid"], "89");
  EXPECT_EQ(p["join_conf_type"], "JoinConfType.accept");
  EXPECT_EQ(p["end_conf_type"], "EndConfType.tv_call_end_n");
  EXPECT_EQ(p["duration"], "2");
  ASSERT_EQ(p["operations"].size(), 2u);
  EXPECT_EQ(p["operations"][0]["operation_type"], "lock_conf");
  EXPECT_EQ(p["operations"][1]["operation_type"], "mute_all");
  EXPECT_TRUE(monitor.operations().empty());

  // Hanging up a meeting without an id to answer a call: only the click
  // report; the actions stay and the answered meeting is joined by it.
  clicks.clear();
  monitor.clickToggleMute(true, 70);
  OpMonitor::instance().clickAcceptOrEndCall("一路-挂断并接听", 0, clock.now() - 3000);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].repId, "12001.1.10");
  ASSERT_EQ(monitor.operations().size(), 1u);
  EXPECT_EQ(monitor.endConfType(), EndConfType::end_and_accept_second);
  EXPECT_EQ(monitor.joinConfType(), JoinConfType::end_and_accept);
}

// The linked device is its own member by a numeric comparison with the uid
// the authorisation stored, also when that answer carried none (0).
TEST_F(MonitorsTest, TheDevicesOwnMemberIsTheOneWithTheStoredUid) {
  auto& monitor = OpInConfMonitor::instance();
  Global::deviceUid = 0.0;
  monitor.clickMemberManageAction("静音", 0, 80);
  monitor.clickMemberManageAction("静音", 7002, 81);
  monitor.clickMemberManageAction("关闭摄像头", 0, 82);
  ASSERT_EQ(monitor.operations().size(), 3u);
  EXPECT_EQ(monitor.operations()[0].second.operationType, "microphone_close");
  EXPECT_EQ(monitor.operations()[1].second.operationType, "mute");
  EXPECT_EQ(monitor.operations()[2].second.operationType, "camera_close");
}

TEST_F(MonitorsTest, HangingUpToAnswerReportsTheRunningMeetingAtOnce) {
  auto& monitor = OpInConfMonitor::instance();
  monitor.clickToggleMute(true, 61);
  OpMonitor::instance().clickAcceptOrEndCall("一路-挂断并接听", 90, clock.now() - 3000);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].repId, "12001.1.8");
  EXPECT_EQ((*clicks[0].repParams)["end_conf_type"], "EndConfType.end_and_accept_second");
  EXPECT_EQ((*clicks[0].repParams)["duration"], "3");
  EXPECT_EQ(clicks[1].repId, "12001.1.10");
  EXPECT_EQ(*clicks[1].repParams, Json::parse(R"({"source":1})"));
  // The next meeting was joined by that answer; the device's own join does
  // not overwrite it.
  EXPECT_EQ(monitor.joinConfType(), JoinConfType::end_and_accept);
  monitor.onTvSelfJoinNotify();
  EXPECT_EQ(monitor.joinConfType(), JoinConfType::end_and_accept);

  struct Row {
    const char* label;
    const char* report;
    int64_t source;
  };
  for (const Row& row :
       {Row{"一路-接听", "12001.1.10", 3}, Row{"二路-结束投屏并接听", "12001.1.11", 2},
        Row{"二路-挂断", "12001.1.11", 4}}) {
    clicks.clear();
    OpMonitor::instance().clickAcceptOrEndCall(row.label, 0, 0);
    ASSERT_EQ(clicks.size(), 1u) << row.label;
    EXPECT_EQ(clicks[0].repId, row.report);
    EXPECT_EQ((*clicks[0].repParams)["source"], row.source);
  }
  EXPECT_EQ(monitor.joinConfType(), JoinConfType::end_cast_and_accept);
  clicks.clear();
  OpMonitor::instance().clickAcceptOrEndCall("其他", 0, 0);
  OpNotInConfMonitor::instance().clickIntoConf();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].repId, "12001.1.3");
}

TEST_F(MonitorsTest, UnexpectedAnswersRaiseAlarms) {
  for (int64_t code : {200, 10281, 15015, 17003, 18014}) alarmOn(answer(7, code));
  alarmOn(answer(7, std::nullopt));
  for (int64_t id : {19, 20, 21, 28, 37}) alarmOn(answer(id, 500));
  EXPECT_TRUE(alarms.empty());

  auto cast = answer(4, 400);
  cast.resMsg = "设备忙";
  cast.data = QByteArray("{\"a\":1}").toBase64().toStdString();
  alarmOn(cast);
  alarmOn(answer(7, 0));  // a notify read without res_code
  alarmOn(answer(99, 500));
  ASSERT_EQ(alarms.size(), 3u);
  // An id the table does not list is logged; one it lists as unused is not.
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) {
    return l.ends_with("AlarmMonitor funcId2Description::funcId=99");
  }));
  for (int64_t id : {1, 2, 3, 5, 6, 8, 9, 10, 11}) {
    logs.clear();
    EXPECT_EQ(AlarmMonitor::funcId2Description(id), "未知funcId") << id;
    EXPECT_TRUE(logs.empty()) << id;
  }
  EXPECT_EQ(alarms[0].respCode, 400);
  EXPECT_EQ(alarms[0].msg, "查询投屏码-设备忙");
  EXPECT_EQ(alarms[0].token, AlarmMonitor::alarmToken);
  EXPECT_NE(alarms[0].request.find(R"(decodeData: {"a":1})"), std::string::npos)
      << alarms[0].request;
  EXPECT_EQ(alarms[1].respCode, 0);
  EXPECT_EQ(alarms[1].msg, "查询tv当前状态-");
  EXPECT_EQ(alarms[2].msg, "未知funcId-");

  // A payload that is no UTF-8 text fails the decode: no alarm goes out and
  // the engine's report gets the failure.
  auto garbled = answer(4, 400);
  garbled.data = QByteArray("\xff\xfe{").toBase64().toStdString();
  alarmOn(garbled);
  EXPECT_EQ(alarms.size(), 3u);
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("not UTF-8"), std::string::npos) << uncaught[0];

  // The manage answer is judged by its own alarm, with its action.
  ConfManageResponseBean response;
  response.action = "mute";
  auto manage = answer(19, 500);
  manage.resMsg = "失败";
  engine::detach(AlarmMonitor::instance().onGetManageCallOpProtocolResponse(manage, response));
  engine::detach(
      AlarmMonitor::instance().onGetManageCallOpProtocolResponse(answer(19, 200), response));
  AlarmMonitor::instance().onCreateConfTimeout(-1);
  clock.flush();
  ASSERT_EQ(alarms.size(), 5u);
  EXPECT_EQ(alarms[3].msg, "视频电话管理-mute-失败");
  EXPECT_EQ(alarms[4].msg, "发起会议联动协议超时未返回-");
  EXPECT_FALSE(alarms[4].respCode);
  EXPECT_EQ(alarms[4].request, "");
}

}  // namespace
