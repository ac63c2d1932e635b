/*
 * Drives the host resolver through scripted lookups, a virtual clock and an io_context polled by
 * hand, so that answers, failures and time-outs fall on chosen milliseconds. A request is only
 * noted until the periodic check starts a lookup for it; the answer then fills the address list of
 * the URI and the caches, and the listener is signalled when the list is new. The caches are
 * static and keyed by the default local address, so they outlive a resolver and have to be cleared
 * before each test. The remaining tests cover URI parsing, one real system lookup and the name
 * tables.
 */
#include "livenet/host_resolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "livenet/test_tools/log_capture.h"
#include "livenet/test_tools/scripted_host_lookup.h"
#include "platform/rtcbase/virtual_clock.h"

namespace websocketpp {
namespace {

using livenet_test::LogCapture;
using livenet_test::ScriptedHostLookup;

// Keeps the triggers as plain integers in arrival order, so one comparison checks how many signals
// came, their order and their cause.
struct Listener : sigslot::has_slots {
  void on_dns_resolved(HostResolver::Trigger trigger) { triggers.push_back(trigger); }
  std::vector<int> triggers;
};

class HostResolverTest : public ::testing::Test {
 protected:
  HostResolverTest() {
    // An entry left by an earlier test would otherwise serve as the fallback list after a time-out
    // here.
    HostResolver::caches().clear();
    lookup = std::make_shared<ScriptedHostLookup>(io);
  }

  // The constructor already sends out the first lookup. Connecting the listener afterwards loses
  // nothing, because completions run only when a test polls the io_context.
  void make(const std::string& server = "wss://signal.example/ws") {
    resolver = std::make_unique<HostResolver>(io, server, lookup);
    resolver->SignalResolved.connect(&listener, &Listener::on_dns_resolved);
  }
  // Runs what is ready; a handler may make more ready (a cancelled lookup's completion).
  void settle() {
    while (io.poll() > 0) io.restart();
    // A poll that runs out of work leaves the io_context stopped, and a stopped context runs no
    // handlers. This restart covers the last poll, the one that returned 0 and ended the loop.
    io.restart();
  }
  // The clock moves first and the handlers run after it, so all timers that fall due within the
  // step see the same final time.
  void advance(int64_t ms) {
    clock.Advance(std::chrono::milliseconds(ms));
    settle();
  }
  void answer(std::initializer_list<const char*> addresses) {
    lookup->answer(addresses);
    settle();
  }
  std::vector<std::string> addresses() const {
    std::vector<std::string> out;
    for (const auto& a : resolver->uri()->addresses()) out.push_back(endpoint_text(a));
    return out;
  }

  // Members are destroyed in reverse order, so the resolver goes before the listener, the lookup,
  // the io_context and the clock that it uses. Keep it last.
  rtc::VirtualClock clock;
  boost::asio::io_context io;
  std::shared_ptr<ScriptedHostLookup> lookup;
  Listener listener;
  std::unique_ptr<HostResolver> resolver;
};

TEST_F(HostResolverTest, FirstLookupFillsRecordAndCaches) {
  LogCapture logs;
  make();
  ASSERT_EQ(lookup->pending.size(), 1u);
  EXPECT_EQ(lookup->pending[0].host, "signal.example");
  // The URL names no port, so the service comes from the wss scheme.
  EXPECT_EQ(lookup->pending[0].service, "443");
  EXPECT_EQ(resolver->state(), HostResolver::STATE_RESOLVING);
  EXPECT_TRUE(
      logs.has(rtc::LS_INFO, "starting async DNS resolve for wss://signal.example/ws on first"));
  answer({"10.1.2.3", "10.1.2.4"});
  EXPECT_EQ(resolver->state(), HostResolver::STATE_RESOLVED);
  EXPECT_EQ(addresses(), (std::vector<std::string>{"10.1.2.3:443", "10.1.2.4:443"}));
  EXPECT_EQ(listener.triggers, (std::vector<int>{HostResolver::TRIGGER_FIRST}));
  EXPECT_TRUE(
      logs.has(rtc::LS_INFO, "Async DNS resolve successful. Results: 10.1.2.3:443 10.1.2.4:443 "));
  // The dump inside this line still says resolving: it is taken before the new state is stored.
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "state resolving -> resolved DNS[0.0.0.0|resolving|"));
  // The answer came first: the time-out only logs its cancellation.
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "asio handle_resolve_timeout timer cancelled "));
  ASSERT_EQ(HostResolver::caches().count("0.0.0.0"), 1u);
  EXPECT_EQ(HostResolver::caches().size(), 1u);
  // The history entry must carry this exact millisecond, which can be asked for because time moves
  // only when the test advances it.
  const int64_t wall = rtc::TimeUTCMillis();
  EXPECT_EQ(resolver->toString(),
            "DNS[0.0.0.0|resolved|wss://signal.example/ws|0s|history<0.0.0.0 "
            "resolve 10.1.2.3:443 10.1.2.4:443 at " +
                std::to_string(wall) + ">]");
}

