/*
 * Drives the facade's HTTP manager against scripted servers on loopback and checks both what it
 * sends and which block it calls with what. Requests are started on the test's thread, and the
 * test then runs the main queue until a callback or a recorded request shows the outcome. Server
 * address, user name, interface name and listing command come from process-wide preferences,
 * defaults or environment variables, so tests set them before the call that reads them. Later
 * tests cover the host facts that go into reports: the hardware listing, IPv4 addresses and model
 * name. Those need no server and use shell commands or hand-built data in place of the real
 * machine.
 */
#include "casting/facade/http_session_mgr.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "casting/facade/box_info.h"
#include "casting/facade/tests/log_tail.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/ip_convert_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"
#include "casting/session/tests/session_fixture.h"
#include "casting/test_tools/http/scripted_http_server.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/queue.h"

namespace casting {
namespace {

using testing::ScriptedHttpReply;
using testing::ScriptedHttpRequest;
using testing::ScriptedHttpServer;

// Points the shared preferences at a fresh loopback server for each test and clears the address
// again afterwards, since the preferences outlive the fixture.
class HttpSessionMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.listen());
    BKPreferencesMgr::shared().serverAddr = "127.0.0.1:" + std::to_string(server_.port());
    // Short enough that the timed-out reply ends well inside the 5000 ms that pump waits.
    mgr_.requestTimeout = std::chrono::milliseconds(400);
  }
  void TearDown() override { BKPreferencesMgr::shared().serverAddr.reset(); }
  // Runs the main queue until the condition holds and gives false if 5 seconds pass first.
  // Callbacks arrive on this queue, so a plain sleep would never let them run.
  bool pump(const std::function<bool()>& done) {
    return queue_.runUntil(done, dispatch::Millis(5000));
  }

  // Order matters: the server takes the queue by reference, so the queue must be built before it.
  // Members are destroyed in reverse, so the manager goes first, while the queue and the server
  // still exist.
  testing::DefaultsDirectory defaults_;
  dispatch::Queue queue_{"main"};
  dispatch::ScopedMainQueue main_{queue_};
  ScriptedHttpServer server_{queue_};
  BKHTTPSessionMgr mgr_;
};

TEST_F(HttpSessionMgrTest, ClientsGetTheSchemeAndTheFixedHeaders) {
  auto& prefs = BKPreferencesMgr::shared();
  for (auto [addr, base] : {std::pair{"cast.example", "http://cast.example/"},
                            std::pair{"https://cast.example/api", "https://cast.example/api/"},
                            std::pair{"http://cast.example/", "http://cast.example/"},
                            // The scheme in capitals is still the scheme.
                            std::pair{"HTTPS://box.example", "HTTPS://box.example/"},
                            std::pair{"Http://box.example:8080", "Http://box.example:8080/"}}) {
    prefs.serverAddr = addr;
    auto c = mgr_.newClient();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->baseUrl, base);
    ASSERT_EQ(c->headers.size(), 3u);
    EXPECT_EQ(c->headers[0], (std::pair<std::string, std::string>{"Appname", "beamkitsdk"}));
    EXPECT_EQ(c->headers[2], (std::pair<std::string, std::string>{"Platform", "Mac"}));
    // The middle header is the current time in seconds; two seconds of slack cover a tick between
    // building and checking.
    EXPECT_NEAR(std::stol(c->headers[1].second), static_cast<long>(std::time(nullptr)), 2);
  }
  // A client built from an explicit address carries a different Appname from the one built from
  // the preferences.
  EXPECT_EQ(mgr_.newClientWithUrl("http://box:50102").headers[0].second, "beamkit");
  prefs.serverAddr = "";
  EXPECT_FALSE(mgr_.newClient());
}

