/*
 * Checks the addresses the shared reporter builds, the fields scrambled into them, and the cases
 * in which it sends nothing. The fixture points the report service at a loopback address and
 * installs a sender that stores each address in sent_; a test then calls a report method and reads
 * the fields back through decode. Two tests remove that sender and let real requests go out to a
 * scripted HTTP server or a refusing port. The start that logs in once per process runs in child
 * processes. Reporter and settings are shared by the whole process, so SetUp and TearDown install
 * and clear them around each test.
 */
#include "casting/session/usage_reporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/cast_network_tool.h"
#include "casting/session/tests/session_fixture.h"
#include "casting/test_tools/http/scripted_http_server.h"

namespace casting {
namespace {

using Text = REVorUreva::Text;
// Goes both into the settings that the reporter scrambles with and into the decoder. The two must
// agree, or the decoded fields mean nothing. Each digit from 0 to 7 occurs once.
constexpr const char* kOrder = "73625140";

std::map<std::string, std::string> decode(const std::string& url) {
  return testing::decodeReport(url, kOrder);
}

class UsageReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CastServiceSettings s;
    // With the storing sender in place nothing connects here; the tests use the address as a known
    // prefix. The push test does connect to it, to get a refusal.
    s.defaults["report"] = "http://127.0.0.1:9";
    s.appId = "app-77";
    s.reportColumnOrder = kOrder;
    NXCastNetworkTool::setSettings(s);
    // The reporter may call this from whichever thread made the report, as the eight-thread start
    // does, hence the lock around the list.
    reporter().setSender([this](const std::string& url) {
      std::lock_guard lock(sentMutex_);
      sent_.push_back(url);
    });
  }
  void TearDown() override {
    // The sender captures this fixture while the reporter outlives it, so it must be gone before
    // the fixture is destroyed.
    reporter().setSender(nullptr);
    NXCastNetworkTool::setSettings({});
  }
  REVorUreva& reporter() { return REVorUreva::shareInstance(); }
  // Starts with reporting off, then twice with it on.
  void startOffThenTwiceOn() {
    // A start made while reporting is off must not use up the process's one login: the first start
    // after switching on still has to send it.
    REVorUreva::startWithAppkey(std::string("3002"), std::nullopt, std::nullopt);
    EXPECT_TRUE(sent_.empty());  // reporting is off until switched on
    REVorUreva::setStatics(true);
    REVorUreva::startWithAppkey(std::string("3002"), std::nullopt, std::nullopt);
    REVorUreva::startWithAppkey(std::string("3002"), std::nullopt, std::nullopt);
    // Two starts with reporting on, one address: the second start adds nothing.
    ASSERT_EQ(sent_.size(), 1u);
    auto login = decode(sent_[0]);
    EXPECT_EQ(login["st"], "5");
    EXPECT_EQ(login["sn"], "1");
    EXPECT_TRUE(login.count("cml"));
    // Asking for a login directly is not held back by the once-only rule of the start, so a second
    // address appears. It shows that the monthly field went out with the first login and is not
    // repeated.
    reporter().reportLogin();
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_FALSE(decode(sent_[1]).count("cml"));  // same month
  }

  // Eight starts at once, on threads of their own.
  void startOnEightThreads() {
    REVorUreva::setStatics(true);
    // Counts the threads that have arrived. Each one adds itself and spins until all eight are
    // there, so the starts overlap; without this, an early thread could finish its start before
    // the next one exists and the race would go untested.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
      threads.emplace_back([&] {
        ++ready;
        while (ready < 8) std::this_thread::yield();
        REVorUreva::startWithAppkey(std::string("3002"), std::nullopt, std::nullopt);
      });
    // All threads are joined before the list is judged, so a late second login cannot slip in
    // after the size check.
    for (auto& t : threads) t.join();
    std::lock_guard lock(sentMutex_);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(decode(sent_[0])["sn"], "1");
  }

