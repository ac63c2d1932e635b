#pragma once
// The platform's exception: what the web view raises when it is used against
// its rules (a scheme it handles itself, a task used after it stopped).
#include <stdexcept>
#include <string>

namespace foundation {

class NSException : public std::runtime_error {
 public:
  NSException(std::string name, const std::string& reason)
      : std::runtime_error(reason), name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace foundation