TEST_F(HttpSessionMgrTest, EveryRequestNamesTheLanguagesAndTheClient) {
  // Each language weighs 0.1 less than the one before, and the list stops at six: from seven
  // locales "es" is last with 0.5 and "ja" is dropped. Encoding and modifier suffixes go, and the
  // underscore becomes a hyphen, so "de_DE.UTF-8@euro" gives "de-DE". The "C" locale counts as
  // "en".
  struct Case {
    const char* locale;
    const char* header;
  } cases[] = {
      {"zh_CN:en_US.UTF-8:fr:de:it:es:ja",
       "zh-CN;q=1, en-US;q=0.9, fr;q=0.8, de;q=0.7, it;q=0.6, es;q=0.5"},
      {"de_DE.UTF-8@euro", "de-DE;q=1"},
      {"C", "en;q=1"},
  };
  const char* saved = std::getenv("LANGUAGE");
  // Copied at once, because the pointer from getenv may no longer hold the old value after setenv.
  // LANGUAGE and the bundle facts belong to the whole process and are put back at the end.
  const std::string before = saved ? saved : "";
  const BundleInfo bundle = NXCastFoundationTool::bundleInfo();
  NXCastFoundationTool::setBundleInfo({"com.example.cast", "4.2.1", "Cast"});
  const std::string agent = std::string(program_invocation_short_name) + "/4.2.1 (Mac OS X " +
                            NXCastFoundationTool::getSystemVersion().value_or("") + ")";
  server_.route("/kornel/devices/tpcode/", [](const ScriptedHttpRequest&) {
    return ScriptedHttpReply{200, R"({"status":200,"result":[]})"};
  });
  server_.route("/kornel/mqtt/client/", [](const ScriptedHttpRequest&) {
    return ScriptedHttpReply{200, R"({"status":201,"result":{}})"};
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    setenv("LANGUAGE", c.locale, 1);
    // Either block ends the wait, as only the request headers matter here, not the outcome.
    bool looked = false, fetched = false;
    mgr_.getScreenBoxInfo(
        "A1", [&](auto&) { looked = true; }, [&](int64_t) { looked = true; });
    mgr_.getMQTTInfo([&](auto&) { fetched = true; }, [&](auto) { fetched = true; });
    ASSERT_TRUE(pump([&] { return looked && fetched; }));
    const auto& requests = server_.requests();
    ASSERT_GE(requests.size(), 2u);
    // The server keeps requests from earlier rounds, so only the last two belong to this locale.
    // Their order is left open, which is why both are checked for the same values.
    for (size_t i = requests.size() - 2; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].headers.at("accept-language"), c.header) << requests[i].method;
      EXPECT_EQ(requests[i].headers.at("user-agent"), agent) << requests[i].method;
    }
  }
  if (saved)
    setenv("LANGUAGE", before.c_str(), 1);
  else
    unsetenv("LANGUAGE");
  NXCastFoundationTool::setBundleInfo(bundle);
}

TEST_F(HttpSessionMgrTest, BoxLookupRepliesGiveTheirReasons) {
  // Reason 1 is the body's status 422, 2 a JSON body of the wrong shape or with another status, 3
  // a timeout, and 4 an HTTP error or a body that is not JSON. The HTTP status wins over the body:
  // a 500 whose body says 200 still gives 4.
  struct Case {
    const char* name;
    ScriptedHttpReply reply;
    int64_t reason;  // 0: success
  } cases[] = {
      {"found", {200, R"({"status":200,"result":[{"tp_code":"Ab+1","lan_ip":"10.0.0.5"}]})"}, 0},
      {"status as text", {200, R"({"status":"200","result":[]})"}, 0},
      {"unknown code", {200, R"({"status":422,"result":null})"}, 1},
      {"object result", {200, R"({"status":200,"result":{"tp_code":"x"}})"}, 2},
      {"not an object", {200, R"([1,2])"}, 2},
      {"other status", {200, R"({"status":500})"}, 2},
      {"http error", {500, R"({"status":200,"result":[]})"}, 4},
      {"not json", {200, "hello", "text/plain"}, 4},
      {"timed out", {200, "", "application/json", false, true}, 3},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler holds c by reference, so each round must finish before the loop moves on; the
    // pump below sees to that.
    server_.route("/kornel/devices/tpcode/", [&](const ScriptedHttpRequest&) { return c.reply; });
    // Starts at a value no outcome uses, because 0 already stands for success; likewise 99 rows
    // cannot be mistaken for an empty result.
    int64_t reason = -1;
    size_t rows = 99;
    mgr_.getScreenBoxInfo(
        "Ab+1",
        [&](const defaults::Value::Array& a) {
          EXPECT_TRUE(queue_.isCurrent());
          reason = 0;
          rows = a.size();
        },
        [&](int64_t r) { reason = r; });
    ASSERT_TRUE(pump([&] { return reason != -1; }));
    EXPECT_EQ(reason, c.reason);
    if (c.reason == 0 && std::string(c.name) == "found") EXPECT_EQ(rows, 1u);
  }
  // The plus sign has to survive the trip through the query string; sent unescaped, it could be
  // read as a space.
  const auto& q = server_.requests().front();
  EXPECT_EQ(q.method, "GET");
  EXPECT_EQ(q.query.at("tp_code"), "Ab+1");
  EXPECT_EQ(q.headers.at("appname"), "beamkitsdk");
  EXPECT_EQ(q.headers.at("platform"), "Mac");
}

