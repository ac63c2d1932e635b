#include "platform/foundation/date_format.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

constexpr int64_t k2021June9 = 1623233894;  // Wed, 09 Jun 2021 10:18:14 GMT

TEST(DateFormatTest, ReadsTheReportedForm) {
  struct Case {
    const char* text;
    std::optional<int64_t> expected;
  };
  const Case cases[] = {
      {"Wed, 09 Jun 2021 10:18:14 GMT", k2021June9},
      {"Wed, 09 Jun 2021 10:18:14 UTC", k2021June9},
      {"Wed, 09 Jun 2021 18:18:14 GMT+08:00", k2021June9},
      {"Wed, 09 Jun 2021 02:18:14 GMT-0800", k2021June9},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Wed, 9 Jun 2021 10:18:14 GMT", std::nullopt},
      {"Wed, 09 Jun 2021 10:18:14", std::nullopt},
      {"Wed, 09 Foo 2021 10:18:14 GMT", std::nullopt},
      {"Xyz, 09 Jun 2021 10:18:14 GMT", std::nullopt},
      {"Wed, 31 Jun 2021 10:18:14 GMT", std::nullopt},
      {"Sun, 29 Feb 2021 10:18:14 GMT", std::nullopt},
      {"Wed, 09 Jun 2021 24:00:00 GMT", std::nullopt},
      {"Wed, 09 Jun 2021 10:18:14 PST", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseEnUsDate(c.text), c.expected) << c.text;
}

TEST(DateFormatTest, ReadsCookieDatesLeniently) {
  EXPECT_EQ(parseCookieDate("Wed, 09 Jun 2021 10:18:14 GMT"), k2021June9);
  EXPECT_EQ(parseCookieDate("Wednesday, 09-Jun-21 10:18:14 GMT"), k2021June9);
  EXPECT_EQ(parseCookieDate("Wed Jun  9 10:18:14 2021"), k2021June9);
  EXPECT_EQ(parseCookieDate("09 Jun 1500 10:18:14"), std::nullopt);
  EXPECT_EQ(parseCookieDate("garbage"), std::nullopt);
  EXPECT_EQ(parseCookieDate(""), std::nullopt);
}

}  // namespace
}  // namespace foundation
