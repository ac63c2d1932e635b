// The link module's report records: the common head, each record's body,
// the operation record, and how far an upload goes on this client.
#include "app/devices/link/local_log.h"

#include <gtest/gtest.h>

#include "app/devices/link/link_channel.h"
#include "app/devices/link/smart_device_link_command_channel.h"
#include "app/devices/link/tests/device_link_fixture.h"

namespace {

using namespace link_testing;
using device_link::ConfManageOperation;
using device_link::DatamereReportDataBuilder;
using device_link::Global;
using device_link::LocalLogReporter;
using device_link::LocalLogReporterImpl;
using device_link::P2pCmdAlarmReport;

// Returns the top-level keys in iteration order, so comparing the result checks the order of the
// fields as well as their presence. The head's expected list is not alphabetical, so it can match
// only while Json keeps insertion order.
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : object.items()) keys.push_back(k);
  return keys;
}

class LocalLogTest : public DeviceLinkTest {};

TEST_F(LocalLogTest, TheHeadIsCommonAndEachRecordAddsItsBody) {
  // The fraction tells cutting from rounding: 4200000101.9 has to come out as 4200000101, while
  // rounding would give 4200000102.
  Global::deviceUid = 4200000101.9;
  auto click = DatamereReportDataBuilder("a").param("x", 1).build();
  click->prepareContent();
  // Comparing the dumped text fixes the key order and the compact spacing too, not just the
  // values.
  EXPECT_EQ(click->body().dump(),
            R"({"data":{"rep_id":"a","rep_params":{"x":1},"rep_type":"click"}})");
  const Json& head = click->head();
  EXPECT_EQ(keysOf(head),
            (std::vector<std::string>{"action", "user_id", "client_version", "client_platform_id",
                                      "action_time", "apn", "network_type", "corp_id", "app_status",
                                      "visible_ip", "device", "vcode", "inner", "client_type",
                                      "mr_name", "device_name"}));
  EXPECT_EQ(head["action"], "datamere");
  EXPECT_EQ(head["user_id"], 4200000101);  // the device's id cut to an integer
  EXPECT_EQ(head["action_time"], clock.now());
  EXPECT_EQ(head["network_type"], -1);
  EXPECT_EQ(head["device"], "qePad");
  // The identity is the creation time followed by up to four random digits.
  const std::string identity = click->identity();
  const std::string time = std::to_string(clock.now());
  // rfind with position 0 can match only at the start, so this is a starts-with test. It is an
  // ASSERT because the two size checks below mean nothing unless the time really is the prefix.
  ASSERT_EQ(identity.rfind(time, 0), 0u) << identity;
  EXPECT_LE(identity.size(), time.size() + 4);
  // At least one digit must follow the time. With a 13-digit time the identity is therefore 14 to
  // 17 characters long.
  EXPECT_GT(identity.size(), time.size());

  // Without parameters the click record still names them.
  auto bare = DatamereReportDataBuilder("b").build();
  bare->prepareContent();
  EXPECT_EQ(bare->body().dump(), R"({"data":{"rep_id":"b","rep_params":{},"rep_type":"click"}})");

  // A meeting start that timed out: a message, no code and no request; the
  // alarm token goes as it is, the report service files the alarm by it.
  P2pCmdAlarmReport timeout;
  timeout.msg = "start meeting time out";
  timeout.token = "p2p_cmd_alarm";
  timeout.prepareContent();
  EXPECT_EQ(timeout.head()["action"], "common_alarm");
  // The unset respCode and request leave no key behind in alarm_detail.
  EXPECT_EQ(timeout.body().dump(),
            R"({"alarm_name":"p2p_cmd_alarm","alarm_detail":{"type":"command",)"
            R"("msg":"start meeting time out","token":"p2p_cmd_alarm"}})");
  // The opposite case: code and request are set and msg and token are not. The missing msg is left
  // out, but the missing token is written as null, so the optional fields do not all follow one
  // rule.
  P2pCmdAlarmReport failed;
  failed.respCode = 402;
  failed.request = "DeviceEventEntity{...}";
  failed.prepareContent();
  EXPECT_EQ(
      failed.body()["alarm_detail"].dump(),
      R"({"type":"command","resp_code":402,"token":null,"request":"DeviceEventEntity{...}"})");
  // Global is static state that outlives the test, so the uid set above must not leak into the
  // next one.
  Global::reset();
}

