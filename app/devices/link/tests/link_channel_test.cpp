// Linking a room device by its code and talking to it in device events: the
// HTTP lookup and authorisation on loopback, the function-7 event as the
// host receives it, the device's notify completing the wait, and each way
// it fails.
#include "app/devices/link/link_channel.h"

#include <QByteArray>

#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/link_errors.h"
#include "app/devices/link/smart_device_event.h"
#include "app/devices/link/tests/device_link_fixture.h"

namespace {

using namespace link_testing;
using device_link::DeviceEventEntity;
using device_link::DeviceLinkInfo;
using device_link::DeviceLinkProcolSender;
using device_link::LinkChannel;

std::string base64(const std::string& text) {
  return QByteArray::fromStdString(text).toBase64().toStdString();
}

class LinkChannelTest : public DeviceLinkTest {};

TEST_F(LinkChannelTest, LinkingByCodePostsEachPathOnceThenSendsFunctionSeven) {
  const DeviceEventEntity answer = linkByCode();

  // One POST per path, in order, with the bodies the device service reads.
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0].method, "POST");
  EXPECT_EQ(server.requests()[0].path, "/sdevice/get_device_id");
  EXPECT_EQ(server.requests()[0].body, R"({"product_code":"731905","device_type":3})");
  EXPECT_EQ(server.requests()[1].path, "/gecs/auth/confirm");
  EXPECT_EQ(server.requests()[1].body,
            R"({"agent_id":30017,"data":")" + base64("qetv-5f3a9c21") + R"("})");
  EXPECT_EQ(urlAsks, (std::vector<std::string>{"/sdevice/get_device_id device_id",
                                               "/gecs/auth/confirm nfc_confirm"}));

  // One device event, byte-exact: no "data" for an empty payload, the
  // sequence number in the body, the head and the command alike.
  const auto events = deviceEvents();
  ASSERT_EQ(events.size(), 1u);
  const SentCommand& event = events[0];
  EXPECT_EQ(event.version, "4.4");
  EXPECT_EQ(event.heads.size(), 1u);
  EXPECT_EQ(event.head("auth_token"), *world.roomDevice().token());
  EXPECT_EQ(event.body, "<device type=\"3\" func_id=\"7\" func_type=\"1\" func_seq=\"" +
                            std::to_string(event.seq) + "\" func_fromuid=\"10001\"/>");

  // The link holds what the service gave.
  const DeviceLinkInfo& link = DeviceLinkInfo::instance();
  EXPECT_EQ(link.authToken(), *world.roomDevice().token());
  EXPECT_EQ(link.deviceId, "qetv-5f3a9c21");
  EXPECT_EQ(link.agentId, 30017);
  EXPECT_EQ(link.deviceUid, 4200000101);
  EXPECT_EQ(device_link::Global::deviceUid, 4200000101.0);

  // The device's notify completed the wait and was dispatched.
  EXPECT_EQ(answer.funcSeq, event.seq);
  EXPECT_EQ(answer.funcId, 7);
  EXPECT_EQ(answer.funcType, 2);
  EXPECT_EQ(answer.currentToQe, true);
  EXPECT_EQ(answer.resCode, 200);
  EXPECT_EQ(answer.deviceType, "3");
  ASSERT_TRUE(answer.funcEntityList);
  EXPECT_EQ(answer.funcEntityList->size(), world.roomDevice().device().functions.size());
  EXPECT_EQ(answer.funcEntityList->front().funcId, 4);
  ASSERT_EQ(dispatched.size(), 1u);
  EXPECT_EQ(dispatched[0].funcSeq, event.seq);
  EXPECT_EQ(DeviceLinkProcolSender::waitingCount(), 0u);

  // No line anywhere holds the token.
  for (const auto& line : logs) EXPECT_EQ(line.find(link.authToken()), std::string::npos) << line;
  EXPECT_TRUE(uncaught.empty());
}

