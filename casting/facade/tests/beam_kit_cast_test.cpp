#include "casting/facade/beam_kit_cast.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

#include "casting/facade/box_info.h"
#include "casting/facade/http_session_mgr.h"
#include "casting/facade/mqtt_manager.h"
#include "casting/facade/qr_code_image.h"
#include "casting/session/ns_data_factory.h"
#include "casting/session/tests/session_core_fixture.h"
#include "casting/test_tools/box/box_services.h"
#include "casting/test_tools/http/scripted_http_server.h"
#include "platform/defaults/user_defaults.h"

namespace casting::testing {
namespace {

using V = defaults::Value;

struct Calls : BeamKitCastDelegate {
  void beamKitCastSuccessful(const std::string& code) override { lines.push_back("ok " + code); }
  void beamKitCastFailure(const std::string& code, const LinkError& e) override {
    lines.push_back("fail " + code + " " + std::to_string(e.code) + " " + e.errorInfo);
  }
  void beamKitCastDisconnect(const std::string& code, const std::optional<LinkError>& e) override {
    lines.push_back("end " + code + " " + (e ? std::to_string(e->code) : "none"));
  }
  // Log lines come from the session layer's own threads too.
  void beamKitCastLogOutput(const std::string& line, BKLogLevelType level) override {
    std::lock_guard guard(logLock);
    logs.emplace_back(line, level);
  }
  std::pair<std::string, BKLogLevelType> lastLog() {
    std::lock_guard guard(logLock);
    return logs.empty() ? std::pair<std::string, BKLogLevelType>{} : logs.back();
  }
  size_t logCount() {
    std::lock_guard guard(logLock);
    return logs.size();
  }
  std::vector<std::string> lines;
  std::mutex logLock;
  std::vector<std::pair<std::string, BKLogLevelType>> logs;
};

ScriptedHttpReply json(const std::string& body) { return {200, body}; }

std::string boxRow(const std::string& code, const std::string& ip, uint16_t port, const std::string& room) {
  std::string row = R"({"tp_code":")" + code + R"(","port":)" + std::to_string(port) + R"(,"box_status":1)";
  if (!ip.empty()) row += R"(,"lan_ip":")" + ip + "\"";
  if (!room.empty()) row += R"(,"room_name":")" + room + "\"";
  return row + "}";
}

std::string result(const std::vector<std::string>& rows) {
  std::string r = R"({"status":200,"result":[)";
  for (size_t i = 0; i < rows.size(); ++i) r += (i ? "," : "") + rows[i];
  return r + "]}";
}

class BeamKitCastTest : public SessionCoreFixture {
 protected:
  void SetUp() override {
    SessionCoreFixture::SetUp();
    ASSERT_TRUE(server_.listen());
    server_.route("/kornel/devices/tpcode/", [this](const ScriptedHttpRequest& r) {
      lookups_.push_back(r.query.count("tp_code") ? r.query.at("tp_code") : "");
      return reply_;
    });
    server_.route("/trace", [this](const ScriptedHttpRequest& r) {
      if (auto v = parseJsonValue(reinterpret_cast<const uint8_t*>(r.body.data()), r.body.size()))
        traces_.push_back(*v);
      return ScriptedHttpReply{200, "ok", "text/plain"};
    });
    defaults::UserDefaults::standard().set(BKHTTPSessionMgr::kTraceCollectorKey,
                                           "http://127.0.0.1:" + std::to_string(server_.port()) + "/trace");
    defaults::UserDefaults::standard().set(BKHTTPSessionMgr::kHardwareListingKey, "echo 'Processor Name: Chip'");
    auto config = BKCConfig::instance();
    config->serverURL = "127.0.0.1:" + std::to_string(server_.port());
    config->userName = "Lee";
    facade_.initialConfiguration(config);
    facade_.setDelegate(&calls_);
    client_.requestTimeout = std::chrono::milliseconds(400);
  }
  void TearDown() override {
    queue_.advance(std::chrono::milliseconds(2000));
    BKBoxInfoMgr::shared().removeAll();
    auto& prefs = BKPreferencesMgr::shared();
    prefs.serverAddr.reset();
    prefs.userName.reset();
    prefs.traceId.reset();
    SessionCoreFixture::TearDown();
  }
  // Waits for `n` usage records in all.
  bool traces(size_t n) { return pump([&] { return traces_.size() >= n; }); }
  static const V& detail(const V& record, size_t i = 0) { return *record.find("content")->array()->at(i).find("detail"); }
  static std::string data(const V& record, const char* key, size_t i = 0) {
    return detail(record, i).find("data")->find(key)->text();
  }
  MVOfficeIPCastDelegate& sessionReports() { return *entry_.delegate; }