TEST_F(HttpSessionMgrTest, NothingIsSentWithoutACodeOrAServer) {
  bool called = false;
  mgr_.getScreenBoxInfo(
      "", [&](auto&) { called = true; }, [&](int64_t) { called = true; });
  mgr_.queryScreenBoxInformation(
      "", [&](auto&) { called = true; }, [&](auto) { called = true; });
  // The condition never holds, so this runs the queue for the full 100 ms and gives a stray
  // callback the chance to show itself.
  queue_.runUntil([] { return false; }, dispatch::Millis(100));
  EXPECT_FALSE(called);
  // Without a server the look-up sends nothing and calls neither block; the
  // search still ends with a failure carrying nothing. Both log their input.
  casting::testing::LogTail log;
  BKPreferencesMgr::shared().serverAddr.reset();
  mgr_.getScreenBoxInfo(
      "abc", [&](auto&) { called = true; }, [&](int64_t) { called = true; });
  bool searchFailed = false;
  mgr_.queryScreenBoxInformation(
      "abc", [&](auto&) { called = true; },
      [&](std::optional<BKHttpError> e) {
        EXPECT_FALSE(e);
        searchFailed = true;
      });
  ASSERT_TRUE(pump([&] { return searchFailed; }));
  queue_.runUntil([] { return false; }, dispatch::Millis(100));
  EXPECT_FALSE(called);
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(log.has("getScreenBoxInfo code:abc\n")) << log.text();
  EXPECT_TRUE(log.has("queryScreenBoxInformation input:abc\n")) << log.text();
}

TEST_F(HttpSessionMgrTest, SearchPassesTheRowsOnOrFails) {
  // The query holds characters with a meaning in a URL: unescaped, "&" would begin another
  // parameter and "#" would cut off the rest. Any other query gets HTTP 200 with status 404 in the
  // body, which must count as a failure.
  server_.route("/kornel/devices/code/", [](const ScriptedHttpRequest& r) {
    if (r.query.at("q") == "R&D #1")
      return ScriptedHttpReply{200, R"({"status":200,"result":[{},{}]})"};
    return ScriptedHttpReply{200, R"({"status":404})"};
  });
  for (auto [query, rows] : {std::pair{"R&D #1", 2}, std::pair{"other", -1}}) {
    // -2 means still waiting and -1 failed, so both stay apart from a row count of zero.
    int got = -2;
    mgr_.queryScreenBoxInformation(
        query, [&](const defaults::Value::Array& a) { got = static_cast<int>(a.size()); },
        [&](std::optional<BKHttpError> e) {
          // The HTTP exchange itself went well, so the failure block gets no error object.
          EXPECT_FALSE(e);
          got = -1;
        });
    ASSERT_TRUE(pump([&] { return got != -2; }));
    EXPECT_EQ(got, rows);
  }
}

TEST_F(HttpSessionMgrTest, RemoteParametersNeedStatus201) {
  defaults::UserDefaults::standard().set(NXIpConvertTool::kInterfaceNameKey, "lo");
  std::string body;
  int64_t status = 201;
  // The handler reads status by reference when a request arrives, so one route serves both rounds.
  server_.route("/kornel/mqtt/client/", [&](const ScriptedHttpRequest&) {
    return ScriptedHttpReply{200, formatText(R"({"status":%lld,"result":{"qrcode":"http://r"}})",
                                             static_cast<long long>(status))};
  });
  // 200, which the box look-up takes as success, is a failure here; only 201 hands the result on.
  for (int64_t s : {int64_t{201}, int64_t{200}}) {
    status = s;
    int outcome = 0;
    mgr_.getMQTTInfo(
        [&](const defaults::Value& r) {
          EXPECT_EQ(r.find("qrcode")->text(), "http://r");
          outcome = 1;
        },
        [&](std::optional<BKHttpError> e) {
          EXPECT_FALSE(e);
          outcome = 2;
        });
    ASSERT_TRUE(pump([&] { return outcome != 0; }));
    EXPECT_EQ(outcome, s == 201 ? 1 : 2);
  }
  EXPECT_EQ(server_.requests().back().method, "POST");
  // Unlike the box look-up, this request goes out without the Appname header.
  EXPECT_EQ(server_.requests().back().headers.count("appname"), 0u);
}

