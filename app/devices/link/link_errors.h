#pragma once
// The failures of the device link, each with the printed form its callers
// show and log.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace device_link {

// The device service refused a code or an authorisation.
class DeviceLinkException : public std::runtime_error {
 public:
  DeviceLinkException(int64_t code, std::string message)
      : std::runtime_error("DeviceLinkException{code: " + std::to_string(code) +
                           ", message: " + message + "}"),
        code(code),
        message(std::move(message)) {}
  int64_t code;
  std::string message;
};

// The device gave no answer in time.
class TimeOutException : public std::runtime_error {
 public:
  explicit TimeOutException(std::string message)
      : std::runtime_error("TimeOutException{message: " + message + "}"),
        message(std::move(message)) {}
  std::string message;
};

// A facade call made before the window's start-up handed over its command
// channel: "_baseCommandChannel is null".
class NoCommandChannelError : public std::runtime_error {
 public:
  NoCommandChannelError() : std::runtime_error("_baseCommandChannel is null") {}
};

// What this client does not provide (device information, report cipher).
class UnimplementedError : public std::runtime_error {
 public:
  explicit UnimplementedError(const std::string& what)
      : std::runtime_error("unimplemented: " + what) {}
};

// An answer of the device service whose body is no JSON object.
class LinkAnswerTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A device event that cannot be read (a number attribute that is no decimal
// integer, a body that is no XML, an answer's data that is no JSON object).
class DeviceEventFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace device_link

namespace device_link {

// A linkage record that cannot be read: a nested record that is no JSON
// object, a real number that does not parse.
class LinkRecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace device_link