  ScriptedHttpServer server_{queue_};
  ScriptedHttpReply reply_;
  std::vector<std::string> lookups_;
  std::vector<V> traces_;
  MVOfficeIPCast entry_{core_};
  Calls calls_;
  // The client and the remote go first: their threads' last log lines travel
  // through the session, the facade and the delegate, which must still be there.
  BeamKitCast facade_{entry_, client_, remote_};
  BKHTTPSessionMgr client_;
  BKMQTTManager remote_;
};

// Log lines reach the delegate from the session layer's threads; a delegate that has let go
// is freed at once and must get no line after that (ASan reads a late one as freed memory).
TEST_F(BeamKitCastTest, ADelegateThatLetGoGetsNoLogLineAfterwards) {
  std::atomic<bool> stop{false};
  std::thread logging([&] {
    while (!stop) sessionReports().officeIPCastLogOutput("line", 1);
  });
  size_t held = 0;
  for (int i = 0; i < 300; ++i) {
    auto passing = std::make_unique<Calls>();
    facade_.setDelegate(passing.get());
    while (passing->lastLog().first.empty()) std::this_thread::yield();
    held = calls_.logCount();
    facade_.setDelegate(&calls_);
  }
  // The delegate given back gets the lines that follow; the logging thread may not have
  // logged once more yet, so the test waits for one (the ceiling only bounds a failure).
  const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (calls_.logCount() == held && std::chrono::steady_clock::now() < ceiling)
    std::this_thread::yield();
  EXPECT_GT(calls_.logCount(), held);
  stop = true;
  logging.join();
  EXPECT_EQ(calls_.lastLog().first, "line");
}

TEST_F(BeamKitCastTest, ConfigurationIsCopiedWhenGiven) {
  EXPECT_NE(BKCConfig::instance(), BKCConfig::instance());
  EXPECT_EQ(&BeamKitCast::shared(), &BeamKitCast::shared());
  auto& prefs = BKPreferencesMgr::shared();
  const auto before = prefs.serverAddr;
  facade_.initialConfiguration(nullptr);
  EXPECT_EQ(prefs.serverAddr, before);
  EXPECT_EQ(prefs.userName, "Lee");
  // A later change to the same object reaches nothing until it is given again.
  facade_.userConfig()->serverURL = "other.example";
  EXPECT_EQ(prefs.serverAddr, before);
  facade_.resetServerURL(std::string());
  facade_.resetServerURL(std::nullopt);
  EXPECT_EQ(prefs.serverAddr, before);
  facade_.resetServerURL(std::string("cast.example"));
  EXPECT_EQ(prefs.serverAddr, "cast.example");
  EXPECT_EQ(facade_.userConfig()->serverURL, "cast.example");

  facade_.setCastWindowID(7);
  facade_.setRecordFPS(24);
  facade_.setOutputStream(2);
  facade_.setIsHardcode(true);
  EXPECT_EQ(facade_.castWindowID(), 7);
  EXPECT_EQ(facade_.recordFPS(), 24u);
  EXPECT_EQ(facade_.outputStream(), 2u);
  EXPECT_TRUE(facade_.isHardcode());
  EXPECT_EQ(entry_.castWindowId(), 7);
  EXPECT_EQ(entry_.recFps(), 24u);
  EXPECT_EQ(entry_.outStream(), 2u);
  EXPECT_TRUE(entry_.isHardEncoder());
}