// The controls of the device's meeting go as function 19, the envelope as
// compact JSON in the event's data; the result is the event's sequence.
TEST_F(LinkChannelTest, ManageRequestsGoAsFunctionNineteenWithTheirEnvelope) {
  linkByCode();
  auto& logic = device_link::DeviceLinkageLogic::getInstance();
  const std::pair<std::function<QCoro::Task<int64_t>()>, std::string> cases[] = {
      {[&logic] { return logic.setPageIndex(2); },
       R"({"conf_manage_request":{"action":"gallery_page_set","page_index":2}})"},
      {[&logic] { return logic.action("mute"); }, R"({"conf_manage_request":{"action":"mute"}})"},
      // The volume goes as decimal text, a switch as 1 or 0.
      {[&logic] { return logic.actionWithSize(35); },
       R"({"conf_manage_request":{"action":"volume_adjust","size":"35"}})"},
      {[&logic] { return logic.sendManageRequestWithActionAndEnable("hide_info_bar", false); },
       R"({"conf_manage_request":{"action":"hide_info_bar","enable":0}}, open=false)"},
      {[&logic] { return logic.sendManageRequestWithActionAndEnable("auto_trace", true); },
       R"({"conf_manage_request":{"action":"auto_trace","enable":1}}, open=true)"},
  };
  for (const auto& [send, json] : cases) {
    logs.clear();
    dispatched.clear();
    auto seq = start(send());
    ASSERT_TRUE(settle([&] { return seq.isCompleted() && !dispatched.empty(); })) << json;
    const SentCommand event = deviceEvents().back();
    EXPECT_EQ(seq.get(), event.seq) << json;
    const std::string request = json.substr(0, json.find(", "));
    EXPECT_EQ(event.body, "<device type=\"3\" func_id=\"19\" func_type=\"1\" func_seq=\"" +
                              std::to_string(event.seq) + "\" data=\"" + base64(request) +
                              "\" func_fromuid=\"10001\"/>");
    EXPECT_TRUE(logged("i [from_front:DeviceLinkageLogic] control action=" + json)) << json;
    EXPECT_EQ(dispatched.back().funcSeq, event.seq) << json;
  }
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(LinkChannelTest, AWrongCodeOrARefusedAuthorisationFailsWithTheLinkException) {
  auto& facade = LinkChannel::getInstance();
  auto wrong = start(facade.linkSmartDeviceByCode("000000"));
  ASSERT_TRUE(settle([&] { return wrong.isCompleted(); }));
  try {
    wrong.get();
    FAIL() << "a wrong code linked";
  } catch (const device_link::DeviceLinkException& e) {
    EXPECT_EQ(e.code, -1);
    EXPECT_EQ(e.message, "会议码错误，请重新输入");
    EXPECT_STREQ(e.what(), "DeviceLinkException{code: -1, message: 会议码错误，请重新输入}");
  }
  EXPECT_EQ(server.requests().size(), 1u);  // no authorisation after a failed lookup
  EXPECT_TRUE(deviceEvents().empty());

  // The device no longer matches the id the lookup gave: the authorisation is
  // refused and the link keeps nothing.
  server.route("/sdevice/get_device_id", [](auto ex) {
    ex->respondJson(200, R"({"code":200,"device_id":"someone-else","agent_id":30017})");
  });
  auto refused = start(facade.linkSmartDeviceByCode("731905"));
  ASSERT_TRUE(settle([&] { return refused.isCompleted(); }));
  EXPECT_THROW(refused.get(), device_link::DeviceLinkException);
  EXPECT_FALSE(DeviceLinkInfo::instance().hasAuthToken());
  EXPECT_EQ(DeviceLinkInfo::instance().deviceId, std::nullopt);
  EXPECT_TRUE(deviceEvents().empty());

  // A lookup answer without "code" is a wrong code; one that is no JSON
  // object is a type error.
  for (const char* body : {R"({"device_id":"qetv-5f3a9c21","agent_id":30017})", "[1,2]"}) {
    server.route("/sdevice/get_device_id", [body](auto ex) { ex->respondJson(200, body); });
    auto failed = start(facade.linkSmartDeviceByCode("731905"));
    ASSERT_TRUE(settle([&] { return failed.isCompleted(); }));
    EXPECT_TRUE(failed.hasError()) << body;
  }
}

TEST_F(LinkChannelTest, NoAnswerFailsAfterFiveSecondsAndALateOneIsOnlyDispatched) {
  linkByCode();
  world.roomDevice().holdAnswers(true);
  auto& facade = LinkChannel::getInstance();
  auto waiting = start(facade.startLinkSmartDevice());
  ASSERT_TRUE(settle([&] { return deviceEvents().size() == 2; }));
  clock.advance(4999);
  EXPECT_FALSE(waiting.isCompleted());
  clock.advance(1);
  ASSERT_TRUE(waiting.isCompleted());
  try {
    waiting.get();
    FAIL() << "no time-out";
  } catch (const device_link::TimeOutException& e) {
    EXPECT_EQ(e.message, "send device link procol time out");
    EXPECT_STREQ(e.what(), "TimeOutException{message: send device link procol time out}");
  }
  EXPECT_EQ(DeviceLinkProcolSender::waitingCount(), 0u);
  dispatched.clear();
  world.roomDevice().releaseAnswers(false);
  ASSERT_TRUE(settle([&] { return dispatched.size() == 1; }));
  EXPECT_EQ(dispatched[0].funcSeq, deviceEvents()[1].seq);
}

// With no link held, or a link whose service gave no token, the current token
// reads as "": the device's answer with the empty head token completes the
// waiting request before its 5 s run out and is dispatched; a notify with
// another token, or without the head, is dropped.
class TokenlessLinkTest : public LinkChannelTest {
 protected:
  TokenlessLinkTest() { world.roomDevice().setTokenless(true); }

  void expectOnlyTheEmptyHeadTokenAnswers() {
    dispatched.clear();
    world.roomDevice().holdAnswers(true);
    const size_t before = deviceEvents().size();
    auto waiting = start(LinkChannel::getInstance().startLinkSmartDevice());
    ASSERT_TRUE(settle([&] { return deviceEvents().size() == before + 1; }));
    const SentCommand request = deviceEvents().back();
    EXPECT_EQ(request.head("auth_token"), "");

    const std::string body = "<device type=\"3\" func_id=\"7\" func_type=\"2\" func_seq=\"" +
                             std::to_string(request.seq) + "\" res_code=\"200\"/>";
    for (const std::optional<std::string> token :
         {std::optional<std::string>("tok-abc"), std::optional<std::string>()}) {
      service::TcpPacket foreign{.notify = true,
                                 .superCommand = "device",
                                 .command = "event_notify",
                                 .version = "4.4",
                                 .body = body,
                                 .code = 200};
      if (token) foreign.heads = {{"auth_token", *token}};
      host.onTCPResponse(toBaseResponse(foreign));
      settle([] { return false; }, 20);
      EXPECT_TRUE(dispatched.empty()) << token.value_or("no head");
      EXPECT_FALSE(waiting.isCompleted()) << token.value_or("no head");
    }
    EXPECT_EQ(DeviceLinkProcolSender::waitingCount(), 1u);

    clock.advance(4999);
    ASSERT_FALSE(waiting.isCompleted());
    world.roomDevice().releaseAnswers(false);
    ASSERT_TRUE(settle([&] { return waiting.isCompleted(); }, 2000));
    const DeviceEventEntity answer = waiting.get();
    EXPECT_EQ(answer.funcSeq, request.seq);
    EXPECT_EQ(answer.funcId, 7);
    EXPECT_EQ(answer.resCode, 200);
    EXPECT_EQ(answer.authToken, "");
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].funcSeq, request.seq);
    EXPECT_EQ(DeviceLinkProcolSender::waitingCount(), 0u);
    world.roomDevice().holdAnswers(false);
    EXPECT_TRUE(uncaught.empty());
  }
};

