// The device operations against the scripted room device: dispatch by
// function id, the cast code, kick-outs, cast-state changes, feedback, the
// meeting's start outcome, every manage notify and the manage answers.
#include "app/devices/operations/operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <QByteArray>

#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/event_bus_util.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/monitors.h"
#include "app/devices/link/navigator_utils.h"
#include "app/devices/link/tests/device_link_fixture.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/models/func_list_model.h"
#include "platform/engine/haptic_feedback.h"

namespace {

using namespace link_testing;
using device_link::CurConfInfoModel;
using device_link::DeviceEventEntity;
using device_link::DeviceLinkageLogic;
using device_link::EventBusUtil;
using device_link::Global;
using device_link::hold;
using device_link::OperationPresenter;

// Builds an event as the device sends it, function type 2 with the payload in Base64. Passing
// nullopt as the code stands for an answer that carries none.
DeviceEventEntity fromDevice(int64_t funcId, const std::string& payload,
                             std::optional<int64_t> code = 200) {
  DeviceEventEntity e;
  e.funcId = funcId;
  e.funcType = 2;
  e.resCode = code;
  e.data = base64(payload);
  return e;
}

// Writes the callbacks down as short texts in the order they arrive, so a test can compare both
// what was heard and in which order.
class Conf : public device_link::QeTvConfChangeListener {
 public:
  std::vector<std::string> heard;
  void onConfCancelNotify() override { heard.push_back("cancel"); }
  void onKickOutNotify(int64_t reason) override {
    heard.push_back("kick " + std::to_string(reason));
  }
  void onSecondCallEnd() override { heard.push_back("second call end"); }
  void onBatchCalling() override { heard.push_back("batch calling"); }
  void onBatchCallNotCanCall() override { heard.push_back("batch none"); }
};

// Keeps the failure message and the timeout kind in the text, so tests can tell a fallback message
// from the device's own.
class Create : public device_link::CreateConfListener {
 public:
  std::vector<std::string> heard;
  void onCreateConfSuccess() override { heard.push_back("success"); }
  void onCreateConfFailed(const std::string& m) override { heard.push_back("failed " + m); }
  void onCreateConfTimeout(int64_t kind) override {
    heard.push_back("timeout " + std::to_string(kind));
  }
};

// On a failed record or ask answer the message takes the place of "ok", which lets one string
// check both the result and the text shown to the user.
class Manage : public device_link::QeTvManageConfChangeListerner {
 public:
  std::vector<std::string> heard;
  void onMuteAllResponse(bool s) override {
    heard.push_back(std::string("mute all ") + (s ? "ok" : "failed"));
  }
  void onUnMuteAllResponse(bool s) override {
    heard.push_back(std::string("unmute all ") + (s ? "ok" : "failed"));
  }
  void onStartOrStopRecordNotify(bool r) override {
    heard.push_back(r ? "recording" : "not recording");
  }
  void onStartOrStopRecordResponse(bool s, const std::string& m) override {
    heard.push_back("record answer " + std::string(s ? "ok" : m));
  }
  void onAskOrRefuseRecordResponse(bool s, const std::string& m) override {
    heard.push_back("ask answer " + std::string(s ? "ok" : m));
  }
  // The id arrives as a double; the cast makes it read "7002" instead of a number with decimals.
  void onAskOrRefuseRecordNotify(bool ask, double imid) override {
    heard.push_back(std::string(ask ? "asked " : "refused ") +
                    std::to_string(static_cast<int64_t>(imid)));
  }
};

// Needs no callbacks of its own. Its presence in the media listeners is what lets a manage answer
// get past the check for an open page.
class ManagePage : public device_link::QeTvMediaChangeListener {};

// Runs each test on a linked client with recording listeners attached. The model, the logic and
// the listener lists are process-wide, so the constructor first clears what an earlier test may
// have left in the model and in the timer.
class OperationsTest : public DeviceLinkTest {
 protected:
  OperationsTest() : model(CurConfInfoModel::instance()) {
    model._resetState();
    DeviceLinkageLogic::getInstance().cancelCreateConfTimeoutTimer();
    OperationPresenter::install();
    linkByCode();
    Global::confListeners().add(&conf);
    Global::createConfListeners().add(&create);
    Global::manageListeners().add(&manage);
    Global::mediaListeners().add(&page);
    // Linking itself logs and sends. Clearing comes last so that a test counts only its own
    // messages.
    logs.clear();
    sent.clear();
    host.clearSent();
  }
  // The timer and the dispatch outlive the fixture, so both are taken away here; otherwise events
  // or timeouts of this test could reach the next one.
  ~OperationsTest() override {
    DeviceLinkageLogic::getInstance().cancelCreateConfTimeoutTimer();
    device_link::LinkChannel::getInstance().setDispatch(nullptr);
  }
  // As the link hands a notify on.
  void deliver(const DeviceEventEntity& e) {
    // Calls the presenter directly, past the link's own decoding of packets. The predicate stays
    // false, so settle uses up its bound of 20 and the detached coroutines get their turns before
    // the test looks at the result.
    OperationPresenter().operation(e);
    settle([] { return false; }, 20);
  }
  // Reads the toasts from the messages sent to the host, in order, since the last clearSent().
  std::vector<std::string> toasts() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast"))
      out.push_back(Json::parse(*m.params)["message"].get<std::string>());
    return out;
  }
  // Subscribes one vector for each event type given. The handlers keep raw pointers to the
  // vectors, which are locals of the test body, so these events must not be fired after the body
  // has returned.
  template <typename... E>
  void collect(std::vector<E>*... into) {
    (subscriptions.push_back(
         EventBusUtil::eventBus().on<E>([into](const E& e) { into->push_back(e); })),
     ...);
  }

  // The process-wide model, not a copy: what a test changes here is what the operations see.
  CurConfInfoModel& model;
  Conf conf;
  Create create;
  Manage manage;
  ManagePage page;
  std::vector<EventBus::Subscription> subscriptions;
};

// Goes through the ids that are forwarded undecoded, then through a request and ids without a
// case, and last checks that the monitors see an event whose id has no operation.
TEST_F(OperationsTest, TheFunctionIdChoosesTheOperationAndRequestsAreIgnored) {
  std::vector<device_link::QeTvDeviceEventResult> forwarded;
  collect(&forwarded);
  // The shared meeting's answer (29) carries its record; the others need no data.
  for (int64_t id : {7, 15, 16, 17, 18, 22, 23, 25, 26, 27, 29})
    deliver(fromDevice(id, id == 29 ? "{}" : ""));
  // Id 7 and the other ten reach the bus through two different operations that post the same event
  // type, so one vector counts them all. Index 1 is 15, the second id delivered.
  ASSERT_EQ(forwarded.size(), 11u);
  EXPECT_EQ(forwarded[1].entity.funcId, 15);
  // Type 1 (the client's own request) and ids without an operation do nothing.
  auto request = fromDevice(7, "");
  // The id has an operation, so what stops this event is the function type alone.
  request.funcType = 1;
  deliver(request);
  for (int64_t id : {1, 35, 38, 99}) deliver(fromDevice(id, ""));
  EXPECT_EQ(forwarded.size(), 11u);

  // Every event is shown to the monitors first, even one with no operation.
  auto& monitor = device_link::OpInConfMonitor::instance();
  // Registers a pending click under sequence number 77. The answer below carries the same number,
  // which is how the monitor can match the two.
  monitor.clickToggleLock(true, 77);
  auto answer = fromDevice(35, "", 18007);
  answer.funcSeq = 77;
  deliver(answer);
  ASSERT_FALSE(monitor.operations().empty());
  // Id 35 has no case in the switch, so the code can have arrived only through the monitor call
  // ahead of it.
  EXPECT_EQ(monitor.operations().back().second.respCode, 18007);
  // The monitor is shared by the whole process; its record must not leak into another test.
  monitor.reset();
  EXPECT_TRUE(uncaught.empty());
}