// An answer equal to the current list renews the cache times but gives no second signal and no
// second history entry.
TEST_F(HostResolverTest, SameListTwiceRefreshesCachesOnly) {
  make();
  resolver->on_nic_changed("192.168.1.20");
  answer({"10.1.2.3"});
  ASSERT_EQ(HostResolver::caches().count("192.168.1.20"), 1u);
  const int64_t firstTime = HostResolver::caches()["192.168.1.20"].time;
  // A changed address only queues a request; the periodic check below is what starts the second
  // lookup.
  resolver->on_nic_changed("192.168.1.21");
  resolver->on_periodic_check();
  advance(500);
  answer({"10.1.2.3"});
  EXPECT_EQ(listener.triggers.size(), 1u);
  // One history entry, made under the default address known then.
  const std::string text = resolver->toString();
  EXPECT_NE(text.find("history<192.168.1.20 resolve 10.1.2.3:443 at "), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '<'), 1);
  EXPECT_EQ(HostResolver::caches()["0.0.0.0"].time, firstTime + 500);
  EXPECT_EQ(HostResolver::caches()["192.168.1.21"].ip, "192.168.1.21");
  EXPECT_EQ(HostResolver::caches()["192.168.1.20"].time, firstTime);
}

TEST_F(HostResolverTest, TimeOutWithoutListUsesCache) {
  HostResolver::caches()["0.0.0.0"] = HostResolver::Entry{"0.0.0.0", 1, {}};
  HostResolver::caches()["0.0.0.0"].addresses.emplace_back(
      boost::asio::ip::make_address("10.9.9.9"), 443);
  LogCapture logs;
  make();
  // The limit is 3000 ms: at 2999 the lookup is still out, and one more millisecond ends it.
  advance(2999);
  EXPECT_EQ(resolver->state(), HostResolver::STATE_RESOLVING);
  advance(1);
  EXPECT_EQ(resolver->state(), HostResolver::STATE_RESOLVE_TIMEOUT);
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "DNS resolution timed out"));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "asio async_resolve cancelled Operation canceled"));
  // The time-out also cancels the lookup itself, so a late answer has nothing left to complete.
  EXPECT_TRUE(lookup->pending.empty());
  // The cached list is taken up by the periodic check, not by the time-out handler. The same check
  // sends the lookup out again, which is why two have started by now.
  resolver->on_periodic_check();
  EXPECT_EQ(addresses(), (std::vector<std::string>{"10.9.9.9:443"}));
  EXPECT_TRUE(logs.has(rtc::LS_WARNING,
                       "resolve DNS timeout, use cache result: "
                       "wss://signal.example/ws 10.9.9.9:443"));
  EXPECT_EQ(listener.triggers, (std::vector<int>{HostResolver::TRIGGER_FIRST}));
  EXPECT_EQ(lookup->started, 2);
  // The repeated lookup gives the same list: no second signal.
  answer({"10.9.9.9"});
  EXPECT_EQ(listener.triggers.size(), 1u);
  EXPECT_EQ(resolver->state(), HostResolver::STATE_RESOLVED);
}