TEST_F(TokenlessLinkTest, WithNoLinkHeldOnlyTheEmptyHeadTokenAnswers) {
  expectOnlyTheEmptyHeadTokenAnswers();
}

TEST_F(TokenlessLinkTest, ALinkWithoutATokenIsAnsweredOnlyWithTheEmptyHeadToken) {
  // The service's authorisation carries no token: the link holds "".
  const DeviceEventEntity answer = linkByCode();
  EXPECT_EQ(answer.funcId, 7);
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].path, "/gecs/auth/confirm");
  EXPECT_EQ(DeviceLinkInfo::instance().deviceUid, 4200000101);
  EXPECT_EQ(DeviceLinkInfo::instance().authToken(), "");
  expectOnlyTheEmptyHeadTokenAnswers();
}

// Nobody waits for a device event's own reply: when none comes, the command's
// time-out is the engine's uncaught error, and the event's number was given
// at once.
TEST_F(LinkChannelTest, ADeviceEventWhoseReplyNeverComesIsTheEnginesUncaughtError) {
  linkByCode();
  clock.flush();
  uncaught.clear();
  host.answerAsync(kApi2HostSendCommand,
                   [](const Value&, auto reply) { reply(EncodableList{Value()}); });
  auto seq = start(LinkChannel::getInstance().qetvOperationWithData(12, "{}"));
  clock.advance(1);
  ASSERT_TRUE(seq.isCompleted());
  EXPECT_GT(seq.get(), 0);
  EXPECT_TRUE(uncaught.empty());
  clock.advance(5000);
  clock.flush();
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_EQ(uncaught[0].rfind("timeout ", 0), 0u) << uncaught[0];
}