  testing::DefaultsDirectory defaults_;
  std::mutex sentMutex_;
  std::vector<std::string> sent_;
};

TEST_F(UsageReporterTest, ConnectionReportIsScrambledWithTheCommonFields) {
  reporter().reportConnWithSn(std::string("6"), std::string("0.250"), std::string("1"),
                              std::nullopt);
  ASSERT_EQ(sent_.size(), 1u);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // check. The version stands readable in the address, and the other fields sit scrambled behind
  // s.
  EXPECT_EQ(sent_[0].rfind("http://127.0.0.1:9/conn?v=2.1&s=", 0), 0u) << sent_[0];
  auto f = decode(sent_[0]);
  EXPECT_EQ(f["v"], "2.1");
  EXPECT_EQ(f["st"], "3");
  EXPECT_EQ(f["sn"], "6");
  EXPECT_EQ(f["lt"], "0.250");
  EXPECT_EQ(f["sta"], "1");
  // This test makes no start, so the key reported here is the one the reporter has without being
  // given any.
  EXPECT_EQ(f["a"], "3002");
  EXPECT_EQ(f["sc"], "app-77");
  EXPECT_EQ(f["tid"], "0");
  EXPECT_EQ(f["cu"], NXCastFoundationTool::getCU());
  EXPECT_EQ(f["rsv"], "30205");
  EXPECT_EQ(f["as"], reporter().authsessionid());
  // Counting is needed here: reading the map with brackets would insert an empty entry and could
  // not tell a missing field from an empty one.
  EXPECT_FALSE(f.count("et"));
}

// Without a sender of the test's own the report really goes out, as one GET.
TEST_F(UsageReporterTest, AReportReachesTheReportService) {
  // The server works on this queue, so nothing is accepted or answered until the test runs it with
  // runUntil.
  dispatch::Queue queue("main");
  dispatch::ScopedMainQueue main(queue);
  testing::ScriptedHttpServer service(queue);
  ASSERT_TRUE(service.listen());
  service.route("/conn", [](const testing::ScriptedHttpRequest&) {
    return testing::ScriptedHttpReply{200, "{}"};
  });
  CastServiceSettings s;
  // The port is known only once the server listens, so the settings of SetUp are replaced here,
  // after listen.
  s.defaults["report"] = "http://127.0.0.1:" + std::to_string(service.port());
  s.appId = "app-77";
  s.reportColumnOrder = kOrder;
  NXCastNetworkTool::setSettings(s);
  reporter().setSender(nullptr);
  reporter().reportConnWithSn(std::string("6"), std::string("0.250"), std::string("1"),
                              std::nullopt);
  ASSERT_TRUE(queue.runUntil([&] { return !service.requests().empty(); }));
  const auto& request = service.requests()[0];
  EXPECT_EQ(request.method, "GET");
  // The decoder takes a whole address while the server keeps only the query, so a host and path
  // are put in front of it. They play no part in the checks.
  auto f = decode("http://127.0.0.1/conn?" + request.rawQuery);
  EXPECT_EQ(f["sn"], "6");
  EXPECT_EQ(f["sc"], "app-77");
  // The predicate never holds, so the queue runs for the full 50 ms while the server and the queue
  // still exist.
  queue.runUntil([] { return false; }, dispatch::Millis(50));  // the reply arrives
}