TEST_F(LocalLogTest, NetworkNamesAndOperationRecords) {
  // The match is exact and case-sensitive: "WIFI" gives 2 but "wifi" gives -1. UNAVAILABLE is a
  // listed name with its own code 0, distinct from the -1 for an unlisted or absent name.
  const std::pair<std::optional<std::string>, int64_t> names[] = {
      {"NET", 1},         {"WIFI", 2},  {"2G", 3},  {"3G", 4},         {"4G", 5},
      {"UNAVAILABLE", 0}, {"wifi", -1}, {"5G", -1}, {std::nullopt, -1}};
  for (const auto& [name, code] : names)
    EXPECT_EQ(device_link::networkTypeCode(name), code) << name.value_or("<none>");

  ConfManageOperation op;
  op.operationType = "mute";
  op.trigTimeStamp = 1700000000000;
  EXPECT_EQ(op.toJson().dump(), R"({"operation_type":"mute","trig_time_stamp":1700000000000})");
  // The fields are set in the order members, respTime, subType, yet come out as sub_type,
  // resp_time, members: toJson decides the order, not the caller.
  op.members = std::vector<int64_t>{10002};
  op.respTime = 80;
  op.subType = 1;
  EXPECT_EQ(op.toJson().dump(),
            R"({"operation_type":"mute","trig_time_stamp":1700000000000,"sub_type":1,)"
            R"("resp_time":80,"members":[10002]})");
}

TEST_F(LocalLogTest, AnUploadStopsWhereThisClientLacksWhatItNeeds) {
  // One record serves every step of this test, so its identity can be recognised in the log lines
  // at the end.
  auto click = DatamereReportDataBuilder("a").build();
  // A desktop client sends nothing.
  Global::connectDeviceType = device_link::ConnectDeviceType::Client;
  LocalLogReporter::instance().uploadReportWithoutSave(click);
  // The condition never holds, so settle uses up its whole limit. Without this wait the absence
  // checks could pass merely because the upload had not run yet.
  settle([] { return false; }, 20);
  // This has to be checked before the pad's turn, whose failure logs a line containing the same
  // text.
  EXPECT_FALSE(logged("prepare4Report"));
  // A pad stops at the device information, which this client has none of.
  Global::connectDeviceType = device_link::ConnectDeviceType::Pad;
  LocalLogReporter::instance().uploadReportWithoutSave(click);
  settle([] { return false; }, 20);
  EXPECT_TRUE(logged("e [from_front:LOCAL_LOG::LocalLogReporterImpl] prepare4Report failed"));
  // The failed preparation leaves the record without its JSON, and the list upload below depends
  // on that to reach its "reportJson is null" branch.
  EXPECT_EQ(click->reportJson(), "");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(uncaught.empty());

  // The upload takes the last record off the list; nothing unprepared goes.
  std::vector<std::shared_ptr<device_link::LocalLog>> reports;
  // uploadReport removes entries from the caller's own vector, so the vector must outlive the
  // task. That is why each upload is awaited before reports is touched again.
  auto none = start(LocalLogReporterImpl::instance().uploadReport(reports));
  ASSERT_TRUE(settle([&] { return none.isCompleted(); }));
  EXPECT_TRUE(
      logged("e [from_front:LOCAL_LOG::LocalLogReporterImpl] uploadReport::encryptedAndEncodedStr "
             "reports.length < 1"));
  // The unprepared click goes last because the upload takes from the end: {first, click} becomes
  // {first}.
  reports = {DatamereReportDataBuilder("first").build(), click};
  auto one = start(LocalLogReporterImpl::instance().uploadReport(reports));
  ASSERT_TRUE(settle([&] { return one.isCompleted(); }));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(static_cast<device_link::DatamereReport&>(*reports[0]).repId, "first");
  EXPECT_TRUE(logged("w [from_front:LOCAL_LOG::LocalLogReporterImpl] uploadReport::identity=" +
                     click->identity() + ",reportJson="));
  EXPECT_TRUE(
      logged("e [from_front:LOCAL_LOG::LocalLogReporterImpl] uploadReport::reportJson is null"));
  EXPECT_TRUE(server.requests().empty());
  Global::reset();
}

