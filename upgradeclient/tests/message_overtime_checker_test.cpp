#include "upgradeclient/message_overtime_checker.h"

#include <gtest/gtest.h>

#include <vector>

namespace upgrade_client {
namespace {

class OvertimeCheckerTest : public ::testing::Test {
 protected:
  OvertimeCheckerTest() : checker_(1, 1024000), worker_(2, 1024000) {
    checker_.init();
    worker_.init_thread_queue();
    checker_.set_target(&worker_);
    checker_.set_clock([this] { return now_ms_; });
  }
  // Applies what was sent to the checker, as its thread would.
  void Apply() {
    WorkerMessage message;
    while (checker_.get_thread_message(kMessageSize, message.bytes, 0)) checker_.apply(message);
  }
  void Insert(int type, uint32_t sequence, const std::string& data) {
    ASSERT_TRUE(checker_.send_message_to_checker(MSG_CHECKER, CHECKER_INSERT, type, 4, 3, sequence,
                                                 data.data(), static_cast<int>(data.size())));
    Apply();
  }
  // (seconds, count, sequence, data) of every timeout message the worker got.
  struct Timeout {
    uint64_t at;
    int count;
    uint32_t sequence;
    std::string data;
    bool operator==(const Timeout& o) const {
      return at == o.at && count == o.count && sequence == o.sequence && data == o.data;
    }
  };
  std::vector<Timeout> RunFor(int seconds) {
    std::vector<Timeout> got;
    for (int step = 0; step < seconds * 5; ++step) {
      now_ms_ += 200;
      checker_.check_message_node_timer();
      WorkerMessage message;
      while (worker_.get_thread_message(kMessageSize, message.bytes, 0)) {
        EXPECT_EQ(message.type(), MSG_TIMEOUT);
        got.push_back({(now_ms_ - start_ms_) / 1000, message.get_int(24), message.get_uint(16),
                       std::string(reinterpret_cast<const char*>(message.bytes + 36),
                                   static_cast<size_t>(message.get_int(32)))});
      }
    }
    return got;
  }
  uint64_t start_ms_ = 5000000;
  uint64_t now_ms_ = start_ms_;
  CMessageOvertimeChecker checker_;
  rodezi_tekl::comm_base::CThreadMSGQueue worker_;
};

TEST_F(OvertimeCheckerTest, UnansweredRequestIsResentFourTimesThreeSecondsApart) {
  Insert(1, 7, "request");
  std::vector<Timeout> got = RunFor(20);
  EXPECT_EQ(got, (std::vector<Timeout>{{3, 4, 7, "request"},
                                       {6, 3, 7, "request"},
                                       {9, 2, 7, "request"},
                                       {12, 1, 7, "request"}}));
  EXPECT_EQ(checker_.entry_count(), 0u);
}

TEST_F(OvertimeCheckerTest, AnswerRemovesTheFirstMatchingEntryOnly) {
  Insert(1, 7, "first");
  Insert(1, 7, "second");
  Insert(3, 7, "active");
  checker_.send_message_to_checker(MSG_CHECKER, CHECKER_DELETE, 1, 0, 0, 7, nullptr, 0);
  checker_.send_message_to_checker(MSG_CHECKER, CHECKER_DELETE, 1, 0, 0, 99, nullptr, 0);
  Apply();
  EXPECT_EQ(checker_.entry_count(), 2u);
  std::vector<Timeout> got = RunFor(3);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].data, "second");
  EXPECT_EQ(got[1].data, "active");
  checker_.send_message_to_checker(MSG_CHECKER, CHECKER_CLEAR, 0, 0, 0, 0, nullptr, 0);
  Apply();
  EXPECT_EQ(checker_.entry_count(), 0u);
}

TEST_F(OvertimeCheckerTest, RequestsUpTo4096BytesAreWatched) {
  std::string largest(4096, 'x');
  EXPECT_TRUE(checker_.send_message_to_checker(MSG_CHECKER, CHECKER_INSERT, 1, 4, 3, 1,
                                               largest.data(), 4096));
  std::string over(4097, 'x');
  EXPECT_FALSE(
      checker_.send_message_to_checker(MSG_CHECKER, CHECKER_INSERT, 1, 4, 3, 2, over.data(), 4097));
  Apply();
  EXPECT_EQ(checker_.entry_count(), 1u);
  std::vector<Timeout> got = RunFor(3);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, largest);
}

TEST_F(OvertimeCheckerTest, ThreadAppliesMessagesAndChecksOnItsOwn) {
  ASSERT_TRUE(checker_.start());
  ASSERT_TRUE(checker_.send_message_to_checker(MSG_CHECKER, CHECKER_INSERT, 1, 4, 3, 5, "r", 1));
  for (int i = 0; i < 500 && checker_.entry_count() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  now_ms_ += 3000;
  WorkerMessage message;
  ASSERT_TRUE(worker_.get_thread_message(kMessageSize, message.bytes, 5000));
  EXPECT_EQ(message.get_uint(16), 5u);
  EXPECT_TRUE(checker_.stop());
  EXPECT_TRUE(checker_.stop());
}

}  // namespace
}  // namespace upgrade_client