TEST_F(BeamKitCastTest, LookupFailuresReachTheDelegateAndTheTraceService) {
  struct Case {
    const char* what;
    ScriptedHttpReply reply;
    std::string line;
  } cases[] = {
      {"code rejected", json(R"({"status":422})"), "fail abc 4045 输入的投屏码有误"},
      {"result not a list", json(R"({"status":200,"result":{}})"), "fail abc 4046 服务器返回值异常"},
      {"timed out", ScriptedHttpReply{200, "", "application/json", false, true}, "fail abc 4201 服务器请求超时"},
      {"server error", ScriptedHttpReply{500, "{}"}, "fail abc 4044 网络异常"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    calls_.lines.clear();
    traces_.clear();
    reply_ = c.reply;
    facade_.startCastWithCode(std::string("abc"));
    ASSERT_TRUE(traces(1));
    EXPECT_EQ(calls_.lines, std::vector<std::string>{c.line});
    const V& d = detail(traces_[0]);
    EXPECT_EQ(d.find("action")->text(), "startScreen");
    EXPECT_EQ(d.find("status")->text(), "0");
    EXPECT_TRUE(d.find("code")->isInt());
    EXPECT_EQ(std::to_string(d.find("code")->intValue()), c.line.substr(9, 4));
    EXPECT_EQ(data(traces_[0], "deviceIp"), "");
    EXPECT_EQ(data(traces_[0], "mode"), "0");
    // The box stays, waiting.
    ASSERT_EQ(BKBoxInfoMgr::shared().arrBoxInfo().size(), 1u);
    EXPECT_EQ(BKBoxInfoMgr::shared().arrBoxInfo()[0]->state, 0u);
  }
  EXPECT_EQ(lookups_.size(), 4u);
}

TEST_F(BeamKitCastTest, MainRepliesThatNameNoUsableBoxStartNothing) {
  struct Case {
    const char* what;
    std::string reply;
    std::string line;
    bool event;  // a usage entry for the box
  } cases[] = {
      {"two boxes", result({boxRow("abc", "127.0.0.5", 1, ""), boxRow("abc", "127.0.0.6", 1, "")}),
       "fail abc 4046 服务器返回值异常", false},
      {"another code", result({boxRow("ABC", "127.0.0.5", 1, "")}),
       "fail abc 4046 服务器返回值异常", false},
      {"no address", result({boxRow("abc", "", 1, "Room A")}),
       "fail abc 4045 输入的投屏码未找到对应的设备", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    calls_.lines.clear();
    traces_.clear();
    reply_ = json(c.reply);
    facade_.startCastWithCode(std::string("abc"));
    ASSERT_TRUE(pump([&] { return !calls_.lines.empty(); }));
    settle();
    EXPECT_EQ(calls_.lines, std::vector<std::string>{c.line});
    EXPECT_FALSE(core_.serviceModel());  // no cast started
    ASSERT_EQ(traces_.size(), c.event ? 1u : 0u);
    if (c.event) {
      EXPECT_EQ(detail(traces_[0]).find("code")->intValue(), 4045);
      EXPECT_EQ(data(traces_[0], "meetingName"), "Room A");
      EXPECT_EQ(BKBoxInfoMgr::shared().arrBoxInfo().at(0)->state, 0u);
    }
  }
  calls_.lines.clear();
  facade_.startCastWithCode(std::string());
  facade_.startCastWithCode(std::nullopt);
  settle();
  EXPECT_EQ(lookups_.size(), 3u);
  EXPECT_TRUE(calls_.lines.empty());
}

// The server's address goes to the session layer as it stands, a host name
// too. The link cannot connect to this one, and the start ends as any start
// whose link fails: with 4001 when its ten seconds are over.
TEST_F(BeamKitCastTest, AnAddressThatIsAHostNameIsCastToAndItsFailureReported) {
  reply_ = json(result({boxRow("abc", "no-such-box.invalid", 52245, "Room A")}));
  facade_.startCastWithCode(std::string("abc"));
  ASSERT_TRUE(traces(1));
  settle();
  ASSERT_TRUE(core_.serviceModel());
  EXPECT_EQ(core_.serviceModel()->ipAddress, "no-such-box.invalid");
  EXPECT_EQ(detail(traces_[0]).find("status")->text(), "1");
  EXPECT_EQ(data(traces_[0], "deviceIp"), "no-such-box.invalid");
  EXPECT_TRUE(calls_.lines.empty());
  queue_.advance(std::chrono::milliseconds(9999));
  settle();
  EXPECT_TRUE(calls_.lines.empty());
  queue_.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(pump([&] { return !calls_.lines.empty(); }));
  EXPECT_EQ(calls_.lines, std::vector<std::string>{"fail abc 4001 投屏超时失败"});
  ASSERT_TRUE(traces(2));
  EXPECT_EQ(detail(traces_[1]).find("code")->intValue(), 4001);
}

// The session layer's reports, for boxes in the list and not.
TEST_F(BeamKitCastTest, SessionReportsBecomePerCodeReports) {
  auto& boxes = BKBoxInfoMgr::shared();
  auto& prefs = BKPreferencesMgr::shared();
  auto add = [&](const std::string& code, const std::string& ip, int64_t tag) {
    auto b = BKBoxInfo::instance();
    b->tpCode = code;
    b->clientIP = ip;
    b->tag = tag;
    boxes.addInfo(b);
    return b;
  };
  // Nothing listens on these: the screen records go nowhere.
  auto main = add("M", "127.0.0.94", 0);
  auto extra = add("E", "127.0.0.95", 1);
  prefs.setRecordID(std::string("KEPT"));
  sessionReports().officeIPCastSuccessful("127.0.0.95");
  EXPECT_EQ(prefs.recordID(), "KEPT");  // an added box keeps the record
  sessionReports().officeIPCastSuccessful("127.0.0.94");
  EXPECT_NE(prefs.recordID(), "KEPT");
  EXPECT_EQ(prefs.recordID().size(), 11u);
  EXPECT_EQ(main->state, 1u);
  sessionReports().officeIPCastSuccessful("127.0.0.99");  // not a box of this cast
  ASSERT_TRUE(traces(2));
  settle();
  EXPECT_EQ(calls_.lines, (std::vector<std::string>{"ok E", "ok M"}));
  ASSERT_EQ(traces_.size(), 2u);
  EXPECT_EQ(detail(traces_[0]).find("action")->text(), "startScreenCall");
  EXPECT_EQ(data(traces_[0], "isMainScreen"), "1");
  EXPECT_EQ(data(traces_[0], "mode"), "1");
  EXPECT_EQ(data(traces_[1], "isMainScreen"), "0");

  // An end taken over counts as a success of its kind; others do not.
  traces_.clear();
  calls_.lines.clear();
  sessionReports().officeIPCastDisconnect("127.0.0.95", LinkError{"NSCocoaErrorDomain", 4704, "被抢占断开"});
  sessionReports().officeIPCastDisconnect("127.0.0.94", LinkError{"NSCocoaErrorDomain", 4703, "接收端主动断开"});
  ASSERT_TRUE(traces(2));
  EXPECT_EQ(calls_.lines, (std::vector<std::string>{"end E 4704", "end M 4703"}));
  EXPECT_EQ(detail(traces_[0]).find("action")->text(), "errorStopCall");
  EXPECT_EQ(detail(traces_[0]).find("status")->text(), "1");
  EXPECT_EQ(detail(traces_[1]).find("status")->text(), "0");
  EXPECT_EQ(detail(traces_[1]).find("msg")->text(), "接收端主动断开");
  EXPECT_TRUE(boxes.arrBoxInfo().empty());

  // A box the session layer holds already, unknown here: it still lets go.
  entry_.addCastWithIPArray({"127.0.0.96"});
  ASSERT_EQ(entry_.allAddIPArray().size(), 1u);
  sessionReports().officeIPCastFailure("127.0.0.96", LinkError{"NSCocoaErrorDomain", 4107, "busy"});
  EXPECT_TRUE(entry_.allAddIPArray().empty());
  EXPECT_EQ(calls_.lines.size(), 2u);

  sessionReports().officeIPCastLogOutput("a line", 3);
  EXPECT_EQ(calls_.lastLog(), (std::pair<std::string, BKLogLevelType>{"a line", kBKLogWarning}));
}

TEST_F(BeamKitCastTest, SystemMirroringStartsOnlyForABoxWithAnAddress) {
  struct Outcome {
    int calls = 0;
    bool ok = true;
    int64_t code = 0;
  };
  auto start = [&](const std::string& reply, Outcome& o) {
    reply_ = json(reply);
    facade_.startAirPlayWithCode(std::string("abc"), [&o](bool ok, const std::optional<LinkError>& e) {
      ++o.calls;
      o.ok = ok;
      o.code = e ? e->code : 0;
    });
    return pump([&] { return o.calls > 0; });
  };
  Outcome none;
  ASSERT_TRUE(start(result({}), none));
  settle();
  EXPECT_EQ(none.code, 4046);
  EXPECT_TRUE(traces_.empty());

  Outcome noAddress;
  ASSERT_TRUE(start(result({boxRow("abc", "", 1, "Room A")}), noAddress));
  ASSERT_TRUE(traces(1));
  EXPECT_EQ(noAddress.code, 4045);
  EXPECT_TRUE(BKBoxInfoMgr::shared().arrBoxInfo().empty());  // removed
  EXPECT_EQ(data(traces_[0], "type"), "0");
  EXPECT_EQ(detail(traces_[0]).find("status")->text(), "0");

  // A box that does not answer: the session layer's failure is handed on once.
  traces_.clear();
  Outcome dead;
  ASSERT_TRUE(start(result({boxRow("abc", "127.0.0.94", 1, "Room A")}), dead));
  settle();
  EXPECT_EQ(dead.calls, 1);
  EXPECT_FALSE(dead.ok);
  EXPECT_NE(dead.code, 0);
  ASSERT_TRUE(traces(1));
  EXPECT_EQ(detail(traces_[0]).find("status")->text(), "1");  // the lookup itself succeeded
  EXPECT_EQ(BKBoxInfoMgr::shared().arrBoxInfo().at(0)->isAirplay, true);

  // A box named by a host name is probed like any other; the probe cannot
  // connect to this one.
  traces_.clear();
  Outcome named;
  ASSERT_TRUE(start(result({boxRow("abc", "no-such-box.invalid", 1, "Room A")}), named));
  EXPECT_EQ(named.code, 4700);
  ASSERT_TRUE(traces(1));
  EXPECT_EQ(detail(traces_[0]).find("status")->text(), "1");

  traces_.clear();
  Outcome stop;
  facade_.stopAirPlay([&](bool ok, const auto&) {
    ++stop.calls;
    stop.ok = ok;
  });
  ASSERT_TRUE(pump([&] { return stop.calls == 1 && traces_.size() == 1; }));
  EXPECT_EQ(detail(traces_[0]).find("action")->text(), "stopScreen");
  EXPECT_EQ(data(traces_[0], "meetingName"), "Room A");
  EXPECT_TRUE(BKBoxInfoMgr::shared().arrBoxInfo().empty());
  EXPECT_FALSE(BKPreferencesMgr::shared().traceId);
  // With no box, the publication still stops, without a usage event.
  traces_.clear();
  facade_.stopAirPlay([&](bool, const auto&) { ++stop.calls; });
  ASSERT_TRUE(pump([&] { return stop.calls == 2; }));
  settle();
  EXPECT_TRUE(traces_.empty());
  facade_.startAirPlayWithCode(std::string(), [&](bool, const auto&) { ADD_FAILURE(); });
}

TEST_F(BeamKitCastTest, BoxStatusAndDirectorySearch) {
  struct Case {
    const char* what;
    ScriptedHttpReply reply;
    bool found;
    int64_t status;
  } cases[] = {
      {"status 0", json(R"({"status":200,"result":[{"tp_code":"abc","box_status":0}]})"), true, 0},
      {"status 2", json(R"({"status":200,"result":[{"tp_code":"abc","box_status":2}]})"), true, 2},
      {"status as text", json(R"({"status":200,"result":[{"tp_code":"abc","box_status":"3"}]})"), true, 3},
      {"status null", json(R"({"status":200,"result":[{"tp_code":"abc","box_status":null}]})"), true, 0},
      {"status not a number", json(R"({"status":200,"result":[{"tp_code":"abc","box_status":[5]}]})"), true, 0},
      {"no status", json(R"({"status":200,"result":[{"tp_code":"abc"}]})"), false, -1},
      {"two boxes", json(R"({"status":200,"result":[{"box_status":1},{"box_status":1}]})"), false, -1},
      {"rejected", json(R"({"status":422})"), false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reply_ = c.reply;
    std::optional<std::pair<bool, int64_t>> got;
    facade_.queryBoxStatusWithCode(std::string("abc"), [&](bool f, int64_t s) { got = {f, s}; });
    ASSERT_TRUE(pump([&] { return got.has_value(); }));
    EXPECT_EQ(*got, std::make_pair(c.found, c.status));
  }
  EXPECT_TRUE(BKBoxInfoMgr::shared().arrBoxInfo().empty());
  std::optional<std::pair<bool, int64_t>> empty;
  facade_.queryBoxStatusWithCode(std::string(), [&](bool f, int64_t s) { empty = {f, s}; });
  EXPECT_EQ(empty, std::make_pair(false, int64_t{-1}));

  ScriptedHttpReply search = json(R"({"status":200,"result":[{"room_name":"Room A"},{"room_name":"Room B"}]})");
  server_.route("/kornel/devices/code/", [&](const ScriptedHttpRequest&) { return search; });
  std::vector<V> rows;
  std::optional<LinkError> error;
  int failures = 0;
  auto fail = [&](const std::optional<LinkError>& e) {
    ++failures;
    error = e;
  };
  facade_.queryScreenBoxInformation(std::string(), [&](const auto&) { ADD_FAILURE(); }, fail);
  EXPECT_EQ(error->code, -1);
  EXPECT_EQ(error->errorInfo, "传入的参数为空");
  facade_.queryScreenBoxInformation(std::string("Room"), [&](const auto& r) { rows = r; }, fail);
  ASSERT_TRUE(pump([&] { return !rows.empty(); }));
  EXPECT_EQ(rows.size(), 2u);
  search = ScriptedHttpReply{500, "{}"};
  facade_.queryScreenBoxInformation(std::string("Room"), [&](const auto&) { ADD_FAILURE(); }, fail);
  ASSERT_TRUE(pump([&] { return failures == 2; }));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, -1011);
}

TEST_F(BeamKitCastTest, TheRemotesQRCodeNeedsTheMainCastRunning) {
  ScriptedHttpReply params = json(
      R"({"status":201,"result":{"mqtt":{"server":"127.0.0.1","port":"1"},)"
      R"("pptserver":{"clientid":"pc-1","username":"u","password":"p","topic":"pc/cmd"},)"
      R"("pptclient":{"topic":"phone/state"},"qrcode":"https://ppt.example/r?id=1"}})");
  server_.route("/kornel/mqtt/client/", [&](const ScriptedHttpRequest&) { return params; });
  struct Result {
    int calls = 0;
    std::optional<BKImage> image;
    std::optional<LinkError> error;
  };
  auto request = [&](BKSize size) {
    Result r;
    facade_.requestQRCodeImageWithSize(
        size,
        [&](const BKImage& i) {
          ++r.calls;
          r.image = i;
        },
        [&](const std::optional<LinkError>& e) {
          ++r.calls;
          r.error = e;
        });
    EXPECT_TRUE(pump([&] { return r.calls > 0; }));
    return r;
  };
  // No cast: the parameters are kept, the code is refused.
  Result idle = request({0, 0});
  ASSERT_TRUE(idle.error);
  EXPECT_EQ(idle.error->code, 4200);
  EXPECT_EQ(idle.error->errorInfo, "未连接投屏");
  EXPECT_EQ(remote_.host, "127.0.0.1");
  EXPECT_EQ(remote_.port, 1);
  EXPECT_EQ(remote_.clientid, "pc-1");
  EXPECT_EQ(remote_.topic, "pc/cmd");
  EXPECT_EQ(remote_.mobileTopic, "phone/state");

  auto box = BKBoxInfo::instance();
  box->clientIP = "127.0.0.1";
  box->state = 1;
  BKBoxInfoMgr::shared().addInfo(box);
  Result shown = request({0, 0});
  ASSERT_TRUE(shown.image);
  // The very code of the remote's address with the box's appended.
  auto expected = QRCodeImageWithMessageString("https://ppt.example/r?id=1?boxip=127.0.0.1", BKTextEncoding::utf8, 4,
                                               {200, 200});
  EXPECT_EQ(shown.image->width, 200);
  EXPECT_EQ(shown.image->pixels, expected->pixels);
  EXPECT_EQ(request({120, 0}).error->errorInfo, "服务器返回值有误");  // no picture fits
  remote_.disconnect();

  params = json(R"({"status":201,"result":{"qrcode":""}})");
  EXPECT_EQ(request({100, 100}).error->errorInfo, "服务器返回二维码值为空");
  params = json(R"({"status":200,"result":{}})");
  EXPECT_EQ(request({100, 100}).error->errorInfo, "服务器返回值有误");
}

TEST_F(BeamKitCastTest, RemoteCommandsReachTheHandlerOnTheMainQueue) {
  std::vector<std::string> seen;
  facade_.setPPTControlCallback([&](const V& c) { seen.push_back(c.find("data")->text()); });
  ASSERT_TRUE(remote_.callback.load());
  V play = V::dict();
  play.set("type", int64_t{2});
  play.set("data", "play");
  remote_.callback.load()(play);
  BeamKitCast::processNetworkrRequestCallback(V("not a dictionary"));
  EXPECT_TRUE(seen.empty());  // not before the main queue's turn
  queue_.drain();
  EXPECT_EQ(seen, std::vector<std::string>{"play"});
  // A missing command is a console line, not one for the delegate.
  const size_t logs = calls_.logCount();
  ::testing::internal::CaptureStderr();
  facade_.processNetworkrRequest(std::nullopt);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("PPTCallback dicInfo is nil\n"), std::string::npos);
  EXPECT_EQ(calls_.logCount(), logs);
  V close = play;
  close.set("data", "close");
  facade_.processNetworkrRequest(close);
  EXPECT_EQ(seen.back(), "close");
  // Clearing the handler keeps the hook; commands find no handler.
  facade_.setPPTControlCallback(nullptr);
  BeamKitCast::processNetworkrRequestCallback(play);
  queue_.drain();
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(BeamKitCastTest, ACastByCodeToAMainBoxAndAnAddedOne) {
  box::ScriptedBox mainBox(queue_, {"127.0.0.92"});
  ASSERT_TRUE(mainBox.start());
  box::BoxServiceSettings site;
  site.recordSite = true;
  site.host = "127.0.0.92";
  box::BoxServices mainSite(queue_, site);
  site.host = "127.0.0.93";
  box::BoxServices addedSite(queue_, site);
  // Port 50102 is the box's own; another process's socket that drew it as an
  // ephemeral port on the wildcard address holds it for a moment.
  auto startSoon = [](box::BoxServices& services) {
    for (int attempt = 0; attempt < 40; ++attempt) {
      if (services.start()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  if (!startSoon(mainSite) || !startSoon(addedSite)) GTEST_SKIP() << "port 50102 stays taken";
  auto bodyOf = [](const ScriptedHttpRequest& r) {
    return parseJsonValue(reinterpret_cast<const uint8_t*>(r.body.data()), r.body.size()).value_or(V());
  };

  reply_ = json(result({boxRow("A1", "127.0.0.92", mainBox.port(), "Room A")}));
  facade_.startCastWithCode(std::string("A1"));
  confirm();
  ASSERT_TRUE(pump([&] { return !calls_.lines.empty(); }));
  EXPECT_EQ(calls_.lines, std::vector<std::string>{"ok A1"});
  const std::string traceId = BKPreferencesMgr::shared().traceId.value_or("");
  EXPECT_TRUE(std::regex_match(traceId, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
      << traceId;
  ASSERT_TRUE(pump([&] { return mainSite.records().size() == 2; }));
  for (const auto& r : mainSite.records()) {
    const V body = bodyOf(r);
    if (r.path == "/kornel/tracking") {
      EXPECT_EQ(body.find("traceId")->text(), traceId);
    } else {
      EXPECT_EQ(r.path, "/kornel/screen-record");
      EXPECT_EQ(body.find("is_main")->text(), "1");
      EXPECT_EQ(body.find("category")->text(), "1");
      EXPECT_EQ(body.find("tp_code")->text(), "A1");
      EXPECT_EQ(body.find("username")->text(), "Lee");
    }
  }
  ASSERT_TRUE(traces(2));
  EXPECT_EQ(detail(traces_[0]).find("action")->text(), "startScreen");
  EXPECT_EQ(detail(traces_[0]).find("status")->text(), "1");
  EXPECT_EQ(data(traces_[0], "deviceIp"), "127.0.0.92");
  EXPECT_EQ(detail(traces_[1]).find("action")->text(), "startScreenCall");
  EXPECT_EQ(traces_[1].find("traceId")->text(), traceId);
  EXPECT_EQ(traces_[1].find("userName")->text(), "Lee");

  // Two more codes, one of them with no address; the known one is asked again.
  traces_.clear();
  calls_.lines.clear();
  reply_ = json(result({boxRow("B2", "127.0.0.93", 7000, "Room B"), boxRow("C3", "", 0, "")}));
  facade_.addCastWithCodeArray(std::vector<std::string>{"A1", "B2", "C3"});
  ASSERT_TRUE(traces(1));
  EXPECT_EQ(lookups_.back(), "A1,B2,C3");
  EXPECT_EQ(BKBoxInfoMgr::shared().findBoxInfoByCode("C3")->tag, 2);
  EXPECT_EQ(calls_.lines, std::vector<std::string>{"fail C3 4045 输入的投屏码未找到对应的设备"});
  ASSERT_EQ(traces_[0].find("content")->array()->size(), 2u);
  EXPECT_EQ(data(traces_[0], "isMainScreen", 0), "1");
  EXPECT_EQ(data(traces_[0], "mode", 1), "1");
  EXPECT_EQ(detail(traces_[0], 1).find("code")->intValue(), 4045);
  EXPECT_EQ(entry_.allAddIPArray(), (std::vector<std::string>{"127.0.0.92", "127.0.0.93"}));
  tool_.remoteDeviceCastUpdateState(2, 200, "127.0.0.93");
  EXPECT_EQ(calls_.lines.back(), "ok B2");
  ASSERT_TRUE(pump([&] { return addedSite.records().size() == 2; }));
  for (const auto& r : addedSite.records())
    if (r.path == "/kornel/screen-record") {
      EXPECT_EQ(bodyOf(r).find("category")->text(), "2");
      EXPECT_EQ(bodyOf(r).find("is_main")->text(), "0");
    }

  // A code without an address leaves at once.
  facade_.removeCastWithCodeArray(std::vector<std::string>{"C3", "Z9"});
  EXPECT_EQ(BKBoxInfoMgr::shared().arrBoxInfo().size(), 2u);

  settle();
  traces_.clear();
  calls_.lines.clear();
  facade_.stopAllCast();
  // A start trace of the added box may still arrive late: the stop is the one to read.
  const auto isStop = [](const V& t) { return detail(t).find("action")->text() == "stopScreen"; };
  ASSERT_TRUE(pump([&] { return std::any_of(traces_.begin(), traces_.end(), isStop); }));
  settle();
  const V& stop = *std::find_if(traces_.begin(), traces_.end(), isStop);
  EXPECT_EQ(data(stop, "meetingName"), "Room A;Room B;");
  EXPECT_EQ(data(stop, "deviceIp"), "127.0.0.92;127.0.0.93;");
  EXPECT_EQ(data(stop, "mode"), "1");
  EXPECT_EQ(stop.find("traceId")->text(), traceId);
  EXPECT_FALSE(BKPreferencesMgr::shared().traceId);
  EXPECT_TRUE(BKBoxInfoMgr::shared().arrBoxInfo().empty());
  // The session layer ends the main box as it stops: the delegate hears that
  // end, with its usage entry in the cast's trace; the added box's later end
  // finds no record.
  EXPECT_EQ(calls_.lines, std::vector<std::string>{"end A1 none"});
  const auto isMainEnd = [](const V& t) {
    return detail(t).find("action")->text() == "stopScreenCall";
  };
  const auto mainEnd = std::find_if(traces_.begin(), traces_.end(), isMainEnd);
  ASSERT_NE(mainEnd, traces_.end());
  EXPECT_EQ(data(*mainEnd, "deviceIp"), "127.0.0.92");
  EXPECT_EQ(data(*mainEnd, "isMainScreen"), "0");
  EXPECT_EQ(mainEnd->find("traceId")->text(), traceId);
  EXPECT_EQ(std::count_if(traces_.begin(), traces_.end(), isMainEnd), 1);
  sessionReports().officeIPCastDisconnect("127.0.0.93", std::nullopt);
  sessionReports().officeIPCastDisconnect("127.0.0.92",
                                          LinkError{"NSCocoaErrorDomain", 4705, "异常断开"});
  EXPECT_EQ(calls_.lines.size(), 1u) << calls_.lines.back();
}

}  // namespace
}  // namespace casting::testing