TEST_F(HostResolverTest, TimeOutWithListOnlyRepeats) {
  HostResolver::caches()["0.0.0.0"] = HostResolver::Entry{"0.0.0.0", 1, {}};
  HostResolver::caches()["0.0.0.0"].addresses.emplace_back(
      boost::asio::ip::make_address("10.9.9.9"), 443);
  make();
  answer({"10.1.2.3"});
  resolver->request_resolve(HostResolver::TRIGGER_SERVER_UNREACHABLE);
  resolver->on_periodic_check();
  advance(3000);
  EXPECT_EQ(resolver->state(), HostResolver::STATE_RESOLVE_TIMEOUT);
  resolver->on_periodic_check();
  EXPECT_EQ(addresses(), (std::vector<std::string>{"10.1.2.3:443"}));
  EXPECT_EQ(listener.triggers.size(), 1u);
  // One lookup from the constructor, one from the request, and one repeated by the check after the
  // time-out.
  EXPECT_EQ(lookup->started, 3);
  EXPECT_NE(resolver->toString().find("|resolving|"), std::string::npos);
}

// With neither a list nor a cache entry, a time-out leaves the addresses empty and signals nobody;
// only the lookup is repeated.
TEST_F(HostResolverTest, TimeOutWithoutAnyCache) {
  make();
  advance(3000);
  resolver->on_periodic_check();
  EXPECT_TRUE(addresses().empty());
  EXPECT_TRUE(listener.triggers.empty());
  EXPECT_EQ(lookup->started, 2);
  // An answer that arrives after its time-out has passed is dropped, in whichever order the
  // two handlers run.
  LogCapture logs;
  advance(2999);
  // Calls the lookup directly, as the fixture's helper would run the handlers at once. The second
  // lookup is 2999 ms old here, and the clock then moves to 3001 before anything runs, so the
  // answer and the time-out are both ready together.
  lookup->answer({"10.1.2.3"});
  clock.Advance(std::chrono::milliseconds(2));
  settle();
  EXPECT_EQ(resolver->state(), HostResolver::STATE_RESOLVE_TIMEOUT);
  EXPECT_TRUE(addresses().empty());
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "asio async_resolve cancelled Success"));
  EXPECT_TRUE(listener.triggers.empty());
}

// The counterpart of the late answer: at exactly 3000 ms the limit is reached but not passed, so
// an answer waiting beside the time-out still wins and is cached.
TEST_F(HostResolverTest, AnAnswerHandledAtTheTimeOutsOwnInstantIsTaken) {
  make();
  advance(2999);
  lookup->answer({"10.1.2.3"});
  // Both handlers are ready at 3000 ms; the time-out has not passed, so the answer counts.
  clock.Advance(std::chrono::milliseconds(1));
  settle();
  EXPECT_EQ(addresses(), (std::vector<std::string>{"10.1.2.3:443"}));
  EXPECT_EQ(listener.triggers, (std::vector<int>{HostResolver::TRIGGER_FIRST}));
  ASSERT_EQ(HostResolver::caches().count("0.0.0.0"), 1u);
  EXPECT_EQ(HostResolver::caches()["0.0.0.0"].addresses.size(), 1u);
}

// Both keys hold a list, and the entry of the reported default address is preferred to the one
// under 0.0.0.0. The address is reported after construction, so the key is chosen when the
// fallback is needed, not when the lookup starts.
TEST_F(HostResolverTest, CacheOfTheDefaultAddressFirst) {
  auto entry = [](const char* ip, const char* address) {
    HostResolver::Entry e{ip, 1, {}};
    e.addresses.emplace_back(boost::asio::ip::make_address(address), 443);
    return e;
  };
  HostResolver::caches()["0.0.0.0"] = entry("0.0.0.0", "10.0.0.1");
  HostResolver::caches()["192.168.1.20"] = entry("192.168.1.20", "10.0.0.2");
  make();
  resolver->on_nic_changed("192.168.1.20");
  advance(3000);
  resolver->on_periodic_check();
  EXPECT_EQ(addresses(), (std::vector<std::string>{"10.0.0.2:443"}));
}

