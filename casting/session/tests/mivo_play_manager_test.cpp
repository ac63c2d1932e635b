/*
 * Publishes AirPlay and RAOP services and checks what a local registry then shows, along with the
 * delegate calls and completions that report it. Single registrations are tested directly, and the
 * rest goes through the shared manager, which starts one registration for each service. Results
 * arrive on the main queue, so tests drain it before looking at them. The manager and the registry
 * outlive a test, so services must be stopped, and a completion that is still waiting carries over
 * to the next publish.
 */
#include "casting/session/mivo_play_manager.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/dispatch/queue.h"

namespace casting {
namespace {

using V = defaults::Value;

// The deviceid matters beyond the TXT data: the audio service's name is built from it.
V airplayTxt() {
  return V(
      V::Dict{{"deviceid", "3f:cd:bf:12:35:80"}, {"features", "0x5A7FFFF7"}, {"model", "Box1,1"}});
}
V raopTxt() { return V(V::Dict{{"cn", "0,1"}, {"et", "0,3,5"}}); }

// Turns delegate calls into short words in the order they arrive, so a test can compare a whole
// sequence at once. A failure also carries its error code, as in "not -65548".
struct Events : NXDNSSDRegistrationDelegate {
  void dnssdRegistrationWillRegister(NXDNSSDRegistration&) override { lines.push_back("will"); }
  void dnssdRegistrationDidRegister(NXDNSSDRegistration&) override { lines.push_back("did"); }
  void dnssdRegistrationDidNotRegister(NXDNSSDRegistration&, const LinkError& e) override {
    lines.push_back("not " + std::to_string(e.code));
  }
  void dnssdRegistrationDidStop(NXDNSSDRegistration&) override { lines.push_back("stop"); }
  std::vector<std::string> lines;
};

class MivoPlayManagerTest : public ::testing::Test {
 protected:
  // The shared manager would otherwise keep its services registered into the next test. The drain
  // runs what is still queued while the queue exists.
  void TearDown() override {
    NXMivoPlayManager::sharedManager().stop();
    queue_.drain();
  }
  // Order matters: members are destroyed in reverse, so the main-queue scope ends before its
  // queue, and the queue before the clock it points to.
  dispatch::VirtualClock clock_;
  dispatch::Queue queue_{"main", &clock_};
  dispatch::ScopedMainQueue main_{queue_};
};

TEST(TxtDataTest, EntriesInTheMapsOrderWithTheirLengths) {
  // Each entry starts with a byte counting key, "=" and value, so "b=2" is preceded by 3. Entries
  // keep the order they were given in, b before a, and the number 7 is written as text.
  auto txt = NXDNSSDRegistration::txtData(V(V::Dict{{"b", "2"}, {"a", "xyz"}, {"n", 7}}));
  ASSERT_TRUE(txt);
  EXPECT_EQ(*txt,
            (std::vector<uint8_t>{3, 'b', '=', '2', 5, 'a', '=', 'x', 'y', 'z', 3, 'n', '=', '7'}));
  // One length byte: an entry of 256 bytes cannot be written, and says so.
  std::string why;
  // "k=" and 254 characters make 256 bytes, one too many for the length byte. The valid entry
  // before it does not save the result: the whole map is refused. With 253 characters the entry is
  // exactly 255 and passes.
  EXPECT_FALSE(
      NXDNSSDRegistration::txtData(V(V::Dict{{"a", "1"}, {"k", std::string(254, 'v')}}), &why));
  EXPECT_EQ(why, "TXT entry \"k\" is 256 bytes, more than the 255 one entry can hold");
  EXPECT_TRUE(NXDNSSDRegistration::txtData(V(V::Dict{{"k", std::string(253, 'v')}})));
  V big = V::dict();
  // An entry is 2 + 1 + 200 = 203 bytes plus its length byte, 204 in total. Five take 1020 of the
  // 1024 bytes, so the sixth, "k5", is the one named in the error.
  for (int i = 0; i < 6; ++i) big.set("k" + std::to_string(i), std::string(200, 'v'));
  EXPECT_FALSE(NXDNSSDRegistration::txtData(big, &why));  // 6 × 204 bytes
  EXPECT_EQ(why, "TXT entry \"k5\" does not fit: the TXT data has room for 1024 bytes");
  // Four decimal fields up to 255 are required and nothing else: a trailing space, an empty field
  // and a field of four digits are refused.
  const std::pair<const char*, bool> ips[] = {
      {"10.0.0.1", true},   {"255.255.255.255", true}, {"10.0.0", false}, {"10.0.0.256", false},
      {"10.0.0.1 ", false}, {"a.b.c.d", false},        {"1..2.3", false}, {"0010.0.0.1", false}};
  for (auto [ip, ok] : ips) EXPECT_EQ(NXDNSSDRegistration::ipv4Bytes(ip).has_value(), ok) << ip;
  EXPECT_EQ(*NXDNSSDRegistration::ipv4Bytes("192.168.1.20"),
            (std::vector<uint8_t>{192, 168, 1, 20}));
}

TEST_F(MivoPlayManagerTest, ARegistrationAddsItsDotAndTheAddressRecord) {
  Events events;
  // Type and domain are passed without their closing dot, which the checks below expect to have
  // been added.
  NXDNSSDRegistration r("local", "_raop._tcp", "n", "h.local", "10.1.2.3", 7000, raopTxt());
  EXPECT_EQ(r.type(), "_raop._tcp.");
  EXPECT_EQ(r.domain(), "local.");
  r.delegate = &events;
  r.start();
  // The first delegate call comes from within start, while the result needs the queue to run.
  EXPECT_EQ(events.lines, std::vector<std::string>{"will"});
  queue_.drain();
  EXPECT_EQ(events.lines, (std::vector<std::string>{"will", "did"}));
  EXPECT_EQ(r.registeredDomain, "local.");
  const auto seen = dnssd::LocalRegistry::shared().browse("_raop._tcp");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].host, "h.local");
  EXPECT_EQ(seen[0].port, 7000);
  EXPECT_EQ(dnssd::LocalRegistry::txtEntries(seen[0].txt),
            (std::vector<std::string>{"cn=0,1", "et=0,3,5"}));
  // The address travels as an extra record of four raw bytes, one for each field of 10.1.2.3.
  ASSERT_EQ(seen[0].records.size(), 1u);
  EXPECT_EQ(seen[0].records[0].rdata, (std::vector<uint8_t>{10, 1, 2, 3}));
  EXPECT_EQ(seen[0].records[0].ttl, 120u);
  // Taken away after registration: didNotRegister with the name conflict, then didStop.
  dnssd::LocalRegistry::shared().withdrawForConflict(seen[0].ref);
  queue_.drain();
  EXPECT_EQ(events.lines, (std::vector<std::string>{"will", "did", "not -65548", "stop"}));
  EXPECT_FALSE(r.isRegistering());
  EXPECT_TRUE(dnssd::LocalRegistry::shared().browse("_raop._tcp").empty());
}

