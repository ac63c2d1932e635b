/*
 * Drives NXSearchServiceTool through the reports a service browser makes and checks the device
 * list handed to its callback. The fixture installs a factory that gives the tool a FakeBrowser,
 * and its tests then call that browser's delegate by hand: found, resolved, removed or failed.
 * Callbacks are flattened into strings in calls_, so a test can count them and read the list as it
 * stood at each. Retries run on a virtual clock that the test advances. The last test leaves the
 * fake out and uses the platform's browser with services published in the local registry.
 */
#include "casting/session/search_service_tool.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "platform/dispatch/queue.h"
#include "platform/dnssd/local_registry.h"

namespace casting {
namespace {

using dnssd::Resolution;
using dnssd::ServiceHandle;
using std::chrono_literals::operator""ms;

// Stands in for the daemon: the test says what the network reports.
struct FakeBrowser : dnssd::ServiceBrowser {
  void searchForServices(const std::string& type, const std::string& domain) override {
    searches.push_back(type + " in " + domain);
  }
  void resolve(const ServiceHandle& s, double timeout) override {
    resolves.push_back(s.name);
    lastTimeout = timeout;
  }
  void stopResolve(const ServiceHandle& s) override { stopped.push_back(s.name); }
  void stop() override { ++*stops; }
  std::vector<std::string> searches, resolves, stopped;
  double lastTimeout = 0;
  int* stops = nullptr;  // outlives the browser
};

class SearchServiceToolTest : public ::testing::Test {
 protected:
  SearchServiceToolTest() {
    // tool_ is already constructed when this body runs; the fake still reaches it because the tool
    // makes its browser later, in searchServiceType.
    previous_ = dnssd::setServiceBrowserFactory([this](dispatch::Queue&) {
      auto b = std::make_unique<FakeBrowser>();
      b->stops = &stops_;
      browsers_.push_back(b.get());
      return b;
    });
  }
  // The factory holds `this`, so it has to be replaced before the fixture's members go.
  ~SearchServiceToolTest() override { dnssd::setServiceBrowserFactory(previous_); }

  // Needs start() first: back() on an empty vector is undefined.
  FakeBrowser& browser() { return *browsers_.back(); }
  dnssd::ServiceBrowserDelegate& reports() { return *browser().delegate(); }
  void start() {
    // Copies each record as "mac|name|address:port", with "-" when there is no MAC, because the
    // list may change after the callback returns.
    tool_.searchServiceType("_raop._tcp", [this](const auto& list) {
      std::vector<std::string> seen;
      for (const auto& r : list)
        seen.push_back(r->deviceMac.value_or("-") + "|" + r->name + "|" +
                       r->ipAddress.value_or("") + ":" + std::to_string(r->raopPort));
      calls_.push_back(seen);
    });
  }
  static ServiceHandle handle(const std::string& name) { return {name, "_raop._tcp", "local.", 2}; }
  // `port` is the service's own. Each address carries one too, and the NoPort case shows that a
  // zero there suppresses the record although this one is 7000.
  static Resolution at(std::vector<dnssd::ResolvedAddress> addresses, uint16_t port = 7000) {
    return {"box.local", port, {}, std::move(addresses)};
  }

