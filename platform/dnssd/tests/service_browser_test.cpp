#include "platform/dnssd/service_browser.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "platform/dnssd/local_registry.h"

namespace dnssd {
namespace {

struct Recorder : ServiceBrowserDelegate {
  void browserDidFindService(const ServiceHandle& s, bool) override { found.push_back(s); }
  void serviceDidResolve(const ServiceHandle& s, const Resolution& r) override {
    resolved.emplace_back(s, r);
  }
  void browserDidNotSearch(int32_t e) override { errors.push_back(e); }
  std::vector<ServiceHandle> found;
  std::vector<std::pair<ServiceHandle, Resolution>> resolved;
  std::vector<int32_t> errors;
};

std::vector<uint8_t> txt(std::initializer_list<std::string> entries) {
  std::vector<uint8_t> out;
  for (const auto& e : entries) {
    out.push_back(uint8_t(e.size()));
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}

TEST(ServiceBrowserTest, ListsAndResolvesThisComputersServices) {
  dispatch::Queue queue("browse");
  auto& registry = LocalRegistry::shared();
  ServiceRef withRecord = 0, plain = 0, other = 0;
  auto ignore = [](ServiceRef, const RegisterReply&) {};
  ASSERT_EQ(registry.registerService(&withRecord, "AABBCC@Room 1", "_raopx._tcp", "", "box.local",
                                     7000, txt({"am=box", "tp=UDP"}), queue, ignore),
            kNoError);
  in_addr a{};
  inet_pton(AF_INET, "10.0.0.7", &a);
  const auto* b = reinterpret_cast<const uint8_t*>(&a);
  ASSERT_EQ(registry.addRecord(withRecord, kTypeA, {b, b + 4}, 120), kNoError);
  ASSERT_EQ(registry.registerService(&plain, "Room 2", "_raopx._tcp", "local.", "127.0.0.9", 7100,
                                     {}, queue, ignore),
            kNoError);
  ASSERT_EQ(
      registry.registerService(&other, "Printer", "_ipp._tcp", "", "h", 631, {}, queue, ignore),
      kNoError);
  queue.drain();

  Recorder recorder;
  auto browser = makeServiceBrowser(queue);
  browser->setDelegate(&recorder);
  browser->searchForServices("_raopx._tcp", "local.");
  queue.drain();
  ASSERT_EQ(recorder.found.size(), 2u);
  EXPECT_EQ(recorder.found[0], (ServiceHandle{"AABBCC@Room 1", "_raopx._tcp", "local.", 0}));
  EXPECT_EQ(recorder.found[1].name, "Room 2");
  EXPECT_TRUE(recorder.errors.empty());  // no daemon is no failure

  for (const auto& s : recorder.found) browser->resolve(s, -1);
  queue.drain();
  ASSERT_EQ(recorder.resolved.size(), 2u);
  const Resolution& first = recorder.resolved[0].second;
  ASSERT_EQ(first.addresses.size(), 1u);
  EXPECT_EQ(first.addresses[0].address, "10.0.0.7");  // the added address record
  EXPECT_EQ(first.port, 7000);
  EXPECT_EQ(txtDictionary(first.txt),
            (std::vector<std::pair<std::string, std::string>>{{"am", "box"}, {"tp", "UDP"}}));
  EXPECT_EQ(recorder.resolved[1].second.addresses[0].address, "127.0.0.9");  // numeric host

  // A browser that is gone hears nothing more.
  browser->searchForServices("_raopx._tcp", "local.");
  browser.reset();
  queue.drain();
  EXPECT_EQ(recorder.found.size(), 2u);
  for (auto ref : {withRecord, plain, other}) registry.deallocate(ref);
}

TEST(ServiceBrowserTest, TxtDictionary) {
  EXPECT_EQ(
      txtDictionary(txt({"a=1", "flag", "a=2", "=x", "b=c=d"})),
      (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"flag", ""}, {"b", "c=d"}}));
  EXPECT_TRUE(txtDictionary({5, 'a'}).empty());  // malformed
}

}  // namespace
}  // namespace dnssd
