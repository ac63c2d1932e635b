#include "casting/session/cast_foundation_tool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "casting/session/miv_log.h"
#include "casting/session/tests/session_fixture.h"

namespace casting {
namespace {

class FoundationToolTest : public ::testing::Test {
 protected:
  testing::DefaultsDirectory defaults_;
};

TEST_F(FoundationToolTest, FnvHashMatchesTheReferenceTable) {
  std::ifstream table(VELACORD_TEST_DATA "/fnv_table.txt");
  ASSERT_TRUE(table);
  std::string line;
  int rows = 0;
  while (std::getline(table, line)) {
    if (line.empty()) continue;
    auto tab = line.find('\t');
    EXPECT_EQ(NXCastFoundationTool::intFNVHash(line.substr(tab + 1)),
              std::stoi(line.substr(0, tab)))
        << line;
    ++rows;
  }
  EXPECT_GE(rows, 5);
  EXPECT_EQ(NXCastFoundationTool::intFNVHash("abc"), -34757373);
}

TEST_F(FoundationToolTest, ValidatesDottedIPv4Addresses) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"192.168.001.010", true}, {"127.0.0.1", true},  {"255.255.255.255", true},
               {"0.0.0.0", true},         {"256.1.1.1", false}, {"1.2.3", false},
               {"1.2.3.4.5", false},      {"", false},          {"1.2.3.04a", false},
               {"300.1.1.1", false},      {" 1.2.3.4", false},  {"1.2.3.255", true},
               {"199.1.1.1", true},       {"1234.1.1.1", false}};
  for (auto& c : cases) EXPECT_EQ(NXCastFoundationTool::isValidatIP(c.text), c.valid) << c.text;
}

// The usage reports check addresses on a pool thread, which may still be
// checking while the process exits and its statics go.
TEST(FoundationToolExitTest, AnAddressCheckStillRunningAtExitIsSafe) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Registered before the check's first use, so it runs after the
        // statics of that use are gone, and holds the exit open meanwhile.
        std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
        static std::atomic<bool> running{false};
        std::thread([] {
          for (;;) {
            NXCastFoundationTool::isValidatIP("999.1.1.1");
            running = true;
          }
        }).detach();
        while (!running) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FoundationToolTest, ParsesSixteenHexDigitsToSigned64) {
  EXPECT_EQ(NXCastFoundationTool::parseMd5L16ToLong("8000000000000000"), "-9223372036854775808");
  EXPECT_EQ(NXCastFoundationTool::parseMd5L16ToLong("ffffffffffffffff"), "-1");
  EXPECT_EQ(NXCastFoundationTool::parseMd5L16ToLong("00000000000000FF"), "255");
  EXPECT_FALSE(NXCastFoundationTool::parseMd5L16ToLong("12g4"));
  EXPECT_FALSE(NXCastFoundationTool::parseMd5L16ToLong(""));
  EXPECT_FALSE(NXCastFoundationTool::parseMd5L16ToLong(std::nullopt));
}