// The box's report service on port 50102 stands at the box's address, or
// its name.
TEST_F(HttpSessionMgrTest, BoxReportsGoToPort50102OfTheBoxsAddressOrName) {
  ScriptedHttpServer box(queue_);
  ScriptedHttpServer named(queue_);
  const std::string ip = "127.0.0.71";
  // 50102 lies in the system's range of ports for outgoing connections, so a
  // connection of another test running beside this one may hold it for a while:
  // wait for it to be let go before giving up.
  const auto listenOnTheReportPort = [](ScriptedHttpServer& server, const std::string& host) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server.listen(host, BKHTTPSessionMgr::kBoxReportPort)) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  };
  // A port held by some other process says nothing about the manager, so the test is skipped
  // rather than failed.
  if (!listenOnTheReportPort(box, ip)) GTEST_SKIP() << "port 50102 is taken on " << ip;
  if (!listenOnTheReportPort(named, "127.0.0.1")) GTEST_SKIP() << "port 50102 is taken on 127.0.0.1";
  int replies = 0;
  for (ScriptedHttpServer* server : {&box, &named})
    for (const char* path : {"/kornel/tracking", "/kornel/screen-record"})
      server->route(path, [&](const ScriptedHttpRequest& r) {
        ++replies;
        EXPECT_EQ(r.method, "POST");
        return ScriptedHttpReply{200, "{}"};
      });
  casting::testing::LogTail log;
  // With no user name stored, the reports must fall back to "unknown", as checked below.
  BKPreferencesMgr::shared().userName.reset();
  // A missing trace id is still reported, as an empty text.
  mgr_.reportTraceID(std::nullopt, ip);
  mgr_.reportScreenRecord("1", ip, "Ab12", 1);
  mgr_.reportTraceID("t", "localhost");
  mgr_.reportScreenRecord("2", "localhost", "Cd34", 0);
  // Addresses that would move the request to another host, port or path.
  const std::vector<std::string> unsafe = {"x@127.0.0.71",       "127.0.0.71:50102/x#",
                                           "127.0.0.71:50102?q", "127.0.0.71 ",
                                           "127.0.0.71\r\nHost:a", std::string("127.0.0.71\0", 11)};
  // Both reports are tried with each address. The last entry is built with an explicit length of
  // 11, ten characters and the NUL, since a bare literal would end before the NUL and look like
  // the valid address.
  for (const std::string& address : unsafe) {
    mgr_.reportTraceID("t", address);
    mgr_.reportScreenRecord("1", address, "Ab12", 1);
  }
  // Two servers with two reports each make four replies. The waits that follow let any further
  // request arrive before the exact counts are checked.
  ASSERT_TRUE(pump([&] { return replies == 4; }));
  mgr_.waitForRequests();
  queue_.runUntil([] { return false; }, dispatch::Millis(100));
  const std::string lines = log.text();
  size_t refused = 0;
  // Counts occurrences by searching again one character past each hit.
  for (size_t at = lines.find("unsafe box address refused"); at != std::string::npos;
       at = lines.find("unsafe box address refused", at + 1))
    ++refused;
  // Each address is refused once per report, so six addresses give twelve lines.
  EXPECT_EQ(refused, 2 * unsafe.size()) << lines;
  ASSERT_EQ(box.requests().size(), 2u);
  ASSERT_EQ(named.requests().size(), 2u);
  for (const auto& r : box.requests()) {
    auto body = parseJsonValue(reinterpret_cast<const uint8_t*>(r.body.data()), r.body.size());
    ASSERT_TRUE(body && body->isDict()) << r.body;
    if (r.path == "/kornel/tracking") {
      EXPECT_EQ(body->find("traceId")->text(), "");
      EXPECT_EQ(body->find("userName")->text(), "unknown");
      EXPECT_EQ(body->find("type")->text(), "mac");
    } else {
      EXPECT_EQ(body->find("username")->text(), "unknown");
      EXPECT_EQ(body->find("is_main")->text(), "1");
      // The category travels as a JSON integer, while is_main beside it is text.
      EXPECT_TRUE(body->find("client_category")->isInt());
      EXPECT_EQ(body->find("record_id")->text(), BKPreferencesMgr::shared().recordID());
      EXPECT_EQ(body->find("tp_code")->text(), "Ab12");
    }
  }
  for (const auto& r : named.requests()) {
    auto body = parseJsonValue(reinterpret_cast<const uint8_t*>(r.body.data()), r.body.size());
    ASSERT_TRUE(body && body->isDict()) << r.body;
    if (r.path == "/kornel/tracking") {
      EXPECT_EQ(body->find("traceId")->text(), "t");
    } else {
      EXPECT_EQ(body->find("is_main")->text(), "0");
      EXPECT_EQ(body->find("tp_code")->text(), "Cd34");
    }
  }
}