TEST_F(LinkChannelTest, TwoAnswersInReverseOrderEachReachTheirOwnRequest) {
  linkByCode();
  world.roomDevice().holdAnswers(true);
  auto& facade = LinkChannel::getInstance();
  auto first = start(DeviceLinkProcolSender::sendDeviceLinkProcol([&facade] {
    return facade.qetvOperationWithData(19, R"({"conf_manage_request":{"action":"leave"}})");
  }));
  auto second = start(facade.startLinkSmartDevice());
  ASSERT_TRUE(settle([&] { return deviceEvents().size() == 3; }));
  world.roomDevice().releaseAnswers(true);
  ASSERT_TRUE(settle([&] { return first.isCompleted() && second.isCompleted(); }));
  EXPECT_EQ(first.get().funcId, 19);
  EXPECT_EQ(first.get().funcSeq, deviceEvents()[1].seq);
  EXPECT_EQ(second.get().funcId, 7);
  EXPECT_EQ(second.get().funcSeq, deviceEvents()[2].seq);
  // The management request carries its JSON in Base64.
  EXPECT_NE(deviceEvents()[1].body.find(
                "data=\"" + base64(R"({"conf_manage_request":{"action":"leave"}})") + "\""),
            std::string::npos);
}

// A host that hands out no number for a device event: the event still goes
// (the command layer asks the host again for its sequence number), and the
// caller is told -1000.
TEST_F(LinkChannelTest, AnEventTheHostGaveNoNumberStillGoesAndReportsNone) {
  linkByCode();
  int asks = 0;
  host.answerHostEvent("event_get_command_seq", [&asks](const Front2NAMessage&) {
    return ++asks == 1 ? Value() : Value(int64_t{4711});
  });
  const size_t before = deviceEvents().size();
  auto seq = start(LinkChannel::getInstance().qetvOperationWithData(
      19, R"({"conf_manage_request":{"action":"leave"}})"));
  ASSERT_TRUE(settle([&] { return seq.isCompleted() && deviceEvents().size() > before; }));
  EXPECT_EQ(seq.get(), LinkChannel::kNoSeq);
  EXPECT_EQ(asks, 2);
  ASSERT_EQ(deviceEvents().size(), before + 1);
  EXPECT_EQ(deviceEvents().back().seq, 4711);
  EXPECT_TRUE(uncaught.empty());
  EXPECT_NE(deviceEvents().back().body.find(
                "data=\"" + base64(R"({"conf_manage_request":{"action":"leave"}})") + "\""),
            std::string::npos);
}

