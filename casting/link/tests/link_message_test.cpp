#include "casting/link/link_message.h"

#include <gtest/gtest.h>

namespace casting {
namespace {

TEST(LinkMessageTest, SealedItemBecomesAFrame) {
  Bytes key(32, 7), nonce(8, 1);
  ssl_chacha_ctx* send = ssl_chacha_setup(key.data(), 32, nonce.data());
  ssl_chacha_ctx* receive = ssl_chacha_setup(key.data(), 32, nonce.data());
  std::string text = "POST /tolm-feedback HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
  auto item = MVWriteSingleData::writeSingleData(Bytes(text.begin(), text.end()), 201);
  EXPECT_EQ(item.wireBytes(), Bytes(text.begin(), text.end()));
  ASSERT_TRUE(item.sslChachaEncrypt(send));
  Bytes frame = item.wireBytes();
  ASSERT_EQ(frame.size(), text.size() + 20);
  EXPECT_EQ(mvHighBytesToInt(frame, 0), static_cast<int32_t>(text.size()));
  EXPECT_TRUE(MVNSDataFactory::isTolmEncryCompletePackage(frame));

  MVWriteSingleData in;
  in.data.assign(frame.begin() + 4, frame.end() - 16);
  in.hmacData = Bytes(frame.end() - 16, frame.end());
  ASSERT_TRUE(in.sslChachaDencryptVerify(receive));
  EXPECT_EQ(in.data, Bytes(text.begin(), text.end()));

  MVWriteSingleData empty;
  EXPECT_FALSE(empty.sslChachaEncrypt(send));
  empty.hmacData = Bytes(16, 0);
  EXPECT_FALSE(empty.sslChachaDencryptVerify(receive));
  EXPECT_EQ(mvHighBytesToInt(Bytes{1, 2}, 0), -1);
  ssl_chacha_cleanup(send);
  ssl_chacha_cleanup(receive);
}

// The link's head ends at the first empty line: a body holding one stays whole.
TEST(LinkMessageTest, ReceivedMessagesSplitAtTheFirstEmptyLine) {
  auto bytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  const Bytes inner = bytes("H\r\n\r\nA\r\n\r\nB");
  EXPECT_EQ(MVAnalysis::getHeadStrInHttpCompletePackage(inner), "H");
  EXPECT_EQ(MVAnalysis::getBodyDataInHttpCompletePackage(inner), bytes("A\r\n\r\nB"));
  EXPECT_TRUE(MVAnalysis::isHttpCompletePackage(bytes("H\r\nContent-Length: 5\r\n\r\nA\r\n\r\n")));
  EXPECT_FALSE(MVAnalysis::isHttpCompletePackage(bytes("H\r\n\r\nA\r\n\r\n")));
  auto json = MVAnalysis::getBodyObjInHttpCompletePackage(
      bytes("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"a\":1,\r\n\r\n\"b\":2}"));
  ASSERT_TRUE(json);
  EXPECT_EQ(json->find("b")->intValue(), 2);
}

TEST(LinkMessageTest, ReplyStatusOfHttpAndRtspHeads) {
  struct Case {
    std::string head;
    std::optional<std::string> code, text;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 0", "200", "200 OK"},
      {"RTSP/1.0 200 OK\r\nCSeq: 3", "200", "200 OK"},
      {"http/1.1 603 Forbidden\r\n", "603", "603 Forbidden"},
      {"POST /tolm-streaming HTTP/1.1\r\nContent-Length: 0", std::nullopt, std::nullopt},
      {"HTTP/1.1 453\r\nX: y", "453\r\nX:", "453"},
  };
  for (auto& c : cases) {
    auto s = replyStatusOf(c.head);
    EXPECT_EQ(s.code, c.code) << c.head;
    EXPECT_EQ(s.text, c.text) << c.head;
  }
}

}  // namespace
}  // namespace casting