TEST_F(HostResolverTest, FourthListDropsTheOldest) {
  make();
  answer({"10.0.0.1"});
  for (const char* next : {"10.0.0.2", "10.0.0.3", "10.0.0.4"}) {
    resolver->request_resolve(HostResolver::TRIGGER_APP_ONLINE);
    resolver->on_periodic_check();
    answer({next});
  }
  const std::string text = resolver->toString();
  EXPECT_EQ(text.find("10.0.0.1:443"), std::string::npos);
  EXPECT_NE(text.find("10.0.0.2:443"), std::string::npos);
  EXPECT_NE(text.find("10.0.0.4:443"), std::string::npos);
  // Each new list is signalled with the trigger of the request behind it; the leading 0 is the
  // constructor's own first lookup.
  EXPECT_EQ(listener.triggers,
            (std::vector<int>{0, HostResolver::TRIGGER_APP_ONLINE, HostResolver::TRIGGER_APP_ONLINE,
                              HostResolver::TRIGGER_APP_ONLINE}));
}

TEST_F(HostResolverTest, OneLookupServesEveryPendingRequest) {
  LogCapture logs;
  make();
  resolver->on_nic_changed("192.168.1.20");  // the first report is only stored
  resolver->on_periodic_check();
  answer({"10.0.0.1"});
  // The request was used up by the answered lookup, so a further check starts nothing.
  resolver->on_periodic_check();
  EXPECT_EQ(lookup->started, 1);
  // Reporting the same address again is no change and queues no request.
  resolver->on_nic_changed("192.168.1.20");
  resolver->on_periodic_check();
  EXPECT_EQ(lookup->started, 1);
  // Requests wait while a lookup is out, then one lookup serves all three.
  resolver->on_nic_changed("10.8.0.5");
  EXPECT_TRUE(logs.has(rtc::LS_WARNING,
                       "default network changed from 192.168.1.20 to 10.8.0.5, restart resolve"));
  resolver->request_resolve(HostResolver::TRIGGER_APP_ONLINE);
  resolver->request_resolve(HostResolver::TRIGGER_SERVER_UNREACHABLE);
  resolver->on_periodic_check();
  EXPECT_EQ(lookup->started, 2);
  // Three triggers were waiting; the lookup is logged under network_changed, although
  // server_unreachable was requested last.
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "on network_changed"));
  answer({"10.0.0.1"});
  // The one answer cleared all three requests, so this check finds nothing to start.
  resolver->on_periodic_check();
  EXPECT_EQ(lookup->started, 2);
}

// A failed lookup is repeated by the first periodic check at least 1000 ms later; a check at 999
// ms does nothing. The repeat keeps its original trigger, so "on first" is logged twice.
TEST_F(HostResolverTest, FailureRetriedAfterOneSecond) {
  LogCapture logs;
  make();
  lookup->fail();
  settle();
  EXPECT_EQ(resolver->state(), HostResolver::STATE_RESOLVE_FAILED);
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "asio async_resolve failed Host not found"));
  advance(999);
  resolver->on_periodic_check();
  EXPECT_EQ(lookup->started, 1);
  advance(1);
  resolver->on_periodic_check();
  EXPECT_EQ(lookup->started, 2);
  EXPECT_TRUE(
      logs.has(rtc::LS_INFO, "starting async DNS resolve for wss://signal.example/ws on first"));
  EXPECT_EQ(logs.count("on first"), 2u);
}

