#include "upgradeclient/dsu_msg.h"

#include <gtest/gtest.h>

#include <string>

#include "upgradeclient/otacomm.pb.h"

namespace upgrade_client {
namespace {

// An envelope written by hand from the wire format: userinfo {userid "u", usernumber "n",
// username "", deviceid "d", user_attribute -2}, pid 300, type `type`, sequence 5, log_id "0",
// payload "pl".
std::string HandEncoded(uint8_t type, bool payload = true) {
  std::string user = std::string(
                         "\x0a\x01u\x12\x01n\x1a\x00\x22\x01"
                         "d",
                         11) +
                     // field 5, varint, -2 as ten bytes
                     std::string("\x28\xfe\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11);
  std::string bytes;
  bytes += '\x0a';
  bytes += static_cast<char>(user.size());
  bytes += user;
  bytes += std::string("\x10\xac\x02", 3);  // pid 300
  bytes += '\x18';
  bytes += static_cast<char>(type);
  bytes += std::string("\x20\x05", 2);  // sequence 5
  bytes += std::string(
      "\x2a\x01"
      "0",
      3);  // log_id "0"
  if (payload) bytes += std::string("\x32\x02pl", 4);
  return bytes;
}

TEST(DsuMsgTest, DecodesHandEncodedBytes) {
  std::string bytes = HandEncoded(2);
  CDsuMsg message(bytes.data(), static_cast<int>(bytes.size()));
  ASSERT_NE(message.payload(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(message.payload()), message.payload_length()),
            "pl");
  EXPECT_EQ(message.userid, "u");
  EXPECT_EQ(message.usernumber, "n");
  EXPECT_EQ(message.deviceid, "d");
  EXPECT_EQ(message.user_attribute, -2);
  EXPECT_EQ(message.pid, 300u);
  EXPECT_EQ(message.msg_type, 2);
  EXPECT_EQ(message.sequence, 5u);
  EXPECT_EQ(message.log_id, "0");
}

TEST(DsuMsgTest, EncodesTheSameBytes) {
  struct Case {
    const char* name;
    bool payload;
    std::string bytes;
  } cases[] = {
      {"with payload", true, HandEncoded(2)},
      // The payload field is written even without a payload, as an empty one.
      {"without payload", false, HandEncoded(2, false) + std::string("\x32\x00", 2)},
  };
  for (const Case& c : cases) {
    CDsuMsg message;
    message.userid = "u";
    message.usernumber = "n";
    message.deviceid = "d";
    message.user_attribute = -2;
    message.pid = 300;
    message.msg_type = 2;
    message.sequence = 5;
    message.log_id = "0";
    if (c.payload) message.set_payload("pl", 2);
    std::unique_ptr<uint8_t[]> out;
    uint32_t length = message.DsuMsgToBuffer(&out);
    ASSERT_GT(length, 0u) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.get()), length), c.bytes) << c.name;
  }
}

TEST(DsuMsgTest, RefusesBadEnvelopes) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string no_userinfo = HandEncoded(1).substr(2 + 22);
  const Case cases[] = {
      {"type 7", HandEncoded(7)},
      {"type 0", HandEncoded(0)},
      {"no payload", HandEncoded(1, false)},
      {"empty payload", HandEncoded(1, false) + std::string("\x32\x00", 2)},
      {"no userinfo", no_userinfo},
      {"truncated", HandEncoded(1).substr(0, 20)},
      {"garbage", std::string("\xff\xff\xff", 3)},
  };
  for (const Case& c : cases) {
    CDsuMsg message(c.bytes.data(), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(message.payload(), nullptr) << c.name;
    EXPECT_EQ(message.payload_length(), 0u) << c.name;
  }
  for (uint8_t type : {5, 6}) {
    std::string bytes = HandEncoded(type);
    CDsuMsg message(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_NE(message.payload(), nullptr) << int(type);
    EXPECT_EQ(message.msg_type, type);
  }
}

// An envelope of any size decodes: here one whose payload is 3 MiB.
TEST(DsuMsgTest, DecodesALargeEnvelope) {
  std::string bytes = HandEncoded(1, false);
  const std::string payload(3 << 20, 'x');
  bytes += '\x32';
  for (uint32_t n = static_cast<uint32_t>(payload.size());; n >>= 7) {
    bytes += static_cast<char>(n < 0x80 ? n : (n & 0x7f) | 0x80);
    if (n < 0x80) break;
  }
  bytes += payload;
  CDsuMsg message(bytes.data(), static_cast<int>(bytes.size()));
  ASSERT_NE(message.payload(), nullptr);
  EXPECT_EQ(message.payload_length(), payload.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(message.payload()), 4), "xxxx");
}

TEST(DsuMsgTest, OutgoingTypeMustBeValid) {
  CDsuMsg message;
  message.msg_type = 7;
  std::unique_ptr<uint8_t[]> out;
  EXPECT_EQ(message.DsuMsgToBuffer(&out), 0u);
  EXPECT_EQ(out, nullptr);
}

TEST(DsuMsgTest, ActiveRequestNeedsCompleteEntries) {
  otacomm::ParamActiveRequst request;
  request.set_timestamp(1);
  otacomm::UpdaterRes* entry = request.add_updater_res();
  entry->set_name("fallback");
  std::string bytes = request.SerializePartialAsString();
  otacomm::ParamActiveRequst parsed;
  EXPECT_FALSE(parsed.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
  entry->set_result(1);
  bytes = request.SerializeAsString();
  EXPECT_TRUE(parsed.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
  EXPECT_EQ(parsed.updater_res(0).result(), 1u);
}

}  // namespace
}  // namespace upgrade_client
