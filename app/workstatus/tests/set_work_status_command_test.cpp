/*
 * Checks the set-status command in both directions: the heads and XML body it sends, and the
 * notify that is read back into status entries or settings. Small helpers build the bodies, and
 * the notify tests run with user 10001 signed in because entries are filtered by that id. The last
 * test fires notifies through the shared event bus and counts the events that come out.
 */
#include "app/workstatus/set_work_status_command.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <nlohmann/json.hpp>

#include "app/services/api2_front_impl.h"
#include "app/services/base64_text.h"
#include "app/services/user_manager.h"
#include "app/workstatus/work_status_data_error.h"
#include "app/workstatus/work_status_events.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

using Json = nlohmann::ordered_json;

std::string body(int64_t reqType, std::optional<int64_t> bits,
                 std::vector<systemSettingItem> settings = {}, std::string data = "ZGF0YQ==") {
  auto c = BaseWrapperCommand::create<SetWorkStatusCommand>("10001", "7", data, reqType, 3, bits,
                                                            std::move(settings));
  return c->commandBody.value_or("<none>");
}

TEST(SetWorkStatusCommandTest, WritesTheHeadsAndTheBodyOfEachKind) {
  auto c = BaseWrapperCommand::create<SetWorkStatusCommand>("10001", "7", "", 2, 1, std::nullopt,
                                                            std::vector<systemSettingItem>{});
  EXPECT_EQ(c->key(), "contact:state_set");
  EXPECT_EQ(c->version, "4.0");
  EXPECT_EQ(c->timeoutInMillis, 5000);
  // Copied into a vector so the comparison covers the order of the heads as well as their values.
  std::vector<std::pair<std::string, std::string>> heads(c->commandHead->begin(),
                                                         c->commandHead->end());
  EXPECT_EQ(heads, (std::vector<std::pair<std::string, std::string>>{
                       {"uid", "10001"}, {"from_type", "1"}, {"req_type", "2"}, {"op_type", "1"}}));
  // Empty data is still written as an attribute, while absent bits leave mod_fields out
  // altogether.
  EXPECT_EQ(c->commandBody,
            "<contacts><contact imid=\"10001\" statusId=\"7\" data=\"\"/></contacts>");

  EXPECT_EQ(body(2, 2),
            "<contacts><contact mod_fields=\"2\" imid=\"10001\" statusId=\"7\" "
            "data=\"ZGF0YQ==\"/></contacts>");
  EXPECT_EQ(body(1, std::nullopt),
            "<contacts><contact imid=\"10001\" statusId=\"7\" data=\"ZGF0YQ==\"/></contacts>");
  // Kind 3 writes one contact per setting and ignores the status id "7" and the data. Here
  // mod_fields is "0" even without bits, and the texts are escaped: a&"b becomes a&amp;&quot;b.
  EXPECT_EQ(
      body(3, std::nullopt, {{"1", "1", "0"}, {"2", "3", "1"}, {"a&\"b", "<", "1"}}),
      "<contacts>"
      "<contact mod_fields=\"0\" imid=\"10001\" statusId=\"1\" defaultSeq=\"1\" sysSwitch=\"0\"/>"
      "<contact mod_fields=\"0\" imid=\"10001\" statusId=\"2\" defaultSeq=\"3\" sysSwitch=\"1\"/>"
      "<contact mod_fields=\"0\" imid=\"10001\" statusId=\"a&amp;&quot;b\" defaultSeq=\"&lt;\" "
      "sysSwitch=\"1\"/>"
      "</contacts>");
  EXPECT_EQ(body(3, std::nullopt, {}), "<contacts/>");
}

// The head values must be JSON strings, since get<std::string>() throws on a number. By default
// the notify is of kind 2 with operation 1; a body of nullopt stays distinct from an empty one.
BaseResponse notify(std::optional<std::string> body,
                    Json heads = Json{{"req_type", "2"}, {"op_type", "1"}},
                    std::string command = "state_set_notify") {
  BaseResponse r;
  HeadMap map;
  for (const auto& [k, v] : heads.items()) map.set(k, v.get<std::string>());
  r.responseHead = map;
  r.superCommand = "contact";
  r.command = command;
  r.type = "N";
  r.commandBody = std::move(body);
  return r;
}

// Nothing is escaped here, so the arguments must hold no quotes, ampersands or angle brackets.
// Base64 text has none.
std::string contact(const std::string& imid, const std::string& id, const std::string& data) {
  return "<contact imid=\"" + imid + "\" statusId=\"" + id + "\" data=\"" + data + "\"/>";
}

// The form the data attribute carries: the status as JSON text, its UTF-8 bytes then put into
// Base64.
std::string encoded(const Json& status) {
  return QByteArray::fromStdString(status.dump()).toBase64().toStdString();
}

// Signs in user 10001 before each test. The user stays signed in afterwards, as nothing here
// resets it.
class SetWorkStatusNotifyTest : public ::testing::Test {
 protected:
  SetWorkStatusNotifyTest() {
    User me;
    me.imid = 10001;
    UserManager::instance().current = me;
  }
};