  // Declaration order matters: the queue points at the clock, and tool_ comes after both, after
  // the main-queue scope and after stops_, so these still exist while the tool is destroyed.
  dispatch::VirtualClock clock_;
  dispatch::Queue queue_{"main", &clock_};
  dispatch::ScopedMainQueue main_{queue_};
  dnssd::ServiceBrowserFactory previous_;
  std::vector<FakeBrowser*> browsers_;  // the last one is alive
  int stops_ = 0;
  NXSearchServiceTool tool_;
  std::vector<std::vector<std::string>> calls_;
};

TEST_F(SearchServiceToolTest, FoundServicesResolveToRecords) {
  start();
  EXPECT_EQ(browser().searches, (std::vector<std::string>{"_raop._tcp in local."}));
  reports().browserDidFindService(handle("001122AABBCC@Room 1"), true);
  reports().browserDidFindService(handle("001122AABBCC@Room 1"), false);  // again: kept once
  EXPECT_EQ(tool_.services().size(), 1u);
  // The repeat is not added to services() but does start a second resolve.
  EXPECT_EQ(browser().resolves.size(), 2u);
  EXPECT_EQ(browser().lastTimeout, -1);

  struct Case {
    std::string name;
    Resolution resolution;
    // Expected records in address order. The MAC is the text before the first '@', so "aa@bb@cc"
    // splits into "aa" and "bb@cc".
    std::vector<std::string> added;
  };
  const std::vector<Case> cases = {
      {"001122AABBCC@Room 1",
       at({{AF_INET, "10.0.0.5", 7000}, {AF_INET, "192.168.1.5", 7000}}),
       {"001122AABBCC|Room 1|10.0.0.5:7000", "001122AABBCC|Room 1|192.168.1.5:7000"}},
      {"Plain Room", at({{AF_INET, "10.0.0.6", 5000}}, 5000), {"-|Plain Room|10.0.0.6:5000"}},
      {"aa@bb@cc", at({{AF_INET, "10.0.0.7", 7000}}), {"aa|bb@cc|10.0.0.7:7000"}},
      // An IPv6 text longer than 15 characters gives nothing; a short one is
      // taken like an IPv4 address. Addresses without a port give nothing.
      {"Six",
       at({{AF_INET6, "fe80::1c2d:3e4f:5a6b:7c8d", 7000}, {AF_INET6, "::1", 7000}}),
       {"-|Six|::1:7000"}},
      {"NoPort", at({{AF_INET, "10.0.0.8", 0}}), {}},
      {"Other", at({{0, "10.0.0.9", 7000}}), {}},
  };
  for (const auto& c : cases) {
    const size_t before = calls_.size();
    const size_t devicesBefore = tool_.devices().size();
    reports().serviceDidResolve(handle(c.name), c.resolution);
    // One callback per record, each with the whole list.
    ASSERT_EQ(calls_.size(), before + c.added.size()) << c.name;
    ASSERT_EQ(tool_.devices().size(), devicesBefore + c.added.size());
    for (size_t i = 0; i < c.added.size(); ++i) EXPECT_EQ(calls_[before + i].back(), c.added[i]);
    // The resolve is stopped even when it gave no record, as with NoPort.
    EXPECT_EQ(browser().stopped.back(), c.name);
  }
  // Resolved again: another record, no de-duplication.
  reports().serviceDidResolve(handle("Plain Room"), at({{AF_INET, "10.0.0.6", 5000}}, 5000));
  // Two for Room 1, one each for Plain Room, aa@bb@cc and Six, and one for the repeat: 2 + 3 + 1 =
  // 6.
  EXPECT_EQ(tool_.devices().size(), 6u);
  EXPECT_EQ(*tool_.devices()[0]->service, handle("001122AABBCC@Room 1"));
}

TEST_F(SearchServiceToolTest, RemovalsDropOneRecordAndReportAtTheEndOfABatch) {
  start();
  for (std::string n : {"A", "B"}) {
    reports().browserDidFindService(handle(n), false);
    reports().serviceDidResolve(handle(n),
                                at({{AF_INET, "10.0.0.1", 7000}, {AF_INET, "10.0.0.2", 7000}}));
  }
  ASSERT_EQ(tool_.devices().size(), 4u);
  calls_.clear();
  // `true` says more reports follow: services() shrinks at once, but the callback waits for the
  // report with `false`.
  reports().browserDidRemoveService(handle("A"), true);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(tool_.services().size(), 1u);
  reports().browserDidRemoveService(handle("B"), false);
  ASSERT_EQ(calls_.size(), 1u);
  // The first record of each service goes; the second stays.
  ASSERT_EQ(calls_[0].size(), 2u);
  EXPECT_EQ(calls_[0][0], "-|A|10.0.0.2:7000");
  EXPECT_EQ(calls_[0][1], "-|B|10.0.0.2:7000");
  // Removing what is not there still reports.
  reports().browserDidRemoveService(handle("Z"), false);
  EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(SearchServiceToolTest, AFailedSearchIsRetriedASecondLater) {
  start();
  reports().browserDidFindService(handle("A"), false);
  reports().serviceDidResolve(handle("A"), at({{AF_INET, "10.0.0.1", 7000}}));
  reports().browserDidNotSearch(-65537);
  // One millisecond short of the retry: the old records are still there, and are cleared only when
  // the search starts again.
  queue_.advance(999ms);
  EXPECT_EQ(browser().searches.size(), 1u);
  EXPECT_EQ(tool_.devices().size(), 1u);
  queue_.advance(1ms);
  EXPECT_EQ(browser().searches.size(), 2u);  // the same browser
  EXPECT_EQ(browsers_.size(), 1u);
  EXPECT_TRUE(tool_.devices().empty());
  EXPECT_TRUE(tool_.services().empty());
  // Each failure gets its retry; a stopped search gets none.
  reports().browserDidNotSearch(-65537);
  queue_.advance(1000ms);
  EXPECT_EQ(browser().searches.size(), 3u);
  // Two failures close together: two retries, one a second after each.
  reports().browserDidNotSearch(-65537);
  queue_.advance(400ms);
  reports().browserDidNotSearch(-65537);
  queue_.advance(600ms);
  // With the first failure at 0 ms and the second at 400 ms, the clock now reads 1000 ms and only
  // the first retry has run; the other is due at 1400 ms.
  EXPECT_EQ(browser().searches.size(), 4u);
  queue_.advance(400ms);
  EXPECT_EQ(browser().searches.size(), 5u);
  reports().browserDidNotSearch(-65537);
  tool_.stopSearch();
  // Read from the fixture's counter, since the stopped browser may no longer exist.
  EXPECT_EQ(stops_, 1);
  // Well past the moment the pending retry was due; had it made a browser, the count below would
  // be 3.
  queue_.advance(2000ms);
  // A new search starts afresh on a new browser.
  start();
  EXPECT_EQ(browsers_.size(), 2u);
  EXPECT_TRUE(tool_.devices().empty());
}

// The browser the tool makes for itself: without a daemon it sees the
// services this computer publishes, such as the play service of a box.
TEST(SearchServiceToolPlatformTest, FindsAndResolvesThroughThePlatformBrowser) {
  dispatch::VirtualClock clock;
  dispatch::Queue queue("main", &clock);
  dispatch::ScopedMainQueue main(queue);
  auto& registry = dnssd::LocalRegistry::shared();
  auto ignore = [](dnssd::ServiceRef, const dnssd::RegisterReply&) {};
  dnssd::ServiceRef twoAddresses = 0, plain = 0;
  ASSERT_EQ(registry.registerService(&twoAddresses, "001122AABBCC@Room 1", "_raop._tcp", "",
                                     "box.local", 7000, {}, queue, ignore),
            dnssd::kNoError);
  for (const char* address : {"10.0.0.5", "192.168.1.5"}) {
    in_addr a{};
    inet_pton(AF_INET, address, &a);
    const auto* b = reinterpret_cast<const uint8_t*>(&a);
    ASSERT_EQ(registry.addRecord(twoAddresses, dnssd::kTypeA, {b, b + 4}, 120), dnssd::kNoError);
  }
  // No address record is added here: the host is itself a numeric address, and the record below
  // carries it.
  ASSERT_EQ(registry.registerService(&plain, "Room 2", "_raop._tcp", "local.", "127.0.0.9", 7100,
                                     {}, queue, ignore),
            dnssd::kNoError);
  queue.drain();

  std::vector<std::vector<std::string>> calls;
  {
    NXSearchServiceTool tool;
    tool.searchServiceType("_raop._tcp", [&](const auto& list) {
      std::vector<std::string> seen;
      for (const auto& r : list)
        seen.push_back(r->deviceMac.value_or("-") + "|" + r->name + "|" +
                       r->ipAddress.value_or("") + ":" + std::to_string(r->raopPort));
      calls.push_back(seen);
    });
    ASSERT_TRUE(queue.runUntil([&] { return calls.size() == 3; }));
    queue.drain();
    EXPECT_EQ(tool.services().size(), 2u);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls.back(), (std::vector<std::string>{"001122AABBCC|Room 1|10.0.0.5:7000",
                                                      "001122AABBCC|Room 1|192.168.1.5:7000",
                                                      "-|Room 2|127.0.0.9:7100"}));
    tool.stopSearch();
  }
  // The tool is gone by now, so withdrawing the services must not reach the callback.
  registry.deallocate(twoAddresses);
  registry.deallocate(plain);
  queue.drain();
  EXPECT_EQ(calls.size(), 3u);
}

}  // namespace
}  // namespace casting