// Covers the read of the code, its limits in characters, and the refusals, which end in the log
// without an event.
TEST_F(OperationsTest, TheCastCodeIsCutAfterItsTagAndSentToTheHost) {
  std::vector<device_link::CastCodeEvent> codes;
  collect(&codes);
  // The agent id is the text before the comma, the code the six characters after the tag; "&x=1"
  // stays in the url but not in the code.
  deliver(fromDevice(4, "123,https://cast.example/p?wirelessCode=A1B2C3&x=1"));
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0].castCode, "A1B2C3");
  EXPECT_EQ(codes[0].agentId, 123);
  EXPECT_EQ(codes[0].url, "https://cast.example/p?wirelessCode=A1B2C3&x=1");
  const auto cast = host.sentMessages("smart_device_event");
  // The code also goes to the host, once, through startCastCode and not through the bus event.
  ASSERT_EQ(cast.size(), 1u);
  EXPECT_NE(cast[0].params->find(R"("cmd":"wireless_screen")"), std::string::npos);
  EXPECT_NE(cast[0].params->find(R"("cast_code":"A1B2C3")"), std::string::npos);

  // The code comes from the payload after the tag; a comma in the url cuts
  // only the url.
  deliver(fromDevice(4, "9,https://c/p?a=1,b&wirelessCode=ZZZZZZtail"));
  // The second comma splits this payload into three pieces and puts the tag in the third. The code
  // is still found because the search runs over the whole payload, and "tail" is dropped after six
  // characters.
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[1].castCode, "ZZZZZZ");
  EXPECT_EQ(codes[1].url, "https://c/p?a=1");
  // Six characters, whatever their width in bytes.
  deliver(fromDevice(4, "5,u?wirelessCode=ABCDE\xE4\xB8\xADtail"));
  ASSERT_EQ(codes.size(), 3u);
  // Eight bytes for six characters: a cut by bytes would have ended inside the last character.
  EXPECT_EQ(codes[2].castCode, "ABCDE\xE4\xB8\xAD");

  // A payload, its result code, and a part of the log line that names the reason for the refusal.
  struct Bad {
    const char* payload;
    std::optional<int64_t> code;
    const char* log;
  };
  // The rows hit the checks in the order of the code. "wirelessCode=ABCDEF" has no comma and is
  // refused for its url before its id is looked at. "0x7b" shows that only decimal ids count.
  // "ABCD" plus one three-byte character has seven bytes but five characters, so it is cut short.
  for (const Bad& bad :
       {Bad{"123,https://c/p", 200, "tagIndex is error"},
        Bad{"123,https://c/p?wirelessCode=AB", 200, "cut short"},
        Bad{"abc,https://c/p?wirelessCode=ABCDEF", 200, "no number"},
        Bad{"wirelessCode=ABCDEF", 200, "no url"},
        Bad{"0x7b,https://c/p?wirelessCode=ABCDEF", 200, "no number"},
        Bad{"1,u?wirelessCode=ABCD\xE4\xB8\xAD", 200, "cut short"}, Bad{"", 200, "data is null"},
        Bad{"1,u?wirelessCode=ABCDEF", 500, "resCode=500"}}) {
    // Cleared for each row, so that a line left by an earlier row cannot satisfy the check.
    logs.clear();
    deliver(fromDevice(4, bad.payload, bad.code));
    EXPECT_TRUE(logged(bad.log)) << bad.payload;
  }
  // A payload that does not decode fails like a bad answer: logged, no code.
  for (const char* data : {"%%%", "/w=="}) {  // no Base64; one byte that is no UTF-8
    logs.clear();
    auto broken = fromDevice(4, "");
    broken.data = data;
    deliver(broken);
    // The double colon is followed by the exception's text: the decode fails inside the try block,
    // so the error is logged and does not reach the engine's report.
    EXPECT_TRUE(logged("e [from_front:CastCodeOperation] processCastCodeQueryResponse::")) << data;
  }
  // Still the three codes from above; none of the refused payloads posted an event.
  EXPECT_EQ(codes.size(), 3u);
  EXPECT_TRUE(uncaught.empty());
}

