#pragma once
// Dates as the web view proxy reads them from pages and headers, in UTC
// seconds since 1970.
#include <cstdint>
#include <optional>
#include <string_view>

namespace foundation {

// "EEE, dd MMM yyyy HH:mm:ss zzz" with English names, the form cookies are
// reported in: "Wed, 09 Jun 2021 10:18:14 GMT". The zone is "GMT", "UTC" or
// "GMT" followed by an offset such as "+08:00" or "+0800". The weekday must be
// a name but is not checked against the date.
std::optional<int64_t> parseEnUsDate(std::string_view text);

// The lenient cookie-date reading of RFC 6265 section 5.1.1, for the Expires
// attribute of a response cookie.
std::optional<int64_t> parseCookieDate(std::string_view text);

// Days from 1970-01-01 to the given civil date.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day);

}  // namespace foundation
