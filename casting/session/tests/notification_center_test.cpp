#include "casting/session/notification_center.h"

#include <gtest/gtest.h>

#include <vector>

namespace casting {
namespace {

TEST(NotificationCenterTest, ObserversOfTheNameGetTheObjectInOrder) {
  NotificationCenter center;
  std::vector<std::string> seen;
  const auto a = center.addObserver("one", [&](const std::string& name, const defaults::Value& v) {
    seen.push_back("a:" + name + ":" + std::to_string(v.intValue()));
  });
  center.addObserver("one", [&](const std::string&, const defaults::Value& v) {
    seen.push_back("b:" + std::to_string(v.intValue()));
  });
  center.addObserver("two",
                     [&](const std::string&, const defaults::Value&) { seen.push_back("two"); });
  center.post("one", defaults::Value(int64_t{7}));
  EXPECT_EQ(seen, (std::vector<std::string>{"a:one:7", "b:7"}));
  center.removeObserver(a);
  center.removeObserver(a);  // twice is harmless
  seen.clear();
  center.post("one", defaults::Value(int64_t{8}));
  center.post("three");
  EXPECT_EQ(seen, (std::vector<std::string>{"b:8"}));
}

TEST(NotificationCenterTest, AnObserverRemovedDuringAPostIsNotCalled) {
  NotificationCenter center;
  int second = 0;
  NotificationCenter::Token later = 0;
  center.addObserver(
      "n", [&](const std::string&, const defaults::Value&) { center.removeObserver(later); });
  later = center.addObserver("n", [&](const std::string&, const defaults::Value&) { ++second; });
  center.post("n");
  center.post("n");
  EXPECT_EQ(second, 0);
}

}  // namespace
}  // namespace casting