// Reasons 1, 2 and 3 reach the listeners alike and differ in what happens to the link afterwards.
TEST_F(OperationsTest, KickOutReasonsTellTheListenersFirst) {
  // Reason 3 quits only when Global::isClientConnect() holds, so the connection type is set before
  // the first delivery.
  Global::connectDeviceType = device_link::ConnectDeviceType::Client;
  // 1: the link is confirmed again with the device service.
  deliver(fromDevice(21, R"({"device_kickout": {"reason": 1}})"));
  // The confirmation is a round trip to the service and may need more turns than deliver() grants,
  // hence the wait on its log line.
  EXPECT_TRUE(settle([&] { return logged("authConfirm code 200"); }));
  EXPECT_EQ(conf.heard, std::vector<std::string>{"kick 1"});

  // Reason 2 fits neither branch and only informs the listeners. The next payload has no kick-out
  // record and the third is no JSON; both end in the log.
  deliver(fromDevice(21, R"({"device_kickout": {"reason": 2}})"));
  deliver(fromDevice(21, R"({"other": 1})"));
  deliver(fromDevice(21, "not json"));
  // Checked ahead of reason 3, to show that none of the four deliveries so far has quit the link.
  EXPECT_FALSE(logged("quitLink"));

  // 3: another client took the room; this one leaves the link.
  deliver(fromDevice(21, R"({"device_kickout": {"reason": 3}})"));
  // Three entries for five deliveries: the two without a usable record told the listeners nothing.
  EXPECT_EQ(conf.heard, (std::vector<std::string>{"kick 1", "kick 2", "kick 3"}));
  EXPECT_TRUE(logged("quitLink reason is 1"));
  EXPECT_TRUE(logged("kickOutNotify is null"));
  EXPECT_TRUE(logged("FUNC_TYPE_DEVICE_TO_QE, "));
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(OperationsTest, ACastStateChangeAsksForTheStateOrCarriesTheNewCode) {
  auto& funcs = device_link::FuncListModel::instance();
  // Puts a known code in place, so that a later change or clearing can be told from a code that
  // was never set.
  funcs.updateCastCodeFromServer("OLD123");
  deliver(fromDevice(28, R"({"device_projecting": {"action": "start"}})"));
  deliver(fromDevice(28, R"({"device_projecting": {"action": "end"}})"));
  // Each of the two notifies, start and end, sends one state request of function 7.
  EXPECT_TRUE(settle([&] { return functionsSent(7) == 2; }));
  deliver(fromDevice(
      28, R"({"device_projecting": {"action": "tp_code_change", "tp_code": "K7Q2M9"}})"));
  EXPECT_EQ(funcs.tpCodeState->code, "K7Q2M9");
  deliver(fromDevice(28, R"({"device_projecting": {"action": "tp_code_change"}})"));
  // The absent code is taken as an empty one, so K7Q2M9 does not stay on display.
  EXPECT_EQ(funcs.tpCodeState->code, "");
  // An unknown action is ignored without a log line of its own, unlike the missing record after
  // it.
  deliver(fromDevice(28, R"({"device_projecting": {"action": "pause"}})"));
  deliver(fromDevice(28, R"({"x": 1})"));
  EXPECT_TRUE(logged("device_projecting deviceProjecting is null"));
  EXPECT_TRUE(uncaught.empty());
  // The operation has no handler of its own: a payload that is no JSON, or
  // a notify that is no record, ends it with no effect in the engine's report.
  deliver(fromDevice(28, "{not json"));
  deliver(fromDevice(28, R"({"device_projecting": "start"})"));
  EXPECT_EQ(functionsSent(7), 2u);
  EXPECT_EQ(funcs.tpCodeState->code, "");
  // The errors are in delivery order: first the text that does not parse, then the JSON whose
  // record is a string and not an object.
  ASSERT_EQ(uncaught.size(), 2u);
  EXPECT_NE(uncaught[0].find("parse error"), std::string::npos) << uncaught[0];
  EXPECT_NE(uncaught[1].find("\"device_projecting\" is not an object"), std::string::npos)
      << uncaught[1];
  uncaught.clear();
}

// The device's own notifies, as they come over the host's connection with
// the link's token, reach the operation of their function.
TEST_F(OperationsTest, NotifiesFromTheHostsConnectionReachTheirOperations) {
  auto& funcs = device_link::FuncListModel::instance();
  // Unlike deliver(), this sends a whole packet through the host's connection, so the link's own
  // path from the XML body to the dispatch is covered too.
  auto push = [&](int64_t funcId, const std::string& payload) {
    service::TcpPacket packet{.notify = true,
                              .superCommand = "device",
                              .command = "event_notify",
                              .version = "4.4",
                              .body = "<device type=\"3\" func_id=\"" + std::to_string(funcId) +
                                      "\" func_type=\"2\" func_seq=\"0\" res_code=\"200\" data=\"" +
                                      base64(payload) + "\"/>",
                              .code = 200};
    // The packet carries the token of the current link in its heads, as a notify from the linked
    // device does.
    packet.heads = {{"auth_token", world.roomDevice().token().value_or("")}};
    host.onTCPResponse(toBaseResponse(packet));
    settle([] { return false; }, 20);
  };
  push(28, R"({"device_projecting": {"action": "tp_code_change", "tp_code": "Q1W2E3"}})");
  EXPECT_EQ(funcs.tpCodeState->code, "Q1W2E3");
  push(20, R"({"conf_manage_notify": {"action": "lock_conf"}})");
  // The lock state changes only if function 20 got through the link, the presenter and the notify
  // operation.
  EXPECT_TRUE(model.confLockState->isLock);
  // Their payloads are logged without the secrets they may hold.
  logs.clear();
  // The actions are chosen to change little; what counts is that the payloads are logged with a
  // marker value in the token field.
  push(28, R"({"device_projecting": {"action": "pause", "auth_token": "zq82y"}})");
  push(20, R"({"conf_manage_notify": {"action": "show_cast_guide", "auth_token": "zq82y"}})");
  deliver(fromDevice(33, R"({"trace_id": "tr-9", "auth_token": "zq82y"})"));
  // The surrounding text must still be in the log: redaction takes out the secret, not the whole
  // payload.
  EXPECT_TRUE(logged(R"(device_projecting data:{"device_projecting":{"action":"pause")"));
  EXPECT_TRUE(logged(R"(qetv create feedback operation: {"trace_id":"tr-9")"));
  // Looks through all lines since the clear, not just the operations' own, so a layer that logs
  // the raw payload would fail here as well.
  for (const auto& line : logs) EXPECT_EQ(line.find("zq82y"), std::string::npos) << line;
  EXPECT_TRUE(uncaught.empty());
  // A payload that is no JSON ends either notify in the engine's report.
  push(28, "tp_code_change");
  push(20, "lock_conf");
  EXPECT_EQ(funcs.tpCodeState->code, "Q1W2E3");
  // Function 28 and function 20 both leave a parse error uncaught, one report each, and the cast
  // code from before is untouched.
  ASSERT_EQ(uncaught.size(), 2u);
  EXPECT_NE(uncaught[0].find("parse error"), std::string::npos) << uncaught[0];
  uncaught.clear();
}

// Follows one trace id from the answer that opens the page to the one that closes it, then sends
// answers that must do neither.
TEST_F(OperationsTest, FeedbackAnswersOpenAndCloseTheSurvey) {
  deliver(fromDevice(33, R"({"trace_id": "tr-7"})"));
  // The id is kept in the model because the submit answer delivered below brings none of its own.
  EXPECT_EQ(model.traceId, "tr-7");
  auto events = host.sentMessages("smart_device_event");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(*events[0].params,
            R"({"cmd":"open_feedback_page","data":{"trace_id":"tr-7","type":1}})");

  auto submitted = fromDevice(34, "");
  submitted.funcSeq = std::nullopt;  // the notify reader's default is 0
  deliver(submitted);
  events = host.sentMessages("smart_device_event");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(*events[1].params,
            R"({"cmd":"close_feedback_page","data":{"trace_id":"tr-7","code":200}})");
  // The missing sequence number is handed on as 0, and the code as the fixed 200 of the success
  // path.
  EXPECT_TRUE(logged("onSubmitFeedbackFinish=0, 200"));
  // Cleared once the page is closed, so the id cannot be used for a second submission.
  EXPECT_EQ(model.traceId, "");

  // No trace id, no data, and no JSON: each stops at a different check and leaves its own log
  // line.
  deliver(fromDevice(33, R"({"other": 1})"));
  deliver(fromDevice(33, ""));
  deliver(fromDevice(33, "{not json"));
  // A failed answer shows the device's message and returns before the payload is read, so the
  // empty data plays no part.
  auto failed = fromDevice(33, "", 500);
  failed.resMsg = "设备忙";
  deliver(failed);
  // The count is still the two events from above, so none of the four bad answers opened or closed
  // a page.
  EXPECT_EQ(host.sentMessages("smart_device_event").size(), 2u);
  EXPECT_TRUE(logged("processFeedbackResponse::traceId is null"));
  EXPECT_TRUE(logged("processFeedbackResponse::data is empty"));
  EXPECT_TRUE(logged("processFeedbackResponse::s="));
  EXPECT_EQ(toasts(), std::vector<std::string>{"设备忙"});
  EXPECT_TRUE(uncaught.empty());
}

// Start answers of functions 12, 24 and 30 share one handler. The test checks its success codes,
// the timing of overlapping guards, and a failure with and without a message.
TEST_F(OperationsTest, AStartSucceedsOnTwoCodesAndEachGuardTimesOutOnItsOwn) {
  auto& logic = DeviceLinkageLogic::getInstance();
  logic.startCreateConfTimeoutTimer();
  deliver(fromDevice(12, ""));
  deliver(fromDevice(24, "", 10281));
  EXPECT_EQ(create.heard, (std::vector<std::string>{"success", "success"}));
  EXPECT_TRUE(logic.createConfTimeoutRunning());  // the function list ends it

  // A second start 10 s later leaves the first guard running: it fires 15 s
  // after its own start, the second one 15 s after the second start.
  clock.advance(10000);
  logic.startCreateConfTimeoutTimer();
  // Counted from the first start, this stops at 14,999 ms. One more millisecond fires the first
  // guard at 15,000, while the second, started at 10,000, is due at 25,000.
  clock.advance(DeviceLinkageLogic::kCreateConfTimeoutMs - 10000 - 1);
  EXPECT_EQ(create.heard.size(), 2u);
  clock.advance(1);
  EXPECT_EQ(create.heard.back(), "timeout -1");
  EXPECT_TRUE(logic.createConfTimeoutRunning()) << "the second start is still guarded";
  // Stops at 24,999 ms, just short of the second guard, to pin its end to the exact millisecond.
  clock.advance(10000 - 1);
  EXPECT_EQ(create.heard.size(), 3u);
  clock.advance(1);
  EXPECT_EQ(create.heard.size(), 4u);
  EXPECT_EQ(create.heard.back(), "timeout -1");
  EXPECT_FALSE(logic.createConfTimeoutRunning());
  clock.advance(60000);
  // No guard repeats: another minute adds nothing to the two timeouts.
  EXPECT_EQ(create.heard.size(), 4u);
  EXPECT_EQ(logic.requestFuncSeq, -1000);
  // Drops the second timeout, leaving three entries, so that the failures below land at the
  // indices 3 and 4.
  create.heard.erase(create.heard.begin() + 3, create.heard.end());

  // A failure ends the guard, asks for the state and reports the message.
  logic.startCreateConfTimeoutTimer();
  sent.clear();
  auto failed = fromDevice(30, "", 500);
  deliver(failed);
  failed.resMsg = "会议已满";
  deliver(failed);
  EXPECT_FALSE(logic.createConfTimeoutRunning());
  // Without a message from the device the fallback text is reported; the second failure carries
  // its own text, which wins.
  EXPECT_EQ(create.heard[3], "failed 加入会议失败");
  EXPECT_EQ(create.heard[4], "failed 会议已满");
  // Each failure sends a state request, also the second one, when the guard had already ended.
  EXPECT_TRUE(settle([&] { return functionsSent(7) == 2; }));
  clock.advance(60000);
  // The ended guard stays silent: a start that failed must not be reported as timed out as well.
  EXPECT_EQ(create.heard.size(), 5u);
  EXPECT_TRUE(uncaught.empty());
}

// A second join does not replace the first guard. The device's function list then ends just the
// later one, and the earlier still runs to its own timeout.
TEST_F(OperationsTest, TheFunctionListAfterTwoJoinsEndsOnlyTheLatestGuard) {
  auto& funcs = device_link::FuncListModel::instance();
  funcs.reset();
  auto& logic = DeviceLinkageLogic::getInstance();
  auto first = start(logic.intoConf(std::string("123456789"), false, false));
  ASSERT_TRUE(settle([&] { return first.isCompleted(); }));
  // The gap of 5,000 ms sets the two guards apart, so the time of a timeout tells which of them
  // fired.
  clock.advance(5000);
  auto second = start(logic.intoConf(std::string("987654321"), false, false));
  ASSERT_TRUE(settle([&] { return second.isCompleted(); }));
  EXPECT_EQ(functionsSent(24), 2u);
  // The device takes both joins; the guards run until its function list.
  ASSERT_TRUE(settle([&] { return create.heard.size() == 2; }));
  EXPECT_EQ(create.heard, (std::vector<std::string>{"success", "success"}));
  // The two successes are out of the way; from here on an entry can come only from a guard.
  create.heard.clear();

  // The device reports its function list and state.
  auto ask = start(device_link::LinkChannel::getInstance().startLinkQeTV());
  ASSERT_TRUE(settle([&] { return logged("cancelCreateConfTimeoutTimer"); }));
  // The flag follows the latest guard, so it reads false while the first one is still pending.
  EXPECT_FALSE(logic.createConfTimeoutRunning());
  // At the second start the first guard had 10,000 ms left. Advancing 9,999 keeps it quiet and the
  // next millisecond fires it.
  clock.advance(DeviceLinkageLogic::kCreateConfTimeoutMs - 5000 - 1);
  EXPECT_TRUE(create.heard.empty());
  clock.advance(1);
  EXPECT_EQ(create.heard, std::vector<std::string>{"timeout -1"}) << "the first join's guard";
  // Long enough for the second guard to have fired too, had the function list not ended it.
  clock.advance(60000);
  EXPECT_EQ(create.heard.size(), 1u);
  EXPECT_TRUE(uncaught.empty());
}

// One notify of function 20 with the action and its fields.
DeviceEventEntity manageNotify(const std::string& fields) {
  return fromDevice(20, R"({"conf_manage_notify": {)" + fields + "}}");
}

// Runs the notify actions one after the other on one model and checks what each leaves in the
// model or posts on the bus.
TEST_F(OperationsTest, EachManageNotifyReachesItsEventOrTheModel) {
  Global::deviceUid = world.roomDevice().device().deviceUid;
  std::vector<device_link::PageSetEvent> pages;
  std::vector<device_link::ModeChangeEvent> modes;
  std::vector<device_link::LabEnableChangeEvent> labs;
  std::vector<device_link::TransAdminEvent> admins;
  std::vector<device_link::ConfCancelEvent> cancels;
  std::vector<device_link::EnableSyncCastGuideEventEvent> guides;
  collect(&pages);
  collect(&modes);
  collect(&labs);
  collect(&admins);
  collect(&cancels);
  collect(&guides);
  const std::string members = R"("member_set": [{"imid": "7002"}, {"imid": "7003"}])";
  // Sets the scene for the rows: 7002 becomes members[0] and has joined, 7003 becomes members[1]
  // and is still being called.
  deliver(manageNotify(R"("action": "add_member", )" + members));
  deliver(manageNotify(R"("action": "join", "member_set": [{"imid": "7002"}])"));

  // Each row: the notify's fields, and what must hold after it.
  struct Row {
    std::string fields;
    std::function<bool()> holds;
  };
  // The rows build on each other and must keep their order: unmute undoes mute, unlock undoes
  // lock, and a float picture takes back the master picture before it. The rows for leave and
  // remove_member stand last because they change members that earlier rows rely on.
  const Row rows[] = {
      {R"("action": "reject", "member_set": [{"imid": "7003", "reason": 2}])",
       [&] {
         // A rejected call marks the member but keeps the entry, so there are still two.
         return model.confMembersState->members.size() == 2 &&
                model.confMembersState->members[1].inCallState == 3;
       }},
      {R"("action": "cancel_add", "member_set": [{"imid": "7003"}])",
       [&] { return model.confMembersState->members[1].inCallState == 1000; }},
      {R"("action": "mute", "member_set": [{"imid": "7002"}])",
       [&] { return model.confMembersState->members[0].mute == 1; }},
      {R"("action": "unmute", "member_set": [{"imid": "7002"}])",
       [&] { return model.confMembersState->members[0].mute == 0; }},
      {R"("action": "mute_video", "member_set": [{"imid": "7002"}])",
       [&] { return model.confMembersState->members[0].cameraMute == 1; }},
      {R"("action": "unmute_video", "member_set": [{"imid": "7002"}])",
       [&] { return model.confMembersState->members[0].cameraMute == 0; }},
      {R"("action": "trans_admin", )" + members, [&] { return model.adminState->imid == 7002; }},
      {R"("action": "lock_conf")", [&] { return model.confLockState->isLock; }},
      {R"("action": "unlock_conf")", [&] { return !model.confLockState->isLock; }},
      {R"("action": "master_picture", "member_set": [{"imid": "7002"}])",
       [&] { return model.allDingState->imid == 7002; }},
      {R"("action": "float_picture", "member_set": [{"imid": "7002"}])",
       [&] { return model.allDingState->imid == 0; }},
      {R"("action": "local_master_picture", "member_set": [{"imid": "7002"}])",
       [&] { return model.localDingState->imid == 7002; }},
      {R"("action": "local_float_picture", "member_set": [{"imid": "7002"}])",
       [&] { return model.localDingState->imid == 0; }},
      {R"("action": "real_master_picture", "member_set": [{"imid": "7002"}])",
       [&] { return model.showDingState->imid == 7002; }},
      {R"("action": "real_float_picture", "member_set": [{"imid": "7002"}])",
       [&] { return model.showDingState->imid == 0; }},
      {R"("action": "share_screen", "member_set": [{"imid": "7002"}])",
       [&] { return model.sharingMemberState->member.has_value(); }},
      {R"("action": "cancel_share", "member_set": [{"imid": "7002"}])",
       [&] { return !model.confMembersState->members[0].isSharing.value_or(true); }},
      {R"("action": "volume_adjust", "size": "45")", [&] { return model.serverVolume == 45; }},
      {R"("action": "local_gallery_mode", "page_index": "2", "page_num": "0x3")",
       [&] {
         // Page numbers are read as decimal text: "2" gives 2, while "0x3" is no decimal number
         // and gives -1, the value for no page.
         return modes.size() == 1 && modes[0].pageIndex == 2 && modes[0].pageNum == -1 &&
                model.curModeState->mode == "local_gallery_mode";
       }},
      {R"("action": "gallery_page_set", "page_index": "2")",
       [&] { return pages.size() == 1 && pages[0].pageIndex == 2 && pages[0].pageNum == -1; }},
      {R"("action": "auto_trace")", [&] { return labs.empty(); }},
      {R"("action": "auto_trace", "enable": 1)",
       [&] { return labs.size() == 1 && model.autoTraceState->state == 1; }},
      {R"("action": "ptz_zoom_in", "scale": 160, "x": 0.1, "y": 0.2)",
       [&] { return model._curCameraZoomSize == 160 && model._cameraY == 0.2; }},
      {R"("action": "ptz_reset", "scale": 180, "x": 0.4, "y": 0.4)",
       [&] {
         // A reset goes back to zoom 100 and the centre, and does not take over the scale 180 and
         // the offsets 0.4 in the notify.
         return model._curCameraZoomSize == 100 && model._cameraX == 0 && model._cameraY == 0;
       }},
      {R"("action": "hide_info_bar", "enable": 1)", [&] { return model.hideInfoBarState->isHide; }},
      {R"("action": "change_double_screen", "enable": 1)",
       [&] { return model._doubleScreenState->state == 1; }},
      {R"("action": "change_chat_pop", "enable": 0)",
       [&] { return model._chatPopState->state == 0; }},
      {R"("action": "start_record")",
       [&] { return model.smartRecordState->state == 1 && manage.heard.back() == "recording"; }},
      {R"("action": "stop_record")", [&] { return model.smartRecordState->state == 0; }},
      {R"("action": "toggle_cast_guide")", [&] { return guides.size() == 1; }},
      {R"("action": "show_cast_guide")", [&] { return guides.size() == 1; }},
      {R"("action": "no_such_action")", [&] { return true; }},
      {R"("action": "leave", "member_set": [{"imid": "7002"}])",
       [&] { return model.confMembersState->members[0].inCallState == 6; }},
      {R"("action": "remove_member", "member_set": [{"imid": "7003"}])",
       [&] { return model.confMembersState->members.size() == 1; }},
  };
  // One pass over shared state, so a failing row may make the rows after it fail as well; the
  // printed fields point to the first.
  for (const Row& row : rows) {
    deliver(manageNotify(row.fields));
    EXPECT_TRUE(row.holds()) << row.fields;
  }

  // The second call ended: listeners, then the device's state, once.
  sent.clear();
  deliver(manageNotify(R"("action": "another_incoming_cancel")"));
  EXPECT_TRUE(settle([&] { return functionsSent(7) == 1; }));
  EXPECT_EQ(conf.heard, std::vector<std::string>{"second call end"});

  // The meeting ended: the model has reset before the event's subscribers run.
  model.confId = 42;
  // The id is set to 42 beforehand, so the zero below proves a reset and not an untouched default.
  deliver(manageNotify(R"("action": "cancel", "disconnect_cause": 4)"));
  EXPECT_EQ(cancels.size(), 1u);
  EXPECT_EQ(model.confId, 0);
  EXPECT_TRUE(logged("processConfCancel::disconnectCause=4"));
  EXPECT_TRUE(logged("quitLink reason is 2"));

  // Only notifies from the device, with a notify record.
  auto request = manageNotify(R"("action": "lock_conf")");
  request.funcType = 1;
  deliver(request);
  // The same action locked the meeting in a row above; here the function type 1 keeps it from
  // having an effect.
  EXPECT_FALSE(model.confLockState->isLock);
  deliver(fromDevice(20, R"({"other": {}})"));
  EXPECT_TRUE(logged("opration::notify == null"));
  EXPECT_TRUE(uncaught.empty());
  // A payload that is no JSON object, or whose notify is no record, is not
  // handled: it reaches the engine's report.
  deliver(fromDevice(20, "[]"));
  deliver(fromDevice(20, "{not json"));
  deliver(fromDevice(20, R"({"conf_manage_notify": 3})"));
  ASSERT_EQ(uncaught.size(), 3u);
  // An array parses as JSON but is no envelope, so its error differs from the parse error of the
  // second payload.
  EXPECT_NE(uncaught[0].find("envelope is not an object"), std::string::npos) << uncaught[0];
  EXPECT_NE(uncaught[1].find("parse error"), std::string::npos) << uncaught[1];
  EXPECT_NE(uncaught[2].find("\"conf_manage_notify\" is not an object"), std::string::npos)
      << uncaught[2];
  uncaught.clear();
}

// The rows whose event carries a flag or a value of its own, as posted.
TEST_F(OperationsTest, ManageNotifiesPostTheirFlagsAndValues) {
  std::vector<device_link::CreateEvent> creates;
  std::vector<device_link::LocalCameraMuteChangeEvent> cameras;
  std::vector<device_link::MicChangeEvent> mics;
  std::vector<device_link::HideInfoBarEvent> infoBars;
  std::vector<device_link::VolumeChangeEvent> volumes;
  std::vector<device_link::ModeChangeEvent> modes;
  std::vector<device_link::TransAdminEvent> admins;
  std::vector<device_link::MuteEvent> mutes;
  std::vector<device_link::CameraMuteEvent> cameraMutes;
  std::vector<device_link::ShareScreenEvent> shares;
  collect(&creates, &cameras, &mics, &infoBars, &volumes, &modes, &admins, &mutes, &cameraMutes,
          &shares);
  // The meeting's end: a subscriber already finds the model reset.
  std::vector<int64_t> confIdSeenOnCancel;
  // Subscribed by hand instead of through collect(), because the test needs the model's state at
  // the moment of the event, not the event itself.
  subscriptions.push_back(EventBusUtil::eventBus().on<device_link::ConfCancelEvent>(
      [&](const device_link::ConfCancelEvent&) { confIdSeenOnCancel.push_back(model.confId); }));

  deliver(manageNotify(R"("action": "create", "conf_id": 9)"));
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0].notify.action, "create");
  EXPECT_TRUE(logged("------1"));
  EXPECT_TRUE(logged("processCreateNotify------2"));

  for (const char* action : {"camera_open", "camera_close"})
    deliver(manageNotify(std::string(R"("action": ")") + action + '"'));
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_TRUE(cameras[0].cameraOpen);
  EXPECT_FALSE(cameras[1].cameraOpen);
  EXPECT_EQ(cameras[1].notify.action, "camera_close");
  for (const char* action : {"microphone_open", "microphone_close"})
    deliver(manageNotify(std::string(R"("action": ")") + action + '"'));
  ASSERT_EQ(mics.size(), 2u);
  EXPECT_TRUE(mics[0].microOpen);
  EXPECT_FALSE(mics[1].microOpen);

  for (const char* action : {"mute", "unmute"})
    deliver(manageNotify(std::string(R"("action": ")") + action + '"'));
  for (const char* action : {"mute_video", "unmute_video"})
    deliver(manageNotify(std::string(R"("action": ")") + action + '"'));
  // The notifies name no member, and the events are posted nevertheless, with the flag taken from
  // the action.
  ASSERT_EQ(mutes.size(), 2u);
  EXPECT_EQ(mutes[0].mute, 1);
  EXPECT_EQ(mutes[1].mute, 0);
  ASSERT_EQ(cameraMutes.size(), 2u);
  EXPECT_EQ(cameraMutes[0].mute, 1);
  EXPECT_EQ(cameraMutes[1].mute, 0);
  deliver(manageNotify(R"("action": "share_screen")"));
  deliver(manageNotify(R"("action": "cancel_share")"));
  // Two actions share one event type; the flag tells the start of sharing from its end.
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_TRUE(shares[0].shareStarted);
  EXPECT_FALSE(shares[1].shareStarted);

  deliver(manageNotify(R"("action": "hide_info_bar", "enable": 0)"));
  deliver(manageNotify(R"("action": "hide_info_bar")"));
  ASSERT_EQ(infoBars.size(), 2u);
  // Enable 0 arrives as 0 and an absent field as an empty optional, so a subscriber can tell "show
  // the bar" from "not said".
  EXPECT_EQ(infoBars[0].enable, 0);
  EXPECT_FALSE(infoBars[1].enable.has_value());
  deliver(manageNotify(R"("action": "volume_adjust", "size": "35")"));
  deliver(manageNotify(R"("action": "volume_adjust")"));
  ASSERT_EQ(volumes.size(), 2u);
  // The size is posted as the device's text; no number is made of it on the way to the event.
  EXPECT_EQ(volumes[0].size, "35");
  EXPECT_FALSE(volumes[1].size.has_value());

  // The three layouts, the normal one spelt as on the wire; case counts.
  deliver(manageNotify(R"("action": "local_fullscreen_mode", "page_index": "1", "page_num": "4")"));
  deliver(manageNotify(R"("action": "local_nornal_mode")"));
  deliver(manageNotify(R"("action": "local_normal_mode")"));
  deliver(manageNotify(R"("action": "LOCAL_GALLERY_MODE")"));
  // Four notifies, two events: neither the correctly spelt normal mode nor the upper-case gallery
  // mode matches a known action.
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(modes[0].action, "local_fullscreen_mode");
  EXPECT_EQ(modes[0].pageIndex, 1);
  EXPECT_EQ(modes[0].pageNum, 4);
  EXPECT_EQ(modes[1].action, "local_nornal_mode");
  // Absent page fields become -1, the same value that unreadable ones get.
  EXPECT_EQ(modes[1].pageIndex, -1);
  EXPECT_EQ(modes[1].pageNum, -1);

  // A new host: the first member's id, or only a log line without members.
  deliver(manageNotify(R"("action": "trans_admin", "member_set": [{"imid": "7005"}, {"imid": "7006"}])"));
  // An empty list and a missing list are treated alike: both are logged and post no event, which
  // makes the two log lines counted below.
  deliver(manageNotify(R"("action": "trans_admin", "member_set": [])"));
  deliver(manageNotify(R"("action": "trans_admin")"));
  ASSERT_EQ(admins.size(), 1u);
  // The first of the two listed members is taken as the new host; 7006 is ignored.
  EXPECT_EQ(admins[0].adminImid, 7005.0);
  EXPECT_EQ(loggedCount("processTransAdmin:: memberSet is null"), 2u);

  // Asking for and refusing a recording reach the model with the member.
  deliver(manageNotify(R"("action": "ask_record", "member_set": [{"imid": "7002"}])"));
  deliver(manageNotify(R"("action": "refuse_record", "member_set": [{"imid": "7003"}])"));
  EXPECT_EQ(manage.heard, (std::vector<std::string>{"asked 7002", "refused 7003"}));

  model.confId = 42;
  deliver(manageNotify(R"("action": "cancel")"));
  // The subscriber saw 0 and not 42, so the reset came before the event was posted.
  EXPECT_EQ(confIdSeenOnCancel, std::vector<int64_t>{0});
  EXPECT_TRUE(uncaught.empty());
}

// One answer of function 19 with the action and its fields.
DeviceEventEntity manageAnswer(const std::string& fields, std::optional<int64_t> code,
                               std::optional<std::string> message = std::nullopt) {
  auto e = fromDevice(19, R"({"conf_manage_response": {)" + fields + "}}", code);
  // Kept apart from the code, so that a row can have a failure with or without a text from the
  // device.
  e.resMsg = std::move(message);
  return e;
}

// First checks the toasts row by row, then the answers that reach the model or the listeners, and
// last the cases in which no answer may be applied.
TEST_F(OperationsTest, ManageAnswersShowFailuresAndReachTheModel) {
  // The last member lists the toasts expected after this one answer; an empty list means that none
  // may appear.
  struct Row {
    std::string fields;
    std::optional<int64_t> code;
    std::optional<std::string> message;
    std::vector<std::string> toasts;
  };
  // Several failures are silent on purpose of the table: volume_adjust has no fallback text,
  // lock_conf is only logged and gallery_page_set is skipped. The code 10281 counts as a success
  // for add_member. In the batch rows scene_info decides: 3, -2 and -1 show no toast, while 0
  // fails even with code 200.
  const Row rows[] = {
      {R"("action": "local_gallery_mode")", 500, std::nullopt, {"操作失败"}},
      {R"("action": "local_gallery_mode")", 200, std::nullopt, {}},
      {R"("action": "volume_adjust")", 500, std::nullopt, {}},
      {R"("action": "hide_info_bar")", 500, "太快了", {"太快了"}},
      {R"("action": "lock_conf")", 500, "x", {}},
      {R"("action": "gallery_page_set")", 500, "x", {}},
      {R"("action": "add_member")", 10281, std::nullopt, {}},
      {R"("action": "add_member")", 500, std::nullopt, {"添加失败"}},
      {R"("action": "add_member", "scene": "batch_call", "scene_info": 3)", 200, std::nullopt, {}},
      {R"("action": "add_member", "scene": "batch_call", "scene_info": -2)",
       10281,
       std::nullopt,
       {}},
      {R"("action": "add_member", "scene": "batch_call", "scene_info": -1)", 200, std::nullopt, {}},
      {R"("action": "add_member", "scene": "batch_call")",
       18008,
       std::nullopt,
       {"呼叫人数超出限制，目前最大仅支持100人同时在会"}},
      {R"("action": "add_member", "scene": "batch_call", "scene_info": 0)",
       200,
       std::nullopt,
       {"一键呼叫失败"}},
      {R"("action": "add_member", "scene": "batch_call", "scene_info": 0)", 200, "满了", {"满了"}},
      {R"("action": "kick_out")", 500, std::nullopt, {"操作失败"}},
      {R"("action": "kick_out")", 200, std::nullopt, {}},
  };
  for (const Row& row : rows) {
    // Each row starts with no messages, so a toast of the row before cannot be counted for this
    // one.
    host.clearSent();
    deliver(manageAnswer(row.fields, row.code, row.message));
    EXPECT_EQ(toasts(), row.toasts) << row.fields << " " << row.code.value_or(0);
  }
  // The batch call's outcome goes to the conference listeners.
  std::vector<std::string> batch;
  // Picks out the batch outcomes, so other calls to the same listener would not disturb the
  // comparison.
  std::copy_if(conf.heard.begin(), conf.heard.end(), std::back_inserter(batch),
               [](const std::string& h) { return h.starts_with("batch"); });
  // These come from the rows with scene_info 3, -2 and -1, in that order.
  EXPECT_EQ(batch, (std::vector<std::string>{"batch calling", "batch calling", "batch none"}));
  EXPECT_TRUE(std::none_of(manage.heard.begin(), manage.heard.end(),
                           [](const std::string& h) { return h.starts_with("batch"); }));
  conf.heard.clear();
  EXPECT_TRUE(logged("processLockConfResponse::resCode!=200"));
  // An answer without a code logs it as absent and fails.
  host.clearSent();
  // The absent code is treated as 0, which is no success and not the limit code, so the general
  // failure text is shown.
  deliver(manageAnswer(R"("action": "add_member", "scene": "batch_call")", std::nullopt));
  EXPECT_TRUE(logged("processAddMember::code=null,scene=batch_call,sceneInfo=null"));
  EXPECT_EQ(toasts(), std::vector<std::string>{"一键呼叫失败"});
  // The device's scene text is logged without the secrets it may hold.
  deliver(manageAnswer(R"("action": "add_member", "scene": "https://h/?access_token=zq81x")", 200));
  // A scene other than "batch_call" takes the single-member path, where code 200 shows nothing;
  // the log line is all there is to check.
  EXPECT_TRUE(logged("processAddMember::code=200,scene=https://h/?access_token=***,sceneInfo=null"));
  for (const auto& line : logs) EXPECT_EQ(line.find("zq81x"), std::string::npos) << line;

  // Mute all: only the answer to the last request counts.
  model.muteAllFuncSeq = 41;
  auto mute = manageAnswer(R"("action": "mute")", 500);
  // The model waits for number 41, so the answer numbered 40 belongs to an older request and is
  // dropped.
  mute.funcSeq = 40;
  deliver(mute);
  mute.funcSeq = 41;
  deliver(mute);
  // Code 10281 counts as a success here too, as the "unmute all ok" below shows.
  auto unmute = manageAnswer(R"("action": "unmute")", 10281);
  model.unMuteAllFuncSeq = 52;
  unmute.funcSeq = 52;
  deliver(unmute);
  deliver(manageAnswer(R"("action": "stop_record")", 500, "没有权限"));
  // Set as if the button had been pressed, to show that a failed ask takes the press back.
  model.hasClickedAskRecordState = hold<device_link::HasClickedAskRecordState>(true);
  deliver(manageAnswer(R"("action": "ask_record")", 500));
  EXPECT_FALSE(model.hasClickedAskRecordState->clicked);
  // One mute entry although two answers were delivered: the outdated one left no trace.
  EXPECT_EQ(manage.heard,
            (std::vector<std::string>{"mute all failed", "unmute all ok", "record answer 没有权限",
                                      "ask answer 操作失败"}));

  // The camera's end of travel, only on 15015.
  model._curCameraZoomSize = 150;
  // The same position with code 200 is an ordinary move. With 15015 it becomes the limit to the
  // left, -0.3, which disables that direction and leaves the right one usable.
  deliver(manageAnswer(R"("action": "ptz_left", "scale": 150, "x": -0.3, "y": 0)", 200));
  EXPECT_FALSE(model.isLeftReachBoundary);
  deliver(manageAnswer(R"("action": "ptz_left", "scale": 150, "x": -0.3, "y": 0)", 15015));
  EXPECT_TRUE(model.isLeftReachBoundary);
  EXPECT_EQ(model._maxCameraLeftSize, -0.3);
  EXPECT_FALSE(model.leftEnableState->enable);
  EXPECT_TRUE(model.rightEnableState->enable);

  // The meeting is over, whatever the payload.
  conf.heard.clear();
  // The payload is no JSON. The code alone decides, because it is checked before the decode
  // starts.
  auto ended = fromDevice(19, "garbage", 15007);
  deliver(ended);
  EXPECT_EQ(conf.heard, std::vector<std::string>{"cancel"});

  // No manage-meeting page open: nothing but the log.
  Global::mediaListeners().remove(&page);
  manage.heard.clear();
  host.clearSent();
  // This answer carries the number 41, which was accepted above while the page was registered; now
  // it must not reach the manage listeners.
  deliver(mute);
  deliver(manageAnswer(R"("action": "kick_out")", 500));
  EXPECT_TRUE(manage.heard.empty());
  EXPECT_TRUE(toasts().empty());
  EXPECT_TRUE(logged("opration:: listeners is null"));
  deliver(fromDevice(19, "{}"));
  // A missing record is logged even without a page, since that check stands before the one for
  // listeners.
  EXPECT_TRUE(logged("opration:: response is null"));
  // A payload that is no JSON fails the guarded read.
  deliver(fromDevice(19, "garbage"));
  EXPECT_TRUE(logged("e [from_front:ManageCallOperation] s="));
  // So does an answer record of the wrong kind: it is no missing answer.
  logs.clear();
  deliver(fromDevice(19, R"({"conf_manage_response": "mute"})"));
  EXPECT_TRUE(logged("e [from_front:ManageCallOperation] s="));
  // A record of the wrong kind makes the read throw, so it ends in the catch block and not in the
  // branch for an absent record.
  EXPECT_FALSE(logged("opration:: response is null"));
  EXPECT_TRUE(uncaught.empty());
}

// Compares the same camera move with an ordinary code and with the boundary code; only the second
// may be felt.
TEST_F(OperationsTest, TheCamerasEndOfTravelIsFeltOnce) {
  std::vector<engine::HapticImpact> felt;
  // The player is a global hook that refers to the local vector, so it has to be taken out again
  // at the end of the test.
  engine::hapticPlayer() = [&](engine::HapticImpact impact) { felt.push_back(impact); };
  auto& model = CurConfInfoModel::instance();
  model._curCameraZoomSize = 150;
  deliver(manageAnswer(R"("action": "ptz_up", "scale": 150, "x": 0, "y": 0.2)", 200));
  EXPECT_TRUE(felt.empty()) << "a camera move that went through was felt";
  deliver(manageAnswer(R"("action": "ptz_up", "scale": 150, "x": 0, "y": 0.2)", 15015));
  // Exactly one heavy impact: the move with code 200 gave none, the one with 15015 gave one.
  EXPECT_EQ(felt, std::vector<engine::HapticImpact>{engine::HapticImpact::heavy});
  EXPECT_TRUE(model.isUpReachBoundary);
  engine::hapticPlayer() = nullptr;
}

// Only a notify that the screen went off may remove pages. The answer to a toggle, a notify that
// it is on, and unreadable payloads must leave them alone.
TEST_F(OperationsTest, StandbyClosesTheLitScreenPagesAndTheDevicesGuide) {
  std::vector<std::string> removed;
  // Returning true tells the caller that the page was removed; the vector keeps the order of the
  // routes.
  device_link::NavigatorUtils::setRemoveHandler([&](const std::string& r) {
    removed.push_back(r);
    return true;
  });
  deliver(fromDevice(36, ""));
  deliver(fromDevice(37, R"({"device_screen": {"enable": 1}})"));
  deliver(fromDevice(37, R"({"other": 1})"));
  EXPECT_TRUE(logged("deviceScreenNotify is null"));
  // Neither the answer of function 36, nor enable 1, nor the payload without a screen record has
  // removed a page.
  EXPECT_TRUE(removed.empty());
  deliver(fromDevice(37, R"({"device_screen": {"enable": 0}})"));
  ASSERT_TRUE(settle([&] { return functionsSent(35) == 1; }));
  // Both pages are closed, in this order, and one request of function 35 with enable 0 goes to the
  // device for its guide.
  EXPECT_EQ(removed, (std::vector<std::string>{"/QuickInfoConfPage", "/CastGuidePage"}));
  EXPECT_TRUE(logged(R"(control action={"enable":0})"));
  EXPECT_EQ(functionsSent(35), 1u);
  EXPECT_TRUE(uncaught.empty());
  // A payload that cannot be read is not handled: the pages stay and the
  // engine's report gets it.
  removed.clear();
  deliver(fromDevice(37, "{not json"));
  deliver(fromDevice(37, R"({"device_screen": [0]})"));
  EXPECT_TRUE(removed.empty());
  // Still the single request from before: the unreadable notifies sent nothing.
  EXPECT_EQ(functionsSent(35), 1u);
  ASSERT_EQ(uncaught.size(), 2u);
  EXPECT_NE(uncaught[0].find("parse error"), std::string::npos) << uncaught[0];
  EXPECT_NE(uncaught[1].find("\"device_screen\" is not an object"), std::string::npos)
      << uncaught[1];
  uncaught.clear();
  // The handler refers to a local vector and is therefore removed before the test returns.
  device_link::NavigatorUtils::setRemoveHandler(nullptr);
}

}  // namespace

namespace {

// The scripted device runs a meeting: the window follows it from the link
// to the meeting's end.
TEST_F(OperationsTest, TheWindowFollowsAMeetingThatRunsOnTheDevice) {
  auto& funcs = device_link::FuncListModel::instance();
  funcs.reset();
  std::vector<std::string> pushed;
  device_link::NavigatorUtils::setPushAndClearHandler(
      [&](const device_link::PushRequest& r) { pushed.push_back(r.routeName); });
  // The room device itself is the host and four more members, 7002 to 7005, are listed; the model
  // is expected to show five entries.
  service::RoomMeeting meeting;
  meeting.adminImid = world.roomDevice().device().deviceUid;
  for (int64_t i = 0; i < 4; ++i)
    meeting.members.push_back({7002 + i, "member " + std::to_string(i)});
  world.roomDevice().startMeeting(meeting);

  device_link::Global::connectDeviceType = device_link::ConnectDeviceType::Client;
  // Asks for the device's state. The answer brings in the running meeting, so the window opens the
  // manage page without having started the meeting itself.
  auto ask = start(device_link::LinkChannel::getInstance().startLinkQeTV());
  ASSERT_TRUE(settle([&] { return model.confMembersState->members.size() == 5; }));
  EXPECT_EQ(funcs.tvStateEntity->resCode, 17001);
  EXPECT_EQ(pushed, std::vector<std::string>{"/SmartDeviceManageMeetingPage"});
  EXPECT_TRUE(model.isSelfAdmin());
  EXPECT_EQ(model.curModeState->mode, "local_gallery_mode");

  // Muting a member: the device's notify marks the member.
  auto target = *model.getMemberByImid(7003);
  auto mute = start(model.handleItemTap(target, "静音"));
  // Looks the member up anew on each turn, because `target` is a copy from before the mute and
  // does not change.
  ASSERT_TRUE(settle([&] { return model.getMemberByImid(7003)->mute == 1; }));
  // The device's own microphone.
  model.toggleMute();
  ASSERT_TRUE(settle([&] { return model.muteState->isMute; }));
  // Layout and camera.
  model.changeMode("local_nornal_mode");
  // The mode is spelt as the device's protocol spells it; the state follows once the device has
  // reported the change.
  ASSERT_TRUE(settle([&] { return model.curModeState->mode == "local_nornal_mode"; }));
  model.ptz("ptz_zoom_in");
  ASSERT_TRUE(settle([&] { return model._curCameraZoomSize == 110; }));

  // Another client takes the room over.
  world.roomDevice().kickOut(2);
  ASSERT_TRUE(settle([&] {
    return std::find(conf.heard.begin(), conf.heard.end(), "kick 2") != conf.heard.end();
  }));

  // Ending for everyone: the device's cancel ends the meeting here.
  model.cancelConf();
  ASSERT_TRUE(settle([&] {
    return std::find(conf.heard.begin(), conf.heard.end(), "cancel") != conf.heard.end();
  }));
  // Checked on both sides: the device has no meeting any more and the model has emptied its
  // members.
  EXPECT_FALSE(world.roomDevice().meeting().has_value());
  EXPECT_TRUE(model.confMembersState->members.empty());
  EXPECT_EQ(funcs.tvStateEntity->resCode, -1000);
  device_link::NavigatorUtils::setPushAndClearHandler(nullptr);
  EXPECT_TRUE(uncaught.empty());
}

// Takes a call from ringing to its end: the state shows the caller, answering joins the meeting,
// and the device's end of the meeting clears the model.
TEST_F(OperationsTest, ARingingCallOnTheDeviceIsAnsweredIntoItsMeeting) {
  auto& funcs = device_link::FuncListModel::instance();
  funcs.reset();
  device_link::Global::connectDeviceType = device_link::ConnectDeviceType::Client;
  world.roomDevice().ring({7009, "Ann"}, 3);
  // The ring started before the link asked for the state, so the call has to be found in the
  // answer and not in a notify.
  auto ask = start(device_link::LinkChannel::getInstance().startLinkQeTV());
  ASSERT_TRUE(settle([&] { return funcs.incomingEntity.inviterName == "Ann"; }));
  EXPECT_EQ(funcs.incomingEntity.callLine, 1);
  EXPECT_EQ(funcs.numbersInCall->count, 3);
  funcs.processJoinBtnTap("一路-接听");
  // The answer's reply asks for the state again: now in the call's meeting.
  ASSERT_TRUE(settle([&] { return funcs.tvStateEntity->resCode == 17001; }));
  ASSERT_TRUE(settle([&] { return model.confMembersState->members.size() == 2; }));
  // The caller is the host of the meeting that was joined, not the device that answered.
  EXPECT_EQ(model.adminState->imid, 7009);
  // Ended from the device's side, without a request of this client; the members must go all the
  // same.
  world.roomDevice().endMeeting();
  ASSERT_TRUE(settle([&] { return model.confMembersState->members.empty(); }));
}

}  // namespace