// A push's outcome, and only a push's, is written to the system log.
TEST_F(UsageReporterTest, APushWritesItsOutcomeToTheSystemLog) {
  dispatch::Queue queue("main");
  dispatch::ScopedMainQueue main(queue);
  testing::ScriptedHttpServer service(queue);
  ASSERT_TRUE(service.listen());
  for (const char* path : {"/push", "/conn"})
    service.route(path, [](const testing::ScriptedHttpRequest&) {
      return testing::ScriptedHttpReply{200, "{}"};
    });
  reporter().setSender(nullptr);
  // The three rows are a push that is answered, a connection report that is answered, and a push
  // to a port that refuses. The first must log a null error, the second no line, the third an
  // error that is not null.
  struct Case {
    std::string base;
    bool push;
    std::string expected;  // the line's start; "" for no line
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(service.port()), true, "error:(null)\n"},
      {"http://127.0.0.1:" + std::to_string(service.port()), false, ""},
      {"http://127.0.0.1:9", true, "error:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base + (c.push ? " push" : " conn"));
    CastServiceSettings s;
    s.defaults["report"] = c.base;
    s.reportColumnOrder = kOrder;
    NXCastNetworkTool::setSettings(s);
    // The server keeps the requests of earlier rows, so the wait below is for one more than there
    // were. In the second row one push is already recorded, and the wait ends at two.
    const size_t before = service.requests().size();
    ::testing::internal::CaptureStderr();
    if (c.push)
      reporter().reportPushWithSessionID(std::string("S"), std::string("U"), std::string("5"),
                                         std::string("1"), std::string("2"));
    else
      reporter().reportConnWithSn(std::string("6"), std::string("0.250"), std::string("1"),
                                  std::nullopt);
    // The refusing port records no request, so waiting for one there could not succeed; that row
    // relies on the timed run below.
    if (c.base.find(":9") == std::string::npos)
      queue.runUntil([&] { return service.requests().size() > before; });
    // Standard error stays captured during this run, because the outcome line can be written only
    // after the request has ended.
    queue.runUntil([] { return false; },
                   dispatch::Millis(300));  // the reply or the refusal arrives
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.expected.empty()) {
      EXPECT_EQ(err.find("error:"), std::string::npos) << err;
    } else {
      const size_t at = err.find(c.expected);
      ASSERT_NE(at, std::string::npos) << err;
      // Both push rows match "error:", so the refused one needs a closer look. Twelve characters
      // is the length of "error:(null)", the text of a push that went through, and the refused
      // push must differ from it.
      if (c.expected == "error:") EXPECT_NE(err.substr(at, 12), "error:(null)") << err;
    }
  }
}

TEST_F(UsageReporterTest, EveryReportAddressIsTheServiceBaseAndItsPath) {
  // Pointers to the static getters let one loop check each address twice: with a service base
  // configured and, further down, without one.
  const std::pair<REVorUreva::Text (*)(), const char*> addresses[] = {
      {&REVorUreva::loginUrlString, "/logins"},     {&REVorUreva::logoutUrlString, "/logouts"},
      {&REVorUreva::heartbeatUrlString, "/alives"}, {&REVorUreva::businessUrlString, "/service"},
      {&REVorUreva::pushUrlString, "/push"},        {&REVorUreva::mirrorUrlString, "/mirror"},
      {&REVorUreva::connUrlString, "/conn"},        {&REVorUreva::relationUrlString, "/relation"},
      {&REVorUreva::adReportUrlString, "/adreport"}};
  for (const auto& [getter, path] : addresses)
    EXPECT_EQ(getter(), std::string("http://127.0.0.1:9") + path);
  // Empty settings hold no base. The getters must then return no value, not a bare path such as
  // "/conn" that a caller might try to send.
  NXCastNetworkTool::setSettings({});
  for (const auto& [getter, path] : addresses) EXPECT_FALSE(getter()) << path;
}

TEST_F(UsageReporterTest, PushFieldsDependOnTheEvent) {
  // The two calls differ only in their last argument, "1" and then "2", so the fields that are
  // missing from the second report depend on that value alone.
  reporter().reportPushWithSessionID(std::string("S"), std::string("U"), std::string("5"),
                                     std::string("1"), std::string("1"));
  reporter().reportPushWithSessionID(std::string("S"), std::string("U"), std::string("5"),
                                     std::string("1"), std::string("2"));
  ASSERT_EQ(sent_.size(), 2u);
  auto first = decode(sent_[0]), second = decode(sent_[1]);
  EXPECT_EQ(first["mt"], "102");
  EXPECT_EQ(first["dt"], "101");
  EXPECT_TRUE(first.count("bid"));
  EXPECT_FALSE(second.count("mt"));
  EXPECT_FALSE(second.count("dt"));
  EXPECT_FALSE(second.count("bid"));
}

