// A label and its value on one line. The English labels end in an ASCII colon ("Location:"),
// which needs a blank before the value; the Chinese full-width colon ("地点：") holds its own.
#pragma once

#include <string>

namespace label_text {

inline std::string labelled(const std::string& label, const std::string& value) {
  return !label.empty() && label.back() == ':' ? label + " " + value : label + value;
}

}  // namespace label_text
