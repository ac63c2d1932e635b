// The test server's answers over real loopback UDP: pattern answers written from the session's
// pattern as the session takes them, and a client that reads answers without keeping them.
#include "quic/test_tools/test_udp_endpoints.h"

#include <gtest/gtest.h>

#include <string>

#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/test_tools/test_certificates.h"

namespace net {
namespace test {
namespace {

class TestUdpEndpointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuicCachedStateStorage::Destroy();
    ASSERT_TRUE(server_.Start());
    const QuicServerId id("127.0.0.1", server_.address().port());
    client_ = std::make_unique<TestUdpClient>(server_.address(), &config_, id);
    ASSERT_TRUE(client_->Connect());
  }
  void TearDown() override {
    client_.reset();
    server_.Stop();
    QuicCachedStateStorage::Destroy();
  }
  static std::string SizeRequest(size_t n) { return "size:" + std::to_string(n); }

  TestUdpServer server_;
  QuicCryptoClientConfig config_{NewTestProofVerifier()};
  std::unique_ptr<TestUdpClient> client_;
};

// Sizes around a packet, and beyond the stream's default window of 60 KiB, so that the answer
// waits for window updates and resumes where it stopped.
TEST_F(TestUdpEndpointsTest, PatternAnswersArriveWholeWhateverTheirSize) {
  for (size_t size :
       {size_t{1}, size_t{23}, size_t{1300}, size_t{1400}, size_t{61441}, size_t{300000}}) {
    SCOPED_TRACE(size);
    const std::string answer = client_->Request(SizeRequest(size));
    EXPECT_EQ(answer, AnsweringStream::AnswerFor(SizeRequest(size)));
  }
  EXPECT_EQ(client_->Request("size:0"), "") << "an empty answer only ends the stream";
  EXPECT_EQ(client_->Request("plain words"), "plain words");
}

// The second, longer answer replaces the session's pattern while the first still sends from the
// old one, which must stay alive until its last byte left.
TEST_F(TestUdpEndpointsTest, ALongerAnswerDoesNotPullThePatternFromUnderAShorterOne) {
  CollectingStream* shorter = client_->session().SendRequest(SizeRequest(200000));
  CollectingStream* longer = client_->session().SendRequest(SizeRequest(400000));
  std::string shorter_answer;
  std::string longer_answer;
  shorter->on_complete = [&](std::string& received) { shorter_answer = std::move(received); };
  longer->on_complete = [&](std::string& received) { longer_answer = std::move(received); };
  ASSERT_TRUE(
      client_->RunUntil([&] { return !shorter_answer.empty() && !longer_answer.empty(); }, 20000));
  EXPECT_EQ(shorter_answer, AnsweringStream::AnswerFor(SizeRequest(200000)));
  EXPECT_EQ(longer_answer, AnsweringStream::AnswerFor(SizeRequest(400000)));
}

TEST_F(TestUdpEndpointsTest, AFetchCountsTheWholeAnswer) {
  EXPECT_EQ(client_->Fetch(SizeRequest(300000)), 300000u);
  EXPECT_EQ(client_->Fetch("twelve bytes"), 12u);
  // The connection goes on as before.
  EXPECT_EQ(client_->Request(SizeRequest(5000)), AnsweringStream::AnswerFor(SizeRequest(5000)));
}

}  // namespace
}  // namespace test
}  // namespace net