TEST_F(LinkChannelTest, WithoutAChannelEachOperationTakesItsNoChannelCourse) {
  auto& facade = LinkChannel::getInstance();
  facade.init(nullptr);
  auto seven = start(facade.startLinkQeTV());
  auto data = start(facade.qetvOperationWithData(19, "{}"));
  auto confirm = start(facade.reRequestConfirm());
  auto link = start(facade.linkSmartDeviceByCode("731905"));
  auto waiting = start(facade.startLinkSmartDevice());
  auto report = start(facade.encryptReportJson("{}"));
  settle([] { return false; }, 30);
  for (auto* failed : {&seven, &data}) {
    ASSERT_TRUE(failed->isCompleted());
    EXPECT_THROW(failed->get(), device_link::NoCommandChannelError);
  }
  EXPECT_THROW(confirm.get(), device_link::NoCommandChannelError);
  EXPECT_THROW(waiting.get(), device_link::NoCommandChannelError);
  EXPECT_THROW(report.get(), device_link::NoCommandChannelError);
  try {
    seven.get();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "_baseCommandChannel is null");
  }
  EXPECT_EQ(link.get(), -1);
  facade.quitLink(2);
  EXPECT_TRUE(logged("w [from_front:LinkChannel] quitLink reason is 2"));
  // The host's pages are not asked for either.
  std::string traceId = "t-1";
  facade.startFeedbackPage(traceId);
  facade.onSubmitFeedbackFinish(3, 200, traceId);
  facade.startAddCallItemActivity("[]", false);
  facade.finishFeedbackActivity(traceId);
  // The whole line: the trace id stays out of it.
  EXPECT_NE(std::find(logs.begin(), logs.end(), "w [from_front:LinkChannel] finishFeedbackActivity"),
            logs.end());
  settle([] { return false; }, 30);
  EXPECT_TRUE(host.sentMessages("smart_device_event").empty());
  EXPECT_EQ(traceId, "t-1");
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(server.requests().empty());
}

// Nobody waits for a device event to reach the host: a host that refuses it reaches the
// engine's report of uncaught errors.
TEST_F(LinkChannelTest, ADeviceEventTheHostRefusesIsTheEnginesUncaughtError) {
  host.failHostEvent("smart_device_event", "E", "no window");
  device_link::SmartDeviceEvent::sendMessage(device_link::SmartEventBuilder().setCmd("go_back"));
  clock.runUntilIdle();
  ASSERT_EQ(host.sentMessages("smart_device_event").size(), 1u);
  EXPECT_EQ(uncaught, std::vector<std::string>{"E: no window"});
}

TEST_F(LinkChannelTest, TheUnprovidedHooksFailAtOnceAndDecodingAndToastsFollowTheirRules) {
  auto& facade = LinkChannel::getInstance();
  auto info = start(facade.getDeviceInfo());
  auto encrypt = start(facade.encryptReportJson("{}"));
  auto decrypt = start(facade.decryptReportResponse("x"));
  for (auto* failed : {&encrypt, &decrypt}) {
    ASSERT_TRUE(failed->isCompleted());
    EXPECT_THROW(failed->get(), device_link::UnimplementedError);
  }
  EXPECT_THROW(info.get(), device_link::UnimplementedError);

  // Device payloads are plain Base64 of UTF-8 JSON; blanks are dropped.
  auto decoded = start(LinkChannel::decryptData("eyJh IjoxfQ=="));
  EXPECT_EQ(decoded.get(), R"({"a":1})");
  auto empty = start(LinkChannel::decryptData(""));
  EXPECT_EQ(empty.get(), "");
  EXPECT_TRUE(logged("e [from_front:LinkChannel] decryptData data is null"));
  auto broken = start(LinkChannel::decryptData("%%%"));
  EXPECT_TRUE(broken.hasError());

  for (std::optional<std::string> content :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    logs.clear();
    auto shown = start(facade.showToast(content));
    EXPECT_EQ(shown.get(), "");
    EXPECT_TRUE(logged("showToast::content is null"));
  }
  EXPECT_TRUE(host.sentMessages("show_native_toast").empty());
  auto shown = start(facade.showToast("已连接"));
  settle([] { return false; }, 30);
  ASSERT_EQ(host.sentMessages("show_native_toast").size(), 1u);
  EXPECT_EQ(Json::parse(*host.sentMessages("show_native_toast")[0].params)["message"], "已连接");
}

}  // namespace