// A client that provides the report hooks: the device information, and a
// "cipher" that the test can see through.
class ProvidingChannel : public device_link::SmartDeviceLinkCommandChannel {
 public:
  using SmartDeviceLinkCommandChannel::SmartDeviceLinkCommandChannel;
  // What decryptReportResponse returns whatever the server sent, so each case can choose the
  // service's answer without a real cipher.
  std::string answer;
  QCoro::Task<std::optional<nlohmann::ordered_json>> getDeviceInfo() override {
    // An empty object is still a value in the optional, which is enough for the preparation to go
    // on. The base class's answer stops it.
    co_return Json::object();
  }
  QCoro::Task<std::string> encryptReportJson(std::string json) override { co_return "enc:" + json; }
  QCoro::Task<std::string> decryptReportResponse(std::string) override { co_return answer; }
};

TEST_F(LocalLogTest, AProvidingClientUploadsAndLogsTheServiceAnswerAsText) {
  auto providing = std::make_shared<ProvidingChannel>(Api2FrontImpl::getEventBus());
  // Replaces the fixture's channel in the shared LinkChannel, so it has to be put back at the end
  // of the test.
  device_link::LinkChannel::getInstance().init(providing);
  server.route("/clientlog/stat", [](auto ex) { ex->respondJson(200, R"({"data":"opaque"})"); });
  Global::connectDeviceType = device_link::ConnectDeviceType::Pad;
  // Success lines are debug lines, which a log sink drops: a success shows
  // as the absence of the error line.
  const struct {
    // errno counts as success both as the number 200 and as the text "200", and an errormsg that
    // is a number is logged as text, 7 as "7".
    const char* answer;
    std::optional<std::string> error;
  } cases[] = {
      {R"({"errno":200,"logid":"L-7"})", std::nullopt},
      {R"({"errno":"200","logid":12})", std::nullopt},
      {R"({"errno":500,"errormsg":"bad sign"})", "LocalLog Report Error: bad sign"},
      {R"({"errno":"413","errormsg":7})", "LocalLog Report Error: 7"},
  };
  for (const auto& c : cases) {
    // Lines and requests of the previous case would otherwise satisfy the wait below or spoil the
    // count of one request.
    logs.clear();
    server.clearRequests();
    providing->answer = c.answer;
    LocalLogReporter::instance().uploadReportWithoutSave(DatamereReportDataBuilder("a").build());
    const std::string decrypted = std::string("w [from_front:LOCAL_LOG::LocalLogReporterImpl] "
                                              "onHttpResponseSuccess::decryptedStr=") + c.answer;
    // This line is logged for successes and errors alike, so it is a point that every case
    // reaches. The error line is looked up straight after with no further wait, so it must be
    // written by the time settle returns.
    ASSERT_TRUE(settle([&] { return logged(decrypted); })) << c.answer;
    ASSERT_EQ(server.requests().size(), 1u);
    // The prefix directly before the opening brace shows that the whole report, head first, went
    // through encryptReportJson.
    EXPECT_NE(server.requests()[0].body.find("enc:{\"head\":{\"action\":\"datamere\""), std::string::npos);
    const auto errorLine = std::find_if(logs.begin(), logs.end(), [](const std::string& line) {
      return line.find("LocalLog Report Error") != std::string::npos;
    });
    if (c.error) {
      ASSERT_NE(errorLine, logs.end()) << c.answer;
      EXPECT_EQ(*errorLine, "e [from_front:LOCAL_LOG::LocalLogReporterImpl] " + *c.error);
    } else {
      // The message is evaluated only when the check fails, which means a line was found, so the
      // end iterator is not dereferenced.
      EXPECT_EQ(errorLine, logs.end()) << *errorLine;
    }
  }
  device_link::LinkChannel::getInstance().init(channel);
  Global::reset();
}

}  // namespace