TEST_F(MivoPlayManagerTest, BothServicesRegisterBeforeTheCompletionAndAPublishReplacesThem) {
  auto& manager = NXMivoPlayManager::sharedManager();
  // The audio name is the deviceid without its colons, then "@" and the receiver's name.
  EXPECT_EQ(NXMivoPlayManager::audioName("Room 1", airplayTxt()), "3fcdbf123580@Room 1");
  std::vector<std::string> done;
  manager.publishMivoPlayServicesName(
      "Room 1", "10.0.0.8", 7000, 5000, airplayTxt(), raopTxt(),
      [&](bool ok, const std::optional<LinkError>& e) {
        // The error is dereferenced only on failure, so a failing completion must carry one.
        done.push_back(ok ? "ok" : "fail " + std::to_string(e->code));
      });
  // The completion is not called from inside publish, so a caller can finish its own setup first.
  EXPECT_TRUE(done.empty());
  queue_.drain();
  EXPECT_EQ(done, std::vector<std::string>{"ok"});
  auto airplay = dnssd::LocalRegistry::shared().browse("_airplay._tcp.");
  auto raop = dnssd::LocalRegistry::shared().browse("_raop._tcp.");
  ASSERT_EQ(airplay.size(), 1u);
  ASSERT_EQ(raop.size(), 1u);
  EXPECT_EQ(airplay[0].name, "Room 1");
  EXPECT_EQ(airplay[0].host, "Room 1._airplay._tcp.local");
  EXPECT_EQ(raop[0].name, "3fcdbf123580@Room 1");
  EXPECT_EQ(raop[0].port, 5000);

  manager.stop();
  // Stop takes the service out of the registry at once, without a drain.
  EXPECT_TRUE(dnssd::LocalRegistry::shared().browse("_airplay._tcp.").empty());
  manager.publishMivoPlayServicesName("Room 2", "10.0.0.9", 7001, 5001, airplayTxt(), raopTxt(),
                                      nullptr);
  queue_.drain();
  airplay = dnssd::LocalRegistry::shared().browse("_airplay._tcp.");
  ASSERT_EQ(airplay.size(), 1u);
  EXPECT_EQ(airplay[0].name, "Room 2");
  // The second publish passed no completion, and the first one must not be called again for it.
  EXPECT_EQ(done.size(), 1u);
}