TEST_F(FoundationToolTest, DigestsAndTheirSlices) {
  EXPECT_EQ(NXCastFoundationTool::stringToMD5WithData({}), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(NXCastFoundationTool::stringToMD5(std::string("abc")),
            "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(NXCastFoundationTool::MD5For16Bate(std::string("abc")), "3cd24fb0d6963f7d");
  EXPECT_FALSE(NXCastFoundationTool::stringToMD5(std::nullopt));
}

TEST_F(FoundationToolTest, IdentifiersAreStableAndWellFormed) {
  std::string uuid = NXCastFoundationTool::getUUID();
  EXPECT_TRUE(std::regex_match(
      uuid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << uuid;
  EXPECT_EQ(NXCastFoundationTool::getUUID(), uuid);

  NXCastFoundationTool::setBundleInfo({"com.velacord.test", "1.2", "Test"});
  std::string cu = NXCastFoundationTool::getCU();
  EXPECT_EQ(cu, NXCastFoundationTool::getCU());
  // CU is the FNV of the upper-cased middle of the MD5 of "2", UUID, bundle id.
  std::string middle =
      *NXCastFoundationTool::MD5For16Bate(upperCased("2" + uuid + "com.velacord.test"));
  EXPECT_EQ(cu, std::to_string(NXCastFoundationTool::intFNVHash(upperCased(middle))));
  EXPECT_EQ(NXCastFoundationTool::getCU64(), *NXCastFoundationTool::parseMd5L16ToLong(middle));
  EXPECT_EQ(defaults::UserDefaults::suite("group.nuvox.com.asstant").string("cu"), cu);

  std::string hid = NXCastFoundationTool::getHid();
  ASSERT_EQ(hid.size(), 33u);
  if (NXCastFoundationTool::getIDFA().empty())
    EXPECT_EQ(hid, "4" + upperCased(md5Hex(upperCased(uuid))));
  else
    EXPECT_EQ(hid[0], '3');

  std::string session = NXCastFoundationTool::getSessionID();
  EXPECT_TRUE(std::regex_match(session, std::regex("[0-9A-F]{32}"))) << session;
  std::string url = NXCastFoundationTool::getUrlId(std::string("pre"));
  EXPECT_TRUE(std::regex_match(url, std::regex("pre[A-Z]{6}"))) << url;
  EXPECT_EQ(NXCastFoundationTool::getUrlId(std::nullopt).size(), 38u);
  NXCastFoundationTool::setBundleInfo({});
}

TEST_F(FoundationToolTest, TranspositionReadsColumnsInRankOrder) {
  // Columns of "abcdefg" under order "201": col0 = a d g, col1 = b e, col2 = c f;
  // ranks read col1 (rank 0), col2 (rank 1), col0 (rank 2).
  char* out = nullptr;
  ASSERT_EQ(cylindricalDisplacementEncrypt("abcdefg", "201", &out), 0);
  EXPECT_STREQ(out, "becfadg");
  std::free(out);
  // Shorter than the order: the bytes in the order of their positions' ranks.
  ASSERT_EQ(cylindricalDisplacementEncrypt("xy", "3120", &out), 0);
  EXPECT_STREQ(out, "yx");
  std::free(out);
  EXPECT_EQ(cylindricalDisplacementEncrypt("abc", "013", &out), -1);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(cylindricalDisplacementEncrypt("abc", "", &out), -1);
  EXPECT_EQ(cylindricalDisplacementEncrypt("", "01", &out), -1);
  EXPECT_EQ(cylindricalDisplacementDecrypt("abc", "00", &out), -1);
}

TEST_F(FoundationToolTest, TranspositionRoundTripsForEveryOrder) {
  const std::string orders[] = {"0", "10", "201", "3120", "73625140", "01234567", "9876543210"};
  const std::string inputs[] = {"a", "ab", "abcdefgh", "tid=0&cu=-12&suc=77&v=2.1&a=3002&st=3&sn=6",
                                "exactly16bytes!!"};
  for (auto& order : orders) {
    for (auto& input : inputs) {
      char* enc = nullptr;
      char* dec = nullptr;
      ASSERT_EQ(cylindricalDisplacementEncrypt(input.c_str(), order.c_str(), &enc), 0);
      EXPECT_EQ(std::string(enc).size(), input.size());
      ASSERT_EQ(cylindricalDisplacementDecrypt(enc, order.c_str(), &dec), 0);
      EXPECT_EQ(dec, input) << order;
      std::free(enc);
      std::free(dec);
    }
  }
  auto scrambled = NXCastFoundationTool::cylindricalDisplacementEncryptWithString(
      std::string("a b&c=会"), "73625140");
  ASSERT_TRUE(scrambled);
  EXPECT_EQ(NXCastFoundationTool::cylindricalDisplacementDecryptWithString(scrambled, "73625140"),
            "a b&c=会");
  EXPECT_FALSE(NXCastFoundationTool::cylindricalDisplacementEncryptWithString(std::string(), "01"));
}

TEST_F(FoundationToolTest, TranspositionRefusalsAreLoggedAsErrors) {
  std::vector<std::pair<std::string, unsigned>> lines;
  MIVLog::redirectMIVLogToTarget(
      [&](const std::string& line, unsigned level) { lines.emplace_back(line, level); });
  struct Case {
    const char* input;
    const char* order;
    const char* text;
  } cases[] = {{"abc", "", "列数为空"},
               {"abc", nullptr, "列数为空"},
               {"", "01", "被加密字符串为空"},
               {nullptr, "01", "被加密字符串为空"},
               {"abcd", "130", "columOrder列序不是可排序为自然数序列"},
               {"abcd", "11", "columOrder列序不是可排序为自然数序列"}};
  for (const auto& c : cases) {
    const bool reverseToo = std::string(c.text) != "columOrder列序不是可排序为自然数序列";
    for (auto* routine : {&cylindricalDisplacementEncrypt, &cylindricalDisplacementDecrypt}) {
      if (routine == &cylindricalDisplacementDecrypt && !reverseToo) continue;
      lines.clear();
      char* out = reinterpret_cast<char*>(1);
      EXPECT_EQ(routine(c.input, c.order, &out), -1) << c.text;
      EXPECT_EQ(out, nullptr);
      ASSERT_EQ(lines.size(), 1u) << c.text;
      EXPECT_NE(lines[0].first.find(std::string("--{ ") + c.text + " }--"), std::string::npos)
          << lines[0].first;
      EXPECT_EQ(lines[0].second, 4u);
    }
  }
  // The object forms answer nothing for a refused order.
  EXPECT_FALSE(
      NXCastFoundationTool::cylindricalDisplacementEncryptWithString(std::string("abc"), "12"));
  MIVLog::redirectMIVLogToTarget(nullptr);
}

TEST_F(FoundationToolTest, AddressesOfThisComputer) {
  auto addresses = NXCastFoundationTool::getIPAddresses();
  ASSERT_TRUE(addresses);  // the loopback at least
  for (const auto& [key, value] : *addresses) {
    EXPECT_TRUE(std::regex_match(key, std::regex("[^/]+/ipv[46]"))) << key;
    EXPECT_FALSE(value.empty()) << key;
  }
  // Preferred keys in order; the loopback is never one of them.
  std::string expected = "0.0.0.0";
  for (const char* key :
       {"utun0/ipv4", "utun0/ipv6", "en0/ipv4", "en0/ipv6", "pdp_ip0/ipv4", "pdp_ip0/ipv6"}) {
    auto it = addresses->find(key);
    if (it != addresses->end() && NXCastFoundationTool::isValidatIP(it->second)) {
      expected = it->second;
      break;
    }
  }
  EXPECT_EQ(NXCastFoundationTool::getDeviceIPAddress(), expected);

  if (auto mac = NXCastFoundationTool::getMacAddress()) {
    EXPECT_TRUE(std::regex_match(*mac, std::regex("([0-9A-F]{2}:){5}[0-9A-F]{2}"))) << *mac;
    EXPECT_EQ(NXCastFoundationTool::getIDFA(), md5Hex(*mac));
    EXPECT_EQ(NXCastFoundationTool::getHid(), "3" + upperCased(md5Hex(upperCased(md5Hex(*mac)))));
  } else {
    EXPECT_EQ(NXCastFoundationTool::getIDFA(), "");
  }
}

TEST_F(FoundationToolTest, StampsAndMediaIds) {
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const std::string stamp = NXCastFoundationTool::getLocal_stamp();
  ASSERT_TRUE(std::regex_match(stamp, std::regex("[0-9]{13}"))) << stamp;
  EXPECT_LE(std::abs(std::stoll(stamp) - before), 1000);
  const std::string media = NXCastFoundationTool::getMediaUuId("s", "c");
  EXPECT_TRUE(std::regex_match(media, std::regex("[0-9a-f]{32}"))) << media;
  for (const char* text : {"", "a", "会议", "0123456789abcdef0123456789"}) {
    auto slice = NXCastFoundationTool::MD5For16Bate(std::string(text));
    ASSERT_TRUE(slice) << text;
    EXPECT_EQ(*slice, md5Hex(std::string(text)).substr(8, 16));
    EXPECT_TRUE(std::regex_match(*slice, std::regex("[0-9a-f]{16}")));
  }
  EXPECT_FALSE(NXCastFoundationTool::MD5For16Bate(std::nullopt));
  EXPECT_EQ(NXCastFoundationTool::getSDKVersion(), "30205");
}

TEST_F(FoundationToolTest, XorScrambleNeedsUtf8Output) {
  EXPECT_EQ(NXCastFoundationTool::stringToXOR("abc", " "), "ABC");
  EXPECT_FALSE(NXCastFoundationTool::stringToXOR("a", "\xff"));
}

}  // namespace
}  // namespace casting