TEST_F(HttpSessionMgrTest, TraceBatchesGoToTheCollectorWithTheHostFacts) {
  {
    // Without a collector address the post is made all the same and fails.
    casting::testing::LogTail log;
    mgr_.reportTraceData(defaults::Value::dict());
    // This post has no callback to pump for, so the test waits for the request to end and reads
    // the outcome from the log.
    mgr_.waitForRequests();
    EXPECT_TRUE(log.has("reportTraceData traceData=")) << log.text();
    EXPECT_TRUE(log.has("reportTraceData error:")) << log.text();
    EXPECT_TRUE(server_.requests().empty());
  }
  defaults::UserDefaults::standard().set(BKHTTPSessionMgr::kTraceCollectorKey,
                                         "http://127.0.0.1:" + std::to_string(server_.port()));
  // The listing is a shell command taken from the defaults; an echo keeps the test independent of
  // the machine it runs on.
  defaults::UserDefaults::standard().set(BKHTTPSessionMgr::kHardwareListingKey,
                                         "echo 'Processor Name: Chip'");
  server_.route("/", [](const ScriptedHttpRequest&) {
    return ScriptedHttpReply{200, "ok", "text/plain"};
  });
  // A missing batch posts nothing: after the real batch and another 100 ms, the server must have
  // seen exactly one request.
  mgr_.reportTraceData(std::nullopt);
  defaults::Value batch = defaults::Value::dict();
  batch.set("traceId", "T1");
  mgr_.reportTraceData(batch);
  ASSERT_TRUE(pump([&] { return !server_.requests().empty(); }));
  queue_.runUntil([] { return false; }, dispatch::Millis(100));
  ASSERT_EQ(server_.requests().size(), 1u);
  const auto& r = server_.requests()[0];
  EXPECT_EQ(r.method, "POST");
  auto body = parseJsonValue(reinterpret_cast<const uint8_t*>(r.body.data()), r.body.size());
  ASSERT_TRUE(body && body->find("ext"));
  EXPECT_EQ(body->find("traceId")->text(), "T1");
  // The host facts are added under "ext", while the batch's own keys stay at the top level.
  for (const char* key : {"ip", "sdkVersion", "osInfo", "deviceTypeDetail", "cpuType"})
    EXPECT_TRUE(body->find("ext")->find(key)) << key;
  EXPECT_EQ(body->find("ext")->find("sdkVersion")->text(), "2.5.3;2.5.8");
}