TEST_F(MivoPlayManagerTest, OneServiceFailingCompletesWithItsErrorAndTheOtherStaysUntilStop) {
  auto& manager = NXMivoPlayManager::sharedManager();
  // Another AirPlay receiver of this computer already has the box's name.
  Events other;
  // Holds the video service's name. It has to be fully registered, hence the drain below, before
  // the manager asks for the same name.
  NXDNSSDRegistration taken("local.", "_airplay._tcp.", "Room 1", "x.local", "10.0.0.2", 7100,
                            airplayTxt());
  taken.delegate = &other;
  taken.start();
  queue_.drain();
  ASSERT_EQ(other.lines, (std::vector<std::string>{"will", "did"}));

  std::vector<std::string> done;
  manager.publishMivoPlayServicesName(
      "Room 1", "10.0.0.8", 7000, 5000, airplayTxt(), raopTxt(),
      [&](bool ok, const std::optional<LinkError>& e) {
        done.push_back(ok ? "ok" : e->domain + " " + std::to_string(e->code));
      });
  queue_.drain();
  // One entry for two services: the completion runs once, with the video service's error, although
  // the audio service registered.
  EXPECT_EQ(done, std::vector<std::string>{"NSNetServicesErrorDomain -65548"});
  // After the conflict the failed video service shows 2 and the registered audio service 1; stop
  // sets the video flag back to 0.
  EXPECT_EQ(manager.videoFlag(), 2u);
  EXPECT_EQ(manager.audioFlag(), 1u);
  EXPECT_EQ(dnssd::LocalRegistry::shared().browse("_raop._tcp.").size(), 1u);
  manager.stop();
  EXPECT_TRUE(dnssd::LocalRegistry::shared().browse("_raop._tcp.").empty());
  EXPECT_EQ(manager.videoFlag(), 0u);
  EXPECT_EQ(done.size(), 1u);
  // Frees the name, which the next test publishes again.
  taken.stop();
}

TEST_F(MivoPlayManagerTest, ACompletionNotYetCalledIsKeptByALaterPublishWithoutOne) {
  auto& manager = NXMivoPlayManager::sharedManager();
  std::vector<bool> done;
  // Captures a local by reference while the shared manager keeps the completion, so it has to be
  // called before this test returns. The second publish sees to that.
  auto block = [&](bool ok, const std::optional<LinkError>&) { done.push_back(ok); };
  // Without TXT maps: nothing registers and the completion waits.
  manager.publishMivoPlayServicesName("Room 1", "10.0.0.8", 7000, 5000, V(), raopTxt(), block);
  queue_.drain();
  EXPECT_TRUE(done.empty());
  // Stopping does not discard the waiting completion; the publish below depends on it still being
  // there.
  manager.stop();
  manager.publishMivoPlayServicesName("Room 1", "10.0.0.8", 7000, 5000, airplayTxt(), raopTxt(),
                                      nullptr);
  queue_.drain();
  // The single true comes from the block given to the first publish, since the second passed null.
  EXPECT_EQ(done, std::vector<bool>{true});
  // Called once: a further registration does not call it again.
  manager.publishMivoPlayServicesName("Room 2", "10.0.0.9", 7000, 5000, airplayTxt(), raopTxt(),
                                      nullptr);
  queue_.drain();
  EXPECT_EQ(done.size(), 1u);
}

TEST_F(MivoPlayManagerTest, WhatCannotBePublishedFailsOrNeverStarts) {
  auto& manager = NXMivoPlayManager::sharedManager();
  const struct {
    const char* ip;
    V txt;
    const char* why;
  } bad[] = {
      {"10.0.0", airplayTxt(), "address \"10.0.0\" is no IPv4 address for the address record"},
      {"10.0.0.8", V(V::Dict{{"deviceid", "x"}, {"pk", std::string(300, 'a')}}),
       "TXT entry \"pk\" is 303 bytes, more than the 255 one entry can hold"}};
  // The second row's entry is 2 + 1 + 300 = 303 bytes. In both rows the reason must reach the
  // completion's errorInfo word for word, as a single call.
  for (const auto& b : bad) {
    std::vector<std::string> done;
    manager.publishMivoPlayServicesName(
        "Room", b.ip, 7000, 5000, b.txt, raopTxt(),
        [&](bool ok, const std::optional<LinkError>& e) {
          done.push_back(ok ? "ok"
                            : e->domain + " " + std::to_string(e->code) + " " + e->errorInfo);
        });
    queue_.drain();
    EXPECT_EQ(done,
              std::vector<std::string>{std::string("NSNetServicesErrorDomain -65540 ") + b.why})
        << b.ip;
    // Ends this attempt, so the next row starts from a stopped manager.
    manager.stop();
  }
  // Without a name, an address or a TXT map nothing is registered or completed.
  // The manager keeps a completion it never called, even through stop, so the
  // flag it sets must outlive this test.
  auto called = std::make_shared<bool>(false);
  manager.publishMivoPlayServicesName(
      std::nullopt, "10.0.0.8", 7000, 5000, airplayTxt(), raopTxt(),
      [called](bool, const std::optional<LinkError>&) { *called = true; });
  queue_.drain();
  EXPECT_FALSE(*called);
  EXPECT_TRUE(dnssd::LocalRegistry::shared().browse("_airplay._tcp.").empty());
}

}  // namespace
}  // namespace casting
