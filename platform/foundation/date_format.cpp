/*
 * Turns date text into UTC seconds since 1970, with a strict reader for one fixed layout and a
 * lenient one that sorts tokens into fields as they come. Both check the fields with validDate
 * before toSeconds does the calendar arithmetic through daysFromCivil, so that 31 April gives
 * nullopt instead of rolling over into May. The system's time zone plays no part.
 */
#include "platform/foundation/date_format.h"

#include <cctype>
#include <cstring>
#include <string>

namespace foundation {
namespace {

constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr const char* kDays[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// Only the first three letters count, in either case, so "June" gives 5 just as "jun" does; -1
// means no month.
int monthIndex(std::string_view s) {
  if (s.size() < 3) return -1;
  for (int m = 0; m < 12; ++m)
    if (std::tolower(static_cast<unsigned char>(s[0])) == kMonths[m][0] &&
        std::tolower(static_cast<unsigned char>(s[1])) == kMonths[m][1] &&
        std::tolower(static_cast<unsigned char>(s[2])) == kMonths[m][2])
      return m;
  return -1;
}

// Reads exactly `count` digits and moves i past them. On failure i stays where the reading
// stopped, so the callers give up instead of trying another form from there.
bool readDigits(std::string_view s, size_t& i, size_t count, int& out) {
  out = 0;
  for (size_t k = 0; k < count; ++k, ++i) {
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

bool expect(std::string_view s, size_t& i, char c) {
  if (i >= s.size() || s[i] != c) return false;
  ++i;
  return true;
}

bool validDate(int year, int month, int day, int h, int m, int sec) {
  // February has 29 days here; the leap rule below then refuses 29 February in 1900 and 2021 but
  // not in 2000.
  static constexpr int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDaysIn[month - 1]) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return false;
  return h <= 23 && m <= 59 && sec <= 59;
}

int64_t toSeconds(int year, int month, int day, int h, int m, int s) {
  return daysFromCivil(year, month, day) * 86400 + h * 3600 + m * 60 + s;
}

}  // namespace

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day comes last and shifts no other month; January
  // and February belong to the year before. For 2021-06-09, era is 5, yoe 21, doy 100 and doe
  // 7770, and 5 * 146097 + 7770 - 719468 gives 18787.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

std::optional<int64_t> parseEnUsDate(std::string_view s) {
  size_t i = 0;
  bool dayOk = false;
  for (const char* d : kDays)
    if (s.size() >= 3 && std::tolower(static_cast<unsigned char>(s[0])) == d[0] &&
        std::tolower(static_cast<unsigned char>(s[1])) == d[1] &&
        std::tolower(static_cast<unsigned char>(s[2])) == d[2])
      dayOk = true;
  if (!dayOk) return std::nullopt;
  i = 3;
  int day, year, h, m, sec;
  if (!expect(s, i, ',') || !expect(s, i, ' ') || !readDigits(s, i, 2, day) || !expect(s, i, ' '))
    return std::nullopt;
  // An unknown month gives -1 + 1 = 0. A longer name such as "June" passes here but fails at the
  // space expected after its third letter.
  int month = monthIndex(s.substr(i)) + 1;
  if (month == 0) return std::nullopt;
  i += 3;
  if (!expect(s, i, ' ') || !readDigits(s, i, 4, year) || !expect(s, i, ' ') ||
      !readDigits(s, i, 2, h) || !expect(s, i, ':') || !readDigits(s, i, 2, m) ||
      !expect(s, i, ':') || !readDigits(s, i, 2, sec) || !expect(s, i, ' '))
    return std::nullopt;
  if (!validDate(year, month, day, h, m, sec)) return std::nullopt;
  std::string_view zone = s.substr(i);
  int64_t offset = 0;
  if (zone == "GMT" || zone == "UTC") {
  } else if (zone.size() > 3 && zone.substr(0, 3) == "GMT" && (zone[3] == '+' || zone[3] == '-')) {
    size_t j = 4;
    int oh, om = 0;
    if (!readDigits(zone, j, 2, oh)) return std::nullopt;
    if (j < zone.size() && zone[j] == ':') ++j;
    if (j < zone.size() && !readDigits(zone, j, 2, om)) return std::nullopt;
    if (j != zone.size() || oh > 14 || om > 59) return std::nullopt;
    // A zone with "+" is ahead of UTC, so the offset is subtracted at the end: 10:18:14 GMT+08:00
    // becomes 02:18:14 UTC.
    offset = (oh * 3600 + om * 60) * (zone[3] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  return toSeconds(year, month, day, h, m, sec) - offset;
}

std::optional<int64_t> parseCookieDate(std::string_view s) {
  // ':' (0x3A) is not in the set, so a time stays one token, while '-' is, which splits
  // "09-Jun-21" into three.
  auto isDelimiter = [](unsigned char c) {
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
           (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
  };
  bool foundTime = false, foundDay = false, foundMonth = false, foundYear = false;
  int h = 0, m = 0, sec = 0, day = 0, month = 0, year = 0;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isDelimiter(static_cast<unsigned char>(s[i]))) ++i;
    size_t start = i;
    while (i < s.size() && !isDelimiter(static_cast<unsigned char>(s[i]))) ++i;
    std::string_view token = s.substr(start, i - start);
    if (token.empty()) continue;
    auto digitsAt = [&](size_t& j, size_t min, size_t max, int& out) {
      size_t n = 0;
      out = 0;
      while (j < token.size() && n < max && std::isdigit(static_cast<unsigned char>(token[j]))) {
        out = out * 10 + (token[j] - '0');
        ++j;
        ++n;
      }
      // One digit more than `max` refuses the run, so "2021" is not taken for day 20 and is left
      // for the year.
      return n >= min && !(j < token.size() && std::isdigit(static_cast<unsigned char>(token[j])));
    };
    size_t j = 0;
    int a, b, c;
    // A token goes to the first field still open that it fits, tried as time, day, month, then
    // year; one that fits none, such as "Wed" or "GMT", is passed over.
    if (!foundTime && digitsAt(j, 1, 2, a) && j < token.size() && token[j] == ':' &&
        digitsAt(++j, 1, 2, b) && j < token.size() && token[j] == ':' && digitsAt(++j, 1, 2, c)) {
      foundTime = true;
      h = a;
      m = b;
      sec = c;
      continue;
    }
    // The failed time attempt may have moved j, so the day is read from the token's start again.
    j = 0;
    if (!foundDay && digitsAt(j, 1, 2, a)) {
      foundDay = true;
      day = a;
      continue;
    }
    if (!foundMonth && monthIndex(token) >= 0) {
      foundMonth = true;
      month = monthIndex(token) + 1;
      continue;
    }
    j = 0;
    if (!foundYear && digitsAt(j, 2, 4, a)) {
      foundYear = true;
      year = a;
      continue;
    }
  }
  // Two-digit years fall between 1970 and 2069: 70 becomes 1970 and 69 becomes 2069. A three-digit
  // year stays as it is and fails the 1601 limit below.
  if (foundYear && year >= 70 && year <= 99) year += 1900;
  if (foundYear && year >= 0 && year <= 69) year += 2000;
  if (!foundTime || !foundDay || !foundMonth || !foundYear || year < 1601) return std::nullopt;
  if (!validDate(year, month, day, h, m, sec)) return std::nullopt;
  return toSeconds(year, month, day, h, m, sec);
}

}  // namespace foundation
