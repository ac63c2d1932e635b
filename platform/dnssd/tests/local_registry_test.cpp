#include "platform/dnssd/local_registry.h"

#include <gtest/gtest.h>

namespace dnssd {
namespace {

class LocalRegistryTest : public ::testing::Test {
 protected:
  ServiceRef add(const std::string& name, std::vector<RegisterReply>& replies,
                 std::vector<uint8_t> txt = {}) {
    ServiceRef ref = 0;
    EXPECT_EQ(LocalRegistry::shared().registerService(
                  &ref, name, "_test._tcp", "", "h.local", 80, txt, queue_,
                  [&replies](ServiceRef, const RegisterReply& r) { replies.push_back(r); }),
              kNoError);
    return ref;
  }
  dispatch::Queue queue_{"main"};
};

TEST_F(LocalRegistryTest, ASecondServiceOfTheSameNameConflictsAndADeallocatedOneHearsNothing) {
  std::vector<RegisterReply> a, b, c;
  const ServiceRef first = add("Room", a);
  const ServiceRef second = add("room", b);
  queue_.drain();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].flags, kFlagsAdd);
  EXPECT_EQ(a[0].domain, "local.");
  EXPECT_EQ(a[0].type, "_test._tcp.");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].error, kNameConflict);
  EXPECT_EQ(LocalRegistry::shared().browse("_test._tcp").size(), 1u);
  LocalRegistry::shared().deallocate(second);
  const ServiceRef third = add("Other", c);
  LocalRegistry::shared().deallocate(third);
  queue_.drain();
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(LocalRegistry::shared().addRecord(third, kTypeA, {1, 2, 3, 4}, 120), kBadReference);
  EXPECT_EQ(LocalRegistry::shared().addRecord(first, kTypeA, {1, 2, 3}, 120), kBadParam);
  LocalRegistry::shared().deallocate(first);
  EXPECT_TRUE(LocalRegistry::shared().browse("_test._tcp").empty());
}

TEST_F(LocalRegistryTest, MalformedRequestsAreRefusedAtOnce) {
  ServiceRef ref = 0;
  auto none = [](ServiceRef, const RegisterReply&) {};
  EXPECT_EQ(LocalRegistry::shared().registerService(&ref, "n", "", "", "", 80, {}, queue_, none),
            kBadParam);
  EXPECT_EQ(
      LocalRegistry::shared().registerService(&ref, "n", "_t._tcp", "", "", 0, {}, queue_, none),
      kBadParam);
  EXPECT_EQ(LocalRegistry::shared().registerService(&ref, "n", "_t._tcp", "", "", 80, {5, 'a'},
                                                    queue_, none),
            kBadParam);
  EXPECT_EQ(ref, 0u);
  bool ok = true;
  EXPECT_TRUE(LocalRegistry::txtEntries({3, 'a', '=', 'b', 9}, &ok).empty());
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace dnssd
