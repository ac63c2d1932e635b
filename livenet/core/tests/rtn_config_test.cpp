/*
 * Checks that racing first calls to RTNConfig::instance() yield one object with the default loss
 * limits, and that the text helpers accept out-of-range values.
 */
#include "livenet/core/rtn_config.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace zkrtn {
namespace {

TEST(RTNConfigTest, OneInstanceWithTheDefaults) {
  std::vector<RTNConfig*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    // Each thread writes only its own slot of a vector sized beforehand, so no lock is needed; the
    // joins come before any read.
    threads.emplace_back([&seen, i] { seen[i] = RTNConfig::instance(); });
  }
  for (auto& thread : threads) thread.join();
  for (RTNConfig* config : seen) EXPECT_EQ(config, seen[0]);
  EXPECT_FLOAT_EQ(seen[0]->good_connection_short_term_lost, 0.1f);
  EXPECT_FLOAT_EQ(seen[0]->poor_connection_short_term_lost, 0.2f);
  EXPECT_FLOAT_EQ(seen[0]->poor_connection_burst_lost, 0.2f);
}

TEST(SessionKindsTest, Texts) {
  EXPECT_STREQ(StreamDirectionText(0), "pub");
  EXPECT_STREQ(StreamDirectionText(1), "sub");
  // Anything but 0 reads as "sub", and below anything but 1 as "close".
  EXPECT_STREQ(StreamDirectionText(7), "sub");
  EXPECT_STREQ(SessionControlOpText(1), "open");
  EXPECT_STREQ(SessionControlOpText(0), "close");
  EXPECT_STREQ(SessionControlOpText(-3), "close");
}

}  // namespace
}  // namespace zkrtn
