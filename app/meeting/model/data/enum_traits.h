#pragma once
// Declared-order enumerations with their member names, so that positions,
// names and the "Type.member" text form come from one declaration.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/meeting/model/data/model_errors.h"

template <class E>
struct EnumTraits;  // typeName and memberList, given by MEETING_ENUM

namespace enum_detail {
// Splits the stringised member list; a trailing "_" (keyword escape) is not
// part of the member's name.
std::vector<std::string> splitMembers(std::string_view list);
}  // namespace enum_detail

template <class E>
const std::vector<std::string>& enumNames() {
  static const std::vector<std::string> names =
      enum_detail::splitMembers(EnumTraits<E>::memberList);
  return names;
}

template <class E>
int enumCount() {
  return static_cast<int>(enumNames<E>().size());
}

template <class E>
int enumPosition(E e) {
  return static_cast<int>(e);
}

template <class E>
const std::string& enumName(E e) {
  return enumNames<E>().at(static_cast<size_t>(e));
}

// "ConfMemberStatus.inCall"
template <class E>
std::string enumText(E e) {
  return std::string(EnumTraits<E>::typeName) + "." + enumName(e);
}

template <class E>
std::string enumText(const std::optional<E>& e) {
  return e ? enumText(*e) : std::string("null");
}

// The member at a declared position; outside the members a range error.
template <class E>
E enumFromPosition(int64_t position) {
  if (position < 0 || position >= enumCount<E>()) {
    throw MeetingRangeError(std::string(EnumTraits<E>::typeName) + ": position " +
                            std::to_string(position) + " outside 0.." +
                            std::to_string(enumCount<E>() - 1));
  }
  return static_cast<E>(position);
}

// The names of an enumeration declared elsewhere, in its declared order.
#define MEETING_ENUM_TRAITS(Name, ...)                           \
  template <>                                                    \
  struct EnumTraits<Name> {                                      \
    static constexpr std::string_view typeName = #Name;          \
    static constexpr std::string_view memberList = #__VA_ARGS__; \
  }

#define MEETING_ENUM(Name, ...)    \
  enum class Name { __VA_ARGS__ }; \
  MEETING_ENUM_TRAITS(Name, __VA_ARGS__)