TEST_F(UsageReporterTest, BusinessReportNeedsStOrSn) {
  reporter().reportBusinessWithSt(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt, std::nullopt);
  // Empty strings count as little as missing values when neither st nor sn has content, so this
  // call sends nothing either.
  reporter().reportBusinessWithSt(std::string(""), std::string(""), {}, {}, {}, {}, {});
  EXPECT_TRUE(sent_.empty());
  // With st filled in, an empty sn still counts as given. The report therefore takes the scrambled
  // branch, which decode can read, unlike the two calls below that pass no sn.
  reporter().reportBusinessWithSt(std::string("9"), std::string(""), std::string("p 1"), {}, {}, {},
                                  {});
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(decode(sent_[0])["sn"], "");
  // Without sn there are no common fields: the plain branch, blanks as "_".
  reporter().reportBusinessWithSt(std::string("9"), std::nullopt, std::string("p 1"), {}, {}, {},
                                  {});
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[1], "http://127.0.0.1:9/service?pos=p_1");
  reporter().reportBusinessWithSt(std::string("9"), std::nullopt, std::string("a&sta=1 #"), {}, {},
                                  {}, {});
  ASSERT_EQ(sent_.size(), 3u);
  // Traced through: "&" becomes %26, "=" becomes %3D, the blank becomes "_" and "#" becomes %23.
  // Unescaped, the value would add a field sta of its own, and everything from "#" on would be
  // lost as a fragment.
  EXPECT_EQ(sent_[2], "http://127.0.0.1:9/service?pos=a%26sta%3D1_%23");
}

TEST_F(UsageReporterTest, RelationReportBuildsItsOwnFields) {
  reporter().reportRelationWithUlist(std::string("(u1)"), std::nullopt);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].rfind("http://127.0.0.1:9/relation?v=2.1&s=", 0), 0u);
  auto f = decode(sent_[0]);
  EXPECT_EQ(f["cut"], "2");
  EXPECT_EQ(f["ulist"], "(u1)");
  EXPECT_FALSE(f.count("mlist"));
  // The other scrambled reports carry st; the relation report must not pick it up along with the
  // version.
  EXPECT_FALSE(f.count("st"));
  EXPECT_EQ(f["appid"], "0");  // "app-77" has no integer value
  EXPECT_TRUE(f.count("n"));
}

