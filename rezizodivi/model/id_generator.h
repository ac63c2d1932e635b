#pragma once
// Ids of the elements the local user creates on a page, unique across participants and
// openings of the page without coordination: page name, "/", the generator's creation time in
// seconds, "_", a counter, "@", user id, "@", nickname. The user and nickname are read back
// out of ids and modifiers to label other participants' elements.
#include <cstdint>
#include <string>

#include "platform/gfx/core/sk_string.h"

class IdGenerator {
 public:
  // For the current room identity.
  IdGenerator();

  std::string nextId(const SkString& pageName);
  // Later ids and the modifier carry the nickname as given (not escaped again).
  void changeNickname(const std::string& nickname);
  // "user@nickname", written into "modifier" when a local change of an element ends.
  const std::string& modifier() const { return fModifier; }

  // The text between the first and the second "@"; empty without two.
  static SkString getUserId(const char* id);
  // The text after the second "@", markup escapes undone; empty without two "@".
  static SkString getUserNickname(const char* id);
  // The text after the first "@", markup escapes undone; empty without one.
  static SkString getUserNicknameFromModifier(const char* modifier);

 private:
  uint32_t fCounter = 0;
  std::string fPrefix;
  std::string fSuffix;
  std::string fModifier;
};
