/*
 * Drives linked_hash_map through ordered inserts and erases, through a long random run, and
 * through an erase with another map's iterator. In the random run the same operation goes to the
 * map and to a plain vector of pairs, and size, order and lookup are compared after each step. The
 * erase that must be refused is observed through the log, so a handler gathers the text in a
 * vector owned by the test while it runs.
 */
#include "quic/base/linked_hash_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "quic/base/logging.h"

namespace net {
namespace {

// Has to point at a live vector before Capture is installed, because Capture dereferences it
// without a null test.
std::vector<std::string>* g_lines = nullptr;
bool Capture(int, const char*, int, unsigned long, const std::string& text) {
  g_lines->push_back(text);
  return true;
}

TEST(LinkedHashMapTest, KeepsInsertionOrder) {
  linked_hash_map<int, std::string> m;
  EXPECT_TRUE(m.insert({3, "c"}).second);
  EXPECT_TRUE(m.insert({1, "a"}).second);
  // A duplicate insert returns the existing entry and changes neither its value nor its place.
  auto again = m.insert({3, "z"});
  EXPECT_FALSE(again.second);
  EXPECT_EQ(again.first->second, "c");
  // A new key made by operator[] goes to the end, which gives the order 3, 1, 2.
  m[2] = "b";
  std::vector<int> order;
  for (const auto& kv : m) order.push_back(kv.first);
  EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(m.erase(1), 1u);
  EXPECT_EQ(m.erase(1), 0u);
  m.pop_front();
  EXPECT_EQ(m.front().first, 2);
  EXPECT_EQ(m.size(), 1u);
  EXPECT_EQ(m.find(3), m.end());
}

// Entries that need no destruction reuse erased nodes; order, lookups and both kinds of erase
// must stay those of a plain list of pairs through any mix of operations.
TEST(LinkedHashMapTest, ReusedNodesKeepOrderAndLookupsOfAPlainList) {
  linked_hash_map<uint64_t, int> m;
  std::vector<std::pair<uint64_t, int>> model;
  // The fixed seed repeats the same steps in each run, so a failure can be reproduced.
  uint64_t seed = 99;
  auto next = [&seed](uint64_t bound) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a generator repeat with short periods, so the high 31 bits are used.
    return (seed >> 33) % bound;
  };
  for (int step = 0; step < 5000; ++step) {
    const uint64_t key = next(64);
    const int value = static_cast<int>(next(1000));
    auto in_model = std::find_if(model.begin(), model.end(),
                                 [key](const std::pair<uint64_t, int>& p) { return p.first == key; });
    switch (next(4)) {
      case 0:
      case 1: {
        // Taken before emplace_back, which can invalidate in_model; the iterator is read
        // afterwards only when nothing was added.
        const bool fresh = in_model == model.end();
        if (fresh) model.emplace_back(key, value);
        auto inserted = m.insert({key, value});
        ASSERT_EQ(inserted.second, fresh);
        ASSERT_EQ(inserted.first->second, fresh ? value : in_model->second);
        break;
      }
      case 2:
        ASSERT_EQ(m.erase(key), in_model != model.end() ? 1u : 0u);
        if (in_model != model.end()) model.erase(in_model);
        break;
      default:
        if (!model.empty()) {
          m.pop_front();
          model.erase(model.begin());
        }
        break;
    }
    ASSERT_EQ(m.size(), model.size());
    ASSERT_TRUE(std::equal(m.begin(), m.end(), model.begin(), model.end()));
    ASSERT_EQ(m.find(key) != m.end(), std::any_of(model.begin(), model.end(),
                                                   [key](const auto& p) { return p.first == key; }));
  }
}

TEST(LinkedHashMapTest, ErasingAPositionOfAnotherMapIsRefused) {
  linked_hash_map<int, int> mine;
  linked_hash_map<int, int> theirs;
  mine.insert({5, 1});
  theirs.insert({5, 2});
  std::vector<std::string> lines;
  g_lines = &lines;
  logging::LogMessageHandlerFunction previous = logging::GetLogMessageHandler();
  logging::SetLogMessageHandler(&Capture);
  // Both maps hold key 5, so a lookup by key alone succeeds in mine and only the comparison of
  // positions can tell the two apart.
  EXPECT_EQ(mine.end(), mine.erase(theirs.begin()));
  // The handler goes back before g_lines is cleared, so Capture never runs with a null pointer.
  logging::SetLogMessageHandler(previous);
  g_lines = nullptr;
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos,
            lines[0].find("Check failed: found->second == position. Inconsisent iterator for map "
                          "and list, or the iterator is invalid."))
      << lines[0];
  ASSERT_EQ(1u, mine.size());
  EXPECT_EQ(1, mine.find(5)->second);
  ASSERT_EQ(1u, theirs.size());
  EXPECT_EQ(2, theirs.begin()->second);
  // A position of its own is still erased.
  EXPECT_EQ(mine.end(), mine.erase(mine.begin()));
  EXPECT_TRUE(mine.empty());
}

}  // namespace
}  // namespace net