TEST_F(HostResolverTest, CancelAndDestroy) {
  LogCapture logs;
  make();
  // Cancelling must stop the timer along with the lookup and drop the request: 5000 ms later there
  // is no time-out in the log, and the next check starts nothing.
  resolver->cancel_resolve();
  settle();
  EXPECT_EQ(resolver->state(), HostResolver::STATE_IDLE);
  advance(5000);
  EXPECT_EQ(resolver->state(), HostResolver::STATE_IDLE);
  EXPECT_FALSE(logs.has(rtc::LS_ERROR, "DNS resolution timed out"));
  resolver->on_periodic_check();
  EXPECT_EQ(lookup->started, 1);
  // Destroyed with a lookup out: its handlers find nothing to touch.
  resolver->request_resolve(HostResolver::TRIGGER_APP_ONLINE);
  auto second = std::make_unique<HostResolver>(io, "ws://10.1.2.3:8080", lookup);
  // Goes away with its first lookup and its timer outstanding. The advance below runs past the
  // 3000 ms limit, so a handler that still used the destroyed object would run then.
  second.reset();
  advance(5000);
  EXPECT_TRUE(lookup->pending.empty());
}

TEST(UriTest, Forms) {
  struct Case {
    const char* text;
    bool valid;
    bool secure;
    const char* host;
    int port;
    const char* resource;
    const char* str;
  };
  const Case cases[] = {
      {"wss://10.1.2.3/ws", true, true, "10.1.2.3", 443, "/ws", "wss://10.1.2.3/ws"},
      {"ws://10.1.2.3:8080", true, false, "10.1.2.3", 8080, "/", "ws://10.1.2.3:8080/"},
      {"https://h:443/a?b", true, true, "h", 443, "/a?b", "https://h/a?b"},
      {"http://h", true, false, "h", 80, "/", "http://h/"},
      {"ws://h:443/x", true, false, "h", 443, "/x", "ws://h:443/x"},
      {"wss://[2001:db8::1]:9443/s", true, true, "2001:db8::1", 9443, "/s",
       "wss://[2001:db8::1]:9443/s"},
      {"ftp://h/x", false, false, "", 0, "", ""},
      {"h:80", false, false, "", 0, "", ""},
      {"wss://[2001:db8::1/s", false, true, "2001:db8::1/s", 0, "", ""},
      {"wss://h:0/s", false, true, "h", 0, "", ""},
      {"wss://h:65536/s", false, true, "h", 0, "", ""},
      {"wss://h:44x/s", false, true, "h", 0, "", ""},
      {"wss://h:/s", false, true, "h", 0, "", ""},
      {"wss:///s", false, true, "", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uri u(c.text);
    EXPECT_EQ(u.get_valid(), c.valid);
    EXPECT_EQ(u.get_secure(), c.secure);
    EXPECT_EQ(u.get_host(), c.host);
    EXPECT_EQ(u.get_port(), c.port);
    // The resource and the text form are compared for valid URIs only; their columns in the
    // refused rows are placeholders.
    if (c.valid) {
      EXPECT_EQ(u.get_resource(), c.resource);
      EXPECT_EQ(u.str(), c.str);
    }
  }
}

TEST(HostResolverSystemTest, ResolvesLocalhost) {
  HostResolver::caches().clear();
  boost::asio::io_context io;
  HostResolver resolver(io, "ws://localhost:8080/signal");
  // The system lookup runs on Asio's own thread; the real clock drives the time-out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (resolver.state() == HostResolver::STATE_RESOLVING &&
         std::chrono::steady_clock::now() < deadline) {
    // Waits at most 50 ms at a time so that the loop gets back to its deadline. The resolver's own
    // 3-second limit ends a stuck lookup before the 5 seconds are up.
    io.run_one_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(resolver.state(), HostResolver::STATE_RESOLVED);
  // Stops the test before the index below could reach into an empty list.
  ASSERT_FALSE(resolver.uri()->addresses().empty());
  EXPECT_EQ(endpoint_text(resolver.uri()->addresses()[0]), "127.0.0.1:8080");
}

// Pins the numeric values behind the names, and the fallback text for numbers just outside either
// end of the range.
TEST(HostResolverNamesTest, Names) {
  EXPECT_STREQ(HostResolver::trigger_name(4), "network_changed");
  EXPECT_STREQ(HostResolver::trigger_name(5), "unknown");
  EXPECT_STREQ(HostResolver::state_name(2), "resolve_timeout");
  EXPECT_STREQ(HostResolver::state_name(-1), "unknown");
}

}  // namespace
}  // namespace websocketpp
