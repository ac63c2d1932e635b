#pragma once
// The meeting-room terminal's authorisation for a conference: the terminal
// that broadcast an ultrasonic cast code is confirmed by the server before
// the computer in the same room gives way to it.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <stdexcept>
#include <string>

// The server's answer holds no integer "code".
class DeviceAuthAnswerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class meetingAttendeeService {
 public:
  static constexpr char kAuthPath[] = "/meeting/deviceAttendee/auth";
  static constexpr char kDefaultDomain[] = "";
  // The client build's keys: the access key goes with the request, the
  // signing key only into its signature. Read from VELACORD_DEVICE_AUTH_AK and
  // VELACORD_DEVICE_AUTH_SK when empty; a build without them sends its
  // request all the same, and the server's answer says what it makes of it.
  static inline std::string accessKey;
  static inline std::string signingKey;

  // The lower-case hexadecimal MD5 of the signature input.
  static std::string signature(int64_t uid, int64_t cid, int64_t corpId, const std::string& castCode);
  // The server's "code": 200 when the terminal belongs to the conference.
  // Throws DeviceAuthAnswerError, or the HTTP client's error when the
  // request fails.
  static QCoro::Task<int64_t> verifyDeviceWithConfId(int64_t uid, int64_t cid, int64_t corpId,
                                                     std::string castCode);
};