// A hardware listing that notes each of its runs in a file of its own.
struct CountedListing {
  // The command first appends "run" to the count file, then runs the extra shell text in before,
  // then prints the labels. The process id in the file name keeps test processes running side by
  // side apart, and a leftover file is removed so that counting starts from nothing.
  CountedListing(const std::string& name, const std::string& before)
      : count(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    std::filesystem::remove(count);
    defaults::UserDefaults::standard().set(
        BKHTTPSessionMgr::kHardwareListingKey,
        "echo run >> '" + count.string() + "'; " + before +
            "printf 'Processor Name: Chip\\nProcessor Speed: 3 GHz\\n'");
  }
  ~CountedListing() { std::filesystem::remove(count); }
  // Gives one "run" line per run, and an empty text if the command never ran.
  std::string runs() const {
    std::ifstream in(count);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::filesystem::path count;
};

// Labels are found on indented lines, and a label with no value still gets an entry with an empty
// text. In the last listing, the tab after "Processor Name:" is the one character skipped, which
// leaves " 2 Cores"; in "Model Identifier:x" the x is skipped, which leaves nothing.
TEST(HardwareListingTest, ReadsTheThreeLabelsAndRunsOnce) {
  testing::DefaultsDirectory defaults;
  auto info = BKHTTPSessionMgr::parseHardwareListing(
      "Hardware:\n\n  Hardware Overview:\n\tModel Identifier: MacBookPro16,1\n"
      "      Processor Name: 8-Core Intel Core i9\n      Processor Speed:\n");
  EXPECT_EQ(info, (BKHTTPSessionMgr::HardwareInfo{{"Model Identifier", "MacBookPro16,1"},
                                                  {"Processor Name", "8-Core Intel Core i9"},
                                                  {"Processor Speed", ""}}));
  EXPECT_TRUE(BKHTTPSessionMgr::parseHardwareListing("nothing here").empty());
  // After the label and one character the value stands as the line has it;
  // only the line's own ends are trimmed.
  EXPECT_EQ(BKHTTPSessionMgr::parseHardwareListing(
                "  Processor Name:\t 2 Cores \t\nModel Identifier:x\nProcessor Speed: \n"),
            (BKHTTPSessionMgr::HardwareInfo{{"Model Identifier", ""},
                                            {"Processor Name", " 2 Cores"},
                                            {"Processor Speed", ""}}));
  // An empty command yields no task at all.
  EXPECT_FALSE(BKHTTPSessionMgr::buildSHTask(""));

  CountedListing listing("listing", "");
  BKHTTPSessionMgr mgr;
  // The speed comes before the name. The query after it must be answered from the kept result, so
  // the count file holds a single line.
  EXPECT_EQ(mgr.getProcessorName(), "3 GHz Chip");
  EXPECT_EQ(mgr.getHardwareInfo().size(), 2u);
  EXPECT_EQ(listing.runs(), "run\n");
}

// The reports build their bodies on their callers' threads: two that need
// the hardware facts first at once get them from one run of the listing.
TEST(HardwareListingTest, CallersOnTwoThreadsShareOneRun) {
  testing::DefaultsDirectory defaults;
  // The sleep keeps the first run going long enough for the other thread to ask while no result
  // exists yet.
  CountedListing listing("listing-2", "sleep 0.3; ");
  BKHTTPSessionMgr mgr;
  std::string first, second;
  std::thread other([&] { first = mgr.getProcessorName(); });
  second = mgr.getProcessorName();
  // The other thread writes first, so it must be joined before that text is read.
  other.join();
  EXPECT_EQ(first, "3 GHz Chip");
  EXPECT_EQ(second, "3 GHz Chip");
  EXPECT_EQ(listing.runs(), "run\n");
}

// The listing is read to its end, however long the lines before the labels.
TEST(HardwareListingTest, ALongListingIsReadToItsEnd) {
  testing::DefaultsDirectory defaults;
  // Three million bytes are far more than a pipe holds. A reader that waited for the command to
  // exit before reading would hang, and one that stopped early would miss the labels at the end.
  defaults::UserDefaults::standard().set(
      BKHTTPSessionMgr::kHardwareListingKey,
      "head -c 3000000 /dev/zero | tr '\\0' x; "
      "printf '\\nProcessor Name: Late\\nProcessor Speed: 1 GHz\\n'");
  BKHTTPSessionMgr mgr;
  EXPECT_EQ(mgr.getProcessorName(), "1 GHz Late");
}

TEST(HardwareListingTest, TheSystemsHardwareListingIsReadWhereItExists) {
  testing::DefaultsDirectory defaults;
  // No listing command is set here, so the manager falls back to system_profiler. A script of that
  // name in a private directory plays the tool and fails unless its first argument is the expected
  // data type.
  const auto dir =
      std::filesystem::temp_directory_path() / ("profiler-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream tool(dir / "system_profiler");
    tool << "#!/bin/sh\n[ \"$1\" = SPHardwareDataType ] || exit 1\n"
            "printf 'Hardware Overview:\\n  Model Identifier: Mac14,2\\n  Processor Name: M2\\n"
            "  Processor Speed: 3.5 GHz\\n'\n";
  }
  // Without the execute permission the search through PATH would pass the script over.
  std::filesystem::permissions(dir / "system_profiler", std::filesystem::perms::owner_all);
  const char* saved = std::getenv("PATH");
  const std::string path = saved ? saved : "";
  // The directory goes in front, so the script is found before a real tool of that name; the old
  // PATH stays behind it because the script and the shell need it.
  setenv("PATH", (dir.string() + ":" + path).c_str(), 1);
  BKHTTPSessionMgr mgr;
  EXPECT_EQ(mgr.getProcessorName(), "3.5 GHz M2");
  setenv("PATH", path.c_str(), 1);
  std::filesystem::remove_all(dir);
}

TEST(HostFactsTest, EveryIPv4AddressOfTheInterfaceIsJoined) {
  // Describes one node of a hand-built interface list, in the form getifaddrs gives.
  struct Entry {
    const char* name;
    int family;
    const char* address;
  };
  const std::vector<Entry> entries = {{"en0", AF_INET, "10.0.0.2"},
                                      {"en0", AF_INET6, "fe80::1"},
                                      {"en1", AF_INET, "192.168.1.9"},
                                      {"en0", AF_INET, "10.0.0.3"},
                                      {"en0", AF_UNSPEC, nullptr}};
  // Both vectors get their full size up front, because the nodes point into them and growth would
  // leave those pointers dangling.
  std::vector<ifaddrs> list(entries.size());
  std::vector<sockaddr_storage> addrs(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    list[i] = {};
    list[i].ifa_next = i + 1 < entries.size() ? &list[i + 1] : nullptr;
    list[i].ifa_name = const_cast<char*>(entries[i].name);
    addrs[i] = {};
    addrs[i].ss_family = static_cast<sa_family_t>(entries[i].family);
    if (entries[i].family == AF_INET)
      inet_pton(AF_INET, entries[i].address, &reinterpret_cast<sockaddr_in*>(&addrs[i])->sin_addr);
    // An interface can be listed without an address, in which case the pointer is null and the
    // entry must be skipped.
    list[i].ifa_addr = entries[i].address ? reinterpret_cast<sockaddr*>(&addrs[i]) : nullptr;
  }
  // Addresses keep the list's order, and other families are left out. The name "en" matches
  // nothing, which shows that the whole name is compared and not a prefix.
  const std::pair<const char*, const char*> cases[] = {
      {"en0", "10.0.0.2,10.0.0.3"}, {"en1", "192.168.1.9"}, {"en2", ""}, {"en", ""}};
  for (auto [name, joined] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(BKHTTPSessionMgr::ipv4AddressesOf(list.data(), name), joined);
  }
}

// The model is the system's "hw.model" value, "Unknown Mac" when it is empty;
// the reports' system text starts with it.
TEST(HostFactsTest, TheModelIsTheSystemsModelName) {
  testing::DefaultsDirectory defaults;
  const char* saved = std::getenv("VELACORD_HW_MODEL");
  // The optional tells an unset variable from one set to an empty text, so that the end of the
  // test can restore either.
  const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
  for (auto [model, expected] : {std::pair{"MacBookPro16,1", "MacBookPro16,1"},
                                 std::pair{"iMac20,2", "iMac20,2"}, std::pair{"", "Unknown Mac"}}) {
    SCOPED_TRACE(model);
    setenv("VELACORD_HW_MODEL", model, 1);
    // A new manager for each model, so that a value kept from the round before cannot answer.
    BKHTTPSessionMgr mgr;
    EXPECT_EQ(mgr.modelIdentifier(), expected);
    // Searching backwards from position 0 finds a match only at the very start, and the comma
    // makes sure the model name ends there.
    EXPECT_EQ(mgr.OSVersion().rfind(std::string(expected) + ",", 0), 0u) << mgr.OSVersion();
  }
  if (before)
    setenv("VELACORD_HW_MODEL", before->c_str(), 1);
  else
    unsetenv("VELACORD_HW_MODEL");
}

TEST(HostFactsTest, AnInterfaceWithoutIPv4ReportsTheZeroAddress) {
  testing::DefaultsDirectory defaults;
  // No interface has this name, so the address list is empty and the zero address takes its place.
  defaults::UserDefaults::standard().set(NXIpConvertTool::kInterfaceNameKey, "no-such-if");
  EXPECT_EQ(BKHTTPSessionMgr::getIPAddresses(), "0.0.0.0");
  defaults::UserDefaults::standard().set(NXIpConvertTool::kInterfaceNameKey, "lo");
  EXPECT_EQ(BKHTTPSessionMgr::getIPAddresses(), "127.0.0.1");
  // Six bytes at two hex digits each, with no separators, make twelve characters.
  EXPECT_EQ(BKHTTPSessionMgr::getMACAddress().size(), 12u);
}

}  // namespace
}  // namespace casting
