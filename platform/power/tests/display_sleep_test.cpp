#include "platform/power/display_sleep.h"

#include <gtest/gtest.h>

#include "platform/input/testing/xvfb_server.h"

namespace power {
namespace {

TEST(DisplaySleepTest, AssertionsHoldTheScreenSaverOffUntilTheLastIsReleased) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  auto inhibitor = makeX11DisplaySleepInhibitor(xvfb.display());
  const uint32_t first = inhibitor->createAssertion("Describe Activity Type");
  const uint32_t second = inhibitor->createAssertion("another");
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second);
  EXPECT_TRUE(inhibitor->releaseAssertion(first));
  EXPECT_FALSE(inhibitor->releaseAssertion(first));
  EXPECT_TRUE(inhibitor->releaseAssertion(second));
  EXPECT_FALSE(inhibitor->releaseAssertion(12345));
}

TEST(DisplaySleepTest, NoDisplayNoAssertion) {
  auto inhibitor = makeX11DisplaySleepInhibitor(":987");
  EXPECT_EQ(inhibitor->createAssertion("Describe Activity Type"), 0u);
}

}  // namespace
}  // namespace power
