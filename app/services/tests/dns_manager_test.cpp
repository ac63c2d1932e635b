/*
 * Checks a manager that looks up server hosts and ports by business type. A lookup first uses the
 * entry stored in the manager's map and otherwise asks the host; data that arrives, by answer or
 * by push, is stored and announced to the registered listeners. The manager is one shared
 * instance, so the fixture empties its map before each test and the tests unregister the listeners
 * they still hold.
 */
#include "app/services/dns_manager.h"

#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/services/tests/services_fixture.h"

namespace {

// Keeps the types in the order they were announced, so a test sees both how often and about what
// it was told.
struct Recorder : DNSManagerListener {
  std::vector<DNSBizType> heard;
  void DNSManagerServerChanged(DNSBizType type) override { heard.push_back(type); }
};

class DNSManagerTest : public ServicesTest {
 protected:
  DNSManagerTest() {
    AppRuntime::instance().init();
    // init takes effect once per process, so the handlers are installed again here for this test's
    // messenger.
    Api2Front::setup(&AppRuntime::api2FrontImpl());
    DNSManager::instance().servers.clear();
  }
};

TEST_F(DNSManagerTest, AsksTheHostOnceAndTellsListeners) {
  auto a = std::make_shared<Recorder>();
  auto b = std::make_shared<Recorder>();
  auto& dns = DNSManager::instance();
  dns.registerListener(a);
  dns.registerListener(b);
  int asked = 0;
  host.answerHostEvent("fetch_dns_service_hosts", [&](const Front2NAMessage&) {
    ++asked;
    // The number 7 is dropped from the hosts, but the malformed "x" among the ports becomes an
    // empty list, so the entries after it would keep their positions.
    return Value(R"({"bizType":4,"hosts":["f1.test",7,"f2.test"],"ports":[["443"],"x"]})");
  });
  // The third lookup finds the stored entry still whole after the second.
  for (int i = 0; i < 3; ++i) {
    auto f = engine::toFuture(dns.fetchServcieWith(DNSBizType::file));
    clock.flush();
    ASSERT_TRUE(f.get());
    EXPECT_EQ(f.get()->hosts, (std::vector<std::string>{"f1.test", "f2.test"}));
    EXPECT_EQ(f.get()->ports, (std::vector<std::vector<std::string>>{{"443"}, {}}));
  }
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(*host.sentMessages("fetch_dns_service_hosts")[0].params, R"({"bizType":4})");
  // Three lookups but one announcement: answers from the store tell nobody.
  EXPECT_EQ(a->heard, std::vector<DNSBizType>{DNSBizType::file});

  dns.unregisterListener(a);
  b.reset();  // gone listeners are skipped
  auto c = std::make_shared<Recorder>();
  dns.registerListener(c);
  // Nothing new: nobody is told, so a listener that fetches on every change
  // cannot ask the host without end.
  host.answerHostEvent("fetch_dns_service_hosts", Value(R"({"bizType":3,"hosts":[],"ports":[]})"));
  auto none = engine::toFuture(dns.fetchServcieWith(DNSBizType::voice));
  clock.flush();
  EXPECT_FALSE(none.get());
  EXPECT_TRUE(c->heard.empty());
  // An answer that is not text ends like an empty one: no result and no announcement.
  host.answerHostEvent("fetch_dns_service_hosts", Value(int64_t{5}));
  auto notText = engine::toFuture(dns.fetchServcieWith(DNSBizType::voice));
  clock.flush();
  EXPECT_FALSE(notText.get());
  EXPECT_TRUE(c->heard.empty());
  // News reaches the listener still registered, not the one that left.
  host.answerHostEvent("fetch_dns_service_hosts",
                       Value(R"({"bizType":3,"hosts":["v.test"],"ports":[["80"]]})"));
  // The two failed lookups stored nothing for this type, so the host is asked again and its new
  // answer is seen.
  auto voice = engine::toFuture(dns.fetchServcieWith(DNSBizType::voice));
  clock.flush();
  ASSERT_TRUE(voice.get());
  EXPECT_EQ(c->heard, std::vector<DNSBizType>{DNSBizType::voice});
  EXPECT_EQ(a->heard, std::vector<DNSBizType>{DNSBizType::file});
  dns.unregisterListener(c);
}

TEST_F(DNSManagerTest, PushedDataReplacesTheStoredAndTellsListeners) {
  auto& dns = DNSManager::instance();
  auto listener = std::make_shared<Recorder>();
  dns.registerListener(listener);
  // An old entry is planted so that the check tells replacing from merging: the hosts must be
  // "new" alone.
  dns.servers[DNSBizType::file] = DNSServerData{DNSBizType::file, {"old"}, {{"1"}}};
  // The "data" field is itself a text holding JSON, so the payload is decoded twice.
  AppRuntime::api2FrontImpl().toFrontMessageProc(NA2FrontMessage{
      "fetch_dns_service_hosts",
      R"({"data":"{\"bizType\":4,\"hosts\":[\"new\"],\"ports\":[[\"2\"]]}"})"});
  clock.runUntilIdle();
  EXPECT_EQ(dns.servers[DNSBizType::file].hosts, std::vector<std::string>{"new"});
  EXPECT_EQ(listener->heard, std::vector<DNSBizType>{DNSBizType::file});
  dns.unregisterListener(listener);
}

}  // namespace