// The network kind comes from the monitor's probe of its configured host,
// and "l" is the first of the user's preferred languages.
TEST_F(UsageReporterTest, LoginAndRelationReportsNameTheProbedNetworkAndTheUsersLanguage) {
  const char* saved = std::getenv("LANGUAGE");
  // Copied at once, because setenv may invalidate the text that getenv pointed to. Afterwards the
  // pointer serves only to tell whether the variable was set.
  const std::string before = saved ? saved : "";
  // The first entry wins, and it is rewritten: "zh_CN.UTF-8" loses its encoding and has its
  // underscore turned into a hyphen, giving "zh-CN".
  setenv("LANGUAGE", "zh_CN.UTF-8:en_US", 1);
  const auto wifi = NXCastFoundationTool::getWifiName();
  // The relation report's number depends on the machine that runs the test: "2" if the wireless
  // network's name contains "5G", otherwise "1", also when there is no name.
  const std::string onWifi = wifi && wifi->find("5G") != std::string::npos ? "2" : "1";
  // One network state is written as a word in the login report and as a number in the relation
  // report. An empty host and a name under .invalid, which is reserved never to resolve, must both
  // read as not reachable.
  const struct {
    std::string host;
    std::string kind;    // the login report's "n"
    std::string number;  // the relation report's "n"
  } cases[] = {
      {"127.0.0.1", "WiFi", onWifi},
      {"localhost", "WiFi", onWifi},
      {"", "notReachable", "0"},
      {"nohost.invalid", "notReachable", "0"},
  };
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    // Starts from the current settings so that only the probed host changes; a fresh object would
    // lose the report base and the column order that decode relies on.
    CastServiceSettings s = NXCastNetworkTool::settings();
    s.reachabilityHost = c.host;
    NXCastNetworkTool::setSettings(s);
    // Emptied for each row, so that index 0 is this row's login and index 1 its relation report.
    sent_.clear();
    reporter().reportLogin();
    reporter().reportRelationWithUlist(std::string("(u1)"), std::nullopt);
    ASSERT_EQ(sent_.size(), 2u);
    auto login = decode(sent_[0]);
    EXPECT_EQ(login["n"], c.kind);
    EXPECT_EQ(decode(sent_[1])["n"], c.number);
    // The month's first login carries the language.
    if (first) EXPECT_EQ(login["l"], "zh-CN");
    first = false;
  }
  EXPECT_EQ(defaults::UserDefaults::standard().string("kDeviceInfo_l"), "zh-CN");
  // The environment belongs to the whole process. A variable that was not set before is removed
  // again, since an empty one is not the same as none.
  if (saved)
    setenv("LANGUAGE", before.c_str(), 1);
  else
    unsetenv("LANGUAGE");
}

// The hosting app may hand the reporter its background and foreground notices.
TEST_F(UsageReporterTest, GoingToTheBackgroundLogsOutAndComingBackLogsIn) {
  reporter().applicationDidEnterBackgroundNotification();
  reporter().applicationWillEnterForegroundNotification();
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[0].rfind("http://127.0.0.1:9/logouts?v=2.1&s=", 0), 0u) << sent_[0];
  EXPECT_EQ(decode(sent_[0])["sn"], "3");
  EXPECT_EQ(sent_[1].rfind("http://127.0.0.1:9/logins?v=2.1&s=", 0), 0u) << sent_[1];
  EXPECT_EQ(decode(sent_[1])["sn"], "1");
  EXPECT_EQ(decode(sent_[1])["st"], "5");
}

TEST_F(UsageReporterTest, AMapOfOnlyTheVersionIsDropped) {
  // The version alone reports nothing, so no address is built. The sending path below must reach
  // the same result by itself.
  auto address = reporter().requestAddress("http://x/conn", {{"v", "2.1"}});
  EXPECT_FALSE(address);
  reporter().reportDataWithURLString(std::string("http://x"), REVorUreva::Fields{{"v", "2.1"}});
  EXPECT_TRUE(sent_.empty());
  // Here the fields would be worth sending, but without an address the report is dropped quietly.
  reporter().reportDataWithURLString(std::nullopt, REVorUreva::Fields{{"a", "1"}});
  EXPECT_TRUE(sent_.empty());
}

// A process sends its one login through the start only once, so the start is
// watched in a process of its own: the test holds whatever ran before it.
TEST_F(UsageReporterTest, StartSendsOneLoginWithMonthlyFieldsOnce) {
  // In this style the child process runs the test binary afresh for this one test, so it inherits
  // neither a login already sent nor threads already running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Expectations that fail in the child are not counted in the parent, so the child turns them
  // into exit code 1. Leaving through _Exit skips destructors and exit handlers, which could
  // otherwise alter the result.
  EXPECT_EXIT(
      {
        startOffThenTwiceOn();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Starts made at the same time on several threads, as the link's background
// starts are, still send one login.
TEST_F(UsageReporterTest, StartsOnSeveralThreadsAtOnceSendOneLogin) {
  // Needed twice over here: the start must not have been used up, and copying a process that
  // already runs threads could leave locks held in the child for good.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        startOnEightThreads();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace casting
