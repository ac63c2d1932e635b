// The device-event wire forms: the request's command and XML body, the
// notify's reading, the screening of notifies by the link's token, and the
// entities' text forms.
#include <gtest/gtest.h>

#include "app/devices/link/device_event_command.h"
#include "app/devices/link/device_event_notify_response.h"
#include "app/devices/link/link_errors.h"
#include "app/devices/link/tests/device_link_fixture.h"

namespace {

using namespace link_testing;
using device_link::CDeviceEventEntity;
using device_link::DeviceEventCommand;
using device_link::DeviceEventNotifyResponse;
using device_link::DeviceType;

BaseResponse notify(std::optional<std::string> token, std::string body,
                    std::string command = "event_notify", std::string superCommand = "device") {
  BaseResponse r;
  r.type = "N";
  r.superCommand = std::move(superCommand);
  r.command = std::move(command);
  r.version = "4.4";
  HeadMap heads;
  if (token) heads.set("auth_token", *token);
  r.responseHead = heads;
  r.commandBody = std::move(body);
  r.code = 200;
  return r;
}

TEST(DeviceEventCommandTest, TheBodyAndHeadsFollowTheEvent) {
  struct Case {
    const char* name;
    DeviceType type;
    std::optional<std::string> token;
    std::string data;
    int64_t fromUid;
    const char* version;
    const char* body;
    const char* head;
  };
  const Case cases[] = {
      {"function list", DeviceType::QE_TV_NEW, "t1", "", 0, "4.4",
       R"(<device type="3" func_id="7" func_type="1" func_seq="12"/>)", "t1"},
      {"with data and sender", DeviceType::QE_TV_NEW, "t1", "eyJhIjoxfQ==", 10001, "4.4",
       R"(<device type="3" func_id="7" func_type="1" func_seq="12" data="eyJhIjoxfQ==" func_fromuid="10001"/>)",
       "t1"},
      {"a box, no token", DeviceType::QE_BOX, std::nullopt, "", -5, "2.0",
       R"(<device type="1" func_id="7" func_type="1" func_seq="12"/>)", ""},
      {"a tv", DeviceType::QE_TV, "t1", "", 0, "2.0",
       R"(<device type="2" func_id="7" func_type="1" func_seq="12"/>)", "t1"},
  };
  for (const auto& c : cases) {
    CDeviceEventEntity event(c.token, c.data, c.fromUid, 7, 1);
    event.deviceType = c.type;
    event.funcSeq = 12;
    auto command = BaseWrapperCommand::create<DeviceEventCommand>(event);
    EXPECT_EQ(command->commandBody, c.body) << c.name;
    EXPECT_EQ(command->version, c.version) << c.name;
    EXPECT_EQ(command->seq, 12) << c.name;
    EXPECT_EQ(command->key(), "device:event") << c.name;
    EXPECT_EQ(command->createCommandNotifyKey(), "device:event_notify") << c.name;
    ASSERT_EQ(command->commandHead->size(), 1u) << c.name;
    EXPECT_EQ(*command->commandHead->find("auth_token"), c.head) << c.name;
    EXPECT_EQ(command->timeoutInMillis, 5000) << c.name;
    // The command's log text never holds the token.
    if (c.token) EXPECT_EQ(command->toString().find("auth_token: " + *c.token), std::string::npos);
  }
}

TEST(DeviceEventNotifyResponseTest, ReadsTheDeviceElementAndItsFunctions) {
  const DeviceEventNotifyResponse r(notify(
      "tok",
      R"(<device type="2" func_id="7" func_type="2" func_seq="41" func_fromuid="4200000101" data="e30=" res_msg="ok" res_i18n_msg="fine"><func func_id="12" func_name="视频会议" func_i18n_name="video" data="x"/><func func_id=""/><other><func func_id="99"/></other></device>)"));
  const CDeviceEventEntity& e = r.eventEntity;
  EXPECT_EQ(e.authToken, "tok");
  EXPECT_EQ(e.deviceType, DeviceType::QE_TV);
  EXPECT_EQ(e.funcId, 7);
  EXPECT_EQ(e.funcType, 2);
  EXPECT_EQ(e.funcSeq, 41);
  EXPECT_EQ(e.fromUid, 4200000101);
  EXPECT_EQ(e.data, "e30=");
  EXPECT_EQ(e.resCode, 0);  // missing: 0, not absent
  EXPECT_EQ(e.resMsg, "ok");
  EXPECT_EQ(e.resInternalMsg, "fine");
  // Only direct "func" children count; an empty id reads as 0.
  ASSERT_EQ(e.funcEntityList.size(), 2u);
  EXPECT_EQ(e.funcEntityList[0].toString(),
            "DeviceFuncEntity{funcId: 12, funcInternalName: video, funcName: 视频会议, data: x}");
  EXPECT_EQ(e.funcEntityList[1].funcId, 0);
  EXPECT_EQ(&r.funcEntityList(), &e.funcEntityList);

  // No device element of the document (or no body): the defaults.
  for (const char* body : {"<other/>", "", R"(<other><device func_id="7" data="e30="/></other>)"}) {
    const DeviceEventNotifyResponse empty(notify("tok", body));
    EXPECT_EQ(empty.eventEntity.funcId, 0) << body;
    EXPECT_EQ(empty.eventEntity.deviceType, DeviceType::QE_TV_NEW) << body;
    EXPECT_EQ(empty.eventEntity.data, "") << body;
    EXPECT_EQ(empty.eventEntity.resMsg, std::nullopt) << body;
  }
  // A number that is not a decimal integer, or a body that is no XML.
  for (const char* body : {R"(<device func_id="7x"/>)", R"(<device func_seq="0x10"/>)",
                           R"(<device res_code="99999999999999999999"/>)", "<device"}) {
    EXPECT_THROW(DeviceEventNotifyResponse(notify("tok", body)),
                 device_link::DeviceEventFormatError)
        << body;
  }
}

TEST(DeviceEventEntityTest, TextFormsMaskTheToken) {
  CDeviceEventEntity c("secret-token", "ZGF0YQ==", 10001, 19, 1);
  c.funcSeq = 5;
  EXPECT_EQ(c.toString(),
            "DeviceEventEntity{authToken: ***, deviceType: DeviceType.QE_TV_NEW, funcType: 1, "
            "funcId: 19, data: ZGF0YQ==, resCode: null, resMsg: null, resInternalMsg: null, "
            "fromUid: 10001, seq: nullfuncEntityList [] funcSeq 5");
  c.funcEntityList.push_back({12, "v", "n", ""});
  c.resCode = 200;
  const auto e = device_link::DeviceEventEntity::fromNotify(c);
  EXPECT_EQ(e.toString(),
            "DeviceEventEntity{authToken: ***,currentToQe: false,data: ZGF0YQ==,decodeData: "
            "null,deviceType: 3,fromUid: 10001,funcEntityList: [DeviceFuncEntity{funcId: 12, "
            "funcInternalName: v, funcName: n, data: }],funcId: 19,funcType: 1,resCode: "
            "200,resMsg: null,resInternalMsg: null,seq: null,version: null,funcSeq: 5}");
  EXPECT_EQ(
      e.toJson().dump(),
      R"({"auth_token":"secret-token","current_to_qe":false,"data":"ZGF0YQ==","device_type":"3","from_uid":10001,"func_entity_list":[{"func_id":12,"func_internal_name":"v","func_name":"n","data":""}],"func_id":19,"func_type":1,"res_code":200,"func_seq":5})");
  EXPECT_EQ(device_link::DeviceEventEntity::fromJson(e.toJson()).toJson(), e.toJson());
  // Without a result code the text says so.
  device_link::DeviceEventEntity bare;
  EXPECT_NE(bare.toString().find(",resCode: null,"), std::string::npos);
  EXPECT_EQ(bare.toJson(), Json::object());
}

class NotifyScreeningTest : public DeviceLinkTest {
 protected:
  // Hands a notify to the engine as the host does and lets it be delivered.
  void push(const BaseResponse& r) {
    host.onTCPResponse(r);
    settle([] { return false; }, 20);
  }
};

TEST_F(NotifyScreeningTest, OnlyTheCurrentLinksTokenPasses) {
  const std::string answer = R"(<device type="3" func_id="28" func_type="2" func_seq="9"/>)";
  struct Case {
    const char* name;
    BaseResponse response;
    bool passes;
  };
  // With no link held, or a link the service gave no token, the current
  // token reads as "": only a head with the empty token passes.
  const Case unlinked[] = {
      {"the empty token", notify("", answer), true},
      {"no token", notify(std::nullopt, answer), false},
      {"a token", notify("tok-abc", answer), false},
  };
  for (const std::optional<std::string> stored :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    device_link::DeviceLinkInfo::instance().setAuthToken(stored);
    for (const auto& c : unlinked) {
      dispatched.clear();
      push(c.response);
      EXPECT_EQ(dispatched.size(), c.passes ? 1u : 0u) << c.name << (stored ? ", stored \"\"" : "");
    }
  }
  device_link::DeviceLinkInfo::instance().setAuthToken("tok-abc");
  const Case cases[] = {
      {"the link's token", notify("tok-abc", answer), true},
      {"one character off", notify("tok-abd", answer), false},
      {"no token", notify(std::nullopt, answer), false},
      {"an empty token", notify("", answer), false},
      {"another command", notify("tok-abc", answer, "event"), false},
      {"another super command", notify("tok-abc", answer, "event_notify", "multimedia"), false},
      {"a bad integer", notify("tok-abc", R"(<device func_id="2 8"/>)"), false},
      {"type 7", notify("tok-abc", R"(<device type="7" func_id="28" func_type="2"/>)"), true},
  };
  for (const auto& c : cases) {
    dispatched.clear();
    logs.clear();
    push(c.response);
    EXPECT_EQ(dispatched.size(), c.passes ? 1u : 0u) << c.name;
  }
  // Type 7 is read as QE_TV_NEW; a bad integer loses the notify and goes to
  // the engine's handler of uncaught errors.
  EXPECT_EQ(dispatched.at(0).deviceType, "3");
  dispatched.clear();
  uncaught.clear();
  push(notify("tok-abc", R"(<device func_seq="x"/>)"));
  EXPECT_TRUE(dispatched.empty());
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("func_seq is not a number: x"), std::string::npos);
}

}  // namespace