TEST_F(SetWorkStatusNotifyTest, ReadsTheUsersOwnEntries) {
  const Json status{{"statusId", "12"}, {"statusName", "写代码+测试"}, {"defaultSeq", "101"}};
  // The status's text makes a Base64 "+"; a query decoder would hand it over as a blank.
  std::string plusAsBlank = encoded(status);
  // Without a "+" in the encoded text the "plus as blank" case would pass without testing
  // anything.
  ASSERT_NE(plusAsBlank.find('+'), std::string::npos);
  std::replace(plusAsBlank.begin(), plusAsBlank.end(), '+', ' ');
  // An entry counts by its imid, not by its element name: in "own and foreign" the contact of
  // 10002 is dropped, while the status element of 10001 is kept as id 13. Empty data still gives
  // an entry, with its id and an empty name.
  struct Case {
    const char* name;
    std::optional<std::string> body;
    std::vector<std::string> ids;
    std::vector<std::string> names;
  } cases[] = {
      {"no body", std::nullopt, {}, {}},
      {"empty body", "", {}, {}},
      {"no contacts", "<other/>", {}, {}},
      {"a foreign imid",
       "<contacts>" + contact("10002", "12", encoded(status)) + "</contacts>",
       {},
       {}},
      {"own and foreign",
       "<contacts>" + contact("10002", "9", "") + contact("10001", "12", encoded(status)) +
           "<status imid=\"10001\" statusId=\"13\" data=\"\"/></contacts>",
       {"12", "13"},
       {"写代码+测试", ""}},
      {"empty data", "<contacts>" + contact("10001", "5", "") + "</contacts>", {"5"}, {""}},
      {"plus as blank",
       "<contacts>" + contact("10001", "12", plusAsBlank) + "</contacts>",
       {"12"},
       {"写代码+测试"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SetWorkStatusNotify parsed(notify(c.body));
    // The heads are read in each case, also when there is no body at all.
    EXPECT_EQ(parsed.reqType, 2);
    EXPECT_EQ(parsed.opType, 1);
    std::vector<std::string> ids, names;
    for (const auto& item : parsed.workStatusList) {
      ids.push_back(item->statusId);
      names.push_back(item->storedStatusName);
    }
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(names, c.names);
  }
  const SetWorkStatusNotify onlyId(
      notify("<contacts>" + contact("10001", "5", "") + "</contacts>"));
  EXPECT_EQ(onlyId.workStatusList.at(0)->fromApp, "");
}

TEST_F(SetWorkStatusNotifyTest, ReadsSettingsForKindThreeAndMissingHeadsAsZero) {
  // With kind 3 the contacts become settings and the status list stays empty. The second contact
  // has only an imid, so its three fields read as empty texts and the entry is still kept.
  const SetWorkStatusNotify settings(
      notify("<contacts><contact imid=\"10001\" statusId=\"3\" defaultSeq=\"3\" sysSwitch=\"1\"/>"
             "<contact imid=\"10001\"/></contacts>",
             Json{{"req_type", "3"}, {"op_type", "3"}}));
  ASSERT_EQ(settings.settingList.size(), 2u);
  EXPECT_EQ(settings.settingList[0], (systemSettingItem{"3", "3", "1"}));
  EXPECT_EQ(settings.settingList[1], (systemSettingItem{"", "", ""}));
  EXPECT_TRUE(settings.workStatusList.empty());
  const SetWorkStatusNotify bare(notify(std::nullopt, Json::object()));
  EXPECT_EQ(bare.reqType, 0);
  EXPECT_EQ(bare.opType, 0);
}

TEST_F(SetWorkStatusNotifyTest, RefusesWhatDoesNotRead) {
  // Both texts are valid Base64, so those cases get past the decoding and must fail at a later
  // step: one at the JSON parser, the other because an array is no status object.
  const std::string notJson = QByteArray("{oops").toBase64().toStdString();
  const std::string list = QByteArray("[1]").toBase64().toStdString();
  struct Case {
    const char* name;
    BaseResponse response;
  } cases[] = {
      {"head not a number", notify(std::nullopt, Json{{"req_type", "x"}, {"op_type", "1"}})},
      {"body not XML", notify("<contacts>")},
      {"data not Base64", notify("<contacts>" + contact("10001", "1", "!!!") + "</contacts>")},
      {"data not JSON", notify("<contacts>" + contact("10001", "1", notJson) + "</contacts>")},
      {"data not an object", notify("<contacts>" + contact("10001", "1", list) + "</contacts>")},
  };
  for (const auto& c : cases) {
    // Any exception type will do, as the failures come from different steps of the reading.
    EXPECT_ANY_THROW(SetWorkStatusNotify{c.response}) << c.name;
  }
}

TEST_F(SetWorkStatusNotifyTest, TheProcessorFiresOnlyForTheNotify) {
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use(clock);
  EventBus& bus = Api2FrontImpl::getEventBus();
  SetWorkStatusNotifyProcess process(bus);
  int fired = 0;
  auto subscription = bus.on<SetWorkStatusEvent>([&fired](const SetWorkStatusEvent&) { ++fired; });
  // Of the three commands one matches. "state_set" shares the beginning of the notify's name and
  // "other_notify" its ending, so a comparison of only part of the name would raise the count
  // above 1.
  for (const char* command : {"state_set", "state_set_notify", "other_notify"}) {
    bus.fire(BaseWrapperNotifyResponse(notify(std::nullopt, Json{{"req_type", "1"}}, command)));
  }
  // Drains the virtual clock first, so that work the bus may have scheduled is done before the
  // count is read.
  clock.runUntilIdle();
  EXPECT_EQ(fired, 1);
}

}  // namespace
