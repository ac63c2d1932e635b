/*
 * Builds element ids from a prefix and suffix prepared once plus a running counter, and cuts the
 * user parts back out by searching for "@".
 */
#include "rezizodivi/model/id_generator.h"

#include <cstring>

#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/view/escape_xml.h"
#include "rezizodivi/view/text_util.h"

IdGenerator::IdGenerator() {
  const auto* room = Singleton<RezizodiviRoom>::instance();
  fPrefix = std::to_string(util::unix_time_s()) + "_";
  fSuffix = "@" + room->userId + "@" + room->userNickname;
  fModifier = room->userId + "@" + room->userNickname;
}

std::string IdGenerator::nextId(const SkString& pageName) {
  // Counting up first makes the first id end its prefix with 1: page "p1", time 1700000000, user
  // "u7" and nickname "nick" give "p1/1700000000_1@u7@nick".
  ++fCounter;
  return std::string(pageName.c_str()) + "/" + fPrefix + std::to_string(fCounter) + fSuffix;
}

void IdGenerator::changeNickname(const std::string& nickname) {
  const auto& user = Singleton<RezizodiviRoom>::instance()->userId;
  // Prefix and counter stay as they are, so ids made after the change cannot repeat earlier
  // numbers.
  fSuffix = "@" + user + "@" + nickname;
  fModifier = user + "@" + nickname;
}

SkString IdGenerator::getUserId(const char* id) {
  if (!id) return SkString();
  const char* first = std::strchr(id, '@');
  if (!first) return SkString();
  const char* second = std::strchr(first + 1, '@');
  if (!second) return SkString();
  // The length leaves out both separators: in "p1/5_1@u7@nick" they are at 6 and 9, which gives
  // two characters, "u7".
  return SkString(first + 1, size_t(second - first - 1));
}

SkString IdGenerator::getUserNickname(const char* id) {
  if (!id) return SkString();
  const char* first = std::strchr(id, '@');
  if (!first) return SkString();
  const char* second = std::strchr(first + 1, '@');
  if (!second) return SkString();
  return EscapeXML::fromEscapeMarkup(SkString(second + 1));
}

SkString IdGenerator::getUserNicknameFromModifier(const char* modifier) {
  if (!modifier) return SkString();
  const char* at = std::strchr(modifier, '@');
  if (!at) return SkString();
  return EscapeXML::fromEscapeMarkup(SkString(at + 1));
}
