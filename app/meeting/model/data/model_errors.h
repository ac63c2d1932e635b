#pragma once
// Failure kinds of the meeting records: a value of the wrong JSON kind, an
// enumeration position outside its members, and text that does not parse.
#include <stdexcept>
#include <string>

class MeetingTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MeetingRangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

class MeetingFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An operation reached a point that needs a record the caller had not set.
class MeetingStateError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};
