#include "casting/session/ip_convert_tool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "casting/session/miv_log.h"
#include "casting/session/tests/session_fixture.h"

namespace casting {
namespace {

// The kit's log lines written while `call` runs.
std::vector<std::string> logLinesOf(const std::function<void()>& call) {
  std::vector<std::string> lines;
  MIVLog::redirectMIVLogToTarget([&](const std::string& line, unsigned) { lines.push_back(line); });
  call();
  MIVLog::redirectMIVLogToTarget(nullptr);
  return lines;
}

// The codes decode against this computer's loopback address, 127.0.0.1.
class IpConvertToolTest : public ::testing::Test {
 protected:
  IpConvertToolTest() {
    defaults::UserDefaults::standard().set(NXIpConvertTool::kInterfaceNameKey, "lo");
  }
  testing::DefaultsDirectory dir_;
};

TEST_F(IpConvertToolTest, CodesWorkedByHand) {
  EXPECT_EQ(NXIpConvertTool::getIPAddress(), "127.0.0.1");
  EXPECT_EQ(NXIpConvertTool::convertIP2CastCode("198.51.100.23"), "206qf");
  EXPECT_EQ(NXIpConvertTool::convertCastCode2IP("206qf"), "127.51.100.23");
  EXPECT_EQ(NXIpConvertTool::convertCastCode2IP("00000"), "127.0.0.0");
  EXPECT_EQ(NXIpConvertTool::sixCharWithSalt("10.0.0.23", "50012", 5), "068375");
  EXPECT_EQ(NXIpConvertTool::convertSixStringToIpAndPort("068375"),
            (IpAndPort{"127.0.0.23", "50012"}));
  EXPECT_EQ(NXIpConvertTool::convertSixStringToIpAndPort("999999"),
            (IpAndPort{"127.0.0.63", "50030"}));
  EXPECT_EQ(NXIpConvertTool::nineDigitsWithDivisor("10.0.113.200", "52247", 77), "937822773");
  EXPECT_EQ(NXIpConvertTool::convertStringToIpAndPort("937822773"),
            (IpAndPort{"127.0.113.200", "52247"}));
  // The second field is not held to 255: 36^5 - 1 names field 922.
  EXPECT_EQ(NXIpConvertTool::convertCastCode2IP("zzzzz"), "127.922.163.255");
  // First digits 6 to 8 decode too; which a caller takes is its own rule.
  EXPECT_EQ(NXIpConvertTool::convertStringToIpAndPort("637822773"),
            (IpAndPort{"127.0.113.200", "52247"}));
}

TEST_F(IpConvertToolTest, EveryDrawRoundTrips) {
  for (uint32_t salt = 0; salt <= 70; ++salt) {
    auto code = NXIpConvertTool::sixCharWithSalt("192.168.1.250", "50050", salt);
    ASSERT_TRUE(code) << salt;
    EXPECT_EQ(NXIpConvertTool::convertSixStringToIpAndPort(*code),
              (IpAndPort{"127.0.0.250", "50050"}));
  }
  for (uint32_t m = 66; m <= 99; ++m) {
    auto code = NXIpConvertTool::nineDigitsWithDivisor("192.168.255.255", "52253", m);
    ASSERT_TRUE(code) << m;
    EXPECT_EQ(NXIpConvertTool::convertStringToIpAndPort(*code),
              (IpAndPort{"127.0.255.255", "52253"}));
  }
  auto random = NXIpConvertTool::ipAndPortConvertToSixChar("10.1.2.3", "50001");
  ASSERT_TRUE(random);
  EXPECT_EQ(NXIpConvertTool::convertSixStringToIpAndPort(*random)->port, "50001");
}

TEST_F(IpConvertToolTest, Refusals) {
  // Texts that fail isIP, and texts that pass it with fewer than four
  // dotted fields, whose missing fields are not read.
  for (const char* bad : {"1.2.3", "1.2.3.4.5", "1.2.3.04x", "", "a.b.c.d", "1x2x3x4", "1.2.3x4"})
    EXPECT_FALSE(NXIpConvertTool::convertIP2CastCode(bad)) << bad;
  EXPECT_FALSE(NXIpConvertTool::convertCastCode2IP("ABCDE"));
  // Ports outside the ranges, or ones a code could not carry back.
  EXPECT_FALSE(NXIpConvertTool::sixCharWithSalt("10.0.0.1", "49999", 0));
  EXPECT_FALSE(NXIpConvertTool::sixCharWithSalt("10.0.0.1", "50051", 0));
  EXPECT_FALSE(NXIpConvertTool::sixCharWithSalt("10.0.0.1", "5000", 0));
  EXPECT_FALSE(NXIpConvertTool::nineDigitsWithDivisor("10.0.0.1", "52254", 70));
  EXPECT_FALSE(NXIpConvertTool::nineDigitsWithDivisor("10.0.0.1", "52243", 70));
  // Pattern right, length wrong; value too large; first digit below 6.
  EXPECT_FALSE(NXIpConvertTool::convertSixStringToIpAndPort("0683751"));
  EXPECT_FALSE(NXIpConvertTool::convertSixStringToIpAndPort("06837"));
  EXPECT_FALSE(NXIpConvertTool::convertStringToIpAndPort("999999999"));
  EXPECT_FALSE(NXIpConvertTool::convertStringToIpAndPort("537822773"));
  EXPECT_FALSE(NXIpConvertTool::convertStringToIpAndPort("9378227731"));
  // Without an address on the interface the leading fields are unknown.
  defaults::UserDefaults::standard().set(NXIpConvertTool::kInterfaceNameKey, "no-such-if");
  EXPECT_EQ(NXIpConvertTool::getIPAddress(), "error");
  EXPECT_FALSE(NXIpConvertTool::convertSixStringToIpAndPort("068375"));
  EXPECT_FALSE(NXIpConvertTool::convertStringToIpAndPort("937822773"));
  EXPECT_EQ(NXIpConvertTool::convertCastCode2IP("206qf"), "0.51.100.23");
}

// isIP is the whole-text match of "\d+.\d+.\d+.\d+": four runs of decimal
// digits (of any script) with one character between them, a dot or not, but
// no line end. The fields are not held to 255.
TEST_F(IpConvertToolTest, IsIPMatchesDigitRunsSeparatedByAnyCharacter) {
  struct Case {
    const char* text;
    bool ip;
  } cases[] = {
      {"198.51.100.23", true},    {"0.0.0.0", true},          {"999.999.999.999", true},
      {"1x2x3x4", true},          {"1 2 3 4", true},          {"1234567", true},
      {"12.34.56.7890123", true}, {"1.2.3", false},           {"123456", false},
      {"1.2.3.4.5", false},       {"1.2.3.", false},          {".1.2.3.4", false},
      {"1.2.3.04x", false},       {"a.b.c.d", false},         {"", false},
      {"1\n2.3.4", false},        {"1\r2.3.4", false},        {"1\u20282.3.4", false},
      {"1\u00e92.3.4", true},     {"\u0661.\u0662.\u0663.\u0664", true},
      {"\uff11.2.3.4", true},     {"1.2.3.\xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NXIpConvertTool::isIP(c.text), c.ip) << c.text;
  // A long text is judged as quickly as a short one.
  EXPECT_FALSE(NXIpConvertTool::isIP(std::string(100000, '1') + "."));
  EXPECT_TRUE(NXIpConvertTool::isIP(std::string(100000, '1')));
}

// What isIP lets through is encoded by the Part's arithmetic, fields past 255
// included; only a text with fewer than four fields has nothing to encode.
TEST_F(IpConvertToolTest, EncodersTakeEveryAddressIsIPAccepts) {
  EXPECT_EQ(NXIpConvertTool::convertIP2CastCode("256.1.1.1"), "01erl");
  EXPECT_EQ(NXIpConvertTool::convertIP2CastCode("1.300.2.3"), "bpern");
  EXPECT_EQ(NXIpConvertTool::sixCharWithSalt("1.2.3.300", "50012", 5), "068652");
  EXPECT_EQ(NXIpConvertTool::nineDigitsWithDivisor("1.2.300.2", "52247", 77), "999733773");
  EXPECT_FALSE(NXIpConvertTool::convertStringToIpAndPort("999733773"));  // v above 65535
}

// A refusal's line names the operation that was called, then the reason.
TEST_F(IpConvertToolTest, RefusalsNameTheCalledOperation) {
  struct Case {
    std::function<void()> call;
    const char* operation;
    const char* reason;
  } cases[] = {
      {[] { NXIpConvertTool::stringToInteger36("abcdef"); }, "stringToInteger36",
       "字符串大于6位了"},
      {[] { NXIpConvertTool::stringToInteger("abcdefg"); }, "stringToInteger", "字符串大于6位了"},
      {[] { NXIpConvertTool::ipAndPortConvertToSixChar("10.0.0", "50012"); },
       "ipAndPortConvertToSixChar", "不是ip地址"},
      {[] { NXIpConvertTool::ipAndPortConvertToSixChar("10.0.0.1", "49999"); },
       "ipAndPortConvertToSixChar", "端口号不对"},
      {[] { NXIpConvertTool::ipConvertToLowChar("10.0.0", "52247"); }, "ipConvertToLowChar",
       "不是ip地址"},
      {[] { NXIpConvertTool::ipConvertToLowChar("10.0.0.1", "5224"); }, "ipConvertToLowChar",
       "端口号不对"},
      {[] { NXIpConvertTool::convertIP2CastCode("x"); }, "convertIP2CastCode", "不是ip地址"},
      // Five digits, of another script: their value is read as 0.
      {[] { NXIpConvertTool::isCorrectPort("\uff15\uff12\uff12\uff14\uff17"); }, "isCorrectPort",
       "端口号超出范围"},
      {[] { NXIpConvertTool::isOfficeCorrectPort("5001"); }, "isOfficeCorrectPort",
       "端口号只能是5位数字"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    const auto lines = logLinesOf(c.call);
    const std::string head = std::string("Method: ") + c.operation + ", Line: ";
    bool found = false;
    for (const auto& line : lines) {
      const size_t at = line.find(head);
      if (at == std::string::npos) continue;
      const size_t reason = line.find(' ', at + head.size());
      found = found || line.compare(reason + 1, std::strlen(c.reason), c.reason) == 0;
    }
    EXPECT_TRUE(found) << ::testing::PrintToString(lines);
  }
}

// A conversion that succeeds logs what it made: the code, the address and
// the port, each under its own label.
TEST_F(IpConvertToolTest, SuccessfulConversionsLogTheirResult) {
  struct Case {
    std::function<void()> call;
    const char* line;
  } cases[] = {
      {[] { NXIpConvertTool::sixCharWithSalt("10.0.0.23", "50012", 5); },
       "ip:10.0.0.23,port:50012,pinStr:068375"},
      {[] { NXIpConvertTool::sixCharWithSalt("10.0.0.23", "50012", 5); }, "rid:5"},
      {[] { NXIpConvertTool::convertSixStringToIpAndPort("068375"); },
       "ip:127.0.0.23,port:50012,codeNumber:068375"},
      {[] { NXIpConvertTool::nineDigitsWithDivisor("10.0.113.200", "52247", 77); },
       "ip:10.0.113.200,port:52247,codeNumber:937822773"},
      {[] { NXIpConvertTool::convertStringToIpAndPort("937822773"); },
       "codeString:937822773 ip:127.0.113.200,port:52247"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto lines = logLinesOf(c.call);
    bool found = false;
    for (const auto& line : lines) found = found || line.find(c.line) != std::string::npos;
    EXPECT_TRUE(found) << ::testing::PrintToString(lines);
  }
}

// The codec keeps no state: callers on several threads at once each get
// their own code back.
TEST_F(IpConvertToolTest, ConvertsOnManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 200; ++i) {
        const std::string last = std::to_string((t * 50 + i) % 256);
        auto six = NXIpConvertTool::ipAndPortConvertToSixChar("10.1.2." + last, "50007");
        auto nine = NXIpConvertTool::ipConvertToLowChar("10.1.2." + last, "52250");
        if (!six || !nine ||
            NXIpConvertTool::convertSixStringToIpAndPort(*six) !=
                IpAndPort{"127.0.0." + last, "50007"} ||
            NXIpConvertTool::convertStringToIpAndPort(*nine) !=
                IpAndPort{"127.0.2." + last, "52250"})
          ++wrong;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

// The code rules are runs of a character class, of any length the text has.
TEST_F(IpConvertToolTest, CodeRulesHoldForTextsOfAnyLength) {
  const std::string longDigits(5000, '1');
  EXPECT_TRUE(NXIpConvertTool::isSixPureDigitalLocalRules(longDigits));
  EXPECT_TRUE(NXIpConvertTool::isSixPureDigitalLocalRules("12345678901234567"));
  EXPECT_FALSE(NXIpConvertTool::isSixPureDigitalLocalRules(longDigits + "x"));
  EXPECT_FALSE(NXIpConvertTool::isSixPureDigitalLocalRules("12345"));
  EXPECT_TRUE(NXIpConvertTool::isNinePureDigitalLocalRules(std::string(4000, '7') + "01234567"));
  EXPECT_TRUE(NXIpConvertTool::isNinePureDigitalLocalRules("69912345678"));
  EXPECT_FALSE(
      NXIpConvertTool::isNinePureDigitalLocalRules("69512345678"));  // a 5 in the leading run
  EXPECT_FALSE(NXIpConvertTool::isNinePureDigitalLocalRules("90123456"));
  EXPECT_TRUE(NXIpConvertTool::isFiveRightCode("a1z9b"));
  EXPECT_FALSE(NXIpConvertTool::isFiveRightCode("a1z9b0"));
  // A long code of the six-digit rule fails only the length test, so it is
  // refused without the rule's log line.
  std::vector<std::string> lines;
  MIVLog::redirectMIVLogToTarget([&](const std::string& line, unsigned) { lines.push_back(line); });
  EXPECT_FALSE(NXIpConvertTool::convertSixStringToIpAndPort("12345678901234567"));
  MIVLog::redirectMIVLogToTarget(nullptr);
  for (const auto& line : lines)
    EXPECT_EQ(line.find("字符串不是6位纯数字规则"), std::string::npos) << line;
}

// Without the setting the codes decode against the interface the foundation
// tools call "en0", the one the link and the reports name too.
TEST(IpConvertToolAddressTest, WithoutASettingEn0IsTheFoundationToolsOne) {
  testing::DefaultsDirectory dir;
  std::string en0 = "error";
  if (auto all = NXCastFoundationTool::getIPAddresses())
    if (auto it = all->find("en0/ipv4"); it != all->end()) en0 = it->second;
  EXPECT_EQ(NXIpConvertTool::getIPAddress(), en0);
  if (en0 == "error") GTEST_SKIP() << "no IPv4 address on a primary interface here";
  const std::string prefix = en0.substr(0, en0.rfind('.') + 1);
  EXPECT_EQ(NXIpConvertTool::convertSixStringToIpAndPort("068375"),
            (IpAndPort{prefix + "23", "50012"}));
}

TEST(IpConvertToolNumbersTest, FixedWidthTexts) {
  EXPECT_EQ(NXIpConvertTool::convertIntegerToString36(0), "00000");
  EXPECT_EQ(NXIpConvertTool::convertIntegerToString36(-5), "00000");
  EXPECT_EQ(NXIpConvertTool::convertIntegerToString36(35), "0000z");
  EXPECT_EQ(NXIpConvertTool::stringToInteger36("0000z"), 35);
  EXPECT_EQ(NXIpConvertTool::stringToInteger36("000000"), -1);
  EXPECT_EQ(NXIpConvertTool::stringToInteger36("0!"), -1);
  EXPECT_EQ(NXIpConvertTool::convertIntegerToString(0), "aaaaaa");
  EXPECT_EQ(NXIpConvertTool::convertIntegerToString(27), "aaaabb");
  EXPECT_EQ(NXIpConvertTool::stringToInteger("aaaabb"), 27);
  EXPECT_EQ(NXIpConvertTool::stringToInteger("aaaaaaa"), -1);
  EXPECT_TRUE(NXIpConvertTool::isSixLowChar("abcdef"));
  EXPECT_FALSE(NXIpConvertTool::isSixLowChar("abcde1"));
}

}  // namespace
}  // namespace casting
